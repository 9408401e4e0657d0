// Periodic control rules: which time rules are repeated and where, the expanded controls
// file and the temporary project file.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "calc/calc_test_util.h"
#include "calc/periodic_controls.h"
#include "files/section_io.h"
#include "platform/recording_ui.h"
#include "resources/string_table.h"

namespace pelmo::test {
namespace {

namespace fs = std::filesystem;
using Texts = std::vector<std::string>;

// Lays the texts out as the model keeps its rules: the array runs from 0 to the number of texts,
// rule 1 holds the first text and element 0 is left unset. An empty list gives an upper bound of
// 0.
VArray<ControlRecord> Rules(const Texts& texts) {
    VArray<ControlRecord> rules(0, int32_t(texts.size()));
    for (size_t i = 0; i < texts.size(); ++i) rules[int32_t(i) + 1].RuleText = texts[i];
    return rules;
}

TEST(PeriodicControlsTest, CopiesOfTheTimeRules) {
    struct Case {
        const char* what;
        Texts rules;
        std::string finish;
        // Seconds in the unit of finish: "2" with 86400 is the same end as "48" with 3600. A 0
        // stands for a unit text naming no unit and gives no copies.
        int32_t unitSeconds;
        // Time of the last rule in hours, which fixes the period as the next whole number of days
        // above it: 10 gives 24 h, 24 itself gives 48 h.
        float lastTime;
        // 0 repeats rules at time 0 as well, 1 leaves them out, and 2 turns the copying off.
        int32_t skip;
        Texts copies;
    };
    const Case cases[] = {
        {"48 h, last rule at 10 h: one copy a day later; the pass at 54 h lies past the end",
         {"LINK P1 CLOSED AT TIME 6"},
         "48",
         3600,
         10,
         0,
         {"LINK P1 CLOSED AT TIME 30 "}},
        {"a last rule time of 24 h makes a 2-day period: nothing below 48 h",
         {"LINK P1 CLOSED AT TIME 6"},
         "48",
         3600,
         24,
         0,
         {}},
        {"the end lies within the period: no copies", {"LINK P1 CLOSED AT TIME 6"}, "20", 3600, 10, 0, {}},
        {"skipping rules at time 0 keeps the clock time 0:30",
         {"LINK P1 CLOSED AT TIME 0", "LINK P2 OPEN AT TIME 0:30"},
         "48",
         3600,
         10,
         1,
         {"LINK P2 OPEN AT TIME 24.5 "}},
        {"skip setting 0 repeats rules at time 0 too",
         {"LINK P1 CLOSED AT TIME 0"},
         "48",
         3600,
         10,
         0,
         {"LINK P1 CLOSED AT TIME 24 "}},
        {"any other skip setting repeats nothing", {"LINK P1 CLOSED AT TIME 6"}, "48", 3600, 10, 2, {}},
        {"seven words ending in HOURS keep the unit; other units, lower-case TIME and eight words do not "
         "repeat",
         {"LINK P1 CLOSED AT TIME 6 HOURS", "LINK P1 CLOSED AT TIME 6 MIN", "LINK P1 CLOSED AT time 6",
          "LINK P1 CLOSED AT TIME 6 HOURS X", "LINK P1 CLOSED IF NODE J1 BELOW 20"},
         "48",
         3600,
         10,
         0,
         {"LINK P1 CLOSED AT TIME 30 HOURS "}},
        {"a period end in days compares in hours",
         {"LINK P1 CLOSED AT TIME 6"},
         "2",
         86400,
         10,
         0,
         {"LINK P1 CLOSED AT TIME 30 "}},
        {"a unit list naming no unit makes no days", {"LINK P1 CLOSED AT TIME 6"}, "48", 0, 10, 0, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PeriodicRuleCopies(Rules(c.rules), {c.finish, c.unitSeconds}, c.lastTime, c.skip), c.copies)
            << c.what;

    // A copy longer than the rule field is cut at 60 characters.
    const std::string longRule = "LINK " + std::string(36, 'P') + " SETTING AT TIME 6";
    // The 58 characters before the time and the two of "30" fill the 60 exactly, so what the cut
    // removes is the blank that ends the copies above.
    ASSERT_EQ(longRule.size(), 59u);
    const Texts copies = PeriodicRuleCopies(Rules({longRule}), {"72", 3600}, 10, 0);
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copies[0], longRule.substr(0, 58) + "30");
}

TEST(PeriodicControlsTest, NamesOfTheExpandedAndExtractedFiles) {
    EXPECT_EQ(ExpandedControlFileName("TOWN.STF"), "TOWN.STT");
    // The name is cut at its first dot, not its last, so "b" goes as well.
    EXPECT_EQ(ExpandedControlFileName("a.b.stf"), "a.STT");
    EXPECT_EQ(ExpandedControlFileName("NOEXT"), "STT");
    struct Case {
        // The last field is what the path variable holds after the call, as ExtractFileName also
        // strips the outer blanks from its argument.
        std::string path, name, trimmed;
    };
    const Case cases[] = {{"  C:\\net\\TOWN.BAS  ", "TOWN.BAS", "C:\\net\\TOWN.BAS"},
                          {"C:\\net\\", "", "C:\\net\\"},
                          {"TOWN.XY", "TOWN.XY", "TOWN.XY"},
                          {"/home/x/TOWN.PHF", "TOWN.PHF", "/home/x/TOWN.PHF"},
                          {"   ", "", ""}};
    for (const Case& c : cases) {
        std::string path = c.path;
        EXPECT_EQ(ExtractFileName(path), c.name) << c.path;
        EXPECT_EQ(path, c.trimmed) << c.path;
    }
}

// The controls file as saved, beside rules in memory that say otherwise: a periodic run
// expands the file, never the memory.
const char* const kSavedControls =
    "; controls\r\n"
    "[INITIAL]\r\n"
    "P3  CLOSED \r\n"
    "\r\n"
    "[CONTROLS]\r\n"
    ";rule lines\r\n"
    "LINK P1 CLOSED AT TIME 6                                     ; morning\r\n"
    "LINK P2 OPEN IF NODE J1 BELOW 20                             ; low\r\n"
    "\r\n"
    "[PRESSURE DEPENDENCE]\r\n"
    "GLOBAL  0  ;\r\n"
    "[END]\r\n";

// Fixture with a project on disk whose saved rules differ from those in memory, so a test can tell
// which of the two an expansion took. The names set here are those the temporary project file
// lists.
class PeriodicFilesTest : public CalcTest {
protected:
    void SetUp() override {
        CalcTest::SetUp();
        dir_ = MakeTempDir("per");
        UseProject(dir_);
        clsFiles& f = AppObject().Files();
        f.BASfile = "TOWN.BAS";
        f.PATfile = "TOWN.PAT";
        f.STFfile = "TOWN.STF";
        f.WQIfile = "TOWN.WQI";
        // A path with a folder, where the others are bare names: the temporary project file must
        // list it as TOWN.XY.
        f.XYfile = "C:\\old\\TOWN.XY";
        f.PHFfile = "TOWN.PHF";
        ProjectTitle = "Town";
        WriteFileBytes(dir_ / "TOWN.STF", kSavedControls);
        // Unsaved rules in memory, which the run must not take.
        ControlRules = Rules({"LINK P9 OPEN AT TIME 2", "LINK P8 CLOSED AT TIME 3"});
        LastControlTime = 3;
        SkipNullPeriods = 1;
        PeriodControl = 0;
    }
    ScopedRecordingUi ui_;
    fs::path dir_;
};

TEST_F(PeriodicFilesTest, TheExpandedFileIsTheSavedFileWithTheCopiesAfterItsLastRule) {
    // The saved file's rules as the reader keeps them, and their largest time.
    SavedControls saved;
    ASSERT_TRUE(ReadSavedControls(saved, true));
    // Two rules: neither the comment line in [CONTROLS] nor the P3 line of [INITIAL] counts as
    // one.
    ASSERT_EQ(saved.rules.UBound(), 2);
    EXPECT_EQ(saved.rules[1].RuleText.Trimmed(), "LINK P1 CLOSED AT TIME 6");
    EXPECT_EQ(saved.rules[2].RuleText.Trimmed(), "LINK P2 OPEN IF NODE J1 BELOW 20");
    // The IF NODE rule has no time and adds nothing to the maximum, although it stands last.
    EXPECT_FLOAT_EQ(saved.lastControlTime, 6);

    const std::string memoryBefore(ControlRules[1].RuleText.str());
    ASSERT_TRUE(ExpandPeriodicControls({"72", 3600}, 0));
    // The expansion also switches the project to the new file, so a WriteTempProjectFile called
    // after it lists the expanded one.
    EXPECT_EQ(AppObject().Files().STFfile, "TOWN.STT");
    // A day's period from the last rule at 6 h: copies at 30 h and 54 h, after the last rule,
    // in the file's form; every other line as saved.
    const std::string copy30 = "LINK P1 CLOSED AT TIME  30" + std::string(34, ' ') + " ; ";
    // The text with its time takes 26 characters and 34 blanks fill it to the 60 of the rule
    // field; the comment after the semicolon is empty.
    const std::string copy54 = "LINK P1 CLOSED AT TIME  54" + std::string(34, ' ') + " ; ";
    std::string expected = kSavedControls;
    const std::string afterLastRule = "; low\r\n";
    expected.insert(expected.find(afterLastRule) + afterLastRule.size(), copy30 + "\r\n" + copy54 + "\r\n");
    EXPECT_EQ(ReadFileBytes(dir_ / "TOWN.STT"), expected);
    // The saved file and the model are as they were.
    EXPECT_EQ(ReadFileBytes(dir_ / "TOWN.STF"), kSavedControls);
    EXPECT_EQ(ControlRules.UBound(), 2);
    EXPECT_EQ(ControlRules[1].RuleText.str(), memoryBefore);
    EXPECT_TRUE(ui_.messages.empty()) << ui_.AllPrompts();

    // The skip setting is the one given (as saved): rules at time 0 are left out with 1.
    WriteFileBytes(dir_ / "TOWN.STF",
                   "[CONTROLS]\r\nLINK P1 CLOSED AT TIME 0\r\nLINK P2 OPEN AT TIME 6\r\n[END]\r\n");
    // The first expansion left the name on TOWN.STT; without setting it back the next one would
    // start from the expanded file.
    AppObject().Files().STFfile = "TOWN.STF";
    // Last rule at 6 h, so a 24-hour period: P2 is copied to 30 h, and P1 would have been copied
    // to 24 h had the skip setting been 0.
    ASSERT_TRUE(ExpandPeriodicControls({"48", 3600}, 1));
    const std::string stt = ReadFileBytes(dir_ / "TOWN.STT");
    EXPECT_EQ(stt.find("AT TIME  24"), std::string::npos) << stt;
    const size_t copy = stt.find("LINK P2 OPEN AT TIME  30");
    ASSERT_NE(copy, std::string::npos) << stt;
    EXPECT_LT(stt.find("LINK P2 OPEN AT TIME 6"), copy) << "copies come after the existing rules";
    EXPECT_LT(copy, stt.find("[END]"));
}

TEST_F(PeriodicFilesTest, TheTemporaryProjectFile) {
    AppObject().Files().STFfile = "TOWN.STT";
    // The title is padded to 80 characters after the semicolon: 4 for Town and 76 blanks.
    const std::string expected =
        ";Town" + std::string(76, ' ') +
        "\r\nTOWN.BAS\r\nTOWN.PAT\r\nTOWN.STT\r\nTOWN.WQI\r\n\r\nTOWN.XY\r\nTOWN.PHF\r\n\r\n";
    // The status line while it is written speaks the program's language.
    struct KeptLanguage {
        // Kept here and put back by the destructor, so the global language is restored even when a
        // failing ASSERT leaves the test early.
        int32_t offset = LanguageOffset;
        ~KeptLanguage() { LanguageOffset = offset; }
    } kept;
    for (const auto& [offset, status] : {std::pair{0, "Wegschrijven tijdelijk projectbestand P96TMP..."},
                                         std::pair{3000, "Writing the temporary project file P96TMP..."}}) {
        LanguageOffset = offset;
        ASSERT_TRUE(WriteTempProjectFile());
        EXPECT_EQ(ReadFileBytes(dir_ / "P96TMP.PRO"), expected);
        EXPECT_EQ(ui_.statusText, status);
    }
}

TEST_F(PeriodicFilesTest, AFailedExpansionIsToldAndChangesNoRules) {
    // A shifted time beyond the whole-number range.
    WriteFileBytes(dir_ / "TOWN.STF", "[CONTROLS]\r\nLINK P1 CLOSED AT TIME 24000\r\n[END]\r\n");
    // With the last rule at 24000 h the period is 24024 h and the first copy would fall at 48024
    // h. The end of 90000 h is later still, so it does not stop the copy before the overflow.
    EXPECT_THROW(ExpandPeriodicControls({"90000", 3600}, 0), std::overflow_error);
    EXPECT_EQ(ControlRules.UBound(), 2);
    // An unwritable folder: the controls file cannot be read, and says so.
    AppObject().Files().SetPath((dir_ / "missing").string());
    AppObject().Files().STFfile = "TOWN.STF";
    EXPECT_FALSE(ExpandPeriodicControls({"48", 3600}, 0));
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_NE(ui_.messages[0].prompt.find("TOWN.STF"), std::string::npos) << ui_.messages[0].prompt;
    EXPECT_EQ(ControlRules.UBound(), 2);
    // A controls file whose own name is the expanded one is not written over.
    AppObject().Files().SetPath(dir_.string());
    WriteFileBytes(dir_ / "OWN.STT", kSavedControls);
    // TOWN.STF expands to a different name, but OWN.STT would expand to itself, so P96TMP.STT
    // takes its place.
    AppObject().Files().STFfile = "OWN.STT";
    ASSERT_TRUE(ExpandPeriodicControls({"72", 3600}, 0));
    EXPECT_EQ(AppObject().Files().STFfile, "P96TMP.STT");
    EXPECT_EQ(ReadFileBytes(dir_ / "OWN.STT"), kSavedControls);
    EXPECT_NE(ReadFileBytes(dir_ / "P96TMP.STT").find("AT TIME  30"), std::string::npos);
}

}  // namespace
}  // namespace pelmo::test
