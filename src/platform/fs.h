#pragma once
// Small file-system helpers used everywhere. Paths use "/"; names read from stored files
// may carry "\" or a drive and are reduced with BareFileName before use.
#include <cstddef>
#include <memory>
#include <string>

namespace pelmo {
bool FileExists(const std::string& path);         // file or folder
bool MakeDirectoryPath(const std::string& path);  // every missing level; "/" or "\" separators
// An existing file of that name in the folder, found without regard to case when the exact
// name is absent (case as on disk); "" when none. Gives the path: folder + "/" + the name as
// found on disk. The name must be a bare name (see BareFileName).
std::string FindFileNoCase(const std::string& folder, const std::string& name);
// The bare file name of a stored name: no drive, no folder part on "\" or "/".
// "." and ".." are no file names and give "".
std::string BareFileName(const std::string& storedName);
// True for a name that Windows takes as a file name, as the stored projects must stay
// usable there: not empty, no control character and none of \ / : * ? " < > |.
bool IsWindowsFileName(const std::string& name);
// folder + "/" + name, without doubling a "/" that ends the folder; name alone when the
// folder is empty.
std::string JoinPath(const std::string& folder, const std::string& name);
// The whole file as bytes; false when it cannot be read (bytes is then empty).
bool ReadFileContents(const std::string& path, std::string& bytes);
// The same into a buffer of the file's own size, read straight into it (no copy, no clearing
// first); false with errno set when it cannot be read (size is then 0).
bool ReadFileBuffer(const std::string& path, std::unique_ptr<char[]>& bytes, std::size_t& size);
// Replaces the file's contents as one step: the bytes go to a temporary file beside it that
// then takes its place, so a failed write leaves the old file whole. A symbolic link is
// followed, and an existing file keeps its permission bits. The folder must exist.
bool ReplaceFileContents(const std::string& path, const std::string& bytes);
}  // namespace pelmo
