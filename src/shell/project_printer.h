#pragma once
// The print options of every print-out while the map window lives (CPrinter, one object in
// PrinterSettings), kept in printer.cfg, and the extra text lines of a map print-out kept
// per project in PrtFile.bin. Window-free: what the printing system tells about the current
// printer comes in as PrinterFacts.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "model/fixed_string.h"
#include "model/model_state.h"
#include "platform/varray.h"

namespace pelmo {

// The current printer as the printing system reports it. Paper size and source are
// positions in the printer's lists (-1 when not listed).
struct PrinterFacts {
    bool installed = false;
    std::string deviceName;
    int32_t colorMode = 2;  // 1 monochrome, 2 colour
    int32_t copies = 1;
    int32_t orientation = 1;
    int32_t paperSize = 0;
    int32_t paperBin = 0;
};

class CPrinter {
public:
    std::string DeviceName;
    bool WithTextValue = false;
    int16_t PaperBin = 0;
    int16_t Page = 0;
    int32_t Width = 0, Height = 0, hdc = 0;
    int16_t Copies = 0;
    bool ColorMode = false;
    int16_t Orientation = 0;  // 1 portrait, 2 landscape
    int16_t PaperSize = 0;
    float MarginLeft = 0, MarginRight = 0, MarginTop = 0, MarginBottom = 0;
    std::string PrintTitle;

    bool MarginSI() const { return marginSI_; }
    // Changing the unit converts the four margins (factor 2.54).
    void SetMarginSI(bool centimetres);

    // Reads printer.cfg; a value that cannot be read ends the loading with "Error loading
    // printer settings", the members not read keeping their values.
    void LoadPrinterSettings(const PrinterFacts& printer);
    // Writes the twelve keys of printer.cfg in their order.
    void SavePrinterSettings();

private:
    bool marginSI_ = false;
};

// What margins leave of each side of the printable page at least, in inches (or the whole
// side of a smaller page).
constexpr double kLeastPrintedInches = 1;

// Whether the four margins (left, right, top, bottom, in centimetres when cm, else inches)
// fit a printable page of w x h inches: each at least 0, the left and right together
// leaving kLeastPrintedInches of the width to print on, the top and bottom as much of the
// height. "" when they fit; else the first margin that does not, named by its box, with
// what it may hold in the dialog's unit ("Left: type a number from 0 to 7.26 inches, ..."),
// or the two boxes whose margins together leave too little; `box` then gets the margin's
// index (0 left, 1 right, 2 top, 3 bottom).
std::string MarginsRefusal(const std::array<double, 4>& margins, bool cm, double w, double h,
                           int32_t* box = nullptr);

// The number of copies as typed into the page set-up: a blank box or 0 is one copy. False
// with the reason when the text is no whole number from 1 to 32767, the most an Integer
// holds (a number of copies is kept as one).
bool ReadCopiesText(const std::string& text, int16_t& copies, std::string& why);

// The one print-options object; made by the map window, released (and saved) with it.
extern std::unique_ptr<CPrinter> PrinterSettings;
// The header of a print-out: the first title line; without one the results file with the
// time label when results with time steps are loaded, else the project file's name.
std::string PrintHeaderText(const std::string& timeLabel);
// Makes PrinterSettings (header text, then printer.cfg).
void CreatePrinterSettings(const PrinterFacts& printer, const std::string& timeLabel);
// Saves and releases PrinterSettings.
void ReleasePrinterSettings();

// The ten extra text lines of a map print-out (0 .. 9).
extern VArray<Fixed80> PrintTextLines;
// clsFiles.Path + "PrtFile.bin".
std::string PrintTextFilePath();
// Fills PrintTextLines from PrtFile.bin, or without one from the title lines 1 .. 8. False
// after a reported read failure.
bool LoadPrintTextLines();
// Writes the ten lines (each cut or padded to 80) to PrtFile.bin; false after a reported
// failure.
bool SavePrintTextLines();

}  // namespace pelmo
