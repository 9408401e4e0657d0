#include <gtest/gtest.h>

#include <array>

#include "editors/quality_tables.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/model_test_util.h"
#include "platform/recording_ui.h"
#include "resources/string_table.h"
#include "shell/shell_state.h"

namespace pelmo::test {
namespace {

class QualityTables : public ::testing::Test {
protected:
    void SetUp() override {
        ResetModelState();
        NodeCount = 3;
        JunctionCount = 2;
        NodeNames.ReDim(0, 3);
        NodeNames(1) = "J01";
        NodeNames(2) = "J02";
        NodeNames(3) = "River";
        LanguageOffset = 3000;
    }
    ScopedRecordingUi ui;
};

TEST_F(QualityTables, OptionButtonsAndAnalysisKinds) {
    const int32_t flags[] = {0, 1, 3, 2};
    for (int32_t option = 0; option <= 3; ++option) {
        EXPECT_EQ(QualflagOfOption(option), flags[option]);
        EXPECT_EQ(OptionOfQualflag(flags[option]), option);
    }
    EXPECT_EQ(OptionOfQualflag(7), -1);
}

TEST_F(QualityTables, TraceSourceIsFoundWhateverTheCaseAndBlanks) {
    EXPECT_EQ(FindTraceNode("  river "), 3);
    EXPECT_EQ(FindTraceNode("j02"), 2);  // a junction is accepted too
    EXPECT_EQ(FindTraceNode("LAKE"), 0);
    EXPECT_EQ(FindTraceNode(""), 0);
}

// The name and the comments are kept as the water-quality file gives them back.
TEST_F(QualityTables, ChemicalSettingsAsTyped) {
    ChemicalSettingsText t = CurrentChemicalSettings();
    t.name = " Chlorine";
    t.bulk = "-0.5";
    t.wall = "1e-3";
    t.diffusion = "";
    t.limit = "";
    t.bulkComment = "bulk ";
    ASSERT_EQ(RefusedChemicalBox(t), 0);
    StoreChemicalSettings(t);
    EXPECT_EQ(ChemicalName, "CHLORINE");
    EXPECT_EQ(t.diffusion, "0");
    EXPECT_FLOAT_EQ(GlobalBulkCoeff, -0.5f);
    EXPECT_FLOAT_EQ(GlobalWallCoeff, 0.001f);
    EXPECT_FLOAT_EQ(Diffusivity, 0);
    EXPECT_FLOAT_EQ(LimitingPotential, -99);
    EXPECT_EQ(GlobalBulkComment, "bulk");
    EXPECT_TRUE(ProjectModified);
}

TEST_F(QualityTables, ChemicalBoxesThatDoNotReadAsNumbersAreRefused) {
    struct Case {
        const char *bulk, *wall, *diffusion, *limit;
        int32_t refused;
    } cases[] = {
        {"abc", "0", "0", "", 1},
        {"-0.5-0.7", "0", "0", "", 1},
        {"-0.5", "1e39", "0", "", 2},
        {"1", "2", "1e-400", "", 0},
        {"1", "2", "0", "x", 4},
        {" -.5 ", "", "", " 4 ", 0},
        {"1", "2", "0.5.5", "1,5", 3},
        // Beyond the rows the water-quality file's reader and the engine take.
        {"1E30", "0", "0", "", 1},
        {"0", "-1E7", "0", "", 2},
        {"0", "0", "-1E-9", "", 3},
        {"0", "0", "0.01", "", 3},
        {"0", "0", "0", "1E7", 4},
        {"0", "0", "0", "-99", 0},
    };
    for (const Case& c : cases) {
        ChemicalSettingsText t;
        t.bulk = c.bulk;
        t.wall = c.wall;
        t.diffusion = c.diffusion;
        t.limit = c.limit;
        EXPECT_EQ(RefusedChemicalBox(t), c.refused)
            << c.bulk << " " << c.wall << " " << c.diffusion << " " << c.limit;
    }
    ChemicalSettingsText t;
    t.bulk = "-0.5-0.7";
    EXPECT_EQ(
        ChemicalRefusalText(1, t),
        "Over-all bulk reaction coefficient: \"-0.5-0.7\" is not a number. Type a number from -1000000 to "
        "1000000.");
    t.wall = "1e39";
    EXPECT_EQ(ChemicalRefusalText(2, t),
              "Over-all wall reaction coefficient: Type a number from -1000000 to 1000000.");
}

// One concentration pattern numbered `number` of three multipliers in a table of `steps`
// steps and 11 slots, as the reader leaves them.
void OneConcentrationPattern(int32_t number, int32_t steps, std::array<float, 3> multipliers) {
    ConcPatternCount = 1;
    ConcPatternNumbers.ReDim(1, 11);
    ConcPatternLengths.ReDim(1, 11);
    ConcPatternComments.ReDim(1, 11);
    ConcPatternValues.ReDim(0, 11, 0, steps);
    ConcPatternNumbers(1) = float(number);
    ConcPatternLengths(1) = 3;
    for (int32_t s = 1; s <= 3; ++s) ConcPatternValues(1, s) = multipliers[std::size_t(s - 1)];
}

TEST_F(QualityTables, ConcentrationPatternsStoreColumnByColumn) {
    OneConcentrationPattern(5, 4, {0.5f, 1, 1.5f});
    ConcPatternComments(1) = "old";
    ConcPatternValues(1, 2) = 1.23456f;
    GridRows rows = ConcGridRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "5");
    EXPECT_EQ(rows[0][1], "0.500");
    EXPECT_FLOAT_EQ(SafeCSng(rows[0][2]), 1.23456f);  // no digits lost to the format
    EXPECT_EQ(rows[0][4], "");

