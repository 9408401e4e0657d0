// The chart control draws the points it is given: checked on the pixels of its image.
#include <gtest/gtest.h>

#include <QImage>

#include "platform/clipboard.h"
#include "platform/qt/chart_control.h"

using namespace pelmo;

namespace {

// The tests load a chart with points, render it at a given size to a QImage and compare the pixels
// with the positions PixelOf works out. Render, PixelOf and LabelsX take the size as an argument,
// so a test must pass the same one to each call it compares. Fill loads the data, At and CountNear
// read the image. The later tests leave the points and look at axis limits, header and border,
// time labels, the room between X labels and the image copied to the clipboard.
const QSize kSize(320, 240);

// Loads the pairs as series 1. Series and points are numbered from 1 and the vector from 0, so
// points[0] becomes point 1.
void Fill(ChartControl& chart, const std::vector<std::pair<double, double>>& points) {
    // The hold goes around the whole fill, and the matching call with false at the end must stay,
    // or the chart is left on hold.
    chart.SetHoldUpdates(true);
    chart.SetNumSeries(1);
    chart.SetNumPoints(1, int32_t(points.size()));
    for (size_t i = 0; i < points.size(); ++i) {
        chart.SetX(1, int32_t(i + 1), points[i].first);
        chart.SetY(1, int32_t(i + 1), points[i].second);
    }
    chart.SetHoldUpdates(false);
}

// Rounds to the nearest pixel, where CountNear cuts the fraction off. The point must lie inside
// the image: pixelColor gives an invalid colour outside it.
QColor At(const QImage& image, QPointF p) {
    return image.pixelColor(int(std::lround(p.x())), int(std::lround(p.y())));
}

// How many pixels of this colour lie within d of the point.
int CountNear(const QImage& image, QPointF p, QColor color, int d) {
    int n = 0;
    // The area is a square of 2d + 1 pixels a side: d = 1 looks at 9 pixels, d = 4 at 81. Pixels
    // outside the image are skipped. The colour must match exactly, so a pixel blended with its
    // background does not count.
    for (int y = int(p.y()) - d; y <= int(p.y()) + d; ++y)
        for (int x = int(p.x()) - d; x <= int(p.x()) + d; ++x)
            if (image.rect().contains(x, y) && image.pixelColor(x, y) == color) ++n;
    return n;
}

}  // namespace

TEST(ChartControl, MarkersStandWhereThePointsAre) {
    ChartControl chart;
    Fill(chart, {{0, 0}, {10, 40}, {20, 10}, {30, 25}});
    chart.SetMarker(1, {ChartControl::kMarkerDot, 3, 255});  // red dots
    const QImage image = chart.Render(kSize);
    for (auto [x, y] : std::vector<std::pair<double, double>>{{0, 0}, {10, 40}, {20, 10}, {30, 25}}) {
        const QPointF p = chart.PixelOf(kSize, x, y);
        // Checked first, as At needs a point inside the image.
        ASSERT_TRUE(QRectF(0, 0, kSize.width(), kSize.height()).contains(p));
        EXPECT_EQ(At(image, p), QColor(255, 0, 0)) << x << "," << y;
    }
    // Higher values stand higher, larger X further right.
    EXPECT_LT(chart.PixelOf(kSize, 10, 40).y(), chart.PixelOf(kSize, 20, 10).y());
    EXPECT_LT(chart.PixelOf(kSize, 10, 40).x(), chart.PixelOf(kSize, 20, 10).x());
    // Nowhere else is red: one spot per point.
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) red += image.pixelColor(x, y) == QColor(255, 0, 0);
    // With four dots the total must lie between 36 and 240 pixels, so on average a dot has more
    // than 9 and fewer than 60. The wide bounds leave room for the blended edge of a dot, which is
    // not pure red.
    EXPECT_GT(red, 4 * 9);
    EXPECT_LT(red, 4 * 60);
}

