#pragma once
// The surface every map drawing routine draws on: the off-screen map image, the visible
// map, the magnifier's picture or the printer. It keeps the drawing state the routines set
// (fore and fill colour, fill style, pen width and style, invert mode, current point, font)
// and a scale that is either the map's user scale (left, top, right, bottom in map units,
// y up) or pixels; switching the scale keeps the current point where it is on the surface.
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class QPaintDevice;

namespace pelmo {

// A colour value of the program (red in the low byte; 0x8000000F the button face) as Qt's.
QColor MapColor(int32_t color);

// The size in points that the font of that name and size has on the device, as the map
// draws it: the nearest size the installed font offers (a scalable font in whole pixels of
// the device; a name not installed stands for the font the system gives in its place).
double InstalledFontSize(const QPaintDevice& device, const QString& name, double points);

class DrawTarget {
public:
    // Draws on the device; `printer` marks the printer (symbol sizes are multiplied).
    explicit DrawTarget(QPaintDevice* device, bool printer = false);
    // Draws with a painter already begun on its device (the printer's document).
    DrawTarget(QPainter& painter, bool printer);
    ~DrawTarget();
    DrawTarget(const DrawTarget&) = delete;
    DrawTarget& operator=(const DrawTarget&) = delete;

    bool IsPrinter() const { return printer_; }
    QPainter& Painter() { return painter_; }

    // Scale.
    void SetScale(double left, double top, double right, double bottom);
    void SetPixelScale();  // keeps the current point on the surface
    double ScaleLeft() const { return pixels_ ? 0 : left_; }
    double ScaleTop() const { return pixels_ ? 0 : top_; }
    double PxX(double x) const { return pixels_ ? x : (x - left_) * sx_; }
    double PxY(double y) const { return pixels_ ? y : (y - top_) * sy_; }
    double UnitsX(double px) const { return pixels_ ? px : left_ + px / sx_; }
    double UnitsY(double py) const { return pixels_ ? py : top_ + py / sy_; }

    // Drawing state.
    int32_t ForeColor = 0;
    int32_t FillColor = 0;
    bool FillSolid = false;  // fill style 0 solid, 1 transparent
    int32_t DrawWidth = 1;
    int32_t DrawStyle = 0;  // 0 solid, 2 dotted
    bool InvertMode = false;
    double CurrentX = 0, CurrentY = 0;
    QString FontName = "MS Sans Serif";
    double FontSize = 8.25;
    bool FontBold = false;

    int32_t BackColor() const { return back_; }
    // Sets the background colour and clears the surface to it.
    void SetBackColor(int32_t color);
    void Clear();

    // Primitives in the current scale.
    void Line(double x1, double y1, double x2, double y2, int32_t color);
    void LineTo(double x2, double y2, int32_t color);  // from the current point
    // Outlined box; its inside follows the fill style.
    void Box(double x1, double y1, double x2, double y2, int32_t color);
    // Box filled in the given colour.
    void BoxFilled(double x1, double y1, double x2, double y2, int32_t color);
    // Circle of radius r (in x-scale units), outline in the colour, inside by the fill style.
    void Circle(double x, double y, double r, int32_t color);
    // Filled circles of radius r pixels in one colour, centred on the pixels given, each as a
    // circle of that radius with its one-pixel outline shows: one call draws a run of them,
    // so that a printer's document holds a few numbers a circle.
    void Discs(const QPolygonF& centres, double r, int32_t color);
    // A polygon in pixels, winding fill, with the fore colour pen and a solid fill brush.
    void Polygon(const QPolygonF& pixels);
    // Text with its top left corner at the current point; the point then moves one text
    // height down and back to the scale's left edge.
    void Print(const QString& text);
    // Text size in scale units (the height is negative under a y-up scale).
    double TextHeight(const QString& text);
    double TextWidth(const QString& text);

private:
    void ApplyPen(int32_t color);
    void ApplyBrush(bool filled, int32_t color);
    void ApplyMode();
    // A character of the font as a coverage mask, placed from the pen point on the baseline.
    struct Glyph {
        struct Dot {
            int16_t x, y;  // from the pen point on the baseline
            uint8_t cover;
        };
        std::vector<Dot> dots;  // the pixels the character covers
        double advance = 0;
    };
    // The font of the drawing state, made when it changed; `applied` once the painter has it.
    struct FontState {
        QString name;
        double size;
        bool bold;
        QFont font;
        QFontMetricsF metrics;
        double ascent, height;
        bool applied;
        std::array<std::unique_ptr<Glyph>, 256> latin;  // the usual characters
        std::unordered_map<char16_t, Glyph> others;
    };
    FontState& Font();
    // Text on an image without a transform, clip or invert mode, from masks made once per
    // character: a pass writes thousands of labels, which the painter would shape one by one.
    bool PrintOnImage(FontState& f, const QString& text, double x, double baseline);
    // The device is an image drawn on without a transform, clip or invert mode.
    bool PlainImage() const;
    bool SmallPolygonOnImage(const QPolygonF& pixels);
    const Glyph& GlyphOf(FontState& f, QChar c);

    QPainter own_;
    QPainter& painter_;
    bool printer_;
    int32_t width_, height_;
    bool pixels_ = true;
    double left_ = 0, top_ = 0, right_ = 1, bottom_ = 1, sx_ = 1, sy_ = 1;
    int32_t back_ = 0xFFFFFF;
    // What the painter holds now, so that a pass of many equal elements sets it once.
    int32_t penColor_ = -1, penWidth_ = -1, penStyle_ = -1;
    QHash<qint64, QPen> pens_;  // made once per colour, width and style of a pass
    int32_t brushColor_ = -1;
    bool brushFilled_ = false, brushSet_ = false, invertSet_ = false;
    std::unique_ptr<FontState> font_;
    QImage* image_ = nullptr;  // the device when it is an image
};

}  // namespace pelmo
