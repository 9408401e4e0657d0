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
        int32_t unitSeconds;
        float lastTime;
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
    ASSERT_EQ(longRule.size(), 59u);
    const Texts copies = PeriodicRuleCopies(Rules({longRule}), {"72", 3600}, 10, 0);
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copies[0], longRule.substr(0, 58) + "30");
}

TEST(PeriodicControlsTest, NamesOfTheExpandedAndExtractedFiles) {
    EXPECT_EQ(ExpandedControlFileName("TOWN.STF"), "TOWN.STT");
    EXPECT_EQ(ExpandedControlFileName("a.b.stf"), "a.STT");
    EXPECT_EQ(ExpandedControlFileName("NOEXT"), "STT");
    struct Case {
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
        f.XYfile = "C:\\old\\TOWN.XY";
        f.PHFfile = "TOWN.PHF";
        ProjectTitle = "Town";
        ControlRules = Rules({"LINK P1 CLOSED AT TIME 6", "LINK P2 OPEN IF NODE J1 BELOW 20"});
        LastControlTime = 10;
        SkipNullPeriods = 0;
        PeriodControl = 1;
    }
    ScopedRecordingUi ui_;
    fs::path dir_;
};

TEST_F(PeriodicFilesTest, TheExpandedFileAndTheTemporaryProjectFile) {
    ASSERT_TRUE(ExpandPeriodicControls({"48", 3600}));
    EXPECT_EQ(AppObject().Files().STFfile, "TOWN.STT");
    // The copies exist only in the file.
    EXPECT_EQ(ControlRules.UBound(), 2);
    const std::string stt = ReadFileBytes(dir_ / "TOWN.STT");
    EXPECT_NE(stt.find("LINK P1 CLOSED AT TIME  6 "), std::string::npos) << stt;
    EXPECT_NE(stt.find("LINK P1 CLOSED AT TIME  30 "), std::string::npos) << stt;
    EXPECT_LT(stt.find("IF NODE J1"), stt.find("AT TIME 30")) << "copies come after the existing rules";

    const std::string expected =
        ";Town" + std::string(76, ' ') +
        "\r\nTOWN.BAS\r\nTOWN.PAT\r\nTOWN.STT\r\nTOWN.WQI\r\n\r\nTOWN.XY\r\nTOWN.PHF\r\n\r\n";
    // The status line while it is written speaks the program's language.
    struct KeptLanguage {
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

TEST_F(PeriodicFilesTest, RulesEndWhereTheyWereWhenTheExpansionFails) {
    // A shifted time beyond the whole-number range.
    LastControlTime = 24 * 1000;
    EXPECT_THROW(ExpandPeriodicControls({"90000", 3600}), std::overflow_error);
    EXPECT_EQ(ControlRules.UBound(), 2);
    // An unwritable folder.
    AppObject().Files().SetPath((dir_ / "missing").string());
    LastControlTime = 10;
    EXPECT_FALSE(ExpandPeriodicControls({"48", 3600}));
    EXPECT_EQ(ControlRules.UBound(), 2);
}

}  // namespace
}  // namespace pelmo::test
