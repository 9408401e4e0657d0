#pragma once
// The picks' commands and windows at start-up: Info > nodes, pipes and sum of demands, the
// popups' Info items, the reliability section commands, the map's right-click popups, the
// find dialog (Ctrl+F), the location button with its coordinate search, View > data file,
// and the selection list for the graph dialogs that open it.
namespace pelmo {

// Called once at start-up, after the map's edit windows: the annotation commands are
// offered only when their dialogs ("MapOptions3", "MapOptions4") are registered, the
// reliability demand pick only with its window ("DemandLZform").
void InstallMapPickWindows();

}  // namespace pelmo
