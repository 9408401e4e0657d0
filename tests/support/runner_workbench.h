#pragma once
// What the helper programs that run the workbench for a test share: the workbench started on
// a project as from its command line, on the offscreen platform, with the system's regional
// symbols, the Qt user-interface port and the clipboard.
#include <clocale>
#include <cstdlib>
#include <memory>

#include "app/app_windows.h"
#include "platform/qt/qt_clipboard.h"
#include "platform/qt/qt_ui.h"
#include "platform/regional.h"
#include "shell/qt/mdi_main.h"
#include "shell/qt/pelmo_application.h"
#include "shell/startup.h"

namespace pelmo::test {

// The offscreen platform and a quick start, before the application object is made.
inline int OffscreenArgc() {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("PELMO_FAST_START", "1", 1);
    return 1;
}

struct RunnerWorkbench {
    RunnerWorkbench(char** argv, const char* project) : app(qtArgc, argv) {
        LoadRegionalFromSystem();
        std::setlocale(LC_ALL, "C");
        const char* command[] = {argv[0], project};
        main = StartWorkbench(JoinCommandLine(2, command));
    }
    int qtArgc = OffscreenArgc();
    PelmoApplication app;
    ScopedQtUi ui;
    ScopedQtClipboard clipboard;
    std::unique_ptr<MDIMain> main;
};

}  // namespace pelmo::test
