# Run with cmake -P. For each case, writes a practice and a match bank for one language into a
# fresh folder, configures a project that builds them with the content build's own rules
# (cmake/QuestionBanks.cmake) and builds it. A good pair must build both question files; each bad
# pair must fail the build with its message and leave no question file.

foreach(var QV_SOURCE_DIR QUESTIONPACK WORK_DIR GENERATOR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

# Eight questions, two in each of four categories: every rule holds, each category at exactly
# a quarter. Columns: id, grade, question, right answer, three wrong answers, category.
set(practice_lines
  "p1\t1\tThủ đô của Việt Nam là thành phố nào?\tHà Nội\tHuế\tĐà Nẵng\tVinh\tcapital"
  "p2\t2\tThủ đô của Lào là thành phố nào?\tViêng Chăn\tLuang Prabang\tPakse\tSavannakhet\tcapital"
  "p3\t1\t4 + 7 = ?\t11\t9\t13\t12\tarithmetic"
  "p4\t3\t6 × 7 = ?\t42\t48\t36\t44\tarithmetic"
  "p5\t5\tKý hiệu hóa học của sắt là gì?\tFe\tCu\tZn\tNi\telement"
  "p6\t6\tKý hiệu hóa học của vàng là gì?\tAu\tAg\tPt\tPb\telement"
  "p7\t4\tTokyo nằm ở châu lục nào?\tchâu Á\tchâu Âu\tchâu Phi\tNam Mỹ\tcontinent"
  "p8\t7\tLima nằm ở châu lục nào?\tNam Mỹ\tBắc Mỹ\tchâu Âu\tchâu Á\tcontinent")
set(match_lines
  "m1\t1\tThủ đô của Nhật Bản là thành phố nào?\tTokyo\tOsaka\tKyoto\tNagoya\tcapital"
  "m2\t2\tThủ đô của Pháp là thành phố nào?\tParis\tLyon\tNice\tMarseille\tcapital"
  "m3\t1\t5 + 8 = ?\t13\t12\t14\t15\tarithmetic"
  "m4\t3\t9 × 6 = ?\t54\t56\t45\t63\tarithmetic"
  "m5\t5\tKý hiệu hóa học của đồng là gì?\tCu\tFe\tCo\tCr\telement"
  "m6\t6\tKý hiệu hóa học của bạc là gì?\tAg\tAu\tAl\tAr\telement"
  "m7\t4\tCairo nằm ở châu lục nào?\tchâu Phi\tchâu Á\tchâu Âu\tNam Mỹ\tcontinent"
  "m8\t7\tOslo nằm ở châu lục nào?\tchâu Âu\tchâu Á\tBắc Mỹ\tchâu Phi\tcontinent")

# Case: name; which bank; the line to replace (1-based); its new text; the expected message
# (empty: the build succeeds).
set(cases
  "good|practice|1|p1\t1\tThủ đô của Việt Nam là thành phố nào?\tHà Nội\tHuế\tĐà Nẵng\tVinh\tcapital|"
  "answers differ only in case|match|2|m2\t2\tThủ đô của Pháp là thành phố nào?\tParis\tLyon\tPARIS\tMarseille\tcapital|answers 1 and 3 are the same ignoring case and spaces"
  "answers differ only in spaces|practice|2|p2\t2\tThủ đô của Lào là thành phố nào?\tViêng Chăn\tLuang Prabang\tViêng  Chăn\tSavannakhet\tcapital|answers 1 and 3 are the same ignoring case and spaces"
  "answer longer than a button|practice|5|p5\t5\tKý hiệu hóa học của sắt là gì?\tFe\tCu\tZn\tNguyên tố có tên rất dài không vừa nút\telement|more than the 32 that fit an answer button"
  "category above a quarter|match|7|m7\t4\tCairo nằm ở châu lục nào?\tchâu Phi\tchâu Á\tchâu Âu\tNam Mỹ\tcapital|category \"capital\" holds 3 of 8 questions (37.5%), more than a quarter"
  "question in both banks|match|3|m3\t1\t4 + 7 = ?\t11\t10\t12\t13\tarithmetic|question \"4 + 7 = ?\" is also in"
  "question twice in one bank|practice|4|p4\t3\t4 + 7 = ?\t11\t9\t13\t12\tarithmetic|question \"4 + 7 = ?\" repeats line 4")

set(failures 0)
set(number 0)
foreach(entry IN LISTS cases)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 name)
  list(GET parts 1 bank)
  list(GET parts 2 line)
  list(GET parts 3 replacement)
  list(LENGTH parts count)
  set(expected "")
  if(count GREATER 4)
    list(GET parts 4 expected)
  endif()

  math(EXPR number "${number} + 1")
  set(failures_before ${failures})
  set(dir ${WORK_DIR}/case-${number})
  file(REMOVE_RECURSE ${dir})
  set(practice ${practice_lines})
  set(match ${match_lines})
  math(EXPR index "${line} - 1")
  list(REMOVE_AT ${bank} ${index})
  list(INSERT ${bank} ${index} "${replacement}")
  list(JOIN practice "\n" practice_text)
  list(JOIN match "\n" match_text)
  file(WRITE ${dir}/banks/1.tsv "# id\tgrade\tquestion\tright answer\twrong 1\twrong 2\twrong 3\tcategory\n${practice_text}\n")
  file(WRITE ${dir}/banks/match/1.tsv "${match_text}\n")
  file(WRITE ${dir}/project/CMakeLists.txt "
cmake_minimum_required(VERSION 3.25)
project(QuestionBanks NONE)
include(${QV_SOURCE_DIR}/cmake/QuestionBanks.cmake)
set(outputs)
qv_question_banks(OUTPUTS outputs SOURCE ${dir}/banks SERVED ${dir}/www PRIVATE ${dir}/match
                  QUESTIONPACK ${QUESTIONPACK} LANGUAGES 1)
add_custom_target(banks ALL DEPENDS \${outputs})
")
  set(generator_args -G "${GENERATOR}")
  if(MAKE_PROGRAM)
    list(APPEND generator_args -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM})
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} ${generator_args} -S ${dir}/project -B ${dir}/build
                  RESULT_VARIABLE configured OUTPUT_VARIABLE configure_out ERROR_VARIABLE configure_out)
  if(NOT configured EQUAL 0)
    message(SEND_ERROR "${name}: the project did not configure:\n${configure_out}")
    math(EXPR failures "${failures} + 1")
    continue()
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${dir}/build
                  RESULT_VARIABLE built OUTPUT_VARIABLE build_out ERROR_VARIABLE build_out)
  set(files_built 0)
  foreach(file ${dir}/www/question/1.db ${dir}/match/question/1.db)
    if(EXISTS ${file})
      math(EXPR files_built "${files_built} + 1")
    endif()
  endforeach()

  if(expected STREQUAL "")
    if(NOT built EQUAL 0 OR NOT files_built EQUAL 2)
      message(SEND_ERROR "${name}: expected both question files to build (exit ${built}, ${files_built} files):\n${build_out}")
      math(EXPR failures "${failures} + 1")
    endif()
  else()
    string(FIND "${build_out}" "${expected}" at)
    if(built EQUAL 0)
      message(SEND_ERROR "${name}: the build succeeded, expected it to fail with: ${expected}")
      math(EXPR failures "${failures} + 1")
    elseif(at EQUAL -1)
      message(SEND_ERROR "${name}: the build failed without the message '${expected}':\n${build_out}")
      math(EXPR failures "${failures} + 1")
    elseif(NOT files_built EQUAL 0)
      message(SEND_ERROR "${name}: the build failed but left ${files_built} question files")
      math(EXPR failures "${failures} + 1")
    endif()
  endif()
  if(failures EQUAL failures_before)
    message(STATUS "${name}: as expected")
  endif()
endforeach()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} content build cases did not behave as expected")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
