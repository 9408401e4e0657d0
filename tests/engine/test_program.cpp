// The engine program on a project on disk: the "tiny" project in the workbench's own file
// layouts, read through the workbench's readers, run and checked through the results file;
// then variants of bad input, each of which must leave a report with a "***" line, no
// results file and a non-zero status.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/run.h"
#include "engine_test_util.h"
#include "platform/regional.h"
#include "support/test_env.h"

namespace qorsim::test {
namespace {

namespace fs = std::filesystem;

std::string Crlf(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\r\n";
    return out;
}

std::string Pad(std::string s, size_t n) {
    if (s.size() < n) s.append(n - s.size(), ' ');
    return s;
}

struct TinyProject {
    std::string pro, bas, xy, pat, phf, stf, ini, wqi;
};

TinyProject TinyFiles() {
    TinyProject t;
    t.pro = Crlf({Pad(";Tiny test network", 81), "TINY.BAS", "TINY.PAT", "TINY.STF", "", "", "TINY.XY",
                  "TINY.PHF", ""});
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
    t.xy = Crlf({"[COORDINATES]", ";==================================================",
                 "; ID         X           Y           MV",
                 ";==================================================",
                 Pad("J1               100             0               12", 64),
                 Pad("J2               600             0               10", 64),
                 Pad("J3               600             400             14", 64),
                 Pad("J4               100             400             15", 64),
                 Pad("R1               0               0               20", 64), "", "[END]"});
    const std::string rule = ";" + std::string(72, '=');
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

void Write(const fs::path& dir, const TinyProject& t) {
    pelmo::test::WriteFileBytes(dir / "TINY.PRO", t.pro);
    pelmo::test::WriteFileBytes(dir / "TINY.BAS", t.bas);
    pelmo::test::WriteFileBytes(dir / "TINY.XY", t.xy);
    pelmo::test::WriteFileBytes(dir / "TINY.PAT", t.pat);
    pelmo::test::WriteFileBytes(dir / "TINY.PHF", t.phf);
    pelmo::test::WriteFileBytes(dir / "TINY.STF", t.stf);
    pelmo::test::WriteFileBytes(dir / "QORSIM.INI", t.ini);
    if (!t.wqi.empty()) pelmo::test::WriteFileBytes(dir / "TINY.WQI", t.wqi);
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

int RunTiny(const fs::path& dir, const std::string& project = "TINY.PRO") {
    return RunProgram({"qorsim", (dir / project).string(), "$", "$$"});
}

// The tiny project written and run once in dir: its results file, for a later run on its
// hydraulics to be compared with.
OutFile FirstRun(const fs::path& dir, const TinyProject& t) {
    Write(dir, t);
    OutFile first;
    EXPECT_EQ(RunTiny(dir), kRunOk);
    first.bytes = pelmo::test::ReadFileBytes(dir / "TINY.OUT");
    return first;
}

TEST(EngineProgram, TinyProjectRunsThroughTheReadersToTheExpectedResults) {
    const fs::path dir = pelmo::test::MakeTempDir("tiny");
    Write(dir, TinyFiles());
    ASSERT_EQ(RunTiny(dir), kRunOk) << pelmo::test::ReadFileBytes(dir / "$");
    const std::string report = pelmo::test::ReadFileBytes(dir / "$");
    EXPECT_NE(report.find("Run completed"), std::string::npos);
    EXPECT_EQ(report.find("***"), std::string::npos) << report;
    EXPECT_TRUE(fs::exists(dir / "$$"));
    EXPECT_TRUE(fs::exists(dir / "TINY.HBI"));

    OutFile f;
    f.bytes = pelmo::test::ReadFileBytes(dir / "TINY.OUT");
    ASSERT_EQ(f.bytes.size(), 13116u);
    EXPECT_EQ(f.N(), 5);
    EXPECT_EQ(f.T(), 1);
    EXPECT_EQ(f.L(), 6);
    EXPECT_EQ(f.P(), 1);
    EXPECT_EQ(f.Long(44), 1);  // Colebrook-White from the controls file
    EXPECT_EQ(f.Text(820, 17), "Tiny test network");
    EXPECT_EQ(f.Text(900, 8), "TINY.PRO");
    EXPECT_EQ(f.Text(980, (dir / "TINY.XY").string().size()), (dir / "TINY.XY").string());
    EXPECT_EQ(f.Text(1140, 8), "TINY.PHF");
    // Link kinds: four pipes, the closable P4, the pump.
    const size_t kinds = f.Elements() + 16 * 11 + 8 * 6;
    const int expected_kinds[] = {1, 1, 1, 9, 1, 2};
    for (int l = 0; l < 6; ++l) EXPECT_EQ(f.Long(kinds + 4 * size_t(l)), expected_kinds[l]) << l;

    // Step 0: demands entered, heads above sea level, flows.
    const double demand[] = {0, 19.567, 18.0, 9.459};
    const double head[] = {61.115, 60.936, 60.874, 60.917};
    for (int n = 1; n <= 4; ++n) {
        EXPECT_NEAR(f.NodeQ(0, 6, n), demand[n - 1], 0.01) << n;
        EXPECT_NEAR(f.NodeQ(0, 13, n), head[n - 1], 0.02) << n;
        EXPECT_NEAR(f.NodeQ(0, 11, n), 10, 1e-6) << n;  // the GLOBAL threshold
    }
    const double flow[] = {27.518, 7.951, -5.716, -15.175, 4.333, 47.026};
    for (int l = 1; l <= 6; ++l) EXPECT_NEAR(f.LinkQ(0, 2, l), flow[l - 1], 0.05) << l;
    EXPECT_NEAR(f.NodeQ(0, 7, 5), -47.026, 0.05);
    // Step 12: the rule has shut P4 and the hour multiplier is 1.4.
    EXPECT_EQ(f.LinkQ(12, 6, 4), 2.0f);
    EXPECT_EQ(f.LinkQ(12, 2, 4), 0.0f);
    EXPECT_NEAR(f.NodeQ(12, 13, 4), 54.234, 0.02);
    EXPECT_NEAR(f.LinkQ(12, 2, 6), 103.061, 0.05);
    EXPECT_EQ(f.WarningFlag(), 0);
}

TEST(EngineProgram, VariantsOfTheProjectThatStillRun) {
    struct Case {
        const char* what;
        std::function<void(TinyProject&)> change;
        std::string project, out;
        std::function<void(const OutFile&)> check;
    };
    const std::vector<Case> cases = {
        {"another results file name",
         [](TinyProject& t) { t.ini = Replace(t.ini, "BFILE      TINY.OUT", "BFILE      OTHER.OUT"); },
         "TINY.PRO", "OTHER.OUT", nullptr},
        {"the periodic project file naming the STT controls",
         [](TinyProject& t) {
             t.pro = Replace(t.pro, "TINY.STF", "TINY.STT");
             t.stf = Replace(t.stf, "AT TIME  12 HOURS", "AT TIME  6 HOURS");
         },
         "P96TMP.PRO", "TINY.OUT", [](const OutFile& f) { EXPECT_EQ(f.LinkQ(6, 6, 4), 2.0f); }},
        {"names in the project file in another case",
         [](TinyProject& t) {
             t.pro = Replace(t.pro, "TINY.BAS", "tiny.bas");
             t.pro = Replace(t.pro, "TINY.PHF", "Tiny.Phf");
         },
         "TINY.PRO", "TINY.OUT", nullptr},
        {"water age from a quality file",
         [](TinyProject& t) {
             t.pro = Replace(t.pro, "TINY.STF\r\n\r\n", "TINY.STF\r\nTINY.WQI\r\n");
             t.wqi = Crlf({"[QOPTIONS]", "AGE ; water age", "", "[END]"});
         },
         "TINY.PRO", "TINY.OUT",
         [](const OutFile& f) {
             EXPECT_EQ(f.Long(32), 2);
             EXPECT_EQ(f.NodeQ(12, 14, 5), 0.0f);  // the reservoir's water is new
             EXPECT_GT(f.NodeQ(12, 14, 4), 0.0f);  // J4, at the far end of the ring
             EXPECT_LT(f.NodeQ(12, 14, 4), 12.0f);
         }},
        {"a trace of the reservoir's water",
         [](TinyProject& t) {
             t.pro = Replace(t.pro, "TINY.STF\r\n\r\n", "TINY.STF\r\nTINY.WQI\r\n");
             t.wqi = Crlf({"TRACE R1", "[END]"});
         },
         "TINY.PRO", "TINY.OUT",
         [](const OutFile& f) {
             EXPECT_EQ(f.Long(32), 3);
             EXPECT_EQ(f.Long(36), 5);
             EXPECT_NEAR(f.NodeQ(24, 14, 1), 100, 0.5);  // J1, fed by the pump all day
         }},
        {"specific gravity 9.81 shows heads in kPa",
         [](TinyProject& t) { t.stf = Replace(t.stf, "SPECIFIC GRAVITY  1 ;", "SPECIFIC GRAVITY  9.81 ;"); },
         "TINY.PRO", "TINY.OUT",
         [](const OutFile& f) { EXPECT_NEAR(f.NodeQ(0, 13, 1), 61.115 * 9.81, 0.2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = pelmo::test::MakeTempDir("variant");
        TinyProject t = TinyFiles();
        c.change(t);
        Write(dir, t);
        if (c.project == "P96TMP.PRO") {
            pelmo::test::WriteFileBytes(dir / "P96TMP.PRO", t.pro);
            pelmo::test::WriteFileBytes(dir / "TINY.STT", t.stf);
            fs::remove(dir / "TINY.STF");
        }
        ASSERT_EQ(RunTiny(dir, c.project), kRunOk) << pelmo::test::ReadFileBytes(dir / "$");
        ASSERT_TRUE(fs::exists(dir / c.out));
        OutFile f;
        f.bytes = pelmo::test::ReadFileBytes(dir / c.out);
        if (c.project == "P96TMP.PRO") {
            EXPECT_EQ(f.Text(900, 10), "P96TMP.PRO");
        }
        if (c.check) c.check(f);
    }
}

// The temporary project file of a run with periodic rules names the expanded controls file
// (.STT), which the engine takes without a word; a line that really cannot be used stops the
// run at its line, and so does an STT file that is not there, told as a missing controls file is.
TEST(EngineProgram, ThePeriodicControlsFileIsTakenWithoutAWarning) {
    struct Case {
        const char* what;
        bool stt_there;
        std::string line_after;  // a line added to the project file, "" for none
        std::string told;        // the report's only "***" lines, "" for none
    };
    const Case cases[] = {
        {"the controls file there", true, "", ""},
        {"the controls file gone", false, "",
         "*** ERROR P96TMP.PRO: P96TMP.PRO names files that cannot be used:\r\n"
         "    line 4: TINY.STT is not in the folder %."},
        {"a line of no kind after it", true, "TINY.XYZ",
         "*** ERROR P96TMP.PRO: P96TMP.PRO names files that cannot be used:\r\n"
         "    line 10: TINY.XYZ is no section file: its extension is none of BAS, PAT, STF, WQI, BRK, XY, "
         "PHF and "
         "CON."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = pelmo::test::MakeTempDir("periodic");
        TinyProject t = TinyFiles();
        t.pro = Replace(t.pro, "TINY.STF", "TINY.STT") + c.line_after + (c.line_after.empty() ? "" : "\r\n");
        t.stf = Replace(t.stf, "AT TIME  12 HOURS", "AT TIME  6 HOURS");
        Write(dir, t);
        pelmo::test::WriteFileBytes(dir / "P96TMP.PRO", t.pro);
        if (c.stt_there) pelmo::test::WriteFileBytes(dir / "TINY.STT", t.stf);
        fs::remove(dir / "TINY.STF");
        const bool runs = c.told.empty();
        ASSERT_EQ(RunTiny(dir, "P96TMP.PRO") == kRunOk, runs) << pelmo::test::ReadFileBytes(dir / "$");
        const std::string report = pelmo::test::ReadFileBytes(dir / "$");
        std::string told;
        for (size_t at = report.find("***"); at != std::string::npos; at = report.find("***", at + 1)) {
            size_t end = report.find("\r\n", at);
            while (report.compare(end + 2, 4, "    ") == 0) end = report.find("\r\n", end + 2);
            told += (told.empty() ? "" : "\r\n") + report.substr(at, end - at);
        }
        std::string expected = c.told;
        if (const size_t folder = expected.find('%'); folder != std::string::npos)
            expected.replace(folder, 1, dir.string());
        EXPECT_EQ(told, expected);
        if (!runs) {
            EXPECT_FALSE(fs::exists(dir / "TINY.OUT"));
            continue;
        }
        EXPECT_EQ(report.find("Input file ........: TINY.STT") != std::string::npos, c.stt_there);
        // The rules of the STT file act: the ring closes at 6 hours, not at noon.
        OutFile f;
        f.bytes = pelmo::test::ReadFileBytes(dir / "TINY.OUT");
        EXPECT_EQ(f.LinkQ(6, 6, 4) == 2.0f, c.stt_there);
    }
}

TEST(EngineProgram, BadInputGivesAnErrorLineNoResultsFileAndAFailureStatus) {
    struct Case {
        const char* what;
        std::function<void(TinyProject&)> change;
        const char* expect;  // a part of the first "***" line
    };
    std::vector<Case> cases = {
        {"a node missing from the coordinates file",
         [](TinyProject& t) {
             t.xy =
                 Replace(t.xy, Pad("J3               600             400             14", 64) + "\r\n", "");
         },
         "TINY.XY: Node J3 cannot be found"},
        {"a pipe to an unknown node",
         [](TinyProject& t) { t.bas = Replace(t.bas, "J1 J3 100", "J1 J9 100"); }, "TINY.BAS: Node J9"},
        {"a pump curve that is not in the library",
         [](TinyProject& t) { t.bas = Replace(t.bas, "PU1 R1 J1  1 ;", "PU1 R1 J1  7 ;"); }, "curve 7"},
        {"a part of the network cut off from the reservoir",
         [](TinyProject& t) {
             t.bas = Replace(t.bas, "[TANKS]", "J5  0 ;\r\nJ6  0 ;\r\n\r\n[TANKS]");
             t.bas = Replace(t.bas, "\r\n[PUMPS]", "P6 J5 J6 100 100 .1 ;\r\n\r\n[PUMPS]");
             t.xy = Replace(t.xy, "\r\n\r\n[END]", "\r\nJ5 1 1 0\r\nJ6 2 2 0\r\n\r\n[END]");
         },
         "no connection"},
        {"a rule on an unknown link",
         [](TinyProject& t) { t.stf = Replace(t.stf, "LINK P4 CLOSED", "LINK P44 CLOSED"); },
         "TINY.STF: Lines of the controls file name links or nodes that are not in the network"},
        {"a rule at a time no clock can hold",
         [](TinyProject& t) {
             t.stf = Replace(t.stf, "LINK P4 CLOSED AT TIME  12 HOURS",
                             "TANK R1 CLOSED AT TIME 3333333333333333333333");
         },
         // The controls reader refuses it before the engine's own rule check sees it.
         "TINY.STF"},
        {"a project file naming no basic-data file",
         [](TinyProject& t) { t.pro = Replace(t.pro, "TINY.BAS", "GONE.BAS"); }, "TINY.PRO"},
        {"a project file naming no coordinates file",
         [](TinyProject& t) { t.pro = Replace(t.pro, "TINY.XY", ""); }, "coordinates file"},
        {"a line the patterns reader refuses",
         [](TinyProject& t) {
             t.pat = Replace(t.pat, "001       5 ; five percent", "001  5  6 ; five percent");
         },
         "TINY.PAT"},
        {"a settings file with a bad time",
         [](TinyProject& t) { t.ini = Replace(t.ini, "STOP      24 HOURS", "STOP      X HOURS"); },
         "QORSIM.INI"},
    };
    // Settings beyond what the calculation dialog allows: each an error naming its line,
    // where a run would fill the disk, hang, or quietly take other values.
    const struct {
        const char *from, *to, *expect;
    } settings[] = {
        {"STOP      24 HOURS", "STOP      1000000000 HOURS", "QORSIM.INI line 4: a time from 0 to 32767"},
        {"STOP      24 HOURS", "STOP      32768 HOURS", "QORSIM.INI line 4: a time from 0 to 32767"},
        {"START     0 HOURS", "START     30 HOURS", "QORSIM.INI line 4: the period ends before it starts"},
        {"TIMESTEP  1 HOURS", "TIMESTEP  -1 HOURS", "QORSIM.INI line 6: a time from 0 to 32767"},
        {"TIMESTEP  1 HOURS", "TIMESTEP  0", "QORSIM.INI line 6: a time step of at least one second"},
        {"TRIALS  40", "TRIALS  0", "QORSIM.INI line 7: a number of trials from 1 to 32767"},
        {"TRIALS  40", "TRIALS  1000000000", "QORSIM.INI line 7: a number of trials from 1 to 32767"},
        {"ACCURACY  .01    .01", "ACCURACY  0    0", "QORSIM.INI line 8: accuracies above 0"},
        {"ACCURACY  .01    .01", "ACCURACY  1e-300    1e-300", "QORSIM.INI line 8: accuracies above 0"},
        {"ACCURACY  .01    .01", "ACCURACY  .01    -1", "QORSIM.INI line 8: accuracies above 0"},
        {"REPORT TIMESTEP  1 HOURS", "REPORT TIMESTEP  0 HOURS", "QORSIM.INI line 18: a time step"},
        {"REPORT START     0 HOURS", "REPORT START     25 HOURS",
         "QORSIM.INI line 17: the results start outside"},
        {"SEGMENTS    100", "SEGMENTS    -5", "QORSIM.INI line 23: a number of segments of at least 1"},
        {"SEGMENTS    100", "SEGMENTS    0", "QORSIM.INI line 23: a number of segments of at least 1"},
        {"PAGESIZE   55", "PAGESIZE   -3", "QORSIM.INI line 16: a page length of 0 (no page breaks) or more"},
        // Beside a period a file of hydraulics to use is not read: one the folder lacks cannot be
        // what the run was meant to take.
        {"HYDRAULICS SAVE   TINY.HBI", "HYDRAULICS USE   GONE.HBI",
         "QORSIM.INI line 11: the hydraulics file GONE.HBI does not exist: HYDRAULICS USE   GONE.HBI"},
    };
    for (const auto& b : settings) {
        const std::string from = b.from, to = b.to;
        cases.push_back({b.to, [from, to](TinyProject& t) { t.ini = Replace(t.ini, from, to); }, b.expect});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = pelmo::test::MakeTempDir("bad");
        TinyProject t = TinyFiles();
        c.change(t);
        Write(dir, t);
        // A results file of an earlier run must not survive: it would pass for this run's.
        pelmo::test::WriteFileBytes(dir / "TINY.OUT", "old");
        EXPECT_NE(RunTiny(dir), kRunOk);
        EXPECT_FALSE(fs::exists(dir / "TINY.OUT"));
        const std::string report = pelmo::test::ReadFileBytes(dir / "$");
        const size_t first = report.find("***");
        ASSERT_NE(first, std::string::npos) << report;
        const std::string line = report.substr(first, report.find("\r\n", first) - first);
        EXPECT_NE(line.find(c.expect), std::string::npos) << line;
        EXPECT_NE(report.find("Run failed"), std::string::npos);
        // A reader's question to the user has no place in the report.
        EXPECT_EQ(report.find("Would you like"), std::string::npos) << report;
    }
}

// Settings the run takes, each shown in the report's heading as it is in force: a steady
// state needs no step (the calculation dialog writes START = STOP, and may write a step of
// 0); a page length of 0 means no page breaks; the segments read.
TEST(EngineProgram, RunSettingsThatAreTakenAreShownAsTheyAreInForce) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> changes;
        std::vector<std::string> heading;  // lines the heading holds
        int records;
        bool pages;  // the heading repeats after a form feed
    };
    const std::vector<Case> cases = {
        {"the writer's settings", {}, {"Page length .......: 55 lines", "segments 100"}, 25, true},
        {"a steady state with a step of 0",
         {{"STOP      24 HOURS", "STOP      0 HOURS"}, {"TIMESTEP  1 HOURS", "TIMESTEP  0 HOURS"}},
         {"Period ............: 00:00 only (a steady state)", "Report times ......: 00:00 (1)"},
         1,
         false},
        {"a steady state at noon with no step at all",
         {{"START     0 HOURS", "START     12 HOURS"},
          {"STOP      24 HOURS", "STOP      12 HOURS"},
          {"TIMESTEP  1 HOURS", "TIMESTEP  0 HOURS"},
          {"REPORT START     0 HOURS", "REPORT START     12 HOURS"},
          {"REPORT TIMESTEP  1 HOURS", "REPORT TIMESTEP  0 HOURS"}},
         {"Period ............: 12:00 only (a steady state)", "Report times ......: 12:00 (1)"},
         1,
         false},
        {"a page length of 0",
         {{"PAGESIZE   55", "PAGESIZE   0"}},
         {"Page length .......: no page breaks"},
         25,
         false},
        {"a page length below a page's heading",
         {{"PAGESIZE   55", "PAGESIZE   5"}},
         {"Page length .......: no page breaks"},
         25,
         false},
        {"twelve segments a pipe", {{"SEGMENTS    100", "SEGMENTS    12"}}, {"segments 12"}, 25, true},
        {"more segments than a pipe holds",
         {{"SEGMENTS    100", "SEGMENTS    100000"}},
         {"segments 60000"},
         25,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = pelmo::test::MakeTempDir("taken");
        TinyProject t = TinyFiles();
        for (const auto& [from, to] : c.changes) t.ini = Replace(t.ini, from, to);
        Write(dir, t);
        ASSERT_EQ(RunTiny(dir), kRunOk) << pelmo::test::ReadFileBytes(dir / "$");
        const std::string report = pelmo::test::ReadFileBytes(dir / "$");
        const std::string heading = report.substr(0, report.find(std::string(78, '='), 100));
        for (const std::string& line : c.heading) EXPECT_NE(heading.find(line), std::string::npos) << heading;
        EXPECT_EQ(report.find('\f') != std::string::npos, c.pages);
        EXPECT_EQ(report.find("***"), std::string::npos) << report;
        OutFile f;
        f.bytes = pelmo::test::ReadFileBytes(dir / "TINY.OUT");
        ASSERT_GT(f.bytes.size(), f.Steps());
        EXPECT_EQ((f.bytes.size() - f.Steps() - 160) / f.RecordSize(), size_t(c.records));
        const std::string what = c.what;
        EXPECT_EQ(f.Long(52), what == "twelve segments a pipe"            ? 12
                              : what == "more segments than a pipe holds" ? 60000
                                                                          : 100);
    }
    // The steady state's values are those of the period's first hour, and its hydraulics
    // file serves a later run.
    const fs::path dir = pelmo::test::MakeTempDir("steady");
    TinyProject t = TinyFiles();
    t.ini = Replace(Replace(t.ini, "STOP      24 HOURS", "STOP      0 HOURS"), "TIMESTEP  1 HOURS",
                    "TIMESTEP  0");
    Write(dir, t);
    ASSERT_EQ(RunTiny(dir), kRunOk);
    OutFile f;
    f.bytes = pelmo::test::ReadFileBytes(dir / "TINY.OUT");
    EXPECT_NEAR(f.NodeQ(0, 13, 1), 61.115, 0.02);
    EXPECT_NEAR(f.LinkQ(0, 2, 6), 47.026, 0.05);
    t.ini = Crlf({"[SOLUTION]", "HYDRAULICS USE   TINY.HBI", "[REPORT]", "BFILE      AGAIN.OUT"});
    Write(dir, t);
    ASSERT_EQ(RunTiny(dir), kRunOk) << pelmo::test::ReadFileBytes(dir / "$");
    OutFile again;
    again.bytes = pelmo::test::ReadFileBytes(dir / "AGAIN.OUT");
    ASSERT_EQ(again.bytes.size(), f.bytes.size());
    EXPECT_EQ(again.NodeQ(0, 13, 1), f.NodeQ(0, 13, 1));
}

// A run that takes its hydraulics from a file that is not there, or is damaged, fails with
// why; its heading does not show a period the file never gave.
TEST(EngineProgram, AHydraulicsFileNotReadGivesNoPeriod) {
    const fs::path dir = pelmo::test::MakeTempDir("hbi_not_read");
    TinyProject t = TinyFiles();
    t.ini = Crlf({"[SOLUTION]", "HYDRAULICS USE   GONE.HBI", "[REPORT]", "BFILE      AGAIN.OUT"});
    Write(dir, t);
    EXPECT_NE(RunTiny(dir), kRunOk);
    const std::string report = pelmo::test::ReadFileBytes(dir / "$");
    EXPECT_NE(report.find("Period ............: none (the hydraulics file was not read)"), std::string::npos)
        << report;
    EXPECT_EQ(report.find("steady state"), std::string::npos) << report;
    EXPECT_NE(report.find("the hydraulics file GONE.HBI does not exist"), std::string::npos) << report;
}

// A results or hydraulics file name that holds a folder, a link or another thing that is no
// regular file: the run refuses with the reason and leaves it as it is (an empty folder
// named like the results file was once removed). A folder in the way of the file written
// under a temporary name fails the run and stays too.
TEST(EngineProgram, FileNamesThatHoldNoRegularFileAreRefusedAndLeftAlone) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        const char* expect;  // a part of the first "***" line
        int status;
        std::vector<std::string> stays;  // what must still be there afterwards
    };
    const std::vector<Case> cases = {
        {"an empty folder named like the results file",
         [](const fs::path& d) { fs::create_directory(d / "TINY.OUT"); },
         "QORSIM.INI BFILE: TINY.OUT is a folder; the run leaves it as it is",
         kRunInputError,
         {"TINY.OUT"}},
        {"a folder with a file in it",
         [](const fs::path& d) {
             fs::create_directory(d / "TINY.OUT");
             pelmo::test::WriteFileBytes(d / "TINY.OUT" / "keep.txt", "keep");
         },
         "TINY.OUT is a folder",
         kRunInputError,
         {"TINY.OUT/keep.txt"}},
        {"a link to a file",
         [](const fs::path& d) {
             pelmo::test::WriteFileBytes(d / "keep.txt", "keep");
             fs::create_symlink(d / "keep.txt", d / "TINY.OUT");
         },
         "TINY.OUT is a symbolic link",
         kRunInputError,
         {"TINY.OUT", "keep.txt"}},
        {"a link that leads nowhere",
         [](const fs::path& d) { fs::create_symlink(d / "gone.txt", d / "TINY.OUT"); },
         "TINY.OUT is a symbolic link",
         kRunInputError,
         {}},
        {"a folder named like the hydraulics file",
         [](const fs::path& d) { fs::create_directory(d / "TINY.HBI"); },
         "QORSIM.INI HYDRAULICS SAVE: TINY.HBI is a folder",
         kRunInputError,
         {"TINY.HBI"}},
        {"a folder in the way of the results file's temporary name",
         [](const fs::path& d) { fs::create_directory(d / "TINY.OUT.part"); },
         "cannot write the results file",
         kRunFailed,
         {"TINY.OUT.part"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = pelmo::test::MakeTempDir("notfile");
        Write(dir, TinyFiles());
        c.make(dir);
        EXPECT_EQ(RunTiny(dir), c.status);
        const std::string report = pelmo::test::ReadFileBytes(dir / "$");
        const size_t first = report.find("***");
        ASSERT_NE(first, std::string::npos) << report;
        EXPECT_NE(report.substr(first, report.find("\r\n", first) - first).find(c.expect), std::string::npos)
            << report;
        for (const std::string& name : c.stays) EXPECT_TRUE(fs::exists(dir / name)) << name;
        EXPECT_TRUE(fs::is_symlink(dir / "TINY.OUT") || !fs::is_regular_file(dir / "TINY.OUT"));
        if (fs::exists(dir / "keep.txt")) {
            EXPECT_EQ(pelmo::test::ReadFileBytes(dir / "keep.txt"), "keep");
        }
    }
}

// A coordinates file the engine cannot read (a folder put under its name, a link to a device):
// the report names that file and says it could not be read, and why.
TEST(EngineProgram, ACoordinatesFileThatCannotBeReadIsNamedAsNotRead) {
    // A device is reached through a link out of the folder, refused as such.
    const std::vector<std::tuple<const char*, std::function<void(const fs::path&)>, std::string>> cases = {
        {"a folder", [](const fs::path& d) { fs::create_directory(d / "TINY.XY"); },
         "*** ERROR TINY.XY: The file cannot be read: TINY.XY\r\n    TINY.XY is not a regular "
         "file (it is a folder, a device or a pipe).\r\n"},
        {"a link to /dev/zero", [](const fs::path& d) { fs::create_symlink("/dev/zero", d / "TINY.XY"); },
         "*** ERROR TINY.XY leads outside the project folder through a symbolic link, to /dev/zero"},
    };
    for (const auto& [what, make, said] : cases) {
        SCOPED_TRACE(what);
        const fs::path dir = pelmo::test::MakeTempDir("xyunread");
        Write(dir, TinyFiles());
        fs::remove(dir / "TINY.XY");
        make(dir);
        EXPECT_EQ(RunTiny(dir), kRunInputError);
        const std::string report = pelmo::test::ReadFileBytes(dir / "$");
        EXPECT_NE(report.find(said), std::string::npos) << report;
        for (const char* wrong : {"Unable to write", "Bad file mode", "Path/File access"})
            EXPECT_EQ(report.find(wrong), std::string::npos) << report;
    }
}

// The program in a child process, its standard error to `err`, ended by a watchdog should
// it wait (on a FIFO, say): its exit status, or -1 when it did not end by itself. With `as`,
// the child runs as that user (the test must run as the administrator).
int RunInChild(const std::vector<std::string>& args, const fs::path& err, uid_t as = uid_t(-1)) {
    const pid_t child = fork();
    if (child == 0) {
        const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (fd >= 0) ::dup2(fd, 2);
        ::alarm(20);
        if (as != uid_t(-1) &&
            (::setgroups(0, nullptr) != 0 || ::setgid(gid_t(as)) != 0 || ::setuid(as) != 0))
            _exit(99);
        _exit(RunProgram(args));
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// qorsim --help and --version, as a person types them in any folder: the usage (arguments,
// the files read and written, the exit codes) or the version on standard output, status 0,
// and no file written, the report and log least of all. An unknown option is refused alike.
TEST(EngineProgram, HelpAndVersionPrintAndWriteNothing) {
    const fs::path dir = pelmo::test::MakeTempDir("help");
    const fs::path before = fs::current_path();
    fs::current_path(dir);
    testing::internal::CaptureStdout();
    const int help = RunProgram({"qorsim", "--help"});
    const std::string usage = testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    const int version = RunProgram({"qorsim", "--version"});
    const std::string version_text = testing::internal::GetCapturedStdout();
    testing::internal::CaptureStderr();
    const int unknown = RunProgram({"qorsim", "--verbose"});
    const std::string refusal = testing::internal::GetCapturedStderr();
    fs::current_path(before);
    EXPECT_EQ(help, kRunOk);
    for (const char* part :
         {"usage: qorsim PROJECTFILE [REPORTFILE [LOGFILE]]", "Arguments:", "QORSIM.INI", ".BAS and .XY",
          "Files written", "BFILE", "Exit status:", "  0  ", "  1  ", "  2  "})
        EXPECT_NE(usage.find(part), std::string::npos) << part << "\n" << usage;
    EXPECT_EQ(version, kRunOk);
    EXPECT_EQ(version_text, std::string(kEngineName) + " " + kEngineVersion +
                                ", the hydraulic calculation engine of Pelmo\n");
    EXPECT_EQ(unknown, kRunInputError);
    EXPECT_NE(refusal.find("qorsim: unknown option --verbose"), std::string::npos) << refusal;
    EXPECT_TRUE(fs::is_empty(dir));
}

// A line too long to quote whole, refused by each reader that quotes the lines it refuses: the
// report keeps the cut's ellipsis in the program's code page (0x85), the console and the
// status file, read as UTF-8, show "..." in its place and no 0x85 at all; else the same words.
TEST(EngineProgram, ACutQuoteReadsAsThreeDotsOnTheConsoleAndInTheStatusFile) {
    const std::string tail = " ; " + std::string(120, 'x');
    const struct {
        const char* file;
        std::function<void(TinyProject&)> change;
    } cases[] = {
        {"TINY.BAS",
         [&](TinyProject& t) {
             t.bas = Replace(t.bas, "P1 J1 J2 200     500     .1     ; main", "P1 J1 J2 200 a 500" + tail);
         }},
        {"TINY.PAT",
         [&](TinyProject& t) { t.pat = Replace(t.pat, "001       5 ; five percent", "001  5  6" + tail); }},
        {"QORSIM.INI",
         [&](TinyProject& t) { t.ini = Replace(t.ini, "STOP      24 HOURS", "STOP      X HOURS" + tail); }},
        {"TINY.XY",
         [&](TinyProject& t) {
             t.xy = Replace(t.xy, "\r\n\r\n[END]", "\r\nJ5 a b" + tail + "\r\n\r\n[END]");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path dir = pelmo::test::MakeTempDir("cut");
        TinyProject t = TinyFiles();
        c.change(t);
        Write(dir, t);
        EXPECT_EQ(RunInChild({"qorsim", (dir / "TINY.PRO").string(), "$", "$$"}, dir / "err"),
                  kRunInputError);
        const std::string report = pelmo::test::ReadFileBytes(dir / "$");
        const std::string console = pelmo::test::ReadFileBytes(dir / "err");
        const std::string status = pelmo::test::ReadFileBytes(dir / "$$");
        // The report's first error, its lines joined as the status file joins them, with "..."
        // for the cut: the status file's error line and, line by line, the console's.
        std::vector<std::string> lines;
        for (size_t at = report.find("*** ERROR "); at != std::string::npos;) {
            const size_t end = report.find("\r\n", at);
            lines.push_back(report.substr(at, end - at));
            at = report.compare(end + 2, 4, "    ") == 0 ? end + 2 : std::string::npos;
        }
        ASSERT_FALSE(lines.empty()) << report;
        std::string joined;
        bool cut = false;
        for (std::string line : lines) {
            for (size_t at; (at = line.find('\x85')) != std::string::npos; cut = true)
                line.replace(at, 1, "...");
            const std::string said = line.compare(0, 10, "*** ERROR ") == 0 ? line.substr(10) : line;
            EXPECT_NE(console.find("qorsim: " + said + "\n"), std::string::npos) << console;
            const size_t words = said.find_first_not_of(' ');
            joined += (joined.empty() ? "" : " ") + said.substr(words);
        }
        EXPECT_TRUE(cut) << "the report quotes no line cut short:\n" << report;
        EXPECT_NE(status.find("error " + joined + "\r\n"), std::string::npos) << status;
        EXPECT_EQ(console.find('\x85'), std::string::npos) << console;
        EXPECT_EQ(status.find('\x85'), std::string::npos) << status;
    }
}

// Any word that begins with "-" and is no option is refused with the short usage, wherever
// it stands, and nothing is written: not taken for a project (which would write the report
// and log in the current folder) nor for a report's name.
TEST(EngineProgram, WordsThatBeginWithADashAreRefusedAsOptions) {
    const fs::path dir = pelmo::test::MakeTempDir("dash");
    Write(dir, TinyFiles());
    std::vector<std::string> before;
    for (const auto& e : fs::directory_iterator(dir)) before.push_back(e.path().filename().string());
    std::sort(before.begin(), before.end());
    const fs::path cwd = fs::current_path();
    fs::current_path(dir);
    const std::string pro = (dir / "TINY.PRO").string();
    const std::vector<std::vector<std::string>> cases = {{"qorsim", "-v"},
                                                         {"qorsim", "-"},
                                                         {"qorsim", "-x", "TINY.PRO"},
                                                         {"qorsim", pro, "-v"},
                                                         {"qorsim", pro, "$", "--log"}};
    for (const auto& args : cases) {
        SCOPED_TRACE(args.back());
        testing::internal::CaptureStderr();
        const int status = RunProgram(args);
        const std::string refusal = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, kRunInputError);
        std::string word;
        for (const auto& a : args)
            if (word.empty() && a[0] == '-') word = a;
        EXPECT_NE(refusal.find("qorsim: unknown option " + word + "\n"), std::string::npos) << refusal;
        EXPECT_NE(refusal.find("usage: qorsim PROJECTFILE"), std::string::npos) << refusal;
    }
    fs::current_path(cwd);
    std::vector<std::string> after;
    for (const auto& e : fs::directory_iterator(dir)) after.push_back(e.path().filename().string());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);
}

// A FIFO under the name of a file the run writes or reads (the report, the log, the results
// and hydraulics files, QORSIM.INI, the project and its section files, the hydraulics file a
// run takes its hydraulics from) is refused at once with its name, never waited on, and
// stays as it is; nothing is written in its place.
TEST(EngineProgram, FifosAreRefusedWithTheirNamesAndNeverWaitedOn) {
    struct Case {
        const char* fifo;
        bool use_hydraulics;  // the run takes its hydraulics from TINY.HBI
        const char* expect;   // in the report's first "***" line, or, without a report, on the console
    };
    const std::vector<Case> cases = {
        {"$", false, "/$ is not a regular file (a FIFO or a device); the run is not made"},
        {"$$", false, "the log file "},
        {"TINY.OUT", false, "QORSIM.INI BFILE: TINY.OUT is not a regular file (a FIFO or a device)"},
        {"TINY.HBI", false,
         "QORSIM.INI HYDRAULICS SAVE: TINY.HBI is not a regular file (a FIFO or a device)"},
        {"TINY.HBI", true, "the hydraulics file TINY.HBI is not a regular file (a FIFO or a device)"},
        {"QORSIM.INI", false, "QORSIM.INI"},
        {"TINY.PRO", false, "TINY.PRO"},
        {"TINY.BAS", false, "TINY.BAS"},
        {"TINY.PAT", false, "TINY.PAT"},
        {"TINY.STF", false, "TINY.STF"},
        {"TINY.PHF", false, "TINY.PHF"},
        {"TINY.XY", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fifo) + (c.use_hydraulics ? " (used)" : ""));
        const fs::path dir = pelmo::test::MakeTempDir("fifo");
        TinyProject t = TinyFiles();
        if (c.use_hydraulics)
            t.ini = Crlf({"[SOLUTION]", "HYDRAULICS USE   TINY.HBI", "[REPORT]", "BFILE      TINY.OUT"});
        Write(dir, t);
        fs::remove(dir / c.fifo);
        ASSERT_EQ(::mkfifo((dir / c.fifo).c_str(), 0644), 0);
        const int status =
            RunInChild({"qorsim", (dir / "TINY.PRO").string(), "$", "$$"}, dir.parent_path() / "fifo.err");
        EXPECT_EQ(status, kRunInputError) << "-1: the program waited";
        EXPECT_TRUE(fs::is_fifo(dir / c.fifo));
        EXPECT_FALSE(fs::is_regular_file(dir / "TINY.OUT"));
        const std::string err = pelmo::test::ReadFileBytes(dir.parent_path() / "fifo.err");
        if (std::string(c.fifo) == "$") {
            EXPECT_NE(err.find(c.expect), std::string::npos) << err;
            // The status file says the run was refused, and why.
            const std::string log = pelmo::test::ReadFileBytes(dir / "$$");
            EXPECT_NE(log.find("\r\nstatus 1, "), std::string::npos) << log;
            EXPECT_NE(log.find(c.expect), std::string::npos) << log;
            continue;
        }
        const std::string report = pelmo::test::ReadFileBytes(dir / "$");
        const size_t first = report.find("*** ERROR");
        ASSERT_NE(first, std::string::npos) << report;
        EXPECT_NE(report.substr(first, report.find("\r\n", first) - first).find(c.expect), std::string::npos)
            << report;
    }
}

// A file the run may not write, or not replace, and how the run is made.
struct LeftAloneCase {
    const char* what;
    const char* file;
    mode_t mode;
    uid_t owner;      // of the file; -1: the test's user
    bool plain_user;  // the run is made as `nobody` in a folder anyone may write
    mode_t folder;
    const char* expect;  // the first error of the report (of the console for the report itself)
    int status = kRunInputError;
};

// Runs the tiny project with the file in place (as `old`) in a folder of its own in the
// system's temporary folder, which every user may pass: the run is refused with the reason,
// and the file keeps its inode, owner, bits and contents.
void ExpectLeftAlone(const LeftAloneCase& c) {
    const uid_t nobody = 65534;
    std::string name = (fs::temp_directory_path() / "pelmo-may-write-XXXXXX").string();
    ASSERT_NE(::mkdtemp(name.data()), nullptr);
    const fs::path dir = name;
    Write(dir, TinyFiles());
    pelmo::test::WriteFileBytes(dir / c.file, "old");
    ASSERT_EQ(::chmod((dir / c.file).c_str(), c.mode), 0);
    if (c.owner != uid_t(-1)) {
        ASSERT_EQ(::chown((dir / c.file).c_str(), c.owner, gid_t(c.owner)), 0);
    }
    struct stat was {};
    ::stat((dir / c.file).c_str(), &was);
    ASSERT_EQ(::chmod(dir.c_str(), c.folder), 0);
    const int status = RunInChild({"qorsim", (dir / "TINY.PRO").string(), "$", "$$"}, dir / "err.txt",
                                  c.plain_user ? nobody : uid_t(-1));
    EXPECT_EQ(status, c.status);
    struct stat now {};
    ASSERT_EQ(::stat((dir / c.file).c_str(), &now), 0);
    EXPECT_EQ(now.st_ino, was.st_ino);
    EXPECT_EQ(now.st_uid, was.st_uid);
    EXPECT_EQ(now.st_mode, was.st_mode);
    EXPECT_EQ(pelmo::test::ReadFileBytes(dir / c.file), "old");
    EXPECT_FALSE(fs::exists(dir / "TINY.OUT") && std::string(c.file) != "TINY.OUT");
    if (std::string(c.file) == "$") {
        const std::string err = pelmo::test::ReadFileBytes(dir / "err.txt");
        EXPECT_NE(err.find(c.expect), std::string::npos) << err;
    } else {
        const std::string report = pelmo::test::ReadFileBytes(dir / "$");
        const size_t first = report.find("*** ERROR");
        ASSERT_NE(first, std::string::npos) << report;
        EXPECT_NE(report.substr(first, report.find("\r\n", first) - first).find(c.expect), std::string::npos)
            << report;
    }
    ::chmod(dir.c_str(), 0755);
    fs::remove_all(dir);
}

// One's own read-only results or hydraulics file is left as it is, with the reason, and the
// run is not made; a file the user may write is written over with the results of the run.
TEST(EngineProgram, FilesTheUserMayNotWriteAreLeftAlone) {
    const std::vector<LeftAloneCase> cases = {
        {"one's own read-only results file", "TINY.OUT", 0444, uid_t(-1), false, 0755,
         "QORSIM.INI BFILE: TINY.OUT is read-only; the run leaves it as it is and writes no results file "
         "there"},
        {"one's own read-only hydraulics file", "TINY.HBI", 0444, uid_t(-1), false, 0755,
         "QORSIM.INI HYDRAULICS SAVE: TINY.HBI is read-only"},
    };
    for (const LeftAloneCase& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectLeftAlone(c);
    }
    const fs::path dir = pelmo::test::MakeTempDir("maywrite");
    Write(dir, TinyFiles());
    pelmo::test::WriteFileBytes(dir / "TINY.OUT", "old");
    ASSERT_EQ(RunTiny(dir), kRunOk);
    EXPECT_GT(fs::file_size(dir / "TINY.OUT"), 1324u);
}

// Another user's file is never deleted and made anew as the run's own, whoever runs it: the
// results and hydraulics files (written under a temporary name that then takes their place),
// the temporary file itself (the run then fails, as for any file it cannot write), and the
// report. As the administrator (who could write over
// anything): another user's read-only file; another user's file only its owner may write
// (BFILE naming it: the file's owner would lose it); and one anyone may write, which would be
// replaced all the same. As a plain user: the administrator's file in a folder anyone may
// write, another user's file anyone may write (in a folder anyone may write, and in one where
// only a file's owner may remove it).
TEST(EngineProgram, AnotherUsersFilesAreNeverReplaced) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs the administrator: the files are given to other users";
    const uid_t nobody = 65534, other = 12345;
    const char* replace = "is another user's file, which the run would replace with a file of its own";
    const std::vector<LeftAloneCase> cases = {
        {"another user's read-only results file", "TINY.OUT", 0444, nobody, false, 0755,
         "QORSIM.INI BFILE: TINY.OUT is read-only"},
        {"another user's results file only its owner may write", "TINY.OUT", 0644, other, false, 0755,
         "QORSIM.INI BFILE: TINY.OUT is another user's file, which you may not write; the run leaves it as "
         "it "
         "is and writes no results file there: name another file"},
        {"another user's hydraulics file only its owner may write", "TINY.HBI", 0644, other, false, 0755,
         "QORSIM.INI HYDRAULICS SAVE: TINY.HBI is another user's file, which you may not write"},
        {"another user's results file anyone may write", "TINY.OUT", 0666, other, false, 0755, replace},
        {"another user's file under the results file's temporary name", "TINY.OUT.part", 0666, other, false,
         0755, "TINY.OUT.part is another user's file, which the run would replace", kRunFailed},
        {"another user's report only its owner may write", "$", 0644, other, false, 0755,
         "is another user's file, which you may not write; the run is not made: name another report file"},
        {"the administrator's file in a folder anyone may write", "TINY.OUT", 0644, 0, true, 0777,
         "QORSIM.INI BFILE: TINY.OUT is another user's file, which you may not write"},
        {"another user's file anyone may write, in a folder anyone may write", "TINY.OUT", 0666, other, true,
         0777, replace},
        {"another's file anyone may write, in a folder where only an owner may remove it", "TINY.OUT", 0666,
         0, true, 01777,
         "TINY.OUT is another user's file in a folder where only a file's owner may remove it"},
    };
    for (const LeftAloneCase& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectLeftAlone(c);
    }
}

TEST(EngineProgram, MissingFilesAreReportedAndTheRegionalSettingsComeBack) {
    pelmo::RegionalSymbols comma;
    comma.decimal = ",";
    comma.grouping = ".";
    pelmo::SetRegional(comma);
    const fs::path dir = pelmo::test::MakeTempDir("missing");
    Write(dir, TinyFiles());
    fs::remove(dir / "QORSIM.INI");
    EXPECT_EQ(RunTiny(dir), kRunInputError);
    EXPECT_NE(pelmo::test::ReadFileBytes(dir / "$").find("*** ERROR the engine settings file QORSIM.INI"),
              std::string::npos);
    EXPECT_EQ(pelmo::Regional().decimal, ",");
    pelmo::SetRegional(pelmo::RegionalSymbols{});

    // No project file at all: still a report, and the console is told what could not be
    // opened.
    const fs::path empty = pelmo::test::MakeTempDir("none");
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunTiny(empty, "NONE.PRO"), kRunInputError);
    const std::string console = testing::internal::GetCapturedStderr();
    EXPECT_NE(pelmo::test::ReadFileBytes(empty / "$").find("*** ERROR the project file"), std::string::npos);
    EXPECT_NE(console.find("qorsim: the project file " + (empty / "NONE.PRO").string() + " cannot be read"),
              std::string::npos)
        << console;
    EXPECT_NE(console.find("the run failed"), std::string::npos) << console;

    // A report given with its folder goes there.
    const fs::path other = pelmo::test::MakeTempDir("report");
    Write(dir, TinyFiles());
    EXPECT_EQ(RunProgram({"qorsim", (dir / "TINY.PRO").string(), (other / "run.txt").string(), "$$"}),
              kRunOk);
    EXPECT_TRUE(fs::exists(other / "run.txt"));
    // A relative name never leads out of the project folder.
    fs::create_directories(dir / "sub");
    EXPECT_EQ(
        RunProgram({"qorsim", (dir / "sub" / ".." / "TINY.PRO").string(), "../escape.txt", "../log.txt"}),
        kRunOk);
    EXPECT_TRUE(fs::exists(dir / "escape.txt"));
    EXPECT_TRUE(fs::exists(dir / "log.txt"));
    EXPECT_FALSE(fs::exists(dir.parent_path() / "escape.txt"));
    EXPECT_EQ(RunProgram({"qorsim"}), kRunInputError);
}

// A run on the hydraulics of an earlier one, without water quality: the network's elements
// go once read, and the records still carry the earlier run's heads and flows.
TEST(EngineProgram, HydraulicsOfAnEarlierRunReplayedWithoutQuality) {
    const fs::path dir = pelmo::test::MakeTempDir("replay");
    TinyProject t = TinyFiles();
    const OutFile first = FirstRun(dir, t);
    ASSERT_FALSE(first.bytes.empty());
    t.ini = Crlf({"[SOLUTION]", "HYDRAULICS USE   TINY.HBI", "[REPORT]", "BFILE      AGAIN.OUT",
                  "REPORT START     0 HOURS", "REPORT TIMESTEP  1 HOURS"});
    Write(dir, t);
    ASSERT_EQ(RunTiny(dir), kRunOk) << pelmo::test::ReadFileBytes(dir / "$");
    OutFile again;
    again.bytes = pelmo::test::ReadFileBytes(dir / "AGAIN.OUT");
    ASSERT_EQ(again.bytes.size(), first.bytes.size());
    for (int k : {0, 12, 24}) {
        EXPECT_EQ(again.NodeQ(k, 13, 3), first.NodeQ(k, 13, 3)) << k;
        EXPECT_NEAR(again.LinkQ(k, 2, 6), first.LinkQ(k, 2, 6), 1e-4) << k;
    }
}

TEST(EngineProgram, QualityFromTheHydraulicsOfAnEarlierRun) {
    const fs::path dir = pelmo::test::MakeTempDir("hbi");
    TinyProject t = TinyFiles();
    const OutFile first = FirstRun(dir, t);
    ASSERT_FALSE(first.bytes.empty());
    // The "None" option: no [GENERAL], the hydraulics file named; now with water age.
    t.ini = Crlf({";No hydraulic calculation", "[SOLUTION]", ";No hydraulic calculation",
                  "HYDRAULICS USE   TINY.HBI", "[REPORT]", "STATUS YES", "BFILE      AGE.OUT",
                  "REPORT START     0 HOURS", "REPORT TIMESTEP  1 HOURS"});
    t.pro = Replace(t.pro, "TINY.STF\r\n\r\n", "TINY.STF\r\nTINY.WQI\r\n");
    t.wqi = Crlf({"AGE", "[END]"});
    Write(dir, t);
    ASSERT_EQ(RunTiny(dir), kRunOk) << pelmo::test::ReadFileBytes(dir / "$");
    OutFile age;
    age.bytes = pelmo::test::ReadFileBytes(dir / "AGE.OUT");
    ASSERT_EQ(age.bytes.size(), first.bytes.size());
    EXPECT_EQ(age.Long(32), 2);
    EXPECT_EQ(age.Text(1220, 8), "TINY.HBI");
    for (int k : {0, 12, 24}) {
        EXPECT_NEAR(age.NodeQ(k, 13, 3), first.NodeQ(k, 13, 3), 1e-4) << k;
        EXPECT_NEAR(age.LinkQ(k, 2, 6), first.LinkQ(k, 2, 6), 1e-4) << k;
    }
    EXPECT_GT(age.NodeQ(12, 14, 4), 0.0f);

    // A hydraulics file that is not there, or belongs to another network.
    t.ini = Replace(t.ini, "USE   TINY.HBI", "USE   GONE.HBI");
    Write(dir, t);
    EXPECT_EQ(RunTiny(dir), kRunInputError);
    EXPECT_NE(pelmo::test::ReadFileBytes(dir / "$").find("*** ERROR the hydraulics file GONE.HBI"),
              std::string::npos);
    t.ini = Replace(t.ini, "USE   GONE.HBI", "USE   TINY.HBI");
    Write(dir, t);

    // A damaged header must not set the run's length: the file's records decide.
    const std::string good = pelmo::test::ReadFileBytes(dir / "TINY.HBI");
    auto with_double = [&](size_t offset, double v) {
        std::string b = good;
        std::memcpy(b.data() + offset, &v, 8);
        return b;
    };
    std::string more_records = good;
    const int32_t count = 100000000;
    std::memcpy(more_records.data() + 32, &count, 4);
    const std::vector<std::pair<const char*, std::string>> damaged = {
        {"stop far beyond the records", with_double(44, 3.6e9)},
        {"stop out of any range", with_double(44, 1e300)},
        {"start after the records", with_double(36, 7200)},
        {"step of zero", with_double(52, 0)},
        {"more records announced than held", more_records},
        {"cut short", good.substr(0, good.size() - 100)},
    };
    for (const auto& [what, bytes] : damaged) {
        SCOPED_TRACE(what);
        pelmo::test::WriteFileBytes(dir / "TINY.HBI", bytes);
        EXPECT_EQ(RunTiny(dir), kRunInputError);
        const std::string report = pelmo::test::ReadFileBytes(dir / "$");
        EXPECT_NE(report.find("*** ERROR the hydraulics file TINY.HBI"), std::string::npos) << report;
        EXPECT_FALSE(fs::exists(dir / "AGE.OUT"));
    }
    pelmo::test::WriteFileBytes(dir / "TINY.HBI", good);
    ASSERT_EQ(RunTiny(dir), kRunOk);

    t.bas = Replace(t.bas, "P5 J1 J3", "P6 J1 J3");
    Write(dir, t);
    EXPECT_EQ(RunTiny(dir), kRunInputError);
    EXPECT_FALSE(fs::exists(dir / "AGE.OUT"));
}

TEST(EngineSettingsWhole, WholeNumbersRoundHalfToEvenAndHugeValuesStayInRange) {
    EngineSettings s;
    std::string why;
    ASSERT_TRUE(
        ReadEngineSettings("[GENERAL]\r\nTRIALS 40.5\r\nYEAR 2005.5\r\nTIMESTEP 2.5 SEC\r\n"
                           "[REPORT]\r\nPAGESIZE 1E30\r\n[QTIMES]\r\nSEGMENTS 101.5\r\n",
                           &s, &why))
        << why;
    EXPECT_EQ(s.trials, 40);
    EXPECT_EQ(s.year, 2006);
    EXPECT_EQ(s.hydraulic_step, 2);
    EXPECT_EQ(s.page_size, 2147483647);
    EXPECT_EQ(s.segments, 102);
}

}  // namespace
}  // namespace qorsim::test
