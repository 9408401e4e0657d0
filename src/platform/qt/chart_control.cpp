// The chart control: its series, markers and axes, its layout for a size, and its drawing
// into an image.
#include "platform/qt/chart_control.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/clipboard.h"
#include "platform/qt/qt_clipboard.h"
#include "platform/qt/qtext.h"
#include "platform/qt/units.h"

namespace pelmo {
namespace {

// Colours for series with no line colour of their own. LineColor wraps round at the end, so series
// 9 is blue again like series 1.
const int32_t kPalette[] = {RgbValue(0, 0, 255),   RgbValue(255, 0, 0),    RgbValue(0, 160, 0),
                            RgbValue(192, 0, 192), RgbValue(0, 160, 160),  RgbValue(255, 128, 0),
                            RgbValue(0, 0, 0),     RgbValue(128, 128, 128)};

// Hours have no case of their own: kTimeHours and any unknown unit both give 3600.
double UnitSeconds(int32_t unit) {
    switch (unit) {
        case ChartControl::kTimeSeconds:
            return 1;
        case ChartControl::kTimeMinutes:
            return 60;
        case ChartControl::kTimeDays:
            return 86400;
        default:
            return 3600;
    }
}

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian calendar).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    // The year is counted from March, so that a leap day comes last in it: January and February
    // belong to the year before.
    y -= m <= 2;
    // Division truncates towards zero, so the 399 makes it round down for negative years: -1 gives
    // era -1, not 0.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Days since 1 March. (153 * month + 2) / 5 with March as month 0 gives the days before a
    // month: 31 for April.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years hold 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. For
    // 2000-01-01: era 4, doy 306, doe 146037, so 584388 + 146037 - 719468 = 10957.
    return era * 146097 + doe - 719468;
}
void CivilFromDays(int64_t z, int64_t& y, int64_t& m, int64_t& d) {
    // Undoes DaysFromCivil step by step, so both must keep the same March-based year and the same
    // offset.
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // The corrections take out the leap days before dividing by 365. Without them the last day of
    // a leap year would count to the next one: day 1460 gives 1459 / 365 = 3, not 4.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = yoe + era * 400;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp + (mp < 10 ? 3 : -9);
    // January and February go back to the civil year they belong to.
    y += m <= 2;
}

std::string TwoDigits(int64_t v) {
    std::string s = std::to_string(v);
    return s.size() < 2 ? "0" + s : s;
}

// A step of 1, 2 or 5 times a power of ten that gives about `wanted` intervals.
double NiceStep(double range, int wanted) {
    // An empty, infinite or NaN range still gives a positive step, because callers divide by it.
    if (!(range > 0) || !std::isfinite(range)) return 1;
    // A range of 7 with 5 intervals wanted gives raw 1.4 and power 1; 1 is too small, so the step
    // is 2.
    const double raw = range / wanted;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double f : {1.0, 2.0, 5.0, 10.0})
        if (raw <= f * power) return f * power;
    // Reached only when rounding in the logarithm leaves raw just above ten times the power.
    return 10 * power;
}

std::string NumberLabel(double v, double step) {
    int decimals = 0;
    // Just enough decimals to tell neighbouring ticks apart: 0.5 needs one, 0.02 two. The 1e-9
    // keeps a logarithm that is a hair above a whole number from adding a digit.
    if (step < 1) decimals = std::min(10, int(std::ceil(-std::log10(step) - 1e-9)));
    // Ticks are reached by repeated adding and may miss zero by a rounding error; this keeps such
    // a tick from reading "-0.0".
    if (std::fabs(v) < step * 1e-9) v = 0;
    QString text = QString::number(v, 'f', decimals);
    return FromQ(text);
}

// Where an X label of width w centred on x starts: kept inside a chart of that width.
double LabelLeft(double x, double w, double width) {
    // The label's box is w + 4 wide, hence the extra 2 on each side. The inner max keeps the upper
    // bound from falling below the lower one, which std::clamp requires; a label wider than the
    // chart starts at 0.
    return std::clamp(x - w / 2 - 2, 0.0, std::max(0.0, width - w - 4));
}

