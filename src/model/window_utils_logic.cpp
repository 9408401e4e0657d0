#include "model/window_utils_logic.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/fixed_string.h"
#include "model/local_cfg.h"
#include "model/setting_values.h"
#include "platform/regional.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"

namespace pelmo {

MonitorRecord PrimaryMonitor;
MonitorRecord SecondaryMonitor;

namespace {

// The first character of the regional decimal symbol (as "0.5" formatted ".0" would show it).
char DecimalSymbol() {
    const std::string& d = Regional().decimal;
    return d.empty() ? '.' : d[0];
}

bool IsDigit(int16_t key) {
    return key >= '0' && key <= '9';
}

// The characters a file name cannot hold.
bool IsFileNameForbidden(int16_t key) {
    return key > 0 && key < 256 && std::strchr("\" '<>/\\+=|*,;:.", key) != nullptr;
}

// Keys that edit nothing: select all (Ctrl+A), copy (Ctrl+C) and Escape, which the box and
// its dialog handle themselves.
bool PassesUnfiltered(int16_t keyAscii) {
    return keyAscii == 1 || keyAscii == 3 || keyAscii == 27;
}

void Refuse(int16_t& keyAscii) {
    keyAscii = 0;
    Beep();
}

// "." typed where the decimal symbol is another character.
void PointToDecimal(int16_t& keyAscii) {
    if (keyAscii == '.' && DecimalSymbol() != '.')
        keyAscii = int16_t(static_cast<unsigned char>(DecimalSymbol()));
}

}  // namespace

int32_t FilterNumericKey(TextBoxState& box, int16_t& keyAscii, bool allowDecimal, bool allowNegative,
                         bool allowExponent, bool fileNameMode) {
    int32_t selStart = box.selStart;
    if (PassesUnfiltered(keyAscii) || keyAscii == 22) return 0;
    if (keyAscii == 13) {
        keyAscii = 0;
        return 0;
    }
    const int16_t decimal = int16_t(static_cast<unsigned char>(DecimalSymbol()));
    if (keyAscii == '.' && decimal == ',')
        keyAscii = ',';
    else if (keyAscii == ',' && decimal == '.')
        keyAscii = '.';

    int32_t refusal = 0;
    if (fileNameMode) {
        if (IsFileNameForbidden(keyAscii) && !(allowDecimal && allowNegative)) refusal = 1;
    } else if (keyAscii == decimal && !allowDecimal) {
        refusal = 1;
    } else if (keyAscii == '-' && !allowNegative) {
        refusal = 1;
    } else {
        // A selection is deleted first, also for the keys refused below. Backspace is left to
        // the text box, which deletes the selection itself (deleting it here as well would
        // take one more character).
        if (box.selLength > 0 && keyAscii != 8) {
            const size_t from = size_t(std::clamp(box.selStart, 0, int32_t(box.text.size())));
            box.text.erase(from, size_t(box.selLength));
            box.selLength = 0;
            selStart = int32_t(from);
        }
        if (keyAscii == decimal && box.text.find(char(decimal)) != std::string::npos) {
            refusal = 1;
        } else {
            if (keyAscii == '-') {
                // The minus toggles the sign of the whole text and is itself refused below.
                if (box.text.find('-') != std::string::npos) {
                    box.text.erase(0, 1);
                    selStart = std::max(selStart - 1, 0);
                } else {
                    box.text.insert(0, 1, '-');
                    selStart += 1;
                }
            }
            const bool exponent = (keyAscii == 'E' || keyAscii == 'e') && allowExponent;
            if (!IsDigit(keyAscii) && keyAscii != 8 && !exponent && keyAscii != decimal) refusal = 2;
        }
    }
    if (refusal != 0) Refuse(keyAscii);
    box.selStart = selStart;
    return refusal;
}

void FilterDecimalKey(int16_t& keyAscii) {
    if (keyAscii == 8 || PassesUnfiltered(keyAscii)) return;
    PointToDecimal(keyAscii);
    const int16_t decimal = int16_t(static_cast<unsigned char>(DecimalSymbol()));
    if (!(IsDigit(keyAscii) || keyAscii == '-' || keyAscii == decimal)) Refuse(keyAscii);
}

void FilterDigitKey(int16_t& keyAscii) {
    if (keyAscii == 8 || PassesUnfiltered(keyAscii)) return;
    if (!IsDigit(keyAscii)) Refuse(keyAscii);
}

// The same characters as FilterDecimalKey.
void FilterSignedDecimalKey(int16_t& keyAscii) {
    FilterDecimalKey(keyAscii);
}

void FilterFloatKey(int16_t& keyAscii) {
    if (keyAscii == 8 || PassesUnfiltered(keyAscii)) return;
    PointToDecimal(keyAscii);
    const int16_t decimal = int16_t(static_cast<unsigned char>(DecimalSymbol()));
    if (!(IsDigit(keyAscii) || keyAscii == '-' || keyAscii == decimal || keyAscii == 'E' || keyAscii == 'e'))
        Refuse(keyAscii);
}

void FilterFileNameKey(int16_t& keyAscii) {
    if (keyAscii == 8 || PassesUnfiltered(keyAscii)) return;
    if (IsFileNameForbidden(keyAscii)) Refuse(keyAscii);
}

int32_t CaptionIdOfTag(const std::string& tag) {
    // A tag is the program's own text: a whole number written plainly.
    double id = 0;
    int32_t whole = 0;
    if (!ReadSplitWord(tag, id) || !(id > 0) || !RoundToLong(id, whole)) return 0;
    return whole;
}

void CenterFormPosition(double mainLeft, double mainTop, double mainWidth, double mainHeight, double width,
                        double height, double screenWidth, double screenHeight, double& left, double& top) {
    left = mainLeft + (mainWidth - width) / 2;
    if (left + width > screenWidth || left < 100) left = 100;
    top = mainTop + (mainHeight - height) / 2;
    if (top + height > screenHeight || top < 100) top = 100;
}

void CenterOnMonitorPosition(const std::vector<std::string>& storedPosition, double twipsPerPixel,
                             double width, double height, double& left, double& top) {
    double mainLeft = 0, mainWidth = 0;
    if (storedPosition.size() == 4) {
        // An entry that is no number counts as 0 (its placement is told where it is read).
        for (const auto& [entry, value] :
             {std::pair{&storedPosition[0], &mainLeft}, {&storedPosition[3], &mainWidth}})
            if (!ReadPointNumber(*entry, *value) && !ReadSplitWord(*entry, *value)) *value = 0;
    }
    const double mainCentreX = mainLeft + mainWidth / 2;
    const MonitorRecord* monitor = &PrimaryMonitor;
    if (!(PrimaryMonitor.width * twipsPerPixel > mainCentreX) && SecondaryMonitor.found)
        monitor = &SecondaryMonitor;
    const double centreX = (monitor->left + monitor->width / 2.0) * twipsPerPixel;
    const double centreY = (monitor->top + monitor->height / 2.0) * twipsPerPixel;
    left = centreX - width / 2;
    top = centreY - height / 2;
}

std::vector<std::string> ReadAppWindowPosition() {
    const std::string value = ReadLocalCfg("StartUp", "AppWindowPosition", "", kConfigFileName);
    std::vector<std::string> entries;
    if (value.empty()) return entries;
    size_t start = 0;
    while (true) {
        const size_t comma = value.find(',', start);
        entries.push_back(
            value.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return entries;
}

std::optional<int32_t> ReadAppWindowState() {
    const std::string text = ReadLocalCfg("StartUp", "AppWindowsState", "2", kConfigFileName);
    // A state the window has not (0 normal, 1 minimised, 2 maximised), or no number, is told
    // and the window shows maximised, as by default.
    const SettingKey where{kConfigFileName, "StartUp", "AppWindowsState"};
    if (!IsSettingNumber(text)) {
        TellUnusableSetting(where, text, Str(2615), "2");
        return 2;
    }
    return SettingWhole(where, text, 2, 0, 2);
}

std::optional<WindowPlacement> ParseAppWindowPosition(const std::vector<std::string>& entries) {
    if (entries.size() != 4) return std::nullopt;
    double v[4];
    for (size_t i = 0; i < 4; ++i) {
        // A whole number of a Long each, written with a point or in the regional form; any
        // other entry is told and the window keeps its own placement.
        int32_t whole = 0;
        const std::string_view entry = TrimBlanksView(entries[i]);
        if (!(ReadPointNumber(entry, v[i]) || ReadSplitWord(entry, v[i])) || !RoundToLong(v[i], whole)) {
            TellUnusableSetting({kConfigFileName, "StartUp", "AppWindowPosition"}, entries[i], Str(2615),
                                Str(2616));
            return std::nullopt;
        }
        v[i] = whole;
    }
    return WindowPlacement{v[0], v[1], v[2], v[3]};
}

void WriteAppWindowPlacement(int32_t state, const WindowPlacement& placement) {
    if (state == 1) return;
    // Whole numbers: a regional decimal comma would split an entry in two.
    auto whole = [](double v) { return std::to_string(RoundHalfEven(v)); };
    WriteLocalCfg("StartUp", "AppWindowsState", std::to_string(state), kConfigFileName);
    WriteLocalCfg("StartUp", "AppWindowPosition",
                  whole(placement.left) + "," + whole(placement.top) + "," + whole(placement.height) + "," +
                      whole(placement.width),
                  kConfigFileName);
}

}  // namespace pelmo
