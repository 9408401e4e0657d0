// Printing graphs on a recording printer: copies, colour and black-and-white styles, the
// legend on paper with its frame, the axes reset by printing and the margins.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "graphs/graph_printing.h"
#include "graphs/graph_test_util.h"
#include "graphs/graph_text.h"
#include "graphs/plot_funcs.h"
#include "graphs/recording_target.h"
#include "model/model_state.h"
#include "model/model_test_util.h"
#include "shell/shell_state.h"

namespace pelmo {
namespace {

using test::RecordingPrinter;
using test::RecordingTarget;

class GraphPrintingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetModelState();
        ResetShellState();
        LanguageOffset = 3000;
        SetRegional(test::PointSymbols());
        SetTimeUnitNames();
        options_.header = "Header";
        options_.margins = {0, 0.05f, 0.05f, 0.05f, 0.05f};
    }
    // Series s at -s for odd s, s for even s.
    static GraphData Series(int32_t kind, int32_t series) {
        return test::SeriesGraph(kind, series, [](int32_t s) { return (s % 2 ? -1.0f : 1.0f) * float(s); });
    }
    // The series lines on the page: width 4, across more than 200 plot units.
    static std::vector<RecordingTarget::LineOp> SeriesLines(const RecordingTarget& page) {
        std::vector<RecordingTarget::LineOp> found;
        for (const auto& l : page.lines)
            if (l.width == 4 && std::fabs(l.x2 - l.x1) > 200) found.push_back(l);
        return found;
    }
    // The legend's sample lines: width 4, 100 units long.
    static std::vector<RecordingTarget::LineOp> Samples(const RecordingTarget& page) {
        std::vector<RecordingTarget::LineOp> found;
        for (const auto& l : page.lines)
            if (l.width == 4 && std::fabs(l.x2 - l.x1 - 100) < 1E-6 && l.y1 == l.y2) found.push_back(l);
        return found;
    }
    // The sides of the legend frame (black lines from and to x SW - 800 or SW - 350) and
    // its lowest y.
    static int FrameSides(const RecordingTarget& page, double& bottom) {
        const double sw = page.ScaleWidth();
        int n = 0;
        bottom = 1E300;
        for (const auto& l : page.lines) {
            if (l.color != PaletteColor(0) || l.width == 4) continue;
            const bool left = std::fabs(l.x1 - (sw - 800)) < 1E-6,
                       right = std::fabs(l.x1 - (sw - 350)) < 1E-6;
            if ((left || right) &&
                (std::fabs(l.x2 - (sw - 800)) < 1E-6 || std::fabs(l.x2 - (sw - 350)) < 1E-6)) {
                ++n;
                bottom = std::min({bottom, l.y1, l.y2});
            }
        }
        return n;
    }

    GraphPrintOptions options_;
    RecordingPrinter printer_;
};

TEST_F(GraphPrintingTest, CopiesArePagesOfOneDocumentEachAfterARepaint) {
    GraphData g = Series(kGraphNodeSeries, 2);
    options_.copies = 2;
    ASSERT_TRUE(PrintGraphCopies(g, printer_, options_));
    // One document (a PDF file asked for once), a page per copy.
    ASSERT_EQ(printer_.documents.size(), 2u);
    EXPECT_EQ(printer_.begun, 1);
    EXPECT_EQ(printer_.ended, 1);
    EXPECT_EQ(printer_.repaints, 2);
    for (const auto& page : printer_.documents) {
        EXPECT_TRUE(page->HasText("Header"));
        EXPECT_TRUE(page->HasText("N2"));
        EXPECT_EQ(SeriesLines(*page).size(), 8u);
        EXPECT_EQ(page->TextsOf("Header")[0].font.name, "Arial");
        EXPECT_EQ(page->TextsOf("Header")[0].font.size, 10);
    }
    // A printer that cannot start prints nothing.
    RecordingPrinter refusing;
    refusing.refuse = true;
    EXPECT_FALSE(PrintGraphCopies(g, refusing, options_));
}