// An axis' range from the data and its own limits; a range of one value is widened.
void AxisLimits(const ChartControl::Axis& a, double& lo, double& hi) {
    if (!a.autoMin) lo = a.min;
    if (!a.autoMax) hi = a.max;
    // A fixed limit may lie beyond the data: a fixed minimum of 10 over data ending at 4 gives 4
    // to 10.
    if (hi < lo) std::swap(lo, hi);
    if (hi == lo) {
        // A lone value of 50 becomes 45 to 55, a lone 0 becomes -1 to 1.
        double pad = lo == 0 ? 1 : std::fabs(lo) * 0.1;
        if (a.autoMin) lo -= pad;
        // With both limits fixed at the same value the upper one is raised all the same, so the
        // range never stays without width.
        if (a.autoMax || hi == lo) hi += pad;
    }
}

void TicksOf(double lo, double hi, double step, std::vector<double>& ticks) {
    ticks.clear();
    // Ticks are whole multiples of the step: from 3 with step 2 the first is 4. The 1e-9 slack
    // keeps a tick at either end that rounding has pushed just outside, and the cap of 200 bounds
    // the loop when a fixed step is tiny against the range.
    for (double t = std::ceil(lo / step - 1e-9) * step; t <= hi + step * 1e-9 && ticks.size() < 200;
         t += step)
        ticks.push_back(t);
}

// A value axis: a step of about `wanted` intervals, the automatic ends on whole steps.
void ValueSteps(const ChartControl::Axis& a, double& lo, double& hi, double& step, std::vector<double>& ticks,
                int wanted) {
    step = NiceStep(hi - lo, wanted);
    // Only automatic ends move: 0.3 to 9.7 with 5 intervals gets step 2 and becomes 0 to 10. A
    // fixed end stays where it was set, and the ticks then begin or stop at the last whole step
    // inside it.
    if (a.autoMin) lo = std::floor(lo / step + 1e-9) * step;
    if (a.autoMax) hi = std::ceil(hi / step - 1e-9) * step;
    TicksOf(lo, hi, step, ticks);
}

// A marker of radius r centred on c, in the painter's pen and brush.
void DrawMarker(QPainter& p, int32_t shape, const QPointF& c, double r) {
    switch (shape) {
        case ChartControl::kMarkerBox:
            p.drawRect(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r));
            break;
        case ChartControl::kMarkerTriangle:
            p.drawPolygon(QPolygonF(
                {QPointF(c.x(), c.y() - r), QPointF(c.x() + r, c.y() + r), QPointF(c.x() - r, c.y() + r)}));
            break;
        case ChartControl::kMarkerDiamond:
            p.drawPolygon(QPolygonF({QPointF(c.x(), c.y() - r), QPointF(c.x() + r, c.y()),
                                     QPointF(c.x(), c.y() + r), QPointF(c.x() - r, c.y())}));
            break;
        case ChartControl::kMarkerCross:
            p.drawLine(QPointF(c.x() - r, c.y() - r), QPointF(c.x() + r, c.y() + r));
            p.drawLine(QPointF(c.x() - r, c.y() + r), QPointF(c.x() + r, c.y() - r));
            break;
        // Dots and unknown shapes. kMarkerNone would be drawn as a dot here too, so DrawSeries
        // leaves it out beforehand.
        default:
            p.drawEllipse(c, r, r);
            break;
    }
}

}  // namespace

// The geometry of the chart at one size. LayoutFor builds it anew for each request, so that
// Render, LabelsX and PixelOf agree on where things stand. The header rectangle stays empty when
// no header is to be drawn.
struct ChartControl::Layout {
    QRectF plot;
    double xMin = 0, xMax = 1, yMin = 0, yMax = 1;
    std::vector<double> xTicks, yTicks;
    double xStep = 1, yStep = 1;
    QRectF header;
    QPointF Map(double x, double y) const {
        // A range without width puts the point in the middle instead of dividing by zero.
        const double fx = xMax > xMin ? (x - xMin) / (xMax - xMin) : 0.5;
        const double fy = yMax > yMin ? (y - yMin) / (yMax - yMin) : 0.5;
        // Pixel rows grow downwards, so Y is measured up from the bottom edge. Values outside the
        // range land outside the plot; nothing is clamped here.
        return {plot.left() + fx * plot.width(), plot.bottom() - fy * plot.height()};
    }
};

