#include "shell/save_names.h"

#include "platform/text1252.h"

namespace pelmo {

std::string DialogFileName;

namespace {
bool EndsWithNoCase(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && UCase(text.substr(text.size() - end.size())) == UCase(end);
}
}  // namespace

int32_t CheckBitmapFileName(const std::string& name) {
    if (name.size() >= 13) return 1610;
    if (name.find('.') == std::string::npos || !EndsWithNoCase(name, ".BMP")) return 1611;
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
        if (name.size() > 8) name.resize(8);
        name += ext;
    }
    if (name.find(' ') != std::string::npos) return 1617;
    return 0;
}

}  // namespace pelmo
