// Supply reliability without windows: the supplied share per node summed over the results,
// the demand table's rows, totals and filter, the conversion factor in pelmo.cfg, and the
// failure list's working copy.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "calc/reliability_demand.h"
#include "calc/reliability_items.h"
#include "calc/reliability_supply.h"
#include "mapedit/map_interaction.h"
#include "model/local_cfg.h"
#include "model/name_index.h"
#include "results_test_util.h"

namespace pelmo::test {
namespace {

using F = ResultsFixture;

// Three nodes over three steps. J1 asks 10 a step and gets 5, 10, 10; J2 asks nothing but
// shows a consumption; R1 asks 4 and gets 4.
F SupplyFixture() {
    F f;
    f.nodeValue = [](int k, int q, int n) {
        if (q == 6) return n == 1 ? 10.0f : n == 2 ? 0.0f : 4.0f;
        if (q == 7) return n == 1 ? (k == 0 ? 5.0f : 10.0f) : n == 2 ? 7.0f : 4.0f;
        return F::NodeCode(k, q, n);
    };
    return f;
}

class ReliabilityTest : public ResultsTest {
protected:
    void Open(const F& f) {
        ASSERT_EQ(Read(f), kResultsRead);
        AppObject().Status = 2;
    }
    void ExpectArrays(const float asked[3], const float supplied[3], const float percent[3]) {
        ASSERT_EQ(NodeDemandSums.UBound(), 3);
        for (int j = 1; j <= 3; ++j) {
            EXPECT_FLOAT_EQ(NodeDemandSums(j), asked[j - 1]) << j;
            EXPECT_FLOAT_EQ(NodeSuppliedSums(j), supplied[j - 1]) << j;
            EXPECT_FLOAT_EQ(NodeSuppliedPercent(j), percent[j - 1]) << j;
        }
    }
};

TEST_F(ReliabilityTest, SumsEveryStepAndDoesNotAccumulate) {
    Open(SupplyFixture());
    const float asked[3] = {30, 0, 12}, supplied[3] = {25, 21, 12};
    const float percent[3] = {float(25.0 * 100.0 / 30.0), 100, 100};
    // A second run on the same results gives the same arrays.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        CalcReliability(2);
        EXPECT_TRUE(ReliabilityCalculated);
        ExpectArrays(asked, supplied, percent);
        EXPECT_TRUE(ui_.messages.empty());
        EXPECT_FALSE(ui_.progressVisible);
        EXPECT_EQ(ui_.statusText, "Ready");
        EXPECT_EQ(ui_.mousePointer, vbDefault);
    }
    // The map colours the percentages in classes of 0 to 100.
    for (int k = 1; k <= 9; ++k) EXPECT_FLOAT_EQ(NodeAutoClassLimits(k, 15), 12.5f * float(k - 1)) << k;
    // A single step (time bar minimum and maximum both 0) sums exactly that step.
    CalcReliability(0);
    const float asked0[3] = {10, 0, 4}, supplied0[3] = {5, 7, 4}, percent0[3] = {50, 100, 100};
    ExpectArrays(asked0, supplied0, percent0);
}

// The file cut short after its results were opened is no longer the file read: refused with
// its name before anything is summed, and the percentages of the file read stay.
TEST_F(ReliabilityTest, AFileChangedSinceItWasOpenedIsRefusedAndThePercentagesStay) {
    Open(SupplyFixture());
    CalcReliability(2);
    ASSERT_TRUE(ReliabilityCalculated);
    const std::string bytes = SupplyFixture().Bytes();
    WriteFileBytes(dir_ / "TINY.OUT", bytes.substr(0, bytes.size() / 2));
    CalcReliability(2);
    EXPECT_TRUE(ReliabilityCalculated);
    const float asked[3] = {30, 0, 12}, supplied[3] = {25, 21, 12};
    const float percent[3] = {float(25.0 * 100.0 / 30.0), 100, 100};
    ExpectArrays(asked, supplied, percent);
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].style, vbExclamation);
    EXPECT_NE(ui_.messages[0].prompt.find("TINY.OUT has changed since it was opened"), std::string::npos)
        << ui_.messages[0].prompt;
    EXPECT_FALSE(ui_.progressVisible);
    EXPECT_EQ(ui_.mousePointer, vbDefault);
}

