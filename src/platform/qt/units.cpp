/*
 * Turns colours, screen measures and pointer numbers into Qt's terms and back, keeping no state of
 * its own. Both twip ratios take a screen from one helper and divide in another, and the screen
 * sizes build on those ratios.
 */
#include "platform/qt/units.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace pelmo {

QColor ToQColor(int32_t color) {
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}
// Alpha is dropped, so a half-transparent red comes back as plain 255.
int32_t FromQColor(const QColor& color) {
    return RgbValue(color.red(), color.green(), color.blue());
}

namespace {
// Null when the application has no screen at all; callers then fall back to 96 dpi or a size of 0.
const QScreen* ScreenOf(const QWidget* widget) {
    if (widget && widget->screen()) return widget->screen();
    return QGuiApplication::primaryScreen();
}
// 96 dpi gives 15 and 144 dpi gives 10; a dpi of 0 or less gives 15 instead of a division by zero.
double TwipsPer(double dpi) {
    return dpi > 0 ? 1440.0 / dpi : 15.0;
}
}  // namespace

double TwipsPerPixelX(const QWidget* widget) {
    const QScreen* s = ScreenOf(widget);
    return TwipsPer(s ? s->logicalDotsPerInchX() : 96.0);
}
double TwipsPerPixelY(const QWidget* widget) {
    const QScreen* s = ScreenOf(widget);
    return TwipsPer(s ? s->logicalDotsPerInchY() : 96.0);
}
double ScreenWidthTwips() {
    const QScreen* s = ScreenOf(nullptr);
    // The ratio is asked for without a widget, so that it comes from the primary screen as the
    // width does: 1920 pixels at 96 dpi are 28800 twips.
    return s ? s->geometry().width() * TwipsPerPixelX() : 0.0;
}
double ScreenHeightTwips() {
    const QScreen* s = ScreenOf(nullptr);
    return s ? s->geometry().height() * TwipsPerPixelY() : 0.0;
}

Qt::CursorShape CursorShapeForPointer(int32_t pointer) {
    switch (pointer) {
        case 2:
            return Qt::CrossCursor;
        case 3:
            return Qt::IBeamCursor;
        case 5:
        case 15:
            return Qt::SizeAllCursor;
        case 6:
            return Qt::SizeBDiagCursor;
        case 7:
            return Qt::SizeVerCursor;
        case 8:
            return Qt::SizeFDiagCursor;
        case 9:
            return Qt::SizeHorCursor;
        case 10:
            return Qt::UpArrowCursor;
        case 11:
            return Qt::WaitCursor;
        case 12:
            return Qt::ForbiddenCursor;
        case 13:
            return Qt::BusyCursor;
        case 14:
            return Qt::WhatsThisCursor;
        default:
            return Qt::ArrowCursor;
    }
}

}  // namespace pelmo
