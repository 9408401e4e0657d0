// Drawing whole graphs on a recording surface: legends by kind, series styles, the absolute
// values, the extra data set, the band background, and what the drawing leaves behind.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <utility>

#include "graphs/graph_drawing.h"
#include "graphs/graph_test_util.h"
#include "graphs/graph_text.h"
#include "graphs/plot_funcs.h"
#include "graphs/recording_target.h"
#include "model/model_state.h"
#include "model/model_test_util.h"
#include "shell/shell_state.h"

namespace pelmo {
namespace {

using test::RecordingTarget;

class GraphDrawingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetModelState();
        ResetShellState();
        LanguageOffset = 3000;
        SetRegional(test::PointSymbols());
        SetTimeUnitNames();
    }
    // Series s at the value s (negated when asked).
    static GraphData Series(int32_t kind, int32_t series, bool negative = false) {
        return test::SeriesGraph(kind, series,
                                 [negative](int32_t s) { return negative ? -float(s) : float(s); });
    }
    // Lines of a series: those of its colour, width and style outside the frame and ticks.
    static int SeriesLines(const RecordingTarget& t, int32_t colour, int32_t width, int32_t style) {
        int n = 0;
        for (const auto& l : t.lines)
            if (l.color == PaletteColor(colour) && l.width == width && l.style == style && l.x2 - l.x1 > 200)
                ++n;
        return n;
    }
};

TEST_F(GraphDrawingTest, CurveGraphHasNoLegendAndABlueCurve) {
    GraphData g = Series(kGraphCurve, 0);
    g.XValues.ReDim(1, 3);
    g.YValues.ReDim(1, 3);
    g.PointCount = 3;
    for (int32_t j = 1; j <= 3; ++j) {
        g.XValues(j) = float(j) * 100;
        g.YValues(j) = 50 - float(j) * 10;
    }
    g.Xaxis.Max = 300;
    g.Xaxis.Interval = 100;
    g.YMin = 20;
    g.YMax = 40;
    g.XMin = 0;
    g.XMax = 300;
    RecordingTarget t;
    DrawGraph(g, t, false);
    EXPECT_FALSE(t.HasText("Legend"));
    // Drawn again and again, an automatic scale stays where it was rounded to.
    g.Xaxis.AutomaticScale = true;
    DrawGraph(g, t, false);
    const double xmax = g.Xaxis.Max, ymax = g.Yaxis.Max;
    for (int i = 0; i < 3; ++i) DrawGraph(g, t, false);
    EXPECT_EQ(g.Xaxis.Max, xmax);
    EXPECT_EQ(g.Yaxis.Max, ymax);
    t.Reset();
    DrawGraph(g, t, false);
    EXPECT_FALSE(t.HasText("min"));
    EXPECT_EQ(SeriesLines(t, 1, 2, kStyleSolid), 2);
}

TEST_F(GraphDrawingTest, EverySeriesIsDrawnInALookOfItsOwnAndTheLegendSaysWhatItHasNoRoomFor) {
    // Twenty pipes on a tall picture: twenty lines, each in a colour and style of its own
    // (never white), and twenty legend rows with their samples.
    RecordingTarget tall(9000, 12000);
    GraphData pipes = Series(kGraphLinkSeries, 20);
    DrawGraph(pipes, tall, false);
    EXPECT_TRUE(tall.HasText("Pipe"));
    std::set<std::pair<int32_t, int32_t>> looks;
    for (int32_t s = 1; s <= 20; ++s) {
        const SeriesLook look = SeriesLookOf(s);
        EXPECT_GE(SeriesLines(tall, look.colour, 2, look.style), 1) << s;
        looks.insert({look.colour, look.style});
        EXPECT_TRUE(tall.HasText(FixedField("N" + std::to_string(s), 16))) << s;
    }
    EXPECT_EQ(looks.size(), 20u);
    EXPECT_TRUE(tall.LinesOfColor(PaletteColor(15)).empty());
    int samples = 0;
    for (const auto& l : tall.lines)
        if (std::fabs(l.x1 - 1010) < 1E-6 && std::fabs(l.x2 - 1110) < 1E-6) ++samples;
    EXPECT_EQ(samples, 20);
    EXPECT_TRUE(tall.TextsOf("and 1 more").empty());

    // On a low picture every node is still drawn; the rows that fit end with one that tells
    // how many more the graph holds.
    RecordingTarget low(9000, 6000);
    GraphData nodes = Series(kGraphNodeSeries, 20);
    DrawGraph(nodes, low, false);
    EXPECT_TRUE(low.HasText("node"));
    for (int32_t s = 1; s <= 20; ++s) {
        const SeriesLook look = SeriesLookOf(s);
        EXPECT_GE(SeriesLines(low, look.colour, 2, look.style), 1) << s;
    }
    int rows = 0;
    for (int32_t s = 1; s <= 20; ++s) rows += low.HasText(FixedField("N" + std::to_string(s), 16)) ? 1 : 0;
    ASSERT_LT(rows, 20);
    EXPECT_TRUE(low.HasText("and " + std::to_string(20 - rows) + " more")) << rows;
}

