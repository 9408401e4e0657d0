#include "model/setting_values.h"

#include <cmath>
#include <mutex>
#include <set>
#include <stdexcept>

#include "model/conversions.h"
#include "model/fixed_string.h"
#include "model/run_errors.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"

namespace pelmo {

namespace {

std::set<std::string>& Told() {
    static std::set<std::string> told;
    return told;
}

int64_t& UnusableCount() {
    static int64_t count = 0;
    return count;
}

// A bound as the message shows it: whole numbers as they are, others with up to 7 digits.
std::string BoundText(double value) {
    if (std::abs(value) < 1e15 && value == std::floor(value)) return RegionalNumberText(value, 15);
    return RegionalNumberText(value, 7);
}

// The number of the text as stored numbers are read; false for a text that is no number as
// a whole ("nan", "0x1A", "20m") and for one beyond a Double: too large, or with a digit
// not zero yet read as 0 ("1E-400").
bool StoredNumber(std::string_view text, double& value) {
    if (!IsPointNumber(text) && !IsRegionalNumber(text)) return false;
    try {
        value = ParseStoredNumber(text);
        if (value == 0) {
            const std::string_view digits = text.substr(0, text.find_first_of("Ee"));
            if (digits.find_first_of("123456789") != std::string_view::npos) return false;
        }
        return std::isfinite(value);
    } catch (const std::exception&) {
        return false;
    }
}

// The value when the text is one within low .. high (whole: rounded first); else told with
// def and false.
bool Holds(const SettingKey& where, std::string_view text, double low, double high, bool whole,
           std::string_view def, double* value) {
    double v = 0;
    if (StoredNumber(text, v)) {
        if (whole) v = RoundHalfEvenValue(v);
        if (v >= low && v <= high) {
            if (value) *value = v;
            return true;
        }
    }
    const std::string expected = StrPlaced(2611, {{"%Low", BoundText(low)}, {"%High", BoundText(high)}});
    TellUnusableSetting(where, text, expected, def);
    return false;
}

}  // namespace

std::optional<bool> ReadTruth(std::string_view text) {
    std::string_view t = TrimBlanksView(text);
    while (!t.empty() && (t.front() == '\t' || t.front() == ' ')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == '\t' || t.back() == ' ')) t.remove_suffix(1);
    if (EqualsNoCase(t, "True")) return true;
    if (EqualsNoCase(t, "False")) return false;
    double value = 0;
    if (!ReadPointNumber(t, value) && !ReadSplitWord(t, value)) return std::nullopt;
    return value != 0;
}

bool IsSettingNumber(std::string_view text) {
    const std::string_view trimmed = TrimBlanksView(text);
    return IsPointNumber(trimmed) || IsRegionalNumber(trimmed);
}

std::string UnusableSettingText(const SettingKey& where, std::string_view text, std::string_view expected,
                                std::string_view def) {
    // A long value is shown by its start.
    std::string shown(text.substr(0, 60));
    if (text.size() > 60) shown += "...";
    std::string place =
        where.file + (where.line > 0 ? " " + LCase(Str(2527)) + " " + std::to_string(where.line) : "") + ": ";
    if (!where.section.empty()) place += "[" + where.section + "] ";
    place += where.key + " = " + shown;
    std::string message = place + "\r\n" + EndSentence(Str(2610) + " " + std::string(expected)) + "\r\n";
    message += def.empty() ? Str(2613) : StrPlaced(2612, {{"%Default", std::string(def)}});
    return message;
}

void TellUnusableSetting(const SettingKey& where, std::string_view text, std::string_view expected,
                         std::string_view def) {
    ++UnusableCount();
    const std::string told =
        UCase(where.file + "\n" + where.section + "\n" + where.key + "\n" + std::string(text));
    if (!Told().insert(told).second) return;
    Ui().SetMousePointer(vbDefault);
    MsgBox(UnusableSettingText(where, text, expected, def), vbExclamation, DisplayName());
}

bool FirstTimeTold(const std::string& text) {
    return Told().insert("\x01" + text).second;
}

int64_t UnusableSettingCount() {
    return UnusableCount();
}

// KEEP-UNUSED: test fixtures forget which settings were already reported.
void ForgetToldSettings() {
    Told().clear();
}

bool SettingHolds(const SettingKey& where, std::string_view text, double low, double high, bool whole,
                  std::string_view def, double* value) {
    return Holds(where, text, low, high, whole, def, value);
}

double SettingNumber(const SettingKey& where, std::string_view text, double def, double low, double high) {
    const std::string_view trimmed = TrimBlanksView(text);
    double value = def;
    if (!trimmed.empty()) Holds(where, trimmed, low, high, false, BoundText(def), &value);
    return value;
}

float SettingSingle(const SettingKey& where, std::string_view text, float def, float low, float high) {
    return float(SettingNumber(where, text, def, low, high));
}

int32_t SettingWhole(const SettingKey& where, std::string_view text, int32_t def, int32_t low, int32_t high) {
    const std::string_view trimmed = TrimBlanksView(text);
    double value = def;
    if (!trimmed.empty()) Holds(where, trimmed, low, high, true, std::to_string(def), &value);
    return int32_t(value);
}

}  // namespace pelmo
