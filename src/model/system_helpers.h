#pragma once
// The folder browser and the folder it starts in.
#include <string>

namespace pelmo {

// The folder in which the next folder browser starts.
extern std::string BrowseStartFolder;
// Shows the folder browser starting in startFolder; the chosen folder's path, or "" when
// the user cancelled.
std::string BrowseForFolder(const std::string& title, const std::string& startFolder);

}  // namespace pelmo
