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
#include "model/value_limits.h"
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

// Keys that edit nothing: select all (Ctrl+A), copy (Ctrl+C) and Escape, which the box and
// its dialog handle themselves.
bool PassesUnfiltered(int16_t keyAscii) {
    return keyAscii == 1 || keyAscii == 3 || keyAscii == 27;
}

void Refuse(int16_t& keyAscii) {
    keyAscii = 0;
    Beep();
}

// A decimal mark as the reader takes one: the decimal symbol, "." or ",".
bool IsMark(int16_t keyAscii) {
    return keyAscii == '.' || keyAscii == ',' ||
           keyAscii == int16_t(static_cast<unsigned char>(DecimalSymbol()));
}

// A key of the locale's digit grouping: its grouping symbol, and a blank where the locale
// groups with a blank (a no-break space, which keyboards do not type). It goes into the box
// as typed, for the reader to refuse the whole text: a number is never made of part of the
// keys ("1 250,5" without its blank, "1.250,5" without its comma).
bool IsGroupingKey(int16_t keyAscii) {
    const std::string& g = Regional().grouping;
    if (g.size() != 1) return false;
    const auto symbol = int16_t(static_cast<unsigned char>(g[0]));
    return keyAscii == symbol || (keyAscii == ' ' && (symbol == 0xA0 || symbol == ' '));
}

// The cursor (after a selection is deleted) stands just after an "E" or "e".
bool AfterExponentMark(const TextBoxState& box) {
    const int32_t at = box.selStart;
    if (at < 1 || at > int32_t(box.text.size())) return false;
    const char before = box.text[std::size_t(at - 1)];
    return before == 'E' || before == 'e';
}

}  // namespace

bool IsFileNameForbidden(int16_t key) {
    return key > 0 && key < 256 && std::strchr("\" '<>/\\+=|*,;:.", key) != nullptr;
}

std::string FileNameForbiddenChars(std::string_view text) {
    std::string refused;
    for (const char c : text) {
        const int16_t key = int16_t(static_cast<unsigned char>(c));
        if (!IsFileNameForbidden(key) || refused.find(c) != std::string::npos) continue;
        refused += c;
    }
    std::string listed;
    for (const char c : refused) listed += (listed.empty() ? "" : " ") + std::string("\"") + c + "\"";
    // No key types a control character, and a name holding one names a file no one can type.
    if (const std::string control = FirstControlCharacter(text); !control.empty())
        listed += (listed.empty() ? "" : " ") + control;
    return listed;
}

std::string NumberPasteRefusal(std::string_view text, bool allowDecimal, bool allowNegative) {
    if (TrimBlanksView(text).empty()) return {};
    double value = 0;
    std::string why;
    if (!ReadTypedNumber(text, value, &why)) return why;
    if (!allowNegative && value < 0) return Str(2195);
    if (!allowDecimal && value != std::floor(value)) return Str(2991);
    return {};
}

// A typed "." or "," stays as typed, also where it is not the decimal symbol: it groups
// digits in some locale, and the reader of typed numbers tells a decimal mark ("1,5") from
// grouping ("1,250", refused with both readings) on what the user typed.
int32_t FilterNumericKey(TextBoxState& box, int16_t& keyAscii, bool allowDecimal, bool allowNegative,
                         bool allowExponent, bool fileNameMode) {
    int32_t selStart = box.selStart;
    if (PassesUnfiltered(keyAscii) || keyAscii == 22) return 0;
    if (keyAscii == 13) {
        keyAscii = 0;
        return 0;
    }

    // A box that takes a decimal mark takes a number written with an exponent as well, as
    // the reader of typed numbers does ("1E-40" is no more than "0.0...01").
    const bool exponentAllowed = allowExponent || allowDecimal;
    int32_t refusal = 0;
    if (fileNameMode) {
        if (IsFileNameForbidden(keyAscii) && !(allowDecimal && allowNegative)) refusal = 1;
    } else if ((keyAscii == '-' || keyAscii == '+') && exponentAllowed && AfterExponentMark(box)) {
        // The exponent's sign is typed as it stands; it toggles nothing.
    } else if (IsMark(keyAscii) && !allowDecimal) {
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
        if (keyAscii == '-') {
            // The minus toggles the sign of the whole text (its first character; the
            // exponent keeps its own) and is itself refused below.
            if (!box.text.empty() && box.text[0] == '-') {
                box.text.erase(0, 1);
                selStart = std::max(selStart - 1, 0);
            } else {
                box.text.insert(0, 1, '-');
                selStart += 1;
            }
        }
        // A second mark, the locale's grouping and a plus stay as typed: the reader takes the
        // whole text ("+5") or refuses it naming the box ("1.250,5", "5+3"), never a number
        // made of part of the keys.
        const bool exponent = (keyAscii == 'E' || keyAscii == 'e') && exponentAllowed;
        const bool kept =
            exponent || IsMark(keyAscii) || keyAscii == '+' || (IsGroupingKey(keyAscii) && allowDecimal);
        if (!IsDigit(keyAscii) && keyAscii != 8 && !kept) refusal = 2;
    }
    if (refusal != 0) Refuse(keyAscii);
    box.selStart = selStart;
    return refusal;
}

