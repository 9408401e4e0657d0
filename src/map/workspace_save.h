#pragma once
// File > Save Workspace writes two files under a name the user types: the map macro file and
// the workspace file beside it. What it may not write over, and how it writes, as a save of
// the project does: both files whole before either replaces anything, the previous ones kept.
#include <string>
#include <vector>

namespace pelmo {

// Why Save Workspace may not write the file at path: it is a file of the open project or of
// its results -- the project file and the files it names, the bends of its links, its
// settings file, the results and hydraulics files, the calculation's report, status and
// settings files -- named with what it is (compared in the project's folder without regard
// to case, as the project finds its files); "" when it may.
std::string WorkspaceTargetRefusal(const std::string& path);

// The name the previous file at path is kept under when a workspace replaces it: its own name
// followed by ".BAK", beside it.
std::string WorkspaceBackupName(const std::string& path);

// Writes the files (path and bytes) as one save: every file written whole under a temporary
// name first, then each put in place, the previous file kept as WorkspaceBackupName. A failure
// replaces nothing and is reported, naming the file. False then.
struct WorkspaceWrite {
    std::string path, bytes;
};
bool SaveWorkspaceFiles(const std::vector<WorkspaceWrite>& writes);

}  // namespace pelmo
