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

// The project's display settings have been read into ProjectView(); the legend items show
// what they hold.
void ClearStoredLimits() {
    for (VArray2<float>* stored : {&NodeScaleLimits, &LinkScaleLimits}) {
        if (stored->Empty()) continue;
        for (int32_t k = 1; k <= 9; ++k)
            for (int32_t q = stored->LBound(2); q <= stored->UBound(2); ++q) (*stored)(k, q) = 0;
    }
}

void ApplyProjectView() {
    if (QAction* a = MainItem("mnuViewLegendNode")) a->setChecked(ProjectView().nodeLegend);
    if (QAction* a = MainItem("mnuViewLegendLink")) a->setChecked(ProjectView().linkLegend);
}

template <class F>
void OnMap(F&& f) {
    if (MapForm* form = TheMapForm()) f(*form);
}

}  // namespace

void InstallMapWindows() {
    // Both legends are wanted until a project's settings say otherwise.
    for (const char* item : {"mnuViewLegendNode", "mnuViewLegendLink"})
        if (QAction* a = MainItem(item)) a->setChecked(true);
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
    // The legend items: the click has already turned the check mark over.
    c["mnuViewLegendNode"] = [] {
        OnMap([](MapForm& m) {
            QAction* item = MainItem("mnuViewLegendNode");
            if (item && item->isChecked())
                m.LegendNode();
            else
                m.LegendBoxes[0]->hide();
        });
    };
    c["mnuViewLegendLink"] = [] {
        OnMap([](MapForm& m) {
            QAction* item = MainItem("mnuViewLegendLink");
            if (LinkParamChoice == 13) {
                if (item) item->setChecked(false);
                return;
            }
            if (item && item->isChecked())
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
