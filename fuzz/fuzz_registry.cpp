// The registry stand-in's hive file: every key read, and setting one value keeps the others.
#include <filesystem>
#include <fstream>

#include "fuzz_support.h"
#include "platform/registry.h"

using namespace pelmo;
using registry::Hive;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::NewProject();
    const std::string text = fuzz::Text(data, size);
    const std::string hive = registry::HiveFile(Hive::CurrentUser);
    if (hive.empty()) fuzz::Fail("no hive file");
    // The hive's folder may not exist yet, and opening the stream would not create it.
    std::filesystem::create_directories(std::filesystem::path(hive).parent_path());
    std::ofstream(hive, std::ios::binary | std::ios::trunc) << text;
    // The keys the file names, as its section heads.
    std::vector<std::string> keys;
    size_t start = 0;
    // At most 64 section heads are kept, which bounds the registry reads made for one input.
    while (start < text.size() && keys.size() < 64) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Needs at least one character between the brackets: "[a]" gives the key "a", while "[]"
        // is passed over.
        if (line.size() > 2 && line.front() == '[' && line.back() == ']')
            keys.push_back(line.substr(1, line.size() - 2));
        start = end + 1;
    }
    std::vector<std::pair<std::string, std::vector<registry::Value>>> before;
    for (const std::string& key : keys) {
        // The result is dropped, as is that of QueryValue below; the calls only have to survive
        // any hive text.
        registry::KeyExists(Hive::CurrentUser, key);
        if (auto values = registry::Values(Hive::CurrentUser, key)) {
            for (const registry::Value& v : *values) registry::QueryValue(Hive::CurrentUser, key, v.name);
            before.emplace_back(key, *values);
        }
    }
    const std::string key = keys.empty() ? "Software\\Fuzz" : keys.front();
    if (!registry::SetString(Hive::CurrentUser, key, "FuzzValue", "fuzz")) return 0;
    const auto back = registry::QueryValue(Hive::CurrentUser, key, "FuzzValue");
    // The length 5 takes in the literal's closing zero byte, because the stored data of a string
    // value is expected to carry its terminator.
    if (!back || back->data != std::string("fuzz", 5)) fuzz::Fail("a set value does not read back", key);
    for (const auto& [k, values] : before)
        for (const registry::Value& v : values) {
            // The input may hold this name already, and the write above replaces it on purpose.
            if (v.name == "FuzzValue") continue;
            const auto now = registry::QueryValue(Hive::CurrentUser, k, v.name);
            if (!now) fuzz::Fail("setting one value lost another", k + " \"" + v.name + "\"");
        }
    return 0;
}
