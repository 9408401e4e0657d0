// A table window in a workspace file: its table type and the time step, quantity or element
// it shows; read back, the same table opens again beside those open (a table of a time step
// moves the whole program to that step, as its time bar does).
#include <QScrollBar>
#include <set>

#include "map/qt/map_macro_dialogs.h"
#include "model/model_state.h"
#include "platform/qt/combo_control.h"
#include "platform/qt/list_control.h"
#include "shell/qt/form_windows.h"
#include "shell/qt/mdi_main.h"
#include "tables/qt/table_form.h"
#include "tables/qt/table_windows.h"

namespace pelmo {
namespace {

// The positions of the table type list.
enum : int32_t {
    kNodesAtStep = 0,
    kLinksAtStep = 1,
    kQuantityOverPeriod = 2,
    kNodeOverPeriod = 3,
    kLinkOverPeriod = 4
};

bool DescribeTable(QWidget* window, WorkspaceRecord& rec) {
    const auto* table = qobject_cast<frmTable*>(window);
    if (!table) return false;
    rec.tableType = table->cboTableType->ListIndex();
    switch (rec.tableType) {
        case kNodesAtStep:
        case kLinksAtStep:
            rec.setting = table->ShownStep;
            break;
        case kQuantityOverPeriod:
            rec.setting = table->cboParameter->ListIndex();
            break;
        case kNodeOverPeriod:
        case kLinkOverPeriod:
            rec.setting = table->lstElements->ListIndex();
            break;
        default:
            rec.setting = 0;
    }
    return true;
}

void OpenTable(const WorkspaceRecord& rec, int32_t) {
    const WorkspacePlacement& p = rec.placement;
    // Slot 0 is a window's slot as well as the answer "no window": the new table is the one
    // the slots did not hold before.
    std::set<QWidget*> before;
    for (int32_t slot = TableForms.LBound(); slot <= TableForms.UBound(); ++slot)
        before.insert(TableForms[slot].data());
    // A window stored minimised or maximised opens at its default place.
    const int32_t slot =
        p.Usable() ? OpenTableWindow(p.left, p.top, p.height, p.width) : OpenTableWindow(0, 0, 0, 0);
    frmTable* table = TableFormAt(slot);
    if (!table || before.count(table)) return;
    // A type the list does not offer (one over the period of results of one step) leaves
    // the table to be chosen.
    table->cboTableType->SetListIndex(rec.tableType);
    if (table->cboTableType->ListIndex() != rec.tableType) return;
    switch (rec.tableType) {
        case kNodesAtStep:
        case kLinksAtStep:
            if (MDIMain* main = MainWindow()) {
                QScrollBar* bar = main->TimeScroll();
                if (rec.setting >= bar->minimum() && rec.setting <= bar->maximum())
                    bar->setValue(rec.setting);
            }
            // The time bar renews the active table only.
            if (table->ShownStep != CurrentStep) table->TimeChange();
            break;
        case kQuantityOverPeriod:
            table->cboParameter->SetListIndex(rec.setting);
            break;
        case kNodeOverPeriod:
        case kLinkOverPeriod:
            table->lstElements->SetListIndex(rec.setting);
            break;
        default:
            break;
    }
}

}  // namespace

void InstallTableWorkspace() {
    WorkspaceWindows()[WorkspaceRecord::Table] = {DescribeTable, OpenTable};
}

}  // namespace pelmo
