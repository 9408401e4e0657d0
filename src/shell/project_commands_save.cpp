// Save, Save As and Close of the project, and the question to save changed input that the
// commands ask before they go on.
#include "files/project.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "model/run_errors.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/project_commands.h"
#include "shell/project_commands_parts.h"
#include "shell/shell_state.h"

namespace pelmo {

using namespace project_commands;

namespace {
bool declinedSave = false;
}  // namespace

namespace project_commands {
bool SaveDeclined() {
    return declinedSave && !ProjectModified;
}
void ForgetDeclinedSave() {
    declinedSave = false;
}
}  // namespace project_commands

int32_t AskSaveChanges(bool withCancel, const std::string& answers) {
    if (Shell().keepWindowEdits && Shell().keepWindowEdits(withCancel) == vbCancel) return vbCancel;
    ForgetDeclinedSave();
    while (true) {
        if (!ProjectModified || ProjectLockedByOther) return vbNo;
        int32_t answer = MsgBox(
            Str(1406) + " " + AppObject().Files().PROfile + (answers.empty() ? "" : "\r\n\r\n" + answers),
            (withCancel ? vbYesNoCancel : vbYesNo) + vbQuestion, AppObject().Name);
        if (answer == vbCancel) return vbCancel;
        if (answer == vbYes) {
            bool saved =
                ProjectDialogs().showSaveAsDialog ? ProjectDialogs().showSaveAsDialog() : SaveProject();
            if (!saved) continue;
        }
        ProjectModified = false;
        declinedSave = answer == vbNo;
        return answer == vbYes ? vbYes : vbNo;
    }
}
bool ProjectWritable() {
    return AppObject().Status == 1 && !ProjectLockedByOther;
}

void FileSave() {
    // Whatever the menu shows: another user's project is never written, nor the files a
    // calculation reads while it runs.
    if (!ProjectWritable() || CalculationRunning) return;
    EnableMain(false);
    SaveProject();
    EnableMain(true);
}

void FileSaveAs() {
    if (!ProjectWritable() || CalculationRunning) return;
    if (ProjectDialogs().showSaveAsDialog) ProjectDialogs().showSaveAsDialog();
    RenewMenus();
}

void FileClose() {
    if (AppObject().Status == 0 || CalculationRunning) return;
    if (AskSaveChanges(true) == vbCancel) return;
    if (AppObject().Status == 1 && !ProjectLockedByOther && Shell().saveProjectSettings) {
        try {
            Shell().saveProjectSettings();
        } catch (const std::exception& e) {
            ShowErrorMessage(ErrorNumberOf(e), vbExclamation, "", e.what());
        }
    }
    ClearModel();
    ProjectLockedByOther = false;
    if (ProjectDialogs().showToolbars) ProjectDialogs().showToolbars();
    RenewMenus();
    SetStatusText(Str(1420), 1);
}

}  // namespace pelmo
