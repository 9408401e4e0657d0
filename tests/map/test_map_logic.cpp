// Window-free rules of the map: classes, colours, widths, symbol geometry, scale bar,
// label lines and the annotation switches.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>

#include "map/draw_faults.h"
#include "map/map_test_util.h"
#include "model/local_cfg.h"
#include "model/run_errors.h"
#include "resources/string_table.h"
#include "shell/shell_state.h"
#include "shell/unit_labels.h"

namespace pelmo {
namespace {

// Shared fixture for the tests that touch the map's global state. The base set-up runs first, then
// the language offset and the map fixture are set again for each test, so values one test leaves
// in these globals do not decide the next. Offset 3000 selects the English texts that the label
// and caption tests compare with.
class MapLogicTest : public test::ModelTest {
protected:
    void SetUp() override {
        test::ModelTest::SetUp();
        LanguageOffset = 3000;
        test::SetMapFixture();
    }
};

TEST_F(MapLogicTest, LegendClassBoundariesAndColours) {
    // Nine limits, 10 to 90 for quantity 12, separate ten classes. A value equal to a limit
    // belongs to the class above it: 10 gives 2, and 90 passes all nine limits and gives 10.
    for (int32_t c = 1; c <= 9; ++c) NodeClassLimits(c, 12) = float(10 * c);
    struct Case {
        double value;
        int32_t cls;
    } cases[] = {{-1, 1},
                 {9.99, 1},
                 {10, 2},
                 {40, 5},
                 {89.9, 9},
                 {90, 10},
                 {1e9, 10},
                 // Taken at single precision: just below 10 in double precision rounds to 10.
                 {9.9999999999, 2}};
    for (const Case& c : cases) EXPECT_EQ(GetLegendClass(12, c.value), c.cls) << c.value;
    // With all limits at zero only the two outer classes can occur: -0.5 is below the first limit
    // and gives 1, while 0 reaches all nine and gives 10.
    for (int32_t c = 1; c <= 9; ++c) NodeClassLimits(c, 12) = 0;
    EXPECT_EQ(GetLegendClass(12, -0.5), 1);
    EXPECT_EQ(GetLegendClass(12, 0), 10);
}

TEST_F(MapLogicTest, LinkColoursUseTheAbsoluteValueAndTheFollowCodes) {
    LinkParamChoice = 4;
    LinkMapParameter = 2;
    for (int32_t c = 1; c <= 9; ++c) LinkClassLimits(c, 2) = float(c);
    // The absolute value 3.5 passes the limits 1, 2 and 3, which makes class 4. The colour array
    // counts from 0, so class 4 takes entry 3; without the absolute value -3.5 would fall in the
    // first class.
    LinkMapValues(1) = -3.5f;
    EXPECT_EQ(GetLegendColor(1), LinkLegendColors(3));
    // Choice 13 gives a fixed grey although the value and the limits of link 1 are still in place.
    LinkParamChoice = 13;
    EXPECT_EQ(GetLegendColor(1), 0x888888);
    // Parameter 0 means that no quantity is classed. The choice goes back to 4 as well, so that
    // the result comes from the missing parameter and not from the grey of choice 13.
    LinkMapParameter = 0;
    LinkParamChoice = 4;
    EXPECT_EQ(GetLegendColor(1), SchemeNoClassColors(MapColorScheme));

    // Pairs of a link choice and the node quantity that it follows. Choice 28 has none and must
    // give 0.
    const int32_t follow[][2] = {{21, 12}, {22, 13}, {23, 10}, {24, 6}, {25, 7},
                                 {26, 8},  {27, 14}, {35, 15}, {28, 0}};
    for (auto [choice, quantity] : follow) EXPECT_EQ(NodeQuantityForLinkChoice(choice), quantity) << choice;
    // MapQualityParameter takes no arguments and works on the shared choices: with node choice 9
    // it turns link choice 14 into 35, the code that follows quantity 15 in the table above.
    LinkParamChoice = 14;
    NodeParamChoice = 9;
    MapQualityParameter();
    EXPECT_EQ(LinkParamChoice, 35);
}

TEST_F(MapLogicTest, NodeClassSegmentsStepFromStartToEnd) {
    // Both ends are included and the direction is kept, so a falling pair counts down. Equal
    // classes still give one segment, not an empty list.
    EXPECT_EQ(NodeClassSegments(3, 6), (std::vector<int32_t>{3, 4, 5, 6}));
    EXPECT_EQ(NodeClassSegments(7, 2), (std::vector<int32_t>{7, 6, 5, 4, 3, 2}));
    EXPECT_EQ(NodeClassSegments(4, 4), (std::vector<int32_t>{4}));
}

TEST_F(MapLogicTest, NodeColourInProjectModeAndByTheFirstLink) {
    NodeMapParameter = 10;
    EXPECT_EQ(ColorElements(3), NodeLegendColors(3));  // ground level 3: class 4
    NodeMapParameter = 12;
    // The limits run from -4 to 4. The value 0 passes the five limits -4 to 0, which makes class 6
    // and therefore colour entry 5.
    for (int32_t c = 1; c <= 9; ++c) NodeClassLimits(c, 12) = float(c) - 5;
    EXPECT_EQ(ColorElements(3), NodeLegendColors(5));  // the value 0 in every other quantity
    // Choice 8 leaves the node's own value aside and colours it by a link, so the expected colour
    // is asked from GetLegendColor and not from the node colours.
    NodeParamChoice = 8;
    EXPECT_EQ(ColorElements(4), GetLegendColor(3));  // J4: first link "$V"
    EXPECT_EQ(ColorElements(5), 0);                  // "$$HID" touches no link
}

TEST_F(MapLogicTest, LinkWidthByDiameter) {
    // The expected widths fit floor(d / 50) + 2, held between 1 and 10: 300 gives 8, and 1000
    // stops at 10. The value -0.01 tells rounding down from cutting off: rounding down gives 1,
    // cutting off would give 2.
    const std::pair<float, int32_t> cases[] = {{300, 8},    {350, 9}, {0, 2},    {49.99f, 2},
                                               {-0.01f, 1}, {-51, 1}, {400, 10}, {1000, 10}};
    for (auto [d, w] : cases) {
        LinkDiameters(1) = d;
        EXPECT_EQ(GetLinkWidth(1), w) << d;
    }
}

TEST_F(MapLogicTest, SymbolPixelSizesForA768PixelScreen) {
    // The settings are not pixel counts themselves: node size 3 comes out as 2 pixels at this
    // screen height.
    NodeSymbolSize = 3;
    LinkLineWidth = 1;
    LinkSymbolSize = 5;
    const SymbolPixelSizes s = ComputeSymbolPixelSizes(768);
    EXPECT_EQ(s.node, 2);
    EXPECT_EQ(s.linkWidth, 1);
    EXPECT_EQ(s.arrow, 5);
    EXPECT_EQ(s.symbol, 3);
}

TEST(MapSymbolTest, VertexListsOfAHorizontalLink) {
    // Link from left to right: dir = (2, 0), u = (1, 0), w = (0, -1).
    const PixelPoint m{100, 50};
    // The direction has length 2 but only its unit vector counts. With size 3 the far corners lie
    // 2 x 3 = 6 behind m and 6 to each side. The comparison also fixes the order of the vertices.
    EXPECT_EQ(CheckValvePolygon(m, 2, 0, 3), (std::vector<PixelPoint>{{100, 50}, {94, 56}, {94, 44}}));
    // The pump is not centred on m: along the link it runs from one size behind (97) to three
    // sizes ahead (109), and it is one size wide to each side.
    EXPECT_EQ(PumpPolygon(m, 2, 0, 3), (std::vector<PixelPoint>{{97, 53}, {109, 53}, {109, 47}, {97, 47}}));
    // Two triangles meet with their tips at m, one ahead and one behind, each 6 long and 6 to each
    // side.
    const auto valve = ValvePolygons(m, 2, 0, 3);
    EXPECT_EQ(valve[0], (std::vector<PixelPoint>{{100, 50}, {106, 56}, {106, 44}}));
    EXPECT_EQ(valve[1], (std::vector<PixelPoint>{{100, 50}, {94, 44}, {94, 56}}));
    const auto bar = BarEnds(m, 2, 0, 3);
    EXPECT_EQ(bar[0], (PixelPoint{100, 56}));
    EXPECT_EQ(bar[1], (PixelPoint{100, 44}));
    // Flow to the right in map units: arrow tip at m, barbs behind (to the left).
    const auto arrow = FlowArrowPolygon(m, 2, 0, 5);
    EXPECT_EQ(arrow[0], m);
    EXPECT_EQ(arrow[1], (PixelPoint{90, 45}));
    EXPECT_EQ(arrow[2], (PixelPoint{94.5, 50}));
    EXPECT_EQ(arrow[3], (PixelPoint{90, 55}));
}

TEST(MapSymbolTest, StatusMarkStrokesCrossTheLinkAt45Degrees) {
    const auto ends = StatusMarkEnds({0, 0}, 2, 0, 3);
    // Only the length and the slope of each arm are checked, so the order of the ends is left
    // open.
    for (const PixelPoint& e : ends) {
        EXPECT_NEAR(std::hypot(e.x, e.y), 2 * 3, 1e-9);  // each arm 2 x size, so a stroke 4 x size
        EXPECT_NEAR(std::fabs(e.x), std::fabs(e.y), 1e-9);
    }
}

TEST(MapScaleBarTest, LengthsAndLabels) {
    struct Case {
        double width, length;
        // The bar takes a round length near a quarter of the width: 1000 has the quarter 250 and
        // gives 200, 1.6E7 has 4E6 and gives 5E6. The label may be coarser than the bar, as 1.5 is
        // written "2 m". From 1E15 on the label changes to powers of ten. Length 0 stands for no
        // bar, as for a tiny, infinite or undefined width.
        const char* label;
    } cases[] = {{400, 100, "100 m"},
                 {5, 1, "1 m"},
                 {6, 1.5, "2 m"},
                 {0.2, 0.05, "5 cm"},
                 {1000, 200, "200 m"},
                 {20000, 5000, "5,000 m"},
                 {0.02, 0, ""},
                 // Beyond the table's 50 km: round lengths near a quarter of the view.
                 {200000, 50000, "50,000 m"},
                 {800000, 200000, "200,000 m"},
                 {1.6E7, 5E6, "5,000,000 m"},
                 {4.1E8, 1E8, "100,000,000 m"},
                 {1E12, 2E11, "200,000,000,000 m"},
                 // Coordinates as large as a reader takes (9E29): the leading digit and its power.
                 {4E14, 1E14, "100,000,000,000,000 m"},
                 {4E15, 1E15, "1E+15 m"},
                 {1.8E30, 5E29, "5E+29 m"},
                 {1E300, 2E299, "2E+299 m"},
                 {std::numeric_limits<double>::infinity(), 0, ""},
                 {std::numeric_limits<double>::quiet_NaN(), 0, ""}};
    for (const Case& c : cases) {
        const double l = ScaleBarLength(c.width);
        // The tolerance is relative above length 1 and absolute below it, so that 2E299 and 0.05
        // can share one check.
        EXPECT_NEAR(l, c.length, 1e-6 * std::max(1.0, c.length)) << c.width;
        if (l > 0) {
            EXPECT_EQ(ScaleBarLabel(l), c.label) << c.width;
        }
    }
}

TEST(MapScaleBarTest, TheBarSpansAboutAQuarterOfAnyViewAndItsLabelStaysInside) {
    // The width grows by a factor, so every order of magnitude is visited several times with
    // different leading digits. The start lies above 0.02, where no bar is given.
    for (double width = 0.05; width < 1E300; width *= 1.37) {
        const double l = ScaleBarLength(width);
        EXPECT_GE(l, width / 8) << width;
        EXPECT_LE(l, width / 2) << width;
    }
    struct Case {
        const char* what;
        double xmin, xmax, tw;
    } cases[] = {
        {"a label narrower than the bar stands centred over it", 0, 400, 20},
        {"a label wider than the bar ends at the bar's right end", 0, 400, 300},
        {"a label wider than the view starts at its left edge", 0, 400, 500},
        {"on large coordinates", 4.0E8, 4.16E8, 1.2E6},
    };
    for (const Case& c : cases) {
        const ScaleBarPlace p = PlaceScaleBar(c.xmin, c.xmax, 0, 300, c.tw, 10);
        ASSERT_GT(p.length, 0) << c.what;
        EXPECT_NEAR(p.xr - p.x0, p.length, 1e-6 * p.length) << c.what;
        EXPECT_NEAR(p.y0, 3, 1e-9) << c.what;
        EXPECT_NEAR(p.y1, 6, 1e-9) << c.what;
        EXPECT_GE(p.tx, c.xmin) << c.what;
        // The label is counted a quarter wider than its measured width. Where even that fits left
        // of the bar's end, it must not pass that end. Width 500 counts as 625 in a view of 400,
        // so there only the left edge is checked.
        if (1.25 * c.tw <= p.xr - c.xmin) {
            EXPECT_LE(p.tx + 1.25 * c.tw, p.xr) << c.what;
        }
        // Centring is required only for a label of at most half the bar: 20 against a bar of 100,
        // or 1.2E6 against 5E6. The tolerance grows with the coordinates, because rounding does
        // too.
        if (c.tw <= p.length / 2) {
            EXPECT_NEAR(p.tx + c.tw / 2, (p.x0 + p.xr) / 2, 1e-9 * c.xmax) << c.what;
        }
        EXPECT_NEAR(p.yt, 6 + 15, 1e-9) << c.what;
    }
}

// Stands in for a results file: the answer depends on the quantity only, so each element at each
// time has the same values and each expected label can be traced to one entry here.
class FakeResults : public LabelValueSource {
public:
    bool LinkResult(int32_t, int32_t q, float& v) override {
        // Valid quantities are 0 to 5. The flow is negative and has a decimal, so that a label can
        // show that the sign is dropped and the decimals setting is used.
        const float values[6] = {0, 150, -12.4f, velocity, 0, 3.5f};
        v = values[q];
        return true;
    }
    bool NodeResult(int32_t, int32_t q, float& v) override {
        // Valid quantities are 0 to 14; the label test reads 2.5, 80 and 55 from here.
        const float values[15] = {0, 0, 0, 0, 0, 0, 0, 2.5f, 80, 0, 4, 0, 30, 34, 55};
        v = values[q];
        return true;
    }
    // Open to the tests, which set it to zero for a standing link and to a power for a pump.
    float velocity = 0.5f;
};

TEST_F(MapLogicTest, LinkLabelLinesInWritingOrder) {
    FakeResults fake;
    // Each bit asks for one line, but the lines follow a fixed order and not that of the bits:
    // 0x0004 is the flow, which comes fourth.
    LinkInfoFlags(1) = 0x0200 | 0x0004 | 0x0010 | 0x0020 | 0x0400;
    LinkLengths(1) = 1800;
    LinkParamDecimals.ReDim(0, 7);
    for (int16_t& d : LinkParamDecimals.Storage()) d = 2;
    LinkParamDecimals(4) = 0;  // flow without decimals
    AppObject().Status = 1;
    EXPECT_EQ(LinkLabelLines(1, fake), (std::vector<std::string>{"P1", "L=1800.00", "D=101.00"}));
    // With results loaded the diameter comes from them, 150 in place of the project's 101. The age
    // is length over velocity: 1800 / 0.5 = 3600 seconds, written 01:00.
    AppObject().Status = 2;
    EXPECT_EQ(LinkLabelLines(1, fake),
              (std::vector<std::string>{"P1", "L=1800.00", "D=150.00", "Q=12", "Age=01:00"}));
    // A standing link has no age line, and the others stay.
    fake.velocity = 0;
    EXPECT_EQ(LinkLabelLines(1, fake), (std::vector<std::string>{"P1", "L=1800.00", "D=150.00", "Q=12"}));
    // "RF at " only where the flow ran both ways.
    LinkInfoFlags(1) = 0x0800;
    ReverseFlowLinks.ReDim(1, 2, 1, LinkCount);
    // The entries 1 and 3 give no line. Raising the first to 3 below is the only change needed to
    // make it appear.
    ReverseFlowLinks(1, 1) = 1;
    ReverseFlowLinks(2, 1) = 3;
    ResultTimeUnit = 2;
    SetTimeUnitNames();
    EXPECT_TRUE(LinkLabelLines(1, fake).empty());
    ReverseFlowLinks(1, 1) = 3;
    EXPECT_EQ(LinkLabelLines(1, fake), (std::vector<std::string>{"RF at 03:00"}));
    // A pump's velocity block holds its power: neither a velocity nor a travel time.
    const int32_t pump = FindLinkIndex("PU");
    LinkInfoFlags(pump) = 0x0004 | 0x0040 | 0x0400;
    fake.velocity = 215.1f;
    EXPECT_EQ(LinkLabelLines(pump, fake), (std::vector<std::string>{"Q=12"}));
    // The same number on a pipe is a velocity and is written, which shows that the kind of link
    // decides and not the value.
    LinkInfoFlags(1) = 0x0040;
    EXPECT_EQ(LinkLabelLines(1, fake), (std::vector<std::string>{"v=215.10"}));
}

TEST_F(MapLogicTest, NodeLabelLinesInWritingOrder) {
    FakeResults fake;
    // The comma stays the decimal sign while this object lives, that is to the end of the test.
    test::ScopedRegional comma(test::CommaSymbols());
    NodeInfoFlags(2) = 0x0001 | 0x0004 | 0x0040 | 0x1000 | 0x2000 | 0x0800 | 0x0080;
    AppObject().Status = 2;
    AppObject().Settings().Qualflag = 3;
    EXPECT_EQ(NodeLabelLines(2, fake),
              (std::vector<std::string>{"J2", "x=90,00", "y=10,00", "Demand=0,00", "Calc.cons.=2,50",
                                        "Demand%=80,00", "%=55,00"}));
    // With only a project loaded the items that need results are left out.
    AppObject().Status = 1;
    // Bit 0x0020 gives the H line from the project. Bit 0x0040 needs results, so it adds no line
    // and raises no error.
    NodeInfoFlags(2) = 0x0001 | 0x0020 | 0x0040;
    EXPECT_EQ(NodeLabelLines(2, fake), (std::vector<std::string>{"J2", "H=2,00"}));
}

TEST_F(MapLogicTest, AnnotationSwitchesAndTheFullRedrawRequest) {
    FullRedrawNeeded = false;
    // The first argument is the bit, the second the entry of MapOptionFlags that remembers the
    // switch. Each call turns that entry over and brings all nodes in line with it.
    SetAllNodesInfoFlag(0x0001, 0);  // names on: nothing to remove
    EXPECT_FALSE(FullRedrawNeeded);
    EXPECT_EQ(MapOptionFlags(0), 1);
    for (int32_t i = 1; i <= NodeCount; ++i) EXPECT_EQ(NodeInfoFlags(i), 1);
    SetAllNodesInfoFlag(0x0001, 0);  // names off: the picture must be cleared
    EXPECT_TRUE(FullRedrawNeeded);
    EXPECT_EQ(MapOptionFlags(0), 0);
    for (int32_t i = 1; i <= NodeCount; ++i) EXPECT_EQ(NodeInfoFlags(i), 0);

    // Labels on element 3 only: a switch must still ask for a full redraw.
    FullRedrawNeeded = false;
    NodeInfoFlags(3) = 0x0004;
    CheckRedrawNeeded(false, -1);
    EXPECT_TRUE(FullRedrawNeeded);

    // An entry that is neither 0 nor 1 sets the bit and becomes 0.
    MapOptionFlags(9) = 5;
    SetAllLinksInfoFlag(0x0004, 9);
    EXPECT_EQ(LinkInfoFlags(1) & 0x0004, 0x0004);
    EXPECT_EQ(MapOptionFlags(9), 0);
}

TEST_F(MapLogicTest, ParameterNameLists) {
    AppObject().Status = 1;
    AppObject().Settings().Qualflag = 0;
    HeadLossFormula = 1;
    SetTxtParams();
    // The second call proves that the lists are built anew: if names were appended, the sizes
    // below would double.
    SetTxtParams();
    EXPECT_EQ(NodeVarList.size(), 14u);
    EXPECT_EQ(NodeVarList[12], "Head +GL");
    EXPECT_EQ(LinkVarList.size(), 7u);
    EXPECT_EQ(LinkVarList2.size(), 12u);
    EXPECT_EQ(LinkVarList2[4], "k value");
    AppObject().Settings().Qualflag = 3;
    // Quality mode 3 puts the name of the traced node, here node 2, in the last entry, so the
    // lists must be rebuilt after a change of node or mode.
    TraceNodeIndex = 2;
    HeadLossFormula = 7;
    SetTxtParams();
    EXPECT_EQ(NodeVarList.back(), "Trace J2");
    EXPECT_EQ(LinkVarList2.size(), 11u);
}

TEST_F(MapLogicTest, StatisticsCaptionInBothLanguages) {
    NodeStatMode = 2;
    LinkStatMode = 0;
    InitStatisticNames();
    EXPECT_EQ(StatisticsCaption(),
              "Statistical mode: node = " + StatisticNames(2) + ", pipe = " + StatisticNames(0));
    // The language is looked up when the caption is made, so changing the offset is enough. It is
    // put back afterwards because it is shared by the whole program.
    LanguageOffset = 0;
    EXPECT_EQ(StatisticsCaption().substr(0, 18), "Statistische modus");
    LanguageOffset = 3000;
}

TEST_F(MapLogicTest, MapSettingsOfTheConfiguration) {
    ReadMapSettings();  // no file: the defaults
    EXPECT_EQ(LinkSymbolSize, 5);
    EXPECT_EQ(NodeSymbolSize, 3);
    EXPECT_EQ(LinkLineWidth, 1);
    EXPECT_EQ(MapColorScheme, 2);
    EXPECT_FALSE(DynamicLineWidth);
    EXPECT_EQ(MapOptionFlags(34), 1);
    // The entries mix valid values with a text where a number is expected and a scheme out of
    // range. "True" and "1" both switch an option on.
    const std::pair<const char*, const char*> keys[] = {
        {"SymbolSize", "7"},         {"NodeSize", "x"},
        {"Backcolor", "5"},          {"Dynamic Linewidth", "1"},
        {"DLWArrayLinewidth3", "9"}, {"DLWArrayDiameter3", "120"},
        {"Show Valve Symbol", "0"},  {"Show Demand Nodes", "True"},
        {"Show Virtual Pipes", "1"}, {"LinkOutputPar", "5"}};
    for (auto [key, value] : keys) WriteLocalCfg("Map settings", key, value, "pelmo.cfg");
    ReadMapSettings();
    EXPECT_EQ(LinkSymbolSize, 7);
    EXPECT_EQ(NodeSymbolSize, 3);  // not a number: told, and the default kept
    EXPECT_EQ(MapColorScheme, 2);  // 5 is no scheme: unchanged
    EXPECT_TRUE(DynamicLineWidth);
    EXPECT_EQ(LineWidthClasses(3).LineWidth, 9);
    EXPECT_EQ(LineWidthClasses(3).DiameterLimit, 120);
    // Class 4 has no entry in the file and keeps its default, so one class can be configured
    // without the others.
    EXPECT_EQ(LineWidthClasses(4).DiameterLimit, 150);
    EXPECT_EQ(MapOptionFlags(34), 0);
    EXPECT_TRUE(ShowDemandNodes);
    EXPECT_TRUE(ShowAuxiliaryElements);
    EXPECT_EQ(LinkOutputParam, 5);
    // The file must go, because the first read of this test expects none. With the error code a
    // failed removal does not throw.
    std::error_code ec;
    std::filesystem::remove(std::filesystem::path(GetLocalAppDir()) / "pelmo.cfg", ec);
}

TEST_F(MapLogicTest, StartUpDefaultsKeepTheConfiguredEntries) {
    // The value 7 marks each entry, so that an entry left alone can be told from one set to 0 or
    // 1. Entry 34, which the configuration also fills, is among the four that are kept.
    for (int32_t i = 0; i <= 36; ++i) MapOptionFlags(i) = 7;
    InitMapDefaults();
    for (int32_t i = 0; i <= 36; ++i) {
        const int32_t expected = (i == 19 || i == 33 || i == 34 || i == 36) ? 7 : i == 17 ? 1 : 0;
        EXPECT_EQ(MapOptionFlags(i), expected) << i;
    }
    // These sizes differ from the 5 and 3 that ReadMapSettings gives without a file, so calling
    // InitMapDefaults after it would overwrite the configured sizes.
    EXPECT_EQ(LinkSymbolSize, 0);
    EXPECT_EQ(NodeSymbolSize, 1);
    EXPECT_EQ(LinkLineWidth, 1);
    EXPECT_EQ(HighlightStyle, 1);
    // Cleared first, so that the true below can come only from InitDefaultColors.
    ResetLegendLimits = false;
    InitDefaultColors();
    EXPECT_TRUE(ResetLegendLimits);
}

// DrawStep runs one step, catches what it throws and returns false, so one failing element does
// not stop the drawing. Failures that drawing can expect are passed over silently; others are
// counted and their text is kept.
TEST(DrawStepTest, WhatDrawingMayMeetIsSkippedAndAFaultIsCounted) {
    struct Case {
        const char* what;
        std::function<void()> step;
        bool fault;
    };
    const Case cases[] = {
        {"the results file ended", [] { throw RunTimeError(62, "Input past end of file"); }, false},
        {"the results file went", [] { throw RunTimeError(53, "File not found"); }, false},
        {"a number too large to draw", [] { throw std::overflow_error("Overflow"); }, false},
        {"a quantity or element out of range", [] { throw RunTimeError(9, "Subscript out of range"); }, true},
        {"an array index out of range", [] { VArray<int32_t>(1, 2)(3); }, true},
        {"any other failure", [] { throw std::runtime_error("broken"); }, true},
    };
    for (const Case& c : cases) {
        // The count is shared and adds up, so it is cleared for each case; otherwise the expected
        // 0 or 1 would depend on the cases before.
        ResetDrawFaults();
        bool after = false;
        EXPECT_FALSE(DrawStep(c.step)) << c.what;
        DrawStep([&] { after = true; });
        EXPECT_TRUE(after) << c.what;  // the pass goes on
        EXPECT_EQ(DrawFaultCount(), c.fault ? 1 : 0) << c.what;
        if (c.fault) {
            // The kept text names the source file followed by a colon, so a fault can be traced to
            // its place.
            EXPECT_NE(LastDrawFault().find("test_map_logic.cpp:"), std::string::npos) << LastDrawFault();
        }
    }
    ResetDrawFaults();
}

}  // namespace
}  // namespace pelmo
