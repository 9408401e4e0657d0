#include "mapedit/qt/map_edit_qt.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "map/qt/map_form.h"
#include "mapedit/network_editing.h"
#include "model/model_state.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qtext.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/qt/mdi_main.h"
#include "shell/shell_state.h"

namespace pelmo {

// ---------------------------------------------------------------------------------------
// The choice list

frmChoice::frmChoice(const std::vector<std::string>& names, int32_t captionId, QWidget* parent)
    : QDialog(parent) {
    setObjectName("frmChoice");
    setWindowTitle(ToQ(Str(captionId)));
    auto* layout = new QVBoxLayout(this);
    lstElements = new QListWidget(this);
    lstElements->setObjectName("lstElements");
    for (const std::string& name : names) lstElements->addItem(ToQ(name));
    layout->addWidget(lstElements);
    // The first name found is chosen unless the user picks another; Enter takes it.
    if (lstElements->count() > 0) lstElements->setCurrentRow(0);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(lstElements, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

// ---------------------------------------------------------------------------------------
// Start-up

namespace {

template <class F>
void OnEdit(F&& f) {
    if (MapEditController* edit = TheMapEdit()) f(*edit);
}

std::string ChooseElement(const std::vector<std::string>& names, int32_t captionId) {
    MDIMain* main = MainWindow();
    frmChoice form(names, captionId, main);
    // Closed without OK, the list is gone as an unloaded window's would be.
    if (ExecModal(&form) != QDialog::Accepted) return std::string();
    QListWidgetItem* item = form.lstElements->currentItem();
    return item ? FromQ(item->text()) : std::string();
}

// The toolkit has ended: its items' checks follow the Edit menu's rule at once.
void UncheckToolkitItems() {
    if (MDIMain* main = MainWindow()) main->ApplyMenuState("mnuEdit");
}

}  // namespace

void InstallMapEditWindows() {
    // "Ready" is never said while the map waits for a click: whoever asks for it (a dialog
    // closing, a language switch, another window's pick taking its element) shows what
    // waits instead, in the language of the moment.
    SetWaitingTextProvider([] {
        const MapEditController* edit = TheMapEdit();
        const int32_t id = edit ? edit->ArmedModeStatusId() : 0;
        return id ? Str(id) : std::string();
    });
    MapEditHooks& hooks = MapEditHooksOf();
    const bool nodeEditor = bool(hooks.nodeForm);
    if (!hooks.chooseElement) hooks.chooseElement = ChooseElement;
    if (!hooks.handlers["UncheckToolkitItems"])
        hooks.handlers["UncheckToolkitItems"] = [](const ClickArgs&) { UncheckToolkitItems(); };
    RegisterNetworkEditHandlers([] { return TheMapEdit(); });
    hooks.handlers["ReleaseSelectButton"] = [](const ClickArgs&) {
        if (MDIMain* main = MainWindow())
            if (QAction* b = main->ToolbarButton("Select")) b->setChecked(false);
    };
    auto& c = Shell().commands;
    // The toolkit's items arm their step in the shell; the map shows it is waiting, and
    // for what.
    c["ToolkitPointer"] = [] {
        if (MapForm* form = TheMapForm(); form && form->Edit) {
            form->Edit->SetPointer(kPointerUpArrow);
            form->Edit->Controller().ShowReadyOrArmedMode();
        }
    };
    // The map's view goes with the project or results it showed: no mode armed on it stays.
    c["CloseProjectWindows"] = [earlierClose = c["CloseProjectWindows"]] {
        if (MapEditController* edit = TheMapEdit())
            edit->EndAllModes(false);
        else
            EndMapModes();
        if (earlierClose) earlierClose();
    };
    c["Select"] = [] {
        MDIMain* main = MainWindow();
        QAction* button = main ? main->ToolbarButton("Select") : nullptr;
        const bool pressed = button && button->isChecked();
        OnEdit([pressed](MapEditController& e) { e.StartSelectMode(pressed); });
    };
    c["mnuPopRN"] = [] { OnEdit([](MapEditController& e) { e.RemoveNode(CurrentNodeIndex); }); };
    c["mnuPopMN"] = [] {
        OnEdit([](MapEditController& e) {
            MoveNodeMode = true;
            e.MoveNode(CurrentNodeIndex);
        });
    };
    c["mnuPopRL"] = [] {
        OnEdit([](MapEditController& e) {
            HighlightLinkIndex = CurrentLinkIndex;
            e.RemoveLink(CurrentLinkIndex);
        });
    };
    // The split is there to be chosen now that it is built: its item is shown.
    c["mnuEditToolkitSplitPipe"] = [] {
        ToolkitStep = 7;
        SetStatusText(Str(1292), 1);
        RunCommand(kToolkitCommand);
    };
    c["mnuEditNodeAdd"] = [] { OnEdit([](MapEditController& e) { e.StartAddNode(); }); };
    c["mnuEditLinkAdd"] = [] { OnEdit([](MapEditController& e) { e.StartAddLink(); }); };
    // A starter is offered only when what its click opens or does is there.
    if (nodeEditor) c["mnuEditNodeModify"] = [] { OnEdit([](MapEditController& e) { e.ChangeNode(); }); };
    if (hooks.linkForm) c["mnuEditLinkModify"] = [] { OnEdit([](MapEditController& e) { e.ChangeLink(); }); };
    if (hooks.handlers.count("MapClickRemoveNode"))
        c["mnuEditNodeDelete"] = [] { OnEdit([](MapEditController& e) { e.StartRemoveNode(); }); };
    if (hooks.handlers.count("MapClickRemoveLink"))
        c["mnuEditLinkDelete"] = [] { OnEdit([](MapEditController& e) { e.StartRemoveLink(); }); };
    if (hooks.handlers.count("MapClickNodeMove"))
        c["mnuEditNodeMove"] = [] { OnEdit([](MapEditController& e) { e.StartMoveNode(); }); };
}

}  // namespace pelmo
