#pragma once
// The result table windows and result playback in the program: the table window factory,
// Report > Table, Tools > VCR, and the pick of a table's element on the map.
#include <cstdint>

namespace pelmo {

// Opens a new table window showing the data of one node (or link, numbers from 1) over the
// period, the element made the current one; with results of a single step it shows the
// nodes (links) at that step. For the map's picks and popups. The window's slot, -1 when no
// window could be opened.
int32_t ShowNodeTable(int32_t node);
int32_t ShowLinkTable(int32_t link);

// Registers the table window factory, the Report > Table and Tools > VCR commands, the
// delivery of a table's pick on the map (tables/table_pick.h) and, while the map's own
// handler is not there, the map click that picks for a table. Called once at start-up,
// before the map's edit commands.
void InstallTableWindows();
// How a workspace file writes a table window and opens one again.
void InstallTableWorkspace();

}  // namespace pelmo