    // A row numbered without a multiplier would be a pattern the file cannot hold: refused.
    rows = {{"5", "0.5", "1", "", "", "new comment"},
            {"8", "1", "2", "3", "", "two"},
            {"9", "", "", "", "", "no values"},
            {"", "", "", "", "", ""}};
    rows.resize(11, std::vector<std::string>(6));
    const GridRefusal refused = StoreConcRows(rows, 4);
    EXPECT_TRUE(refused.failed);
    EXPECT_EQ(refused.col, 2);
    EXPECT_EQ(refused.row, 3);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].prompt, "Pattern 9 holds no values.");
    EXPECT_EQ(ConcPatternCount, 1);
    // Row 1 loses its last multiplier, row 2 is new.
    rows[2] = std::vector<std::string>(6);
    ASSERT_FALSE(StoreConcRows(rows, 4).failed);
    EXPECT_EQ(ConcPatternCount, 2);
    EXPECT_EQ(ConcPatternLengths(1), 2);
    EXPECT_FLOAT_EQ(ConcPatternValues(1, 3), 1.5f);  // beyond the length, kept
    EXPECT_EQ(ConcPatternComments(1).Trimmed(), "new comment");
    EXPECT_EQ(ConcPatternLengths(2), 3);
    // A row emptied: its pattern goes.
    rows[0] = std::vector<std::string>(6);
    ASSERT_FALSE(StoreConcRows(rows, 4).failed);
    EXPECT_FLOAT_EQ(ConcPatternNumbers(1), 0);
    EXPECT_EQ(ConcPatternLengths(1), 0);
    EXPECT_FLOAT_EQ(ConcPatternNumbers(2), 8);

    SetConcStepCount(6);
    EXPECT_EQ(ConcStepCount(), 6);
    EXPECT_FLOAT_EQ(ConcPatternValues(2, 3), 3);
}

