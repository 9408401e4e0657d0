#include "model/app_objects.h"

#include <cctype>
#include <cfloat>
#include <climits>
#include <cstdint>
#include <stdexcept>

#include "model/conversions.h"
#include "model/local_cfg.h"
#include "model/model_state.h"
#include "model/run_limits.h"
#include "model/setting_values.h"
#include "model/value_limits.h"

namespace pelmo {
namespace {

std::unique_ptr<clsPelmo>& Instance() {
    static std::unique_ptr<clsPelmo> instance;
    return instance;
}

}  // namespace

void clsFiles::SetPath(const std::string& path) {
    path_ = path;
    if (!path_.empty() && path_.back() != '/') path_ += '/';
}

clsPelmo::clsPelmo() : settings_(std::make_shared<clsSettings>()) {}

clsSettings& clsPelmo::Settings() {
    if (!settings_) settings_ = std::make_shared<clsSettings>();
    return *settings_;
}

clsFiles& clsPelmo::Files() {
    if (!files_) files_ = std::make_shared<clsFiles>();
    return *files_;
}

clsPelmo& AppObject() {
    if (!Instance()) Instance() = std::make_unique<clsPelmo>();
    return *Instance();
}

void ResetAppObject() {
    Instance().reset();
}

int32_t EnginePageSize = 0;
std::string MapFontName;
float MapFontSize = 0;
VArray<int16_t> NodeParamDecimals, LinkParamDecimals;
float DefaultDiameter = 0, DefaultRoughness = 0, DefaultMinorLoss = 0, DefaultElevation = 0;
int32_t DefaultNumConsumers = 0;
int32_t DefaultRoughnessFormula = 1;

namespace {

std::string CfgText(const std::string& section, const std::string& key, const std::string& def) {
    return ReadLocalCfg(section, key, def, kConfigFileName);
}

SettingKey CfgKey(const char* section, const std::string& key) {
    return {kConfigFileName, section, key};
}
// A value the setting cannot hold (no number, or one outside its range) is told, naming the
// key, and takes the default.
double CfgNumber(const char* section, const char* key, double def, double low, double high) {
    return SettingNumber(CfgKey(section, key), CfgText(section, key, ""), def, low, high);
}
int32_t CfgWhole(const char* section, const char* key, int32_t def, int32_t low, int32_t high) {
    return SettingWhole(CfgKey(section, key), CfgText(section, key, ""), def, low, high);
}
// A switch is on only when its number is exactly 1 ("1", "1.0").
bool CfgSwitch(const char* section, const char* key) {
    return CfgNumber(section, key, 0, -DBL_MAX, DBL_MAX) == 1;
}

// A value of the network's table (model/value_limits.h), as the new elements take it.
double CfgValue(const char* section, const char* key, double def, ValueField field) {
    const SettingKey where = CfgKey(section, key);
    const std::string text = CfgText(section, key, "");
    const double value = SettingNumber(where, text, def, -DBL_MAX, DBL_MAX);
    if (WithinRange(field, value)) return value;
    // The field's range goes on after a colon, in small letters.
    std::string expected = RangeText(field);
    if (!expected.empty()) expected[0] = char(std::tolower(static_cast<unsigned char>(expected[0])));
    TellUnusableSetting(where, TrimBlanks(text), expected, RegionalNumberText(def, 7));
    return def;
}
// A setting of the calculation (model/run_limits.h), as the calculation dialog takes it.
double CfgRun(const char* section, const char* key, double def, RunField field) {
    const RunLimit& r = RunLimitOf(field);
    return CfgNumber(section, key, def, r.lowIncluded ? r.low : FLT_MIN, r.high);
}

void LoadDecimals(VArray<int16_t>& decimals, const char* section, int32_t last) {
    decimals.ReDim(0, last);
    // The decimals a value is shown with, 0 to 6 (text that is no number gives none).
    for (int32_t i = 0; i <= last; ++i)
        decimals(i) = int16_t(CfgWhole(section, ("Param" + std::to_string(i)).c_str(), 2, 0, 6));
}

}  // namespace

void LoadSettingsFromConfig(clsSettings& s) {
    const char* calc = "Calculation settings";
    const char* input = "Input settings";
    s.SaveSummary = CfgSwitch(calc, "SavePrevSummary");
    s.SaveHBI = CfgSwitch(calc, "KeepHBIfile");
    // Each value within the range its use holds: the list's three entries, and the limits
    // the calculation dialog and the engine take (model/run_limits.h).
    s.StatusInfo = CfgWhole(calc, "StatusInfo", 1, 0, 2);
    s.NumIter = int32_t(CfgRun(calc, "NumIter", 40, RunField::kTrials));
    s.Qacc = float(CfgRun(calc, "Qacc", 0.01, RunField::kAccuracy));
    s.Hacc = float(CfgRun(calc, "Hacc", 0.01, RunField::kAccuracy));
    s.QUnits = 3;
    s.HUnits = Density == 9.81f ? 0 : 1;
    // The system's opener of text files stands in for the platform's own editor; the user
    // can set another.
    s.Editor = CfgText("General Settings", "Editor", "xdg-open");
    s.PrefixNode = CfgText(input, "Prefix_Node", "");
    s.PrefixLink = CfgText(input, "Prefix_Link", "");
    // 0 to 5 categories; a new element's values as the network's table takes them.
    s.DefNumCons = int16_t(CfgWhole(input, "Default_NumConsumption", 0, 0, 5));
    s.DefDiameter = float(CfgValue(input, "Default_Diameter", 100, ValueField::kPipeDiameter));
    s.DefRoughness = float(CfgValue(input, "Default_Roughness", 0.1, ValueField::kPipeRoughness));
    s.DefElevation = float(CfgValue(input, "Default_Elevation", 0, ValueField::kGroundLevel));
    s.CheckInput = CfgSwitch(input, "CheckInput");
}

void LoadConfigDefaults() {
    clsSettings& s = AppObject().Settings();
    LoadSettingsFromConfig(s);
    // The report's page length the calculation dialog takes; a font size a map can draw.
    const RunLimit& page = RunLimitOf(RunField::kPageSize);
    EnginePageSize = CfgWhole("Calculation settings", "PageSize", 55, int32_t(page.low), int32_t(page.high));
    MapFontName = CleanString(CfgText("Map settings", "FontType", "MS Sans Serif"), false);
    MapFontSize = float(CfgNumber("Map settings", "FontSize", 8.25, 1, kMostFontSize));
    LoadDecimals(NodeParamDecimals, "NodeValuePrecision", 5);
    LoadDecimals(LinkParamDecimals, "LinkValuePrecision", 7);
    DefaultDiameter = s.DefDiameter;
    DefaultRoughness = s.DefRoughness;
    DefaultRoughnessFormula = 1;
    DefaultMinorLoss = 0;
    DefaultNumConsumers = s.DefNumCons;
    DefaultElevation = s.DefElevation;
}

}  // namespace pelmo
