# Read by ctest when it starts (TEST_INCLUDE_FILES; NAME, PROG, XML, LOG, CMAKE_BIN and
# SCRIPTS are set by the including file). Adds an entry NAME that runs the test program once,
# and an entry NAME.Suite.Test per test that reports that test's outcome from the run, so
# that ctest lists each test's pass, failure or skip while every program starts only once.
add_test("${NAME}" "${CMAKE_BIN}" "-DPROG=${PROG}" "-DXML=${XML}" "-DLOG=${LOG}" -P
         "${SCRIPTS}/run_program.cmake")
set_tests_properties("${NAME}" PROPERTIES FIXTURES_SETUP "${NAME}" TIMEOUT 600)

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
foreach(line IN LISTS lines)
  if(line MATCHES "^  +([^ ]+) *$")
    set(test "${CMAKE_MATCH_1}")
    if(suite STREQUAL "" OR suite MATCHES "^DISABLED_|/DISABLED_" OR test MATCHES "^DISABLED_")
      continue()
    endif()
    add_test("${NAME}.${suite}.${test}" sh "${SCRIPTS}/report_test.sh" "${XML}" "${suite}" "${test}"
             "${LOG}")
    set_tests_properties("${NAME}.${suite}.${test}" PROPERTIES FIXTURES_REQUIRED "${NAME}"
                         SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]" TIMEOUT 60)
  elseif(line MATCHES "^([^ ]+)\\. *$")
    set(suite "${CMAKE_MATCH_1}")
  endif()
endforeach()
