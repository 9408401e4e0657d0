#include "model/system_helpers.h"

#include <sys/utsname.h>

#include <cstring>
#include <stdexcept>

#include "platform/ui_port.h"

namespace pelmo {

std::string BrowseStartFolder;

namespace {

template <class T>
bool ReadArray(VArray<T>& values, std::istream& file) {
    static_assert(sizeof(T) == 4);
    if (values.Empty()) throw std::invalid_argument("the array has no elements");
    const std::size_t n = values.size();
    std::string bytes(n * 4, '\0');
    file.read(bytes.data(), std::streamsize(bytes.size()));
    const std::size_t got = std::size_t(file.gcount());
    const bool complete = got == bytes.size();
    if (!complete) file.clear(file.rdstate() & ~std::ios::failbit);
    for (std::size_t i = 0; i < n; ++i) {
        uint32_t raw = 0;
        for (int b = 3; b >= 0; --b)
            raw = (raw << 8) | static_cast<unsigned char>(bytes[i * 4 + std::size_t(b)]);
        T value;
        std::memcpy(&value, &raw, 4);
        values.Storage()[i] = value;
    }
    return complete;
}

}  // namespace

bool GetLongArray(VArray<int32_t>& values, std::istream& file) {
    return ReadArray(values, file);
}
bool GetSingleArray(VArray<float>& values, std::istream& file) {
    return ReadArray(values, file);
}

std::string GetSystemDir(bool addSeparator) {
    return addSeparator ? "/usr/bin/" : "/usr/bin";
}

std::string GetWindowsVersion(std::string*) {
    utsname info{};
    if (uname(&info) != 0) return "0.0";
    // "6.1.0-18-amd64" -> "6.1"
    std::string release = info.release;
    std::string major, minor;
    size_t i = 0;
    while (i < release.size() && std::isdigit(static_cast<unsigned char>(release[i]))) major += release[i++];
    if (i < release.size() && release[i] == '.') ++i;
    while (i < release.size() && std::isdigit(static_cast<unsigned char>(release[i]))) minor += release[i++];
    if (major.empty()) major = "0";
    if (minor.empty()) minor = "0";
    return major + "." + minor;
}

std::string BrowseForFolder(const std::string& title, const std::string& startFolder) {
    BrowseStartFolder = startFolder;
    return Ui().BrowseForFolder(title, startFolder);
}

}  // namespace pelmo
