#include "model/reg_settings.h"

#include <optional>

#include "model/fixed_string.h"
#include "platform/app_info.h"
#include "platform/folders.h"
#include "platform/registry.h"

namespace pelmo {
namespace {
// The hive and the key path within it; nullopt for an unknown hive code.
std::optional<std::pair<registry::Hive, std::string>> Locate(int32_t hive, const std::string& keyPath) {
    switch (hive) {
        case kHiveCurrentUser:
            return std::make_pair(registry::Hive::CurrentUser, keyPath);
        case kHiveLocalMachine:
            return std::make_pair(registry::Hive::LocalMachine, keyPath);
        case kHiveUsers:
            return std::make_pair(registry::Hive::Users, ".DEFAULT\\" + keyPath);
        default:
            return std::nullopt;
    }
}

// "*" names the key's unnamed value.
std::string ValueName(const std::string& key) {
    return key == "*" ? "" : key;
}
}  // namespace

void CRegSettings::Company(const std::string& text) {
    company_ = TrimBlanks(text);
    if (company_.empty()) company_ = kCompanyName;
}

void CRegSettings::AppName(const std::string& text) {
    appName_ = TrimBlanks(text);
    if (appName_.empty()) appName_ = kProductName;
}

std::string CRegSettings::BuildKeyPath(const std::string& section) const {
    std::string path = "Software\\" + company_ + "\\" + appName_ + "\\" + AppVersionText();
    if (!section.empty()) path += "\\" + section;
    return path;
}

std::string CRegSettings::GetSetting2(int32_t hive, const std::string& section, const std::string& key,
                                      const std::string& def) {
    auto where = Locate(hive, BuildKeyPath(section));
    if (!where) return def;
    auto value = registry::QueryValue(where->first, where->second, ValueName(key));
    // Any type is accepted; the data lose their last character (a string's terminating NUL).
    if (!value || value->data.empty()) return def;
    return value->data.substr(0, value->data.size() - 1);
}

bool CRegSettings::SaveSetting2(int32_t hive, const std::string& section, const std::string& key,
                                const std::string& value) {
    auto where = Locate(hive, BuildKeyPath(section));
    if (!where) return false;
    return registry::SetString(where->first, where->second, ValueName(key), value);
}

// KEEP-UNUSED: part of the registry settings' interface; nothing calls it yet (the program
// reads its settings through clsSettings).
std::string CRegSettings::GetSetting(const std::string& section, const std::string& key,
                                     const std::string& def) {
    return GetSetting2(kHiveCurrentUser, section, key, def);
}

bool CRegSettings::SaveSetting(const std::string& section, const std::string& key, const std::string& value) {
    return SaveSetting2(kHiveCurrentUser, section, key, value);
}

// KEEP-UNUSED: part of the registry settings' interface; nothing calls it yet (the program
// reads its settings through clsSettings).
std::string CRegSettings::GetDefaultUserRegistry(const std::string& section, const std::string& key,
                                                 const std::string& def) {
    return GetSetting2(kHiveUsers, section, key, def);
}

bool CRegSettings::DeleteSetting(const std::string& section, const std::string& key) {
    if (!key.empty())
        return registry::DeleteValue(registry::Hive::CurrentUser, BuildKeyPath(section), ValueName(key));
    return registry::DeleteSubKey(registry::Hive::CurrentUser, BuildKeyPath(""), section);
}

VArray2<std::string> CRegSettings::GetAllSettings(int32_t hive, const std::string& section) {
    VArray2<std::string> table;
    auto where = Locate(hive, BuildKeyPath(section));
    if (!where) return table;
    auto values = registry::Values(where->first, where->second);
    if (!values) return table;
    std::vector<const registry::Value*> strings;
    for (const registry::Value& value : *values)
        if (value.type == registry::kRegSz) strings.push_back(&value);
    if (strings.empty()) return table;
    table.ReDim(0, int32_t(strings.size()) - 1, 0, 1);
    for (int32_t row = 0; row < int32_t(strings.size()); ++row) {
        const std::string& data = strings[std::size_t(row)]->data;
        table(row, 0) = strings[std::size_t(row)]->name;
        // A string value stored without any data gives the empty text.
        table(row, 1) = data.empty() ? "" : data.substr(0, data.size() - 1);
    }
    return table;
}

CRegSettings& RegSettings() {
    static CRegSettings settings;
    return settings;
}

}  // namespace pelmo
