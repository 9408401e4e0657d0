/*
 * Checks a typed bitmap or macro file name, stopping at the first rule broken and returning its
 * message id. The macro check also completes the name it is given.
 */
#include "shell/save_names.h"

#include "platform/text1252.h"

namespace pelmo {

std::string DialogFileName;

namespace {
bool EndsWithNoCase(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && UCase(text.substr(text.size() - end.size())) == UCase(end);
}
// Wildcards and folder separators make no file name of the project folder.
bool HasForbiddenCharacter(const std::string& name) {
    // The explicit length of 10 keeps the closing NUL in the set; without it the text would end at
    // "|".
    return name.find_first_of(std::string("*?\"/\\:<>|\0", 10)) != std::string::npos;
}
}  // namespace

int32_t CheckBitmapFileName(const std::string& name) {
    if (name.size() >= 13) return 1610;
    if (name.find('.') == std::string::npos || !EndsWithNoCase(name, ".BMP")) return 1611;
    if (HasForbiddenCharacter(name)) return 1530;
    return 0;
}

std::string MacroExtension(int32_t status) {
    return status == 1 ? ".MCI" : ".MCO";
}

int32_t CheckMacroFileName(std::string& name, int32_t status) {
    const std::string ext = MacroExtension(status);
    if (name.size() >= 13) return 1610;
    if (name.empty()) return 1618;
    if (name.find('.') != std::string::npos) {
        if (!EndsWithNoCase(name, ext)) return status == 1 ? 1615 : 1616;
    } else {
        // With status 1, "reservoirs" becomes "reservoi.MCI": 8 characters plus 4 stay within the
        // limit of 12.
        if (name.size() > 8) name.resize(8);
        name += ext;
    }
    // A refusal from here on leaves the caller's name already cut and extended.
    if (name.find(' ') != std::string::npos) return 1617;
    if (HasForbiddenCharacter(name)) return 1520;
    return 0;
}

}  // namespace pelmo
