#!/bin/sh
# check_reporting.sh CMAKE: the ctest entries report what the test program's run said. A
# failed test must fail its entry with its messages, a skip must say "[  SKIPPED ]", and a
# program that stops before its results are written must fail; a name shared with another
# suite, or the start of a longer name, must not be taken for the test.
cmake=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
faults=0

cat >"$work/results.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<testsuites tests="4" failures="1" disabled="0" errors="0" time="0" name="AllTests">
  <testsuite name="S" tests="4" failures="1" disabled="0" skipped="1" errors="0" time="0">
    <testcase name="AB" file="s.cpp" line="3" status="run" result="completed" time="0" classname="S" />
    <testcase name="A" file="s.cpp" line="3" status="run" result="completed" time="0" classname="T" />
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

# suite test expected-status text-the-output-must-hold
while read -r suite test expected text; do
  text=$(echo "$text" | tr _ ' ')
  out=$(sh "$here/report_test.sh" "$work/results.xml" "$suite" "$test" LOG 2>&1)
  status=$?
  case "$out" in *"$text"*) said=yes ;; *) said=no ;; esac
  if [ "$status" != "$expected" ] || [ "$said" = no ]; then
    echo "report of $suite.$test: status $status (wanted $expected), output: $out"
    faults=$((faults + 1))
  fi
done <<'CASES'
S A 1 Expected_equality
T A 0 [_______OK_]_T.A
S AB 0 [_______OK_]_S.AB
S Later 0 [__SKIPPED_]_S.Later
S Gone 1 not_in_the_results
CASES

out=$(sh "$here/report_test.sh" "$work/none.xml" S AB LOG 2>&1) && {
  echo "a report without results passed: $out"
  faults=$((faults + 1))
}

# The program's own entry: passes when the results were written, even with a test failed
# (exit status 1); fails when the program stopped before, or was killed after writing them.
# program-body expected-status
cp "$work/results.xml" "$work/program.xml"
while IFS='|' read -r body expected; do
  printf '#!/bin/sh\n%s\n' "$body" >"$work/program"
  chmod +x "$work/program"
  out=$("$cmake" "-DPROG=$work/program" "-DXML=$work/run/out.xml" "-DLOG=$work/run/out.log" -P \
    "$here/run_program.cmake" 2>&1)
  status=$?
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
PROGRAMS

[ "$faults" = 0 ] && echo "reporting: every case as expected"
exit "$faults"
