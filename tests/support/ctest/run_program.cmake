# Runs one test program (PROG) once; each test's outcome goes to XML, the program's whole
# output to LOG. Fails only when the program stopped before its results were written (a
# crash, a timeout): a test that fails is reported by its own entry (report_test.sh).
cmake_minimum_required(VERSION 3.20)
get_filename_component(dir "${XML}" DIRECTORY)
file(MAKE_DIRECTORY "${dir}")
file(REMOVE "${XML}")
execute_process(COMMAND "${PROG}" "--gtest_output=xml:${XML}" OUTPUT_FILE "${LOG}"
                ERROR_FILE "${LOG}" RESULT_VARIABLE rc)
if(EXISTS "${LOG}")
  file(STRINGS "${LOG}" summary REGEX "^\\[(==========|  PASSED  |  FAILED  |  SKIPPED )\\]")
  foreach(line IN LISTS summary)
    message("${line}")
  endforeach()
endif()
if(NOT EXISTS "${XML}" OR NOT (rc STREQUAL "0" OR rc STREQUAL "1"))
  if(EXISTS "${LOG}")
    file(READ "${LOG}" output)
    string(LENGTH "${output}" length)
    if(length GREATER 6000)
      math(EXPR from "${length} - 6000")
      string(SUBSTRING "${output}" ${from} -1 output)
    endif()
    message("${output}")
  endif()
  message(FATAL_ERROR "${PROG} stopped (${rc}) before its results were all written; "
                      "its whole output is in ${LOG}")
endif()
