// Axis rounding, the tick loop, clipping, markers and the layouts of the screen and the
// printed page, drawn on a recording surface.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "graphs/axis_scale.h"
#include "graphs/graph_text.h"
#include "graphs/plot_funcs.h"
#include "graphs/recording_target.h"
#include "model/model_state.h"
#include "model/model_test_util.h"
#include "shell/shell_state.h"

namespace pelmo {
namespace {

using test::CommaSymbols;
using test::PointSymbols;
using test::RecordingTarget;
using test::ScopedRegional;

class PlotTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetModelState();
        ResetShellState();
        LanguageOffset = 3000;
        ResultTimeUnit = 2;
        SetTimeUnitNames();
        GraphKind = 7;
        Plot() = PlotState();
    }
    void TearDown() override { GraphKind = 0; }
    static CGraphAxis Axis(double min, double max, double interval, int32_t type = 1, bool grid = false) {
        CGraphAxis a;
        a.Min = min;
        a.Max = max;
        a.Interval = interval;
        a.AxisType = type;
        a.ShowGrid = grid;
        a.NumberFormat = "0.#";
        return a;
    }
    // The surface in the screen layout of an axes drawing, without anything recorded.
    void ScreenLayout(RecordingTarget& t) {
        CGraphAxis x = Axis(0, 1000, 0), y = Axis(0, 1000, 0, 2);
        DrawAxes(t, true, "", x, y);
        t.Reset();
    }
    // The tick lines standing up from the horizontal axis (from y = gap to 0).
    static std::vector<double> XTicks(const RecordingTarget& t) {
        std::vector<double> at;
        for (const auto& l : t.lines)
            if (l.x1 == l.x2 && l.y2 == 0 && l.y1 > 0 && l.y1 < 100) at.push_back(l.x1);
        return at;
    }
};

TEST_F(PlotTest, AxisRoundingTable) {
    struct Case {
        double lower, upper, lo, hi, interval;
    };
    const Case cases[] = {
        {0, 0, -1, 1, 1},        {5, 5, 2, 8, 1},      {0, 37.3, 0, 40, 5},
        {-3.2, 12.7, -5, 15, 5}, {0, 100, 0, 150, 50}, {0, 1000, 0, 1500, 500},
        {-40, -2, -40, 0, 5},    {12, 3, 12, 4, 1},    {1E10, 1E10 + 1, 1E10, 1E10 + 1, 1},
    };
    for (const Case& c : cases) {
        CGraphAxis a = Axis(c.lower, c.upper, 0, 2);
        a.AutomaticScale = true;
        SetAxisScale(a);
        EXPECT_DOUBLE_EQ(a.Min, c.lo) << c.lower << " " << c.upper;
        EXPECT_DOUBLE_EQ(a.Max, c.hi) << c.lower << " " << c.upper;
        EXPECT_DOUBLE_EQ(a.Interval, c.interval) << c.lower << " " << c.upper;
    }
    // An axis without a scale of its own is always 0 .. 1000 without ticks; a fixed axis
    // keeps what was set.
    CGraphAxis none = Axis(3, 7, 2, 0);
    none.AutomaticScale = true;
    SetAxisScale(none);
    EXPECT_EQ(none.Min, 0);
    EXPECT_EQ(none.Max, 1000);
    EXPECT_EQ(none.Interval, 0);
    CGraphAxis fixed = Axis(3, 7, 2, 2);
    SetAxisScale(fixed);
    EXPECT_EQ(fixed.Min, 3);
    EXPECT_EQ(fixed.Max, 7);
    EXPECT_EQ(fixed.Interval, 2);
}

TEST_F(PlotTest, RoundedIntervalOfATypedRange) {
    struct Case {
        float min, max, interval;
    };
    for (const Case& c :
         {Case{0, 35, 5}, Case{0, 100, 50}, Case{-5, 5, 5}, Case{10, 10.5f, 0.1f}, Case{3, 3, 0}})
        EXPECT_FLOAT_EQ(RoundedInterval(c.min, c.max), c.interval) << c.min << " " << c.max;
}

