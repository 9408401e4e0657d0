/*
 * Checks the numbers behind the network map: its extents, the coordinates of its nodes, the
 * quantity shown, the class limits and the resulting colours. The functions under test work
 * largely on global state, so a test fills the arrays and choices first, makes the call, and then
 * reads the globals or the result. Colours come last in that chain, since they need a quantity,
 * its class limits and a legend table to be in place. Arrays of nodes, links and coordinate
 * records are indexed from 1.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "model/app_objects.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "model/ranges.h"
#include "model_test_util.h"
#include "platform/recording_ui.h"
#include "resources/string_table.h"

namespace pelmo {
namespace {

using test::ModelTest;
using test::SetNetwork;

using RangesTest = ModelTest;

// A range of no width grows by 5 percent of the value's size on both sides: 200 gives 190 to 210
// and -40 gives -42 to -38. Zero has no size to take a share of, so it gets 5 either way.
TEST_F(RangesTest, WidenRange) {
    struct Case {
        double v, low, high;
    } cases[] = {{0, -5, 5}, {200, 190, 210}, {-40, -42, -38}};
    for (const Case& c : cases) {
        double low = c.v, high = c.v;
        WidenRange(low, high);
        EXPECT_DOUBLE_EQ(low, c.low) << c.v;
        EXPECT_DOUBLE_EQ(high, c.high) << c.v;
    }
}

TEST_F(RangesTest, Extents) {
    // Without nodes the extents stay inverted, the minimum far above the maximum. The first real
    // point then replaces both, and code that reads the extents has to expect this state.
    UpdateNodeExtents();
    EXPECT_EQ(MapXMin, 1E20);
    EXPECT_EQ(MapXMax, -1E20);
    SetNetwork({"A", "B", "C"}, {}, {});
    NodeX(2) = -7.5;
    NodeY(3) = 100;
    UpdateNodeExtents();
    EXPECT_EQ(MapXMin, -7.5);
    // The nodes start at x = 10, 20 and 30. Moving node 2 to -7.5 sets the minimum, and node 3
    // still holds the maximum.
    EXPECT_EQ(MapXMax, 30);
    EXPECT_EQ(MapYMin, 20);
    EXPECT_EQ(MapYMax, 100);
    UpdateLinkExtents(0, 50);  // inside: nothing changes
    EXPECT_EQ(MapXMin, -7.5);
    EXPECT_EQ(MapYMax, 100);
    // A link point can widen the extents but does not shrink them. Here x moves the left edge and
    // y the top in one call, and the right edge stays.
    UpdateLinkExtents(-8, 101);
    EXPECT_EQ(MapXMin, -8);
    EXPECT_EQ(MapYMax, 101);
    EXPECT_EQ(MapXMax, 30);
}

// Fills the coordinate records from names in the given order, so record i holds names[i - 1] and
// has i as its X.
void SetCoordRecords(const std::vector<std::string>& names) {
    CoordRecordCount = int32_t(names.size());
    CoordRecords.ReDim(1, CoordRecordCount);
    for (int32_t i = 1; i <= CoordRecordCount; ++i) {
        CoordRecords(i).NodeName = names[std::size_t(i - 1)];
        CoordRecords(i).X = i;
    }
}

// The result is the number of the matching record, found without regard to case or outer blanks,
// and 0 means none.
TEST_F(RangesTest, CoordinatesOfNodesInFileOrder) {
    SetCoordRecords({"N1", "N2", "n3", "N4"});
    AppObject().Status = 1;
    EXPECT_EQ(CheckNodeCoordinates("n1"), 1);
    // Record 1 less 40 gives -39, so the stored position may lie below the first record, and code
    // that starts from it has to allow for that.
    EXPECT_EQ(CoordSearchPos, -39);  // a little before the record found
    EXPECT_EQ(CheckNodeCoordinates("N2"), 2);
    EXPECT_EQ(CheckNodeCoordinates(" N3 "), 3);
    EXPECT_EQ(CheckNodeCoordinates("N4"), 4);
    EXPECT_TRUE(AllNodesHaveCoordinates);
}

// With Status 1 a miss is quiet: the caller gets 0 and AllNodesHaveCoordinates turns false, but no
// message appears.
TEST_F(RangesTest, MissingNodeInAProjectIsLeftToTheCaller) {
    SetCoordRecords({"N1"});
    AppObject().Status = 1;
    ScopedRecordingUi ui;
    EXPECT_EQ(CheckNodeCoordinates("N9"), 0);
    EXPECT_FALSE(AllNodesHaveCoordinates);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(CheckNodeCoordinates("ABCDEFGHIJKLMNOPQ"), 0);  // longer than 16: never found
}

// With Status 2 the same miss also shows a warning, and the mouse pointer goes from the hourglass
// back to the default.
TEST_F(RangesTest, MissingNodeOfAResultsFileIsReported) {
    AppObject().Status = 2;
    AppObject().Name = "T";
    ScopedRecordingUi ui;
    ui.mousePointer = vbHourglass;
    EXPECT_EQ(CheckNodeCoordinates("N1"), 0);  // no records at all
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].prompt, Str(1677));
    EXPECT_EQ(ui.messages[0].style, vbExclamation);
    EXPECT_EQ(ui.messages[0].title, "T");
    EXPECT_EQ(ui.mousePointer, vbDefault);
}

TEST_F(RangesTest, CoordinatesInAnyOrderWithAndWithoutTheIndex) {
    std::vector<std::string> names;
    for (int i = 0; i < 3000; ++i) names.push_back("K" + std::to_string(i));
    // Reversed, K2999 is record 1 and Ki is record 3000 - i: K0 is record 3000 and K7 is record
    // 2993. Successive look-ups thus move backwards through the records.
    std::reverse(names.begin(), names.end());
    SetCoordRecords(names);
    AppObject().Status = 1;
    // The first pass runs before BuildCoordIndex and the second after it. Both must give the same
    // record numbers, and the same 0 for an absent name.
    for (bool indexed : {false, true}) {
        if (indexed) BuildCoordIndex();
        for (int i = 0; i < 3000; i += 7) {
            int32_t r = CheckNodeCoordinates("k" + std::to_string(i));
            ASSERT_EQ(r, 3000 - i) << i << (indexed ? " indexed" : "");
        }
        EXPECT_EQ(CheckNodeCoordinates("K3000"), 0);
    }
}

TEST_F(RangesTest, NodeClassLimits) {
    // The array holds a minimum and a maximum for one quantity after another, 14 node quantities
    // and then 6 for links. Node quantity q starts at 2q - 1 and link quantity q at 2q + 27, so
    // link quantity 2 is at 31 and 32.
    VArray<float> v(1, 40);
    v(1) = 0, v(2) = 40;      // node quantity 1
    v(3) = -5, v(4) = 40;     // node quantity 2: negative minimum
    v(25) = 10, v(26) = 50;   // node quantity 13: low taken as 0
    v(31) = -20, v(32) = 60;  // link quantity 2 (flow): classed by its size
    v(35) = 3, v(36) = 100;   // link quantity 4 (head loss)
    NodeAutoClassLimits(5, 15) = 123;
    // The range that is rounded ends three quarters of the way from the low to the high value: 0
    // and 40 give 0 to 30, and 0 and 50 give 0 to 37.5. The highest values then share the last
    // class.
    ComputeAutoClassLimits(v);
    // Quantity 1: 0 .. 30 rounds to 0 .. 35, nine steps of 35/9 accumulated.
    float previous = 0;
    for (int32_t c = 1; c <= 9; ++c) {
        // A limit is stored as a float and the next one is built on it, so the expected value
        // starts from the stored limit to follow the same rounding.
        float expected = float(double(previous) + 35.0 / 9);
        EXPECT_FLOAT_EQ(NodeAutoClassLimits(c, 1), expected) << c;
        previous = NodeAutoClassLimits(c, 1);
    }
    // Quantity 2: limit 1 is 0, limits 2 .. 9 are 1 .. 8 thirds of the rounded maximum
    // (0 .. 30 rounds to 0 .. 35).
    EXPECT_EQ(NodeAutoClassLimits(1, 2), 0);
    for (int32_t c = 2; c <= 9; ++c) EXPECT_NEAR(NodeAutoClassLimits(c, 2), (c - 1) * 35.0 / 3, 1e-4) << c;
    // Quantity 13: 0 .. 37.5 rounds to 0 .. 40.
    EXPECT_NEAR(NodeAutoClassLimits(9, 13), 40, 1e-4);
    EXPECT_EQ(NodeAutoClassLimits(5, 15), 123);  // quantity 15 keeps its limits
    // Link quantity 2: the links are classed by |flow|, so the limits span |flow|: from 0
    // when the flow runs both ways, else from the smallest size (0 .. 45 rounds to 0 .. 50).
    EXPECT_NEAR(LinkAutoClassLimits(1, 2), 50.0 / 9, 1e-4);
    struct FlowCase {
        float least, most;
        double low, high;  // the rounded range of |flow| the nine limits divide
    } flows[] = {{-20, 60, 0, 50}, {-60, -20, 20, 55}, {10, 60, 10, 50}, {-3111, 4000, 0, 3500}};
    // For -60 to -20 the sizes run from 20 to 60. Three quarters of that span ends at 50, and an
    // upper bound already on a multiple of the interval 5 gains one more, giving 20 to 55.
    for (const FlowCase& c : flows) {
        v(31) = c.least, v(32) = c.most;
        ComputeAutoClassLimits(v);
        for (int32_t k = 1; k <= 9; ++k)
            EXPECT_NEAR(LinkAutoClassLimits(k, 2), c.low + k * (c.high - c.low) / 9, 1e-3)
                << c.least << " " << k;
    }
    // Link quantity 4: steps of 2 from the rounded low.
    for (int32_t c = 1; c <= 9; ++c) EXPECT_FLOAT_EQ(LinkAutoClassLimits(c, 4), float(2 * c));
    // The 40 values hold no pair for link quantity 7, whose limits are simply the class numbers 1
    // to 9.
    for (int32_t c = 1; c <= 9; ++c) EXPECT_FLOAT_EQ(LinkAutoClassLimits(c, 7), float(c));
}

// InitMapParameter turns the user's choice into the number of the quantity to draw. Choices
// without an entry of their own fall back to node quantity 12 and link quantity 1, as 0 and 11 do
// for nodes.
TEST_F(RangesTest, MapParameters) {
    struct NodeCase {
        int32_t choice, parameter;
    } nodes[] = {{1, 12}, {2, 13}, {3, 10}, {4, 6},  {5, 7},  {6, 8},
                 {7, 14}, {8, 12}, {9, 15}, {0, 12}, {11, 12}};
    AppObject().Settings().Qualflag = 1;
    for (const NodeCase& c : nodes) {
        NodeParamChoice = c.choice;
        InitMapParameter();
        EXPECT_EQ(NodeMapParameter, c.parameter) << c.choice;
    }
    struct LinkCase {
        int32_t choice, parameter;
    } links[] = {{4, 2}, {5, 3}, {7, 6}, {8, 5}, {9, 7}, {1, 1}, {13, 1}, {27, 1}};
    for (const LinkCase& c : links) {
        LinkParamChoice = c.choice;
        InitMapParameter();
        EXPECT_EQ(LinkMapParameter, c.parameter) << c.choice;
    }
    EXPECT_EQ(LinkParamChoice, 27);
    AppObject().Settings().Qualflag = 0;
    // With Qualflag off, node choice 7 and link choice 27, left over from the loop above, are not
    // available. Both choices are themselves reset, to 1 and 21, before the quantity is derived,
    // so the caller's selection changes as well.
    NodeParamChoice = 7;
    InitMapParameter();
    EXPECT_EQ(NodeParamChoice, 1);
    EXPECT_EQ(LinkParamChoice, 21);
    EXPECT_EQ(NodeMapParameter, 12);

    // MapQualityParameter moves the link choice to the partner of the node choice. Node choice 8
    // takes its colours from links, so it leaves the link choice at 14.
    for (auto [node, link] : {std::pair{1, 21}, {7, 27}, {9, 35}}) {
        NodeParamChoice = node;
        LinkParamChoice = 14;
        MapQualityParameter();
        EXPECT_EQ(LinkParamChoice, link) << node;
    }
    NodeParamChoice = 8;
    LinkParamChoice = 14;
    MapQualityParameter();
    EXPECT_EQ(LinkParamChoice, 14);
}

// The tables start at 1000, 2000 and 3000, so a colour tells both its table and its class: 1003 is
// link class 3. Link classes begin at multiples of 10, node classes at whole numbers.
void SetLegends() {
    for (int32_t c = 0; c <= 9; ++c) {
        LinkLegendColors(c) = 1000 + c;
        NodeLegendColors(c) = 2000 + c;
        GreyLegendColors(c) = 3000 + c;
        for (int32_t q = 0; q <= 7; ++q) LinkClassLimits(c, q) = float(10 * c);
        for (int32_t q = 0; q <= 15; ++q) NodeClassLimits(c, q) = float(c);
    }
    SchemeNoClassColors(2) = 4242;
}

// Links are classed by the size of the value, so -10 lands in class 1 just as 10 does. Values from
// 90 upwards stay in class 9.
TEST_F(RangesTest, LinkColours) {
    SetNetwork({"A", "B"}, {}, {{"L1", kLinkPipe, "A", "B"}});
    SetLegends();
    LinkMapParameter = 2;
    struct Case {
        float value;
        int32_t colour;
    } cases[] = {{5, 1000}, {10, 1001}, {-10, 1001}, {89.9f, 1008}, {90, 1009}, {1e6f, 1009}};
    for (const Case& c : cases) {
        LinkMapValues(1) = c.value;
        EXPECT_EQ(GetLegendColor(1), c.colour) << c.value;  // a value on a limit starts its class
    }
    LinkStatMode = 2;
    // In statistics mode the value comes from the row of that mode, here row 2, instead of
    // LinkMapValues: 35 falls in class 3.
    LinkStatistics.ReDim(1, 3, 1, 1);
    LinkStatistics(2, 1) = 35;
    EXPECT_EQ(GetLegendColor(1), 1003);
    LinkParamChoice = 13;
    EXPECT_EQ(GetLegendColor(1), 3006);
    LinkParamChoice = 0;
    // Quantity 0 has no classes, so the link gets the single colour of the current scheme.
    LinkMapParameter = 0;
    MapColorScheme = 2;
    EXPECT_EQ(GetLegendColor(1), 4242);
}

TEST_F(RangesTest, NodeColours) {
    SetNetwork({"A", "B", "C"}, {}, {{"L1", kLinkPipe, "B", "A"}, {"L2", kLinkPipe, "A", "B"}});
    SetLegends();
    NodeMapValues.ReDim(1, 3);
    NodeMapValues(1) = -1;
    NodeMapValues(2) = 4.5f;
    NodeMapParameter = 12;
    AppObject().Status = 2;
    EXPECT_EQ(ColorElements(1), 2000);  // the value keeps its sign
    EXPECT_EQ(ColorElements(2), 2004);
    AppObject().Status = 1;  // a project without results: ground level for quantity 10, else 0
    EXPECT_EQ(ColorElements(2), 2000);
    NodeMapParameter = 10;
    NodeZ(2) = 7;
    EXPECT_EQ(ColorElements(2), 2007);

    NodeParamChoice = 8;  // like the first link
    LinkMapParameter = 1;
    LinkMapValues(1) = 25;
    LinkMapValues(2) = 75;
    // Entry 0 is unused and a 0 elsewhere means no link. L1 and L2 both join nodes 1 and 2, so
    // both nodes list link 1, and node 3 lists none.
    std::vector<int32_t> first = FirstLinkOfEachNode();
    EXPECT_EQ(first, (std::vector<int32_t>{0, 1, 1, 0}));
    const std::vector<int32_t>* tables[] = {nullptr, &first};
    // The table spares ColorElements a search through the links, and the colour must be the same
    // without it. Link 1 has the value 25 and gives 1002; taking link 2 with 75 would give 1007.
    for (const std::vector<int32_t>* table : tables) {
        EXPECT_EQ(ColorElements(1, table), 1002);
        EXPECT_EQ(ColorElements(2, table), 1002);
        EXPECT_EQ(ColorElements(3, table), 0);
    }
}

TEST_F(RangesTest, HasArrayValue) {
    // Blank entries are skipped. 6 and 4 are both 1 away from 5, and the earlier one is returned.
    EXPECT_EQ(HasArrayValue(5, {1.0, std::nullopt, 6.0, 4.0}), 6.0);  // first of equally near
    EXPECT_EQ(HasArrayValue(5, {}), std::nullopt);
    // A lone value at a distance of 2e10 is too far to count as the nearest, so the result is
    // empty.
    EXPECT_EQ(HasArrayValue(0, {2e10}), std::nullopt);
}

}  // namespace
}  // namespace pelmo
