#include "files/project_settings.h"

#include <cfloat>
#include <cmath>
#include <functional>
#include <utility>

#include "files/file_numbers.h"
#include "files/file_paths.h"
#include "files/project_settings_lines.h"
#include "files/section_io.h"
#include "files/section_text.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/run_errors.h"
#include "model/setting_values.h"
#include "platform/fs.h"
#include "platform/profile.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"

namespace pelmo {

namespace {

const char* const kMap = "Map";
const char* const kPeriod = "PERIOD";

// The scale keys with their quantity, node (true) or link, in the order they are written.
struct ScaleKey {
    const char* key;
    bool node;
    int32_t quantity;
};
const ScaleKey kWriteOrder[] = {
    {"NodeScaleElevation", true, 10}, {"NodeScalePressure", true, 12}, {"NodeScaleGrade", true, 13},
    {"NodeScaleDemand", true, 6},     {"NodeScaleDemandRed", true, 7}, {"NodeScaleDemandPerc", true, 8},
    {"NodeScaleQuality", true, 14},   {"LinkScaleFlow", false, 2},     {"LinkScaleVelocity", false, 3},
    {"LinkScaleHgradient", false, 5}, {"LinkScaleDiameter", false, 1}, {"LinkScaleRough", false, 6},
};
const char* const kReadOrder[] = {"NodeScalePressure", "NodeScaleGrade",     "NodeScaleElevation",
                                  "NodeScaleDemand",   "NodeScaleDemandRed", "NodeScaleDemandPerc",
                                  "NodeScaleQuality",  "LinkScaleFlow",      "LinkScaleVelocity",
                                  "LinkScaleDiameter", "LinkScaleRough",     "LinkScaleHgradient"};

// Written from the limits in use; read into the stored limits, which the legend takes over
// when it renews itself.
float& Limit(const ScaleKey& k, int32_t cls) {
    return k.node ? NodeClassLimits(cls, k.quantity) : LinkClassLimits(cls, k.quantity);
}
float& StoredLimit(const ScaleKey& k, int32_t cls) {
    return k.node ? NodeScaleLimits(cls, k.quantity) : LinkScaleLimits(cls, k.quantity);
}

// A class limit as the file holds it: rounded to two decimals, "." as decimal mark.
std::string LimitText(float value) {
    const double rounded = std::round(double(value) * 100.0) / 100.0;
    return ShortNumberText(float(rounded));
}

std::string Colors(const VArray<int32_t>& colors) {
    std::string out;
    for (int32_t i = 0; i <= 9; ++i)
        out += (i ? "," : "") + std::to_string(colors.InRange(i) ? colors(i) : 0);
    return out;
}

// The words of a list value: separated by commas, blanks and tabs, taken as they stand.
std::vector<std::string> ListWords(const std::string& value) {
    std::vector<std::string> words;
    std::string word;
    for (const char c : value + ",") {
        if (c == ',' || c == ' ' || c == '\t') {
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
        } else {
            word += c;
        }
    }
    return words;
}

// Ten colours, each a whole number from 0 to &HFFFFFF (a word that is no number too); one the
// file cannot give is told and takes its default.
void ReadColors(const SettingKey& where, const std::string& value, const std::array<int32_t, 10>& defaults,
                VArray<int32_t>& colors) {
    const std::vector<std::string> words = ListWords(value);
    if (!value.empty() && words.size() != 10) TellUnusableSetting(where, value, "10 colours", "");
    if (colors.UBound() < 9) colors.ReDim(0, 9);
    for (int32_t i = 0; i <= 9; ++i) {
        const int32_t def = defaults[std::size_t(i)];
        double value = def;
        if (words.size() >= 10)
            SettingHolds(where, words[std::size_t(i)], 0, 0xFFFFFF, true, std::to_string(def), &value);
        colors(i) = int32_t(value);
    }
}

// Section "PERIOD" of the settings file: each switch 1 when its value is 1, else 0; a missing or
// empty key its default. A value beyond an Integer is told (naming the file and the key).
PeriodSwitches ReadPeriodSwitches(const std::string& path) {
    PeriodSwitches read;
    if (!FileExists(path)) return read;
    const std::string file = BareFileName(path);
    std::vector<std::string> lines;
    ReadSectionLines(path, lines);
    const ProjectSettingsLines judged(lines);
    for (auto [key, target] :
         {std::pair{"PERIODCTRL", &read.periodControl}, std::pair{"SKIPNULL", &read.skipNullPeriods}}) {
        const int32_t def = *target;
        const std::string v = CleanString(profile::GetString(path, kPeriod, key, def ? "1" : "0"), false);
        const SettingKey where{file, kPeriod, key, judged.LineOf(kPeriod, key)};
        if (!v.empty()) *target = SettingWhole(where, v, def, INT16_MIN, INT16_MAX) == 1;
    }
    return read;
}

}  // namespace

ProjectViewSettings& ProjectView() {
    static ProjectViewSettings view;
    return view;
}

std::string ProjectSettingsPath() {
    const clsFiles& files = AppObject().Files();
    return JoinPath(files.Path(), StripPath(files.PROfile, true) + ".ini");
}

std::vector<ProjectSettingValue> ProjectSettingValues(const ProjectViewSettings& view) {
    std::vector<ProjectSettingValue> values;
    auto add = [&values](const char* section, const char* key, std::string value) {
        values.push_back({section, key, std::move(value)});
    };
    add(kMap, "NodeLegend", view.nodeLegend ? "-1" : "0");
    add(kMap, "LinkLegend", view.linkLegend ? "-1" : "0");
    add(kMap, "NodeColors", Colors(NodeLegendColors));
    add(kMap, "LinkColors", Colors(LinkLegendColors));
    add(kMap, "GradientSetPoints", std::to_string(view.gradientMode));
    const bool quality = AppObject().Settings().Qualflag >= 1;
    for (const ScaleKey& k : kWriteOrder) {
        if (k.quantity == 14 && k.node && !quality) continue;
        std::string value;
        for (int32_t cls = 1; cls <= 9; ++cls) value += (cls > 1 ? "," : "") + LimitText(Limit(k, cls));
        add(kMap, k.key, value);
    }
    add(kMap, "AspRatio", ShortNumberText(view.aspectRatio));
    add(kPeriod, "PERIODCTRL", std::to_string(PeriodControl));
    add(kPeriod, "SKIPNULL", std::to_string(SkipNullPeriods));
    return values;
}

namespace {

// A settings file read with lines or values its reader could not take (told as it was read):
// a save keeps it as it stands until what the save would write changes.
struct KeptSettingsFile {
    std::string path;
    std::string writes;  // what the save would write right after the read
};
KeptSettingsFile& KeptSettings() {
    static KeptSettingsFile kept;
    return kept;
}

std::string SettingWrites(const ProjectViewSettings& view) {
    std::string writes;
    for (const ProjectSettingValue& v : ProjectSettingValues(view))
        writes += std::string(v.section) + "\n" + v.key + "=" + v.value + "\n";
    return writes;
}

}  // namespace

void SaveProjectSettings(const ProjectViewSettings& view, bool projectSave) {
    if (AppObject().Status == 0) return;
    if (AppObject().Files().PROfile.empty()) {
        ShowErrorMessage(1, vbExclamation, "", "Projectname is empty");
        return;
    }
    const std::string path = ProjectSettingsPath();
    // No regular file (told at the open): it stays as it is.
    if (FileExists(path) && !IsRegularFile(path)) return;
    KeptSettingsFile& kept = KeptSettings();
    if (kept.path == path) {
        if (SettingWrites(view) == kept.writes) return;
        kept = KeptSettingsFile{};
    }
    const bool period = projectSave && ControlsLoaded;
    for (const ProjectSettingValue& v : ProjectSettingValues(view))
        if (v.section == kMap || period) profile::WriteString(path, v.section, v.key, v.value);
}

void SaveProjectLegend(bool node, int32_t quantity, const ProjectViewSettings& view) {
    if (AppObject().Status == 0 || AppObject().Files().PROfile.empty()) return;
    const ScaleKey* key = nullptr;
    for (const ScaleKey& k : kWriteOrder)
        if (k.node == node && k.quantity == quantity) key = &k;
    if (!key || (node && quantity == 14 && AppObject().Settings().Qualflag < 1)) return;
    const std::string path = ProjectSettingsPath();
    std::string value;
    for (int32_t cls = 1; cls <= 9; ++cls) value += (cls > 1 ? "," : "") + LimitText(Limit(*key, cls));
    profile::WriteString(path, kMap, key->key, value);
    profile::WriteString(path, kMap, node ? "NodeColors" : "LinkColors",
                         Colors(node ? NodeLegendColors : LinkLegendColors));
    profile::WriteString(path, kMap, "GradientSetPoints", std::to_string(view.gradientMode));
}

void StartProjectView(ProjectViewSettings& view) {
    view.nodeLegend = view.linkLegend = true;
    view.gradientMode = 2;
    view.aspectRatio = 1;
    // Colours only once the defaults are known (the shell gives them before every read).
    if (view.defaultColors == std::array<int32_t, 10>{}) return;
    for (VArray<int32_t>* colors : {&NodeLegendColors, &LinkLegendColors}) {
        if (colors->UBound() < 9) colors->ReDim(0, 9);
        for (int32_t i = 0; i <= 9; ++i) (*colors)(i) = view.defaultColors[std::size_t(i)];
    }
}

namespace {

// The keys of section "Map" into the model and the view: each key present and well formed
// changes what it reads into; a value the file cannot give is told, naming the file, line
// and key, and changes nothing (or takes its default).
void ReadMapKeys(const std::string& path, const ProjectSettingsLines& judged, ProjectViewSettings& view) {
    const std::string file = BareFileName(path);
    auto get = [&path](const char* key, const char* def) { return profile::GetString(path, kMap, key, def); };
    auto where = [&file, &judged](const std::string& key) {
        return SettingKey{file, kMap, key, judged.LineOf(kMap, key)};
    };
    for (auto [key, target] :
         {std::pair{"NodeLegend", &view.nodeLegend}, std::pair{"LinkLegend", &view.linkLegend}}) {
        // -1 shows the legend, 0 hides it; any other value of an Integer changes nothing,
        // one beyond it is told.
        const std::string v = get(key, "0");
        if (!IsSettingNumber(v)) {
            TellUnusableSetting(where(key), v, "-1 (shown) or 0 (hidden)", *target ? "-1" : "0");
            continue;
        }
        const double n = SettingNumber(where(key), v, 1, INT16_MIN, INT16_MAX);
        if (n == -1) *target = true;
        if (n == 0) *target = false;
        // Another number would be written back as the legend's state: it says nothing.
        if (n != -1 && n != 0)
            TellUnusableSetting(where(key), v, "-1 (shown) or 0 (hidden)", *target ? "-1" : "0");
    }
    ReadColors(where("NodeColors"), get("NodeColors", ""), view.defaultColors, NodeLegendColors);
    ReadColors(where("LinkColors"), get("LinkColors", ""), view.defaultColors, LinkLegendColors);
    view.gradientMode = SettingWhole(where("GradientSetPoints"), get("GradientSetPoints", ""), 2);
    const bool quality = AppObject().Settings().Qualflag != 0;
    for (const char* name : kReadOrder) {
        const ScaleKey* k = nullptr;
        for (const ScaleKey& s : kWriteOrder)
            if (std::string(s.key) == name) k = &s;
        if (k->node && k->quantity == 14 && !quality) continue;
        const std::string v = get(name, "");
        if (v.empty()) continue;
        const std::vector<std::string> words = ListWords(v);
        if (words.size() != 9) {
            TellUnusableSetting(where(name), v, "9 class limits", "");
            continue;
        }
        for (int32_t cls = 1; cls <= 9; ++cls)
            StoredLimit(*k, cls) = SettingSingle(where(name), words[std::size_t(cls - 1)],
                                                 StoredLimit(*k, cls), -FLT_MAX, FLT_MAX);
    }
    for (int32_t cls = 1; cls <= 9; ++cls) LinkScaleLimits(cls, 7) = LinkAutoClassLimits(cls, 7);
    // A ratio of 0, or beyond 100 either way, means none (1).
    const double ratio = SettingNumber(where("AspRatio"), get("AspRatio", "1"), 1, -DBL_MAX, DBL_MAX);
    view.aspectRatio = ratio == 0 || ratio > 100 || ratio < -100 ? 1 : ratio;
    if (view.aspectRatio != ratio)
        TellUnusableSetting(where("AspRatio"), get("AspRatio", "1"), "a ratio from -100 to 100, not 0", "1");
}

}  // namespace

bool LoadProjectFileSettings(ProjectViewSettings& view) {
    view.aspectRatio = 1;
    if (AppObject().Status == 0) return true;
    if (AppObject().Files().PROfile.empty()) {
        ShowErrorMessage(2, vbExclamation, "Error getting Pelmo settings", Str(610));
        return false;
    }
    const std::string path = ProjectSettingsPath();
    // The previous project's view does not stay on this one, with or without its own file.
    if (path != view.settingsPath) {
        StartProjectView(view);
        view.settingsPath = path;
    }
    // The controls' switches as this project's file holds them, never the previous project's
    // nor a change whose save was declined.
    const PeriodSwitches start;
    PeriodControl = start.periodControl;
    SkipNullPeriods = start.skipNullPeriods;
    if (!FileExists(path)) return true;
    // A folder, FIFO, socket or device under the name is never read (nor waited on): told as
    // a section file in that state is, and left as it is by every save.
    if (!IsRegularFile(path)) {
        Ui().SetMousePointer(vbDefault);
        MsgBox(BareFileName(path) + " " + Str(2470) + "\r\n" + Str(2471), vbExclamation, DisplayName());
        return true;
    }
    // Another user's file (holding that user's lock, perhaps) that this user cannot read: told
    // once for the project, its settings not used, and the file kept as it is (the settings
    // files' writer never writes a file it cannot read).
    static std::string unreadableTold;
    if (const int why = CannotBeRead(path)) {
        if (unreadableTold != path) {
            unreadableTold = path;
            Ui().SetMousePointer(vbDefault);
            MsgBox(StrFilled(2431, {BareFileName(path), ErrorDescription(ErrorNumberFromErrno(why))}),
                   vbExclamation, DisplayName());
        }
        return true;
    }
    unreadableTold.clear();
    // A line no key reads is told with its line; a value the file cannot give is told once
    // (naming the file, the line and the key) and the default taken: the rest of the settings
    // are read all the same. Either way a save keeps the file as it stands until what it
    // would write changes.
    const std::string file = BareFileName(path);
    std::vector<std::string> lines;
    ReadSectionLines(path, lines);
    const ProjectSettingsLines judged(lines);
    const int64_t unusableBefore = UnusableSettingCount();
    if (!judged.Faults().empty()) {
        std::vector<int32_t> numbers;
        std::vector<std::string> texts, reasons;
        for (const SettingsLineFault& f : judged.Faults()) {
            numbers.push_back(f.line);
            texts.push_back(f.text);
            reasons.push_back(ReasonText(f.reason));
        }
        Ui().SetMousePointer(vbDefault);
        MsgBox(RefusedLinesText(file, numbers, texts, reasons), vbExclamation, DisplayName());
    }
    struct NoteKept {
        const std::string& path;
        const ProjectViewSettings& view;
        bool whole;
        int64_t unusableBefore;
        ~NoteKept() {
            if (!whole || UnusableSettingCount() != unusableBefore)
                KeptSettings() = KeptSettingsFile{path, SettingWrites(view)};
        }
    } noteKept{path, view, judged.Faults().empty(), unusableBefore};
    if (KeptSettings().path != path) KeptSettings() = KeptSettingsFile{};
    try {
        ReadMapKeys(path, judged, view);
        const PeriodSwitches period = ReadPeriodSwitches(path);
        PeriodControl = period.periodControl;
        SkipNullPeriods = period.skipNullPeriods;
    } catch (const std::exception& e) {
        ShowErrorMessage(ErrorNumberOf(e), vbExclamation, "Error getting Pelmo settings", e.what());
        return false;
    }
    return true;
}

PeriodSwitches SavedPeriodSwitches() {
    if (AppObject().Files().PROfile.empty()) return {};
    try {
        return ReadPeriodSwitches(ProjectSettingsPath());
    } catch (const std::exception& e) {
        ShowErrorMessage(ErrorNumberOf(e), vbExclamation, "Error getting Pelmo settings", e.what());
        return {};
    }
}

}  // namespace pelmo
