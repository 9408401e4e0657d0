#pragma once
// The result table windows and result playback in the program: the table window factory,
// Report > Table, Tools > VCR, and the pick of a table's element on the map.
namespace pelmo {

// Registers the table window factory, the Report > Table and Tools > VCR commands, the
// delivery of a table's pick on the map (tables/table_pick.h) and, while the map's own
// handler is not there, the map click that picks for a table. Called once at start-up,
// before the map's edit commands.
void InstallTableWindows();
// How a workspace file writes a table window and opens one again.
void InstallTableWorkspace();

}  // namespace pelmo
