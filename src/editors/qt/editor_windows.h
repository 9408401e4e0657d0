#pragma once
// The editors of patterns, curves and water-quality settings as commands of the main
// window's Edit menu.
namespace pelmo {

// Registers the editors' commands with the shell; called once at start-up.
void InstallEditorWindows();

}  // namespace pelmo
