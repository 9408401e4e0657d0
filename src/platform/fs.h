#pragma once
// Small file-system helpers used everywhere. Paths use "/"; names read from stored files
// may carry "\" or a drive and are reduced with BareFileName before use.
#include <string>

namespace pelmo {
bool FileExists(const std::string& path);            // file or folder
bool MakeDirectoryPath(const std::string& path);     // every missing level; "/" or "\" separators
// An existing file of that name in the folder, found without regard to case when the exact
// name is absent (case as on disk); "" when none.
std::string FindFileNoCase(const std::string& folder, const std::string& name);
// The bare file name of a stored name: no drive, no folder part on "\" or "/".
std::string BareFileName(const std::string& storedName);
}  // namespace pelmo
