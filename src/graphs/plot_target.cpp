/*
 * Translates drawing in a free user scale into a few device operations and keeps the current point
 * up to date. Lines, boxes and fills pass user coordinates on, and the device maps them with
 * TwipsX and TwipsY. Text sizes go the other way, from twips to user units, so callers must set
 * the scale before measuring or placing text.
 */
#include "graphs/plot_target.h"

namespace pelmo {

int32_t PaletteColor(int32_t number) {
    // (red, green, blue) of the 16 colour numbers.
    static const int32_t kRgb[16][3] = {{0, 0, 0},       {0, 0, 128},   {0, 128, 0},   {0, 128, 128},
                                        {128, 0, 0},     {128, 0, 128}, {128, 128, 0}, {192, 192, 192},
                                        {128, 128, 128}, {0, 0, 255},   {0, 255, 0},   {0, 255, 255},
                                        {255, 0, 0},     {255, 0, 255}, {255, 255, 0}, {255, 255, 255}};
    if (number < 0 || number > 15) return -1;
    const int32_t* c = kRgb[number];
    // Colour 6 is (128, 128, 0), which packs to 128 + 128 * 256 = 32896.
    return c[0] | (c[1] << 8) | (c[2] << 16);
}

void PlotTarget::SetTwipsScale() {
    twips_ = true;
    left_ = 0;
    top_ = 0;
    // The surface size is copied here, so call this again if the surface changes size.
    width_ = WidthTwips();
    height_ = HeightTwips();
}

void PlotTarget::SetScale(double left, double top, double width, double height) {
    twips_ = false;
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
}

double PlotTarget::TwipsX(double x) const {
    if (twips_ || width_ == 0) return x - left_;
    // With left -200, width 1650 and a surface of 3300 twips, x = 0 lies at 200 * 3300 / 1650 =
    // 400 twips.
    return (x - left_) * WidthTwips() / width_;
}

double PlotTarget::TwipsY(double y) const {
    if (twips_ || height_ == 0) return y - top_;
    // A negative height cancels the negative difference: with top 1100, height -1225 and 4900
    // twips, y = 1000 lies 400 twips down.
    return (y - top_) * HeightTwips() / height_;
}

void PlotTarget::Clear(int32_t backColor) {
    DeviceClear(backColor);
    CurrentX = left_;
    CurrentY = top_;
}

void PlotTarget::Line(double x1, double y1, double x2, double y2) {
    Line(x1, y1, x2, y2, ForeColor);
}

void PlotTarget::Line(double x1, double y1, double x2, double y2, int32_t color) {
    // Without a line style nothing is drawn, but the current point still moves.
    if (DrawStyle != kStyleNone) DeviceLine(x1, y1, x2, y2, color, DrawStyle, DrawWidth);
    CurrentX = x2;
    CurrentY = y2;
}

void PlotTarget::Box(double x1, double y1, double x2, double y2, int32_t color) {
    if (DrawStyle != kStyleNone) {
        DeviceLine(x1, y1, x2, y1, color, DrawStyle, DrawWidth);
        DeviceLine(x2, y1, x2, y2, color, DrawStyle, DrawWidth);
        DeviceLine(x2, y2, x1, y2, color, DrawStyle, DrawWidth);
        DeviceLine(x1, y2, x1, y1, color, DrawStyle, DrawWidth);
    }
    // The point ends at the second corner, although the last side drawn ends at the first.
    CurrentX = x2;
    CurrentY = y2;
}

void PlotTarget::BoxFilled(double x1, double y1, double x2, double y2, int32_t color) {
    // The line style has no say here: a fill is painted even under kStyleNone.
    DeviceFill(x1, y1, x2, y2, color);
    CurrentX = x2;
    CurrentY = y2;
}

void PlotTarget::Print(const std::string& text) {
    DeviceText(CurrentX, CurrentY, text, Font, ForeColor);
    const double lineTwips = DeviceTextHeight(Font);
    // The sign of height_ carries over, so under an upward scale CurrentY decreases and the point
    // still moves down the page. CurrentX is reset too, so set it again before the next text.
    CurrentY += twips_ || HeightTwips() == 0 ? lineTwips : lineTwips * height_ / HeightTwips();
    CurrentX = left_;
}

void PlotTarget::PrintAt(double x, double y, const std::string& text) {
    CurrentX = x;
    CurrentY = y;
    Print(text);
}

void PlotTarget::PrintRightAligned(double x, double y, const std::string& text) {
    PrintAt(x - TextWidth(text), y, text);
}

double PlotTarget::TextWidth(const std::string& text) {
    const double w = DeviceTextWidth(text, Font);
    // The inverse of the scaling in TwipsX, without the offset, since a width has no origin.
    return twips_ || WidthTwips() == 0 ? w : w * width_ / WidthTwips();
}

double PlotTarget::TextHeight(const std::string&) {
    // The height depends on the font alone, so any text gives the same result.
    const double h = DeviceTextHeight(Font);
    return twips_ || HeightTwips() == 0 ? h : h * height_ / HeightTwips();
}

}  // namespace pelmo
