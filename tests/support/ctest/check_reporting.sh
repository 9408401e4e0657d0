#!/bin/sh
# check_reporting.sh CMAKE AWK: the ctest entries report what the test program's run said. A
# failed test must fail its entry with its messages, a skip must say "[  SKIPPED ]", and a
# program that stops before its results are written must fail with every test of it; a name
# shared with another suite, or the start of a longer name, must not be taken for the test;
# a shard runs only its share.
cmake=$1 awk=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
faults=0

cat >"$work/results.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<testsuites tests="4" failures="1" disabled="0" errors="0" time="0" name="AllTests">
  <testsuite name="S" tests="4" failures="1" disabled="0" skipped="1" errors="0" time="0">
    <testcase name="AB" file="s.cpp" line="3" status="run" result="completed" time="0" classname="S" />
    <testcase name="A" file="s.cpp" line="3" status="run" result="completed" time="0.25" classname="T" />
    <testcase name="Each/1" file="s.cpp" line="5" status="run" result="completed" time="0" classname="P/Q" />
    <testcase name="A" file="s.cpp" line="9" status="run" result="completed" time="0" classname="S">
      <failure message="s.cpp:10&#x0A;Expected equality" type=""><![CDATA[s.cpp:10
Expected equality of these values:
  1
  2]]></failure>
    </testcase>
    <testcase name="Later" file="s.cpp" line="20" status="run" result="skipped" time="0" classname="S">
      <skipped message="s.cpp:21&#x0A;not here"><![CDATA[s.cpp:21
not here]]></skipped>
    </testcase>
  </testsuite>
</testsuites>
XML

# What a test's entry shows (cat of the run's status and the test's file) and how ctest
# reads it: a failure where "[  FAILED  ]" shows, a skip where "[  SKIPPED ]" shows, a pass
# only where "[       OK ]" shows.
mkdir "$work/split"
"$awk" -v dir="$work/split" -v output=LOG -f "$here/split_results.awk" "$work/results.xml" || {
  echo "the results could not be split"
  faults=$((faults + 1))
}
: >"$work/split/_status"
entry() { # status-file suite test: prints the entry's output, returns 0 pass, 1 fail, 2 skip
  out=$(cat "$1" "$(dirname "$1")/$(echo "$2.$3" | tr / %)" 2>&1)
  case "$out" in
    *"[  SKIPPED ]"*) return 2 ;;
    *"[  FAILED  ]"*) return 1 ;;
    *"[       OK ]"*) return 0 ;;
    *) return 1 ;;
  esac
}

# suite test expected-status(0 pass, 1 fail, 2 skip) text-the-output-must-hold
while read -r suite test expected text; do
  text=$(echo "$text" | tr _ ' ')
  entry "$work/split/_status" "$suite" "$test"
  status=$?
  case "$out" in *"$text"*) said=yes ;; *) said=no ;; esac
  if [ "$status" != "$expected" ] || [ "$said" = no ]; then
    echo "report of $suite.$test: status $status (wanted $expected), output: $out"
    faults=$((faults + 1))
  fi
done <<'CASES'
S A 1 Expected_equality
T A 0 [_______OK_]_T.A_(0.25_s)
S AB 0 [_______OK_]_S.AB
S Later 2 not_here
P/Q Each/1 0 [_______OK_]_P/Q.Each/1
S Gone 1 No_such_file
CASES

# A run that stopped before its results were written fails every test of it, saying so.
echo "[  FAILED  ] the program stopped" >"$work/split/stopped"
entry "$work/split/stopped" S AB
status=$?
case "$out" in *"the program stopped"*) ;; *) status=0 ;; esac
[ "$status" = 1 ] || {
  echo "a test of a stopped run: status $status (wanted 1), output: $out"
  faults=$((faults + 1))
}

# The program's own entry: passes when the results were written, even with a test failed
# (exit status 1), and leaves each test's file; fails when the program stopped before, or was
# killed after writing them, and then tells every test so. A shard's program is told its
# share.
# program-body expected-status
cp "$work/results.xml" "$work/program.xml"
while IFS='|' read -r body expected; do
  printf '#!/bin/sh\n%s\n' "$body" >"$work/program"
  chmod +x "$work/program"
  out=$("$cmake" "-DPROG=$work/program" "-DDIR=$work/run/1" "-DXML=$work/run/1.xml" "-DLOG=$work/run/1.log" \
    -DSHARD=1 -DSHARDS=2 "-DAWK=$awk" "-DSCRIPTS=$here" -P "$here/run_program.cmake" 2>&1)
  status=$?
  if [ "$expected" = 0 ]; then
    entry "$work/run/1/_status" T A
    [ $? = 0 ] || status="$status, its test not shown as passed"
  else
    grep -q "FAILED" "$work/run/1/_status" || status="$status, its tests not told"
  fi
  if { [ "$expected" = 0 ] && [ "$status" != 0 ]; } || { [ "$expected" = 1 ] && [ "$status" = 0 ]; }; then
    echo "run of a program that does '$body': status $status (wanted $expected), output: $out"
    faults=$((faults + 1))
  fi
done <<'PROGRAMS'
cp "$0.xml" "${1#--gtest_output=xml:}"; exit 0|0
cp "$0.xml" "${1#--gtest_output=xml:}"; echo "[  FAILED  ] S.A"; exit 1|0
exit 0|1
echo half way; exit 1|1
cp "$0.xml" "${1#--gtest_output=xml:}"; kill -SEGV $$|1
cp "$0.xml" "${1#--gtest_output=xml:}"; exit 3|1
[ "$GTEST_TOTAL_SHARDS/$GTEST_SHARD_INDEX" = 2/1 ] && cp "$0.xml" "${1#--gtest_output=xml:}"; exit 0|0
PROGRAMS

[ "$faults" = 0 ] && echo "reporting: every case as expected"
exit "$faults"
