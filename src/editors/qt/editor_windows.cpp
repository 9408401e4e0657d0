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
#include "model/app_objects.h"
#include "shell/shell_state.h"

namespace pelmo {

namespace {

// An editor of one of the project's own files: a project of one's own is open (not results,
// not nothing, not a project whose map window was closed) and names that file.
bool OwnFileOpen(const std::string clsFiles::*file) {
    clsPelmo& app = AppObject();
    return app.Status == 1 && !(app.Files().*file).empty();
}

}  // namespace

void InstallEditorWindows() {
    ShellHooks& shell = Shell();
    // An editor of a kind whose file was not read says so and takes no edits (each Show...
    // checks it, whoever calls).
    // Run by any way, each does nothing where its file is not there to edit.
    shell.commands["mnuEditDemand"] = [] {
        if (OwnFileOpen(&clsFiles::PATfile)) ShowPatternsForm();
    };
    shell.commands["mnuEditCurve"] = [] {
        if (OwnFileOpen(&clsFiles::PHFfile)) ShowCurveForm(0);
    };
    shell.commands["mnuEditQualOptions"] = [] {
        if (OwnFileOpen(&clsFiles::WQIfile)) ShowQuaOptionsForm();
    };
    shell.commands["mnuEditConcPatterns"] = [] {
        if (OwnFileOpen(&clsFiles::WQIfile)) ShowConcFactForm();
    };
    shell.commands["mnuEditControls"] = [] {
        if (OwnFileOpen(&clsFiles::STFfile)) ShowCtrlSetForm();
    };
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
