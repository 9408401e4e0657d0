#!/bin/sh
# report_test.sh XML SUITE TEST LOG: the outcome of test SUITE.TEST from the results its
# program wrote to XML (run_program.cmake): passes, fails with the test's failure messages,
# or says "[  SKIPPED ]". A small shell and awk, as ctest starts one per test.
xml=$1 suite=$2 test=$3 log=$4
if [ ! -f "$xml" ]; then
  echo "no results in $xml: the test program did not finish (see $log)"
  exit 1
fi
exec awk -v suite="$suite" -v test="$test" -v output="$log" '
  !found && index($0, "<testcase name=\"" test "\" ") && index($0, " classname=\"" suite "\"") {
    found = 1; tag = $0
    if ($0 ~ /\/>[ \t]*$/) done = 1
    next
  }
  found && !done {
    if ($0 ~ /^[ \t]*<\/testcase>/) { done = 1; next }
    if ($0 ~ /<failure /) failed = 1
    line = $0
    gsub(/<(failure|skipped) [^>]*>|<\/(failure|skipped)>|<!\[CDATA\[|\]\]>/, "", line)
    body = body line "\n"
  }
  END {
    name = suite "." test
    if (!found) {
      print name " is not in the results: the test program did not run it (see " output ")"
      exit 1
    }
    if (tag ~ / result="skipped"/) { printf "[  SKIPPED ] %s\n%s", name, body; exit 0 }
    if (failed) { printf "%s[  FAILED  ] %s (the program'"'"'s whole output: %s)\n", body, name, output; exit 1 }
    if (tag !~ / status="run"/) { print name " did not run"; exit 1 }
    print "[       OK ] " name
  }' "$xml"
