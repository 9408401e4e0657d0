#pragma once
// The chart of the curve and pattern editors: series of (x, y) points drawn as lines with
// optional markers, two axes with titles, value or time labels and fixed or automatic
// limits, a header and a border. The chart draws with QPainter into an image, which the
// widget shows, the clipboard takes and tests read pixel by pixel.
//
// Series and points are numbered from 1. Colours hold red in the low byte.
#include <QImage>
#include <QRectF>
#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

class QPainter;

namespace pelmo {

class ChartControl : public QWidget {
public:
    // Chart types: 1 x-y points joined by lines (also used for any other code), 2 points only.
    enum : int32_t { kChartLines = 1, kChartScatter = 2 };
    // Marker shapes: 1 none, 2 dot, 3 box, 4 triangle, 5 diamond, 6 cross.
    enum : int32_t {
        kMarkerNone = 1,
        kMarkerDot = 2,
        kMarkerBox = 3,
        kMarkerTriangle = 4,
        kMarkerDiamond = 5,
        kMarkerCross = 6
    };
    // Axis annotation: values, or time labels (X read as time units after a time base).
    enum : int32_t { kAnnotateValues = 0, kAnnotateTimeLabels = 1 };
    // Time units of a time axis.
    enum : int32_t { kTimeSeconds = 1, kTimeMinutes = 2, kTimeHours = 3, kTimeDays = 4 };
    // Where the other axis crosses: at the low end of the range, or at zero when zero lies
    // within it.
    enum : int32_t { kOriginAuto = 0, kOriginZero = 2 };

    struct Axis {
        std::string title;
        bool autoMin = true;
        bool autoMax = true;
        double min = 0;
        double max = 0;
        bool showGrid = false;
        int32_t annotation = kAnnotateValues;
        int32_t originPlacement = kOriginAuto;
        // Time labels: the base as a date and time, the unit of one X step, and the label
        // format (%H hours, %M minutes, %S seconds, %d day of the month, %m month, %Y year).
        int32_t baseYear = 2000, baseMonth = 1, baseDay = 1;
        int32_t baseHour = 0, baseMinute = 0, baseSecond = 0;
        int32_t timeUnit = kTimeHours;
        std::string timeFormat = "%H:%M";
    };

    struct Marker {
        int32_t shape = kMarkerNone;
        int32_t size = 3;
        int32_t color = 0;
    };

    explicit ChartControl(QWidget* parent = nullptr);

    // The user may not zoom or move the chart (this chart has no such mouse operations, so
    // switching it off changes nothing that shows).
    void SetAllowUserChanges(bool on) { allowUserChanges_ = on; }
    bool AllowUserChanges() const { return allowUserChanges_; }

    void SetChartType(int32_t type);
    int32_t ChartType() const { return chartType_; }

    // While held, changes of the data are not drawn; releasing draws them once.
    void SetHoldUpdates(bool hold);
    bool HoldUpdates() const { return hold_; }
    void SetNumSeries(int32_t count);
    int32_t NumSeries() const { return int32_t(series_.size()); }
    void SetNumPoints(int32_t series, int32_t count);
    int32_t NumPoints(int32_t series) const;
    void SetX(int32_t series, int32_t point, double value);
    void SetY(int32_t series, int32_t point, double value);
    double X(int32_t series, int32_t point) const;
    double Y(int32_t series, int32_t point) const;

    // Series styles, by series number (a style set for a series not yet there is kept).
    void SetMarker(int32_t series, const Marker& marker);
    Marker MarkerOf(int32_t series) const;
    void SetLineColor(int32_t series, int32_t color);
    int32_t LineColor(int32_t series) const;

    Axis& AxisX() { return axisX_; }
    Axis& AxisY() { return axisY_; }
    const Axis& AxisX() const { return axisX_; }
    const Axis& AxisY() const { return axisY_; }

    void SetHeader(bool shown, const std::string& text);
    bool HeaderShown() const { return headerShown_; }
    const std::string& HeaderText() const { return headerText_; }
    // Border types: 0 none; any other a frame around the chart (6 the raised frame).
    void SetBorderType(int32_t type);
    int32_t BorderType() const { return borderType_; }
    // The plot area's own frame.
    void SetAreaBorder(bool on);

    // The smallest and largest Y of all points; false when there are none.
    bool DataRangeY(double& min, double& max) const;

    // The chart drawn at its own size (at 400 x 300 while it has none yet), and at a size given.
    QImage Image() const;
    QImage Render(const QSize& size) const;
    // Where the point (x, y) lands in an image of that size.
    QPointF PixelOf(const QSize& size, double x, double y) const;
    // The chart's image to the clipboard.
    void CopyToClipboard() const;

    // The label text of a time axis for an X value (exposed for the windows and tests).
    std::string TimeLabel(double x) const;
    // The X values labelled at that size, their labels and where the labels stand: centred on
    // their ticks, kept inside the chart, the step leaving room between neighbours.
    struct XLabel {
        double value = 0;
        std::string text;
        QRectF rect;
    };
    std::vector<XLabel> LabelsX(const QSize& size) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Series {
        std::vector<double> x, y;
    };
    struct Layout;
    Layout LayoutFor(const QSize& size) const;
    // The smallest and largest X and Y of all points; 0 to 1 when there are none.
    void DataRanges(double& xMin, double& xMax, double& yMin, double& yMax) const;
    // The header and the plot area, room left for the Y labels and the titles.
    void PlaceAreas(Layout& l, const QSize& size) const;
    // The X step and ticks within xMin .. xMax (whose automatic ends go to whole steps).
    void StepsX(Layout& l, const QSize& size, double& xMin, double& xMax) const;
    void DrawTicks(QPainter& p, const Layout& l, const QSize& size) const;
    void DrawAxes(QPainter& p, const Layout& l, const QSize& size) const;
    void DrawSeries(QPainter& p, const Layout& l) const;
    void Changed();

    bool allowUserChanges_ = true;
    int32_t chartType_ = kChartLines;
    bool hold_ = false;
    std::vector<Series> series_;
    std::vector<Marker> markers_;
    std::vector<int32_t> lineColors_;
    Axis axisX_, axisY_;
    bool headerShown_ = false;
    std::string headerText_;
    int32_t borderType_ = 0;
    bool areaBorder_ = false;
};

}  // namespace pelmo
