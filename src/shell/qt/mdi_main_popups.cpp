// The popup menus that other windows raise through the main window: a node's and a link's
// (on the input and on the results), their chart quantities, and Copy/Paste of a chart,
// picture or grid.
#include <QCursor>
#include <QMenu>

#include "model/conversions.h"
#include "model/model_state.h"
#include "platform/clipboard.h"
#include "platform/qt/chart_control.h"
#include "platform/qt/qt_clipboard.h"
#include "platform/qt/qtext.h"
#include "platform/qt/spread_grid.h"
#include "resources/string_table.h"
#include "shell/qt/command_gate.h"
#include "shell/qt/form_windows.h"
#include "shell/qt/mdi_main.h"
#include "shell/shell_state.h"

namespace pelmo {

// Builds the popup menus once, then sets their texts and enabled state afresh each time one is
// raised. BuildPopups must come first, because the other methods find menus and items by the names
// it registers. RebuildChartPopups fills the two chart submenus, and a choice there passes its row
// index to a click handler that opens a chart. Each popup method applies the state before
// ShowPopup. Copy and Paste work on the window PopupSourceForm points to, a guarded pointer that
// turns null when that window is destroyed.
QPointer<QWidget> PopupSourceForm;

namespace {

// Chart-parameter popups: caption id (0 for a separator) and the graph quantity.
struct ChartPar {
    int32_t id;
    int32_t parameter;
};
// A row's position is the index its click handler receives, separators counted: index 3 is {406,
// 6}, so caption 406 and quantity 6. The length, 8, is repeated in RebuildChartPopups and in the
// handler's range check, so a new row means changing all three.
const ChartPar kNodeChartPars[] = {{306, 12}, {307, 13}, {0, 0}, {406, 6},
                                   {302, 7},  {400, 8},  {0, 0}, {177, 14}};
const ChartPar kLinkChartPars[] = {{259, 2}, {257, 3}, {251, 4}};

}  // namespace

// The caption items get no text here; the popup methods set the node's or link's name just before
// showing.
void MDIMain::BuildPopups() {
    struct Pop {
        const char* menu;
        const char* caption;
        const char* separator;
        std::vector<const char*> items;
    };
    const Pop pops[] = {
        {"NodePop", "CapPopNode", "M11Sep1", {"mnuPopEN", "mnuPopRN", "mnuPopMN"}},
        {"LinkPop", "CapPopLink", "M10Sep1", {"mnuPopEL", "mnuPopRL"}},
        {"NodePopOut", "CapPopNodeOut", "M13Sep1", {"mnuPopNodeInfo", "mnuPopNodeChart", "mnuPopNodeRap"}},
        {"LinkPopOut", "CapPopLinkOut", "M12Sep1", {"mnuPopLinkInfo", "mnuPopLinkChart", "mnuPopLinkRap"}},
    };
    for (const Pop& pop : pops) {
        auto* menu = new QMenu(this);
        menu->setObjectName(pop.menu);
        // Registered by hand, since AddMenu would hang the menu on the menu bar or on a parent
        // menu. RenewMenuState passes over menus that are not on the bar, so a popup's state is
        // applied only when it is raised.
        menus_[pop.menu] = menu;
        AddItem(menu, pop.caption);
        AddSeparator(menu, pop.separator);
        for (const char* item : pop.items) {
            std::string name = item;
            // The chart entries are submenus, left empty until RebuildChartPopups fills them.
            if (name == "mnuPopNodeChart" || name == "mnuPopLinkChart")
                AddMenu(menu, name);
            else
                AddItem(menu, name);
        }
    }
    auto* edit = new QMenu(this);
    edit->setObjectName("mnuPopupEdit");
    menus_["mnuPopupEdit"] = edit;
    AddItem(edit, "mnuPopupEditCopy");
    AddItem(edit, "mnuPopupEditPaste");
}

// Can be run again at any time: the old entries go first, names included, because the new ones are
// registered under the same names.
void MDIMain::RebuildChartPopups() {
    struct Popup {
        const char* menu;
        const char* array;
        const ChartPar* pars;
        int count;
    };
    const Popup popups[] = {{"mnuPopLinkChart", "mnuPopLinkChartPar", kLinkChartPars, 3},
                            {"mnuPopNodeChart", "mnuPopNodeChartPar", kNodeChartPars, 8}};
    for (const Popup& p : popups) {
        QMenu* menu = Menu(p.menu);
        // actions() returns a copy of the list, so removing entries inside the loop does not
        // disturb it.
        for (QAction* old : menu->actions()) {
            items_.erase(FromQ(old->objectName()));
            menu->removeAction(old);
            // Deletion waits for the event loop, so an action still delivering its signal is not
            // destroyed under it.
            old->deleteLater();
        }
        for (int i = 0; i < p.count; ++i) {
            std::string name = std::string(p.array) + std::to_string(i);
            QAction* item;
            if (p.pars[i].id == 0) {
                item = menu->addSeparator();
            } else {
                item = menu->addAction(ToQ(Str(p.pars[i].id)));
                bool node = std::string(p.array) == "mnuPopNodeChartPar";
                // Asked again at the click, because the state may have changed while the popup
                // stood open. An entry has no rule of its own here; it is offered when its parent
                // submenu is.
                connect(item, &QAction::triggered, this, [this, node, i] {
                    if (RefusedWhileHeldOff() || !ItemOffered(node ? "mnuPopNodeChart" : "mnuPopLinkChart"))
                        return;
                    const CommandAtWork atWork;
                    node ? mnuPopNodeChartPar_Click(i) : mnuPopLinkChartPar_Click(i);
                });
            }
            item->setObjectName(QString::fromStdString(name));
            items_[name] = item;
        }
    }
}

// popup() returns at once without waiting for a choice, which arrives later through the action's
// signal. With showPopups_ off, the callers still set texts and states, but nothing appears.
void MDIMain::ShowPopup(QMenu* menu) {
    if (showPopups_) menu->popup(QCursor::pos());
}

void MDIMain::EditPopup_Click() {
    // The empty list means Copy and Paste follow the state rules alone, with no check for a
    // registered command.
    ApplyPopupState("mnuPopupEdit", {});
    ShowPopup(Menu("mnuPopupEdit"));
}

void MDIMain::NodePopup_Click() {
    Item("CapPopNode")->setText(ToQ(PopupNodeName));
    // The listed items are enabled by ItemOffered after the state rules have run, so its answer
    // replaces theirs.
    ApplyPopupState("NodePop", {"mnuPopEN", "mnuPopRN", "mnuPopMN"});
    ShowPopup(Menu("NodePop"));
}

void MDIMain::LinkPopup_Click() {
    Item("CapPopLink")->setText(ToQ(PopupLinkName));
    ApplyPopupState("LinkPop", {"mnuPopEL", "mnuPopRL"});
    ShowPopup(Menu("LinkPop"));
}

void MDIMain::NodePopupOut_Click() {
    Item("CapPopNodeOut")->setText(ToQ(PopupNodeName));
    // Only the info item is checked for its command; the chart submenu and the remaining item keep
    // what the state rules give them.
    ApplyPopupState("NodePopOut", {"mnuPopNodeInfo"});
    ShowPopup(Menu("NodePopOut"));
}

void MDIMain::LinkPopupOut_Click() {
    Item("CapPopLinkOut")->setText(ToQ(PopupLinkName));
    ApplyPopupState("LinkPopOut", {"mnuPopLinkInfo"});
    ShowPopup(Menu("LinkPopOut"));
}

// Separator rows are refused like an index out of range. With no valid highlighted node the name
// stays empty, nothing is added, and the chart opens on the selection as it stands.
void MDIMain::mnuPopNodeChartPar_Click(int index) {
    if (index < 0 || index > 7 || kNodeChartPars[index].id == 0) return;
    std::string name =
        NodeNames.InRange(HighlightNodeIndex) ? CleanString(NodeNames[HighlightNodeIndex], false) : "";
    // The element joins the selection only to build the graph and leaves it afterwards,
    // also when the user had selected it before.
    if (!name.empty() && !SelectedNodes.Exists(name)) SelectedNodes.Add(name, name);
    // Quantity and kind are set before the chart window opens: index 4 gives quantity 7, with kind
    // 3 for nodes and 4 for links.
    NodeGraphParameter = kNodeChartPars[index].parameter;
    GraphKind = 3;
    OpenChartWindow(0, 0, 0, 0);
    if (SelectedNodes.Exists(name)) SelectedNodes.Remove(name);
}

// Works as the node handler does, but the link table has no separators, so the range check is
// enough: index 1 gives quantity 3.
void MDIMain::mnuPopLinkChartPar_Click(int index) {
    if (index < 0 || index > 2) return;
    std::string name =
        LinkNames.InRange(HighlightLinkIndex) ? CleanString(LinkNames[HighlightLinkIndex], false) : "";
    if (!name.empty() && !SelectedLinks.Exists(name)) SelectedLinks.Add(name, name);
    LinkGraphParameter = kLinkChartPars[index].parameter;
    GraphKind = 4;
    OpenChartWindow(0, 0, 0, 0);
    if (SelectedLinks.Exists(name)) SelectedLinks.Remove(name);
}

void MDIMain::mnuPopupEditCopy_Click() {
    if (!PopupSourceForm) return;
    try {
        const std::string& kind = PopupSourceKind;
        if (kind == "Picture") {
            Clipboard().Clear();
            if (auto* picture = PopupSourceForm->findChild<QWidget*>("picGraph"))
                Clipboard().SetImage(FromQImage(picture->grab().toImage()));
        } else if (kind == "COGraph") {
            if (auto* chart = PopupSourceForm->findChild<ChartControl*>("Graph1")) chart->CopyToClipboard();
        } else if (kind == "Grid" || kind == "Grid1" || kind == "Grid2") {
            // The three grid kinds are treated alike: the grid that has the focus within the
            // window is copied, and nothing happens if the focus is elsewhere.
            if (auto* grid = dynamic_cast<SpreadGrid*>(PopupSourceForm->focusWidget())) grid->ClipboardCopy();
        }
    } catch (const std::exception&) {
        // Copying is best effort: a failure leaves the clipboard as it is.
    }
}

// Only the grid kinds accept a paste; for a picture or a chart this does nothing.
void MDIMain::mnuPopupEditPaste_Click() {
    if (!PopupSourceForm) return;
    try {
        const std::string& kind = PopupSourceKind;
        if (kind == "Grid" || kind == "Grid1" || kind == "Grid2")
            if (auto* grid = dynamic_cast<SpreadGrid*>(PopupSourceForm->focusWidget()))
                grid->ClipboardPaste();
    } catch (const std::exception&) {
        // An empty clipboard or a grid that refuses the block changes nothing.
    }
}

}  // namespace pelmo
