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

namespace {

// Changes to a project open read-only cannot be kept in its files: they are not let go
// without a word. Yes lets them go (No), No keeps the project open (Cancel, where the
// command can be abandoned).
int32_t AskDropReadOnlyChanges(bool withCancel) {
    const std::string text = HeldByOtherText(AppObject().Files().PROfile) +
                             "\r\nIt is open read-only: the changes made to it cannot be saved, and are lost "
                             "if it is closed now.";
    if (!withCancel) {
        MsgBox(text, vbOKOnly + vbExclamation, AppObject().Name);
    } else if (MsgBox(text + "\r\n\r\nClose it and lose the changes?",
                      vbYesNo + vbExclamation + vbDefaultButton2, AppObject().Name) != vbYes) {
        return vbCancel;
    }
    ProjectModified = false;
    return vbNo;
}

}  // namespace

int32_t AskSaveChanges(bool withCancel, const std::string& answers) {
    if (Shell().keepWindowEdits && Shell().keepWindowEdits(withCancel) == vbCancel) return vbCancel;
    ForgetDeclinedSave();
    if (ProjectModified && ProjectLockedByOther && AppObject().Status == 1)
        return AskDropReadOnlyChanges(withCancel);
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
