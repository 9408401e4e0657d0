// A helper program for the tests of a save cut short:
//   pelmo_save_runner PROJECT.PRO STEP
// starts the workbench on the project as the program does (on the offscreen platform),
// changes a junction's demand and place, a pattern's first factor and the project's
// description, and chooses File > Save. The save stops the program (SIGSTOP) before its step
// STEP (files/save_journal.h), for the test to kill it there; a save of fewer steps ends the
// program with 0 once it is done, and a save that fails with 3.
#include <unistd.h>

#include <QAction>
#include <QMenu>
#include <QTimer>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <memory>

#include "app/app_windows.h"
#include "files/save_journal.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "platform/qt/qt_clipboard.h"
#include "platform/qt/qt_ui.h"
#include "platform/regional.h"
#include "shell/qt/mdi_main.h"
#include "shell/qt/pelmo_application.h"
#include "shell/shell_state.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
    if (argc != 3) return 99;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("PELMO_FAST_START", "1", 1);
    const int32_t stopAt = std::atoi(argv[2]);
    int qtArgc = 1;
    pelmo::PelmoApplication app(qtArgc, argv);
    pelmo::LoadRegionalFromSystem();
    std::setlocale(LC_ALL, "C");
    pelmo::ScopedQtUi ui;
    pelmo::ScopedQtClipboard clipboard;
    const char* command[] = {argv[0], argv[1]};
    std::unique_ptr<pelmo::MDIMain> main = pelmo::StartWorkbench(pelmo::JoinCommandLine(2, command));
    if (!main || pelmo::AppObject().Status != 1) return 98;
    pelmo::SaveStepHook() = [stopAt](int32_t step) {
        if (step == stopAt) ::raise(SIGSTOP);
    };
    QTimer::singleShot(0, [&main] {
        using namespace pelmo;
        NodeX(1) += 25.0;
        NodeDemands(1, 1).AvgDemand += 1.5f;
        HourPatternValues(1, 1) += 0.25f;
        ProjectTitle = "Saved and cut short";
        ProjectModified = true;
        emit main->Menu("mnuFile")->aboutToShow();
        main->Item("mnuFileSave")->trigger();
        ::_exit(ProjectModified ? 3 : 0);
    });
    return app.exec();
}