ChartControl::ChartControl(QWidget* parent) : QWidget(parent) {
    // Tells Qt not to clear the background first. This holds because paintEvent covers the whole
    // widget with an image that Render has filled.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(80, 60);
}

// The setters here end in this call; Qt merges several update() calls into one paint. Writes
// through the references from AxisX() and AxisY() do not pass here, so the repaint comes with a
// setter called after them.
void ChartControl::Changed() {
    if (!hold_) update();
}

void ChartControl::SetChartType(int32_t type) {
    chartType_ = type;
    Changed();
}

void ChartControl::SetHoldUpdates(bool hold) {
    // The flag is set before Changed() looks at it: starting a hold asks for no repaint, ending
    // one always does.
    hold_ = hold;
    Changed();
}

void ChartControl::SetNumSeries(int32_t count) {
    // Fewer series drop the last ones with their points, more add empty ones. Markers and line
    // colours are kept apart and survive both.
    series_.resize(size_t(std::max(count, 0)));
    Changed();
}

void ChartControl::SetNumPoints(int32_t series, int32_t count) {
    if (series < 1 || series > NumSeries()) return;
    Series& s = series_[size_t(series - 1)];
    // Both vectors must stay the same length, as DataRanges and DrawSeries index y by the size of
    // x. New points are (0, 0) and count towards the automatic limits until they are set.
    s.x.resize(size_t(std::max(count, 0)));
    s.y.resize(size_t(std::max(count, 0)));
    Changed();
}

int32_t ChartControl::NumPoints(int32_t series) const {
    return series >= 1 && series <= NumSeries() ? int32_t(series_[size_t(series - 1)].x.size()) : 0;
}

void ChartControl::SetX(int32_t series, int32_t point, double value) {
    // NumPoints gives 0 for a series that does not exist, so this one test covers both numbers.
    if (point < 1 || point > NumPoints(series)) return;
    series_[size_t(series - 1)].x[size_t(point - 1)] = value;
    Changed();
}

void ChartControl::SetY(int32_t series, int32_t point, double value) {
    if (point < 1 || point > NumPoints(series)) return;
    series_[size_t(series - 1)].y[size_t(point - 1)] = value;
    Changed();
}

double ChartControl::X(int32_t series, int32_t point) const {
    return point >= 1 && point <= NumPoints(series) ? series_[size_t(series - 1)].x[size_t(point - 1)] : 0;
}

double ChartControl::Y(int32_t series, int32_t point) const {
    return point >= 1 && point <= NumPoints(series) ? series_[size_t(series - 1)].y[size_t(point - 1)] : 0;
}

void ChartControl::SetMarker(int32_t series, const Marker& marker) {
    if (series < 1) return;
    // Series passed over in growing get the default marker, which draws nothing in a line chart.
    if (markers_.size() < size_t(series)) markers_.resize(size_t(series));
    markers_[size_t(series - 1)] = marker;
    Changed();
}

ChartControl::Marker ChartControl::MarkerOf(int32_t series) const {
    return series >= 1 && size_t(series) <= markers_.size() ? markers_[size_t(series - 1)] : Marker{};
}

// KEEP-UNUSED: tests set up a series colour with it.
void ChartControl::SetLineColor(int32_t series, int32_t color) {
    if (series < 1) return;
    // -1 marks a series without a colour of its own; LineColor takes any negative value that way
    // and falls back to the palette.
    if (lineColors_.size() < size_t(series)) lineColors_.resize(size_t(series), -1);
    lineColors_[size_t(series - 1)] = color;
    Changed();
}

int32_t ChartControl::LineColor(int32_t series) const {
    if (series >= 1 && size_t(series) <= lineColors_.size() && lineColors_[size_t(series - 1)] >= 0)
        return lineColors_[size_t(series - 1)];
    return kPalette[size_t(std::max(series - 1, 0)) % std::size(kPalette)];
}

