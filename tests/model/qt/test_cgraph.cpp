// The chart object model on a real chart control: what Draw hands over, and the pixels.
#include <gtest/gtest.h>

#include <stdexcept>

#include "model/qt/cgraph.h"
#include "platform/clipboard.h"
#include "platform/qt/chart_control.h"

namespace pelmo {
namespace {

// The tests fill a CGraph, tie it to a live ChartControl and read the outcome from the control or
// the clipboard, not from the graph. Series, points, axis titles and markers are checked after
// Draw, while the title, the border and a replaced series collection must reach the chart without
// it. Draw throws until SetContainer has been called.
TEST(CGraphTest, DrawHandsEverySeriesAndPointToTheChart) {
    ChartControl chart;
    CGraph graph;
    graph.SetContainer(&chart);
    graph.GraphType = 1;
    graph.SetShowBorder(true);
    graph.AxisX().Title = "Q (m3/h)";
    graph.AxisY().Title = "dH (m)";
    auto first = graph.Series().add("");
    first->Points().add(0, 40);
    first->Points().add(50, 35);
    first->Points().add(100, 20);
    auto second = graph.Series().add("Second");
    second->Points().add(0, 1);
    // A series without points still counts: the chart must report three series, the third with 0
    // points.
    graph.Series().add("Empty");
    graph.Series().SetShowMarkers(true);
    graph.Draw();

    EXPECT_EQ(chart.ChartType(), 1);
    EXPECT_FALSE(chart.AllowUserChanges());
    EXPECT_FALSE(chart.HoldUpdates());
    ASSERT_EQ(chart.NumSeries(), 3);
    EXPECT_EQ(chart.NumPoints(1), 3);
    EXPECT_EQ(chart.NumPoints(2), 1);
    EXPECT_EQ(chart.NumPoints(3), 0);
    // Series and points count from 1: X(1, 2) belongs to (50, 35) and Y(1, 3) to (100, 20).
    EXPECT_EQ(chart.X(1, 2), 50);
    EXPECT_EQ(chart.Y(1, 3), 20);
    EXPECT_EQ(chart.Y(2, 1), 1);
    EXPECT_EQ(chart.AxisX().title, "Q (m3/h)");
    EXPECT_EQ(chart.AxisY().title, "dH (m)");
    EXPECT_EQ(chart.MarkerOf(1).shape, ChartControl::kMarkerDot);
    // Red is the low byte of this number, so 255 is the QColor(255, 0, 0) looked for in the
    // picture below.
    EXPECT_EQ(chart.MarkerOf(1).color, 255);
    EXPECT_EQ(chart.MarkerOf(2).shape, ChartControl::kMarkerNone);  // only the first style changes
    EXPECT_EQ(chart.BorderType(), 6);

    // The points are on the picture: red markers where the chart maps them.
    const QSize size(300, 200);
    const QImage image = chart.Render(size);
    for (auto [x, y] : std::vector<std::pair<double, double>>{{0, 40}, {50, 35}, {100, 20}}) {
        // PixelOf must get the size that was rendered, since the place of a point depends on it.
        QPointF p = chart.PixelOf(size, x, y);
        EXPECT_EQ(image.pixelColor(int(std::lround(p.x())), int(std::lround(p.y()))), QColor(255, 0, 0));
    }

    graph.Series().SetShowMarkers(false);
    graph.Draw();
    EXPECT_EQ(chart.MarkerOf(1).shape, ChartControl::kMarkerNone);
}

TEST(CGraphTest, TitleBorderAndAnEmptyCollection) {
    ChartControl chart;
    CGraph graph;
    EXPECT_THROW(graph.Draw(), std::logic_error);  // no chart yet
    graph.SetContainer(&chart);
    graph.SetTitle("Pattern 3");
    EXPECT_TRUE(chart.HeaderShown());
    EXPECT_EQ(chart.HeaderText(), "Pattern 3");
    graph.SetTitle("");
    EXPECT_FALSE(chart.HeaderShown());
    graph.SetShowBorder(false);  // the same frame as true
    EXPECT_EQ(chart.BorderType(), 6);

    // The chart gets two series directly, so the 0 below can only come from SetSeries, before any
    // Draw.
    chart.SetNumSeries(2);
    graph.SetSeries(std::make_shared<ColGraphSeries>());
    EXPECT_EQ(chart.NumSeries(), 0);
    graph.Draw();
    EXPECT_EQ(chart.NumSeries(), 0);
    graph.SetSeries(nullptr);
    EXPECT_EQ(graph.Series().Count(), 0);  // a new collection, never none
}

TEST(CGraphTest, CopyToClipboardPutsThePicture) {
    ScopedMemoryClipboard clipboard;
    ChartControl chart;
    CGraph graph;
    graph.SetContainer(&chart);
    graph.Series().add("")->Points().add(1, 1);
    graph.Draw();
    // Old text goes in first to show that the copy replaces the content.
    Clipboard().SetText("old");
    graph.CopyToClipboard();
    EXPECT_FALSE(Clipboard().HasText());
    EXPECT_TRUE(Clipboard().HasImage());
}

}  // namespace
}  // namespace pelmo
