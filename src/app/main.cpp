// The pelmo program: the workbench's start-up and main window.
#include <clocale>

#include "app/app_windows.h"
#include "platform/qt/qt_clipboard.h"
#include "platform/qt/qt_ui.h"
#include "platform/regional.h"
#include "shell/qt/mdi_main.h"
#include "shell/qt/pelmo_application.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
    // An exception that leaves any event handler is told and the program goes on.
    pelmo::PelmoApplication app(argc, argv);
    // Qt takes the user's locale for the C library; files are written with a decimal
    // point, and the regional symbols are kept apart for what the user sees.
    pelmo::LoadRegionalFromSystem();
    std::setlocale(LC_ALL, "C");
    pelmo::ScopedQtUi ui;
    pelmo::ScopedQtClipboard clipboard;
    std::unique_ptr<pelmo::MDIMain> mainWindow = pelmo::StartWorkbench(pelmo::JoinCommandLine(argc, argv));
    if (!mainWindow) return 0;
    return app.exec();
}
