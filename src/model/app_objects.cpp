#include "model/app_objects.h"

#include <cfloat>
#include <climits>
#include <cstdint>
#include <stdexcept>

#include "model/conversions.h"
#include "model/local_cfg.h"
#include "model/model_state.h"
#include "model/setting_values.h"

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
// A Single above 0 (an accuracy, a diameter, a roughness, a font size).
float CfgPositive(const char* section, const char* key, float def) {
    return SettingPositive(CfgKey(section, key), CfgText(section, key, ""), def);
}
// A switch is on only when its number is exactly 1 ("1", "1.0").
bool CfgSwitch(const char* section, const char* key) {
    return CfgNumber(section, key, 0, -DBL_MAX, DBL_MAX) == 1;
}

void LoadDecimals(VArray<int16_t>& decimals, const char* section, int32_t last) {
    decimals.ReDim(0, last);
    // An Integer each (text that is no number gives no decimals).
    for (int32_t i = 0; i <= last; ++i)
        decimals(i) =
            int16_t(CfgWhole(section, ("Param" + std::to_string(i)).c_str(), 2, INT16_MIN, INT16_MAX));
}

}  // namespace

void LoadSettingsFromConfig(clsSettings& s) {
    const char* calc = "Calculation settings";
    const char* input = "Input settings";
    s.SaveSummary = CfgSwitch(calc, "SavePrevSummary");
    s.SaveHBI = CfgSwitch(calc, "KeepHBIfile");
    // Each value within the range of its field; the accuracies above 0, as the engine takes them.
    s.StatusInfo = CfgWhole(calc, "StatusInfo", 1, INT32_MIN, INT32_MAX);
    s.NumIter = CfgWhole(calc, "NumIter", 40, INT32_MIN, INT32_MAX);
    s.Qacc = CfgPositive(calc, "Qacc", 0.01f);
    s.Hacc = CfgPositive(calc, "Hacc", 0.01f);
    s.QUnits = 3;
    s.HUnits = Density == 9.81f ? 0 : 1;
    // The system's opener of text files stands in for the platform's own editor; the user
    // can set another.
    s.Editor = CfgText("General Settings", "Editor", "xdg-open");
    s.PrefixNode = CfgText(input, "Prefix_Node", "");
    s.PrefixLink = CfgText(input, "Prefix_Link", "");
    // Outside 0 .. 5 categories, and a diameter or roughness not above 0, take the defaults.
    const double categories = CfgNumber(input, "Default_NumConsumption", 0, -DBL_MAX, DBL_MAX);
    s.DefNumCons = categories < 0 || categories > 5 ? 0 : RoundHalfEvenInt16(categories);
    const double diameter = CfgNumber(input, "Default_Diameter", 100, -FLT_MAX, FLT_MAX);
    s.DefDiameter = diameter <= 0 ? 100.0f : float(diameter);
    const double roughness = CfgNumber(input, "Default_Roughness", 0.1, -FLT_MAX, FLT_MAX);
    s.DefRoughness = roughness <= 0 ? 0.1f : float(roughness);
    s.DefElevation = float(CfgNumber(input, "Default_Elevation", 0, -FLT_MAX, FLT_MAX));
    s.CheckInput = CfgSwitch(input, "CheckInput");
}

void LoadConfigDefaults() {
    clsSettings& s = AppObject().Settings();
    LoadSettingsFromConfig(s);
    EnginePageSize = CfgWhole("Calculation settings", "PageSize", 55, INT16_MIN, INT16_MAX);
    MapFontName = CleanString(CfgText("Map settings", "FontType", "MS Sans Serif"), false);
    MapFontSize = CfgPositive("Map settings", "FontSize", 8.25f);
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