TEST_F(GraphPrintingTest, BlackAndWhiteStylesAndTheFramedLegend) {
    GraphData g = Series(kGraphLinkSeries, 3);
    options_.colour = false;
    ASSERT_TRUE(PrintGraphCopies(g, printer_, options_));
    const RecordingTarget& page = *printer_.documents[0];
    for (const auto& l : SeriesLines(page)) EXPECT_EQ(l.color, PaletteColor(1));
    std::set<int32_t> styles;
    for (const auto& l : SeriesLines(page)) styles.insert(l.style);
    EXPECT_EQ(styles, (std::set<int32_t>{0, 1, 2}));
    const auto samples = Samples(page);
    ASSERT_EQ(samples.size(), 3u);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(samples[std::size_t(i)].color, PaletteColor(0));
        EXPECT_EQ(samples[std::size_t(i)].style, i);
    }
    EXPECT_TRUE(page.HasText("Pipe"));
    EXPECT_TRUE(page.HasText("N3"));  // names as they are, not in a field
    double bottom = 0;
    EXPECT_EQ(FrameSides(page, bottom), 4);
    EXPECT_NEAR(bottom, samples[2].y1 - 50, 1E-6);

    // In colour: solid, colour s; samples in colour i.
    printer_.documents.clear();
    options_.colour = true;
    ASSERT_TRUE(PrintGraphCopies(g, printer_, options_));
    std::set<int32_t> colours;
    for (const auto& l : SeriesLines(*printer_.documents[0])) {
        EXPECT_EQ(l.style, kStyleSolid);
        colours.insert(l.color);
    }
    EXPECT_EQ(colours, (std::set<int32_t>{PaletteColor(1), PaletteColor(2), PaletteColor(3)}));
}

// The header, then the title lines, above the plot, each a line below the one before and
// the last where the header alone used to stand; the grid dotted with the thin pen, in the
// screen's grid colour or, in black and white, grey.
TEST_F(GraphPrintingTest, TitleLinesUnderTheHeaderAndTheGridAsOnTheScreen) {
    GraphData g = Series(kGraphLinkSeries, 2);
    g.Xaxis.ShowGrid = g.Yaxis.ShowGrid = true;
    options_.header = "  Header  ";
    options_.titles = {"What it shows", " ", "Which run"};
    ASSERT_TRUE(PrintGraphCopies(g, printer_, options_));
    RecordingTarget& page = *printer_.documents[0];
    // Measured in the font and the scale of the axes they were printed in (the legend that
    // follows takes a scale of its own).
    ASSERT_EQ(page.TextsOf("Header").size(), 1u);
    page.Font = page.TextsOf("Header")[0].font;
    const PlotState& p = Plot();
    const double w = 1650 / (1 - p.PrintMarginLeft - p.PrintMarginRight),
                 v = 1400 / (1 - p.PrintMarginTop - p.PrintMarginBottom);
    page.SetScale(-200 - w * p.PrintMarginLeft, v * p.PrintMarginTop + 1200,
                  w * (p.PrintMarginLeft + p.PrintMarginRight) + 1650,
                  -1400 - v * (p.PrintMarginTop + p.PrintMarginBottom));
    const double t = std::fabs(page.TextHeight("["));
    const char* lines[] = {"Header", "What it shows", "Which run"};
    for (int i = 0; i < 3; ++i) {
        const auto found = page.TextsOf(lines[i]);
        ASSERT_EQ(found.size(), 1u) << lines[i];
        EXPECT_NEAR(found[0].y, (5 - i) * t + 1000, 1E-6) << lines[i];
        EXPECT_NEAR(found[0].x, 450 - page.TextWidth(lines[i]) / 2, 1E-6) << lines[i];
        // Inside the page, above the plot's top edge and the vertical axis title.
        EXPECT_LT(page.TwipsY(found[0].y), page.TwipsY(1000 + 1.5 * t));
        EXPECT_GE(page.TwipsY(found[0].y + t), 0);
    }
    auto grid = [](const RecordingTarget& p) {
        std::vector<RecordingTarget::LineOp> found;
        for (const auto& l : p.lines)
            if (l.style == kStyleDot &&
                (std::fabs(l.y2 - l.y1 - 1000) < 1E-6 || std::fabs(l.x2 - l.x1 - 1000) < 1E-6))
                found.push_back(l);
        return found;
    };
    ASSERT_FALSE(grid(page).empty());
    for (const auto& l : grid(page)) {
        EXPECT_EQ(l.width, 1);
        EXPECT_EQ(l.color, PaletteColor(6));
    }
    printer_.documents.clear();
    options_.colour = false;
    options_.copies = 2;
    ASSERT_TRUE(PrintGraphCopies(g, printer_, options_));
    ASSERT_EQ(printer_.documents.size(), 2u);
    for (const auto& copy : printer_.documents) {
        ASSERT_FALSE(grid(*copy).empty());
        // The second copy too: the legend's pen of the first one does not carry over.
        for (const auto& l : grid(*copy)) {
            EXPECT_EQ(l.width, 1);
            EXPECT_EQ(l.color, PaletteColor(8));
        }
    }
}

