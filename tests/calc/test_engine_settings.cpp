// The engine's settings file: the writer byte for byte (CR LF), its variants and number
// forms, the question before previous results are replaced, and the reader with its line
// errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "calc/calc_test_util.h"
#include "calc/engine_settings.h"
#include "model/model_test_util.h"
#include "model/setting_values.h"
#include "platform/recording_ui.h"

namespace pelmo::test {
namespace {

namespace fs = std::filesystem;

// The example of the file's description, lines joined by CR LF.
const char* const kExample =
    ";Normal calculation\r\n"
    "[GENERAL]\r\n"
    "START    0 HOURS\r\n"
    "STOP     24 HOURS\r\n"
    "YEAR    2005\r\n"
    "TIMESTEP  1 HOURS\r\n"
    "TRIALS  50\r\n"
    "ACCURACY  .01    .01\r\n"
    "\r\n"
    "[SOLUTION]\r\n"
    "HYDRAULICS SAVE   NET1.HBI\r\n"
    "\r\n"
    "[REPORT]\r\n"
    "STATUS YES\r\n"
    "BFILE      NET1.OUT\r\n"
    "PAGESIZE   55\r\n"
    "REPORT START     0 HOURS\r\n"
    "REPORT TIMESTEP  1 HOURS\r\n"
    "\r\n"
    "[QTIMES]\r\n"
    "QUALITY TIMESTEP    5 MIN\r\n"
    "MINIMUM TRAVELTIME  1 MIN\r\n"
    "SEGMENTS    100\r\n";

// Fixture for writer and reader: it points the program's path at a temporary folder, so the bare
// name QORSIM.INI given to WriteEngineIni ends up where Written() looks for it. The recording UI
// collects the messages and hands out the answers a test has queued, so no test waits for a
// person.
class EngineSettingsTest : public CalcTest {
protected:
    void SetUp() override {
        CalcTest::SetUp();
        dir_ = MakeTempDir("ini");
        AppObject().Files().SetPath(dir_.string());
    }
    std::string Written() { return ReadFileBytes(dir_ / "QORSIM.INI"); }
    ScopedRecordingUi ui_;
    fs::path dir_;
};

TEST_F(EngineSettingsTest, WritesTheExampleByteForByteUnderEitherDecimalSymbol) {
    EXPECT_EQ(WriteEngineIni("QORSIM.INI", "NORM", ExampleFields()), 0);
    EXPECT_EQ(Written(), kExample);
    EXPECT_EQ(AppObject().Files().OUTfile, "NET1.OUT");
    EXPECT_TRUE(ui_.messages.empty());

    ScopedRegional comma({",", ".", ",", "."});
    EngineIniFields f = ExampleFields();
    // Typed with the decimal comma now in force. The file must still say .01: the writer reads the
    // field by the regional symbol, then writes a point and drops the leading zero.
    f.Qacc = f.Hacc = "0,01";
    EXPECT_EQ(WriteEngineIni("QORSIM.INI", "norm", f), 0);
    EXPECT_EQ(Written(), kExample);
}

TEST_F(EngineSettingsTest, VariantsOfTheWrittenLines) {
    struct Case {
        const char* what;
        std::function<void(EngineIniFields&)> change;
        std::string expected;  // lines of the file from its first line to "[REPORT]"'s block
    };
    // The tail shared by both cases. It begins with the blank line that closes [SOLUTION] and ends
    // at a bare [QTIMES], because both cases clear the three fields of that section and an empty
    // field writes no line.
    const std::string report =
        "\r\n[REPORT]\r\nSTATUS YES\r\nBFILE      NET1.OUT\r\nPAGESIZE   55\r\nREPORT START     0 HOURS\r\n"
        "REPORT TIMESTEP  1 HOURS\r\n\r\n[QTIMES]\r\n";
    const Case cases[] = {
        {"None option with no hydraulics name: no [GENERAL], nothing under [SOLUTION]",
         [](EngineIniFields& f) {
             f.option = kOptionNone;
             f.HOutput.clear();
             f.TimeStp.clear();
             f.MinRtime.clear();
             f.MaxSeg.clear();
         },
         ";Normal calculation\r\n\r\n[SOLUTION]\r\n" + report},
        {"None option with a hydraulics name: the file used",
         [](EngineIniFields& f) {
             f.option = kOptionNone;
             // The name is upper-cased and given its extension: "old" becomes OLD.HBI, on a USE
             // line where the example has SAVE.
             f.HOutput = "old";
             f.TimeStp.clear();
             f.MinRtime.clear();
             f.MaxSeg.clear();
         },
         ";Normal calculation\r\n\r\n[SOLUTION]\r\n;No hydraulic calculation\r\nHYDRAULICS USE   "
         "OLD.HBI\r\n" +
             report},
    };
    for (const Case& c : cases) {
        // The change works on a fresh copy of the example, so the cases do not build on one
        // another.
        EngineIniFields f = ExampleFields();
        c.change(f);
        WriteEngineIni("QORSIM.INI", "NORM", f);
        EXPECT_EQ(Written(), c.expected) << c.what;
    }

    // One point in time: start and stop both the single time with its unit.
    EngineIniFields f = ExampleFields();
    f.option = kOptionTime;
    f.Tijdstip = "6";
    f.combo[2] = "MIN";
    // Start and finish get values of their own, so that the check below would notice if they were
    // written in place of the single time 6.
    f.HStart = "1";
    f.HFinish = "2";
    WriteEngineIni("QORSIM.INI", "NORM", f);
    EXPECT_NE(Written().find("START    6 MIN\r\nSTOP     6 MIN\r\n"), std::string::npos) << Written();

    // A unit text naming no unit: start and stop keep it in lower case, other lines say HOURS.
    f = ExampleFields();
    f.combo[1] = "Weeks";
    f.combo[3] = "Weeks";
    f.combo[6] = "?";
    // Numbers keep a place for the sign: .005 has a blank there and -2.5 its minus. That is why
    // three blanks precede -2.5 below, while the example has four before its second .01.
    f.Qacc = "0.005";
    f.Hacc = "-2.5";
    WriteEngineIni("QORSIM.INI", "NORM", f);
    const std::string text = Written();
    EXPECT_NE(text.find("START    0 weeks\r\nSTOP     24 weeks\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("TIMESTEP  1 HOURS\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("QUALITY TIMESTEP    5 HOURS\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("ACCURACY  .005   -2.5\r\n"), std::string::npos) << text;
}

TEST_F(EngineSettingsTest, AFieldThatIsNoNumberStopsTheRun) {
    EngineIniFields f = ExampleFields();
    // MaxIt feeds the TRIALS line, which stands in the middle of [GENERAL]; there are lines before
    // it to find in the file and lines after it that must be absent.
    f.MaxIt = "many";
    bool failed = false;
    WriteEngineIni("QORSIM.INI", "NORM", f, &failed);
    EXPECT_TRUE(failed);
    ASSERT_EQ(ui_.messages.size(), 1u);
    // The lines before the failing field were written.
    EXPECT_EQ(Written(), std::string(kExample).substr(0, std::string(kExample).find("TRIALS")));
}

TEST_F(EngineSettingsTest, AsksBeforePreviousResultsAreReplaced) {
    struct Case {
        const char* what;
        bool out, hbi;
        // HydraulicMode for the run: with 0 the hydraulics file is read, so it is neither asked
        // about nor named, and with 1 or 2 it would be replaced.
        int32_t mode;
        int32_t answer;
        // What WriteEngineIni returns: the answer itself, 6 for Yes and 7 for No, or 0 when there
        // was nothing to ask.
        int32_t result;
        bool outAfter, hbiAfter, iniWritten, asked;
    };
    const Case cases[] = {
        {"results and hydraulics, No", true, true, 2, vbNo, 7, true, true, false, true},
        // The files of before stay until the run that replaces them has succeeded.
        {"results and hydraulics, Yes", true, true, 2, vbYes, 6, true, true, true, true},
        {"Yes with no hydraulic calculation", true, true, 0, vbYes, 6, true, true, true, true},
        // The hydraulics file alone is asked about as well, where the run calculates them.
        {"only the hydraulics file, Yes", false, true, 2, vbYes, 6, false, true, true, true},
        {"only the hydraulics file, No", false, true, 2, vbNo, 7, false, true, false, true},
        {"only the hydraulics file, calculated at one time", false, true, 1, vbNo, 7, false, true, false,
         true},
        {"only the hydraulics file, read by the run: no question", false, true, 0, vbYes, 0, false, true,
         true, false},
        {"nothing there", false, false, 2, vbYes, 0, false, false, true, false},
    };
    for (const Case& c : cases) {
        // The cases share one folder, so files left by the case before are taken away first;
        // otherwise an old NET1.OUT could raise a question in "nothing there". Removing a file
        // that does not exist is no error for fs::remove.
        fs::remove(dir_ / "QORSIM.INI");
        fs::remove(dir_ / "NET1.OUT");
        fs::remove(dir_ / "net1.HBI");
        if (c.out) WriteFileBytes(dir_ / "NET1.OUT", "old results");
        if (c.hbi) WriteFileBytes(dir_ / "net1.HBI", "old hydraulics");
        HydraulicMode = c.mode;
        EngineIniFields f = ExampleFields();
        f.option = c.mode == 0 ? kOptionNone : c.mode == 1 ? kOptionTime : kOptionFrom;
        AppObject().Files().HBIfile = "net1.HBI";
        ui_.Clear();
        // Queued before the call, because the question is answered while WriteEngineIni runs.
        // Where no question comes, the vbYes stays unused and the result is 0.
        ui_.msgBoxAnswers.push_back(c.answer);
        EXPECT_EQ(WriteEngineIni("QORSIM.INI", "NORM", f), c.result) << c.what;
        EXPECT_EQ(fs::exists(dir_ / "NET1.OUT"), c.outAfter) << c.what;
        EXPECT_EQ(fs::exists(dir_ / "net1.HBI"), c.hbiAfter) << c.what;
        EXPECT_EQ(fs::exists(dir_ / "QORSIM.INI"), c.iniWritten) << c.what;
        ASSERT_EQ(ui_.messages.size(), c.asked ? 1u : 0u) << c.what;
        if (c.asked) {
            const std::string& asked = ui_.messages[0].prompt;
            // Both sides are truth values, so this fails when an existing output file goes unnamed
            // and also when a missing one is named.
            EXPECT_EQ(asked.find("File name NET1.OUT already exists.") != std::string::npos, c.out) << c.what;
            EXPECT_NE(asked.find("Overwrite existing file(s)?"), std::string::npos);
            // The hydraulics file is named only when hydraulics are calculated.
            EXPECT_EQ(asked.find("File name net1.HBI already exists.") != std::string::npos, c.mode != 0)
                << c.what;
        }
    }
}

TEST_F(EngineSettingsTest, ReadingTheWrittenFileFillsTheFields) {
    const TimeUnitNames names = CurrentTimeUnitNames();
    EngineIniFields f;
    ASSERT_EQ(ReadEngineIni(kExample, f, names), 0);
    EXPECT_EQ(f.HStart, "0");
    EXPECT_EQ(f.HFinish, "24");
    EXPECT_EQ(f.combo[1], "hr");
    EXPECT_EQ(f.HYear, "2005");
    EXPECT_EQ(f.HHStep, "1");
    EXPECT_EQ(f.MaxIt, "50");
    // The file says .01; the reader gives the number back with its leading zero, so the field is
    // not simply a copy of the file's word.
    EXPECT_EQ(f.Qacc, "0.01");
    EXPECT_EQ(f.Hacc, "0.01");
    EXPECT_EQ(f.statusInfo, 1);
    EXPECT_EQ(f.PagSize, "55");
    EXPECT_EQ(f.RStart, "0");
    EXPECT_EQ(f.RStep, "1");
    EXPECT_EQ(f.combo[5], "hr");
    EXPECT_EQ(f.TimeStp, "5");
    EXPECT_EQ(f.combo[6], "min");
    EXPECT_EQ(f.MinRtime, "1");
    EXPECT_EQ(f.combo[7], "min");
    EXPECT_EQ(f.MaxSeg, "100");
    // The names and the option are the dialog's own.
    EXPECT_TRUE(f.HOutput.empty());
    EXPECT_TRUE(f.Boutput.empty());
    EXPECT_TRUE(f.Tijdstip.empty());

    ScopedRegional comma({",", ".", ",", "."});
    EngineIniFields g;
    ReadEngineIni(kExample, g, names);
    // The file keeps its point; the field takes the decimal symbol in force, the reverse of what
    // the writer does with "0,01".
    EXPECT_EQ(g.Qacc, "0,01");
}

TEST_F(EngineSettingsTest, ReaderSectionsKeysAndLineErrors) {
    const TimeUnitNames names = CurrentTimeUnitNames();
    struct Case {
        const char* what;
        std::string text;
        // 1 as soon as one line is refused, 0 otherwise; lines that are merely ignored do not
        // count.
        int32_t result;
        std::function<void(const EngineIniFields&)> check;
    };
    const Case cases[] = {
        {"[SOLUTION] with a bare keyword is a line error",
         "[GENERAL]\r\nSTART 3\r\n[SOLUTION]\r\nHYDRAULICS\r\nSTATUS NO\r\n", 1,
         [](const EngineIniFields& f) { EXPECT_EQ(f.HStart, "3"); }},
        {"three words there are ignored", "[Solution]\r\nHYDRAULICS SAVE X.HBI\r\n", 0, nullptr},
        {"[Reliability] lines count as quality settings",
         "[RELIABILITY]\r\nQUALITY TIMESTEP 7 SECONDS\r\nSEGMENTS 12\r\n", 0,
         [](const EngineIniFields& f) {
             EXPECT_EQ(f.TimeStp, "7");
             EXPECT_EQ(f.combo[6], "sec");
             EXPECT_EQ(f.MaxSeg, "12");
         }},
        {"a time line without its time is refused; the lines after it are read",
         "[QTIMES]\r\nMINIMUM TRAVELTIME\r\nSEGMENTS 12\r\n", 1,
         [](const EngineIniFields& f) {
             EXPECT_EQ(f.MinRtime, "");
             EXPECT_EQ(f.MaxSeg, "12");
         }},
        {"a head with text around it is refused, as the engine refuses it", "xx[REPORT]yy\r\n", 1, nullptr},
        {"heads in any case", "[rePort]\r\nstatus full\r\nREPORT START 4\r\n",
         0,
         [](const EngineIniFields& f) {
             EXPECT_EQ(f.statusInfo, 2);
             EXPECT_EQ(f.RStart, "4");
             EXPECT_EQ(f.combo[4], "old");  // no unit word: the list keeps its text
         }},
        {"an unknown status word and an unknown unit are refused, as the engine refuses them",
         "[REPORT]\r\nSTATUS MAYBE\r\nREPORT TIMESTEP 2 FORTNIGHT\r\n", 1,
         [](const EngineIniFields& f) {
             EXPECT_EQ(f.statusInfo, 1);
             // The 2 is a good number, but the unknown unit refuses the line as a whole, so the
             // number is not kept either.
             EXPECT_EQ(f.RStep, "");
         }},
        {"a key given twice, a misspelt key and a line of no meaning are refused",
         "[GENERAL]\r\nSTOP 24\r\nSTOP 48\r\nSTOPP 48 HOURS\r\nthe end\r\n", 1,
         [](const EngineIniFields& f) { EXPECT_EQ(f.HFinish, "24"); }},
        {"[End stops the reading", "[GENERAL]\r\nYEAR 1999\r\n[END]\r\nYEAR 2001\r\n[SOLUTION]\r\nX\r\n", 0,
         [](const EngineIniFields& f) { EXPECT_EQ(f.HYear, "1999"); }},
        {"a one-word line in [REPORT] is a line error", "[REPORT]\r\nPAGESIZE\r\n", 1, nullptr},
    };
    for (const Case& c : cases) {
        EngineIniFields f;
        // A marker text, so that an entry left alone can be told from one overwritten with an
        // empty unit.
        f.combo[4] = "old";
        ui_.Clear();
        // The reader remembers what it has told. Without this reset a message could be held back
        // because an earlier case had brought it, and the count below would be wrong.
        ForgetToldSettings();
        EXPECT_EQ(ReadEngineIni(c.text, f, names), c.result) << c.what;
        if (c.check) c.check(f);
        // One message however many lines are refused: the case with the repeated key has three bad
        // lines (STOP 48, STOPP and "the end") and still gives one.
        EXPECT_EQ(ui_.messages.size(), c.result == 1 ? 1u : 0u) << c.what;
        EXPECT_EQ(ui_.statusText, "Ready") << c.what;
    }
    EngineIniFields f;
    ui_.Clear();
    ForgetToldSettings();
    ReadEngineIni("[GENERAL]\r\nSTART 3\r\n[SOLUTION]\r\nHYDRAULICS\r\n", f, names);
    ASSERT_EQ(ui_.messages.size(), 1u);
    // Told once: read again, the file says nothing more.
    ReadEngineIni("[GENERAL]\r\nSTART 3\r\n[SOLUTION]\r\nHYDRAULICS\r\n", f, names);
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(
        ui_.messages[0].prompt,
        "Error in line 4 of QORSIM.INI:\r\nHYDRAULICS\r\nThe line does not have the number of words its "
        "section asks for.");
    // Every line refused in one message, each with why, in the engine's words.
    ui_.Clear();
    ReadEngineIni("[GENERAL]\r\nSTOP 24\r\nSTOP 48\r\nSTOPP 48 HOURS\r\nSTART -1\r\n", f, names);
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(
        ui_.messages[0].prompt,
        "Error in line 3 of QORSIM.INI:\r\nSTOP 48\r\nThis keyword is on an earlier line of its section "
        "already; only one of them would be read.\r\n\r\nError in line 4 of QORSIM.INI:\r\n"
        "STOPP 48 HOURS\r\nThe program does not know this line.\r\n\r\nError in line 5 of QORSIM.INI:\r\n"
        "START -1\r\nA time from 0 to 32767 of its unit is expected.");
}

}  // namespace
}  // namespace pelmo::test
