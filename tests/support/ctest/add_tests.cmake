# Read by ctest when it starts (TEST_INCLUDE_FILES; NAME and PROG are set by the including
# file). Adds an entry NAME.Suite.Test per test of the program that runs that test alone
# (--gtest_filter), so that ctest's time of the entry is the test's own time (with one start
# of the program), the slowest tests show in ctest's output and ctest shares the long tests
# out among its jobs. The entry fails when the test fails (its messages in the output), when
# the program stops or ends with another exit status, and when the name runs no test; it is
# skipped when the test skips.
execute_process(COMMAND "${PROG}" --gtest_list_tests OUTPUT_VARIABLE listing
                RESULT_VARIABLE listed ERROR_QUIET TIMEOUT 60)
if(NOT listed STREQUAL "0")
  # The program is missing or cannot list its tests: one entry runs it, fails and says why.
  add_test("${NAME}" "${PROG}")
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
    add_test("${NAME}.${suite}.${test}" "${PROG}" "--gtest_filter=${suite}.${test}")
    # GoogleTest ends 0 for a pass and a skip, 1 for a failure; a name that matches no test
    # (a listing gone stale) runs nothing and must not pass.
    set_tests_properties("${NAME}.${suite}.${test}" PROPERTIES
                         SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\] 1 test,"
                         FAIL_REGULAR_EXPRESSION "\\[==========\\] 0 tests from"
                         TIMEOUT 300)
  elseif(line MATCHES "^([^ ]+)\\. *$")
    set(suite "${CMAKE_MATCH_1}")
  endif()
endforeach()
