#include <gtest/gtest.h>

#include "editors/quality_tables.h"
#include "model/conversions.h"
#include "model/model_state.h"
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
    }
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
    EXPECT_EQ(ChemicalName, " Chlorine");
    EXPECT_EQ(t.diffusion, "0");
    EXPECT_FLOAT_EQ(GlobalBulkCoeff, -0.5f);
    EXPECT_FLOAT_EQ(GlobalWallCoeff, 0.001f);
    EXPECT_FLOAT_EQ(Diffusivity, 0);
    EXPECT_FLOAT_EQ(LimitingPotential, -99);
    EXPECT_EQ(GlobalBulkComment, "bulk ");
    EXPECT_TRUE(ProjectModified);
}

TEST_F(QualityTables, ChemicalBoxesThatDoNotReadAsNumbersAreRefused) {
    struct Case {
        const char *bulk, *wall, *diffusion, *limit;
        int32_t refused;
    } cases[] = {
        {"abc", "0", "0", "", 1},      {"-0.5-0.7", "0", "0", "", 1}, {"-0.5", "1e39", "0", "", 2},
        {"1", "2", "1e-400", "", 0},   {"1", "2", "3", "x", 4},       {" -.5 ", "", "", " 4 ", 0},
        {"1", "2", "0.5.5", "1,5", 3},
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
    EXPECT_EQ(ChemicalRefusalText(1, t), "Over-all bulk reaction coefficient: \"-0.5-0.7\" is not a number.");
}

TEST_F(QualityTables, ConcentrationPatternsStoreColumnByColumn) {
    ConcPatternCount = 1;
    ConcPatternNumbers.ReDim(1, 11);
    ConcPatternLengths.ReDim(1, 11);
    ConcPatternComments.ReDim(1, 11);
    ConcPatternValues.ReDim(0, 11, 0, 4);
    ConcPatternNumbers(1) = 5;
    ConcPatternLengths(1) = 3;
    for (int32_t s = 1; s <= 3; ++s) ConcPatternValues(1, s) = 0.5f * float(s);
    ConcPatternComments(1) = "old";
    ConcPatternValues(1, 2) = 1.23456f;
    GridRows rows = ConcGridRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "5");
    EXPECT_EQ(rows[0][1], "0.500");
    EXPECT_FLOAT_EQ(SafeCSng(rows[0][2]), 1.23456f);  // no digits lost to the format
    EXPECT_EQ(rows[0][4], "");

    // Row 1 loses its last multiplier, rows 2 and 3 are new.
    rows = {{"5", "0.5", "1", "", "", "new comment"},
            {"8", "1", "2", "3", "", "two"},
            {"9", "", "", "", "", "no values"},
            {"", "", "", "", "", ""}};
    rows.resize(11, std::vector<std::string>(6));
    StoreConcRows(rows, 4);
    EXPECT_EQ(ConcPatternCount, 3);
    EXPECT_EQ(ConcPatternLengths(1), 2);
    EXPECT_FLOAT_EQ(ConcPatternValues(1, 3), 1.5f);  // beyond the length, kept
    EXPECT_EQ(ConcPatternComments(1).Trimmed(), "new comment");
    EXPECT_EQ(ConcPatternLengths(2), 3);
    EXPECT_FLOAT_EQ(ConcPatternNumbers(3), 9);
    EXPECT_EQ(ConcPatternComments(3).Trimmed(), "");  // no multipliers: the comment stays

    SetConcStepCount(6);
    EXPECT_EQ(ConcStepCount(), 6);
    EXPECT_FLOAT_EQ(ConcPatternValues(2, 3), 3);
}

}  // namespace
}  // namespace pelmo::test
