#pragma once
// Connects the project commands to their windows: the project dialog, the save-as dialog,
// the project summary, the recent projects in the File menu and the main window's state
// while a command runs. Called once at start-up, after the shell's own hooks.
namespace pelmo {

void InstallProjectWindows();
// Rebuilds the recent-project items of the main window's File menu ("mnuFileArray1" ..).
void ShowRecentFileItems();

}  // namespace pelmo