TEST_F(ReliabilityTest, MissingFileChangesNothing) {
    Open(SupplyFixture());
    CalcReliability(2);
    std::filesystem::remove(dir_ / "TINY.OUT");
    CalcReliability(2);
    EXPECT_TRUE(ReliabilityCalculated);
    const float asked[3] = {30, 0, 12}, supplied[3] = {25, 21, 12};
    const float percent[3] = {float(25.0 * 100.0 / 30.0), 100, 100};
    ExpectArrays(asked, supplied, percent);
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].prompt,
              "Hydraulic output file does not exist.: " + AppObject().Files().Path() + "TINY.OUT");
    EXPECT_EQ(ui_.messages[0].style, vbExclamation);
}

TEST_F(ReliabilityTest, CommandNeedsAMinimumPressure) {
    Open(SupplyFixture());
    DefaultPressureThreshold = 0;
    CalcReliabilityCommand();
    EXPECT_FALSE(ReliabilityCalculated);
    ASSERT_EQ(ui_.messages.size(), 1u);
    // It names the page and the field as the windows name them, and that the project itself
    // must be open: with results shown the field is greyed.
    EXPECT_EQ(ui_.messages[0].prompt,
              "The reliability calculation needs a minimum pressure. Open the project itself, not its "
              "results (while results are shown the field is greyed), enter a value above 0 in \"Global "
              "pressure threshold\" under Tools > Options > Calculation, and calculate again.");
    LanguageOffset = 0;
    const std::string dutch = ThresholdNeededText();
    LanguageOffset = 3000;
    EXPECT_NE(dutch.find("\"Globale drukgrens\" onder Extra > Opties > Berekening"), std::string::npos)
        << dutch;
    // The failure list's line names the command as its menu does, in either language.
    EXPECT_EQ(PercentagesSourceText().rfind("The percentages of Reliability > Calculate come from", 0), 0u);
    LanguageOffset = 0;
    EXPECT_EQ(PercentagesSourceText().rfind("De percentages van Leveringszekerheid > Berekenen komen", 0),
              0u);
    LanguageOffset = 3000;
    DefaultPressureThreshold = 10;
    CalcReliabilityCommand();
    EXPECT_TRUE(ReliabilityCalculated);
}

// ---------------------------------------------------------------------------------------
// The demand table

// J1 asks 24 m3/h at each of 25 steps and gets it all; J2 asks 2 and gets 1.9067; R1 asks
// nothing.
F DemandFixture(const std::string& unit, float step) {
    F f;
    f.timeUnit = unit;
    f.step = step;
    f.duration = 24 * step;
    f.records = 25;
    f.nodeValue = [](int k, int q, int n) {
        if (q == 6) return n == 1 ? 24.0f : n == 2 ? 2.0f : 0.0f;
        if (q == 7) return n == 1 ? 24.0f : n == 2 ? 1.9067f : 0.0f;
        return F::NodeCode(k, q, n);
    };
    return f;
}

KeyedCollection<std::string> Names(std::initializer_list<std::string> names) {
    KeyedCollection<std::string> c;
    for (const auto& n : names) c.Add(n, n);
    return c;
}

