# qv_question_banks(OUTPUTS var SOURCE dir SERVED dir PRIVATE dir QUESTIONPACK tool LANGUAGES id...)
#
# The rules that turn the authoring banks into question files. For each language N, the served
# practice bank SOURCE/N.tsv and the private match bank SOURCE/match/N.tsv are checked together
# (every rule of each, and no question in both); only banks that pass are built, into
# SERVED/question/N.db and PRIVATE/question/N.db. A bank that breaks a rule fails the build.
# QUESTIONPACK is the questionpack target or the path of the built tool. The built files are
# appended to OUTPUTS.
function(qv_question_banks)
  cmake_parse_arguments(ARG "" "OUTPUTS;SOURCE;SERVED;PRIVATE;QUESTIONPACK" "LANGUAGES" ${ARGN})
  set(outputs ${${ARG_OUTPUTS}})
  foreach(lang ${ARG_LANGUAGES})
    set(tsv_practice ${ARG_SOURCE}/${lang}.tsv)
    set(tsv_match ${ARG_SOURCE}/match/${lang}.tsv)
    set(checked ${CMAKE_CURRENT_BINARY_DIR}/questions-${lang}.checked)
    add_custom_command(
      OUTPUT ${checked}
      COMMAND ${ARG_QUESTIONPACK} check ${tsv_practice} ${tsv_match}
      COMMAND ${CMAKE_COMMAND} -E touch ${checked}
      DEPENDS ${ARG_QUESTIONPACK} ${tsv_practice} ${tsv_match}
      COMMENT "Checking the question banks of language ${lang}"
      VERBATIM)
    foreach(bank practice match)
      if(bank STREQUAL "practice")
        set(dir ${ARG_SERVED}/question)
      else()
        set(dir ${ARG_PRIVATE}/question)
      endif()
      add_custom_command(
        OUTPUT ${dir}/${lang}.db
        COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
        COMMAND ${ARG_QUESTIONPACK} build ${tsv_${bank}} ${dir}/${lang}.db
        DEPENDS ${ARG_QUESTIONPACK} ${tsv_${bank}} ${checked}
        COMMENT "Building ${bank} question file ${lang}.db"
        VERBATIM)
      list(APPEND outputs ${dir}/${lang}.db)
    endforeach()
  endforeach()
  set(${ARG_OUTPUTS} ${outputs} PARENT_SCOPE)
endfunction()
