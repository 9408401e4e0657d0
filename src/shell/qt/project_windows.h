#pragma once
// Connects the project commands to their windows: the project dialog, the save-as dialog,
// the project summary, the recent projects in the File menu and the main window's state
// while a command runs. Called once at start-up, after the shell's own hooks.
class QMimeData;
class QWidget;

namespace pelmo {

// With the main window made (and before its load reads the command line), so that a file
// dropped on it is opened.
void InstallProjectWindows();
// Opens a file dropped on the window (the first of the dropped list).
void InstallFileDrop(QWidget* window);
// Opens the first file of dropped data; false when it holds no local file.
bool OpenDroppedFile(const QMimeData& data);
// Rebuilds the recent-project items of the main window's File menu ("mnuFileArray1" ..).
void ShowRecentFileItems();

}  // namespace pelmo
