// The engine program on a project on disk: the "tiny" project in the workbench's own file
// layouts, read through the workbench's readers, run and checked through the results file;
// variants that still run, the settings in force as the report shows them, runs on the
// hydraulics of an earlier one; then variants of bad input, each of which must leave a report
// with a "***" line, no results file and a non-zero status.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/regional.h"
#include "program_test_util.h"

namespace qorsim::test {
namespace {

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

}  // namespace
}  // namespace qorsim::test
