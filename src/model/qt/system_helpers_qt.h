#pragma once
// System service helpers on the screen and the printer.
#include <QImage>
#include <QPaintDevice>
#include <QWidget>
#include <cstdint>

namespace pelmo {

class PrinterPort;

// The picture of what a control shows, its child windows (legends on a map) included, taken
// from the control itself rather than from the screen, so that windows lying over it do not
// come along. Empty for no control.
QImage CopyScreenToPicture(QWidget* control);

// The number of colours of a device: 2 raised to its bits per pixel (a monochrome printer 2,
// a 24-bit display 2^24; 32 bits give 2^32, which the 64-bit result holds).
int64_t GetDeviceColourCount(const QPaintDevice* device);
int64_t GetDeviceColourCount(const PrinterPort& printer);

// The printable area of the current printer in inches.
void GetPrinterPageSize(float& width, float& height);

}  // namespace pelmo
