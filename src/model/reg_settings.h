#pragma once
// CRegSettings: a few lists of the program (recent projects, add-ins) kept in the registry
// stand-in of src/platform/registry.h, under Software\<Company>\<AppName>\<major.minor>.
#include <cstdint>
#include <string>

#include "platform/varray.h"

namespace pelmo {

// Hive codes of GetSetting2, SaveSetting2 and GetAllSettings.
enum : int32_t { kHiveCurrentUser = 1, kHiveLocalMachine = 2, kHiveUsers = 5 };

class CRegSettings {
public:
    // Outer blanks are removed; the empty text restores the default.
    void Company(const std::string& text);
    std::string Company() const { return company_; }
    void AppName(const std::string& text);
    std::string AppName() const { return appName_; }

    // With a value name: deletes that value ("*" = the unnamed value) of the section in the
    // current user's hive. With an empty value name: deletes the section's key, which must
    // have no subkeys of its own.
    bool DeleteSetting(const std::string& section, const std::string& key);
    // A value of the section in the current user's hive; def when missing or without data.
    std::string GetSetting(const std::string& section, const std::string& key, const std::string& def);
    bool SaveSetting(const std::string& section, const std::string& key, const std::string& value);
    // As GetSetting, in the default user's hive.
    std::string GetDefaultUserRegistry(const std::string& section, const std::string& key,
                                       const std::string& def);
    std::string GetSetting2(int32_t hive, const std::string& section, const std::string& key,
                            const std::string& def);
    bool SaveSetting2(int32_t hive, const std::string& section, const std::string& key,
                      const std::string& value);
    // The string values of the section in stored order: rows 0 .. count - 1, column 0 the
    // value name, column 1 its text. Empty() when the section is missing or holds none.
    VArray2<std::string> GetAllSettings(int32_t hive, const std::string& section);

    // Software\Company\AppName\major.minor[\section]
    std::string BuildKeyPath(const std::string& section) const;

private:
    std::string company_ = "Dovu Tervaline";
    std::string appName_ = "Pelmo";
};

// The one instance, made on first use.
CRegSettings& RegSettings();

}  // namespace pelmo
