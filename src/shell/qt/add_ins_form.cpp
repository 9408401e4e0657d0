/*
 * Lets the user switch add-ins on and off in a checkable list. Loading the form refreshes the
 * shared AddInList and makes one row per add-in; selecting a row shows its description. A tick
 * goes into the add-in object at once, and OK saves the list and has the main window update its
 * menu.
 */
#include "shell/qt/add_ins_form.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "model/qt/window_utils.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qtext.h"
#include "shell/add_ins.h"
#include "shell/qt/mdi_main.h"

namespace pelmo {

frmAddIns::frmAddIns(QWidget* parent) : QDialog(parent) {
    setObjectName("frmAddIns");
    // The dialog's texts are the same in both languages.
    setWindowTitle("Add-Ins");
    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel("&Add-Ins available:", this);
    Label1->setObjectName("Label1");
    lstAddIns = new QListWidget(this);
    lstAddIns->setObjectName("lstAddIns");
    // The buddy makes the label's & shortcut move the focus to the list.
    Label1->setBuddy(lstAddIns);
    fraDescription = new QGroupBox("Desciption", this);
    fraDescription->setObjectName("fraDescription");
    auto* frame = new QVBoxLayout(fraDescription);
    lblDescription = new QLabel(fraDescription);
    lblDescription->setObjectName("lblDescription");
    lblDescription->setWordWrap(true);
    frame->addWidget(lblDescription);
    cmdOK = new QPushButton("OK", this);
    cmdOK->setObjectName("cmdOK");
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton("Cancel", this);
    cmdCancel->setObjectName("cmdCancel");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    layout->addWidget(Label1);
    layout->addWidget(lstAddIns, 1);
    layout->addWidget(fraDescription);
    layout->addLayout(buttons);
    resize(360, 300);

    connect(lstAddIns, &QListWidget::currentRowChanged, this, [this](int row) { lstAddIns_Click(row); });
    connect(lstAddIns, &QListWidget::itemChanged, this,
            [this](QListWidgetItem* item) { lstAddIns_ItemCheck(item); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    // Runs after the connections, because selecting the first row relies on the row signal to show
    // its description.
    Form_Load();
}

int frmAddIns::Show() {
    return ExecModal(this);
}

void frmAddIns::Form_Load() {
    ApplyResourceCaptions(this);
    LoadAddIns();
    // Setting an item's flags and check state fires itemChanged. Unguarded, the flag change would
    // reach lstAddIns_ItemCheck while the box still counts as unchecked and could clear Enabled
    // before it is read below.
    filling_ = true;
    lstAddIns->setEnabled(AddInList && AddInList->Count() > 0);
    lstAddIns->clear();
    if (AddInList) {
        for (const auto& addIn : *AddInList) {
            auto* item = new QListWidgetItem(ToQ(addIn->Label), lstAddIns);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(addIn->Enabled ? Qt::Checked : Qt::Unchecked);
        }
    }
    lblDescription->clear();
    filling_ = false;
    // Comes after the description is cleared, as the signal it sends fills that label for row 0.
    if (lstAddIns->count() > 0) lstAddIns->setCurrentRow(0);
}

void frmAddIns::lstAddIns_Click(int row) {
    if (!AddInList) return;
    // Rows count from 0 and the list's positions from 1, so row 0 asks for item 1. A null result
    // leaves the description as it is.
    if (CAddIns* addIn = AddInList->Item(int32_t(row + 1))) lblDescription->setText(ToQ(addIn->Description));
}

void frmAddIns::lstAddIns_ItemCheck(QListWidgetItem* item) {
    if (filling_ || !AddInList || lstAddIns->count() == 0) return;
    // Found by its label and not by its row, so labels must be unique and must survive the
    // conversion to Qt text and back.
    if (CAddIns* addIn = AddInList->Item(FromQ(item->text())))
        addIn->Enabled = item->checkState() == Qt::Checked;
}

void frmAddIns::cmdOK_Click() {
    SaveAddIns();
    // There may be no main window; the list is then saved and the dialog closed all the same.
    if (MDIMain* main = MainWindow()) main->UpdateAddInMenu();
    accept();
}

void frmAddIns::cmdCancel_Click() {
    reject();
}

}  // namespace pelmo
