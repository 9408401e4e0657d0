// Pixel tests of the rendering pass on the small fixture network.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>

#include "map/draw_faults.h"
#include "map/map_test_util.h"
#include "map/qt/draw_target.h"
#include "map/qt/map_render.h"

namespace pelmo {
namespace {

class MapRenderTest : public test::ModelTest {
protected:
    void SetUp() override {
        test::ModelTest::SetUp();
        test::SetMapFixture();
        view.Reset(MapXMin, MapXMax, MapYMin, MapYMax);
        view.Fit(kSize * 15.0, kSize * 15.0, 1);
        renderer.NodeDrawSize = 4;
        renderer.LinkDrawWidth = 1;
        renderer.SymbolDrawSize = 3;
        renderer.ArrowDrawSize = 5;
        image.fill(Qt::magenta);
    }

    // Draws a pass into the image.
    void Draw(bool full = true) {
        DrawTarget t(&image);
        if (full) t.SetBackColor(SchemeBackColors(MapColorScheme));
        renderer.RestoreScale(t);
        renderer.DrawLayers(t, full);
    }
    QPoint Px(double x, double y) const {
        const MapWindow& w = view.view;
        return QPoint(int(std::floor((x - w.xmin) / (w.xmax - w.xmin) * kSize)),
                      int(std::floor((w.ymax - y) / (w.ymax - w.ymin) * kSize)));
    }
    int32_t At(double x, double y, int dx = 0, int dy = 0) const {
        const QPoint p = Px(x, y) + QPoint(dx, dy);
        const QRgb c = image.pixel(p);
        return qRed(c) + 256 * qGreen(c) + 65536 * qBlue(c);
    }