// What the grid holds is stored as held; what is changed, typed in either notation, is
// stored as typed; a multiplier that is no number, a row of multipliers without a number and
// a number twice are refused, naming the cell, with nothing stored.
TEST_F(QualityTables, ConcentrationGridKeepsWhatItHoldsAndRefusesWhatIsNoNumber) {
    for (const RegionalSymbols& symbols : {PointSymbols(), CommaSymbols()}) {
        ScopedRegional regional(symbols);
        ResetModelState();
        OneConcentrationPattern(4, 3, {1.23456f, 2e-9f, 0.5f});
        EXPECT_EQ(ConcGridDecimals(), 5);
        const std::string d = symbols.decimal;
        auto rowsWith = [](std::vector<std::string> first) {
            GridRows rows(11, std::vector<std::string>(5));
            rows[0] = std::move(first);
            return rows;
        };
        // As the grid holds its rows (the texts it was filled with), the last multiplier typed
        // with the other mark.
        const GridRows filled = ConcGridRows();
        ASSERT_FALSE(
            StoreConcRows(rowsWith({"4", filled[0][1], filled[0][2], "0.75", ""}), 3).failed);
        EXPECT_EQ(ConcPatternValues(1, 1), 1.23456f);
        EXPECT_EQ(ConcPatternValues(1, 2), 2e-9f);
        EXPECT_EQ(ConcPatternValues(1, 3), 0.75f);
        // A multiplier typed is stored as typed: 0.00000 is 0, not the 2E-09 it showed so.
        ASSERT_FALSE(StoreConcRows(rowsWith({"4", "1" + d + "23456", "0" + d + "00000", "0.75", ""}), 3).failed);
        EXPECT_EQ(ConcPatternValues(1, 2), 0.0f);
        ASSERT_FALSE(StoreConcRows(rowsWith({"4", "1,5", "1", "0.75", ""}), 3).failed);
        EXPECT_FLOAT_EQ(ConcPatternValues(1, 1), 1.5f);
        EXPECT_FLOAT_EQ(ConcPatternValues(1, 2), 1);
        struct Refused {
            std::vector<std::string> row;
            int32_t col;
            std::string message;
        } refusals[] = {
            {{"4", "fluoride", "", "", ""},
             2,
             "\"fluoride\" does not fit this cell. \"fluoride\" is not a number."},
            {{"4", std::string(39, '9'), "", "", ""},
             2,
             "\"" + std::string(39, '9') + "\" does not fit this cell. \"" + std::string(39, '9') +
                 "\" is too large a number."},
            {{"", "2", "", "", ""},
             1,
             "Concentration pattern, row 1: please enter the pattern number (a whole number from 1 to "
             "32767)."},
            {{"0", "2", "", "", ""},
             1,
             "Concentration pattern, row 1: please enter the pattern number (a whole number from 1 to "
             "32767)."},
            // A blank before the last multiplier is no step of the pattern.
            {{"4", "2", "", "3", ""},
             3,
             "Concentration pattern, row 1: the cell of " + ConcStepHeading(3) +
                 " is empty. Type a number, or empty the cells after it."},
        };
        for (const Refused& r : refusals) {
            ui.messages.clear();
            const GridRefusal refused = StoreConcRows(rowsWith(r.row), 3);
            EXPECT_TRUE(refused.failed) << r.row[1];
            EXPECT_EQ(refused.col, r.col);
            EXPECT_EQ(refused.row, 1);
            ASSERT_EQ(ui.messages.size(), 1u);
            EXPECT_EQ(ui.messages[0].prompt, r.message);
            EXPECT_FLOAT_EQ(ConcPatternValues(1, 1), 1.5f);
        }
        GridRows twice = rowsWith({"4", "1", "", "", ""});
        twice[1] = {"4", "2", "", "", ""};
        ui.messages.clear();
        EXPECT_TRUE(StoreConcRows(twice, 3).failed);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].prompt, "Concentration pattern, row 1: pattern number 4 is also in row 2.");
    }
}

}  // namespace
}  // namespace pelmo::test