TEST_F(GraphDrawingTest, SeriesLooksAndTheLegendsDigits) {
    struct Look {
        int32_t series, colour, style;
        bool inColour;
    };
    for (const Look& c :
         {Look{1, 1, kStyleSolid, true}, Look{14, 14, kStyleSolid, true}, Look{15, 1, kStyleDash, true},
          Look{29, 1, kStyleDot, true}, Look{70, 14, kStyleDashDotDot, true}, Look{71, 1, kStyleSolid, true},
          Look{1, 1, kStyleSolid, false}, Look{5, 1, kStyleDashDotDot, false},
          Look{6, 1, kStyleSolid, false}}) {
        const SeriesLook look = SeriesLookOf(c.series, c.inColour);
        EXPECT_EQ(look.colour, c.colour) << c.series;
        EXPECT_EQ(look.style, c.style) << c.series;
    }
    // The smallest change of a series shows with two digits: 28.21 .. 28.43 is no 28.2 .. 28.4.
    struct Digits {
        float low, high;
        const char* format;
    };
    for (const Digits& c : {Digits{28.21f, 28.43f, "0.00"}, Digits{10, 25, "0.0"}, Digits{1, 1, "0.0"},
                            Digits{0.5f, 0.503f, "0.0000"}, Digits{0, 1E-9f, "0.000000"}}) {
        GraphData g = Series(kGraphNodeSeries, 2);
        g.SeriesMin(1) = c.low;
        g.SeriesMax(1) = c.high;
        EXPECT_EQ(LegendNumberFormat(g), c.format) << c.low << " " << c.high;
    }
    GraphData g = Series(kGraphNodeSeries, 1);
    g.SeriesValues(1, 1) = g.SeriesMin(1) = g.YMin = 28.21f;
    g.SeriesValues(1, 5) = g.SeriesMax(1) = g.YMax = 28.43f;
    RecordingTarget t;
    DrawGraph(g, t, false);
    EXPECT_TRUE(t.HasText("28.21"));
    EXPECT_TRUE(t.HasText("28.43"));
}

TEST_F(GraphDrawingTest, SingleTankDrawsItsLevelsDashedAndBlack) {
    GraphData g = Series(kGraphNodeSeries, 3);
    g.SelectedItems = {1};
    g.ItemNames = {"R1"};
    g.SingleTank = true;
    RecordingTarget t;
    DrawGraph(g, t, false);
    EXPECT_EQ(SeriesLines(t, 1, 2, kStyleSolid), 4);
    EXPECT_EQ(SeriesLines(t, 0, 1, kStyleDash), 8);
    // One legend row: the tank itself.
    EXPECT_TRUE(t.HasText(FixedField("R1", 16)));
    EXPECT_EQ(t.TextsOf("1.0").size(), 2u);
    EXPECT_TRUE(t.TextsOf("2.0").empty());

    // A fixed-head reservoir: every series solid in its own colour.
    g.SingleTank = false;
    t.Reset();
    DrawGraph(g, t, false);
    for (int32_t s = 1; s <= 3; ++s) EXPECT_EQ(SeriesLines(t, s, 2, kStyleSolid), 4) << s;
}

TEST_F(GraphDrawingTest, AbsoluteValuesOnAnAutomaticAndAFixedScale) {
    GraphData g = Series(kGraphLinkSeries, 2, true);  // -1 and -2
    RecordingTarget t;
    DrawGraph(g, t, true);
    EXPECT_EQ(g.Yaxis.Min, 0);
    EXPECT_GE(g.Yaxis.Max, 2);
    // The series lie above the axis; the legend keeps the signed values.
    for (const auto& l : t.LinesOfColor(PaletteColor(2)))
        if (l.width == 2 && l.x2 - l.x1 > 200) {
            EXPECT_GT(l.y1, 0);
        }
    EXPECT_TRUE(t.HasText("-2.0"));

    g.Yaxis.AutomaticScale = false;
    g.Yaxis.Min = -5;
    g.Yaxis.Max = 5;
    g.Yaxis.Interval = 5;
    t.Reset();
    DrawGraph(g, t, true);
    EXPECT_EQ(g.Yaxis.Min, -5);
    EXPECT_EQ(g.Yaxis.Max, 5);
}

