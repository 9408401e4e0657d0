# Runs one test program (PROG) once, or one shard of it (SHARD of SHARDS, as GoogleTest
# shares its tests out); each test's outcome goes to XML, the program's whole output to LOG.
# The results are then split into one small file per test in DIR (split_results.awk), which
# the test's own entry shows. Fails only when the program stopped before its results were
# written (a crash, a timeout): DIR/_status then says so to every test of the run; a test
# that fails is reported by its own entry.
cmake_minimum_required(VERSION 3.20)
file(REMOVE_RECURSE "${DIR}")
file(MAKE_DIRECTORY "${DIR}")
file(REMOVE "${XML}")
if(SHARDS GREATER 1)
  set(ENV{GTEST_TOTAL_SHARDS} "${SHARDS}")
  set(ENV{GTEST_SHARD_INDEX} "${SHARD}")
endif()
execute_process(COMMAND "${PROG}" "--gtest_output=xml:${XML}" OUTPUT_FILE "${LOG}"
                ERROR_FILE "${LOG}" RESULT_VARIABLE rc)
if(EXISTS "${LOG}")
  file(STRINGS "${LOG}" summary REGEX "^\\[(==========|  PASSED  |  FAILED  |  SKIPPED )\\]")
  foreach(line IN LISTS summary)
    message("${line}")
  endforeach()
endif()
if(EXISTS "${XML}" AND (rc STREQUAL "0" OR rc STREQUAL "1"))
  execute_process(COMMAND "${AWK}" -v "dir=${DIR}" -v "output=${LOG}" -f "${SCRIPTS}/split_results.awk"
                          "${XML}" RESULT_VARIABLE split)
  if(split STREQUAL "0")
    file(WRITE "${DIR}/_status" "")
    return()
  endif()
  set(rc "${rc}, its results unreadable (${split})")
endif()
set(why "${PROG} stopped (${rc}) before its results were all written; its whole output is in ${LOG}")
file(WRITE "${DIR}/_status" "[  FAILED  ] ${why}\n")
if(EXISTS "${LOG}")
  file(READ "${LOG}" output)
  string(LENGTH "${output}" length)
  if(length GREATER 6000)
    math(EXPR from "${length} - 6000")
    string(SUBSTRING "${output}" ${from} -1 output)
  endif()
  message("${output}")
endif()
message(FATAL_ERROR "${why}")