    static constexpr int kSize = 200;
    MapView view;
    MapRenderer renderer{view};
    QImage image{kSize, kSize, QImage::Format_RGB32};
};

TEST_F(MapRenderTest, BackgroundFollowsTheColourScheme) {
    const std::pair<int32_t, int32_t> schemes[] = {{0, 0}, {1, 0xF0F0F0}, {2, 0xFFFFFF}};
    for (auto [scheme, colour] : schemes) {
        MapColorScheme = scheme;
        Draw();
        EXPECT_EQ(At(50, 30), colour) << scheme;
    }
}

TEST_F(MapRenderTest, LinksTakeTheirClassColourAndNodesLieOverThem) {
    Draw();
    EXPECT_EQ(At(50, 10), LinkLegendColors(0));  // P1: diameter 101, class 1
    EXPECT_EQ(At(10, 30), LinkLegendColors(2));  // CV's line below its symbol: class 3 (104)
    EXPECT_EQ(At(10, 10), NodeLegendColors(1));  // J1 over three links: ground level 1, class 2
}

TEST_F(MapRenderTest, SymbolsAreFilledWithTheLinkColour) {
    Draw();
    EXPECT_EQ(At(20, 70), LinkLegendColors(3));  // pump PU (diameter 106): inside its circle
    EXPECT_EQ(At(80, 70), LinkLegendColors(4));  // the PRV's triangles meet at the midpoint
    EXPECT_EQ(At(80, 90), 0xFFFFFF);
}

TEST_F(MapRenderTest, ClosedLinkCarriesAnX) {
    Draw();
    // P2 (vertical, closed): arms 2 x size = 6 px at 45 degrees from the midpoint (90, 50).
    EXPECT_EQ(At(90, 50, 3, 3), 0);
    EXPECT_EQ(At(90, 50, -3, 3), 0);
    EXPECT_EQ(At(90, 50, 3, -3), 0);
    LinkStatus(2) = kStatusOpen;
    Draw();
    EXPECT_EQ(At(90, 50, 3, 3), 0xFFFFFF);
}

TEST_F(MapRenderTest, HollowJunctionsShowTheBackgroundInside) {
    NodeDemandCounts(3) = 0;
    ShowDemandNodes = true;
    Draw();
    EXPECT_EQ(At(90, 90, -1, 1), 0xFFFFFF);             // J3's inside
    EXPECT_EQ(At(90, 90, -4, 0), NodeLegendColors(3));  // its ring: ground level 3, class 4
    ShowDemandNodes = false;
    Draw();
    EXPECT_EQ(At(90, 90, -1, 1), NodeLegendColors(3));
}

TEST_F(MapRenderTest, OpenReservoirHasNoLidAndTankHasOne) {
    Draw();
    const int r = 2 * renderer.SymbolDrawSize;             // 6 px
    EXPECT_EQ(At(70, 50, r, -r), 0);                       // T2's lid, right of the node
    EXPECT_EQ(At(30, 50, r, -r), 0xFFFFFF);                // R1: open top
    EXPECT_EQ(At(70, 50, 0, r - 2), NodeLegendColors(7));  // T2's water (ground level 7, class 8)
    LinkSymbolSize = 0;                                    // tanks become filled squares of 4R
    Draw();
    EXPECT_EQ(At(70, 50, 7, -7), NodeLegendColors(7));
}

TEST_F(MapRenderTest, DollarNamesAreLeftOutButTheirSymbolsStay) {
    Draw();
    EXPECT_EQ(At(25, 90), 0xFFFFFF);                   // "$V" has no line
    EXPECT_EQ(At(50, 90, 2, 0), LinkLegendColors(1));  // but its check valve symbol is there
    EXPECT_EQ(At(30, 70), 0xFFFFFF);                   // "$$HID" is never drawn
    ShowAuxiliaryElements = true;
    Draw();
    EXPECT_EQ(At(25, 90), LinkLegendColors(1));
    EXPECT_EQ(At(30, 70), 0xFFFFFF);
}

TEST_F(MapRenderTest, NoLinkLinesWithLineWidthZero) {
    LinkLineWidth = 0;
    renderer.LinkDrawWidth = 0;
    Draw();
    EXPECT_EQ(At(50, 10), 0xFFFFFF);
    renderer.SyncWithData = true;  // the data window's links are still drawn, in blue
    renderer.DataLinks = {"P1"};
    Draw();
    EXPECT_EQ(At(50, 10), 0xFF0000);
}

TEST_F(MapRenderTest, DynamicWidthFollowsTheDiameter) {
    DynamicLineWidth = true;
    LinkDiameters(1) = 300;  // width 8
    Draw();
    int thick = 0;
    for (int dy = -8; dy <= 8; ++dy)
        if (At(50, 10, 0, dy) != 0xFFFFFF) ++thick;
    EXPECT_EQ(thick, 8);
}

TEST_F(MapRenderTest, LabelsOnlyPassKeepsThePicture) {
    Draw();
    image.setPixel(Px(50, 30), qRgb(1, 2, 3));
    NodeInfoFlags(1) = 0x0001;
    Draw(false);
    EXPECT_EQ(image.pixel(Px(50, 30)), qRgb(1, 2, 3));
    // The name was written beside J1: some dark pixels to its right.
    int dark = 0;
    const QPoint j1 = Px(10, 10);
    for (int x = j1.x() + 2; x < j1.x() + 30; ++x)
        for (int y = j1.y() - 15; y < j1.y() + 2; ++y)
            if (qGray(image.pixel(x, y)) < 100) ++dark;
    EXPECT_GT(dark, 5);
    // A pipe's name stands beside its midpoint, above the line (P1 along y = 10).
    auto darkAbove = [&](QPoint at) {
        int n = 0;
        for (int x = at.x() + 2; x < at.x() + 30; ++x)
            for (int y = at.y() - 15; y < at.y() - 3; ++y)
                if (qGray(image.pixel(x, y)) < 100) ++n;
        return n;
    };
    const int before = darkAbove(Px(50, 10));
    LinkInfoFlags(1) = 0x0200;
    Draw(false);
    EXPECT_GT(darkAbove(Px(50, 10)), before + 5);
    Draw(true);
    EXPECT_EQ(At(50, 30), 0xFFFFFF);
}

TEST_F(MapRenderTest, LocationMarkDrawnTwiceRestoresTheImage) {
    Draw();
    const QImage before = image.copy();
    {
        DrawTarget t(&image);
        renderer.RestoreScale(t);
        renderer.ShowCoordinate(40, 40, t);
    }
    EXPECT_NE(image, before);
    EXPECT_EQ(At(40, 40, 19, 0) & 0xFF, 0x00);  // an inverted dot of the cross on white
    {
        DrawTarget t(&image);
        renderer.RestoreScale(t);
        renderer.ShowCoordinate(40, 40, t);
    }
    EXPECT_EQ(image, before);
}

TEST_F(MapRenderTest, ResultsModeGreyLinksAndNodesOutsideTheView) {
    AppObject().Status = 2;
    LinkParamChoice = 13;      // "Do not show": one grey for links, and in results for nodes too
    NodeX(4) = kNoCoordinate;  // J4 without a position is left out
    Draw();
    EXPECT_EQ(At(50, 10), 0x888888);
    EXPECT_EQ(At(10, 10), 0x888888);
    EXPECT_EQ(At(90, 10), 0x888888);
    // The check valve CV towards J4 has no line to the far corner.
    EXPECT_EQ(At(10, 30), 0xFFFFFF);
}

TEST_F(MapRenderTest, FlowArrowPointsAlongTheFlow) {
    LinkInfoFlags(1) = 0x0001;  // P1, left to right along y = 10
    LinkFlowDirections(1) = 1;
    Draw();
    // Tip at the midpoint, barbs 2A = 10 px behind it (to the left), the notch between.
    EXPECT_EQ(At(50, 10, -5, -2), 0);
    EXPECT_EQ(At(50, 10, 5, -2), 0xFFFFFF);
    LinkFlowDirections(1) = -1;
    Draw();
    EXPECT_EQ(At(50, 10, 5, -2), 0);
    EXPECT_EQ(At(50, 10, -5, -2), 0xFFFFFF);
}

TEST_F(MapRenderTest, ScaleBarSegmentsAlternate) {
    // On a picture 1000 px high the bar is 10 px tall: 20 units long, d = 0.88 from the edges.
    QImage big(1000, 1000, QImage::Format_RGB32);
    {
        DrawTarget t(&big);
        t.SetBackColor(0xFFFFFF);
        renderer.RestoreScale(t);
        renderer.DrawScaleBarAndTime(t);
    }
    const MapWindow& w = view.view;
    const double d = (w.ymax - w.ymin) / 100, x0 = w.xmax - d - 20, y = w.ymin + 1.5 * d;
    auto at = [&](double x) {
        return big.pixel(int((x - w.xmin) / (w.xmax - w.xmin) * 1000),
                         int((w.ymax - y) / (w.ymax - w.ymin) * 1000));
    };
    EXPECT_EQ(at(x0 + 2.5), qRgb(0, 0, 0));        // first quarter dark
    EXPECT_EQ(at(x0 + 7.5), qRgb(255, 255, 255));  // second in the background colour
    EXPECT_EQ(at(x0 + 12.5), qRgb(0, 0, 0));
    EXPECT_EQ(at(x0 + 17.5), qRgb(255, 255, 255));
    EXPECT_EQ(at(x0 - 1), qRgb(255, 255, 255));  // nothing left of the bar
}

TEST_F(MapRenderTest, AFaultInAStepIsCountedAndThePassStillFinishes) {
    // Results whose file is gone: the statuses and demands cannot be read, which a pass may
    // meet and skips without a word.
    AppObject().Status = 2;
    AppObject().Files().OUTfile = "GONE.OUT";
    NodeMapValues.ReDim(1, NodeCount);
    Draw();
    EXPECT_EQ(DrawFaultCount(), 0) << LastDrawFault();
    EXPECT_EQ(At(50, 10), LinkLegendColors(0));
    // A node quantity without a column is a fault of the program: every node's step fails,
    // each is counted, and the links and the scale bar are drawn all the same.
    AppObject().Status = 1;
    NodeMapParameter = 99;
    Draw();
    EXPECT_EQ(DrawFaultCount(), 6);  // the drawn nodes; "$$HID" is left out before it is coloured
    EXPECT_NE(LastDrawFault().find("map_render.cpp"), std::string::npos) << LastDrawFault();
    EXPECT_EQ(At(50, 10), LinkLegendColors(0));
    ResetDrawFaults();
}

}  // namespace
}  // namespace pelmo