TEST_F(GraphPrintingTest, LegendsWithAndWithoutAFrame) {
    // A single tank: one row for three series, no frame.
    GraphData tank = Series(kGraphNodeSeries, 3);
    tank.SelectedItems = {1};
    tank.ItemNames = {"R1"};
    ASSERT_TRUE(PrintGraphCopies(tank, printer_, options_));
    double bottom = 0;
    EXPECT_EQ(FrameSides(*printer_.documents[0], bottom), 0);
    EXPECT_EQ(Samples(*printer_.documents[0]).size(), 1u);

    // Black and white with 8 series: every one printed, the five line styles in turn, each
    // with its sample, and the legend framed.
    printer_.documents.clear();
    GraphData eight = Series(kGraphNodeSeries, 8);
    options_.colour = false;
    ASSERT_TRUE(PrintGraphCopies(eight, printer_, options_));
    EXPECT_EQ(Samples(*printer_.documents[0]).size(), 8u);
    EXPECT_TRUE(printer_.documents[0]->HasText("N8"));
    EXPECT_EQ(FrameSides(*printer_.documents[0], bottom), 4);
    std::set<int32_t> styles;
    for (const auto& l : SeriesLines(*printer_.documents[0])) styles.insert(l.style);
    EXPECT_EQ(styles,
              (std::set<int32_t>{kStyleSolid, kStyleDash, kStyleDot, kStyleDashDot, kStyleDashDotDot}));

    // A curve has no legend in either mode, and prints in colour 1.
    for (bool colour : {true, false}) {
        printer_.documents.clear();
        GraphData curve = Series(kGraphCurve, 0);
        curve.YValues.ReDim(1, 5);
        for (int32_t j = 1; j <= 5; ++j) curve.YValues(j) = float(j);
        curve.YMin = 1;
        curve.YMax = 5;
        options_.colour = colour;
        ASSERT_TRUE(PrintGraphCopies(curve, printer_, options_));
        EXPECT_FALSE(printer_.documents[0]->HasText("min"));
        EXPECT_EQ(SeriesLines(*printer_.documents[0]).size(), 4u);
        for (const auto& l : SeriesLines(*printer_.documents[0])) EXPECT_EQ(l.color, PaletteColor(1));
    }
}

// More series than the page has legend rows for: every series is printed, the rows that fit
// end with one that says how many more there are, and the frame closes below that row.
TEST_F(GraphPrintingTest, ThePrintedLegendSaysWhatItHasNoRoomFor) {
    GraphData g = Series(kGraphLinkSeries, 80);
    ASSERT_TRUE(PrintGraphCopies(g, printer_, options_));
    const RecordingTarget& page = *printer_.documents[0];
    EXPECT_EQ(SeriesLines(page).size(), 80u * 4);
    int rows = 0;
    for (int32_t s = 1; s <= 80; ++s) rows += page.HasText("N" + std::to_string(s)) ? 1 : 0;
    ASSERT_GT(rows, 0);
    ASSERT_LT(rows, 80);
    EXPECT_EQ(Samples(page).size(), std::size_t(rows));
    const auto more = page.TextsOf("and " + std::to_string(80 - rows) + " more");
    ASSERT_EQ(more.size(), 1u);
    for (const auto& sample : Samples(page)) EXPECT_GT(sample.y1, more[0].y);
    double bottom = 0;
    EXPECT_EQ(FrameSides(page, bottom), 4);
    EXPECT_LT(bottom, more[0].y);
}

