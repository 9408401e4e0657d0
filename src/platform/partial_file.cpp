#include "platform/partial_file.h"

#include <sys/stat.h>

#include <cstdio>

#include "platform/fs.h"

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

std::string BackupFilePath(const std::string& path) {
    return path + ".BAK";
}

bool PutPartialInPlace(const std::string& path) {
    const std::string target = OsPath(path), partial = OsPath(PartialFilePath(path)),
                      backup = OsPath(BackupFilePath(path));
    struct stat st;
    if (::lstat(partial.c_str(), &st) != 0) return false;
    const bool replaces = ::lstat(target.c_str(), &st) == 0;
    if (replaces && std::rename(target.c_str(), backup.c_str()) != 0) return false;
    if (std::rename(partial.c_str(), target.c_str()) == 0) return true;
    if (replaces) std::rename(backup.c_str(), target.c_str());
    return false;
}

bool KeepBackupBefore(const std::string& path, const std::string& bytes, bool* kept) {
    if (kept) *kept = false;
    if (!IsRegularFile(path)) return true;
    std::string before;
    if (!ReadFileContents(path, before)) return false;
    if (before == bytes) return true;
    if (!ReplaceFileContents(BackupFilePath(path), before)) return false;
    if (kept) *kept = true;
    return true;
}

}  // namespace pelmo