void FilterDecimalKey(int16_t& keyAscii) {
    if (keyAscii == 8 || keyAscii == 13 || PassesUnfiltered(keyAscii)) return;
    if (!(IsDigit(keyAscii) || keyAscii == '-' || keyAscii == '+' || IsMark(keyAscii) ||
          IsGroupingKey(keyAscii) || keyAscii == 'E' || keyAscii == 'e'))
        Refuse(keyAscii);
}

void FilterDigitKey(int16_t& keyAscii) {
    if (keyAscii == 8 || keyAscii == 13 || PassesUnfiltered(keyAscii)) return;
    if (!IsDigit(keyAscii)) Refuse(keyAscii);
}

void FilterFileNameKey(int16_t& keyAscii) {
    if (keyAscii == 8 || keyAscii == 13 || PassesUnfiltered(keyAscii)) return;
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

namespace {
// The width of the window that must lie on the screen for its title bar to be taken.
constexpr double kGripPixels = 50;

double Overlap(double from, double length, double areaFrom, double areaLength) {
    return std::max(0.0, std::min(from + length, areaFrom + areaLength) - std::max(from, areaFrom));
}

// The screen the window lies most on; the first when it lies on none.
const ScreenArea& ScreenOfWindow(const WindowPlacement& w, const std::vector<ScreenArea>& screens) {
    const ScreenArea* best = &screens.front();
    double most = 0;
    for (const ScreenArea& s : screens) {
        const double area =
            Overlap(w.left, w.width, s.left, s.width) * Overlap(w.top, w.height, s.top, s.height);
        if (area > most) {
            most = area;
            best = &s;
        }
    }
    return *best;
}
}  // namespace

const ScreenArea* FitOntoScreens(WindowPlacement& w, const std::vector<ScreenArea>& screens) {
    if (screens.empty()) return nullptr;
    const ScreenArea& s = ScreenOfWindow(w, screens);
    const bool sized = w.width >= 1 && w.height >= 1;
    const bool reachable = w.top >= s.top && w.top <= s.top + s.height - kGripPixels &&
                           Overlap(w.left, w.width, s.left, s.width) >= std::min(w.width, kGripPixels);
    // No size at all is the area's; a larger one the area's.
    w.width = w.width >= 1 ? std::min(w.width, s.width) : s.width;
    w.height = w.height >= 1 ? std::min(w.height, s.height) : s.height;
    if (sized && reachable) return nullptr;
    w.left = std::clamp(w.left, s.left, s.left + s.width - w.width);
    w.top = std::clamp(w.top, s.top, s.top + s.height - w.height);
    return &s;
}

void TellWindowBroughtOntoScreen(const std::vector<std::string>& entries, const ScreenArea& area,
                                 const WindowPlacement& taken, double twipsX, double twipsY) {
    auto twips = [](double pixels, double factor) { return std::to_string(RoundHalfEven(pixels * factor)); };
    std::string stored;
    for (const std::string& entry : entries) stored += (stored.empty() ? "" : ",") + entry;
    const std::string expected = StrFilled(2951, {twips(area.left, twipsX), twips(area.top, twipsY),
                                                  twips(area.height, twipsY), twips(area.width, twipsX)});
    const std::string takenText = twips(taken.left, twipsX) + "," + twips(taken.top, twipsY) + "," +
                                  twips(taken.height, twipsY) + "," + twips(taken.width, twipsX);
    TellUnusableSetting({kConfigFileName, "StartUp", "AppWindowPosition"}, stored, expected, takenText);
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
