/*
 * Builds a small network project as texts in memory, puts it in a folder and starts the engine
 * there. A test takes a fresh TinyProject from TinyFiles, may alter its strings, and calls Write
 * before RunTiny, which reads what is on disk. FirstRun chains these steps and keeps the results
 * bytes. The names in Write, the project list and the settings text must agree, since nothing else
 * ties them together. RunInChild stands apart: it takes a whole argument list and turns the way
 * the child ended into a number.
 */
#pragma once
// Helpers of the engine program's tests: the "tiny" project in the workbench's own file
// layouts, written to a folder and run, and the program run in a child process.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/run.h"
#include "engine_test_util.h"
#include "support/test_env.h"

namespace qorsim::test {

namespace fs = std::filesystem;

inline std::string Crlf(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\r\n";
    return out;
}

// The width n is a minimum: longer text comes back uncut. The 18 characters of the project title
// gain 63 spaces to reach 81, before Crlf adds its two bytes.
inline std::string Pad(std::string s, size_t n) {
    if (s.size() < n) s.append(n - s.size(), ' ');
    return s;
}

// Each string is one whole file, line ends included. TinyFiles leaves wqi empty, which Write takes
// as no such file.
struct TinyProject {
    std::string pro, bas, xy, pat, phf, stf, ini, wqi;
};

inline TinyProject TinyFiles() {
    TinyProject t;
    t.pro = Crlf({Pad(";Tiny test network", 81), "TINY.BAS", "TINY.PAT", "TINY.STF", "", "", "TINY.XY",
                  "TINY.PHF", ""});
    // The number after a junction's name matches the rows under it (J1 has 0, J2 has 2), so change
    // both together. P1 to P4 form a ring and P5 crosses it, so J4 still hangs on P3 once P4
    // shuts.
    t.bas = Crlf({"[TITLE]",
                  Pad("Tiny test network: one reservoir, four junctions, five pipes, one pump", 80),
                  "",
                  "[CONSUMPTION]",
                  "J1  0 ; pump delivery node",
                  "J2  2 ; housing and school",
                  " 20             1    1    1    1    1  ",
                  " 5              0    0    0    0    0  ",
                  "J3  1 ; industry",
                  " 30             1    1    0    0    0  ",
                  "J4  1 ; new district",
                  " 15             1    0    0    0    1  ",
                  "",
                  "[TANKS]",
                  "R1                22; clear-water reservoir",
                  "",
                  "[PIPES]",
                  "P1 J1 J2 200     500     .1     ; main",
                  "P2 J2 J3 150     400     .1     ; ",
                  "P3 J3 J4 150     500     .1     ; ",
                  "P4 J4 J1 150     400     .1      V ; closable",
                  "P5 J1 J3 100     640     .1      2; diagonal",
                  "",
                  "[PUMPS]",
                  "PU1 R1 J1  1 ; main pump",
                  "",
                  "[HYDRANTS]",
                  "",
                  "[VALVES]",
                  "",
                  "[END]"});
    // The positions agree with the pipe lengths: J1 to J2 is 500 apart, J2 to J3 400, and the
    // diagonal J1 to J3 is the root of 500² + 400², about 640.
    t.xy = Crlf({"[COORDINATES]", ";==================================================",
                 "; ID         X           Y           MV",
                 ";==================================================",
                 Pad("J1               100             0               12", 64),
                 Pad("J2               600             0               10", 64),
                 Pad("J3               600             400             14", 64),
                 Pad("J4               100             400             15", 64),
                 Pad("R1               0               0               20", 64), "", "[END]"});
    const std::string rule = ";" + std::string(72, '=');
    // Four multipliers of 6 hours fill one day, and their mean is (.6 + 1.2 + 1.4 + .8) / 4 = 1.
    t.pat = Crlf({";file with patterns and day multipliers",
                  "[TIMES]",
                  "PATTERN TIMESTEP  6 HOURS ; 6-hour blocks",
                  "",
                  "[PATTERNS]",
                  "; default : 1.0",
                  rule,
                  "; nr.         multipliers",
                  rule,
                  "001    .6  1.2  1.4  .8  ; domestic",
                  "",
                  "[DAYFACTORS]",
                  "; default : 1.0",
                  rule,
                  "001       1  1  1  1  1  .9  .8  ; weekend lower",
                  "",
                  "[LEAKAGE]",
                  "; default : 0.0",
                  rule,
                  "001       5 ; five percent",
                  "",
                  "[CORRECTION]",
                  "; DEFAULT : 1.0",
                  rule,
                  "001       1.1 ; metering",
                  "",
                  "[RELATIVE GROWTH]",
                  "; DEFAULT : 0.0",
                  rule,
                  "0001      2000   2010    ; planning",
                  "0001           1    .5   ",
                  "",
                  "[END]"});
    // The 1 after QH matches the single row below. Read as flow range, a, b and c of (a*q + b)*q +
    // c, that row gives 40 at no flow and 40 - 0.0004 * 300² = 4 at 300.
    t.phf = Crlf({";Library of pump curves, hydrants and ", "; reservoir relations", "", "[PUMP CURVE]", rule,
                  "; pump ID  type  #rows", "; Pump curve formula or points", rule,
                  "1    QH    1     ; main pump",
                  "            0.00              300.00             -0.0004               0              40",
                  "", "[END]"});
    t.stf =
        Crlf({"[INITIAL]", "", "[CONTROLS]",
              "LINK P4 CLOSED AT TIME  12 HOURS                             ; close ring at noon", "",
              "[PRESSURE DEPENDENCE]", "GLOBAL  10  ;minimum pressure", "", "[OPTIONS]", "UNITS SI ; ",
              "HEADLOSS D-W1 ; ", "SPECIFIC GRAVITY  1 ; ", "VISCOSITY         1.31E-06 ; ", "", "[END]"});
    // The 24 hours put the closing of P4 at 12 hours midway through the run. FirstRun reads the
    // BFILE name back, so the two must change together.
    t.ini = Crlf({";Normal calculation",
                  "[GENERAL]",
                  "START     0 HOURS",
                  "STOP      24 HOURS",
                  "YEAR    2005",
                  "TIMESTEP  1 HOURS",
                  "TRIALS  40",
                  "ACCURACY  .01    .01",
                  "",
                  "[SOLUTION]",
                  "HYDRAULICS SAVE   TINY.HBI",
                  "",
                  "[REPORT]",
                  "STATUS YES",
                  "BFILE      TINY.OUT",
                  "PAGESIZE   55",
                  "REPORT START     0 HOURS",
                  "REPORT TIMESTEP  1 HOURS",
                  "",
                  "[QTIMES]",
                  "QUALITY TIMESTEP    5 MIN",
                  "MINIMUM TRAVELTIME  1 MIN",
                  "SEGMENTS    100"});
    return t;
}

inline void Write(const fs::path& dir, const TinyProject& t) {
    pelmo::test::WriteFileBytes(dir / "TINY.PRO", t.pro);
    pelmo::test::WriteFileBytes(dir / "TINY.BAS", t.bas);
    pelmo::test::WriteFileBytes(dir / "TINY.XY", t.xy);
    pelmo::test::WriteFileBytes(dir / "TINY.PAT", t.pat);
    pelmo::test::WriteFileBytes(dir / "TINY.PHF", t.phf);
    pelmo::test::WriteFileBytes(dir / "TINY.STF", t.stf);
    pelmo::test::WriteFileBytes(dir / "QORSIM.INI", t.ini);
    // With wqi empty, a TINY.WQI already in dir from an earlier call stays there.
    if (!t.wqi.empty()) pelmo::test::WriteFileBytes(dir / "TINY.WQI", t.wqi);
}

// Changes the first match only: "TIMESTEP  1 HOURS" in the settings text hits the [GENERAL] line,
// not the report's.
inline std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    // EXPECT_NE lets the function go on, and replacing at npos would throw; the text then returns
    // unchanged.
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

inline int RunTiny(const fs::path& dir, const std::string& project = "TINY.PRO") {
    return RunProgram({"qorsim", (dir / project).string(), "$", "$$"});
}

// The tiny project written and run once in dir: its results file, for a later run on its
// hydraulics to be compared with.
inline OutFile FirstRun(const fs::path& dir, const TinyProject& t) {
    Write(dir, t);
    OutFile first;
    // An ASSERT cannot stand in a function that returns a value, so a failed run is recorded and
    // the read below still happens.
    EXPECT_EQ(RunTiny(dir), kRunOk);
    first.bytes = pelmo::test::ReadFileBytes(dir / "TINY.OUT");
    return first;
}

// The program in a child process, its standard error to `err`, ended by a watchdog should
// it wait (on a FIFO, say): its exit status, or -1 when it did not end by itself. With `as`,
// the child runs as that user (the test must run as the administrator).
inline int RunInChild(const std::vector<std::string>& args, const fs::path& err, uid_t as = uid_t(-1)) {
    const pid_t child = fork();
    if (child == 0) {
        // Opened before the change of user, so `as` needs no right to write to err.
        const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (fd >= 0) ::dup2(fd, 2);
        ::alarm(20);
        // Groups go first and the user last, because after setuid an ordinary user may no longer
        // change groups. The group takes the user's number, and status 99 tells that the switch
        // failed.
        if (as != uid_t(-1) &&
            (::setgroups(0, nullptr) != 0 || ::setgid(gid_t(as)) != 0 || ::setuid(as) != 0))
            _exit(99);
        // _exit keeps the child from returning into the test runner or flushing output buffers
        // copied from the parent.
        _exit(RunProgram(args));
    }
    int status = 0;
    // A child stopped by the alarm died of a signal, so WIFEXITED is false and the result is -1,
    // as when fork or waitpid fails.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace qorsim::test
