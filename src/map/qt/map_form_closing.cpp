// The map window's closing: the question to save, the settings kept and the model cleared,
// and what the main window shows once the map has gone.
#include <QCloseEvent>
#include <QLabel>
#include <exception>

#include "files/project.h"
#include "map/map_state.h"
#include "map/qt/magnifier_form.h"
#include "map/qt/map_form.h"
#include "model/app_objects.h"
#include "model/local_cfg.h"
#include "model/run_errors.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/project_commands.h"
#include "shell/qt/command_gate.h"
#include "shell/qt/mdi_main.h"
#include "shell/shell_state.h"

namespace pelmo {

bool MapForm::Form_QueryUnload() {
    if (closing_) return true;
    try {
        if (Shell().askSaveChanges && Shell().askSaveChanges(true) == vbCancel) return false;
        closing_ = true;
        WriteLocalCfg("StartUp", "AppStartupPath", AppObject().Files().Path(), "pelmo.cfg");
        if (!ProjectLockedByOther && Shell().saveProjectSettings) Shell().saveProjectSettings();
        ClearModel();
        if (ProjectDialogs().showToolbars) ProjectDialogs().showToolbars();
    } catch (const std::exception& e) {
        ShowErrorMessage(ErrorNumberOf(e), vbExclamation, "Error closing map", e.what());
    }
    return true;
}

void MapForm::closeEvent(QCloseEvent* event) {
    // The project stays while a command or a calculation works on it (Ctrl+F4 or the close
    // box meanwhile); the model's own closing is the command's.
    if (!ClosingByModel && (CalculationRunning || RefusedWhileHeldOff())) {
        event->ignore();
        return;
    }
    if (!ClosingByModel && !Form_QueryUnload()) {
        event->ignore();
        return;
    }
    closing_ = true;
    CloseMagnifier();
    View.history.clear();
    // A searched position is one of this project's coordinates: the next project's search
    // starts from nothing.
    SearchX = SearchY = 0;
    AppObject().Status = 0;
    AppObject().Runflag = false;
    SetProgressVisible(false, "");
    if (MDIMain* main = MainWindow()) {
        if (main->lblCoordinates()) main->lblCoordinates()->hide();
        main->UpdateToolbarState();
    }
    SetStatusText(Str(1420), 1);
    event->accept();
}

}  // namespace pelmo