TEST_F(PlotTest, TickLoopKeepsTheLastTickAndReturnsOnIntervalsItCannotUse) {
    RecordingTarget t;
    ScreenLayout(t);
    DrawAxisTicks(t, Axis(0, 40, 5));
    const std::vector<double> expected = {0, 125, 250, 375, 500, 625, 750, 875, 1000};
    std::vector<double> at = XTicks(t);
    ASSERT_EQ(at.size(), expected.size());
    for (std::size_t i = 0; i < at.size(); ++i) EXPECT_NEAR(at[i], expected[i], 1E-3);
    for (const char* label : {"0", "5", "20", "40"}) EXPECT_TRUE(t.HasText(label)) << label;

    // An interval of 0, a negative one, a range without width: nothing, and it returns.
    const auto start = std::chrono::steady_clock::now();
    for (const CGraphAxis& a : {Axis(0, 40, 0), Axis(0, 40, -5), Axis(40, 40, 5), Axis(40, 0, 5)}) {
        t.Reset();
        DrawAxisTicks(t, a);
        EXPECT_TRUE(t.lines.empty() && t.texts.empty()) << a.Min << " " << a.Max << " " << a.Interval;
    }
    // An interval far too fine for the range gets the rounded one instead.
    t.Reset();
    DrawAxisTicks(t, Axis(0, 40, 1E-6));
    EXPECT_EQ(XTicks(t).size(), 9u);
    t.Reset();
    PrintAxisTicks(t, Axis(0, 1E9, 1E-3));
    EXPECT_LE(int(t.lines.size()), 2 * (kMaxAxisTicks + 1));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST_F(PlotTest, GridLinesAreDottedInColourSixAndRestoreTheLineSettings) {
    RecordingTarget t;
    ScreenLayout(t);
    t.DrawStyle = kStyleDash;
    t.DrawWidth = 3;
    DrawAxisTicks(t, Axis(0, 10, 5, 2, true));
    const auto grid = t.LinesOfColor(PaletteColor(6));
    ASSERT_EQ(grid.size(), 3u);
    for (const auto& l : grid) {
        EXPECT_EQ(l.style, kStyleDot);
        EXPECT_EQ(l.width, 1);
        EXPECT_EQ(l.x1, 0);  // horizontal lines across the plot area for a vertical axis
        EXPECT_EQ(l.x2, 1000);
    }
    EXPECT_EQ(t.DrawStyle, kStyleDash);
    EXPECT_EQ(t.DrawWidth, 3);
}

TEST_F(PlotTest, SegmentsAreClippedToTheBandAndDroppedOutsideItHorizontally) {
    struct Case {
        float x1, y1, x2, y2;
        bool drawn;
        float cx1 = 0, cy1 = 0, cx2 = 0, cy2 = 0;
    };
    const Case cases[] = {
        {100, 500, 200, 1500, true, 100, 500, 150, 1000},  // leaves at the top
        {100, -500, 200, 500, true, 150, 0, 200, 500},     // comes in from below
        {100, 1500, 200, -500, true, 125, 1000, 175, 0},   // crosses the whole band downwards
        {100, 1200, 200, 1500, false},                     // both above
        {100, -20, 200, -1, false},                        // both below
        {-10, 500, 10, 500, false},                        // begins left of the area
        {990, 500, 1000.05f, 500, true, 990, 500, 1000.05f, 500},
        {990, 500, 1001, 500, false},                    // ends right of it
        {100, 500, 100, 1500, false},                    // vertical, leaving the band
        {100, 200, 100, 800, true, 100, 200, 100, 800},  // vertical inside
    };
    for (const Case& c : cases) {
        RecordingTarget t;
        PlotSegment(t, c.x1, c.y1, c.x2, c.y2);
        ASSERT_EQ(t.lines.size(), c.drawn ? 1u : 0u) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
        if (!c.drawn) continue;
        EXPECT_NEAR(t.lines[0].x1, c.cx1, 1E-3);
        EXPECT_NEAR(t.lines[0].y1, c.cy1, 1E-3);
        EXPECT_NEAR(t.lines[0].x2, c.cx2, 1E-3);
        EXPECT_NEAR(t.lines[0].y2, c.cy2, 1E-3);
    }
    // The printer clips to the band it is given and leaves a vertical segment out of it.
    RecordingTarget p(11906, 16838, true);
    PrintSegment(p, 100, 500, 100, 1500, 0, 1000);
    EXPECT_TRUE(p.lines.empty());
    PrintSegment(p, 100, 0, 200, 400, 100, 300);
    ASSERT_EQ(p.lines.size(), 1u);
    EXPECT_NEAR(p.lines[0].x1, 125, 1E-3);
    EXPECT_NEAR(p.lines[0].y2, 300, 1E-3);
}

TEST_F(PlotTest, SeriesMarkersOnlyInsideTheAxisRangesAndNothingForColourFifteen) {
    RecordingTarget t;
    CGraphAxis x = Axis(0, 10, 0), y = Axis(0, 10, 0, 2);
    DrawAxes(t, true, "", x, y);
    t.Reset();
    const std::vector<float> xs = {0, 10, 11, 5}, ys = {0, 10, 5, -1};
    t.ForeColor = PaletteColor(0);
    PlotSeries(t, xs, ys, kStyleSolid, 2, 4, "o");
    // Points on the limits get a marker, those outside none; lines in colour 4, width 2.
    EXPECT_EQ(t.TextsOf("o").size(), 2u);
    for (const auto& m : t.TextsOf("o")) EXPECT_EQ(m.color, PaletteColor(4));
    ASSERT_FALSE(t.lines.empty());
    EXPECT_EQ(t.lines[0].color, PaletteColor(4));
    EXPECT_EQ(t.lines[0].width, 2);
    EXPECT_EQ(t.ForeColor, PaletteColor(0));

    // One point: no line, the marker only; without marker nothing. No lines (style 5): the
    // markers take the surface's own colour.
    t.Reset();
    PlotSeries(t, std::vector<float>{5}, std::vector<float>{5}, kStyleSolid, 2, 4, "");
    EXPECT_TRUE(t.lines.empty() && t.texts.empty());
    PlotSeries(t, std::vector<float>{5}, std::vector<float>{5}, kStyleSolid, 2, 4, "x");
    EXPECT_TRUE(t.lines.empty());
    EXPECT_EQ(t.texts.size(), 1u);
    t.Reset();
    PlotSeries(t, xs, ys, kStyleNone, 2, 4, "x");
    EXPECT_TRUE(t.lines.empty());
    for (const auto& m : t.texts) EXPECT_EQ(m.color, PaletteColor(0));

    // Colour 15 or more, or no points: nothing drawn and no setting changed.
    t.Reset();
    t.DrawStyle = kStyleDot;
    t.DrawWidth = 3;
    for (int32_t colour : {15, 16}) PlotSeries(t, xs, ys, kStyleSolid, 2, colour, "x");
    PlotSeries(t, std::vector<float>{}, std::vector<float>{}, kStyleSolid, 2, 1, "x");
    PrintSeries(t, xs, ys, kStyleSolid, 15, "x");
    PrintSeries(t, xs, ys, 7, 1, "x");
    EXPECT_TRUE(t.lines.empty() && t.texts.empty());
    EXPECT_EQ(t.DrawStyle, kStyleDot);
    EXPECT_EQ(t.DrawWidth, 3);
}

TEST_F(PlotTest, ScreenLayoutTitlesAndFrame) {
    RecordingTarget t(9000, 6000);
    CGraphAxis x = Axis(0, 24, 2), y = Axis(0, 50, 10, 2);
    x.Title = "Time (hr)";
    y.Title = "Head (m)";
    DrawAxes(t, true, "Title", x, y);
    const double h = 200, tt = 1000 * h / (6000 - 4.5 * h);
    EXPECT_NEAR(t.ScaleLeft(), -200, 1E-9);
    EXPECT_NEAR(t.ScaleWidth(), 1650, 1E-9);
    EXPECT_NEAR(t.ScaleTop(), 1000 + 2 * tt, 1E-3);
    EXPECT_NEAR(t.ScaleHeight(), -(1000 + 2 * tt) - 2.5 * tt, 1E-3);
    // The title starts at the upper edge of the picture, the axis titles below the tick
    // labels and above the plot area.
    const auto title = t.TextsOf("Title");
    ASSERT_EQ(title.size(), 1u);
    EXPECT_NEAR(t.TwipsY(title[0].y), 0, 1E-6);
    const auto xt = t.TextsOf("Time (hr)");
    ASSERT_EQ(xt.size(), 1u);
    EXPECT_NEAR(xt[0].y, -tt - tt / 4, 1E-3);
    const auto yt = t.TextsOf("Head (m)");
    ASSERT_EQ(yt.size(), 1u);
    EXPECT_NEAR(yt[0].x, 0, 1E-9);
    EXPECT_GT(yt[0].y, 1000);
    // Boxed: the closed frame; otherwise only the two axis lines.
    auto frameLines = [](const RecordingTarget& r) {
        int n = 0;
        for (const auto& l : r.lines)
            if ((l.x1 == 0 || l.x1 == 1000) && (l.y1 == 0 || l.y1 == 1000) && (l.x2 == 0 || l.x2 == 1000) &&
                (l.y2 == 0 || l.y2 == 1000) && !(l.x1 == l.x2 && l.y1 == l.y2))
                ++n;
        return n;
    };
    EXPECT_EQ(frameLines(t), 4);
    RecordingTarget open(9000, 6000);
    DrawAxes(open, false, "", x, y);
    EXPECT_EQ(frameLines(open), 2);
    // The mapping of the series follows the axes drawn.
    EXPECT_NEAR(Plot().PlotXScale, 1000.0 / 24, 1E-9);
    EXPECT_NEAR(Plot().PlotYScale, 1000.0 / 50, 1E-9);
}

TEST_F(PlotTest, TimeGraphsLabelTheHorizontalAxisWithTimes) {
    struct Case {
        int32_t kind;
        const char* label;
    };
    for (const Case& c : {Case{3, "01:30"}, Case{4, "01:30"}, Case{8, "01:30"}, Case{7, "1.5"}}) {
        ScopedRegional regional(PointSymbols());
        GraphKind = c.kind;
        RecordingTarget t;
        ScreenLayout(t);
        DrawXTickLabel(t, 500, 1.5, "0.#");
        EXPECT_TRUE(t.HasText(c.label)) << c.kind;
    }
    // Vertical labels are numbers whatever the kind.
    GraphKind = 3;
    RecordingTarget t;
    ScreenLayout(t);
    DrawYTickLabel(t, 500, 1.5, "0.#");
    EXPECT_TRUE(t.HasText("1.5"));
}

TEST_F(PlotTest, HorizontalLabelsThatWouldOverlapAreLeftOutTheirTicksKept) {
    ScopedRegional regional(PointSymbols());
    GraphKind = 3;
    RecordingTarget t;
    ScreenLayout(t);
    DrawAxisTicks(t, Axis(0, 24, 1));
    EXPECT_EQ(XTicks(t).size(), 25u);
    ASSERT_TRUE(t.HasText("00:00"));
    ASSERT_LT(t.texts.size(), 25u);
    ASSERT_GT(t.texts.size(), 3u);
    for (std::size_t i = 1; i < t.texts.size(); ++i)
        EXPECT_GE(t.texts[i].x, t.texts[i - 1].x + t.TextWidth(t.texts[i - 1].text)) << t.texts[i].text;
}

TEST_F(PlotTest, LabelsGainTheDecimalsTheirIntervalNeeds) {
    ScopedRegional regional(PointSymbols());
    RecordingTarget t;
    ScreenLayout(t);
    CGraphAxis a = Axis(44.9, 45, 0.02, 2);
    DrawAxisTicks(t, a);
    std::vector<std::string> labels;
    for (const auto& text : t.texts) labels.push_back(text.text);
    EXPECT_EQ(labels, (std::vector<std::string>{"44.9", "44.92", "44.94", "44.96", "44.98", "45"}));
    // A format that shows the interval already is kept.
    t.Reset();
    DrawAxisTicks(t, Axis(0, 10, 5, 2));
    EXPECT_TRUE(t.HasText("5"));
}

TEST_F(PlotTest, PrintedPageLayoutFollowsTheMargins) {
    RecordingTarget page(11906, 16838, true);
    SetPrintArea(0.1, 0.2, 0.05, 0.15);
    CGraphAxis x = Axis(0, 10, 5), y = Axis(0, 10, 5, 2);
    PrintAxes(page, true, "  Header  ", x, y);
    // Inside the margins x runs from -200 to 1450 and y from 1200 down to -200.
    EXPECT_NEAR(page.TwipsX(-200), 0.1 * 11906, 1E-6);
    EXPECT_NEAR(page.TwipsX(1450), 0.8 * 11906, 1E-6);
    EXPECT_NEAR(page.TwipsY(1200), 0.05 * 16838, 1E-6);
    EXPECT_NEAR(page.TwipsY(-200), 0.85 * 16838, 1E-6);
    // The header keeps its blanks but is centred on its trimmed width; the box is black.
    const auto header = page.TextsOf("  Header  ");
    ASSERT_EQ(header.size(), 1u);
    const double t = std::fabs(page.TextHeight("["));
    EXPECT_NEAR(header[0].x, 450 - page.TextWidth("Header") / 2, 1E-6);
    EXPECT_NEAR(header[0].y, 3 * t + 1000, 1E-6);
    int black = 0;
    for (const auto& l : page.LinesOfColor(PaletteColor(0)))
        if ((l.x1 == 0 || l.x1 == 1000) && (l.y1 == 0 || l.y1 == 1000)) ++black;
    EXPECT_GE(black, 4);
}

TEST_F(PlotTest, NumberFormats) {
    struct Case {
        double value;
        const char* format;
        const char* point;
        const char* comma;
    };
    const Case cases[] = {
        {1234.5, "Standard", "1,234.50", "1.234,50"},
        {-0.004, "Standard", "0.00", "0,00"},
        {2.25, "0.0", "2.3", "2,3"},
        {7, "0.#", "7", "7"},
        {7.25, "0.##", "7.25", "7,25"},
        {0.85, "0.0%", "85.0%", "85,0%"},
        {12.6, "0.", "13", "13"},
    };
    for (const Case& c : cases) {
        {
            ScopedRegional regional(PointSymbols());
            EXPECT_EQ(FormatGraphNumber(c.value, c.format), c.point) << c.value << " " << c.format;
        }
        {
            ScopedRegional regional(CommaSymbols());
            EXPECT_EQ(FormatGraphNumber(c.value, c.format), c.comma) << c.value << " " << c.format;
        }
    }
}

}  // namespace
}  // namespace pelmo