TEST_F(ReliabilityTest, DemandRowsAndTotalsFollowTheFileUnit) {
    struct Case {
        const char* unit;
        float step;
        const char* qtot1;
        const char* qtot2;
    } cases[] = {
        {"HOUR", 1, "600.00", "50.00"},
        {"MIN", 15, "150.00", "12.50"},
        {"DAY", 1, "14400.00", "1200.00"},
        {"SEC", 1800, "300.00", "25.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unit);
        Open(DemandFixture(c.unit, c.step));
        CalcReliability(24);
        // The unknown name gives no row, nor does the node that asked nothing.
        BuildDemandRows(Names({" J1 ", "R1", "nowhere", "j2"}), 25);
        ASSERT_EQ(SelectionDemandRowCount, 2);
        EXPECT_EQ(SelectionDemandRows(1), std::string("J1 24.00 ") + c.qtot1 + " 1.000");
        EXPECT_EQ(SelectionDemandRows(2), std::string("j2 2.00 ") + c.qtot2 + " 0.953");

        DemandTable t;
        t.Fill(SelectionDemandRows, "90");
        ASSERT_EQ(t.rows.size(), 2u);
        EXPECT_EQ(t.headings, (DemandTable::Row{"Node Name", "Qavg", "Qtot", "Q %", "# Conn."}));
        EXPECT_EQ(t.rows[0], (DemandTable::Row{"J1", "24.00", c.qtot1, "100.0%", "2160"}));
        EXPECT_EQ(t.rows[1], (DemandTable::Row{"j2", "2.00", c.qtot2, "95.3%", "180"}));
        // Weighted by Qtot: (100 x 24 + 95.3 x 2) / 26.
        EXPECT_EQ(t.totals[0], "Total Demand =");
        EXPECT_EQ(t.totals[1], "26.00");
        EXPECT_EQ(t.totals[3], "99.6%");
        EXPECT_EQ(t.totals[4], "2340.00");
    }
}

TEST_F(ReliabilityTest, DemandTableEdges) {
    Open(DemandFixture("HOUR", 1));
    CalcReliability(24);
    // A single step: Qavg and Qtot are both the asked sum, whatever the step length.
    BuildDemandRows(Names({"J1"}), 1);
    EXPECT_EQ(SelectionDemandRows(1), "J1 600.00 600.00 1.000");
    // No node asked anything: only the totals row, 0.00 and 100.0%.
    BuildDemandRows(Names({"R1"}), 25);
    EXPECT_EQ(SelectionDemandRowCount, 0);
    DemandTable t;
    t.Fill(SelectionDemandRows, "90");
    EXPECT_TRUE(t.rows.empty());
    EXPECT_EQ(t.totals, (DemandTable::Row{"Total Demand =", "0.00", "0.00", "100.0%", "0.00"}));
    // A factor that is no number counts as 0 in column 5.
    BuildDemandRows(Names({"J1"}), 25);
    t.Fill(SelectionDemandRows, "");
    EXPECT_EQ(t.rows[0][4], "0");
    t.Fill(SelectionDemandRows, "abc");
    EXPECT_EQ(t.totals[4], "0.00");
}

TEST_F(ReliabilityTest, DemandRowsUnderADecimalComma) {
    Open(DemandFixture("HOUR", 1));
    CalcReliability(24);
    ScopedRegional comma(CommaSymbols());
    BuildDemandRows(Names({"J1", "J2"}), 25);
    EXPECT_EQ(SelectionDemandRows(2), "J2 2,00 50,00 0,953");
    DemandTable t;
    t.Fill(SelectionDemandRows, "1,5");
    EXPECT_EQ(t.rows[1], (DemandTable::Row{"J2", "2,00", "50,00", "95,3%", "3"}));
    EXPECT_EQ(t.totals[4], "39,00");
    EXPECT_EQ(t.totals[3], "99,6%");
}

TEST(ReliabilityFilter, OperatorTable) {
    struct Case {
        int op;
        bool less, equal, greater;
    } cases[] = {
        {0, true, false, false}, {1, true, true, false},  {2, false, true, false},
        {3, false, true, true},  {4, false, false, true}, {5, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(kFilterOperators[std::size_t(c.op)]);
        EXPECT_EQ(FilterHolds(1.0f, c.op, 2.0f), c.less);
        EXPECT_EQ(FilterHolds(2.0f, c.op, 2.0f), c.equal);
        EXPECT_EQ(FilterHolds(3.0f, c.op, 2.0f), c.greater);
        EXPECT_EQ(FilterHolds(std::string("ABC"), c.op, std::string("ABD")), c.less);
        EXPECT_EQ(FilterHolds(std::string("ABC"), c.op, std::string("ABC")), c.equal);
    }
    EXPECT_FALSE(FilterHolds(1.0f, 6, 1.0f));
}

TEST(ReliabilityFilter, RowsKeptPerColumn) {
    ScopedRegional point(PointSymbols());
    LanguageOffset = 3000;
    VArray<std::string> stored;
    stored.ReDim(0, 4);
    stored(1) = "abc 24.00 600.00 1.000";
    stored(2) = "N2 5.00 125.00 0.500";
    stored(3) = "N3 12.00 300.00 0.953";
    stored(4) = "ABD 10.00 250.00 0.900";
    struct Case {
        int column, op;
        const char* value;
        std::vector<std::string> kept;
    } cases[] = {
        {2, 3, "10", {"abc", "N3", "ABD"}},   // Qavg >= 10
        {2, 0, "10", {"N2"}},                 // Qavg < 10
        {1, 2, "ABC", {"abc"}},               // the name upper-cased
        {1, 4, "ABC", {"N2", "N3", "ABD"}},   // by character code
        {4, 1, "90", {"N2", "ABD"}},          // the percent column read before its sign
        {5, 5, "2160", {"N2", "N3", "ABD"}},  // connections <> 2160
        {3, 2, "300", {"N3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.column) + kFilterOperators[std::size_t(c.op)] + c.value);
        DemandTable t;
        t.Fill(stored, "90");
        const int32_t removed = t.ApplyFilter(c.column, c.op, c.value);
        std::vector<std::string> kept;
        for (const auto& row : t.rows) kept.push_back(row[0]);
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ(removed, int32_t(4 - c.kept.size()));
    }
    // A second filter narrows further; the totals follow the rows left.
    DemandTable t;
    t.Fill(stored, "90");
    t.ApplyFilter(2, 3, "10");
    t.ApplyFilter(1, 5, "N3");
    t.ComputeTotals();
    ASSERT_EQ(t.rows.size(), 2u);
    EXPECT_EQ(t.totals[1], "34.00");
    EXPECT_EQ(t.totals[2], "850.00");
    EXPECT_EQ(t.totals[3], "97.1%");  // (100 x 600 + 90 x 250) / 850
}

TEST(ReliabilityFactor, StoredInTheConfigFile) {
    std::filesystem::remove(std::filesystem::path(GetLocalAppDir()) / "pelmo.cfg");
    ScopedRegional comma(CommaSymbols());
    EXPECT_EQ(LoadConversionFactor(), "90");
    int32_t error = -1;
    ASSERT_TRUE(SaveConversionFactor("2,5", error));
    EXPECT_EQ(error, 0);
    EXPECT_EQ(ReadLocalCfg(kReliabilitySection, kConversionKey, "", "pelmo.cfg"), "2.5");
    EXPECT_EQ(LoadConversionFactor(), "2,5");
    // Pasted with a point under the decimal comma: read as typed, 1.5, not 15.
    ASSERT_TRUE(SaveConversionFactor("1.5", error));
    EXPECT_EQ(ReadLocalCfg(kReliabilitySection, kConversionKey, "", "pelmo.cfg"), "1.5");
    ASSERT_TRUE(SaveConversionFactor("2,5", error));
    // Refused texts leave the stored factor as it was, each with its reason.
    const std::pair<const char*, const char*> bad[] = {{"", "Enter a number."},
                                                       {"abc", "\"abc\" is not a number."},
                                                       {"1e99", "\"1e99\" is too large a number."},
                                                       {"1e400", "\"1e400\" is too large a number."}};
    for (const auto& [text, reason] : bad) {
        SCOPED_TRACE(text);
        std::string why;
        EXPECT_FALSE(SaveConversionFactor(text, error, &why));
        EXPECT_NE(error, 0);
        EXPECT_EQ(why, reason);
        EXPECT_EQ(ReadLocalCfg(kReliabilitySection, kConversionKey, "", "pelmo.cfg"), "2.5");
    }
}

// ---------------------------------------------------------------------------------------
// The failure list

class FailureListTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetModelState();
        LinkCount = 4;
        LinkNames.ReDim(1, 4);
        LinkKinds.ReDim(1, 4);
        const char* names[] = {"P1", "P2", "V9", "Pipe 4"};
        const int32_t kinds[] = {kLinkPipe, kLinkPipe, kLinkClosablePipe, kLinkPipe};
        for (int i = 1; i <= 4; ++i) {
            LinkNames(i) = names[i - 1];
            LinkKinds(i) = kinds[i - 1];
        }
        BuildLinkIndex();
        ReliabilityItems.ReDim(0, 2);
        ReliabilityItems(1).Name = " p2 ";
        ReliabilityItems(1).IsSection = true;
        ReliabilityItems(2).Name = "V9";
        ReliabilityItems(2).IsSection = true;
        ReliabilityItemCount = 2;
    }
    static std::vector<std::string> Listed(const VArray<ReliabilityItem>& items) {
        std::vector<std::string> out;
        for (int i = 1; i <= items.UBound(); ++i) {
            std::string name(items(i).Name.str());
            name.erase(name.find_last_not_of(' ') + 1);
            out.push_back(name + (items(i).IsSection ? "/S" : "/P"));
        }
        return out;
    }
};

TEST_F(FailureListTest, PicksKindsAndDeletion) {
    FailureList list;
    list.Load();
    EXPECT_EQ(list.CurrentRow, -1);
    // The duplicate pick finds the row whatever the case and blanks, and adds nothing.
    EXPECT_EQ(list.AddPickedLink(2), 0);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.AddPickedLink(0), -1);
    EXPECT_EQ(list.AddPickedLink(4), 2);
    EXPECT_EQ(list.CurrentRow, 2);
    EXPECT_EQ(Listed(list.Items), (std::vector<std::string>{"p2/S", "V9/S", "Pipe 4/P"}));
    // A closable pipe cannot stand for a section.
    EXPECT_FALSE(list.ChooseKind(1, true));
    EXPECT_TRUE(list.ChooseKind(2, true));
    EXPECT_FALSE(list.ChooseKind(0, false));
    EXPECT_EQ(Listed(list.Items), (std::vector<std::string>{"p2/P", "V9/P", "Pipe 4/S"}));

    // Deleting: none current removes nothing; row 0 makes the next row 0 current; the last
    // entry leaves no current row.
    list.CurrentRow = -1;
    list.DeleteCurrentRow();
    EXPECT_EQ(list.Count(), 3);
    list.CurrentRow = 0;
    list.DeleteCurrentRow();
    EXPECT_EQ(list.CurrentRow, 0);
    EXPECT_EQ(Listed(list.Items), (std::vector<std::string>{"V9/P", "Pipe 4/S"}));
    list.CurrentRow = 1;
    list.DeleteCurrentRow();
    EXPECT_EQ(list.CurrentRow, 0);
    list.DeleteCurrentRow();
    EXPECT_EQ(list.CurrentRow, -1);
    EXPECT_EQ(list.Count(), 0);

    // Nothing reached the stored list; OK stores the copy.
    EXPECT_EQ(Listed(ReliabilityItems), (std::vector<std::string>{" p2/S", "V9/S"}));
    EXPECT_TRUE(list.Store());
    EXPECT_EQ(ReliabilityItems.LBound(), 0);
    EXPECT_EQ(ReliabilityItems.UBound(), 0);
    EXPECT_EQ(ReliabilityItemCount, 0);
    EXPECT_FALSE(list.Store());
}

}  // namespace
}  // namespace pelmo::test
