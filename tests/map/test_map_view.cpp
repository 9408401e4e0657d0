// The view maths of the map: fitting, scroll values, zoom history, point visibility and
// segment clipping.
#include <gtest/gtest.h>

#include <cmath>

#include "map/map_view.h"

namespace pelmo {
namespace {

const MapWindow kTen{0, 10, 0, 10};

TEST(MapViewTest, PointOnTheBorderIsInsideAndNoCoordinateIsOutside) {
    EXPECT_FALSE(IsPointOutsideView(kTen, 0, 10));
    EXPECT_FALSE(IsPointOutsideView(kTen, 10, 0));
    EXPECT_TRUE(IsPointOutsideView(kTen, 10.0001, 5));
    EXPECT_TRUE(IsPointOutsideView(kTen, kNoCoordinate, 5));
    EXPECT_TRUE(IsPointOutsideView(kTen, 5, kNoCoordinate));
}

struct ClipCase {
    const char* what;
    double x1, y1, x2, y2;
    bool visible;
    double ex1, ey1, ex2, ey2;
};

TEST(MapViewTest, CheckLineLocationRejectsAndClipsAsSpecified) {
    const ClipCase cases[] = {
        {"both left", -5, 1, -1, 9, false, -5, 1, -1, 9},
        {"both above", 1, 11, 9, 12, false, 1, 11, 9, 12},
        {"inside", 1, 1, 9, 9, true, 1, 1, 9, 9},
        {"vertical at xmax across", 10, -5, 10, 15, true, 10, 0, 10, 10},
        {"vertical right of window", 11, -5, 11, 15, false, 11, -5, 11, 15},
        {"horizontal across", -5, 5, 15, 5, true, 0, 5, 10, 5},
        {"diagonal from outside", -10, -10, 5, 5, true, 0, 0, 5, 5},
        // Passes beside the corner (0, 10): both ends end up at (0, 11), length 0.
        {"beside the corner", -2, 9, 1, 12, true, 0, 11, 0, 11},
        {"end without coordinates", kNoCoordinate, kNoCoordinate, 5, 5, false, kNoCoordinate, kNoCoordinate,
         5, 5},
    };
    for (const ClipCase& c : cases) {
        double x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2;
        EXPECT_EQ(CheckLineLocation(kTen, x1, y1, x2, y2), c.visible) << c.what;
        EXPECT_NEAR(x1, c.ex1, 1e-9) << c.what;
        EXPECT_NEAR(y1, c.ey1, 1e-9) << c.what;
        EXPECT_NEAR(x2, c.ex2, 1e-9) << c.what;
        EXPECT_NEAR(y2, c.ey2, 1e-9) << c.what;
    }
}

TEST(MapViewTest, FitWidensTheRequestedWindowToThePictureCentred) {
    MapView v;
    v.requested = {0, 10, 0, 10};
    v.Fit(2000, 1000, 1);  // twice as wide as high
    EXPECT_EQ(v.view, (MapWindow{-5, 15, 0, 10}));
    EXPECT_DOUBLE_EQ(v.unitsPerTwipX, 0.01);
    EXPECT_DOUBLE_EQ(v.unitsPerTwipY, -0.01);

    v.Fit(1000, 1000, 2);  // ratio 2 on a square picture: height twice the width
    EXPECT_EQ(v.view, (MapWindow{0, 10, -5, 15}));
}

TEST(MapViewTest, ScrollValuesFollowTheViewCentre) {
    MapView v;
    v.full = {0, 100, 0, 100};
    v.view = {40, 60, 40, 60};
    EXPECT_EQ(v.HorizontalScroll().value, 500);
    EXPECT_EQ(v.VerticalScroll().value, 500);
    EXPECT_EQ(v.HorizontalScroll().smallChange, 2);  // 20 % of the full width / 10
    v.view = {-80, -60, 110, 130};
    EXPECT_EQ(v.HorizontalScroll().value, 0);
    EXPECT_EQ(v.VerticalScroll().value, 0);  // centre above the full window
    v.view = {200, 220, -90, -70};
    EXPECT_EQ(v.HorizontalScroll().value, 1000);
    EXPECT_EQ(v.VerticalScroll().value, 1000);
    v.full = {5, 5, 5, 5};
    EXPECT_EQ(v.HorizontalScroll().value, 500);
    EXPECT_EQ(v.HorizontalScroll().smallChange, 10);

    v.full = {0, 100, 0, 100};
    v.view = {0, 20, 0, 20};
    v.ScrollHorizontal(500);
    v.ScrollVertical(250);
    EXPECT_EQ(v.view, (MapWindow{40, 60, 65, 85}));
}

TEST(MapViewTest, ZoomHistoryReturnsToTheFirstWindow) {
    MapView v;
    v.Reset(0, 100, 0, 100);
    const MapWindow first = v.requested;
    EXPECT_FALSE(v.ZoomTo(5, 5, 5, 50));  // no width: ignored
    EXPECT_TRUE(v.history.empty());
    ASSERT_TRUE(v.ZoomTo(80, 10, 20, 70));  // dragged right to left: corners ordered
    EXPECT_EQ(v.requested, (MapWindow{20, 80, 10, 70}));
    ASSERT_TRUE(v.ZoomTo(30, 30, 40, 40));
    EXPECT_TRUE(v.ZoomBack());
    EXPECT_EQ(v.requested, (MapWindow{20, 80, 10, 70}));
    EXPECT_TRUE(v.ZoomBack());
    EXPECT_EQ(v.requested, first);
    EXPECT_FALSE(v.ZoomBack());
}

TEST(MapViewTest, MarginsAndDegenerateExtents) {
    EXPECT_EQ(MapView::WithMargins(0, 100, 0, 200), (MapWindow{-5, 105, -10, 210}));
    // One node: still a window with an area around it.
    const MapWindow one = MapView::WithMargins(50, 50, 0, 0);
    EXPECT_LT(one.xmin, 50);
    EXPECT_GT(one.xmax, 50);
    EXPECT_LT(one.ymin, 0);
    EXPECT_GT(one.ymax, 0);
}

TEST(MapViewTest, ZoomGestureByDragDirection) {
    EXPECT_EQ(ZoomGesture(0, 10, 10, 0), 1);  // right and down
    EXPECT_EQ(ZoomGesture(0, 0, 10, 10), 2);  // right and up
    EXPECT_EQ(ZoomGesture(10, 0, 0, 10), 3);  // left and up
    EXPECT_EQ(ZoomGesture(10, 10, 0, 0), 0);  // left and down
}

}  // namespace
}  // namespace pelmo
