/*
 * Draws shapes and text on a Qt painter in user units or pixels, with a current point that lines,
 * boxes, circles and text move along. Drawing calls convert coordinates to pixels and bring the
 * painter's mode, pen, brush or font up to date, skipping what is already set. Small polygons and
 * text on a plain 32-bit image bypass the painter and write the pixels themselves; otherwise the
 * painter does the work. Code that sets the painter's pen directly must also update the remembered
 * pen fields, or the next shape is drawn with the wrong pen.
 */
#include "map/qt/draw_target.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QPalette>
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/qt/units.h"

namespace pelmo {

QColor MapColor(int32_t color) {
    // Compared as unsigned because the high bit makes the signed value negative.
    if (uint32_t(color) == 0x8000000Fu) return QColor(0xF0, 0xF0, 0xF0);  // button face
    return ToQColor(color);
}

DrawTarget::DrawTarget(QPaintDevice* device, bool printer)
    : painter_(own_), printer_(printer), width_(device->width()), height_(device->height()) {
    // The device type is checked before the cast; the image pointer is what permits direct pixel
    // writing later.
    if (device->devType() == QInternal::Image) image_ = static_cast<QImage*>(device);
    painter_.begin(device);
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setRenderHint(QPainter::TextAntialiasing, true);
}

// Borrows the caller's painter and records no image, and the destructor leaves that painter active
// because it ends own_ alone.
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
    // An empty span gets the scale 1 instead of a division by zero. 800 pixels over 0 to 400 give
    // 2; with top 100 and bottom 0 on 200 pixels, sy_ is -2, so y grows upwards.
    sx_ = right != left ? width_ / (right - left) : 1;
    sy_ = bottom != top ? height_ / (bottom - top) : 1;
    pixels_ = false;
    // Converted back after the new scale and the pixel flag are in place, since UnitsX and UnitsY
    // must use them.
    CurrentX = UnitsX(px);
    CurrentY = UnitsY(py);
}

void DrawTarget::SetPixelScale() {
    // Read before pixels_ changes, while the current point is still in the old units.
    const double px = PxX(CurrentX), py = PxY(CurrentY);
    pixels_ = true;
    CurrentX = px;
    CurrentY = py;
}

// Erases all that was drawn, since the colour takes effect through Clear.
void DrawTarget::SetBackColor(int32_t color) {
    back_ = color;
    Clear();
}

void DrawTarget::Clear() {
    // Source mode replaces the pixels even while inverting. Save and restore put the painter's own
    // mode back, so invertSet_ stays true to it.
    painter_.save();
    painter_.setCompositionMode(QPainter::CompositionMode_Source);
    painter_.fillRect(QRectF(0, 0, width_, height_), MapColor(back_));
    painter_.restore();
    CurrentX = ScaleLeft();
    CurrentY = ScaleTop();
}

void DrawTarget::ApplyMode() {
    if (invertSet_ == InvertMode) return;
    // Inverts the pixels whatever the pen colour, so drawing the same shape a second time restores
    // the picture.
    painter_.setCompositionMode(InvertMode ? QPainter::RasterOp_NotDestination
                                           : QPainter::CompositionMode_SourceOver);
    invertSet_ = InvertMode;
}

void DrawTarget::ApplyPen(int32_t color) {
    ApplyMode();
    const int32_t width = DrawWidth < 1 ? 1 : DrawWidth;
    // Width is at least 1 here, so the 0 that Print stores and the -1 that Discs stores cannot
    // match, and the pen is set afresh after either.
    if (color == penColor_ && width == penWidth_ && DrawStyle == penStyle_) return;
    // Packs colour, width and style into separate bits: the style takes the lowest 8, the width
    // the next 16, the colour the 32 above. Width 3 with style 1 ends in hex 000301.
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
    // The colour of an unfilled brush does not matter, so a change of it alone sets nothing.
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
    // A one-pixel outline covers one pixel more than the rectangle's size. Taking 1 off makes
    // corners at 10 and 20 cover pixels 10 to 19, the same as BoxFilled.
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
    // The x scale sets the radius both ways, so the circle stays round when the axes differ; the
    // absolute value allows for a mirrored axis.
    const double rp = pixels_ ? r : r * std::fabs(sx_);
    painter_.drawEllipse(QPointF(PxX(x), PxY(y)), rp, rp);
    CurrentX = x;
    CurrentY = y;
}