void ChartControl::SetHeader(bool shown, const std::string& text) {
    headerShown_ = shown;
    headerText_ = text;
    Changed();
}

void ChartControl::SetBorderType(int32_t type) {
    borderType_ = type;
    Changed();
}

void ChartControl::SetAreaBorder(bool on) {
    areaBorder_ = on;
    Changed();
}

// Leaves min and max untouched when there are no points, unlike DataRanges, which then gives 0 to
// 1.
bool ChartControl::DataRangeY(double& min, double& max) const {
    bool any = false;
    for (const Series& s : series_)
        for (double y : s.y) {
            if (!any) min = max = y;
            min = std::min(min, y);
            max = std::max(max, y);
            any = true;
        }
    return any;
}

std::string ChartControl::TimeLabel(double x) const {
    const Axis& a = axisX_;
    const int64_t baseDays = DaysFromCivil(a.baseYear, a.baseMonth, a.baseDay);
    const double seconds =
        double(a.baseHour) * 3600 + a.baseMinute * 60 + a.baseSecond + x * UnitSeconds(a.timeUnit);
    // Rounding to whole seconds first keeps a tiny error in x from showing as a minute too early.
    const int64_t total = int64_t(std::llround(seconds));
    // Rounds down for times before the base day too: one second before its midnight gives day -1
    // and a rest of 86399, that is 23:59:59. From a midnight base, 25.5 hours give 91800 seconds:
    // one day and 5400, or 01:30.
    int64_t days = baseDays + (total >= 0 ? total / 86400 : -((-total + 86399) / 86400));
    int64_t rest = total - (days - baseDays) * 86400;
    int64_t y, m, d;
    CivilFromDays(days, y, m, d);
    std::string out;
    for (size_t i = 0; i < a.timeFormat.size(); ++i) {
        char c = a.timeFormat[i];
        // Plain text, and a lone % at the very end, are copied as they stand.
        if (c != '%' || i + 1 >= a.timeFormat.size()) {
            out += c;
            continue;
        }
        switch (a.timeFormat[++i]) {
            case 'H':
                out += TwoDigits(rest / 3600);
                break;
            case 'M':
                out += TwoDigits(rest / 60 % 60);
                break;
            case 'S':
                out += TwoDigits(rest % 60);
                break;
            // Day and month are written without a leading zero, unlike hours, minutes and seconds.
            case 'd':
                out += std::to_string(d);
                break;
            case 'm':
                out += std::to_string(m);
                break;
            case 'Y':
                out += std::to_string(y);
                break;
            case 'y':
                out += TwoDigits(y % 100);
                break;
            case '%':
                out += '%';
                break;
            // An unknown code stays in the label with its percent sign.
            default:
                out += '%', out += a.timeFormat[i];
                break;
        }
    }
    return out;
}

// The order matters: the Y ticks come first because the width of their labels sets the plot's left
// edge, and the X step comes last because it depends on the plot's width. StepsX may also widen
// the X range, so that is stored after it.
ChartControl::Layout ChartControl::LayoutFor(const QSize& size) const {
    Layout l;
    // Ranges: data first, then the axes' own limits.
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    DataRanges(xMin, xMax, yMin, yMax);
    AxisLimits(axisY_, yMin, yMax);
    ValueSteps(axisY_, yMin, yMax, l.yStep, l.yTicks, 5);
    l.yMin = yMin;
    l.yMax = yMax;
    PlaceAreas(l, size);
    AxisLimits(axisX_, xMin, xMax);
    StepsX(l, size, xMin, xMax);
    l.xMin = xMin;
    l.xMax = xMax;
    return l;
}

void ChartControl::DataRanges(double& xMin, double& xMax, double& yMin, double& yMax) const {
    bool any = false;
    for (const Series& s : series_)
        for (size_t i = 0; i < s.x.size(); ++i) {
            if (!any) {
                xMin = xMax = s.x[i];
                yMin = yMax = s.y[i];
            }
            xMin = std::min(xMin, s.x[i]);
            xMax = std::max(xMax, s.x[i]);
            yMin = std::min(yMin, s.y[i]);
            yMax = std::max(yMax, s.y[i]);
            any = true;
        }
    if (!any) {
        xMin = yMin = 0;
        xMax = yMax = 1;
    }
}