TEST_F(GraphPrintingTest, DemandLegendOnPaper) {
    GraphData g = Series(kGraphDemand, 2);
    g.SelectedItems = {1};
    g.ItemNames = {"J1"};
    g.SeriesTotals(3) = 80;
    ASSERT_TRUE(PrintGraphCopies(g, printer_, options_));
    const RecordingTarget& page = *printer_.documents[0];
    // The rows carry the labels of what they show: series 1 the demand entered.
    EXPECT_TRUE(page.HasText("entered"));
    EXPECT_TRUE(page.HasText("calc."));
    EXPECT_FALSE(page.HasText("reduced"));
    const auto supplied = page.TextsOf(FixedField("% Supplied", 16));
    ASSERT_EQ(supplied.size(), 1u);
    double bottom = 0;
    EXPECT_EQ(FrameSides(page, bottom), 4);
    EXPECT_NEAR(bottom, supplied[0].y - 50, 1E-6);
    EXPECT_TRUE(page.HasText("80.0"));
}

TEST_F(GraphPrintingTest, PrintingResetsTheAxesAndNeverPrintsAbsoluteValues) {
    GraphData g = Series(kGraphLinkSeries, 1);  // values -1
    g.Xaxis.Min = 1;
    g.Xaxis.Max = 2;
    g.Xaxis.AutomaticScale = false;
    ASSERT_TRUE(PrintGraphCopies(g, printer_, options_));
    EXPECT_EQ(g.Xaxis.Min, 0);
    EXPECT_EQ(g.Xaxis.Max, 4);
    EXPECT_LE(g.Yaxis.Min, -1);  // the signed range
    EXPECT_EQ(g.PrintLeft, 0.05f);
    EXPECT_EQ(g.PrintBottom, 0.05f);
    for (const auto& l : SeriesLines(*printer_.documents[0])) EXPECT_LT(l.y1, 1000);
}

TEST_F(GraphPrintingTest, WideNumbersMoveTheMinColumnLeftOfTheMaxColumn) {
    GraphData g = Series(kGraphNodeSeries, 2);
    g.SeriesMin(1) = 1;
    g.SeriesMax(1) = 123456.7f;
    ASSERT_TRUE(PrintGraphCopies(g, printer_, options_));
    const RecordingTarget& page = *printer_.documents[0];
    const auto minText = page.TextsOf("1.0"), maxText = page.TextsOf("123456.7");
    ASSERT_EQ(minText.size(), 1u);
    ASSERT_EQ(maxText.size(), 1u);
    RecordingTarget measure = page;
    EXPECT_LE(minText[0].x + measure.TextWidth("1.0"), maxText[0].x);
    // The max column keeps its place.
    EXPECT_NEAR(maxText[0].x + measure.TextWidth("123456.7"), page.ScaleWidth() - 385, 1E-6);
}

TEST_F(GraphPrintingTest, WiderMarginsMoveTheLegendRightOnThePage) {
    GraphData g = Series(kGraphNodeSeries, 1);
    double at[2];
    for (int i = 0; i < 2; ++i) {
        printer_.documents.clear();
        const float m = i == 0 ? 0.02f : 0.15f;
        options_.margins = {0, m, m, 0.05f, 0.05f};
        ASSERT_TRUE(PrintGraphCopies(g, printer_, options_));
        const RecordingTarget& page = *printer_.documents[0];
        ASSERT_TRUE(page.HasText("node"));
        at[i] = page.TwipsX(page.TextsOf("node")[0].x) / page.WidthTwips();
    }
    EXPECT_GT(at[1], at[0]);
}

}  // namespace
}  // namespace pelmo
