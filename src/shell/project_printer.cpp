/*
 * Holds the print options between one global object and its settings file, checks the margins and
 * copies typed for a page, and keeps the extra text lines of a print-out. CreatePrinterSettings
 * makes the object, sets its header and loads it; ReleasePrinterSettings saves and drops it, so
 * the pointer is null outside that span. Loading reports an unusable value and goes on with the
 * default, while saving stops at the first key that fails. The margins are held in whichever unit
 * the object's flag names, but MarginsRefusal compares them in inches.
 */
#include "shell/project_printer.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <stdexcept>

#include "files/section_io.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/local_cfg.h"
#include "model/model_state.h"
#include "model/setting_values.h"
#include "platform/fs.h"
#include "platform/shown_text.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"

namespace pelmo {

std::unique_ptr<CPrinter> PrinterSettings;
VArray<Fixed80> PrintTextLines(0, 9);

namespace {

constexpr const char* kPrinterFile = "printer.cfg";
constexpr const char* kSection = "Printer";

std::string Read(const std::string& key, const std::string& def) {
    return ReadLocalCfg(kSection, key, def, kPrinterFile);
}

// A value the file cannot give is told (naming the key) and the default taken; the other
// settings are read all the same.
SettingKey Where(const std::string& key) {
    return {kPrinterFile, kSection, key};
}

// "True", "False" or a number (not 0 is true).
bool TruthOf(const std::string& text, bool& value) {
    // The caller's value stays untouched when the text is neither a truth word nor a number, so
    // the result has to be tested first.
    const std::optional<bool> truth = ReadTruth(text);
    if (truth) value = *truth;
    return truth.has_value();
}

// The default runs through the same parser as the stored text, so it may be written "True", "2" or
// "-1".
bool ReadBool(const std::string& key, const std::string& def) {
    const std::string text = Read(key, def);
    bool value = false, fallback = false;
    if (TruthOf(text, value)) return value;
    TruthOf(def, fallback);
    TellUnusableSetting(Where(key), text, Str(2617), fallback ? "True" : "False");
    return fallback;
}

// The default comes as text and is turned into a number for the fallback; if that conversion
// throws, the fallback stays 0. The bounds handed over are those of int16_t, which the narrowing
// cast relies on.
int16_t ReadInt(const std::string& key, const std::string& def) {
    int32_t fallback = 0;
    try {
        fallback = RoundHalfEvenInt16(Val(def));
    } catch (const std::exception&) {
    }
    return int16_t(SettingWhole(Where(key), Read(key, def), fallback, INT16_MIN, INT16_MAX));
}

// The range asked for ends only at the largest float, because no page size is known here;
// MarginsRefusal does the check against a page.
float ReadMargin(const std::string& key, float def) {
    return SettingSingle(Where(key), Read(key, ""), def, 0, FLT_MAX);
}

// Turns a failed write into an exception, so that SavePrinterSettings leaves its sequence and
// reports it once instead of once per key.
void Write(const std::string& key, const std::string& value) {
    if (WriteLocalCfg(kSection, key, value, kPrinterFile) == 0) throw RunTimeError(75, ErrorDescription(75));
}

}  // namespace

void CPrinter::SetMarginSI(bool centimetres) {
    // Without this exit a second call with the same unit would scale the margins again.
    if (centimetres == marginSI_) return;
    marginSI_ = centimetres;
    // Going to inches turns 1.27 into 0.5 and 2.54 into 1.
    for (float* m : {&MarginLeft, &MarginRight, &MarginTop, &MarginBottom})
        *m = centimetres ? float(*m * 2.54) : float(*m / 2.54);
}

void CPrinter::LoadPrinterSettings(const PrinterFacts& printer) {
    try {
        if (printer.installed) {
            // What the printer reports serves only as the default here: a stored key wins over it.
            DeviceName = Read("DeviceName", printer.deviceName);
            // The printer's own colour mode as the default (2 colour, 1 monochrome).
            ColorMode = ReadBool("ColorMode", printer.colorMode == 2 ? "True" : "False");
            Copies = ReadInt("Copies", std::to_string(printer.copies));
            Orientation = ReadInt("Orientation", std::to_string(printer.orientation));
            PaperBin = ReadInt("PaperBin", std::to_string(printer.paperBin));
            PaperSize = ReadInt("PaperSize", std::to_string(printer.paperSize));
        } else {
            DeviceName = Read("DeviceName", "No printer installed");
            // Any number but 0 reads as true, so this default means colour.
            ColorMode = ReadBool("ColorMode", "2");
            Copies = ReadInt("Copies", "1");
            Orientation = ReadInt("Orientation", "1");
            PaperBin = ReadInt("PaperBin", "0");
            PaperSize = ReadInt("PaperSize", "0");
        }
        WithTextValue = ReadBool("WithTextValue", "False");
        // Set directly and not through SetMarginSI: the stored margins are already in the unit
        // this flag names, so nothing may be converted. The default -1 reads as true, and the
        // margin defaults below are centimetres to match.
        marginSI_ = ReadBool("MarginSI", "-1");
        MarginLeft = ReadMargin("MarginLeft", 1.27f);
        MarginRight = ReadMargin("MarginRight", 1.27f);
        MarginTop = ReadMargin("MarginTop", 2.54f);
        MarginBottom = ReadMargin("MarginBottom", 2.54f);
    } catch (const std::exception& e) {
        ShowErrorMessage(ErrorNumberOf(e), vbExclamation, "Error loading printer settings", e.what());
    }
}

void CPrinter::SavePrinterSettings() {
    try {
        // A failure part way leaves the earlier keys new and the later ones as they were. Page,
        // Width, Height, hdc and PrintTitle are not kept.
        Write("DeviceName", DeviceName);
        Write("ColorMode", ColorMode ? "True" : "False");
        Write("Copies", std::to_string(Copies));
        Write("Orientation", std::to_string(Orientation));
        Write("PaperBin", std::to_string(PaperBin));
        Write("PaperSize", std::to_string(PaperSize));
        Write("WithTextValue", WithTextValue ? "True" : "False");
        // Written as -1 or 0, which the load reads back by the rule that any number but 0 is true.
        Write("MarginSI", marginSI_ ? "-1" : "0");
        Write("MarginLeft", ShortNumberText(MarginLeft));
        Write("MarginRight", ShortNumberText(MarginRight));
        Write("MarginTop", ShortNumberText(MarginTop));
        Write("MarginBottom", ShortNumberText(MarginBottom));
    } catch (const std::exception& e) {
        ShowErrorMessage(ErrorNumberOf(e), vbExclamation, "Error saving printer settings", e.what());
    }
}

namespace {
// A caption without its "&".
std::string Caption(int32_t id) {
    std::string text = Str(id);
    std::erase(text, '&');
    return text;
}
}  // namespace

// Works in inches: each margin is first tested alone, in the order left, right, top, bottom, then
// the two pairs. The first test that fails gives the message, so later faults show only once it is
// mended.
std::string MarginsRefusal(const std::array<double, 4>& margins, bool cm, double w, double h, int32_t* box) {
    static const int32_t kCaptions[4] = {445, 451, 442, 448};
    const double f = cm ? 1 / 2.54 : 1;
    std::array<double, 4> m{};
    // The page's side in the dialog's unit, no more than it holds, with two decimals.
    auto limit = [cm](double inches) {
        // Rounded down so that the limit shown is not above the one tested: 7.26 inches are
        // 18.4404 cm, shown as 18.44. The 1e-9 keeps a product just under a whole hundredth from
        // losing that hundredth.
        return RegionalNumberText(std::floor(inches * (cm ? 2.54 : 1) * 100 + 1e-9) / 100);
    };
    // What the margins leave of a side to print on: margins that take the whole side print
    // an empty page.
    auto room = [](double side) { return std::min(kLeastPrintedInches, std::max(0.0, side)); };
    auto refuse = [&](int32_t id, int32_t at, int32_t other, double side) {
        // Set only on a refusal; when the margins fit, the caller's index keeps its old value.
        if (box) *box = at;
        std::string unit = Caption(cm ? 443 : 444);
        // The cast matters for letters above 127: tolower is undefined for a negative char.
        for (char& c : unit) c = char(std::tolower(static_cast<unsigned char>(c)));
        return StrPlaced(id, {{"%Box", Caption(kCaptions[at])},
                              {"%Other", other >= 0 ? Caption(kCaptions[other]) : std::string()},
                              {"%Limit", limit(side - room(side))},
                              {"%Room", RegionalNumberText(room(side) * (cm ? 2.54 : 1))},
                              {"%Unit", unit}});
    };
    // Slack for the rounding of the centimetre conversion, so that a margin exactly at its limit
    // is not refused.
    constexpr double kTolerance = 1e-9;
    for (int32_t i = 0; i < 4; ++i) {
        m[std::size_t(i)] = margins[std::size_t(i)] * f;
        const double side = i < 2 ? w : h;
        // Written as a negated range so that a NaN is refused too. A side of 0.6 inches has a room
        // of 0.6, which leaves 0 as the limit for its margins.
        if (!(m[std::size_t(i)] >= 0 && m[std::size_t(i)] <= side - room(side) + kTolerance))
            return refuse(i < 2 ? 2955 : 2956, i, -1, side);
    }
    // Needed although each margin passed alone: on a width of 8.26, left 4 and right 4 are both
    // under 7.26 but together leave 0.26 of the 1 inch required.
    if (!(w - m[1] - m[0] >= room(w) - kTolerance)) return refuse(2957, 0, 1, w);
    if (!(h - m[3] - m[2] >= room(h) - kTolerance)) return refuse(2958, 2, 3, h);
    return {};
}

std::string PrintHeaderText(const std::string& timeLabel) {
    // The title line itself stays as the user wrote it; only the header is trimmed.
    const std::string title = CleanString(TitleLines(1).str(), false);
    if (!title.empty()) return title;
    clsPelmo& app = AppObject();
    // A results file name is not enough: with a duration of 0 the choice falls through to Status,
    // and any Status but 1 gives an empty header.
    if (SimulationDuration > 0 && !app.Files().OUTfile.empty())
        return app.Files().OUTfile + " (" + timeLabel + ")";
    if (app.Status == 1) return app.Files().PROfile;
    return "";
}

void CreatePrinterSettings(const PrinterFacts& printer, const std::string& timeLabel) {
    // An object still held here is dropped without being saved.
    PrinterSettings = std::make_unique<CPrinter>();
    PrinterSettings->PrintTitle = PrintHeaderText(timeLabel);
    PrinterSettings->LoadPrinterSettings(printer);
}

void ReleasePrinterSettings() {
    if (!PrinterSettings) return;
    // Has to come before the reset. It catches its own write errors, so the object is released
    // even when saving fails.
    PrinterSettings->SavePrinterSettings();
    PrinterSettings.reset();
}

// ---------------------------------------------------------------------------------------

std::string PrintTextFilePath() {
    // No separator is added, so Path() must end in one.
    return AppObject().Files().Path() + "PrtFile.bin";
}

bool LoadPrintTextLines() {
    const std::string path = PrintTextFilePath();
    if (!FileExists(path)) {
        // All ten are blanked first: the title lines fill only 0 to 7, and 8 and 9 would otherwise
        // keep the text of an earlier load.
        for (int32_t i = 0; i <= 9; ++i) PrintTextLines(i) = Fixed80();
        for (int32_t i = 0; i <= 7; ++i) PrintTextLines(i) = TitleLines(i + 1);
        return true;
    }
    std::string bytes;
    if (!ReadFileContents(path, bytes)) {
        ShowErrorMessage(ErrorNumberFromErrno(errno), vbExclamation, path);
        return false;
    }
    // A short file gives what it holds; the rest of the lines stay blank.
    bytes.resize(800, ' ');
    for (int32_t i = 0; i <= 9; ++i) PrintTextLines(i) = std::string_view(bytes).substr(size_t(i) * 80, 80);
    return true;
}

bool SavePrintTextLines() {
    std::string bytes;
    // Each line must come out at its full 80 characters, since the load finds line i at byte i *
    // 80.
    for (int32_t i = 0; i <= 9; ++i) bytes += PrintTextLines(i).str();
    const std::string path = PrintTextFilePath();
    if (!ReplaceFileContents(path, bytes)) {
        ShowErrorMessage(ErrorNumberFromErrno(errno), vbExclamation, path);
        return false;
    }
    return true;
}

bool ReadCopiesText(const std::string& text, int16_t& copies, std::string& why) {
    double value = 0;
    // A blank box is settled before the number parser sees it. On every refusal below, copies
    // keeps its old value.
    if (TrimBlanksView(text).empty()) {
        copies = 1;
        return true;
    }
    if (!ReadTypedNumber(text, value, &why)) return false;
    if (value == 0) {
        copies = 1;
        return true;
    }
    // Refuses -1, 2.5 and 32768 and lets 32767 through; the negated range also catches a NaN, so
    // the cast below stays in range.
    if (!(value >= 1 && value <= 32767) || value != std::floor(value)) {
        why = Str(2562);
        // The string must contain %1: without it find gives npos and replace throws.
        why.replace(why.find("%1"), 2, QuotedText(TrimBlanksView(text)));
        return false;
    }
    copies = int16_t(value);
    return true;
}

}  // namespace pelmo