// Centres and radius are in pixels, and the current point stays put. A radius of 3 gives a pen 7
// wide.
void DrawTarget::Discs(const QPolygonF& centres, double r, int32_t color) {
    if (centres.isEmpty()) return;
    ApplyMode();
    // A point of a round-capped pen as wide as the circle is that disc, in a document a point
    // and a width where an ellipse is a path of curves stroked apart from its fill.
    painter_.setPen(QPen(MapColor(color), 2 * r + 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter_.drawPoints(centres);
    // The painter now holds a pen that ApplyPen did not choose, so the remembered one is made
    // invalid.
    penColor_ = penWidth_ = penStyle_ = -1;
}

// Direct writing ignores clipping, transforms and inversion, so it is allowed just where none of
// them is in force and a pixel is one QRgb.
bool DrawTarget::PlainImage() const {
    if (!image_ || InvertMode || painter_.hasClipping() || !painter_.transform().isIdentity()) return false;
    const QImage::Format format = image_->format();
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
           format == QImage::Format_ARGB32_Premultiplied;
}

bool DrawTarget::SmallPolygonOnImage(const QPolygonF& pixels) {
    // A symbol of a few pixels in one colour (the flow arrow on every link): filled by the
    // winding rule at the pixel centres and outlined with one-pixel lines, as the painter
    // draws it, without the painter's path machinery.
    if (pixels.size() < 3 || FillColor != ForeColor || DrawWidth > 1 || DrawStyle != 0 || !PlainImage())
        return false;
    const QRectF box = pixels.boundingRect();
    if (box.width() > 64 || box.height() > 64) return false;
    // Whole coordinates are needed because the outline below converts them to int, and because row
    // centres then cannot fall on a corner.
    for (const QPointF& p : pixels)
        if (p.x() != std::floor(p.x()) || p.y() != std::floor(p.y())) return false;
    const int W = image_->width(), H = image_->height();
    uchar* bits = image_->bits();
    const qsizetype stride = image_->bytesPerLine();
    // The bounds test lets a symbol hang over the image's edge.
    auto plot = [&](int x, int y, QRgb c) {
        if (x >= 0 && y >= 0 && x < W && y < H) reinterpret_cast<QRgb*>(bits + y * stride)[x] = c;
    };
    const QRgb colour = MapColor(ForeColor).rgb();
    const int n = int(pixels.size());
    struct Crossing {
        double x;
        int winding;
    };
    std::vector<Crossing> crossings;
    for (int y = int(std::floor(box.top())); y <= int(std::ceil(box.bottom())); ++y) {
        const double yc = y + 0.5;
        crossings.clear();
        for (int i = 0; i < n; ++i) {
            const QPointF a = pixels[i], b = pixels[(i + 1) % n];
            // Skips edges that do not cross this row's centre, horizontal ones included, so the
            // division below has a non-zero divisor.
            if ((a.y() <= yc) == (b.y() <= yc)) continue;
            crossings.push_back(
                {a.x() + (yc - a.y()) / (b.y() - a.y()) * (b.x() - a.x()), a.y() < b.y() ? 1 : -1});
        }
        std::sort(crossings.begin(), crossings.end(),
                  [](const Crossing& p, const Crossing& q) { return p.x < q.x; });
        int winding = 0;
        // A running sum of edge directions: a stretch between two crossings is inside while the
        // sum is not zero, so overlapping parts stay filled.
        for (std::size_t k = 0; k + 1 < crossings.size(); ++k) {
            winding += crossings[k].winding;
            if (winding == 0) continue;
            // Starts at the first pixel whose centre is not left of the crossing. Crossings at 2.3
            // and 5.5 fill pixels 2 to 4, as the centre of 5 lies on the right edge and is left
            // out.
            for (int x = int(std::ceil(crossings[k].x - 0.5)); x + 0.5 < crossings[k + 1].x; ++x)
                plot(x, y, colour);
        }
    }
    for (int i = 0; i < n; ++i) {
        int x0 = int(pixels[i].x()), y0 = int(pixels[i].y());
        const int x1 = int(pixels[(i + 1) % n].x()), y1 = int(pixels[(i + 1) % n].y());
        const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0), sx = x0 < x1 ? 1 : -1,
                  sy = y0 < y1 ? 1 : -1;
        // Integer line stepping with dy held negative. From (0, 0) to (4, 2), err starts at 2 and
        // the pixels are (0, 0), (1, 1), (2, 1), (3, 2), (4, 2). The end test follows the plot, so
        // both ends are drawn.
        for (int err = dx + dy;;) {
            plot(x0, y0, colour);
            if (x0 == x1 && y0 == y1) break;
            const int e2 = 2 * err;
            if (e2 >= dy) err += dy, x0 += sx;
            if (e2 <= dx) err += dx, y0 += sy;
        }
    }
    return true;
}

// Takes pixels, not user units, is filled whatever FillSolid says, and leaves the current point
// alone.
void DrawTarget::Polygon(const QPolygonF& pixels) {
    if (SmallPolygonOnImage(pixels)) return;
    ApplyPen(ForeColor);
    ApplyBrush(true, FillColor);
    painter_.drawPolygon(pixels, Qt::WindingFill);
}

double InstalledFontSize(const QPaintDevice& device, const QString& name, double points) {
    QFont font(name);
    font.setPointSizeF(points);
    // Resolves the font for this device and reports the size found, which can differ from the one
    // asked for when a font has fixed sizes.
    return QFontInfo(QFont(font, &device)).pointSizeF();
}

DrawTarget::FontState& DrawTarget::Font() {
    // A pass prints thousands of labels in one font: it is made, measured and given to the
    // painter once, and again only when the name, size or weight changes.
    const double size = FontSize > 0 ? FontSize : 8;
    if (!font_ || font_->name != FontName || font_->size != size || font_->bold != FontBold) {
        QFont font(FontName);
        font.setPointSizeF(size);
        font.setBold(FontBold);
        const QFontMetricsF metrics(font, painter_.device());
        // The new state starts with empty glyph tables and applied = false, so no shape of the old
        // font survives and Print hands the font to the painter when it needs it. References to
        // the old state end here.
        font_ = std::make_unique<FontState>(FontState{
            FontName, size, FontBold, font, metrics, metrics.ascent(), metrics.height(), false, {}, {}});
    }
    return *font_;
}

// Renders a character once per font state and keeps its covered pixels relative to the pen
// position. Codes below 256 sit in an array, the others in a map. It reads image_, so PlainImage
// must have succeeded first.
const DrawTarget::Glyph& DrawTarget::GlyphOf(FontState& f, QChar c) {
    const char16_t code = c.unicode();
    if (code < 256 && f.latin[code]) return *f.latin[code];
    if (code >= 256)
        if (auto it = f.others.find(code); it != f.others.end()) return it->second;
    Glyph g;
    const QString text(c);
    const QRectF box = f.metrics.boundingRect(text);
    // The offset and size leave a border around the measured box. A box from 0.4 to 6.2 gives dx =
    // -1 and a width of 10.
    const int dx = int(std::floor(box.left())) - 1, dy = int(std::floor(box.top())) - 1;
    const int w = std::max(1, int(std::ceil(box.right())) - dx + 2);
    const int h = std::max(1, int(std::ceil(box.bottom())) - dy + 2);
    QImage shape(w, h, QImage::Format_ARGB32_Premultiplied);
    // Matching the target's resolution makes the point size come out at the same number of pixels.
    shape.setDotsPerMeterX(image_->dotsPerMeterX());
    shape.setDotsPerMeterY(image_->dotsPerMeterY());
    shape.fill(Qt::transparent);
    {
        // Whole pixels: thousands of labels stay sharp on the map and cost a store each.
        QFont font = f.font;
        font.setStyleStrategy(QFont::NoAntialias);
        QPainter p(&shape);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(QPointF(-dx, -dy), text);
    }
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(shape.constScanLine(y));
        for (int x = 0; x < w; ++x)
            if (const int a = qAlpha(line[x]); a > 0)
                g.dots.push_back({int16_t(x + dx), int16_t(y + dy), uint8_t(a)});
    }
    g.advance = f.metrics.horizontalAdvance(text);
    if (code < 256) return *(f.latin[code] = std::make_unique<Glyph>(std::move(g)));
    return f.others.emplace(code, std::move(g)).first->second;
}