// Needs l.yTicks and l.yStep already filled in. The room set aside here must match the offsets
// that DrawTicks and DrawAxes use for labels and titles.
void ChartControl::PlaceAreas(Layout& l, const QSize& size) const {
    const QFontMetricsF fm(font());
    const double lineH = fm.height();
    double top = 8, bottom = 8, left = 8, right = 12;
    if (headerShown_ && !headerText_.empty()) {
        l.header = QRectF(0, 4, size.width(), lineH * 1.4);
        top = l.header.bottom() + 4;
    }
    double labelW = 0;
    for (double t : l.yTicks) labelW = std::max(labelW, fm.horizontalAdvance(ToQ(NumberLabel(t, l.yStep))));
    left += labelW + 6;
    // The Y title stands in a line above the plot, not beside it.
    if (!axisY_.title.empty()) top = std::max(top, lineH + 10);
    bottom += lineH + 6;
    if (!axisX_.title.empty()) bottom += lineH + 4;
    // At least 10 pixels each way, so a very small chart still has a plot with a positive size.
    l.plot = QRectF(left, top, std::max(10.0, size.width() - left - right),
                    std::max(10.0, size.height() - top - bottom));
}

void ChartControl::StepsX(Layout& l, const QSize& size, double& xMin, double& xMax) const {
    const QFontMetricsF fm(font());
    // The X labels, centred on their ticks, stand apart: the step is chosen from the room.
    const bool time = axisX_.annotation == kAnnotateTimeLabels;
    auto labelsFit = [&](double lo, double hi, double step, const std::vector<double>& ticks) {
        // Without a range the positions below would divide by zero.
        if (!(hi > lo)) return true;
        double end = -1e9;  // where the label before ends
        for (double t : ticks) {
            const double w = fm.horizontalAdvance(ToQ(time ? TimeLabel(t) : NumberLabel(t, step)));
            // Measured with the same LabelLeft as in drawing, since a label pushed inwards at the
            // chart's edge comes closer to its neighbour.
            const double left =
                LabelLeft(l.plot.left() + (t - lo) / (hi - lo) * l.plot.width(), w, size.width());
            // A label starting at 10 and 30 wide ends at 44 with its box, so the next must start
            // at 50 or later.
            if (left < end + 6) return false;
            end = left + w + 4;
        }
        return true;
    };
    if (time) {
        const double unit = UnitSeconds(axisX_.timeUnit);
        // The span in seconds, to compare with the table whatever the axis' unit. For 0 to 24
        // hours, 7200 would give 12 intervals and 10800 gives 8, so the search starts with a step
        // of 3 hours.
        const double span = (xMax - xMin) * unit;
        static const double steps[] = {1,      2,       5,       10,      15,      30,      60,
                                       120,    300,     600,     900,     1800,    3600,    7200,
                                       10800,  21600,   43200,   86400,   172800,  259200,  345600,
                                       604800, 1209600, 2419200, 4838400, 9676800, 31536000};
        // At most eight intervals, fewer when their labels need the room.
        std::size_t k = 0;
        while (k + 1 < std::size(steps) && span / steps[k] > 8) ++k;
        for (;; ++k) {
            l.xStep = steps[k] / unit;
            // Unlike on a value axis the ends are not moved to whole steps. Ticks are multiples
            // counted from X = 0, the time base: with a base of 10:15 and hourly steps they read
            // 10:15, 11:15.
            TicksOf(xMin, xMax, l.xStep, l.xTicks);
            // The longest step is taken even if its labels do not fit, which also ends the loop.
            if (k + 1 == std::size(steps) || labelsFit(xMin, xMax, l.xStep, l.xTicks)) break;
        }
    } else {
        const double lo = xMin, hi = xMax;
        for (int wanted = 5; wanted >= 1; --wanted) {
            // Each try starts from the range as it came in, because ValueSteps widens it;
            // otherwise the widening of a rejected try would carry over. The try with one interval
            // stands whether its labels fit or not.
            xMin = lo;
            xMax = hi;
            ValueSteps(axisX_, xMin, xMax, l.xStep, l.xTicks, wanted);
            if (labelsFit(xMin, xMax, l.xStep, l.xTicks)) break;
        }
    }
}

