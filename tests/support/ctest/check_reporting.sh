#!/bin/sh
# check_reporting.sh CTEST: the ctest entries report what each test did, with its own time.
# A stand-in test program answers as GoogleTest does; ctest runs the entries add_tests.cmake
# makes of it. A failed test must fail its entry and show its messages, a skip must show as a
# skip, a test that crashes or ends with another status must fail, a name that runs no test
# must fail, each entry runs its own test alone (a name shared with another suite or the start
# of a longer one is not taken for it) and its time is that test's; a program that cannot list
# its tests fails an entry of its own.
ctest=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
faults=0

cat >"$work/program" <<'PROGRAM'
#!/bin/sh
case "$1" in
--gtest_list_tests)
  printf 'S.\n  A\n  AB\n  Later\n  Crash\n  ExitLate\n  Gone\nT.\n  A\n'
  printf 'P/Q.\n  Each/0  # GetParam() = "a;b"\n  Each/1  # GetParam() = [x]\n'
  printf 'DISABLED_X.\n  A\nU.\n  DISABLED_B\n'
  exit 0 ;;
esac
ran() { printf '[==========] 1 test from 1 test suite ran. (1 ms total)\n'; }
case "$1" in
--gtest_filter=S.A)
  printf '[ RUN      ] S.A\ns.cpp:10: Failure\nExpected equality of these values:\n  1\n  2\n'
  printf '[  FAILED  ] S.A (0 ms)\n'; ran; printf '[  FAILED  ] 1 test, listed below:\n'; exit 1 ;;
--gtest_filter=S.AB)
  sleep 1; ran; printf '[  PASSED  ] 1 test.\n'; exit 0 ;;
--gtest_filter=S.Later)
  printf '[ RUN      ] S.Later\ns.cpp:21: Skipped\nnot here\n'; ran
  printf '[  PASSED  ] 0 tests.\n[  SKIPPED ] 1 test, listed below:\n[  SKIPPED ] S.Later\n'; exit 0 ;;
--gtest_filter=S.Crash)
  printf '[ RUN      ] S.Crash\nhalf way\n'; kill -SEGV $$ ;;
--gtest_filter=S.ExitLate)
  ran; printf '[  PASSED  ] 1 test.\n'; exit 3 ;;
--gtest_filter=T.A | --gtest_filter=P/Q.Each/0 | --gtest_filter=P/Q.Each/1)
  ran; printf '[  PASSED  ] 1 test.\n'; exit 0 ;;
esac
printf 'Note: Google Test filter = %s\n[==========] 0 tests from 0 test suites ran. (0 ms total)\n' "${1#--gtest_filter=}"
printf '[  PASSED  ] 0 tests.\n'
exit 0
PROGRAM
printf '#!/bin/sh\necho "cannot start"\nexit 1\n' >"$work/broken"
chmod +x "$work/program" "$work/broken"
mkdir "$work/build"
cat >"$work/build/CTestTestfile.cmake" <<EOF
set(NAME "prog")
set(PROG "$work/program")
include("$here/add_tests.cmake")
set(NAME "broken")
set(PROG "$work/broken")
include("$here/add_tests.cmake")
EOF
out=$(cd "$work/build" && "$ctest" -j 4 --output-on-failure 2>&1)

# entry expected-result text-the-output-must-hold (result: Passed, Failed, Skipped,
# Exception, Absent; "_" stands for a blank)
while read -r entry expected text; do
  line=$(printf '%s\n' "$out" | grep -E "Test +#[0-9]+: $entry \\.")
  case "$line" in
    "") result=Absent ;;
    *"Exception"*) result=Exception ;;
    *"Skipped"* | *"Not Run"*) result=Skipped ;;
    *"Failed"*) result=Failed ;;
    *"Passed"*) result=Passed ;;
    *) result="unknown ($line)" ;;
  esac
  text=$(echo "$text" | tr _ ' ')
  case "$out" in *"$text"*) said=yes ;; *) said=no ;; esac
  if [ "$result" != "$expected" ] || [ "$said" = no ]; then
    echo "entry $entry: $result (wanted $expected), '$text' shown: $said"
    faults=$((faults + 1))
  fi
done <<'CASES'
prog.S.A Failed Expected_equality_of_these_values
prog.S.AB Passed prog.S.AB
prog.S.Later Skipped prog.S.Later
prog.S.Crash Exception half_way
prog.S.ExitLate Failed prog.S.ExitLate
prog.S.Gone Failed 0_tests_from_0_test_suites
prog.T.A Passed prog.T.A
prog.P/Q.Each/0 Passed prog.P/Q.Each/0
prog.P/Q.Each/1 Passed prog.P/Q.Each/1
prog.DISABLED_X.A Absent prog.S.A
prog.U.DISABLED_B Absent prog.S.A
broken Failed cannot_start
CASES

# The time of an entry is its own test's: S.AB takes a second, the others none.
seconds() { printf '%s\n' "$out" | grep -E "Test +#[0-9]+: $1 \\." | sed -E 's/.* ([0-9.]+) sec.*/\1/'; }
ab=$(seconds prog.S.AB) ta=$(seconds prog.T.A)
if ! awk -v ab="$ab" -v ta="$ta" 'BEGIN { exit !(ab >= 1 && ta < 1) }'; then
  echo "times: S.AB $ab s (wanted 1 or more), T.A $ta s (wanted less than 1)"
  faults=$((faults + 1))
fi

if [ "$faults" = 0 ]; then
  echo "reporting: every case as expected"
else
  printf 'what ctest said:\n%s\n' "$out"
fi
exit "$faults"
