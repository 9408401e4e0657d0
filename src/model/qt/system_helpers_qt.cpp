/*
 * Grabs widget pictures and reports the colour counts of devices and the page size of the current
 * printer.
 */
#include "model/qt/system_helpers_qt.h"

#include <algorithm>

#include "platform/qt/printer_port.h"

namespace pelmo {

QImage CopyScreenToPicture(QWidget* control) {
    if (!control) return {};
    return control->grab().toImage();
}

int64_t GetDeviceColourCount(const QPaintDevice* device) {
    if (!device) return 0;
    // A depth of 0 counts as 1 bit, and the cap of 62 keeps the shifted result positive in
    // int64_t.
    const int bits = std::clamp(device->depth(), 1, 62);
    return int64_t(1) << bits;
}

int64_t GetDeviceColourCount(const PrinterPort& printer) {
    return printer.ColourCount();
}

void GetPrinterPageSize(float& width, float& height) {
    const PrinterPort& printer = PrinterPort::Current();
    width = float(printer.PrintableWidthInches());
    height = float(printer.PrintableHeightInches());
}

}  // namespace pelmo
