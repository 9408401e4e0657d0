#include "platform/partial_file.h"

namespace pelmo {

namespace {
constexpr const char* kStart = ".~";
constexpr const char* kEnding = ".part";
}  // namespace

std::string PartialFilePath(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t name = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(0, name) + kStart + path.substr(name) + kEnding;
}

bool IsPartialFileName(const std::string& name) {
    const std::string start = kStart, ending = kEnding;
    return name.size() > start.size() + ending.size() && name.compare(0, start.size(), start) == 0 &&
           name.compare(name.size() - ending.size(), ending.size(), ending) == 0;
}

}  // namespace pelmo
