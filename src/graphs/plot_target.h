#pragma once
// The drawing surface of the graphs: a picture on the screen or a printed page, seen the way
// the graph routines draw on it. It has a user scale (left, top, width, height; a negative
// height makes y grow upwards) over a surface measured in twips, a current point, a
// foreground colour, a line style and width and a font; lines, boxes and texts are drawn in
// the user scale. A text is written with its top left corner at the current point, after
// which the point moves one line down and back to the left edge of the scale.
//
// The device itself (a QPainter on an image or on the printer, or a recorder in the tests)
// implements the few protected operations, which receive user coordinates and map them
// with TwipsX/TwipsY.
#include <cstdint>
#include <string>

namespace pelmo {

// Line styles of the graphs.
enum : int32_t {
    kStyleSolid = 0,
    kStyleDash = 1,
    kStyleDot = 2,
    kStyleDashDot = 3,
    kStyleDashDotDot = 4,
    kStyleNone = 5,
    kStyleInsideSolid = 6,
};

// Colour number 0 .. 15 of the classic 16-colour palette as a program colour (red in the
// low byte); -1 for a number outside the palette.
int32_t PaletteColor(int32_t number);

struct PlotFont {
    std::string name = "Arial";
    double size = 8.25;  // points
    bool bold = false;
};

class PlotTarget {
public:
    virtual ~PlotTarget() = default;

    // The surface in twips (1/1440 inch).
    virtual double WidthTwips() const = 0;
    virtual double HeightTwips() const = 0;
    // True for a printed page.
    virtual bool IsPrinter() const { return false; }

    // Twips with the origin at the top left corner, y down.
    void SetTwipsScale();
    void SetScale(double left, double top, double width, double height);
    double ScaleLeft() const { return left_; }
    double ScaleTop() const { return top_; }
    double ScaleWidth() const { return width_; }
    double ScaleHeight() const { return height_; }
    // A point of the user scale in twips from the top left corner.
    double TwipsX(double x) const;
    double TwipsY(double y) const;

    double CurrentX = 0, CurrentY = 0;
    int32_t ForeColor = 0;
    int32_t DrawStyle = kStyleSolid;
    int32_t DrawWidth = 1;  // device pixels on the screen, dots of 1/600 inch on paper
    PlotFont Font;

    // Paints the whole surface in the colour; the current point goes to the scale's corner.
    void Clear(int32_t backColor);
    // A line in the foreground colour, or in the colour given, with the line style and width.
    void Line(double x1, double y1, double x2, double y2);
    void Line(double x1, double y1, double x2, double y2, int32_t color);
    // The outline of a rectangle.
    void Box(double x1, double y1, double x2, double y2, int32_t color);
    // A rectangle filled in the colour, no outline.
    void BoxFilled(double x1, double y1, double x2, double y2, int32_t color);
    // Writes the text (Windows-1252) at the current point.
    void Print(const std::string& text);
    // Writes the text with its top left corner at (x, y), or with its right edge at x.
    void PrintAt(double x, double y, const std::string& text);
    void PrintRightAligned(double x, double y, const std::string& text);
    // Text size in user units; the height is negative under a scale with y upwards.
    double TextWidth(const std::string& text);
    double TextHeight(const std::string& text);

protected:
    // In user coordinates of the present scale.
    virtual void DeviceLine(double x1, double y1, double x2, double y2, int32_t color, int32_t style,
                            int32_t width) = 0;
    virtual void DeviceFill(double x1, double y1, double x2, double y2, int32_t color) = 0;
    // The text with its top left corner at (x, y).
    virtual void DeviceText(double x, double y, const std::string& text, const PlotFont& font,
                            int32_t color) = 0;
    virtual void DeviceClear(int32_t color) = 0;
    // Text width and line height in twips.
    virtual double DeviceTextWidth(const std::string& text, const PlotFont& font) = 0;
    virtual double DeviceTextHeight(const PlotFont& font) = 0;

private:
    double left_ = 0, top_ = 0, width_ = 1, height_ = 1;
    bool twips_ = true;
};

}  // namespace pelmo
