#include "editors/qt/editor_windows.h"

#include "editors/qt/ctrl_set_form.h"
#include "editors/qt/curve_form.h"
#include "editors/qt/patterns_form.h"
#include "editors/qt/quality_forms.h"
#include "shell/shell_state.h"

namespace pelmo {

void InstallEditorWindows() {
    ShellHooks& shell = Shell();
    shell.commands["mnuEditDemand"] = [] { ShowPatternsForm(); };
    shell.commands["mnuEditCurve"] = [] { ShowCurveForm(0); };
    shell.commands["mnuEditQualOptions"] = [] { ShowQuaOptionsForm(); };
    shell.commands["mnuEditConcPatterns"] = [] { ShowConcFactForm(); };
    shell.commands["mnuEditControls"] = [] { ShowCtrlSetForm(); };
    // Clearing the model closes the rule editor, also while it waits for a map pick.
    auto earlierClose = shell.commands["CloseProjectWindows"];
    shell.commands["CloseProjectWindows"] = [earlierClose] {
        if (earlierClose) earlierClose();
        UnloadCtrlSetForm();
    };
}

}  // namespace pelmo
