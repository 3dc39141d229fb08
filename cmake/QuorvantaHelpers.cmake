# Small helpers so that each test, bench and fuzz folder needs a one-line CMakeLists.txt.

# Adds every folder below ROOT that holds a CMakeLists.txt (folders do not add their own children).
function(qv_add_subdirectories root)
  file(GLOB_RECURSE lists CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${root}/*/CMakeLists.txt)
  list(SORT lists)
  foreach(list_file ${lists})
    get_filename_component(dir ${list_file} DIRECTORY)
    file(RELATIVE_PATH rel ${CMAKE_CURRENT_SOURCE_DIR} ${dir})
    add_subdirectory(${dir} ${CMAKE_BINARY_DIR}/${rel})
  endforeach()
endfunction()

# qv_add_gtest(NAME [BACKENDS] LIBS lib...): one test executable from every .cpp in the calling
# folder. BACKENDS: its tests parameterized over the database backends (".../postgresql") run
# together as one more test, NAME_postgresql_cases, so that they share one throwaway PostgreSQL cluster
# (one per process) instead of starting one each.
function(qv_add_gtest name)
  cmake_parse_arguments(ARG "BACKENDS" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  if(QV_TEST_UNITY_BATCH GREATER 0)
    # Test files compiled a few at a time, so GoogleTest and the shared fixtures are parsed and
    # instantiated once per batch. Each file's helpers in its anonymous namespace then share a
    # translation unit with its neighbours', so their names must differ across a folder.
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QV_TEST_UNITY_BATCH})
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
  # The test drivers themselves need little optimisation; the libraries under test keep the
  # build's. This cuts the Release build's time by a good part.
  target_compile_options(${name} PRIVATE $<$<CONFIG:Release>:-O1>)
  if(ARG_BACKENDS)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "-*/postgresql" PROPERTIES TIMEOUT 300)
    add_test(NAME ${name}_postgresql_cases COMMAND ${name} --gtest_filter=*/postgresql)
    set_tests_properties(${name}_postgresql_cases PROPERTIES TIMEOUT 600)
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
  endif()
endfunction()

# qv_add_postgres_run(NAME): the gtest executable NAME once more as one test, with the server on
# PostgreSQL (QV_TEST_BACKEND=postgresql: tests/server/TestBackend.h). Tests parameterized over
# both backends (".../sqlite", ".../postgresql") already ran in the first run. Release builds only:
# under the sanitizers the second run would cost more than the CI's budget allows.
function(qv_add_postgres_run name)
  if(QV_SANITIZE)
    return()
  endif()
  add_test(NAME ${name}_on_postgresql COMMAND ${name} --gtest_filter=-*/sqlite:*/postgresql)
  set_tests_properties(${name}_on_postgresql PROPERTIES ENVIRONMENT QV_TEST_BACKEND=postgresql TIMEOUT 600)
endfunction()

# qv_add_benchmark(NAME LIBS lib...): one Google Benchmark executable from the calling folder.
function(qv_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark Threads::Threads)
endfunction()

# qv_add_fuzzer(NAME SOURCE file LIBS lib... SEEDS dir [REGRESSIONS dir] [MAX_LEN bytes]
#               [SHARE percent]): a libFuzzer target, also run as a time-boxed test. The corpus
# grows in the build tree; a crash leaves its reproducer in ${CMAKE_BINARY_DIR}/fuzz-artifacts
# and fails the test. REGRESSIONS is a second read-only folder of inputs that once crashed a
# reader; MAX_LEN lets inputs grow that large (documents must, to nest deeply); SHARE runs the
# target for that percentage of QV_FUZZ_SECONDS, so that targets which split one reader's time
# keep the whole run's length.
function(qv_add_fuzzer name)
  cmake_parse_arguments(ARG "" "SOURCE;SEEDS;REGRESSIONS;MAX_LEN;SHARE" "LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCE})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} Threads::Threads)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set(corpus ${CMAKE_BINARY_DIR}/fuzz-corpus/${name})
  set(artifacts ${CMAKE_BINARY_DIR}/fuzz-artifacts/)
  file(MAKE_DIRECTORY ${corpus} ${artifacts})
  set(seconds ${QV_FUZZ_SECONDS})
  if(ARG_SHARE)
    math(EXPR seconds "(${QV_FUZZ_SECONDS} * ${ARG_SHARE} + 99) / 100")
  endif()
  set(options -max_total_time=${seconds} -print_final_stats=1)
  if(ARG_MAX_LEN)
    list(APPEND options -max_len=${ARG_MAX_LEN})
  endif()
  add_test(NAME ${name}
    COMMAND ${name} ${options} -artifact_prefix=${artifacts}${name}- ${corpus} ${ARG_SEEDS} ${ARG_REGRESSIONS})
  set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 600)
  add_dependencies(fuzz_all ${name})
endfunction()

# qv_fuzz_deep_inputs(VAR NAME name PREFIX text CLOSE text DEPTHS n... OPEN text): writes, at
# configure time, one input per depth: PREFIX, then OPEN n times, then CLOSE n times (CLOSE may
# be empty: the campaign's inputs were often left open). They are hundreds of kB each, so the
# repository keeps the recipe, not the files. VAR receives the folder. An OPEN of "[" must come
# last: CMake joins the list elements after an unbalanced bracket.
function(qv_fuzz_deep_inputs var)
  cmake_parse_arguments(ARG "" "NAME;PREFIX;OPEN;CLOSE" "DEPTHS" ${ARGN})
  set(dir ${CMAKE_BINARY_DIR}/fuzz-regressions/${ARG_NAME})
  file(MAKE_DIRECTORY ${dir})
  foreach(depth ${ARG_DEPTHS})
    string(REPEAT "${ARG_OPEN}" ${depth} opened)
    set(closed "")
    if(NOT ARG_CLOSE STREQUAL "")
      string(REPEAT "${ARG_CLOSE}" ${depth} closed)
    endif()
    set(file ${dir}/deep-${depth})
    set(content "${ARG_PREFIX}${opened}${closed}")
    # Written only when it changes, so a reconfigure does not touch the fuzz runs' inputs.
    if(EXISTS ${file})
      file(READ ${file} old)
    else()
      set(old "")
    endif()
    if(NOT old STREQUAL content)
      file(WRITE ${file} "${content}")
    endif()
  endforeach()
  set(${var} ${dir} PARENT_SCOPE)
endfunction()

# qv_add_tested_target(NAME EXCLUDE_DIRS dir...): a target that builds every target of the
# default build except those defined in the given source folders (relative to the top): the
# default build less what no test runs, so that the test run can build that part first and the
# rest after the tests that need the CPU. Call it last.
function(qv_add_tested_target name)
  cmake_parse_arguments(ARG "" "" "EXCLUDE_DIRS" ${ARGN})
  set(excluded_dirs)
  foreach(dir ${ARG_EXCLUDE_DIRS})
    list(APPEND excluded_dirs ${PROJECT_SOURCE_DIR}/${dir})
  endforeach()
  set(targets)
  set(pending ${PROJECT_SOURCE_DIR})
  while(pending)
    list(POP_FRONT pending dir)
    set(skip FALSE)
    foreach(excluded ${excluded_dirs})
      cmake_path(IS_PREFIX excluded "${dir}" NORMALIZE inside)
      if(inside)
        set(skip TRUE)
      endif()
    endforeach()
    if(skip)
      continue()
    endif()
    get_property(children DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND pending ${children})
    get_property(dir_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${dir_targets})
      get_target_property(type ${target} TYPE)
      get_target_property(not_in_all ${target} EXCLUDE_FROM_ALL)
      if(NOT type STREQUAL "INTERFACE_LIBRARY" AND NOT not_in_all)
        list(APPEND targets ${target})
      endif()
    endforeach()
  endwhile()
  add_custom_target(${name})
  add_dependencies(${name} ${targets})
endfunction()
