/*
 * Connects the table windows to the shell and the map at start-up. While a table waits for an
 * element, a map click updates the current node or link index and then calls TablePickDelivered,
 * which ends the pick and hands that index to the window in the TablePickWindow slot.
 * TablePickMode decides which of the two indexes is meant: 3 for a node, another value for a link.
 */
#include "tables/qt/table_windows.h"

#include "map/qt/map_form.h"
#include "mapedit/map_interaction.h"
#include "mapedit/qt/map_edit_qt.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "platform/qt/combo_control.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/qt/form_windows.h"
#include "shell/shell_state.h"
#include "tables/qt/playback_form.h"
#include "tables/qt/table_form.h"
#include "tables/table_pick.h"

namespace pelmo {

namespace {

void DeliverTablePick() {
    // Kept in a local because the shared mode is cleared before the window is served, yet still
    // chooses the index to deliver.
    const int32_t mode = TablePickMode;
    TablePickMode = 0;
    if (MapForm* map = TheMapForm())
        if (map->Edit) map->Edit->SetPointer(kPointerDefault);
    if (frmTable* window = TableFormAt(TablePickWindow))
        window->PickDelivered(mode == 3 ? CurrentNodeIndex : CurrentLinkIndex);
    SetStatusText(Str(1440), 0);
}

// The map click while a table waits for its element: the nearest node or link.
void MapClickTable(const ClickArgs& click) {
    MapEditController* edit = TheMapEdit();
    if (edit) {
        if (TablePickMode == 3) {
            const int32_t node = edit->FindNearestNode(click.x, click.y, true);
            if (node > 0) CurrentNodeIndex = node;
        } else {
            const int32_t link = edit->FindNearestLink(click.x, click.y, 0, true);
            if (link > 0) CurrentLinkIndex = link;
        }
    }
    // Runs even when nothing was found near the click: the pick ends and the element that was
    // already current is delivered.
    if (TablePickDelivered) TablePickDelivered();
}

}  // namespace

void InstallTableWindows() {
    FormFactories& factories = WindowFactories();
    // An entry already registered is kept, here and for the commands and the map handler below.
    if (!factories.table) factories.table = [] { return static_cast<QWidget*>(new frmTable); };
    InstallTableWorkspace();
    ShellHooks& shell = Shell();
    if (!shell.commands.count("mnuReportTable"))
        shell.commands["mnuReportTable"] = [] {
            // A table of the results loaded.
            if (AppObject().Status == 2 && AppObject().Runflag) OpenTableWindow(0, 0, 0, 0);
        };
    if (!shell.commands.count("mnuToolsVCR")) shell.commands["mnuToolsVCR"] = [] { ShowPlaybackWindow(); };
    // The playback goes with the results it plays.
    auto earlierClose = shell.commands["CloseProjectWindows"];
    shell.commands["CloseProjectWindows"] = [earlierClose] {
        if (earlierClose) earlierClose();
        if (frmVCR* playback = ThePlaybackWindow()) playback->close();
    };
    TablePickDelivered = DeliverTablePick;
    auto& handlers = MapEditHooksOf().handlers;
    if (!handlers.count("MapClickTable")) handlers["MapClickTable"] = MapClickTable;
}

}  // namespace pelmo