bool DrawTarget::PrintOnImage(FontState& f, const QString& text, double x, double baseline) {
    if (!PlainImage()) return false;
    const QRgb colour = MapColor(ForeColor).rgb();
    const int r = qRed(colour), g = qGreen(colour), b = qBlue(colour);
    const int W = image_->width(), H = image_->height();
    uchar* bits = image_->bits();
    const qsizetype stride = image_->bytesPerLine();
    const int y0 = int(std::lround(baseline));
    double pen = x;
    for (const QChar c : text) {
        const Glyph& glyph = GlyphOf(f, c);
        // The pen position keeps its fraction and each glyph is rounded by itself, so errors do
        // not add up: an advance of 5.4 puts glyphs at 0, 5, 11 and 16.
        const int x0 = int(std::lround(pen));
        pen += glyph.advance;
        for (const Glyph::Dot& dot : glyph.dots) {
            const int px = x0 + dot.x, py = y0 + dot.y;
            if (px < 0 || py < 0 || px >= W || py >= H) continue;
            QRgb& d = reinterpret_cast<QRgb*>(bits + py * stride)[px];
            if (const int a = dot.cover; a == 255) {
                d = colour;
            } else {
                // Mixes by coverage: 200 over 100 with a cover of 51 gives (200 * 51 + 100 * 204)
                // / 255 = 120.
                const int k = 255 - a;
                d = qRgb((r * a + qRed(d) * k) / 255, (g * a + qGreen(d) * k) / 255,
                         (b * a + qBlue(d) * k) / 255);
            }
        }
    }
    return true;
}

