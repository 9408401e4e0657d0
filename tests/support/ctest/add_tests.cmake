# Read by ctest when it starts (TEST_INCLUDE_FILES; NAME, PROG, RESULTS, SHARDS, CMAKE_BIN,
# AWK, CAT and SCRIPTS are set by the including file). Adds an entry that runs the test
# program once (NAME), or one per shard (NAME.shard1 ..) for a program whose tests are
# shared out to run side by side, and an entry NAME.Suite.Test per test that shows that
# test's outcome from the run: a small file its run wrote, shown by `cat`, so that each
# entry costs a process start and no more. ctest lists each test's pass, failure or skip
# while every program (shard) starts only once.
if(NOT SHARDS GREATER 1)
  set(SHARDS 1)
endif()
math(EXPR last "${SHARDS} - 1")
foreach(shard RANGE ${last})
  if(SHARDS EQUAL 1)
    set(run "${NAME}")
  else()
    math(EXPR number "${shard} + 1")
    set(run "${NAME}.shard${number}")
  endif()
  add_test("${run}" "${CMAKE_BIN}" "-DPROG=${PROG}" "-DDIR=${RESULTS}/${shard}" "-DXML=${RESULTS}/${shard}.xml"
           "-DLOG=${RESULTS}/${shard}.log" "-DSHARD=${shard}" "-DSHARDS=${SHARDS}" "-DAWK=${AWK}"
           "-DSCRIPTS=${SCRIPTS}" -P "${SCRIPTS}/run_program.cmake")
  set_tests_properties("${run}" PROPERTIES FIXTURES_SETUP "${run}" TIMEOUT 600)
endforeach()

execute_process(COMMAND "${PROG}" --gtest_list_tests OUTPUT_VARIABLE listing
                RESULT_VARIABLE listed ERROR_QUIET TIMEOUT 60)
if(NOT listed STREQUAL "0")
  # The program is missing or cannot list its tests: its own entry fails and says why.
  return()
endif()
# Parameter comments ("  Name/0  # GetParam() = ...") may hold any character.
string(REGEX REPLACE "#[^\n]*" "" listing "${listing}")
string(REGEX REPLACE "[][;\\\\]" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suite "")
# GoogleTest gives the n-th test that runs (disabled ones do not) to shard n modulo SHARDS.
set(n 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^  +([^ ]+) *$")
    set(test "${CMAKE_MATCH_1}")
    if(suite STREQUAL "" OR suite MATCHES "^DISABLED_|/DISABLED_" OR test MATCHES "^DISABLED_")
      continue()
    endif()
    math(EXPR shard "${n} % ${SHARDS}")
    math(EXPR n "${n} + 1")
    if(SHARDS EQUAL 1)
      set(run "${NAME}")
    else()
      math(EXPR number "${shard} + 1")
      set(run "${NAME}.shard${number}")
    endif()
    string(REPLACE "/" "%" file "${suite}.${test}")
    add_test("${NAME}.${suite}.${test}" "${CAT}" "${RESULTS}/${shard}/_status" "${RESULTS}/${shard}/${file}")
    set_tests_properties("${NAME}.${suite}.${test}" PROPERTIES FIXTURES_REQUIRED "${run}"
                         PASS_REGULAR_EXPRESSION "\\[       OK \\]"
                         FAIL_REGULAR_EXPRESSION "\\[  FAILED  \\]"
                         SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]" TIMEOUT 60)
  elseif(line MATCHES "^([^ ]+)\\. *$")
    set(suite "${CMAKE_MATCH_1}")
  endif()
endforeach()
