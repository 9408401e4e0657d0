#pragma once
// The files of the open project and of its results, which a command that writes under a name
// the user types must not write over: the project file and the files it names, the bends of
// its links, its settings file, the results and hydraulics files, the calculation's report,
// status and settings files.
#include <string>

namespace pelmo {

struct OwnFile {
    std::string name;  // as the folder holds it; "" when the path is none of them
    std::string what;  // "basic data file", "results file" ... within a sentence
};
// What the file at path is to the open project, compared in the project's folder without
// regard to case, as the project finds its files; an empty name when it is none of its files
// (or nothing is open).
OwnFile OwnFileAt(const std::string& path);

}  // namespace pelmo