TEST(ChartControl, LinesJoinThePointsInTheSeriesColour) {
    ChartControl chart;
    Fill(chart, {{0, 0}, {100, 100}});
    chart.SetLineColor(1, 0xFF0000);  // blue (red in the low byte)
    const QImage image = chart.Render(kSize);
    const QPointF a = chart.PixelOf(kSize, 0, 0), b = chart.PixelOf(kSize, 100, 100);
    // The line is straight, so it must pass halfway between the pixels of its ends. The one pixel
    // of slack in the count below takes up the rounding.
    const QPointF middle = (a + b) / 2;
    EXPECT_GT(CountNear(image, middle, QColor(0, 0, 255), 1), 0);
    // Without markers the end points show the line only, no red.
    EXPECT_EQ(CountNear(image, b, QColor(255, 0, 0), 4), 0);
}

TEST(ChartControl, NoSeriesDrawsNoData) {
    ChartControl chart;
    chart.SetNumSeries(0);
    // Series 1 does not exist at this moment; setting its marker must still be accepted and draw
    // nothing.
    chart.SetMarker(1, {ChartControl::kMarkerDot, 3, 255});
    const QImage image = chart.Render(kSize);
    // ASSERT stops at the first red pixel, where EXPECT could report up to 320 * 240 = 76800
    // failures.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ASSERT_NE(image.pixelColor(x, y), QColor(255, 0, 0));
    chart.SetNumSeries(1);
    EXPECT_EQ(chart.NumPoints(1), 0);
}

TEST(ChartControl, FixedAxisLimitsPlaceThePoints) {
    ChartControl chart;
    Fill(chart, {{0, 5}, {10, 5}});
    // A fixed limit takes two settings: the automatic one off and the value itself.
    chart.AxisY().autoMin = false;
    chart.AxisY().min = 0;
    chart.AxisY().autoMax = false;
    chart.AxisY().max = 10;
    const QPointF low = chart.PixelOf(kSize, 0, 0), high = chart.PixelOf(kSize, 0, 10),
                  mid = chart.PixelOf(kSize, 0, 5);
    // On an axis from 0 to 10 the value 5 lies halfway, here within half a pixel.
    EXPECT_NEAR(mid.y(), (low.y() + high.y()) / 2, 0.5);
    // The data range follows the points and not the axis: both Y values are 5, so both ends are 5
    // although the axis runs from 0 to 10.
    double lo = 0, hi = 0;
    ASSERT_TRUE(chart.DataRangeY(lo, hi));
    EXPECT_EQ(lo, 5);
    EXPECT_EQ(hi, 5);
}