std::vector<ChartControl::XLabel> ChartControl::LabelsX(const QSize& size) const {
    const Layout l = LayoutFor(size);
    const QFontMetricsF fm(font());
    std::vector<XLabel> labels;
    for (double t : l.xTicks) {
        XLabel label;
        label.value = t;
        label.text = axisX_.annotation == kAnnotateTimeLabels ? TimeLabel(t) : NumberLabel(t, l.xStep);
        const double w = fm.horizontalAdvance(ToQ(label.text));
        // Text and box repeat what DrawTicks draws; a change to one must be made in the other.
        label.rect =
            QRectF(LabelLeft(l.Map(t, l.yMin).x(), w, size.width()), l.plot.bottom() + 5, w + 4, fm.height());
        labels.push_back(std::move(label));
    }
    return labels;
}

QPointF ChartControl::PixelOf(const QSize& size, double x, double y) const {
    return LayoutFor(size).Map(x, y);
}

QImage ChartControl::Image() const {
    // A hidden widget is drawn at 400 x 300 even if it has a size, and CopyToClipboard takes that
    // image too.
    return Render(size().isEmpty() || !isVisible() ? QSize(400, 300) : size());
}

QImage ChartControl::Render(const QSize& size) const {
    QImage image(size, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so it must be filled before anything is drawn.
    image.fill(Qt::white);
    QPainter p(&image);
    p.setFont(font());
    const Layout l = LayoutFor(size);

    if (!l.header.isEmpty()) {
        p.setPen(Qt::black);
        p.drawText(l.header, Qt::AlignCenter, ToQ(headerText_));
    }
    // Later parts cover earlier ones: the grid lies under the axes, the curves over both, and the
    // frame on top.
    DrawTicks(p, l, size);
    DrawAxes(p, l, size);
    DrawSeries(p, l);

    if (borderType_ != 0) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(128, 128, 128), 1));
        // The half pixels centre the one-pixel pen on the outermost row and column; the white line
        // runs just inside the grey one.
        p.drawRect(QRectF(0.5, 0.5, size.width() - 1.0, size.height() - 1.0));
        p.setPen(QPen(Qt::white, 1));
        p.drawRect(QRectF(1.5, 1.5, size.width() - 3.0, size.height() - 3.0));
    }
    return image;
}

// Grid lines and tick labels.
void ChartControl::DrawTicks(QPainter& p, const Layout& l, const QSize& size) const {
    const QFontMetricsF fm(font());
    const QColor axisColor(Qt::black);
    const QColor gridColor(220, 220, 220);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    for (double t : l.yTicks) {
        const QPointF at = l.Map(l.xMin, t);
        if (axisY_.showGrid) {
            p.setPen(gridColor);
            p.drawLine(QPointF(l.plot.left(), at.y()), QPointF(l.plot.right(), at.y()));
        }
        p.setPen(axisColor);
        p.drawLine(QPointF(l.plot.left() - 4, at.y()), QPointF(l.plot.left(), at.y()));
        const QString label = ToQ(NumberLabel(t, l.yStep));
        // Right-aligned to end 6 pixels left of the plot, clear of the 4-pixel tick mark.
        p.drawText(QRectF(0, at.y() - fm.height() / 2, l.plot.left() - 6, fm.height()),
                   Qt::AlignRight | Qt::AlignVCenter, label);
    }
    const bool time = axisX_.annotation == kAnnotateTimeLabels;
    for (double t : l.xTicks) {
        const QPointF at = l.Map(t, l.yMin);
        if (axisX_.showGrid) {
            p.setPen(gridColor);
            p.drawLine(QPointF(at.x(), l.plot.top()), QPointF(at.x(), l.plot.bottom()));
        }
        p.setPen(axisColor);
        p.drawLine(QPointF(at.x(), l.plot.bottom()), QPointF(at.x(), l.plot.bottom() + 4));
        const QString label = ToQ(time ? TimeLabel(t) : NumberLabel(t, l.xStep));
        const double w = fm.horizontalAdvance(label);
        p.drawText(QRectF(LabelLeft(at.x(), w, size.width()), l.plot.bottom() + 5, w + 4, fm.height()),
                   Qt::AlignCenter, label);
    }
}

