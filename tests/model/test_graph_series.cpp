// Graph series and points: order, keys without regard to case, look-ups that find nothing,
// removals that throw, and the duplicate-label message.
#include <gtest/gtest.h>

#include <stdexcept>

#include "model/graph_series.h"
#include "platform/recording_ui.h"

namespace pelmo {
namespace {

TEST(GraphSeries, PointsKeepTheirOrderAndValues) {
    ColGraphPoints points;
    auto first = points.add(0, 1.5, "start");
    points.add(10, 2.5);
    points.add(20, -3);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(points.Count(), 3);
    EXPECT_EQ(points.Item(1), first);
    EXPECT_EQ(points.Item(1)->Label, "start");
    EXPECT_EQ(points.Item(3)->y, -3);
    EXPECT_EQ(points.Item(0), nullptr);
    EXPECT_EQ(points.Item(4), nullptr);
    EXPECT_EQ(points.Item(" 2 "), nullptr);  // points have no keys
    points.Remove(2);
    EXPECT_EQ(points.Count(), 2);
    EXPECT_EQ(points.Item(2)->x, 20);
    EXPECT_THROW(points.Remove(5), std::out_of_range);
    EXPECT_THROW(points.Remove("start"), std::out_of_range);
    std::vector<double> xs;
    for (const auto& p : points.Items()) xs.push_back(p->x);
    EXPECT_EQ(xs, (std::vector<double>{0, 20}));
    points.RemoveAll();
    EXPECT_EQ(points.Count(), 0);
}

TEST(GraphSeries, LabelsAreKeysWithoutRegardToCase) {
    ScopedRecordingUi ui;
    ColGraphSeries all;
    EXPECT_FALSE(all.ShowMarkers());
    auto q = all.add("Q");
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(all.add("q"), nullptr);
    EXPECT_EQ(all.Count(), 1);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].prompt, "The following graph serie already exists: q");
    EXPECT_EQ(ui.messages[0].style, vbOKOnly);
    EXPECT_EQ(all.Item("q"), q);
    EXPECT_EQ(all.Item(" Q "), q);  // the index is trimmed before the look-up

    // Empty labels add series without keys, reached by position only.
    auto a = all.add("");
    auto b = all.add("");
    EXPECT_EQ(all.Count(), 3);
    EXPECT_EQ(all.Item(2), a);
    EXPECT_EQ(all.Item(3), b);
    EXPECT_EQ(all.Item(""), nullptr);

    // A label with blanks is its key as given: the trimmed look-up does not find it.
    auto padded = all.add(" H ");
    EXPECT_EQ(all.Item(" H "), nullptr);
    EXPECT_EQ(all.Item(4), padded);
    EXPECT_EQ(all.Item(0), nullptr);
    EXPECT_EQ(all.Item(5), nullptr);
    all.Remove("Q");
    EXPECT_EQ(all.Item(1), a);
    EXPECT_THROW(all.Remove("Q"), std::out_of_range);
}

TEST(GraphSeries, ANewSeriesHasAnEmptyPointCollection) {
    CGraphSeries series;
    EXPECT_EQ(series.Points().Count(), 0);
    series.Points().add(1, 2);
    series.SetPoints(nullptr);
    EXPECT_EQ(series.Points().Count(), 0);  // a new collection, never none
    ColGraphSeries all;
    all.SetShowMarkers(true);
    EXPECT_TRUE(all.ShowMarkers());
    CGraphAxis axis;
    EXPECT_EQ(axis.Title, "");
    EXPECT_FALSE(axis.AutomaticScale);
    EXPECT_EQ(axis.AxisType, 0);
}

}  // namespace
}  // namespace pelmo
