# awk -v dir=DIR -v output=LOG -f split_results.awk RESULTS.xml: one file per test in DIR,
# named SUITE.TEST ("/" written as "%"), holding what that test's ctest entry shows: its pass
# with its own time, its failure messages, or its skip. Run once per program run, so that
# each test's entry only reads its own small file.
function attr(tag, name,    m) {
  if (match(tag, " " name "=\"[^\"]*\"")) {
    m = substr(tag, RSTART + length(name) + 3, RLENGTH - length(name) - 4)
    return m
  }
  return ""
}
function finish(    file, name, seconds) {
  name = suite "." test
  file = name
  gsub("/", "%", file)
  file = dir "/" file
  seconds = time == "" ? "" : " (" time " s)"
  if (tag ~ / result="skipped"/) printf "[  SKIPPED ] %s%s\n%s", name, seconds, body > file
  else if (failed) printf "%s[  FAILED  ] %s%s (the program's whole output: %s)\n", body, name, seconds, output > file
  else if (tag !~ / status="run"/) printf "[  FAILED  ] %s did not run\n", name > file
  else printf "[       OK ] %s%s\n", name, seconds > file
  close(file)
  open = 0
}
/<testcase / {
  if (open) finish()
  tag = $0
  test = attr(tag, "name"); suite = attr(tag, "classname"); time = attr(tag, "time")
  body = ""; failed = 0; open = 1
  if (tag ~ /\/>[ \t]*$/) finish()
  next
}
open && /^[ \t]*<\/testcase>/ { finish(); next }
open {
  if ($0 ~ /<failure /) failed = 1
  line = $0
  gsub(/<(failure|skipped) [^>]*>|<\/(failure|skipped)>|<!\[CDATA\[|\]\]>/, "", line)
  body = body line "\n"
}
END { if (open) finish() }
