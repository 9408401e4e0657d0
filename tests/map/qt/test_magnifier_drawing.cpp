// Pixel tests of the magnifier's drawing on the small map fixture: junctions by the model
// state, reservoirs open and closed, the hydrant, the closed mark at the whole link's
// midpoint, elements of every name, and the switches that leave parts out.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <functional>

#include "map/map_test_util.h"
#include "map/qt/magnifier_form.h"
#include "shell/main_logic.h"

namespace pelmo {
namespace {

class MagnifierDrawingTest : public test::ModelTest {
protected:
    void SetUp() override {
        test::ModelTest::SetUp();
        test::SetMapFixture();
        form_ = std::make_unique<MagnifierForm>();
        Show({0, 100, 0, 100});
    }
    void TearDown() override {
        form_.reset();
        test::ModelTest::TearDown();
    }
    void Show(const MapWindow& w) {
        form_->Loupe.View.requested = w;
        form_->ScaleMap(1);
        form_->DrawMap();
    }
    // The colour at a map point, moved by whole pixels.
    int32_t At(double x, double y, double dx = 0, double dy = 0) const {
        const QPointF p = form_->PixelOf(x, y) + QPointF(dx, dy);
        const QRgb c = form_->Image.pixel(int(std::floor(p.x())), int(std::floor(p.y())));
        return qRed(c) + 256 * qGreen(c) + 65536 * qBlue(c);
    }
    int32_t Back() const { return SchemeBackColors(MapColorScheme); }
    double S() const { return form_->SymbolScale; }

