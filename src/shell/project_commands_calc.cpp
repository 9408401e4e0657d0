// Calculate > Start: the question to save, the check of the control rules, the calculation
// settings and the run with the main window disabled.
#include <optional>
#include <string>
#include <vector>

#include "model/app_objects.h"
#include "model/control_rules.h"
#include "model/model_state.h"
#include "model/run_errors.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/project_commands.h"
#include "shell/project_commands_parts.h"
#include "shell/run_mark.h"
#include "shell/shell_state.h"

namespace pelmo {

using namespace project_commands;

bool CalculationRunning = false;
bool ExitAfterCalculation = false;

void RunSimulation() {
    SetStatusText(Str(1449), 0);
    EnableMain(false);
    CalculationRunning = true;
    if (ProjectDialogs().runCalculation) ProjectDialogs().runCalculation();
    CalculationRunning = false;
    EnableMain(true);
    SetStatusText(Str(1440), 0);
}

bool AskStopCalculationAndExit() {
    if (MsgBox(Str(2423), vbYesNo | vbQuestion, DisplayName()) != vbYes) return false;
    ExitAfterCalculation = true;
    if (ProjectDialogs().stopCalculation) ProjectDialogs().stopCalculation();
    return true;
}

namespace {

// Why the project cannot be calculated here now ("" when it can): a calculation runs in
// its folder.
std::string CalculationRefusal() {
    const clsFiles& files = AppObject().Files();
    if (const std::optional<RunMarkHolder> run = LiveRunInFolder(files.Path()))
        return LiveRunText(*run) + "\r\n" + Str(2564);
    return "";
}

}  // namespace

void StartCalculation() {
    // Whatever the menu or a key left: a calculation needs a project of its own open here,
    // not one opened read-only (it writes in the project's folder).
    if (AppObject().Status != 1 || ProjectLockedByOther) return;
    if (const std::string why = CalculationRefusal(); !why.empty()) {
        MsgBox(why, vbOKOnly | vbExclamation, DisplayName());
        SetStatusText(Str(1440), 0);
        return;
    }
    // A mark the settings took for a run that did not follow is let go at the end.
    const CalculationMarkRelease markRelease;
    const bool modified = ProjectModified;
    // Escape, Cancel and the close box end the command: the edits stay, unsaved, and nothing
    // runs on the files as they were before them. The engine reads the files, not the
    // memory: the question says what No means.
    const int32_t saved = AskSaveChanges(true, Str(2846));
    if (saved == vbCancel) {
        SetStatusText(Str(1440), 0);
        return;
    }
    // The engine stops on a rule that names an element the network does not hold. What it
    // reads is what the model holds, unless changes were left unsaved.
    if (!modified || saved == vbYes) {
        const std::vector<std::string> dangling = RulesNamingMissingElements();
        if (!dangling.empty()) {
            MsgBox(MissingElementRulesText(2828, dangling), vbExclamation, AppObject().Name);
            SetStatusText(Str(1440), 0);
            return;
        }
    }
    SetStatusText(Str(1418), 1);
    clsFiles& files = AppObject().Files();
    // Periodic rules as saved make the run name their expanded file: the project's names are
    // its own again afterwards, whatever the rules in memory say.
    const bool remember = !files.STFfile.empty();
    const std::string proBefore = files.PROfile, stfBefore = files.STFfile;
    DialogCancelled = false;
    if (ProjectDialogs().showCalculationSettings) ProjectDialogs().showCalculationSettings();
    if (!DialogCancelled) RunSimulation();
    // A No leaves the edits in memory: while no results replaced them (the settings were
    // cancelled, or the run failed) they are still unsaved, and a later close must ask.
    if (modified && saved != vbYes && AppObject().Status == 1) ProjectModified = true;
    if (remember) {
        // The run loaded a new application object; the names go to the one now current.
        AppObject().Files().PROfile = proBefore;
        AppObject().Files().STFfile = stfBefore;
    }
    SetStatusText(Str(1440), 0);
}

void InstallCalculationCommand() {
    if (ProjectDialogs().showCalculationSettings && ProjectDialogs().runCalculation)
        Shell().commands["mnuCalcStandard"] = [] { StartCalculation(); };
}

}  // namespace pelmo
