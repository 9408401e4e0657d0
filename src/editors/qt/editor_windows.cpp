#include "editors/qt/editor_windows.h"

#include "editors/qt/ctrl_set_form.h"
#include "editors/qt/curve_form.h"
#include "editors/qt/demand_form.h"
#include "editors/qt/link_form.h"
#include "editors/qt/link_frm2.h"
#include "editors/qt/node_form.h"
#include "editors/qt/patterns_form.h"
#include "editors/qt/quality_forms.h"
#include "mapedit/map_interaction.h"
#include "shell/shell_state.h"

namespace pelmo {

void InstallEditorWindows() {
    ShellHooks& shell = Shell();
    // An editor of a kind whose file was not read says so and takes no edits (each Show...
    // checks it, whoever calls).
    shell.commands["mnuEditDemand"] = [] { ShowPatternsForm(); };
    shell.commands["mnuEditCurve"] = [] { ShowCurveForm(0); };
    shell.commands["mnuEditQualOptions"] = [] { ShowQuaOptionsForm(); };
    shell.commands["mnuEditConcPatterns"] = [] { ShowConcFactForm(); };
    shell.commands["mnuEditControls"] = [] { ShowCtrlSetForm(); };
    // The node editor from the map: the add-node and change-node clicks and the node popup.
    MapEditHooks& map = MapEditHooksOf();
    map.nodeForm = [] { ShowNodeForm(MapModes().AddNodeMode); };
    map.handlers["DemandForm"] = [](const ClickArgs&) { ShowDemandForm(); };
    shell.commands["mnuPopEN"] = [] { mnuPopEN_Click(); };
    // The link editors from the map: the add-link and change-link clicks and the link popup.
    map.addLinkForm = [] { ShowLinkFrm2(); };
    map.linkForm = [] { ShowLinkForm(); };
    shell.commands["mnuPopEL"] = [] { mnuPopEL_Click(); };
    // Clearing the model closes the rule editor, also while it waits for a map pick.
    auto earlierClose = shell.commands["CloseProjectWindows"];
    shell.commands["CloseProjectWindows"] = [earlierClose] {
        if (earlierClose) earlierClose();
        UnloadCtrlSetForm();
    };
}

}  // namespace pelmo
