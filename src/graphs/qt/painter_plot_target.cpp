/*
 * Draws a plot's lines, fills and texts with a QPainter, either on an image at a fixed screen
 * resolution or through a printer painter that the caller has started. Positions go through Pixel,
 * which turns twips into device pixels; text measurements make the reverse step. The constructors
 * set the resolution that both directions share, and printer_ decides how line widths and dash
 * patterns are scaled.
 */
#include "graphs/qt/painter_plot_target.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPaintDevice>
#include <QPen>
#include <algorithm>

#include "platform/qt/qtext.h"
#include "platform/qt/units.h"

namespace pelmo {
namespace {

constexpr double kTwipsPerInch = 1440;
constexpr int kScreenDotsPerMetre = 3780;  // 96 dots per inch

Qt::PenStyle PenStyleOf(int32_t style) {
    switch (style) {
        case kStyleDash:
            return Qt::DashLine;
        case kStyleDot:
            return Qt::DotLine;
        case kStyleDashDot:
            return Qt::DashDotLine;
        case kStyleDashDotDot:
            return Qt::DashDotDotLine;
        default:
            return Qt::SolidLine;
    }
}

}  // namespace

// painter_ refers to own_ here. The resolution is set before begin() so that point-sized fonts
// scale by it and not by the monitor.
PainterPlotTarget::PainterPlotTarget(QImage& image) : painter_(own_), printer_(false) {
    image.setDotsPerMeterX(kScreenDotsPerMetre);
    image.setDotsPerMeterY(kScreenDotsPerMetre);
    // 3780 * 0.0254 is 96.012, so an image 960 pixels wide measures about 14398 twips.
    dpiX_ = dpiY_ = kScreenDotsPerMetre * 0.0254;
    widthTwips_ = image.width() * kTwipsPerInch / dpiX_;
    heightTwips_ = image.height() * kTwipsPerInch / dpiY_;
    painter_.begin(&image);
    painter_.setRenderHint(QPainter::TextAntialiasing, true);
}

// The painter must already be active, since its device is read at once. A resolution below 1
// counts as 1, which keeps the divisions valid.
PainterPlotTarget::PainterPlotTarget(QPainter& printerPainter) : painter_(printerPainter), printer_(true) {
    QPaintDevice* device = painter_.device();
    dpiX_ = std::max(1, device->logicalDpiX());
    dpiY_ = std::max(1, device->logicalDpiY());
    widthTwips_ = device->width() * kTwipsPerInch / dpiX_;
    heightTwips_ = device->height() * kTwipsPerInch / dpiY_;
    painter_.setRenderHint(QPainter::Antialiasing, true);
    painter_.setRenderHint(QPainter::TextAntialiasing, true);
}

PainterPlotTarget::~PainterPlotTarget() {
    // Ends only the painter begun here; a printer painter stays active for its owner.
    if (own_.isActive()) own_.end();
}

QPointF PainterPlotTarget::Pixel(double x, double y) const {
    return QPointF(TwipsX(x) * dpiX_ / kTwipsPerInch, TwipsY(y) * dpiY_ / kTwipsPerInch);
}

QFont PainterPlotTarget::FontOf(const PlotFont& font) const {
    QFont f(ToQ(font.name));
    // QFont accepts only sizes above zero, so anything else becomes 8 points.
    f.setPointSizeF(font.size > 0 ? font.size : 8);
    f.setBold(font.bold);
    return f;
}

void PainterPlotTarget::DeviceLine(double x1, double y1, double x2, double y2, int32_t color, int32_t style,
                                   int32_t width) {
    // On paper a width unit is 1/600 inch; on the screen a pixel, width 1 the thin pen.
    const double pixels = printer_ ? std::max(1, width) * dpiX_ / 600 : (width <= 1 ? 0 : width);
    QPen pen(ToQColor(color), pixels, PenStyleOf(style), Qt::FlatCap, Qt::RoundJoin);
    // A pattern counts in pen widths (a pen thinner than a device pixel counts as one): on
    // paper the thin pen's dots (1/600 inch) would run together into a solid line. Its steps
    // are at least a screen pixel, as shown.
    if (printer_ && pen.style() != Qt::SolidLine) {
        // At 600 dots per inch and width 1, pixels is 1 and step 6.25, so a dot pattern of 1 on, 2
        // off becomes 6.25 and 12.5. At width 8 the step is 0.78 and the pattern stays as it is.
        const double step = dpiX_ / 96 / std::max(1.0, pixels);
        if (step > 1) {
            QList<qreal> pattern = pen.dashPattern();
            for (qreal& length : pattern) length *= step;
            pen.setDashPattern(pattern);
        }
    }
    painter_.setPen(pen);
    painter_.drawLine(Pixel(x1, y1), Pixel(x2, y2));
}

void PainterPlotTarget::DeviceFill(double x1, double y1, double x2, double y2, int32_t color) {
    // The corners may come in any order: pixels (10,50) and (40,20) fill from (10,20) to (40,50).
    const QPointF a = Pixel(x1, y1), b = Pixel(x2, y2);
    painter_.fillRect(QRectF(QPointF(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                             QPointF(std::max(a.x(), b.x()), std::max(a.y(), b.y()))),
                      ToQColor(color));
}

void PainterPlotTarget::DeviceText(double x, double y, const std::string& text, const PlotFont& font,
                                   int32_t color) {
    const QFont f = FontOf(font);
    painter_.setFont(f);
    painter_.setPen(ToQColor(color));
    const QFontMetricsF metrics(f, painter_.device());
    const QPointF at = Pixel(x, y);
    // y is the top of the text, but drawText expects the baseline, hence the added ascent.
    painter_.drawText(QPointF(at.x(), at.y() + metrics.ascent()), ToQ(text));
}

void PainterPlotTarget::DeviceClear(int32_t color) {
    // Covers the whole device in its own pixels, without going through Pixel.
    QPaintDevice* device = painter_.device();
    painter_.fillRect(QRectF(0, 0, device->width(), device->height()), ToQColor(color));
}

double PainterPlotTarget::DeviceTextWidth(const std::string& text, const PlotFont& font) {
    // Uses the same font and device as DeviceText, so measured and drawn widths agree.
    const QFontMetricsF metrics(FontOf(font), painter_.device());
    return metrics.horizontalAdvance(ToQ(text)) * kTwipsPerInch / dpiX_;
}

double PainterPlotTarget::DeviceTextHeight(const PlotFont& font) {
    const QFontMetricsF metrics(FontOf(font), painter_.device());
    // Ascent plus descent of the font, whatever the text, converted with the vertical resolution.
    return metrics.height() * kTwipsPerInch / dpiY_;
}

}  // namespace pelmo
