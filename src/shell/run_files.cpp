/*
 * Derives file names for a calculation by plain text work on a project or controls name, and reads
 * back from the engine settings file the names it holds, through the section reader and a line
 * parser.
 */
#include "shell/run_files.h"

#include <string_view>
#include <vector>

#include "files/engine_ini_lines.h"
#include "files/section_io.h"
#include "platform/fs.h"

namespace pelmo {

bool RefusedNameCharacter(char c) {
    // Without the cast, a signed char would put accented letters below 0x20 and refuse them.
    return (unsigned char)c < 0x20 || c == 0x7F ||
           std::string_view("\" '<>/\\+=|*,;:").find(c) != std::string_view::npos;
}

std::string EngineFileBaseName(const std::string& projectBase) {
    std::string name = projectBase;
    for (char& c : name)
        if (RefusedNameCharacter(c) || c == '.') c = '_';
    return name;
}

std::string ExpandedControlFileName(const std::string& stfName) {
    const auto dot = stfName.find('.');
    // "net.v2.stf" gives "net.STT", since the cut is at the first point.
    return dot == std::string::npos ? std::string("STT") : stfName.substr(0, dot + 1) + "STT";
}

EngineSettingsNames EngineSettingsFileNames(const std::string& path) {
    EngineSettingsNames names;
    std::vector<std::string> lines;
    if (!IsRegularFile(path) || !ReadSectionLines(path, lines)) return names;
    EngineIniLines reader;
    for (const std::string& text : lines) {
        const EngineIniLine line = reader.Next(text);
        if (line.kind != EngineIniLine::Kind::kData || line.name.empty()) continue;
        // A later line with the same key replaces the earlier name.
        if (line.key == "BFILE") names.results = line.name;
        if (line.key == "HYDRAULICS") names.hydraulics = line.name;
    }
    return names;
}

}  // namespace pelmo
