#include "model/app_objects.h"

#include <stdexcept>

#include "model/conversions.h"
#include "model/local_cfg.h"
#include "model/model_state.h"
#include "platform/text1252.h"

namespace pelmo {
namespace {

std::unique_ptr<clsPelmo>& Instance() {
    static std::unique_ptr<clsPelmo> instance;
    return instance;
}

// Settings are written by the options pages as "True"/"False" or as numbers.
bool ToBool(const std::string& text) {
    std::string t = TrimBlanks(text);
    if (EqualsNoCase(t, "True")) return true;
    if (EqualsNoCase(t, "False")) return false;
    return ParseStoredNumber(t) != 0;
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

void LoadSettingsFromConfig(clsSettings& s) {
    auto text = [](const char* section, const char* key, const char* def) {
        return ReadLocalCfg(section, key, def, kConfigFileName);
    };
    // A value that is not a number reads as 0, as the safe conversions give; one out of its
    // type's range takes the default.
    auto whole = [&](const char* section, const char* key, int32_t def) -> int32_t {
        try {
            return RoundHalfEven(ParseStoredNumber(text(section, key, std::to_string(def).c_str())));
        } catch (const std::overflow_error&) {
            return def;
        }
    };
    auto single = [&](const char* section, const char* key, const char* def) -> float {
        try {
            return SafeCSng(ParseStoredNumber(text(section, key, def)));
        } catch (const std::overflow_error&) {
            return SafeCSng(ParseStoredNumber(def));
        }
    };
    const char* calc = "Calculation settings";
    const char* input = "Input settings";
    s.SaveSummary = ToBool(text(calc, "SavePrevSummary", "0"));
    s.SaveHBI = ToBool(text(calc, "KeepHBIfile", "0"));
    s.StatusInfo = whole(calc, "StatusInfo", 1);
    s.NumIter = whole(calc, "NumIter", 40);
    s.Qacc = single(calc, "Qacc", "0.01");
    s.Hacc = single(calc, "Hacc", "0.01");
    s.QUnits = 3;
    s.HUnits = Density == 9.81f ? 0 : 1;
    // The system's opener of text files stands in for the platform's own editor; the user
    // can set another.
    s.Editor = text("General Settings", "Editor", "xdg-open");
    s.PrefixNode = text(input, "Prefix_Node", "");
    s.PrefixLink = text(input, "Prefix_Link", "");
    int32_t categories = whole(input, "Default_NumConsumption", 0);
    s.DefNumCons = int16_t(categories >= -32768 && categories <= 32767 ? categories : 0);
    s.DefDiameter = single(input, "Default_Diameter", "100");
    s.DefRoughness = single(input, "Default_Roughness", "0.1");
    s.DefElevation = single(input, "Default_Elevation", "0");
    s.CheckInput = ToBool(text(input, "CheckInput", "0"));
}

}  // namespace pelmo
