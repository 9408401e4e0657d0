#pragma once
// System service helpers without windows: whole arrays read from a binary file, the system
// folder and version, and the folder browser. The screen, device and printer helpers are in
// model/qt/system_helpers_qt.h.
#include <cstdint>
#include <istream>
#include <string>

#include "platform/varray.h"

namespace pelmo {

// Reads the whole array from the file's current position: one 4-byte little-endian value
// per element, in index order; the position moves on. The array's bounds decide how many
// values are read; values past the end of the file are 0. False when the file ended first.
// An array without elements is an error (std::invalid_argument).
bool GetLongArray(VArray<int32_t>& values, std::istream& file);
bool GetSingleArray(VArray<float>& values, std::istream& file);

// The folder of the system's programs ("/usr/bin"), with a closing "/" when asked.
std::string GetSystemDir(bool addSeparator);

// The operating system's version as "major.minor" (the kernel's on Linux). The name
// argument is left as it is: the names belong to other systems.
std::string GetWindowsVersion(std::string* name = nullptr);

// The folder in which the next folder browser starts.
extern std::string BrowseStartFolder;
// Shows the folder browser starting in startFolder; the chosen folder's path, or "" when
// the user cancelled.
std::string BrowseForFolder(const std::string& title, const std::string& startFolder);

}  // namespace pelmo