TEST(ChartControl, HeaderAndBorderShowOnlyWhenAsked) {
    ChartControl chart;
    Fill(chart, {{0, 1}, {1, 2}});
    // Counts the dark pixels in rows 3 to 19, where the header text is expected. Staying 3 pixels
    // away from the top and the sides keeps the outermost edge of the border out of the count.
    auto darkPixelsInTopBand = [&](const QImage& image) {
        int n = 0;
        for (int y = 3; y < 20; ++y)
            for (int x = 3; x < image.width() - 3; ++x) n += image.pixelColor(x, y).lightness() < 128;
        return n;
    };
    const QImage plain = chart.Render(kSize);
    chart.SetHeader(true, "Pattern 12");
    chart.SetBorderType(6);
    const QImage titled = chart.Render(kSize);
    EXPECT_GT(darkPixelsInTopBand(titled), darkPixelsInTopBand(plain));
    EXPECT_EQ(plain.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_NE(titled.pixelColor(0, 0), QColor(Qt::white));
    // Border type 6 is still set here, so the equal counts also show that the border adds no dark
    // pixels to the band.
    chart.SetHeader(false, "Pattern 12");
    EXPECT_EQ(darkPixelsInTopBand(chart.Render(kSize)), darkPixelsInTopBand(plain));
}

TEST(ChartControl, TimeLabelsCountFromTheTimeBase) {
    ChartControl chart;
    ChartControl::Axis& x = chart.AxisX();
    x.annotation = ChartControl::kAnnotateTimeLabels;
    // No month or day is set: the labels below show that value 0 stands for midnight on 1 January.
    x.baseYear = 2024;
    x.timeUnit = ChartControl::kTimeMinutes;
    x.timeFormat = "%H:%M";
    EXPECT_EQ(chart.TimeLabel(0), "00:00");
    EXPECT_EQ(chart.TimeLabel(75), "01:15");
    x.timeFormat = "%H:%M (dag %d)";
    // 24 * 60 + 30 minutes is one day and half an hour, which gives day 2 at 00:30. The other
    // words of the format are copied as they are.
    EXPECT_EQ(chart.TimeLabel(24 * 60 + 30), "00:30 (dag 2)");
    x.timeUnit = ChartControl::kTimeSeconds;
    x.timeFormat = "%H:%M:%S";
    EXPECT_EQ(chart.TimeLabel(45), "00:00:45");
    x.timeUnit = ChartControl::kTimeHours;
    x.timeFormat = "%d-%m-%Y %H";
    // 1441 hours are 60 days and 1 hour. January and February 2024 have 31 + 29 = 60 days, so the
    // label falls on 1 March at 01:00. Day and month get no leading zero, the hour does.
    EXPECT_EQ(chart.TimeLabel(24 * 60 + 1), "1-3-2024 01");  // 2024 is a leap year
}

// Neighbouring X labels, centred on their ticks, leave room between them at any width.
TEST(ChartControl, XLabelsNeverOverlap) {
    // The points start at 0 and lie one step apart, so the first case spans 15 * 287 = 4305
    // minutes, nearly three days. The last case has plain numbers up to about six million, which
    // make wide labels.
    struct Case {
        int32_t unit;
        const char* format;
        double step;  // between points, in the unit
        int32_t points;
        bool time;
    } cases[] = {
        {ChartControl::kTimeMinutes, "%H:%M (dag %d)", 15, 96 * 3, true},
        {ChartControl::kTimeHours, "%H:%M (dag %d)", 1, 168, true},
        {ChartControl::kTimeMinutes, "%H:%M", 15, 96, true},
        {ChartControl::kTimeSeconds, "%H:%M:%S", 30, 100, true},
        {0, "", 123456.789, 50, false},
    };
    for (const Case& c : cases) {
        for (int width : {160, 260, 420, 900}) {
            SCOPED_TRACE(std::string(c.format) + " at " + std::to_string(width));
            ChartControl chart;
            ChartControl::Axis& x = chart.AxisX();
            if (c.time) {
                x.annotation = ChartControl::kAnnotateTimeLabels;
                x.timeUnit = c.unit;
                x.timeFormat = c.format;
            }
            std::vector<std::pair<double, double>> points;
            for (int32_t i = 0; i < c.points; ++i) points.emplace_back(c.step * i, i % 5);
            Fill(chart, points);
            const QSize size(width, 200);
            const auto labels = chart.LabelsX(size);
            // A narrow chart may keep room for one label only; a wide one labels several steps.
            ASSERT_GE(labels.size(), width >= 420 ? 3u : 1u);
            for (std::size_t i = 0; i < labels.size(); ++i) {
                EXPECT_GE(labels[i].rect.left(), 0) << labels[i].text;
                EXPECT_LE(labels[i].rect.right(), width) << labels[i].text;
                // Each label is compared with the one before it, so LabelsX must list them from
                // left to right. Labels that just touch fail too.
                if (i > 0) {
                    EXPECT_GT(labels[i].rect.left(), labels[i - 1].rect.right()) << labels[i].text;
                }
            }
        }
    }
}

TEST(ChartControl, CopiesItsImageToTheClipboard) {
    ScopedMemoryClipboard clipboard;
    ChartControl chart;
    chart.resize(200, 150);
    Fill(chart, {{0, 1}, {1, 2}});
    chart.CopyToClipboard();
    ClipboardImage image = Clipboard().GetImage();
    EXPECT_EQ(image.width, 400);  // not shown yet: the default size
    EXPECT_EQ(image.height, 300);
    // Once the chart is shown its own size counts, and the same call copies an image 200 pixels
    // wide.
    chart.show();
    chart.CopyToClipboard();
    EXPECT_EQ(Clipboard().GetImage().width, 200);
}
