#pragma once
// The per-user settings folder and its small ini files (pelmo.cfg, printer.cfg,
// LegendPresets.cfg). Nothing is cached: every call finds the folder and goes to the file.
#include <cstdint>
#include <string>

namespace pelmo {
// Special folder numbers understood by GetSpecialFolder.
inline constexpr int32_t kFolderAppData = 26;
// The path of a special folder; "" when it is not available or the number is unknown.
std::string GetSpecialFolder(int32_t folderNumber);
// The text cut before its first NUL character.
std::string TrimNullW(const std::string& text);
// The settings folder, created level by level when missing; "" when there is no
// application-data folder.
std::string GetLocalAppDir();
std::string ReadLocalCfg(const std::string& section, const std::string& key, const std::string& def,
                         const std::string& fileName);
// Non-zero on success; 0 when the folder or the file cannot be written.
int32_t WriteLocalCfg(const std::string& section, const std::string& key, const std::string& value,
                      const std::string& fileName);
}  // namespace pelmo
