// Edit > Editor: a file chosen in the dialog opened in the editor of the settings, the file
// the editor's one argument.
#include "model/app_objects.h"
#include "platform/common_dialog.h"
#include "platform/process.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/project_commands.h"
#include "shell/project_commands_parts.h"
#include "shell/shell_state.h"

namespace pelmo {

using namespace project_commands;

std::string EditorFilter() {
    return Str(798) + " (*.*)|*.*|" + Str(790) + "|*.bas;*.con;*.pat;*.phf;*.pro;*.stf;*.xy;*.wqi|" +
           Str(791) + " (*.pro)|*.pro|" + Str(792) + " (*.bas)|*.bas|" + Str(793) + " (*.stf)|*.stf|" +
           Str(794) + " (*.pat)|*.pat|" + Str(795) + " (*.phf)|*.phf|" + Str(796) + " (*.xy)|*.xy|" +
           Str(797) + " (*.con)|*.con|" + Str(799) + " (*.wqi)|*.wqi";
}

void EditSectionFile() {
    clsPelmo& app = AppObject();
    if (app.Status != 0 && Shell().endMapAction) Shell().endMapAction();
    SetStatusText(Str(1430), 1);
    // Kept apart from the project folder, which stays where the project is.
    const std::string remembered = CurrentDirectory();
    CommonDialog& dlg = ComDlg();
    dlg.DialogTitle = Str(1431);
    dlg.FileName.clear();
    dlg.InitDir = remembered;
    dlg.Flags = cdlOFNFileMustExist | cdlOFNHideReadOnly;
    dlg.Filter = EditorFilter();
    dlg.FilterIndex = 2;
    dlg.CancelError = true;
    if (dlg.ShowOpen() != 0 || dlg.FileName.empty()) {
        SetStatusText(Str(1440), 0);
        return;
    }
    SetStatusText(Str(1433), 0);
    const std::string path = dlg.FileName;
    const std::string editor = app.Settings().Editor;
    // The file is one argument of the editor; no shell reads it.
    const int32_t pid = editor.empty() ? 0 : StartProcess(editor, {path}, false);
    SetCurrentDirectory(remembered);
    if (pid == 0) {
        MsgBox(Str(1412) + " " + editor + ".", vbExclamation, app.Name);
        return;
    }
    SetStatusText(app.Status != 0 ? Str(1440) : Str(1420), 0);
}

}  // namespace pelmo
