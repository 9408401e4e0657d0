#pragma once
// The name checks of the two small file-name dialogs that belong to the shell: a bitmap
// file name and a map macro file name, both in the project folder. Each check gives 0 when
// the name is accepted, else the string id of the refusal.
#include <cstdint>
#include <string>

namespace pelmo {

// The file name that the last accepted name dialog produced (with extension, no folder).
extern std::string DialogFileName;

// 12 characters at most (1610 "File name > 12 char."), ending in ".BMP" in any case (1611),
// without wildcards or folder separators (1530 "Invalid file name.").
int32_t CheckBitmapFileName(const std::string& name);

// The macro file's required extension: ".MCI" with a project loaded, ".MCO" otherwise.
std::string MacroExtension(int32_t status);
// Checks in order: 12 characters at most (1610), not empty (1618), a name with a full stop
// ends in the required extension (1615 for ".MCI", 1616 for ".MCO"), a name without one is
// cut to 8 characters and gets the extension, no blank (1617), no wildcard or folder
// separator (1520 "Enter correct file name."). name is completed in place.
int32_t CheckMacroFileName(std::string& name, int32_t status);

}  // namespace pelmo
