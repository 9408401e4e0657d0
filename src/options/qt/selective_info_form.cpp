/*
 * Builds one dialog for both nodes and pipes, with nodes_ choosing the texts, boxes and rules. The
 * constructor turns a start state into check boxes; OK hands the ticks and the choice of mouse or
 * list to NodeInfoOk or LinkInfoOk, and opens the element list if they ask for it. DialogCancelled
 * carries the outcome: it is set before the dialog opens and cleared by OK. InstallSelectiveInfo
 * must have run before the dialogs can be shown by name.
 */
#include "options/qt/selective_info_form.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "map/map_state.h"
#include "mapedit/map_interaction.h"
#include "mapedit/qt/selection_form.h"
#include "model/model_state.h"
#include "model/qt/window_utils.h"
#include "options/selective_info.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qtext.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/qt/mdi_main.h"
#include "shell/shell_state.h"

namespace pelmo {

namespace {

QString S(int32_t id) {
    return ToQ(Str(id));
}

}  // namespace

MapOptionsInfo::MapOptionsInfo(bool nodes, QWidget* parent) : QDialog(parent), nodes_(nodes) {
    setObjectName(nodes ? "MapOptions3" : "MapOptions4");
    setWindowTitle(S(nodes ? 330 : 341));
    const InfoDialogState state = nodes ? NodeInfoDialogState() : LinkInfoDialogState();
    auto* layout = new QVBoxLayout(this);
    auto* frame2 = new QGroupBox(S(nodes ? 283 : 284), this);
    frame2->setObjectName("Frame2");
    auto* grid = new QGridLayout(frame2);
    for (const InfoBox& b : nodes ? NodeInfoBoxes() : LinkInfoBoxes()) {
        // at() throws for a box missing from the state, so the state needs an entry for each box
        // of the table; StartState makes them.
        const InfoBoxState& s = state.boxes.at(b.index);
        auto* box = new QCheckBox(S(s.captionId), frame2);
        box->setObjectName(QString("Check1_%1").arg(b.index));
        box->setChecked(s.ticked);
        box->setEnabled(s.enabled);
        box->setVisible(s.visible);
        // Rows are counted from 1 in the table and from 0 in the grid.
        grid->addWidget(box, b.row - 1, b.right ? 1 : 0);
        // A value no longer wanted is erased by a full redraw.
        connect(box, &QCheckBox::toggled, this, [](bool on) {
            if (!on) FullRedrawNeeded = true;
        });
        Check1[b.index] = box;
    }
    layout->addWidget(frame2);
    Frame1 = new QGroupBox(S(256), this);
    Frame1->setObjectName("Frame1");
    auto* options = new QVBoxLayout(Frame1);
    Option1[0] = new QRadioButton(S(254), Frame1);
    Option1[0]->setObjectName("Option1_0");
    Option1[1] = new QRadioButton(S(253), Frame1);
    Option1[1]->setObjectName("Option1_1");
    options->addWidget(Option1[0]);
    options->addWidget(Option1[1]);
    (state.listChosen ? Option1[1] : Option1[0])->setChecked(true);
    // A hidden frame still counts: OK_Click reads the buttons either way, so with elements already
    // selected the hidden choice is List.
    Frame1->setVisible(state.selectionFrameVisible);
    layout->addWidget(Frame1);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(S(10), QDialogButtonBox::AcceptRole);
    ok->setObjectName("OK");
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(S(3), QDialogButtonBox::RejectRole);
    cancel->setObjectName("Cancel");
    layout->addWidget(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { OK_Click(); });
    connect(cancel, &QPushButton::clicked, this, [this] {
        DialogCancelled = true;
        reject();
    });
}

void MapOptionsInfo::OK_Click() {
    std::map<int32_t, bool> ticked;
    for (const auto& [index, box] : Check1) ticked[index] = box->isChecked();
    const bool mouse = Option1[0]->isChecked();
    const bool listNeeded = nodes_ ? NodeInfoOk(ticked, mouse) : LinkInfoOk(ticked, mouse);
    // Hides the dialog first, so it is out of the way when the element list opens.
    accept();
    // "List" with nothing selected: the elements are chosen from the element list, whose
    // Cancel cancels the whole command.
    if (listNeeded) RunSelectionList(nodes_ ? 1 : 2);
}

void ShowMapOptionsInfo(bool nodes) {
    DialogCancelled = true;
    MapOptionsInfo form(nodes, MainWindow());
    // Closing the window or pressing Esc does not pass through the Cancel button. An accepted
    // dialog leaves the flag alone, because a Cancel in the element list may have set it
    // meanwhile.
    if (ExecModal(&form) != QDialog::Accepted) DialogCancelled = true;
}

void InstallSelectiveInfo() {
    // The map's annotation commands show the dialogs by these names and apply the result.
    auto& h = MapEditHooksOf().handlers;
    // A handler already registered under the name stays, so a second call changes nothing.
    if (!h.count("MapOptions3")) h["MapOptions3"] = [](const ClickArgs&) { ShowMapOptionsInfo(true); };
    if (!h.count("MapOptions4")) h["MapOptions4"] = [](const ClickArgs&) { ShowMapOptionsInfo(false); };
}

}  // namespace pelmo
