#include "editors/qt/editor_windows.h"

#include "editors/qt/curve_form.h"
#include "editors/qt/patterns_form.h"
#include "shell/shell_state.h"

namespace pelmo {

void InstallEditorWindows() {
    ShellHooks& shell = Shell();
    shell.commands["mnuEditDemand"] = [] { ShowPatternsForm(); };
    shell.commands["mnuEditCurve"] = [] { ShowCurveForm(0); };
}

}  // namespace pelmo
