#pragma once
// Checks of a project's open beyond each file's own reader: a network file that is no regular
// file, and what one file names that another lacks.
#include <string>

namespace pelmo {

// Why the project cannot open when its basic-data or coordinates file is a folder, device or
// pipe, as for a file that is not there; "" when both are regular files (or missing, which
// their readers tell).
std::string NetworkFileUnreadable();

// What the files read name that the others lack, told once at the open ("" when nothing):
// the curves and tank relations the network names in the library, the patterns its
// junctions name in the patterns file, the elements the water-quality file names. A file
// that was not read (told already) or is not named is not judged by what it lacks. A project
// that names no library (noLibrary) while pumps, hydrants or tanks name curves is told so, with
// those curves: the calculation refuses them. (Without a patterns file every pattern is 1.)
struct UnreadAtOpen {
    bool library = false, patterns = false, quality = false;
    bool noLibrary = false;
};
std::string MissingReferencesText(const UnreadAtOpen& unread);

}  // namespace pelmo
