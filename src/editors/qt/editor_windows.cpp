#include "editors/qt/editor_windows.h"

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
}

}  // namespace pelmo
