#include "model/app_objects.h"

#include <climits>
#include <cstdint>
#include <stdexcept>

#include "model/conversions.h"
#include "model/local_cfg.h"
#include "model/model_state.h"

namespace pelmo {
namespace {

std::unique_ptr<clsPelmo>& Instance() {
    static std::unique_ptr<clsPelmo> instance;
    return instance;
}

// A switch of pelmo.cfg is on only when its number is exactly 1 ("1", "1.0").
bool IsOne(const std::string& text) {
    return ParseStoredNumber(text) == 1;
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

// A value that is not a number reads as 0, as the safe conversions give; one out of its
// type's range takes the default.
double CfgNumber(const char* section, const char* key, const char* def) {
    try {
        return ParseStoredNumber(CfgText(section, key, def));
    } catch (const std::overflow_error&) {
        return ParseStoredNumber(def);
    }
}
int32_t CfgWhole(const char* section, const char* key, int32_t def, int32_t low, int32_t high) {
    const double value = CfgNumber(section, key, std::to_string(def).c_str());
    try {
        const int32_t whole = RoundHalfEven(value);
        return whole >= low && whole <= high ? whole : def;
    } catch (const std::overflow_error&) {
        return def;
    }
}
int32_t CfgLong(const char* section, const char* key, int32_t def) {
    return CfgWhole(section, key, def, INT32_MIN, INT32_MAX);
}
float ToSingle(double value, const char* def) {
    try {
        return SafeCSng(value);
    } catch (const std::overflow_error&) {
        return SafeCSng(ParseStoredNumber(def));
    }
}
float CfgSingle(const char* section, const char* key, const char* def) {
    return ToSingle(CfgNumber(section, key, def), def);
}

void LoadDecimals(VArray<int16_t>& decimals, const char* section, int32_t last) {
    decimals.ReDim(0, last);
    for (int32_t i = 0; i <= last; ++i) {
        try {
            decimals(i) = SafeCInt(CfgText(section, "Param" + std::to_string(i), "2"));
        } catch (const std::overflow_error&) {
            decimals(i) = 2;
        }
    }
}

}  // namespace

void LoadSettingsFromConfig(clsSettings& s) {
    const char* calc = "Calculation settings";
    const char* input = "Input settings";
    s.SaveSummary = IsOne(CfgText(calc, "SavePrevSummary", "0"));
    s.SaveHBI = IsOne(CfgText(calc, "KeepHBIfile", "0"));
    s.StatusInfo = CfgLong(calc, "StatusInfo", 1);
    s.NumIter = CfgLong(calc, "NumIter", 40);
    s.Qacc = CfgSingle(calc, "Qacc", "0.01");
    s.Hacc = CfgSingle(calc, "Hacc", "0.01");
    s.QUnits = 3;
    s.HUnits = Density == 9.81f ? 0 : 1;
    // The system's opener of text files stands in for the platform's own editor; the user
    // can set another.
    s.Editor = CfgText("General Settings", "Editor", "xdg-open");
    s.PrefixNode = CfgText(input, "Prefix_Node", "");
    s.PrefixLink = CfgText(input, "Prefix_Link", "");
    const double categories = CfgNumber(input, "Default_NumConsumption", "0");
    s.DefNumCons = categories < 0 || categories > 5 ? 0 : RoundHalfEvenInt16(categories);
    const double diameter = CfgNumber(input, "Default_Diameter", "100");
    s.DefDiameter = diameter <= 0 ? 100.0f : ToSingle(diameter, "100");
    const double roughness = CfgNumber(input, "Default_Roughness", "0.1");
    s.DefRoughness = roughness <= 0 ? 0.1f : ToSingle(roughness, "0.1");
    s.DefElevation = CfgSingle(input, "Default_Elevation", "0");
    s.CheckInput = IsOne(CfgText(input, "CheckInput", "0"));
}

void LoadConfigDefaults() {
    clsSettings& s = AppObject().Settings();
    LoadSettingsFromConfig(s);
    EnginePageSize = CfgWhole("Calculation settings", "PageSize", 55, INT16_MIN, INT16_MAX);
    MapFontName = CleanString(CfgText("Map settings", "FontType", "MS Sans Serif"), false);
    MapFontSize = CfgSingle("Map settings", "FontSize", "8.25");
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
