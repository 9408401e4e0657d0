/*
 * Works out, checks and keeps the nine class limits and ten colours of a map legend. Scales and
 * gradients are computed and returned to the caller; StoreLegend is the step that checks the typed
 * boxes and writes them into the shared node or link tables. Presets travel as text through a
 * local settings file, written by SavePreset and split again by LoadPreset. The last functions
 * translate between option numbers and parameter choices, and StoreParamChoice makes a chosen pair
 * current or puts the old one back.
 */
#include "map/legend_logic.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

#include "map/map_logic.h"
#include "map/map_state.h"
#include "model/conversions.h"
#include "model/fixed_string.h"
#include "model/local_cfg.h"
#include "model/model_state.h"
#include "model/ranges.h"
#include "model/setting_values.h"
#include "platform/fs.h"
#include "platform/profile.h"
#include "platform/shown_text.h"
#include "resources/string_table.h"
#include "shell/main_logic.h"

namespace pelmo {

// Each limit is worked out from the lower one in double and rounded once, so errors do not add up
// from class to class. A lower limit of 10 and a step of 2.5 give 10, 12.5 and so on up to 30.
std::array<float, 9> StepLimits(float lower, float step) {
    std::array<float, 9> limits{};
    for (int32_t k = 0; k < 9; ++k) limits[std::size_t(k)] = float(double(lower) + k * double(step));
    return limits;
}

bool StepLimitsHeld(float lower, float step, std::array<float, 9>& limits) {
    // Written as "not within" so that a NaN fails too. With lower 0 and step 1E38 the limit at k =
    // 4 would be 4E38, too large for a Single, and the caller's array stays untouched.
    for (int32_t k = 0; k < 9; ++k)
        if (!(std::fabs(double(lower) + k * double(step)) <= double(FLT_MAX))) return false;
    limits = StepLimits(lower, step);
    return true;
}

// Parameter 15 has a fixed scale from 0 to 100 in steps of 12.5. Other parameters take the default
// limits, with 0 where that table has no such entry.
std::array<float, 9> StandardScale() {
    std::array<float, 9> s{};
    for (int32_t k = 1; k <= 9; ++k)
        s[std::size_t(k - 1)] = NodeMapParameter == 15
                                    ? float(100.0 / 8 * (k - 1))
                                    : (DefaultClassLimits.InRange(k) ? DefaultClassLimits(k) : 0);
    return s;
}

// For parameter 15 entries 0 to 6 share one colour and 7 to 9 another, whatever the default table
// holds.
std::array<int32_t, 10> StandardColours() {
    std::array<int32_t, 10> c{};
    for (int32_t k = 0; k < 10; ++k)
        c[std::size_t(k)] = NodeMapParameter == 15
                                ? (k <= 6 ? 255 : 65280)
                                : (DefaultLegendColors.InRange(k) ? DefaultLegendColors(k) : 0);
    return c;
}

// The three low bytes of the colour are interpolated separately: from 0 to 255 in six colours a
// byte runs 0, 51, 102, 153, 204, 255.
std::vector<int32_t> MakeGradientColours(int32_t c1, int32_t c2, int32_t n) {
    std::vector<int32_t> colours;
    // A single colour has no interval to divide: n - 1 would be 0 below.
    if (n < 2) return {c1};
    for (int32_t i = 0; i < n; ++i) {
        int32_t value = 0;
        for (int32_t shift : {0, 8, 16}) {
            const int32_t x1 = (c1 >> shift) & 0xFF, x2 = (c2 >> shift) & 0xFF;
            const int32_t sign = x2 > x1 ? 1 : x2 < x1 ? -1 : 0;
            // The distance is rounded as a positive number and the sign applied afterwards, so a
            // falling byte takes the same steps as a rising one.
            const int32_t x = x1 + RoundHalfEven(std::abs(x2 - x1) / double(n - 1) * i) * sign;
            value |= x << shift;
        }
        colours.push_back(value);
    }
    return colours;
}

std::array<int32_t, 10> GradientColours(const std::array<int32_t, 10>& c, bool threePoints) {
    std::array<int32_t, 10> out = c;
    if (!threePoints) {
        const auto g = MakeGradientColours(c[0], c[9], 10);
        for (std::size_t k = 0; k < 10; ++k) out[k] = g[k];
    } else {
        // Colour 5 belongs to both halves: six colours from 0 to 5 and five from 5 to 9 make ten.
        // The lower half moves in fifths, the upper in quarters.
        const auto low = MakeGradientColours(c[0], c[5], 6);
        for (std::size_t k = 0; k <= 5; ++k) out[k] = low[k];
        const auto high = MakeGradientColours(c[5], c[9], 5);
        for (std::size_t k = 5; k <= 9; ++k) out[k] = high[k - 5];
    }
    return out;
}

// The value is written on success alone, so a refused text leaves the caller's number as it was. A
// null why means that no reason is wanted.
bool ReadLegendLimit(std::string_view text, float& value, std::string* why) {
    double v = 0;
    if (!ReadTypedNumber(text, v, why)) return false;
    // A number such as 1E39 fits a double but not a Single, and has to be refused before the cast.
    if (!(std::fabs(v) <= double(FLT_MAX))) {
        if (why) {
            *why = Str(2062);
            if (const std::size_t at = why->find("%1"); at != std::string::npos)
                why->replace(at, 2, QuotedText(TrimBlanks(text)));
        }
        return false;
    }
    value = float(v);
    return true;
}

// An empty result means the box is accepted. k counts from 0 but the message counts from 1, so k =
// 0 is named as 1.
std::string LegendBoxRefusal(int32_t k, const std::string& text) {
    std::string why;
    float v = 0;
    // An empty box is no limit: taking the one before it would colour by a limit not shown.
    if (TrimBlanks(text).empty())
        why = Str(2325);
    else if (ReadLegendLimit(text, v, &why))
        return {};
    std::string name = Str(2591);
    if (const std::size_t at = name.find("%Class"); at != std::string::npos)
        name.replace(at, 6, std::to_string(k + 1));
    return name + ": " + why;
}

StoredLegend StoreLegend(int32_t kind, const std::array<std::string, 9>& boxes,
                         const std::array<int32_t, 10>& colours, bool threePoints) {
    // Every box is read before anything is stored.
    std::array<float, 9> typed{};
    // The first refused box ends the call with its index and reason, before DialogCancelled or a
    // legend table has changed.
    for (int32_t k = 0; k < 9; ++k) {
        StoredLegend refused;
        refused.reason = LegendBoxRefusal(k, boxes[std::size_t(k)]);
        if (!refused.reason.empty()) {
            refused.refusedBox = k;
            return refused;
        }
        // LegendBoxRefusal does not hand out the number it read, so the accepted text is read
        // again for its value.
        ReadLegendLimit(boxes[std::size_t(k)], typed[std::size_t(k)]);
    }
    DialogCancelled = false;
    bool node = kind == 1;
    // For link choices 21 to 27 the legend is stored as a node legend. NodeMapParameter has to
    // change first, because p below is taken from it.
    if (!node && LinkParamChoice >= 21 && LinkParamChoice <= 27) {
        NodeMapParameter = NodeQuantityForLinkChoice(LinkParamChoice);
        node = true;
    }
    VArray2<float>& limits = node ? NodeClassLimits : LinkClassLimits;
    VArray2<float>& stored = node ? NodeScaleLimits : LinkScaleLimits;
    VArray<int32_t>& legend = node ? NodeLegendColors : LinkLegendColors;
    const int32_t p = node ? NodeMapParameter : LinkMapParameter;
    // Limits are kept per parameter, in column p, while the ten colours are shared by the
    // parameters of the node or link legend. The typed array starts at 0, the table at 1.
    for (int32_t k = 1; k <= 9; ++k) limits(k, p) = typed[std::size_t(k - 1)];
    for (int32_t i = 0; i <= 9; ++i) legend(i) = colours[std::size_t(i)];
    for (int32_t k = 1; k <= 9; ++k) stored(k, p) = limits(k, p);
    LegendGradientMode = threePoints ? 3 : 2;
    return StoredLegend{node, p, -1, {}};
}

// ---------------------------------------------------------------------------------------

namespace {
constexpr const char* kPresetsFile = "LegendPresets.cfg";

std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    // The blank added at the end closes the last word. Runs of separators make no empty words, so
    // "0.00, 12.50" gives two.
    for (char c : text + " ") {
        if (c == ' ' || c == ',' || c == '\t') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    return words;
}

std::string Fixed2Text(float value) {
    // Room for the largest Single: a sign, 39 digits, the point and two decimals.
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", double(value));
    return text;
}
}  // namespace

// Kind 1 means nodes and any other value links, the same rule as in StoreLegend.
std::string PresetSection(int32_t kind) {
    return kind == 1 ? "NodePresets" : "LinkPresets";
}

std::vector<std::string> LoadPresetNames(int32_t kind, int32_t& presetIndex) {
    const std::string section = PresetSection(kind);
    std::vector<std::string> names;
    // Entry 0, the user's own setting, is named in the language in use: the name kept in the
    // file is that of the language it was saved in.
    names.push_back(Str(261) + "...");
    for (int32_t n = 1; n <= 10; ++n) {
        const std::string name = ReadLocalCfg(section, "LabelPreset" + std::to_string(n), "", kPresetsFile);
        if (!name.empty()) names.push_back(name);
    }
    const std::string index = ReadLocalCfg(section, "PresetIndex", "", kPresetsFile);
    presetIndex = SettingWhole({kPresetsFile, section, "PresetIndex"}, index, 0, INT16_MIN, INT16_MAX);
    // An index that points past the names falls back to entry 0: with three presets named the list
    // has four entries, and a stored 5 becomes 0.
    if (presetIndex < 0 || presetIndex >= int32_t(names.size())) presetIndex = 0;
    return names;
}

// The lists may be shorter than nine and ten, or empty when the key holds nothing, so a caller
// must check their sizes before indexing. Surplus words are ignored.
LegendPreset LoadPreset(int32_t kind, int32_t n) {
    const std::string section = PresetSection(kind);
    LegendPreset preset;
    // A word the preset cannot hold is told and reads as 0 (a colour: black) instead of
    // stopping the editor.
    const std::string rangeKey = "RangePreset" + std::to_string(n),
                      colourKey = "ColorPreset" + std::to_string(n);
    const auto range = Words(ReadLocalCfg(section, rangeKey, "", kPresetsFile));
    for (std::size_t i = 0; i < range.size() && i < 9; ++i)
        preset.limits.push_back(SettingSingle({kPresetsFile, section, rangeKey}, range[i], 0));
    const auto colours = Words(ReadLocalCfg(section, colourKey, "", kPresetsFile));
    for (std::size_t i = 0; i < colours.size() && i < 10; ++i)
        preset.colours.push_back(
            SettingWhole({kPresetsFile, section, colourKey}, colours[i], 0, 0, 0xFFFFFF));
    return preset;
}

// Also records n as the PresetIndex that LoadPresetNames reads back. Limits are written with two
// decimals and colours as decimal numbers, parted by the commas and blanks that Words splits at.
void SavePreset(int32_t kind, int32_t n, const std::string& name, const std::array<float, 9>& limits,
                const std::array<int32_t, 10>& colours) {
    const std::string section = PresetSection(kind);
    const std::string number = std::to_string(n);
    WriteLocalCfg(section, "PresetIndex", number, kPresetsFile);
    WriteLocalCfg(section, "LabelPreset" + number, name, kPresetsFile);
    std::string range, colourText;
    for (std::size_t k = 0; k < 9; ++k) range += (k ? ", " : "") + Fixed2Text(limits[k]);
    for (std::size_t k = 0; k < 10; ++k) colourText += (k ? ", " : "") + std::to_string(colours[k]);
    WriteLocalCfg(section, "RangePreset" + number, range, kPresetsFile);
    WriteLocalCfg(section, "ColorPreset" + number, colourText, kPresetsFile);
}

// PresetIndex is left alone; if it no longer fits the names, LoadPresetNames reads it as 0.
void DeletePresetKeys(int32_t kind, int32_t n) {
    const std::string dir = GetLocalAppDir();
    if (dir.empty()) return;
    const std::string path = JoinPath(dir, kPresetsFile);
    const std::string section = PresetSection(kind);
    for (const char* key : {"LabelPreset", "RangePreset", "ColorPreset"})
        profile::DeleteKey(path, section, key + std::to_string(n));
}

// ---------------------------------------------------------------------------------------

int32_t NodeChoiceOfOption(int32_t option) {
    static const int32_t kCodes[9] = {1, 2, 3, 4, 5, 6, 7, 9, 8};
    return option >= 0 && option <= 8 ? kCodes[option] : 8;
}

// Options 5 and 6 jump to 13 and 14, and option 7 goes back to 9. An unknown option counts as 14.
int32_t LinkChoiceOfOption(int32_t option) {
    static const int32_t kCodes[8] = {4, 5, 6, 7, 8, 13, 14, 9};
    return option >= 0 && option <= 7 ? kCodes[option] : 14;
}

// Reverses NodeChoiceOfOption, except that choice 9 also needs a threshold above 0.0001: with a
// threshold of 0 it shows as option 8.
int32_t NodeOptionOfChoice(int32_t choice, float threshold) {
    if (choice >= 1 && choice <= 7) return choice - 1;
    if (choice == 9) return threshold > 0.0001f ? 7 : 8;
    return 8;
}

// Reverses LinkChoiceOfOption; a choice outside its table shows as option 6, like 14.
int32_t LinkOptionOfChoice(int32_t choice) {
    if (choice >= 4 && choice <= 8) return choice - 4;
    if (choice == 9) return 7;
    if (choice == 13) return 5;
    return 6;
}

bool StoreParamChoice(int32_t nodeOption, int32_t linkOption) {
    // The new values are written before they are judged, so the old ones are kept for putting
    // back.
    const int32_t savedNode = NodeParamChoice, savedLink = LinkParamChoice;
    const int32_t savedNodeQ = NodeMapParameter, savedLinkQ = LinkMapParameter;
    NodeParamChoice = NodeChoiceOfOption(nodeOption);
    // Node option 8 leaves NodeMapParameter as it is, and so do link options 5 and 6 with
    // LinkMapParameter below.
    if (nodeOption >= 0 && nodeOption <= 7) NodeMapParameter = NodeMapParameterForChoice(NodeParamChoice);
    LinkParamChoice = LinkChoiceOfOption(linkOption);
    if (linkOption <= 4 || linkOption == 7) LinkMapParameter = LinkMapParameterForChoice(LinkParamChoice);
    MapQualityParameter();
    // Choice 8 or choice 14 may stand alone, but not both together: then both choices and both
    // parameters return to their values on entry, and false tells the caller.
    if (NodeParamChoice == 8 && LinkParamChoice == 14) {
        NodeParamChoice = savedNode;
        LinkParamChoice = savedLink;
        NodeMapParameter = savedNodeQ;
        LinkMapParameter = savedLinkQ;
        return false;
    }
    return true;
}

}  // namespace pelmo
