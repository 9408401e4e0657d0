// Ini ("profile") files: every value reads, and writing one key keeps every other value.
#include <map>

#include "fuzz_support.h"
#include "platform/profile.h"
#include "platform/text1252.h"

using namespace pelmo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::NewProject();
    fuzz::WriteProjectFile("F.INI", fuzz::Text(data, size));
    const std::string path = fuzz::Folder() + "F.INI";
    // Holds what each key read before the write. emplace keeps the first entry when a section and
    // key are listed twice.
    std::map<std::pair<std::string, std::string>, std::string> values;
    const std::vector<std::string> sections = profile::Sections(path);
    for (const std::string& s : sections)
        for (const std::string& k : profile::Keys(path, s))
            values.emplace(std::make_pair(s, k), profile::GetString(path, s, k, "\x01"));
    // The first section found takes the new key; a file without sections is given one named Fuzz.
    const std::string section = sections.empty() ? "Fuzz" : sections.front();
    if (!profile::WriteString(path, section, "FuzzKey", "fuzz value")) return 0;
    // The default "\x01" differs from the text written, so a missing key fails here too.
    if (profile::GetString(path, section, "FuzzKey", "\x01") != "fuzz value")
        fuzz::Fail("a written value does not read back", section);
    for (const auto& [key, value] : values) {
        if (key.second.find('=') != std::string::npos) continue;
        // This key was just given a new value, so an earlier one, in whatever case, may rightly
        // differ.
        if (EqualsNoCase(key.second, "FuzzKey")) continue;
        const std::string now = profile::GetString(path, key.first, key.second, "\x01");
        if (now != value)
            fuzz::Fail("writing one key changed another",
                       "[" + key.first + "] " + key.second + ": \"" + value + "\" became \"" + now + "\"");
    }
    return 0;
}