TEST_F(GraphDrawingTest, ExtraDataSetWidensOnlyAnAutomaticScale) {
    GraphData g = Series(kGraphNodeSeries, 1);
    g.DataFileLoaded = true;
    g.DataPointCount = 2;
    g.DataX.ReDim(0, 2);
    g.DataY.ReDim(0, 2);
    g.DataX(1) = 1, g.DataY(1) = -3;
    g.DataX(2) = 2, g.DataY(2) = 9;
    g.DataYMin = -3;
    g.DataYMax = 9;
    RecordingTarget t;
    DrawGraph(g, t, false);
    EXPECT_LE(g.Yaxis.Min, -3);
    EXPECT_GE(g.Yaxis.Max, 9);
    const auto marks = t.TextsOf("x");
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_TRUE(marks[0].font.bold);

    g.Yaxis.AutomaticScale = false;
    g.Yaxis.Min = 0;
    g.Yaxis.Max = 5;
    t.Reset();
    DrawGraph(g, t, false);
    EXPECT_EQ(g.Yaxis.Max, 5);
    EXPECT_TRUE(t.TextsOf("x").empty());  // both points lie outside the fixed range
}

TEST_F(GraphDrawingTest, DemandLegendWithTotals) {
    GraphData g = Series(kGraphDemand, 2);
    g.SelectedItems = {1};
    g.ItemNames = {"J1"};
    g.SeriesTotals(1) = 48;
    g.SeriesTotals(2) = 36.04f;
    g.SeriesTotals(3) = 75.08f;
    RecordingTarget t;
    DrawGraph(g, t, false);
    EXPECT_TRUE(t.HasText("demand"));
    for (const char* label : {"entered", "calc.", "total entered", "total calculated", "% Supplied"})
        EXPECT_TRUE(t.HasText(FixedField(label, 16))) << label;
    for (const char* value : {"48.0", "36.0", "75.1"}) EXPECT_TRUE(t.HasText(value)) << value;
}

TEST_F(GraphDrawingTest, GradientBackgroundAndWhatTheDrawingRestores) {
    GraphData g = Series(kGraphNodeSeries, 1);
    RecordingTarget t(9000, 6000);
    t.Font = PlotFont{"MS Sans Serif", 8.25, true};
    GraphKind = 4;
    EXPECT_EQ(DrawGraph(g, t, false), kGraphWhite);
    EXPECT_TRUE(t.fills.empty());
    EXPECT_EQ(GraphKind, 4);
    EXPECT_EQ(t.Font.name, "MS Sans Serif");
    EXPECT_EQ(t.Font.size, 8);
    EXPECT_TRUE(t.Font.bold);
    // The legend is written in Arial 7.
    ASSERT_TRUE(t.HasText("Legend"));
    EXPECT_EQ(t.TextsOf("Legend")[0].font.name, "Arial");
    EXPECT_EQ(t.TextsOf("Legend")[0].font.size, 7);

    g.GradientBackground = true;
    t.Reset();
    EXPECT_EQ(DrawGraph(g, t, false), kGraphPaleYellow);
    ASSERT_FALSE(t.fills.empty());
    // From white at the top to about blue 200 at the bottom, across the whole picture.
    EXPECT_EQ(t.fills.front().color, 0xFFFFFF);
    EXPECT_NEAR(double((t.fills.back().color >> 16) & 0xFF), 200, 1.5);
    EXPECT_EQ(t.fills.front().y1, -1);
    EXPECT_GE(t.fills.back().y2, 6000);
    for (std::size_t i = 1; i < t.fills.size(); ++i) EXPECT_LE(t.fills[i].y1, t.fills[i - 1].y2);
}

TEST_F(GraphDrawingTest, GraphWithoutSeriesOrWithItsElementsGoneStillDraws) {
    // Elements but no prepared series (the results file was missing).
    GraphData empty = Series(kGraphNodeSeries, 0);
    empty.SelectedItems = {1, 2};
    empty.ItemNames = {"J1", "J2"};
    RecordingTarget t;
    DrawGraph(empty, t, false);
    EXPECT_TRUE(t.HasText("Legend"));
    EXPECT_FALSE(t.HasText(FixedField("J1", 16)));

    // The network emptied after the graph was prepared: the legend keeps its names.
    GraphData g = Series(kGraphLinkSeries, 2);
    ResetModelState();
    t.Reset();
    DrawGraph(g, t, false);
    EXPECT_TRUE(t.HasText(FixedField("N2", 16)));
}

}  // namespace
}  // namespace pelmo
