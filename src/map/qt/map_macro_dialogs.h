#pragma once
// File > Save Workspace and File > Open Workspace: the map macro file (.mci / .mco) with
// the workspace file of the same base name beside it (.wci / .wco), written from and read
// into the map window (the rules of the save in shell/own_files.h).
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "map/workspace_file.h"

class QWidget;

namespace pelmo {

class MapForm;

// The windows beside the map that a workspace file brings back (graphs, tables), by record
// kind: their own parts register how one of their windows is written and how a record
// opens one, as the map cannot reach them itself.
struct WorkspaceWindowHooks {
    // Fills the record's kind and own fields when the window is one of this kind; false
    // otherwise. The placement is the map's part.
    std::function<bool(QWidget* window, WorkspaceRecord& record)> describe;
    // Opens a new window for the record: at its stored place when that is usable, else at
    // its default place. `version` is the file's (captions and axes from version 4 on).
    std::function<void(const WorkspaceRecord& record, int32_t version)> open;
};
std::map<int32_t, WorkspaceWindowHooks>& WorkspaceWindows();

// The macro file chosen last (emptied by a cancelled save).
extern std::string MacroFileName;

// The map's view as the bytes of a version 3 macro file.
std::string MacroBytesOf(MapForm& form);
// Reads a macro file into the map and rebuilds the view from it: 0 when read, 1 when
// refused (after its message; the map is then as it was).
int32_t ReadMacroFile(MapForm& form, const std::string& fileName);
// The bytes of the workspace file: a record for the map window and for each graph and table
// window, in the order they were opened, with their placements.
std::string WorkspaceBytesOf(MapForm& form);
// Places the map window as the file says and opens a graph or table window for each of
// their records beside those open. The file is read whole first: a damaged one (cut
// short, an element out of range) changes no window; its name and the fault are shown and
// its error number returned.
int32_t ReadWorkspaceFile(MapForm& form, const std::string& fileName);

void ReadMacroDialog(MapForm& form);
void WriteMacroDialog(MapForm& form);

// Registers File > Open Workspace and File > Save Workspace (start-up, once).
void InstallMapFileCommands();

}  // namespace pelmo