void DrawTarget::Print(const QString& text) {
    ApplyMode();
    FontState& f = Font();
    const double px = PxX(CurrentX), py = PxY(CurrentY);
    // The current point is the top left of the text, while both drawing paths want the baseline,
    // hence the ascent.
    if (!PrintOnImage(f, text, px, py + f.ascent)) {
        if (!f.applied) {
            painter_.setFont(f.font);
            f.applied = true;
        }
        if (penColor_ != ForeColor || penWidth_ != 0) {
            painter_.setPen(MapColor(ForeColor));
            penColor_ = ForeColor;
            penWidth_ = 0;
            penStyle_ = 0;
        }
        painter_.drawText(QPointF(px, py + f.ascent), text);
    }
    // Moves to the start of the next line, so successive calls print a column from the left edge
    // of the scale.
    CurrentY = UnitsY(py + f.height);
    CurrentX = ScaleLeft();
}

double DrawTarget::TextHeight(const QString& text) {
    (void)text;
    const double h = Font().height;
    // Carries the sign of the scale: 15 pixels with sy_ = -2 give -7.5, so adding it to y moves
    // down the surface.
    return pixels_ ? h : h / sy_;
}

double DrawTarget::TextWidth(const QString& text) {
    const double w = Font().metrics.horizontalAdvance(text);
    return pixels_ ? w : w / sx_;
}

}  // namespace pelmo
