/*
 * Fills the shell's command table and the map's hook tables with small lambdas, so that menu
 * items, toolbar buttons and map clicks reach the map's edit controller and the dialogs. Nothing
 * is carried out at registration: each lambda looks up the main window, controller or dialog when
 * it runs. Commands tied to a handler are registered only if that handler is already in the table,
 * so the handlers must come first.
 */
#include "mapedit/qt/map_picks_qt.h"

#include <QAction>

#include "map/map_state.h"
#include "map/qt/map_form.h"
#include "mapedit/map_interaction.h"
#include "mapedit/map_picks.h"
#include "mapedit/qt/find_form.h"
#include "mapedit/qt/map_edit_qt.h"
#include "mapedit/qt/search_coords_form.h"
#include "mapedit/qt/selection_form.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "model/object_model.h"
#include "shell/menu_state.h"
#include "shell/qt/mdi_main.h"
#include "shell/shell_state.h"

namespace pelmo {

namespace {

// Runs f on the current edit controller, and does nothing when there is none. Asking at each click
// means no stored command holds a pointer to a controller that has since gone.
template <class F>
void OnEdit(F&& f) {
    if (MapEditController* edit = TheMapEdit()) f(*edit);
}

}  // namespace

void InstallMapPickWindows() {
    ShellHooks& shell = Shell();
    auto& c = shell.commands;
    MapEditHooks& map = MapEditHooksOf();
    MapPickHooks& picks = MapPicks();

    // A button name other than these four is ignored.
    picks.popup = [](const std::string& button) {
        MDIMain* main = MainWindow();
        if (!main) return;
        if (button == "NodePopup")
            main->NodePopup_Click();
        else if (button == "LinkPopup")
            main->LinkPopup_Click();
        else if (button == "NodePopupOut")
            main->NodePopupOut_Click();
        else if (button == "LinkPopupOut")
            main->LinkPopupOut_Click();
    };
    picks.renewMenus = [] {
        if (MDIMain* main = MainWindow()) main->ApplyMenuState("mnuReliability");
    };

    // Info: labels on chosen nodes or pipes, through their dialogs.
    if (map.handlers.count("MapOptions3")) {
        c["mnuInfoNode"] = [] { OnEdit([](MapEditController& e) { e.SelectNode(); }); };
        c["mnuPopNodeInfo"] = [] { OnEdit([](MapEditController& e) { e.SelectNode(); }); };
    }
    if (map.handlers.count("MapOptions4")) {
        c["mnuInfoLink"] = [] { OnEdit([](MapEditController& e) { e.SelectLink(); }); };
        c["mnuPopLinkInfo"] = [] { OnEdit([](MapEditController& e) { e.SelectLink(); }); };
    }
    // The sum of demands: nodes already selected are summed at once, else they are clicked.
    if (map.handlers.count("DemandForm"))
        c["mnuInfoSumDemand"] = [] {
            OnEdit(
                [](MapEditController& e) { SelectedNodes.Empty() ? e.CalcTotalDemand() : e.RightButton(); });
        };
    if (map.handlers.count("DemandLZform"))
        c["mnuReliabilityDemand"] = [] {
            // With nodes selected, the window opens at once and no pick starts. Otherwise
            // ReliabilityDemandPick is raised before CalcTotalDemand, so that call already runs
            // with it set.
            OnEdit([](MapEditController& e) {
                if (!SelectedNodes.Empty()) {
                    RunMapHandler("DemandLZform");
                    return;
                }
                e.RightButton();
                ReliabilityDemandPick = true;
                e.CalcTotalDemand();
            });
        };

    // Supply sections; their items' check marks follow the sections' state.
    c["mnuReliabilitySetSection"] = [] {
        OnEdit([](MapEditController& e) { e.RLSelectSection(SectionSelectMode); });
    };
    c["mnuReliabilityCloseSection"] = [] { OnEdit([](MapEditController& e) { e.RLCloseSection(); }); };
    // The earlier filler is copied before the hook is replaced, and runs first; without it,
    // whatever it puts into the state would be lost.
    auto earlierState = shell.fillReliabilityState;
    shell.fillReliabilityState = [earlierState](MenuStateInput& in) {
        if (earlierState) earlierState(in);
        // A loaded model with no sections also counts as not present; the null test must stay in
        // front of Sections().
        in.modelPresent = Model && Model->Sections().Count() > 0;
        in.sectionSelectMode = SectionSelectMode;
        in.sectionSelected = SectionSelected;
        in.selectedSectionName = SelectedSectionName;
        in.selectedSectionClosed = SectionClosed(SelectedSectionName);
    };

    // Find, location and data points.
    MapServices().showFindDialog = ShowFindDialog;
    c["ShowLocation"] = [] {
        // The button's checked state picks the direction; with no main window or button, the
        // search is ended.
        QAction* button = MainWindow() ? MainWindow()->ToolbarButton("ShowLocation") : nullptr;
        if (button && button->isChecked())
            ShowLocationDown();
        else
            ShowLocationUp();
    };
    map.handlers["EndLocationSearch"] = [](const ClickArgs&) { EndLocationSearch(); };
    map.handlers["CoordinatePicked"] = [](const ClickArgs&) {
        // The dialog may be gone by the time a click arrives, hence the test.
        if (frmSearchCoords* dialog = TheSearchCoords()) dialog->CoordinatesPicked();
    };
    // Only with the switch that shows its item, over a network on view.
    c["mnuViewDatafile"] = [] {
        if (DataFileEnabled && AppObject().Status != 0) ViewDataFile();
    };
}

}  // namespace pelmo