    std::unique_ptr<MagnifierForm> form_;
};

TEST_F(MagnifierDrawingTest, JunctionsBySizeAndModelState) {
    const int32_t j1 = NodeLegendColors(1);  // ground level 1: class 2
    // Project: circles of 3 pixels, whatever the node symbol size.
    for (int32_t size : {1, 9}) {
        NodeSymbolSize = size;
        form_->DrawMap();
        EXPECT_EQ(At(10, 10), j1) << size;
        EXPECT_EQ(At(10, 10, 0, 2), j1) << size;
        EXPECT_EQ(At(10, 10, 0, 5), Back()) << size;
    }
    // Junctions without consumption hollow while the demand nodes are shown.
    ShowDemandNodes = true;
    NodeDemandCounts(1) = 0;
    NodeDemandCounts(2) = 1;
    form_->DrawMap();
    EXPECT_EQ(At(10, 10, 0, 1), Back());
    EXPECT_EQ(At(10, 10, 0, 3), j1);
    EXPECT_EQ(At(90, 10, 0, 1), NodeLegendColors(2));
    ShowDemandNodes = false;
    // No junctions at node symbol size 0.
    NodeSymbolSize = 0;
    form_->DrawMap();
    EXPECT_EQ(At(10, 10, 0, 2), Back());
    // Results: circles of 2 S, never hollow.
    NodeSymbolSize = 3;
    AppObject().Status = 2;
    ShowDemandNodes = true;
    NodeMapValues.ReDim(1, NodeCount);
    form_->DrawMap();
    const int32_t inside = NodeLegendColors(0);  // result 0: class 1
    EXPECT_EQ(At(10, 10, 0, 2 * S() - 1), inside);
    EXPECT_EQ(At(10, 10, 0, 2 * S() + 2), Back());
}

TEST_F(MagnifierDrawingTest, ReservoirsOpenAndClosed) {
    const double s = 2 * S();
    const int32_t fore = SchemeForeColors(MapColorScheme);
    // R1 (30, 50) holds a fixed head: no lid. T2 (70, 50) is a tank: a lid. Both hold water
    // in the line colour.
    EXPECT_EQ(At(30, 50, 0.75 * s, -s), Back());
    EXPECT_EQ(At(70, 50, -0.75 * s, -s), fore);
    EXPECT_EQ(At(30, 50, 0.75 * s, 0.5 * s), fore);
    EXPECT_EQ(At(70, 50, -0.75 * s, 0.5 * s), fore);
    EXPECT_EQ(At(70, 50, -0.75 * s, -0.5 * s), Back());  // above the water
    // The sides.
    EXPECT_EQ(At(30, 50, 1.5 * s, -0.5 * s), fore);
}

TEST_F(MagnifierDrawingTest, HydrantBoxBelowAndCircleAroundTheMidpoint) {
    // HY from J2 (90, 10) to T2 (70, 50): midpoint (80, 30), filled in its class colour.
    const double r = 2 * S();
    const int32_t colour = LinkLegendColors(3);         // diameter 107
    EXPECT_EQ(At(80, 30, 0, 1.5 * r), colour);          // in the box below the centre
    EXPECT_EQ(At(80, 30, -0.5 * r, -0.5 * r), colour);  // in the circle
    EXPECT_EQ(At(80, 30, 0, -r - 2), Back());           // nothing above the circle
    EXPECT_EQ(At(80, 30, r + 3, 0), Back());
}

TEST_F(MagnifierDrawingTest, ClosedMarkAtTheWholeLinksMidpoint) {
    // Only the upper part of P2 (closed, from (90, 10) to (90, 90)) in view: the cross stays
    // at (90, 50), not at the middle of the part shown.
    Show({60, 100, 40, 100});
    const double k = S() * std::sqrt(2.0) / 2 * 2 * 0.7;
    const int32_t fore = SchemeForeColors(MapColorScheme);
    for (auto [dx, dy] : {std::pair{k, k}, {-k, k}, {k, -k}, {-k, -k}}) {
        EXPECT_EQ(At(90, 50, dx, dy), fore) << dx << "," << dy;
        EXPECT_EQ(At(90, 70, dx, dy), Back()) << dx << "," << dy;
    }
    // An open pipe carries none.
    LinkStatus(2) = kStatusOpen;
    form_->DrawMap();
    EXPECT_EQ(At(90, 50, k, k), Back());
}

TEST_F(MagnifierDrawingTest, LinksInTheClassesOfTheirEndNodes) {
    // Choice 23: ground levels; P1 runs from J1 (class 2) to J2 (class 3).
    LinkParamChoice = 23;
    DynamicLineWidth = true;
    form_->DrawMap();
    EXPECT_EQ(At(25, 10), NodeLegendColors(1));
    EXPECT_EQ(At(75, 10), NodeLegendColors(2));
    EXPECT_EQ(NodeMapParameter, 10);
}

TEST_F(MagnifierDrawingTest, LinkLengthsOfTheLinesSymbolsAndMarks) {
    // A link on one point counts half a length of 1 for its symbol.
    NodeX(4) = NodeX(1);
    NodeY(4) = NodeY(1);  // CV from J4 to J1 now has no length
    Show({0, 100, 0, 100});
    EXPECT_FLOAT_EQ(LinkMapLengths(1), 40);
    EXPECT_FLOAT_EQ(LinkMapLengths(4), 1);
    // C9 (closable, from (10, 10) to (90, 90)) partly in view: the line measures the part
    // shown, the closed-mark routine the whole link, open or closed.
    const float part = float(std::hypot(40.0, 40.0) / 2), whole = float(std::hypot(80.0, 80.0) / 2);
    Show({50, 100, 50, 100});
    EXPECT_FLOAT_EQ(LinkMapLengths(5), whole);
    LinkSymbolSize = 0;
    form_->DrawMap();
    EXPECT_FLOAT_EQ(LinkMapLengths(5), part);
}

TEST_F(MagnifierDrawingTest, EveryNameIsDrawn) {
    for (bool auxiliary : {false, true}) {
        ShowAuxiliaryElements = auxiliary;
        form_->DrawMap();
        EXPECT_EQ(At(30, 70), NodeLegendColors(5)) << auxiliary;        // "$$HID", ground level 5
        EXPECT_EQ(At(35, 90), LinkLegendColors(1)) << auxiliary;        // "$V", diameter 103
        EXPECT_EQ(At(50, 10, 0, 0), LinkLegendColors(0)) << auxiliary;  // P1
    }
}

TEST_F(MagnifierDrawingTest, SwitchesLeaveOutLinesSymbolsAndReservoirs) {
    const double r = 2 * S();
    struct Case {
        const char* what;
        std::function<void()> set;
        bool line, symbols, junctions;
    };
    const Case cases[] = {
        {"all", [] {}, true, true, true},
        {"no link lines", [] { LinkLineWidth = 0; }, false, true, true},
        {"no link symbols", [] { LinkSymbolSize = 0; }, true, false, true},
        {"no node symbols", [] { NodeSymbolSize = 0; }, true, true, false},
    };
    for (const Case& c : cases) {
        test::SetMapFixture();
        c.set();
        form_->DrawMap();
        EXPECT_EQ(At(30, 10) != Back(), c.line) << c.what;                              // P1
        EXPECT_EQ(At(80, 30, 0, 1.5 * r) == LinkLegendColors(3), c.symbols) << c.what;  // HY's box
        EXPECT_EQ(At(70, 50, -0.75 * r, 0.5 * r) != Back(), c.symbols) << c.what;       // T2's water
        EXPECT_EQ(At(90, 50, r / 2, r / 2) != Back(), c.symbols) << c.what;             // P2's cross
        EXPECT_EQ(At(10, 10, 0, 2) != Back(), c.junctions) << c.what;                   // J1
    }
    // The closable pipe's bar only with "Show Valve Symbol" on: C9 from J1 to J3, bar
    // across its midpoint (50, 50).
    test::SetMapFixture();
    LinkLineWidth = 0;
    form_->DrawMap();
    const int32_t bar = At(50, 50, 0.7 * S(), 0.7 * S());
    MapOptionFlags(34) = 0;
    form_->DrawMap();
    EXPECT_NE(bar, Back());
    EXPECT_EQ(At(50, 50, 0.7 * S(), 0.7 * S()), Back());
}

}  // namespace
}  // namespace pelmo
