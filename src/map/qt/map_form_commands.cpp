// The map window's commands and hooks as the program starts: the View and Info items, the
// legends' switches, the project's hooks that show the network and read its settings, and the
// map's part in closing the project windows.
#include <QAction>

#include "files/project.h"
#include "files/project_settings.h"
#include "map/map_state.h"
#include "map/qt/map_form.h"
#include "map/qt/map_form_shared.h"
#include "map/qt/map_macro_dialogs.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "shell/qt/mdi_main.h"
#include "shell/shell_state.h"

namespace pelmo {

namespace {

void ClearStoredLimits() {
    for (VArray2<float>* stored : {&NodeScaleLimits, &LinkScaleLimits}) {
        if (stored->Empty()) continue;
        for (int32_t k = 1; k <= 9; ++k)
            for (int32_t q = stored->LBound(2); q <= stored->UBound(2); ++q) (*stored)(k, q) = 0;
    }
}

// The project's display settings have been read into ProjectView(): the legend items show
// what they hold, by the View menu's rule, before the menu is opened (a shortcut turns over
// what the item shows).
void ApplyProjectView() {
    if (MDIMain* main = MainWindow()) main->ApplyMenuState("mnuView");
}

template <class F>
void OnMap(F&& f) {
    if (MapForm* form = TheMapForm()) f(*form);
}

}  // namespace

void InstallMapWindows() {
    // Both legends are wanted until a project's settings say otherwise.
    ProjectView().nodeLegend = ProjectView().linkLegend = true;
    ApplyProjectView();
    ShellHooks& shell = Shell();
    ProjectHooks& project = Hooks();
    InstallMapFileCommands();
    project.showNetwork = [] { ShowMapWindow(); };
    // The map's caption names the project file: it follows a save under another name.
    project.setMainCaption = [previous = project.setMainCaption] {
        if (previous)
            previous();
        else
            SetMainCaption();
        OnMap([](MapForm& m) { m.SetMapCaption(); });
    };
    shell.drawMap = [] { OnMap([](MapForm& m) { m.DrawMap(); }); };
    if (!shell.endMapAction) shell.endMapAction = [] { OnMap([](MapForm& m) { m.RightButton(); }); };
    // The map settings of pelmo.cfg follow the start-up defaults; after a project has been
    // read they are read again, then the project's own display settings.
    shell.initMapDefaults = [] {
        InitMapDefaults();
        ReadMapSettings();
    };
    project.loadProjectSettings = [](bool recentList) {
        ReadMapSettings();
        // A project's stored limits are its own: the previous project's do not stay where
        // this one has no key, and the map puts them in use when it loads.
        const bool project = AppObject().Status != 0;
        if (project) ClearStoredLimits();
        if (Shell().loadProjectSettings) Shell().loadProjectSettings(recentList);
        if (project) ResetLegendLimits = true;
        ApplyProjectView();
    };
    auto earlierClose = shell.commands["CloseProjectWindows"];
    shell.commands["CloseProjectWindows"] = [earlierClose] {
        CloseMapWindow();
        if (earlierClose) earlierClose();
    };
    auto& c = shell.commands;
    c["mnuViewZoomIn"] = [] { OnMap([](MapForm& m) { m.StartZoomIn(); }); };
    // Escape in the main window where no other window takes it.
    c["MapEscape"] = [] { OnMap([](MapForm& m) { m.Form_KeyDown(0x1B, 0); }); };
    // After a command: the map's pointer says what waits for its next click, as the status
    // line does (a pick another window armed, a mode the command ended).
    c["MapPointerFollows"] = [] { OnMap([](MapForm& m) { m.ShowArmedPointer(); }); };
    c["mnuViewZoomOut"] = [] { OnMap([](MapForm& m) { m.ZoomOut(); }); };
    c["mnuViewRedraw"] = [] { OnMap([](MapForm& m) { m.ZoomAll(); }); };
    c["mnuViewClear"] = [] {
        OnMap([](MapForm& m) {
            m.RightButton();
            m.ClearNetworkMap();
        });
    };
    c["mnuViewParamColor"] = [] { OnMap([](MapForm& m) { m.ParamColor(); }); };
    c["mnuInfoNodesLinks"] = [] { OnMap([](MapForm& m) { m.AnnotationNodeLink(); }); };
    // The legend items: the click has already turned the legend wanted over.
    c["mnuViewLegendNode"] = [] {
        OnMap([](MapForm& m) {
            if (m.LegendChecked(0))
                m.LegendNode();
            else
                m.LegendBoxes[0]->hide();
        });
    };
    c["mnuViewLegendLink"] = [] {
        OnMap([](MapForm& m) {
            if (LinkParamChoice == 13) {
                m.SetLegendChecked(1, false);
                return;
            }
            if (m.LegendChecked(1))
                m.LegendLink();
            else
                m.LegendBoxes[1]->hide();
        });
    };
    c["ShowLocation"] = [] {
        OnMap([](MapForm& m) {
            FullRedrawNeeded = true;
            m.DrawMap();
        });
    };
}

}  // namespace pelmo
