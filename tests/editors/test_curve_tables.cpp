/*
 * Checks the curve editor's logic without its window. LoadCurves fills working tables from the
 * pump, hydrant and tank libraries, adding, removing and storing rows touch those working tables,
 * and SaveCurves carries them back. Helpers that turn grid text into chart points, look for gaps
 * between flow ranges and spot duplicate numbers are tested on plain rows. The last test sends
 * curves through the editor's check and then through a written library file, and expects both to
 * agree.
 */
#include <gtest/gtest.h>

#include "editors/curve_tables.h"
#include "files/phf_file.h"
#include "files/section_test_util.h"
#include "model/model_state.h"
#include "resources/string_table.h"

namespace pelmo::test {
namespace {

// Curves count from 1, so ReDim(0, 2) holds two pumps and ReDim(0, 0) leaves the hydrant library
// empty. LoadCurves comes last because the working tables are taken from the libraries as they
// stand then.
class CurveTables : public ::testing::Test {
protected:
    void SetUp() override {
        ResetModelState();
        LanguageOffset = 3000;
        PumpCurves.ReDim(0, 2);
        PumpCurves(1).CurveNumber = 4;
        PumpCurves(1).CurveType = "QH";
        PumpCurves(1).RowCount = "2";
        PumpCurves(2).CurveNumber = 9;
        PumpCurves(2).CurveType = "P ";
        PumpCurves(2).RowCount = "1";
        HydrantCurves.ReDim(0, 0);
        TankCurves.ReDim(0, 1);
        TankCurves(1).TankCurveNumber = 1;
        TankCurves(1).RowCount = 2;
        LoadCurves();
    }
};

TEST_F(CurveTables, FormulaRowsGiveTenPointsEachFromQminToQmax) {
    GridRows rows = {
        {"0", "50", "-0.01", "0", "40"}, {"50", "120", "-0.02", "0", "65"}, {"", "", "", "", ""}};
    // Two filled rows give 2 * 10 = 20 points, and the blank third row gives none. Points 0 to 9
    // belong to the first row, 10 to 19 to the second.
    auto points = FormulaToPoints(kPumpCurves, true, rows);
    ASSERT_EQ(points.size(), 20u);
    EXPECT_FLOAT_EQ(points[0].first, 0);
    EXPECT_FLOAT_EQ(points[0].second, 40);
    EXPECT_FLOAT_EQ(points[9].first, 50);
    EXPECT_FLOAT_EQ(points[10].first, 50);
    EXPECT_FLOAT_EQ(points[19].first, 120);
    EXPECT_FLOAT_EQ(points[9].second, 15);  // -0.01 * 2500 + 40
    // Row 1 ends at 50 where row 2 starts, and the blank last row is not counted as a break.
    EXPECT_EQ(ContinuityBreak(rows), 0);

    // Reservoir rows are (elevation, volume): the chart plots volume against elevation.
    auto tank = FormulaToPoints(kTankCurves, false, {{"10", "0"}, {"12", "500"}});
    ASSERT_EQ(tank.size(), 2u);
    EXPECT_EQ(tank[1], (std::pair<float, float>{500, 12}));
}

TEST_F(CurveTables, ContinuityBreakNamesTheRowThatDoesNotJoin) {
    // The result is the 1-based row whose start differs from the end above it, here 60 against 50,
    // and 0 means no break.
    EXPECT_EQ(ContinuityBreak({{"0", "50"}, {"60", "120"}}), 2);
    // An unfinished last row: every join above is tested.
    EXPECT_EQ(ContinuityBreak({{"0", "50"}, {"55", "80"}, {"80", "120"}, {"0", "0"}}), 4);
    // Only the join 80 to 80 matters; the last row's own upper limit of 0 is no break.
    EXPECT_EQ(ContinuityBreak({{"0", "50"}, {"50", "80"}, {"80", "0"}}), 0);
    EXPECT_EQ(ContinuityBreak({{"0", "50"}}), 0);
}

TEST_F(CurveTables, StoreKeepsAsManyRowsAsTheRecordHolds) {
    GridRows rows = {{"1", "30"}, {"2", "28"}};
    ASSERT_TRUE(StoreCurveRows(kPumpCurves, 2, false, rows));
    EXPECT_EQ(EditPumpCurves(2).RowCount.Trimmed(), "2");
    EXPECT_FLOAT_EQ(EditPumpCurves(2).Column2[1], 28);
    EXPECT_EQ(PumpCurves(2).RowCount.Trimmed(), "1");  // the library waits for OK

    // Too many rows are cut, not rejected: the first 99 stay and false reports the loss. Tank
    // tables stop at 10.
    GridRows many(120, std::vector<std::string>{"1", "2"});
    EXPECT_FALSE(StoreCurveRows(kPumpCurves, 2, false, many));
    EXPECT_EQ(EditPumpCurves(2).RowCount.Trimmed(), "99");
    GridRows tank(11, std::vector<std::string>{"1", "2"});
    EXPECT_FALSE(StoreCurveRows(kTankCurves, 1, false, tank));
    EXPECT_EQ(EditTankCurves(1).RowCount, 10);
    EXPECT_EQ(CurveRows(kTankCurves, 1, false).size(), 10u);
}

TEST_F(CurveTables, AddRemoveAndSaveChangeTheLibrariesOnlyOnSave) {
    const int32_t added = AddEditCurve(kHydrantCurves, true);
    EXPECT_EQ(added, 1);
    EXPECT_EQ(EditHydrantCurves(1).CurveType.str(), "QH");
    EXPECT_EQ(EditHydrantCurves(1).RowCount.Trimmed(), "1");
    // Removing curve 1 moves number 9 down to index 1, so indexes held from before a removal go
    // stale.
    RemoveEditCurve(kPumpCurves, 1);
    EXPECT_EQ(EditCurveCount(kPumpCurves), 1);
    EXPECT_EQ(EditCurveNumber(kPumpCurves, 1), 9);
    EXPECT_EQ(PumpCurves.UBound(), 2);
    SaveCurves();
    EXPECT_EQ(PumpCurveCount, 1);
    EXPECT_EQ(HydrantCurveCount, 1);
    EXPECT_EQ(PumpCurves(1).CurveNumber, 9);
    // Loading again starts from the libraries.
    AddEditCurve(kTankCurves, false);
    LoadCurves();
    EXPECT_EQ(EditCurveCount(kTankCurves), 1);
}

TEST_F(CurveTables, DuplicateNumbersPerKind) {
    int32_t number = 0;
    // Two pairs repeat, 3 in rows 1 and 5 and 5 in rows 2 and 4. The earliest first row decides,
    // so row 5 is returned and number becomes 3.
    EXPECT_EQ(DuplicateCurveRow({"3", "5", "7", "5", "3"}, number), 5);  // the pair (1, 5) comes first
    EXPECT_EQ(number, 3);
    // Blank cells never count as duplicates of each other or of 0.
    EXPECT_EQ(DuplicateCurveRow({"", "0", "", "2"}, number), 0);
    EXPECT_EQ(DuplicateCurveMessage(kPumpCurves, 3), "Pump No. 3 already exists.");
    EXPECT_EQ(DuplicateCurveMessage(kHydrantCurves, 3), "Hydrant No. 3 already exists.");
    EXPECT_EQ(DuplicateCurveMessage(kTankCurves, 3), "Tank relation 3 already exists.");
}

// OK and the library's reader refuse alike: a working curve the editor lets go is read back
// from the library it writes, and one it refuses (with the reader's reason) the reader
// refuses too. A reservoir table is followed by another, so that the reader meets its end.
class CurveRefusals : public SectionFileTest {
protected:
    void SetUp() override {
        SectionFileTest::SetUp();
        AppObject().Files().PHFfile = "NET.PHF";
    }
};

TEST_F(CurveRefusals, OkRefusesWhatTheLibrarysReaderRefusesWithItsReason) {
    // Point tables need two rows, while a single QH row suffices, as it already describes a whole
    // flow range. The counts 99 and 10 are the most a store keeps.
    struct Case {
        int32_t kind;
        const char* type;
        int32_t rows;
        const char* message;  // "" when kept
    } cases[] = {
        {kPumpCurves, "P ", 1, "Pump No. 3: A curve needs at least two rows."},
        {kPumpCurves, "P ", 0, "Pump No. 3: A curve needs at least two rows."},
        {kPumpCurves, "P ", 2, ""},
        {kPumpCurves, "QH", 1, ""},
        {kPumpCurves, "QH", 99, ""},
        {kHydrantCurves, "P ", 1, "Hydrant No. 3: A curve needs at least two rows."},
        {kHydrantCurves, "QH", 2, ""},
        {kTankCurves, "", 1, "Tank relation 3: A curve needs at least two rows."},
        {kTankCurves, "", 2, ""},
        {kTankCurves, "", 10, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + c.type + std::to_string(c.rows));
        ResetModelState();
        LoadCurves();
        const int32_t index = AddEditCurve(c.kind, std::string(c.type) == "QH");
        SetEditCurveHead(c.kind, index, 3, "case");
        GridRows rows;
        for (int32_t r = 0; r < c.rows; ++r)
            rows.push_back({std::to_string(r), std::to_string(10 * r), "0", "0", std::to_string(50 - r)});
        StoreCurveRows(c.kind, index, std::string(c.type) == "QH", rows);
        if (c.kind == kTankCurves) {
            const int32_t next = AddEditCurve(kTankCurves, false);
            // Number 4 and two rows keep this follower acceptable, so any refusal must come from
            // the curve under test.
            SetEditCurveHead(kTankCurves, next, 4, "after");
            StoreCurveRows(kTankCurves, next, false, {{"0", "0"}, {"1", "5"}});
        }
        const RefusedCurve refused = FirstRefusedEditCurve();
        EXPECT_EQ(refused.message, c.message);
        EXPECT_EQ(refused.index, c.message[0] ? index : 0);
        // Saving goes ahead even after a refusal, so that the reader meets the same bad curve.
        SaveCurves();
        ASSERT_TRUE(WritePhfFile("~TMP.PHF"));
        // Earlier prompts are dropped so that the text searched below comes from the read.
        ui_.Clear();
        EXPECT_EQ(ReadPhfFile(), !c.message[0]) << ui_.AllPrompts();
        if (c.message[0]) {
            EXPECT_NE(ui_.AllPrompts().find("A curve needs at least two rows."), std::string::npos)
                << ui_.AllPrompts();
        }
    }
}

}  // namespace
}  // namespace pelmo::test
