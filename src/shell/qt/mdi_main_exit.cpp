// The main window's end and placement: the exit (the save question, the project's settings
// and windows, the toolbar and window settings), the close box, the exit asked for while a
// calculation or a table's print runs, and the placement kept as the window is moved or sized.
#include <QCloseEvent>
#include <QTimer>
#include <exception>
#include <functional>

#include "files/project.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "model/qt/window_utils.h"
#include "model/run_errors.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/add_ins.h"
#include "shell/main_logic.h"
#include "shell/project_commands.h"
#include "shell/qt/command_gate.h"
#include "shell/qt/long_task.h"
#include "shell/qt/mdi_main.h"
#include "shell/shell_state.h"
#include "shell/toolbars.h"

namespace pelmo {

int32_t MDIMain::ExitApplication() {
    int32_t answer = vbNo;
    if (Shell().askSaveChanges) answer = Shell().askSaveChanges(true);
    if (answer == vbCancel) return vbCancel;
    // The display settings are taken while the project is still open: closing the map
    // window clears the model.
    const bool projectOpen = AppObject().Status == 1;
    bool failed = false;
    // With a project open a failing step is reported (a drive that is not ready may be
    // retried) and the exit is abandoned after the remaining steps.
    auto guarded = [&](const std::function<void()>& step) {
        if (!projectOpen) return step();
        while (true) {
            try {
                step();
                return;
            } catch (const std::exception& e) {
                int32_t number = ErrorNumberOf(e);
                if (number == 71) {
                    if (MsgBox(Str(1403) + "\r\n" + Str(1404), vbRetryCancel + vbExclamation,
                               AppObject().Name) == vbRetry)
                        continue;
                } else {
                    std::string sign = number < 0 ? "" : " ";
                    MsgBox(Str(1166) + " " + sign + std::to_string(number) + " " + e.what(), vbExclamation,
                           AppObject().Name);
                }
                failed = true;
                return;
            }
        }
    };
    if (projectOpen && Shell().saveProjectSettings) guarded(Shell().saveProjectSettings);
    RunCommand("UnloadDataAndMap");
    // Without a map window to do it, the model is cleared here, which releases the lock.
    if (AppObject().Status != 0) Shell().clearModel ? Shell().clearModel(true) : ClearModel();
    SaveToolbarSettings(CurrentToolbarChecks());
    guarded([this] { SaveAppWindow(this); });
    ReleaseGlobals();
    return failed ? vbCancel : answer;
}

void MDIMain::ReleaseGlobals() {
    ResetAppObject();
    AddInList.reset();
}

void MDIMain::mnuFileExit_Click() {
    if (CalculationRunning) return ExitDuringCalculation();
    if (LongTaskInput::Running()) return ExitDuringTask();
    if (ExitApplication() == vbCancel) return;
    exitDone_ = true;
    close();
}

void MDIMain::ExitDuringCalculation() {
    // Asked once: a request while the stopped run ends makes the engine end at once.
    if (ExitAfterCalculation) {
        if (ProjectDialogs().stopCalculation) ProjectDialogs().stopCalculation();
        return;
    }
    if (!AskStopCalculationAndExit()) return;
    ExitOnceTasksEnd();
}

void MDIMain::ExitDuringTask() {
    const int32_t question = LongTaskInput::ExitQuestion();
    if (!question) return;
    // Asked once: a request while the stopped task ends stops it again.
    if (exitAfterRun_ && exitAfterRun_->isActive()) return LongTaskInput::StopForExit();
    if (MsgBox(Str(question), vbYesNo | vbQuestion, AppObject().Name) != vbYes) return;
    LongTaskInput::StopForExit();
    ExitOnceTasksEnd();
}

void MDIMain::ExitOnceTasksEnd() {
    // The exit comes once the task's command has returned, as any other exit: the question
    // to save, the settings, the windows.
    if (!exitAfterRun_) {
        exitAfterRun_ = new QTimer(this);
        exitAfterRun_->setInterval(50);
        connect(exitAfterRun_, &QTimer::timeout, this, [this] {
            if (CalculationRunning || LongTaskInput::Running()) return;
            exitAfterRun_->stop();
            ExitAfterCalculation = false;
            close();
        });
    }
    exitAfterRun_->start();
}

void MDIMain::closeEvent(QCloseEvent* event) {
    if (exitDone_) {
        event->accept();
        return;
    }
    if (CalculationRunning) {
        event->ignore();
        ExitDuringCalculation();
        return;
    }
    // A printing under way keeps the windows it prints from: asked, as during a run.
    if (LongTaskInput::Running()) {
        event->ignore();
        ExitDuringTask();
        return;
    }
    // Nor while a command is at work (its dialog open): the command would go on without its
    // windows and project.
    if (RefusedWhileHeldOff()) {
        event->ignore();
        return;
    }
    if (isMinimized()) showMaximized();
    if (ExitApplication() == vbCancel) {
        event->ignore();
        return;
    }
    exitDone_ = true;
    event->accept();
}

void MDIMain::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (loaded_ && !exitDone_ && isVisible()) SaveAppWindow(this);
}

void MDIMain::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    if (loaded_ && !exitDone_ && isVisible()) SaveAppWindow(this);
}

}  // namespace pelmo
