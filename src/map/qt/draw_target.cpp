#include "map/qt/draw_target.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QPalette>
#include <cmath>

#include "platform/qt/units.h"

namespace pelmo {

QColor MapColor(int32_t color) {
    if (uint32_t(color) == 0x8000000Fu) return QColor(0xF0, 0xF0, 0xF0);  // button face
    return ToQColor(color);
}

DrawTarget::DrawTarget(QPaintDevice* device, bool printer)
    : painter_(own_), printer_(printer), width_(device->width()), height_(device->height()) {
    painter_.begin(device);
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setRenderHint(QPainter::TextAntialiasing, true);
}

DrawTarget::DrawTarget(QPainter& painter, bool printer)
    : painter_(painter),
      printer_(printer),
      width_(painter.device()->width()),
      height_(painter.device()->height()) {
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setRenderHint(QPainter::TextAntialiasing, true);
}

DrawTarget::~DrawTarget() {
    if (own_.isActive()) own_.end();
}

void DrawTarget::SetScale(double left, double top, double right, double bottom) {
    // The current point stays where it is on the surface.
    const double px = PxX(CurrentX), py = PxY(CurrentY);
    left_ = left;
    top_ = top;
    right_ = right;
    bottom_ = bottom;
    sx_ = right != left ? width_ / (right - left) : 1;
    sy_ = bottom != top ? height_ / (bottom - top) : 1;
    pixels_ = false;
    CurrentX = UnitsX(px);
    CurrentY = UnitsY(py);
}

void DrawTarget::SetPixelScale() {
    const double px = PxX(CurrentX), py = PxY(CurrentY);
    pixels_ = true;
    CurrentX = px;
    CurrentY = py;
}

void DrawTarget::SetBackColor(int32_t color) {
    back_ = color;
    Clear();
}

void DrawTarget::Clear() {
    painter_.save();
    painter_.setCompositionMode(QPainter::CompositionMode_Source);
    painter_.fillRect(QRectF(0, 0, width_, height_), MapColor(back_));
    painter_.restore();
    CurrentX = ScaleLeft();
    CurrentY = ScaleTop();
}

void DrawTarget::ApplyMode() {
    if (invertSet_ == InvertMode) return;
    painter_.setCompositionMode(InvertMode ? QPainter::RasterOp_NotDestination
                                           : QPainter::CompositionMode_SourceOver);
    invertSet_ = InvertMode;
}

void DrawTarget::ApplyPen(int32_t color) {
    ApplyMode();
    const int32_t width = DrawWidth < 1 ? 1 : DrawWidth;
    if (color == penColor_ && width == penWidth_ && DrawStyle == penStyle_) return;
    const qint64 key = (qint64(uint32_t(color)) << 24) | (qint64(width & 0xFFFF) << 8) | (DrawStyle & 0xFF);
    auto it = pens_.find(key);
    if (it == pens_.end()) {
        // Width 1 is the one-pixel cosmetic pen; wider pens end round like the screen's.
        it = pens_.insert(key, QPen(MapColor(color), width == 1 ? 0 : width,
                                    DrawStyle == 2   ? Qt::DotLine
                                    : DrawStyle == 1 ? Qt::DashLine
                                                     : Qt::SolidLine,
                                    width == 1 ? Qt::SquareCap : Qt::RoundCap, Qt::RoundJoin));
    }
    painter_.setPen(*it);
    penColor_ = color;
    penWidth_ = width;
    penStyle_ = DrawStyle;
}

void DrawTarget::ApplyBrush(bool filled, int32_t color) {
    if (brushSet_ && filled == brushFilled_ && (!filled || color == brushColor_)) return;
    painter_.setBrush(filled ? QBrush(MapColor(color)) : QBrush(Qt::NoBrush));
    brushSet_ = true;
    brushFilled_ = filled;
    brushColor_ = color;
}

void DrawTarget::Line(double x1, double y1, double x2, double y2, int32_t color) {
    ApplyPen(color);
    painter_.drawLine(QPointF(PxX(x1), PxY(y1)), QPointF(PxX(x2), PxY(y2)));
    CurrentX = x2;
    CurrentY = y2;
}

void DrawTarget::LineTo(double x2, double y2, int32_t color) {
    Line(CurrentX, CurrentY, x2, y2, color);
}

namespace {
QRectF BoxRect(double ax, double ay, double bx, double by) {
    return QRectF(QPointF(std::min(ax, bx), std::min(ay, by)), QPointF(std::max(ax, bx), std::max(ay, by)));
}
}  // namespace

void DrawTarget::Box(double x1, double y1, double x2, double y2, int32_t color) {
    ApplyPen(color);
    ApplyBrush(FillSolid, FillColor);
    const QRectF r = BoxRect(PxX(x1), PxY(y1), PxX(x2), PxY(y2));
    painter_.drawRect(QRectF(r.topLeft(), r.size() - QSizeF(1, 1)));
    CurrentX = x2;
    CurrentY = y2;
}

void DrawTarget::BoxFilled(double x1, double y1, double x2, double y2, int32_t color) {
    ApplyMode();
    const QRectF r = BoxRect(PxX(x1), PxY(y1), PxX(x2), PxY(y2));
    painter_.fillRect(QRectF(r.topLeft(), r.size()), MapColor(color));
    CurrentX = x2;
    CurrentY = y2;
}

void DrawTarget::Circle(double x, double y, double r, int32_t color) {
    ApplyPen(color);
    ApplyBrush(FillSolid, FillColor);
    const double rp = pixels_ ? r : r * std::fabs(sx_);
    painter_.drawEllipse(QPointF(PxX(x), PxY(y)), rp, rp);
    CurrentX = x;
    CurrentY = y;
}

void DrawTarget::Polygon(const QPolygonF& pixels) {
    ApplyPen(ForeColor);
    ApplyBrush(true, FillColor);
    painter_.drawPolygon(pixels, Qt::WindingFill);
}

QFont DrawTarget::CurrentFont() const {
    QFont font(FontName);
    font.setPointSizeF(FontSize > 0 ? FontSize : 8);
    font.setBold(FontBold);
    return font;
}

void DrawTarget::Print(const QString& text) {
    ApplyMode();
    const QFont font = CurrentFont();
    painter_.setFont(font);
    const QFontMetricsF metrics(font, painter_.device());
    if (penColor_ != ForeColor || penWidth_ != 0) {
        painter_.setPen(MapColor(ForeColor));
        penColor_ = ForeColor;
        penWidth_ = 0;
        penStyle_ = 0;
    }
    const double px = PxX(CurrentX), py = PxY(CurrentY);
    painter_.drawText(QPointF(px, py + metrics.ascent()), text);
    CurrentY = UnitsY(py + metrics.height());
    CurrentX = ScaleLeft();
}

double DrawTarget::TextHeight(const QString& text) {
    const QFontMetricsF metrics(CurrentFont(), painter_.device());
    (void)text;
    return pixels_ ? metrics.height() : metrics.height() / sy_;
}

double DrawTarget::TextWidth(const QString& text) {
    const QFontMetricsF metrics(CurrentFont(), painter_.device());
    const double w = metrics.horizontalAdvance(text);
    return pixels_ ? w : w / sx_;
}

}  // namespace pelmo
