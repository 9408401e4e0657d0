// The magnifier's geometry on the small map fixture: the magnified window, the box and pan
// gestures with the history, the zoom button's rectangle and the nearest-element picking.
#include <gtest/gtest.h>

#include <cmath>

#include "map/magnifier_logic.h"
#include "map/map_test_util.h"

namespace pelmo {
namespace {

class MagnifierLogicTest : public test::ModelTest {
protected:
    void SetUp() override {
        test::ModelTest::SetUp();
        test::SetMapFixture();
    }
};

TEST(MagnifierMathsTest, MagnifiedWindowScalesByTheWindowSizesAndTheSlider) {
    const MapWindow map{0, 1000, 0, 500};
    // A loupe half the map window's size: at 10 times it shows a twentieth of the map's
    // width and height, centred on the point.
    EXPECT_EQ(MagnifiedWindow(300, 200, map, 10, 400, 300, 800, 600), (MapWindow{275, 325, 187.5, 212.5}));
    // At 1 it shows as much per window size as the map does.
    const MapWindow one = MagnifiedWindow(300, 200, map, 1, 400, 300, 800, 600);
    EXPECT_EQ(one, (MapWindow{50, 550, 75, 325}));
    EXPECT_DOUBLE_EQ((one.xmax - one.xmin) / 400, (map.xmax - map.xmin) / 800);
    // The corners may come in either order.
    EXPECT_EQ(MagnifiedWindow(300, 200, {1000, 0, 500, 0}, 10, 400, 300, 800, 600),
              MagnifiedWindow(300, 200, map, 10, 400, 300, 800, 600));
    EXPECT_EQ(MagnifierCaption(10), "Map magnified x10");
    EXPECT_EQ(MagnifierCaption(1), "Map magnified x1");
}

TEST(MagnifierMathsTest, ZoomButtonKeepsTheHeightAtTheMapsProportions) {
    const MapWindow loupe{100, 200, 50, 100};
    struct Case {
        double ratio;  // the map's height over width
        double x1, x2;
    };
    for (const Case& c : {Case{1, 175, 125}, Case{0.5, 200, 100}, Case{2, 162.5, 137.5}}) {
        const ZoomArea a = MagnifierZoomArea(loupe, c.ratio);
        EXPECT_DOUBLE_EQ(a.x1, c.x1) << c.ratio;  // the right edge
        EXPECT_DOUBLE_EQ(a.x2, c.x2) << c.ratio;
        EXPECT_EQ(a.y1, 50);
        EXPECT_EQ(a.y2, 100);
    }
}

TEST(MagnifierMathsTest, BoxDirections) {
    using B = MagnifierView::Box;
    struct Case {
        double ex, ey;
        B box;
    };
    // From (50, 50), y growing upwards.
    const Case cases[] = {{60, 40, B::ZoomIn},  {40, 60, B::ZoomOut}, {60, 60, B::Full},
                          {40, 40, B::Nothing}, {50, 40, B::Nothing}, {60, 50, B::Nothing},
                          {50, 50, B::Nothing}};
    for (const Case& c : cases)
        EXPECT_EQ(MagnifierView::BoxGesture(50, 50, c.ex, c.ey), c.box) << c.ex << "," << c.ey;
    // Compared in single precision: a difference below it is no movement.
    EXPECT_EQ(MagnifierView::BoxGesture(1E8, 50, 1E8 + 1E-3, 40), B::Nothing);
}

TEST_F(MagnifierLogicTest, BoxZoomsPanAndHistory) {
    MagnifierView m;
    m.Load();
    const MapWindow full = m.View.requested;
    EXPECT_EQ(full, (MapWindow{6, 94, 6, 94}));  // extents 10 .. 90 with 5 % margins
    m.Fit(400, 400);
    auto drag = [&](double ax, double ay, double ex, double ey) {
        m.View.zoomState = 2;
        m.View.zoomRectangle = {ax, ax, ay, ay};
        const bool changed = m.FinishBox(ex, ey);
        EXPECT_EQ(m.View.zoomState, 0);
        if (changed) m.Fit(400, 400);
        return changed;
    };
    // A box ending outside the shown window, and a click, change nothing.
    EXPECT_FALSE(drag(20, 80, 120, 20));
    EXPECT_FALSE(drag(20, 80, 20, 80));
    EXPECT_FALSE(drag(20, 20, 10, 10));  // left and down
    EXPECT_TRUE(m.View.history.empty());
    ASSERT_TRUE(drag(20, 80, 60, 40));
    EXPECT_EQ(m.View.requested, (MapWindow{20, 60, 40, 80}));
    const MapWindow first = m.View.requested;
    ASSERT_TRUE(drag(30, 70, 40, 50));
    EXPECT_EQ(m.View.requested, (MapWindow{30, 40, 50, 70}));
    // Alt-drag: the point grabbed stays under the mouse.
    const MapWindow beforePan = m.View.requested;
    const MapWindow shown = m.View.view;
    m.StartPan(35, 60);
    m.PanTo(30, 55);
    m.Fit(400, 400);
    EXPECT_DOUBLE_EQ(m.View.view.xmin, shown.xmin + 5);
    EXPECT_DOUBLE_EQ(m.View.view.ymax, shown.ymax + 5);
    m.PanTo(32, 58);  // measured from the window shown now
    m.Fit(400, 400);
    EXPECT_DOUBLE_EQ(m.View.view.xmin, shown.xmin + 8);
    ASSERT_EQ(m.View.history.size(), 3u);
    // Left and up: back through the pan and both zooms, then nothing.
    ASSERT_TRUE(drag(40, 50, 35, 60));
    EXPECT_EQ(m.View.requested, beforePan);
    ASSERT_TRUE(drag(40, 50, 35, 60));
    EXPECT_EQ(m.View.requested, first);
    ASSERT_TRUE(drag(40, 50, 35, 60));
    EXPECT_EQ(m.View.requested, full);
    EXPECT_FALSE(drag(40, 50, 35, 60));
    // Right and up: the whole network, history emptied.
    ASSERT_TRUE(drag(20, 80, 60, 40));
    ASSERT_TRUE(drag(20, 20, 30, 30));
    EXPECT_EQ(m.View.requested, full);
    EXPECT_TRUE(m.View.history.empty());
    EXPECT_FALSE(drag(40, 50, 35, 60));
}

TEST_F(MagnifierLogicTest, ExtentsLeaveTheMapsAloneAndSkipUnplacedNodes) {
    NodeX(4) = kNoCoordinate;
    NodeY(4) = kNoCoordinate;
    const double saved[4] = {MapXMin, MapXMax, MapYMin, MapYMax};
    MagnifierView m;
    m.Load();
    EXPECT_EQ(m.Extents, (MapWindow{10, 90, 10, 90}));
    EXPECT_EQ(MapXMin, saved[0]);
    EXPECT_EQ(MapXMax, saved[1]);
    EXPECT_EQ(MapYMin, saved[2]);
    EXPECT_EQ(MapYMax, saved[3]);
    // No node with a position: a window still.
    for (int32_t i = 1; i <= NodeCount; ++i) NodeX(i) = kNoCoordinate;
    m.Load();
    EXPECT_LT(m.View.requested.xmin, m.View.requested.xmax);
    EXPECT_LT(m.View.requested.ymin, m.View.requested.ymax);
}

// A view of the window fitted to a picture of w x h pixels.
MapView Fitted(const MapWindow& window, double w, double h) {
    MapView v;
    v.requested = window;
    v.Fit(w * 15, h * 15, 1);
    return v;
}

TEST_F(MagnifierLogicTest, NearestNodeAndLink) {
    const MapView square = Fitted({0, 100, 0, 100}, 100, 100);  // one pixel a unit
    struct Case {
        const char* what;
        double x, y;
        bool auxiliary;
        int32_t node, link;
    };
    const Case cases[] = {
        // Equally far from R1 and T2, from P1's and C9's midpoints: the lower number wins.
        {"ties", 50, 30, false, 6, 1},
        // On the "$$" junction: never picked; R1 (20 away) is.
        {"$$ node", 30, 70, true, 6, 6},
        // Next to "$V"'s midpoint: only with the auxiliary elements shown.
        {"$ link hidden", 50, 88, false, 3, 6},
        {"$ link shown", 50, 88, true, 3, 3},
    };
    for (const Case& c : cases) {
        ShowAuxiliaryElements = c.auxiliary;
        EXPECT_EQ(FindNearestNode(square, c.x, c.y).index, c.node) << c.what;
        EXPECT_EQ(FindNearestLink(square, c.x, c.y).index, c.link) << c.what;
    }
    ShowAuxiliaryElements = true;
    LinkNames(3) = "$$V";
    EXPECT_EQ(FindNearestLink(square, 50, 88).index, 6);
    // A hit ends the search with distance 0.
    const NearestElement on = FindNearestNode(square, 90, 10);
    EXPECT_EQ(on.index, 2);
    EXPECT_EQ(on.distance, 0);
    // Distances are the picture's pixels: twice as many on a picture twice as large, the
    // same on a picture twice as wide as high (its window widened across).
    EXPECT_FLOAT_EQ(FindNearestNode(square, 50, 40).distance, std::sqrt(500.0f));
    const MapView large = Fitted({0, 100, 0, 100}, 200, 200);
    EXPECT_FLOAT_EQ(FindNearestNode(large, 50, 40).distance, 2 * std::sqrt(500.0f));
    const MapView wide = Fitted({0, 100, 0, 100}, 200, 100);
    EXPECT_FLOAT_EQ(FindNearestNode(wide, 50, 40).distance, std::sqrt(500.0f));
    EXPECT_FLOAT_EQ(FindNearestLink(wide, 80, 40).distance, 10.0f);  // HY's midpoint (80, 30)
    // Nothing to pick.
    for (int32_t i = 1; i <= NodeCount; ++i) NodeNames(i) = "$$N";
    for (int32_t i = 1; i <= LinkCount; ++i) LinkNames(i) = "$$L";
    EXPECT_EQ(FindNearestNode(square, 50, 50).index, 0);
    const NearestElement none = FindNearestLink(square, 50, 50);
    EXPECT_EQ(none.index, 0);
    EXPECT_EQ(none.distance, 1E8f);
}

}  // namespace
}  // namespace pelmo
