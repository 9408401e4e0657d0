#pragma once
// The program's windows above the shell: each subsystem installs its commands and hooks
// here, so that the shell itself knows none of them.
#include <memory>
#include <string>

namespace pelmo {

class MDIMain;

// Installs the windows of every subsystem; called by the start-up once the main window
// exists and before the project of the command line is opened.
void InstallWindows();

// The start-up of the program with every window installed.
std::unique_ptr<MDIMain> StartWorkbench(const std::string& commandLine);

}  // namespace pelmo
