#pragma once
// File > Save Workspace and File > Open Workspace: the map macro file (.mci / .mco) with
// the workspace file of the same base name beside it (.wci / .wco), written from and read
// into the map window.
#include <cstdint>
#include <string>

namespace pelmo {

class MapForm;

// The macro file chosen last (emptied by a cancelled save).
extern std::string MacroFileName;

// Writes the map's view as a version 3 macro file; 0, or the error number after the
// failure was reported.
int32_t WriteMacroFile(MapForm& form, const std::string& fileName);
// Reads a macro file into the map and rebuilds the view from it: 0 when read, 1 when
// refused (after its message; the map is then as it was).
int32_t ReadMacroFile(MapForm& form, const std::string& fileName);
// The map window's placement (graph and table windows are not written: there are none to
// list); 0, or the error number after the failure was reported.
int32_t WriteWorkspaceFile(MapForm& form, const std::string& fileName);
// Places the map window as the file says. Graph and table records are read and passed
// over; the number passed over is returned through `skipped`. The file is read whole
// first: a damaged one (cut short, an element out of range) changes no window; its name
// and the fault are shown and its error number returned.
int32_t ReadWorkspaceFile(MapForm& form, const std::string& fileName, int32_t* skipped = nullptr);

void ReadMacroDialog(MapForm& form);
void WriteMacroDialog(MapForm& form);

// Registers File > Open Workspace and File > Save Workspace (start-up, once).
void InstallMapFileCommands();

}  // namespace pelmo