// Axes: Y at the left; X at the bottom, or at zero when asked and zero lies in range; their
// titles.
void ChartControl::DrawAxes(QPainter& p, const Layout& l, const QSize& size) const {
    const QFontMetricsF fm(font());
    const QColor axisColor(Qt::black);
    p.setPen(axisColor);
    p.drawLine(l.plot.bottomLeft(), l.plot.topLeft());
    double xAxisY = l.plot.bottom();
    // Only the axis line moves to zero; the X ticks and labels stay at the bottom. The setting is
    // read from the Y axis, as it says where on Y the line crosses.
    if (axisY_.originPlacement == kOriginZero && l.yMin < 0 && l.yMax > 0) xAxisY = l.Map(l.xMin, 0).y();
    p.drawLine(QPointF(l.plot.left(), xAxisY), QPointF(l.plot.right(), xAxisY));
    if (areaBorder_) p.drawRect(l.plot);
    if (!axisX_.title.empty())
        p.drawText(QRectF(l.plot.left(), size.height() - fm.height() - 6, l.plot.width(), fm.height()),
                   Qt::AlignCenter, ToQ(axisX_.title));
    if (!axisY_.title.empty())
        p.drawText(QRectF(4, l.plot.top() - fm.height() - 4, size.width() - 8, fm.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, ToQ(axisY_.title));
}

// Series: lines, then markers on top.
void ChartControl::DrawSeries(QPainter& p, const Layout& l) const {
    // The clip set below must not outlast the series, or it would cut off the frame that Render
    // draws afterwards.
    p.save();
    // The 6 extra pixels let markers on the edge of the plot show whole up to that radius.
    p.setClipRect(l.plot.adjusted(-6, -6, 6, 6));
    for (int32_t s = 1; s <= NumSeries(); ++s) {
        const Series& data = series_[size_t(s - 1)];
        if (chartType_ != kChartScatter && data.x.size() >= 2) {
            p.setPen(QPen(ToQColor(LineColor(s)), 1));
            for (size_t i = 1; i < data.x.size(); ++i)
                p.drawLine(l.Map(data.x[i - 1], data.y[i - 1]), l.Map(data.x[i], data.y[i]));
        }
    }
    // A second pass over the series, so that no line covers a marker of another series.
    for (int32_t s = 1; s <= NumSeries(); ++s) {
        const Series& data = series_[size_t(s - 1)];
        Marker m = MarkerOf(s);
        // A scatter chart draws no lines, so a series without a marker would not show at all.
        if (chartType_ == kChartScatter && m.shape == kMarkerNone) m.shape = kMarkerDot;
        if (m.shape == kMarkerNone) continue;
        // When the dot was put in above, the stored marker's colour was not chosen for it, so the
        // series' line colour is used.
        const QColor color = ToQColor(m.shape == MarkerOf(s).shape ? m.color : LineColor(s));
        const double r = std::max(1, m.size);
        p.setPen(color);
        p.setBrush(color);
        for (size_t i = 0; i < data.x.size(); ++i) DrawMarker(p, m.shape, l.Map(data.x[i], data.y[i]), r);
    }
    p.restore();
}

void ChartControl::CopyToClipboard() const {
    const QImage image = Image();
    ClipboardPort& clipboard = Clipboard();
    // The Qt clipboard takes the QImage as it is; any other port gets it converted.
    if (auto* qt = dynamic_cast<QtClipboard*>(&clipboard))
        qt->SetQImage(image);
    else
        clipboard.SetImage(FromQImage(image));
}

void ChartControl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, Render(size()));
}

}  // namespace pelmo
