#pragma once
// Conversions between the program's units and Qt's: colours held as whole numbers with red in
// the low byte (RgbValue(r, g, b) = r + 256 g + 65536 b), positions in twips (1/1440 inch), and
// the numbered mouse pointers.
#include <QColor>
#include <QCursor>
#include <cstdint>

class QWidget;

namespace pelmo {

inline constexpr int32_t RgbValue(int32_t r, int32_t g, int32_t b) {
    return r + 256 * g + 65536 * b;
}
QColor ToQColor(int32_t color);
int32_t FromQColor(const QColor& color);

// Twips per screen pixel (1440 divided by the logical dots per inch of the primary screen,
// or of the widget's screen when one is given).
double TwipsPerPixelX(const QWidget* widget = nullptr);
double TwipsPerPixelY(const QWidget* widget = nullptr);
// Screen size in twips, as the forms run-time reported it.
double ScreenWidthTwips();
double ScreenHeightTwips();

// Mouse pointers by number: 0 default, 1 arrow, 2 cross, 3 I-beam, 5 and 15 four-headed,
// 6 to 9 the sizing arrows, 10 up arrow, 11 hourglass, 12 no drop, 13 arrow and hourglass,
// 14 arrow and question mark. The default pointer (and any unknown number) gives arrow.
Qt::CursorShape CursorShapeForPointer(int32_t pointer);

}  // namespace pelmo
