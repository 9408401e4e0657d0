/*
 * Edits two shared bit masks, one for nodes and one for links, through a single checkable list.
 * The constructor remembers the masks it finds. Picking an element kind refills the list from the
 * quantity names and then ticks it from that kind's mask, and a tick by the user goes back into
 * the same mask at once. OK writes the masks to the settings file and Cancel restores the
 * remembered ones. The filling_ flag separates ticks set by code from ticks set by the user.
 */
#include "tables/qt/table_options_form.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "map/map_logic.h"
#include "model/local_cfg.h"
#include "model/run_errors.h"
#include "platform/profile.h"
#include "platform/qt/combo_control.h"
#include "platform/qt/qtext.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "tables/result_tables.h"

namespace pelmo {

frmTableOptions::frmTableOptions(QWidget* parent) : QDialog(parent) {
    setObjectName("frmTableOptions");
    // The dialog's own design texts, the same in every language.
    setWindowTitle(ToQ(Str(2758)));
    auto* layout = new QVBoxLayout(this);
    auto* kind = new QHBoxLayout;
    Label1 = new QLabel(ToQ(Str(2759)), this);
    Label1->setObjectName("Label1");
    cboElemType = new ComboControl(this);
    cboElemType->setObjectName("cboElemType");
    kind->addWidget(Label1);
    kind->addWidget(cboElemType, 1);
    layout->addLayout(kind);
    fraViewColumns = new QGroupBox(ToQ(Str(2760)), this);
    fraViewColumns->setObjectName("fraViewColumns");
    auto* frame = new QVBoxLayout(fraViewColumns);
    lstColumns = new QListWidget(fraViewColumns);
    lstColumns->setObjectName("lstColumns");
    frame->addWidget(lstColumns);
    layout->addWidget(fraViewColumns, 1);
    auto* buttons = new QHBoxLayout;
    cmdOK = new QPushButton(ToQ(Str(10)), this);
    cmdOK->setObjectName("cmdOK");
    cmdCancel = new QPushButton(ToQ(Str(3)), this);
    cmdCancel->setObjectName("cmdCancel");
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons);
    resize(280, 380);

    // The handler is in place before the list gets its index below, so that a click raised by that
    // selection fills the column list.
    cboElemType->Click = [this] { cboElemType_Click(); };
    connect(lstColumns, &QListWidget::itemChanged, this,
            [this](QListWidgetItem* item) { lstColumns_ItemCheck(lstColumns->row(item)); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });

    EnsureQuantityLists();
    // Taken before the clamping below, so that Cancel also gives back a negative mask exactly as
    // it was.
    foundNodeColumns_ = TableNodeColumns;
    foundLinkColumns_ = TableLinkColumns;
    // A negative mask shows no column at all; the ticks start from that.
    if (TableNodeColumns < 0) TableNodeColumns = 0;
    if (TableLinkColumns < 0) TableLinkColumns = 0;
    cboElemType->AddItem(Str(283));
    cboElemType->AddItem(Str(284));
    cboElemType->SetListIndex(0);
}

void frmTableOptions::cboElemType_Click() {
    // Changing an item's flags raises itemChanged too. Without filling_ the handler would read the
    // still unticked items and clear their bits in the mask.
    filling_ = true;
    lstColumns->clear();
    if (cboElemType->ListIndex() == 0) {
        // Entry 0 of the node list is skipped, while the link list is used from its first entry;
        // either way list item i stands for column i + 1.
        for (std::size_t i = 1; i < NodeVarList.size(); ++i) lstColumns->addItem(ToQ(NodeVarList[i]));
    } else {
        for (const std::string& entry : LinkVarList2) lstColumns->addItem(ToQ(entry));
    }
    for (int i = 0; i < lstColumns->count(); ++i)
        lstColumns->item(i)->setFlags(lstColumns->item(i)->flags() | Qt::ItemIsUserCheckable);
    filling_ = false;
    FillColumnList();
}

void frmTableOptions::FillColumnList() {
    filling_ = true;
    const int32_t mask = cboElemType->ListIndex() == 0 ? TableNodeColumns : TableLinkColumns;
    for (int i = 0; i < lstColumns->count(); ++i)
        lstColumns->item(i)->setCheckState(ColumnShown(mask, i + 1) ? Qt::Checked : Qt::Unchecked);
    filling_ = false;
}

void frmTableOptions::lstColumns_ItemCheck(int32_t item) {
    // Item 30 is the last with a bit of its own: bit 31 is the sign, and setting it would make the
    // mask negative, which shows no column.
    if (filling_ || item < 0 || item > 30) return;
    int32_t& mask = cboElemType->ListIndex() == 0 ? TableNodeColumns : TableLinkColumns;
    // Item 3 gives 8: ticking it turns a mask of 5 into 13, and unticking it gives 5 again.
    const int32_t bit = int32_t(1u << item);
    if (lstColumns->item(item)->checkState() == Qt::Checked)
        mask |= bit;
    else
        mask &= ~bit;
}

void frmTableOptions::SaveColumnSettings() {
    // The settings as they were before this OK stay beside them (pelmo.cfg.BAK).
    const profile::BackupScope kept(GetLocalAppDir());
    // The masks stay in effect for this session; the file could not keep them.
    if (const std::string failure = SaveTableColumnMasks(); !failure.empty()) {
        Beep();
        MsgBox(failure, vbExclamation, Str(2750));
    }
}

void frmTableOptions::cmdOK_Click() {
    // The dialog closes even when saving failed; the message has been shown by then.
    SaveColumnSettings();
    accept();
}

void frmTableOptions::cmdCancel_Click() {
    reject();
}

void frmTableOptions::reject() {
    // Cancel leaves every table as it was.
    TableNodeColumns = foundNodeColumns_;
    TableLinkColumns = foundLinkColumns_;
    QDialog::reject();
}

}  // namespace pelmo
