#include "mapedit/qt/selection_form.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <cmath>

#include "model/conversions.h"
#include "model/model_state.h"
#include "model/qt/window_utils.h"
#include "model/run_errors.h"
#include "platform/clipboard.h"
#include "platform/qt/list_control.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qt_clipboard.h"
#include "platform/qt/qtext.h"
#include "platform/qt/text_paste.h"
#include "platform/qt/units.h"
#include "platform/shown_text.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/qt/mdi_main.h"

namespace pelmo {

namespace {

QRect Twips(const QWidget* w, double left, double top, double width, double height) {
    const double tx = TwipsPerPixelX(w), ty = TwipsPerPixelY(w);
    return QRect(int(std::lround(left / tx)), int(std::lround(top / ty)), int(std::lround(width / tx)),
                 int(std::lround(height / ty)));
}

}  // namespace

frmSelection::frmSelection(QWidget* parent) : QDialog(parent) {
    setObjectName("frmSelection");
    txtLookUpList = new QLineEdit(this);
    txtLookUpList->setObjectName("txtLookUpList");
    cmdSelect = new QPushButton("+/-", this);
    cmdSelect->setObjectName("cmdSelect");
    fplItems = new ListControl(this);
    fplItems->setObjectName("fplItems");
    OK = new QPushButton(this);
    OK->setObjectName("OK");
    Cancel = new QPushButton(this);
    Cancel->setObjectName("Cancel");
    // No default button: Enter in the look-up box toggles the mark of the current item.
    for (QPushButton* b : {cmdSelect, OK, Cancel}) b->setAutoDefault(false);
    txtLookUpList->setGeometry(Twips(this, 120, 120, 2055, 285));
    cmdSelect->setGeometry(Twips(this, 2280, 120, 375, 285));
    fplItems->setGeometry(Twips(this, 120, 480, 2535, 3375));
    OK->setGeometry(Twips(this, 120, 3960, 1215, 375));
    Cancel->setGeometry(Twips(this, 1440, 3960, 1215, 375));
    setFixedSize(Twips(this, 0, 0, 2775, 4455).size());
    mnuPaste = new QMenu(this);
    mnuPaste->setObjectName("mnuPaste");
    mnuPasteItems = mnuPaste->addAction(QString());
    mnuPasteItems->setObjectName("mnuPasteItems");

    connect(OK, &QPushButton::clicked, this, [this] { OK_Click(); });
    connect(Cancel, &QPushButton::clicked, this, [this] { Cancel_Click(); });
    connect(cmdSelect, &QPushButton::clicked, this, [this] { cmdSelect_Click(); });
    connect(txtLookUpList, &QLineEdit::textChanged, this, [this](const QString& t) {
        typedPending_ = !t.trimmed().isEmpty();
        LookUpItem(FromQ(t));
    });
    connect(txtLookUpList, &QLineEdit::returnPressed, this, [this] { cmdSelect_Click(); });
    connect(mnuPasteItems, &QAction::triggered, this, [this] { PasteItems(); });
    // A paste or drop into the look-up box of several names is a paste of names like the
    // list's own.
    SetBoxPasteTaker(txtLookUpList, [this](const QString& pasted) { return PasteIntoLookUp(pasted); });
    fplItems->KeyDown = [this](int16_t& keyCode, int16_t shift) {
        if ((shift == 1 && keyCode == 45) || (shift == 2 && keyCode == 86)) {
            keyCode = 0;
            PasteItems();
        } else if (keyCode == 32) {
            typedPending_ = false;  // the space bar marks the current item by hand
        }
    };
    fplItems->MouseDown = [this](int16_t button, int16_t, double, double) {
        if (button == 2) mnuPaste->popup(QCursor::pos());
        // A click marks by hand: what OK takes is what the list shows marked.
        if (button == 1) typedPending_ = false;
    };

    // Form_Load.
    CenterFormOnMonitor(this);
    ListKind = ListKindOf(SelectionPurpose);
    setWindowTitle(ToQ(Str(SelectionCaptionId(SelectionPurpose))));
    fplItems->SetMultiSelect(SingleChoice(SelectionPurpose) ? ListControl::kSelectSingle
                                                            : ListControl::kSelectSimple);
    SetCaptions();
    fplItems->Clear();
    items_ = SelectionListItems(ListKind);
    for (const std::string& item : items_) fplItems->AddItem(item);
    lookUp_ = std::make_unique<ItemLookUp>(items_);
    fplItems->SetListIndex(-1);
}

frmSelection::~frmSelection() = default;

void frmSelection::SetCaptions() {
    OK->setText(ToQ(Str(10)));
    Cancel->setText(ToQ(Str(3)));
    mnuPasteItems->setText(ToQ(Str(741)));
}

void frmSelection::LookUpItem(const std::string& text) {
    if (fplItems->ListCount() == 0) return;
    const int32_t found = lookUp_->Find(text);
    fplItems->SetListIndex(found >= 0 ? found : 0);
}

void frmSelection::cmdSelect_Click() {
    // A look-up that found nothing marks nothing: the current item is not what was typed.
    const std::string typed = FromQ(txtLookUpList->text());
    if (!typed.empty() && lookUp_->Find(typed) < 0) {
        Beep();
        txtLookUpList->selectAll();
        txtLookUpList->setFocus();
        return;
    }
    typedPending_ = false;
    const int32_t current = fplItems->ListIndex();
    // In a list of one choice the current item is the one chosen: it stays so.
    const bool single = fplItems->MultiSelect() == ListControl::kSelectSingle;
    if (current >= 0) fplItems->SetSelected(current, single || !fplItems->Selected(current));
    txtLookUpList->selectAll();
    txtLookUpList->setFocus();
}

void frmSelection::PasteItems() {
    // A name with a character the files cannot hold is no name of the network: it is told
    // with the character named, not as a "?".
    PasteItems(ClipboardTextNamed());
}

void frmSelection::PasteItems(const std::string& text) {
    typedPending_ = false;
    const PasteMarks marks = MarksOfPaste(*lookUp_, text);
    // Marks already there stay: a paste never takes a mark away.
    for (int32_t at : marks.marked) {
        fplItems->SetSelected(at, true);
        fplItems->SetListIndex(at);
    }
    const std::string refused = PasteRefusalText(marks);
    if (!refused.empty()) MsgBox(refused, vbExclamation, DisplayName());
}

bool frmSelection::PasteIntoLookUp(const QString& pasted) {
    // One name is typed into the box; several are marked as the list's Paste marks them.
    const std::string text = Utf8ToCp1252Named(pasted.toStdString());
    const PastedNames names = SplitPastedNames(text, 2);
    if (names.names.size() + names.more <= 1) return false;
    PasteItems(text);
    return true;
}

bool frmSelection::TakeTypedName() {
    if (!typedPending_) return true;
    const std::string typed = CleanString(FromQ(txtLookUpList->text()), false);
    if (typed.empty()) return true;
    const int32_t at = lookUp_->FindName(typed);
    if (at < 0) {
        std::string text = Str(2240);
        const std::size_t place = text.find("%Name");
        if (place != std::string::npos) text.replace(place, 5, ShownText(typed));
        MsgBox(text, vbExclamation, DisplayName());
        txtLookUpList->selectAll();
        txtLookUpList->setFocus();
        return false;
    }
    fplItems->SetListIndex(at);
    fplItems->SetSelected(at, true);
    typedPending_ = false;
    return true;
}

void frmSelection::OK_Click() {
    // The name in the look-up box, not yet marked by hand, is the one chosen.
    if (!TakeTypedName()) return;
    if (fplItems->ListIndex() < 0) return;
    std::vector<bool> marked(items_.size(), false);
    bool any = false;
    for (std::size_t i = 0; i < items_.size(); ++i) any = (marked[i] = fplItems->Selected(int32_t(i))) || any;
    // A graph of nothing would open nothing without a word.
    if (!any && (SelectionPurpose == 4 || SelectionPurpose == 5)) {
        MsgBox(Str(2241), vbExclamation, DisplayName());
        txtLookUpList->setFocus();
        return;
    }
    ApplySelection(ListKind, items_, marked);
    accept();
}

void frmSelection::Cancel_Click() {
    reject();
}

void frmSelection::reject() {
    // Escape and the window's close box are Cancel: nothing is chosen.
    DialogCancelled = true;
    QDialog::reject();
}

void RunSelectionList(int32_t purpose) {
    SelectionPurpose = purpose;
    frmSelection form(MainWindow());
    ExecModal(&form);
}

}  // namespace pelmo
