#include "editors/qt/editor_windows.h"

#include "editors/qt/ctrl_set_form.h"
#include "editors/qt/curve_form.h"
#include "editors/qt/patterns_form.h"
#include "editors/qt/quality_forms.h"
#include "files/project.h"
#include "shell/shell_state.h"

namespace pelmo {

void InstallEditorWindows() {
    ShellHooks& shell = Shell();
    // An editor of a kind whose file was not read says so and takes no edits.
    shell.commands["mnuEditDemand"] = [] {
        if (!ReportSectionFileNotRead(SectionKind::kPat)) ShowPatternsForm();
    };
    shell.commands["mnuEditCurve"] = [] {
        if (!ReportSectionFileNotRead(SectionKind::kPhf)) ShowCurveForm(0);
    };
    shell.commands["mnuEditQualOptions"] = [] {
        if (!ReportSectionFileNotRead(SectionKind::kWqi)) ShowQuaOptionsForm();
    };
    shell.commands["mnuEditConcPatterns"] = [] {
        if (!ReportSectionFileNotRead(SectionKind::kWqi)) ShowConcFactForm();
    };
    shell.commands["mnuEditControls"] = [] {
        if (!ReportSectionFileNotRead(SectionKind::kStf)) ShowCtrlSetForm();
    };
    // Clearing the model closes the rule editor, also while it waits for a map pick.
    auto earlierClose = shell.commands["CloseProjectWindows"];
    shell.commands["CloseProjectWindows"] = [earlierClose] {
        if (earlierClose) earlierClose();
        UnloadCtrlSetForm();
    };
}

}  // namespace pelmo
