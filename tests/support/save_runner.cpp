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
#include <csignal>
#include <cstdlib>

#include "files/save_journal.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "shell/shell_state.h"
#include "support/runner_workbench.h"

int main(int argc, char** argv) {
    if (argc != 3) return 99;
    const int32_t stopAt = std::atoi(argv[2]);
    pelmo::test::RunnerWorkbench workbench(argv, argv[1]);
    std::unique_ptr<pelmo::MDIMain>& main = workbench.main;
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
    return workbench.app.exec();
}
