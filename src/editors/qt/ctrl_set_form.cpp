// The control-rule editor's window: its grid of rules, the periodic options, the rule
// builder and its preview, and OK.
#include "editors/qt/ctrl_set_form.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdint>

#include "editors/grid_refusals.h"
#include "editors/qt/editor_widgets.h"
#include "editors/qt/element_name_list.h"
#include "files/project.h"
#include "mapedit/control_rule_pick.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/fixed_string.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "model/qt/window_utils.h"
#include "model/window_utils_logic.h"
#include "platform/qt/combo_control.h"
#include "platform/qt/key_press.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qtext.h"
#include "platform/qt/spread_grid.h"
#include "platform/qt/text_paste.h"
#include "platform/qt/units.h"
#include "platform/shown_text.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/qt/mdi_main.h"

namespace pelmo {

namespace {

constexpr int32_t kYellow = 0x00FFFF;  // RGB(255, 255, 0), red in the low byte
// The three bytes are equal, so this colour reads the same whichever end red is on.
constexpr int32_t kGrey = 0xDCDCDC;
constexpr int32_t kExtraRows = 12;
// ValidateAllControls gives this for a refused rule and for a comment without a rule alike; 0
// means that the grid may be stored.
constexpr int32_t kValidationFailed = 1223;
// The most rules the controls file's reader takes.
constexpr int32_t kMaxRuleRows = INT16_MAX;

// There is one editor at a time. The pointer turns null by itself when the dialog is deleted,
// which is why it can be tested again after a modal run.
QPointer<CtrlSetForm> theForm;

// A pick the closed editor waited for would otherwise take the map's next click.
void EndRulePick() {
    ControlRuleNodePick = ControlRuleLinkPick = false;
    // -1 stands for no box; a waiting pick has 0 for the first element's box or 1 for the
    // condition's.
    ControlRulePickTarget = -1;
}

// The items keep the order given, and the order counts: FillUnitsCombo tells a kind by whether
// entry 0 of its list is chosen.
ComboControl* NewCombo(QWidget* parent, const char* name, int32_t style,
                       std::initializer_list<const char*> items = {}) {
    auto* box = new ComboControl(parent, style);
    box->setObjectName(name);
    for (const char* item : items) box->AddItem(item);
    return box;
}

// Replaces the whole list and chooses nothing; the caller selects an entry afterwards.
void FillList(ComboControl& box, const std::vector<std::string>& items) {
    box.Clear();
    for (const std::string& item : items) box.AddItem(item);
}

// Shows the editor modally; it is closed afterwards unless it hid itself for a map pick.
void RunForm() {
    if (!theForm) return;
    ExecModal(theForm);
    // The modal run also ends when cmdSelect_Click hides the dialog. That form must live on with
    // its unsaved grid until the pick is delivered, so it is deleted only when no pick is pending.
    // The pointer is tested again because the form may have been deleted during the run.
    if (theForm && !theForm->PickPending()) delete theForm.data();
}

}  // namespace

// The order matters. The controls exist before anything fills them, the grid is filled before its
// handlers are connected so that loading the rules does not run them, and the builder's presets
// come after its handlers are set because they rely on these to fill the dependent boxes.
CtrlSetForm::CtrlSetForm(QWidget* parent) : QDialog(parent) {
    setObjectName("CtrlSetForm");
    SetTag(this, "67");
    Ui().SetMousePointer(vbHourglass);
    BuildControls();
    NameBuilderBoxes();
    FillRuleGrid();
    ConnectRuleGrid();

    chkPeriodCtrl->setChecked(PeriodControl == 1);
    // The check boxes are connected by clicked, which setChecked does not emit, so the second box
    // is enabled or disabled here by hand as chkPeriodCtrl_Click does it later.
    chkSkipNull->setEnabled(PeriodControl == 1);
    chkSkipNull->setChecked(SkipNullPeriods == 1);

    // Presets of the builder; each selection fills what depends on it.
    cboItemType[0]->SetText("LINK");
    cboItemType[1]->SetText("LINK");
    cboValue1->SetListIndex(cboValue1->FindExact("OPEN"));
    cboIfAt->SetText("IF");
    cboBelowAbove->SetText("ABOVE");
    ApplyResourceCaptions(this);
    // Wide enough for both columns without scrolling.
    int gridWidth = 2 * Grid1->frameWidth() + Grid1->verticalScrollBar()->sizeHint().width() + 8;
    for (int c = 0; c < 2; ++c) gridWidth += Grid1->horizontalHeader()->sectionSize(c);
    gridWidth += Grid1->verticalHeader()->isVisible() ? Grid1->verticalHeader()->width() : 0;
    const QMargins m = layout()->contentsMargins();
    resize(gridWidth + m.left() + m.right(), 400);
    // Comes after the resize because it keeps the width set there and replaces the height of 400
    // with its own; centring follows once the size is final.
    ShowWizard(false);
    CenterFormOnMonitor(this);
    Ui().SetMousePointer(vbDefault);
}

// The rules grid with its row buttons, the period frame, the builder, OK and Cancel.
void CtrlSetForm::BuildControls() {
    auto* outer = new QVBoxLayout(this);

    Grid1 = new SpreadGrid(this);
    Grid1->setObjectName("Grid1");
    outer->addWidget(Grid1, 1);

    auto* rowButtons = new QHBoxLayout;
    InsertRow = EditorButton(this, "InsertRow", 61);
    RemoveRow = EditorButton(this, "RemoveRow", 66);
    cmdWizard = EditorButton(this, "cmdWizard", 109);
    rowButtons->addWidget(InsertRow);
    rowButtons->addWidget(RemoveRow);
    rowButtons->addStretch(1);
    rowButtons->addWidget(cmdWizard);
    outer->addLayout(rowButtons);

    frmPeriod = new QGroupBox(this);
    frmPeriod->setObjectName("frmPeriod");
    SetTag(frmPeriod, "65");
    auto* period = new QVBoxLayout(frmPeriod);
    chkPeriodCtrl = new QCheckBox(frmPeriod);
    chkPeriodCtrl->setObjectName("chkPeriodCtrl");
    SetTag(chkPeriodCtrl, "64");
    chkSkipNull = new QCheckBox(frmPeriod);
    chkSkipNull->setObjectName("chkSkipNull");
    SetTag(chkSkipNull, "62");
    period->addWidget(chkPeriodCtrl);
    period->addWidget(chkSkipNull);
    outer->addWidget(frmPeriod);

    // Creates fraWizard, so it has to run before the frame is added to the layout.
    BuildBuilder();
    outer->addWidget(fraWizard);

    // OK and Cancel get their buttons here, so the row is made before the connections below use
    // them.
    auto* buttons = NewOkCancelRow(this, OK, Cancel);
    outer->addLayout(buttons);

    connect(InsertRow, &QPushButton::clicked, this, [this] { InsertRow_Click(); });
    connect(RemoveRow, &QPushButton::clicked, this, [this] { RemoveRow_Click(); });
    connect(cmdWizard, &QPushButton::clicked, this, [this] { cmdWizard_Click(); });
    connect(chkPeriodCtrl, &QCheckBox::clicked, this, [this] { chkPeriodCtrl_Click(); });
    connect(OK, &QPushButton::clicked, this, [this] { OK_Click(); });
    connect(Cancel, &QPushButton::clicked, this, [this] { Cancel_Click(); });
}

// The builder's boxes are named in their messages; the example holds one rule.
void CtrlSetForm::NameBuilderBoxes() {
    lblExample->setBuddy(txtExample);
    SetBoxLineLimits(txtExample, 1, int32_t(Fixed60::kWidth));
    // The caption goes on the line edit inside each combo box, as that is the widget that takes
    // the text. lineEdit() is null for a box that cannot be edited, hence the test in the loop.
    for (const auto& [box, caption] : {std::pair<QWidget*, int32_t>{cboItemName[0]->lineEdit(), 2127},
                                       {cboItemName[1]->lineEdit(), 2128},
                                       {cboValue1->lineEdit(), 2129},
                                       {txtValue2, 2130}})
        if (box) SetBoxCaption(box, ToQ(Str(caption)));
}

// The grid: rule text and comment, 12 empty rows below the last rule.
void CtrlSetForm::FillRuleGrid() {
    SpreadGrid& grid = *Grid1;
    grid.SetReDraw(false);
    grid.SetShadowColor(kYellow);
    grid.SetProcessTab(true);
    grid.SetMaxCols(2);
    // An empty rule array may have an upper bound below 0; it then counts as no rules and the grid
    // shows just the extra rows. With 30 rules the grid gets 42 rows.
    const int32_t rules = std::max(0, ControlRules.UBound());
    grid.SetMaxRows(rules + kExtraRows);
    grid.SetCellType(1, -1, 1, -1, GridCellType::Edit(60));
    grid.SetCellType(2, -1, 2, -1, GridCellType::Edit(40));
    grid.SetBackColor(2, -1, 2, -1, kGrey);
    grid.SetForeColor(2, -1, 2, -1, 0);
    grid.SetColWidth(0, 8);
    grid.SetColWidth(1, 60);
    grid.SetColWidth(2, 40);
    grid.SetText(1, 0, Str(1061));
    grid.SetText(2, 0, Str(50));
    grid.SetDisplayRowHeaders(true);
    SetRowHeaders();
    std::string texts, comments;
    // Each text ends in its own "\r", an empty one too, so that comment i lands in the same row as
    // rule i when the two columns are set as blocks.
    for (int32_t i = 1; i <= rules; ++i) {
        texts += ControlRules(i).RuleText.Trimmed() + "\r";
        comments += ControlRules(i).Comment.Trimmed() + "\r";
    }
    SetGridColumnBlock(1, texts);
    SetGridColumnBlock(2, comments);
    // rowOrigins_[r - 1] is the index in ControlRules of the rule that row r showed at the start,
    // 0 for a row inserted since. AddRow and DeleteGridRow keep it in step with the grid. From {1,
    // 2, 3}, an insert at row 2 gives {1, 0, 2, 3}, and removing row 1 then gives {0, 2, 3}. Rows
    // past its end count as 0.
    rowOrigins_.clear();
    for (int32_t i = 1; i <= rules; ++i) rowOrigins_.push_back(i);
    grid.SetReDraw(true);
    grid.SetActiveCell(1, 1);
}

// What the grid does with keys, pastes and edits.
void CtrlSetForm::ConnectRuleGrid() {
    SpreadGrid& grid = *Grid1;
    // What is typed into a rule is upper-cased and a decimal mark becomes the regional one,
    // but for the locale's grouping symbol, which the rule's check reads or refuses as typed;
    // a ";" is refused, as a paste holding one is. A comment keeps what is typed.
    grid.KeyPress = [this](int16_t& key) {
        // Comments pass untouched, and so do keys outside one byte, as the upper-casing below
        // works on a single one-byte character.
        if (Grid1->ActiveCol() != 1 || key <= 0 || key >= 256) return;
        if (key == ';') {
            key = 0;
            Beep();
            // The grid counts its rows from 1 and the Qt model from 0, so the active row less one
            // is the cell under which the tip is shown.
            const QRect cell = Grid1->visualRect(Grid1->model()->index(Grid1->ActiveRow() - 1, 0));
            QToolTip::showText(Grid1->viewport()->mapToGlobal(cell.bottomLeft()), ToQ(RuleCellRefusal(";")),
                               Grid1);
        } else if (key == '.' || key == ',') {
            // A mark stays as typed: the reader tells a decimal mark from grouping.
        } else {
            // The cast through uint8_t keeps characters above 127 positive: byte 0xC9 gives 201,
            // where a signed char would give -55.
            key = int16_t(uint8_t(UCase(std::string(1, char(key)))[0]));
        }
    };
    grid.CellRefusal = [](int32_t col, int32_t, const std::string& text) {
        return col == 1 ? RuleCellRefusal(text) : std::string();
    };
    // A paste may add rules below the last row; the new rows get their numbers.
    TellGridRefusals(grid);
    grid.SetPasteRowLimit(kMaxRuleRows);
    grid.Change = [this](int32_t, int32_t row) {
        // Rows above 99 have an empty header by design; without the limit each change in one of
        // them would renumber the whole grid.
        if (Grid1->Text(0, row).empty() && row <= 99) SetRowHeaders();
    };
    // Handles a changed rule once its edit has ended (mode 0). A refused rule is told and
    // reopened; an accepted one is rewritten in its regional form if that differs. Both follow-ups
    // wait for the event loop, and with this as their context they are dropped if the dialog is
    // destroyed first.
    grid.EditMode = [this](int32_t col, int32_t row, int32_t mode, bool changed) {
        if (mode != 0 || col != 1 || !changed) return;
        int32_t bad = 0;
        const std::string typed = Grid1->Text(1, row);
        if (const clsError refused = CheckControlLine(typed, bad, true); refused.number != 0) {
            MsgBox(RuleRowRefusalText(row, typed, refused), vbOKOnly, AppObject().Name);
            // The editor is still being taken down: edit the cell again once it is gone.
            QTimer::singleShot(0, this, [this, row] { EditCell(1, row); });
        } else if (const std::string kept = RegionalRuleText(typed); kept != typed)
            // The rule as it is kept: a number typed with the other mark in the user's notation.
            QTimer::singleShot(0, this, [this, row, typed, kept] {
                // The cell may have changed before the timer fires; the rewrite applies only to
                // the very text that was checked.
                if (Grid1->Text(1, row) == typed) Grid1->SetText(1, row, kept);
            });
    };
}

// In the paired boxes, index 0 is the element the rule sets and index 1 the element its condition
// looks at. All widgets are created and laid out before the handlers are assigned, because a
// handler reads several boxes at once.
void CtrlSetForm::BuildBuilder() {
    fraWizard = new QGroupBox(this);
    fraWizard->setObjectName("fraWizard");
    SetTag(fraWizard, "118");
    auto* layout = new QGridLayout(fraWizard);
    for (int i = 0; i < 2; ++i) {
        const std::string n = std::to_string(i);
        cboItemType[std::size_t(i)] =
            i == 0 ? NewCombo(fraWizard, "cboItemType0", ComboControl::kDropDownList, {"TANK", "LINK"})
                   : NewCombo(fraWizard, "cboItemType1", ComboControl::kDropDownList, {"NODE", "LINK"});
        cboItemName[std::size_t(i)] =
            NewCombo(fraWizard, ("cboItemName" + n).c_str(), ComboControl::kDropDownCombo);
        nameLists_[std::size_t(i)] = UseElementNameList(*cboItemName[std::size_t(i)]);
        cmdSelect[std::size_t(i)] = new QPushButton("...", fraWizard);
        cmdSelect[std::size_t(i)]->setObjectName(ToQ("cmdSelect" + n));
        // A push button in a dialog is auto-default unless told otherwise, so Enter could press
        // this one and hide the editor for a map pick.
        cmdSelect[std::size_t(i)]->setAutoDefault(false);
        cboItemUnits[std::size_t(i)] =
            NewCombo(fraWizard, ("cboItemUnits" + n).c_str(), ComboControl::kDropDownList);
    }
    cboValue1 = NewCombo(fraWizard, "cboValue1", ComboControl::kDropDownCombo, {"OPEN", "CLOSED"});
    cboIfAt = NewCombo(fraWizard, "cboIfAt", ComboControl::kDropDownList, {"IF", "AT TIME"});
    cboBelowAbove = NewCombo(fraWizard, "cboBelowAbove", ComboControl::kDropDownList, {"ABOVE", "BELOW"});
    txtValue2 = new QLineEdit("0", fraWizard);
    txtValue2->setObjectName("txtValue2");
    lblExample = new QLabel(fraWizard);
    lblExample->setObjectName("lblExample");
    SetTag(lblExample, "119");
    txtExample = new QTextEdit(fraWizard);
    txtExample->setObjectName("txtExample");
    // Pasted text comes in without its own formatting, which leaves the colours and underlines to
    // Render.
    txtExample->setAcceptRichText(false);
    txtExample->setFixedHeight(fontMetrics().height() * 2 + 12);
    // The example is one rule of one line, as its cell takes it: Tab moves on, and a paste
    // or drop that would make it more than a rule's cell holds is refused.
    txtExample->setTabChangesFocus(true);
    SetBoxPasteCheck(txtExample, [](QWidget* box, const QString& pasted) {
        // The limit applies to the whole text as it would stand after the paste, not to the pasted
        // part: 50 characters in the box and 15 added make 65, more than the 60 a rule holds. An
        // empty answer accepts the paste, any other text is the reason for refusing it.
        const std::string after = FromQ(TextAfterPaste(box, pasted));
        const std::string caption = PlainCaption(Str(119));
        if (pasted.contains('\n')) return caption + ": " + Str(2071);
        if (after.size() <= Fixed60::kWidth) return std::string();
        std::string why = Str(2985);
        if (const std::size_t at = why.find("%Rule"); at != std::string::npos)
            why.replace(at, 5, ShownText(after));
        return caption + ": " + why;
    });
    imgWarning = new QLabel(fraWizard);
    imgWarning->setObjectName("imgWarning");
    imgWarning->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16, 16));
    imgWarning->hide();
    cmdInsert = EditorButton(fraWizard, "cmdInsert", 42);

    layout->addWidget(cboItemType[0], 0, 0);
    layout->addWidget(cboItemName[0], 0, 1);
    layout->addWidget(cmdSelect[0], 0, 2);
    layout->addWidget(cboValue1, 0, 3);
    layout->addWidget(cboItemUnits[0], 0, 4);
    layout->addWidget(cboIfAt, 0, 5);
    layout->addWidget(cboItemType[1], 1, 0);
    layout->addWidget(cboItemName[1], 1, 1);
    layout->addWidget(cmdSelect[1], 1, 2);
    layout->addWidget(cboBelowAbove, 1, 3);
    layout->addWidget(txtValue2, 1, 4);
    layout->addWidget(cboItemUnits[1], 1, 5);
    layout->addWidget(lblExample, 2, 0);
    layout->addWidget(txtExample, 3, 0, 1, 5);
    layout->addWidget(imgWarning, 3, 5, Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(cmdInsert, 4, 5);
    layout->setColumnStretch(1, 1);

    for (int i = 0; i < 2; ++i) {
        cboItemType[std::size_t(i)]->Click = [this, i] { cboItemType_Click(i); };
        // Runs for a name picked and for a name typed. The units come first, since a link's unit
        // can depend on which link it is and the example reads the unit box.
        auto names = [this] {
            FillUnitsCombo();
            BuildExampleRule();
        };
        cboItemName[std::size_t(i)]->Click = names;
        cboItemName[std::size_t(i)]->Change = names;
        cboItemUnits[std::size_t(i)]->Click = [this] { BuildExampleRule(); };
        connect(cmdSelect[std::size_t(i)], &QPushButton::clicked, this, [this, i] { cmdSelect_Click(i); });
    }
    cboIfAt->Click = [this] { cboIfAt_Click(); };
    // A setting picked from the list has no unit; a typed value shows it.
    auto setting = [this] {
        // The setting counts as picked while an entry is selected and the text still equals it.
        // "OPEN" chosen from the list hides the unit; typing 50 over it shows the unit, disabled,
        // so that it can be read but not changed.
        const int32_t index = cboValue1->ListIndex();
        const bool picked = index >= 0 && cboValue1->Text() == cboValue1->List(index);
        cboItemUnits[0]->setEnabled(picked);
        cboItemUnits[0]->setVisible(!picked);
        BuildExampleRule();
    };
    cboValue1->Click = setting;
    cboValue1->Change = setting;
    cboBelowAbove->Click = [this] { BuildExampleRule(); };
    connect(txtValue2, &QLineEdit::textChanged, this, [this] { BuildExampleRule(); });
    connect(cmdInsert, &QPushButton::clicked, this, [this] { cmdInsert_Click(); });
    OnKeyDown(txtExample, [this](int16_t& key, int16_t) {
        // Remembers whether the last key down was in these ranges. txtExample_Change checks the
        // rule only if it was, so an edit made with another key stays unchecked until the next key
        // within them.
        typing_ = (key >= 65 && key <= 122) || key == 8 || key == 46 || (key >= 48 && key <= 57);
    });
    connect(txtExample, &QTextEdit::textChanged, this, [this] { txtExample_Change(); });
}

// Fills one column from row 1 down with a "\r"-ended text per row. The grid must have its number
// of rows by then, as MaxRows bounds the block.
void CtrlSetForm::SetGridColumnBlock(int32_t col, const std::string& text) {
    Grid1->SetClip(col, 1, col, Grid1->MaxRows(), text);
}

// Renumbers the whole grid, so it is called after each insert or removal instead of patching
// single headers.
void CtrlSetForm::SetRowHeaders() {
    // Rows beyond 99 carry no number.
    for (int32_t r = 1; r <= Grid1->MaxRows(); ++r) {
        // Row 9 gets string 53 directly followed by 9, row 10 string 54, a space and 10, and row
        // 100 an empty label.
        const std::string label = r > 99   ? std::string()
                                  : r < 10 ? Str(53) + std::to_string(r)
                                           : Str(54) + " " + std::to_string(r);
        Grid1->SetText(0, r, label);
    }
}

// Brings the user back to a refused cell, ready to type.
void CtrlSetForm::EditCell(int32_t col, int32_t row) {
    Grid1->SetActiveCell(col, row);
    Grid1->setFocus();
    // Already in edit mode when the refusal came from leaving the cell.
    for (QLineEdit* editor : Grid1->viewport()->findChildren<QLineEdit*>())
        if (editor->isVisible()) return;
    // Goes through the base class for its edit() that takes just a model index. Model indexes
    // count from 0: column 1, row 5 is index (4, 0).
    static_cast<QAbstractItemView*>(Grid1)->edit(Grid1->model()->index(row - 1, col - 1));
}

// Inserts an empty row at the active one, which moves down together with the rows below it.
void CtrlSetForm::AddRow() {
    SpreadGrid& grid = *Grid1;
    const int32_t row = std::max(1, grid.ActiveRow());
    // The count is raised before the insert, so that there is room for the last row to move down.
    grid.SetMaxRows(grid.MaxRows() + 1);
    grid.InsertRow(row);
    // With three origins, an insert at row 2 shifts the later ones, while one at row 5 needs no
    // entry: rows past the end already count as added.
    if (std::size_t(row) <= rowOrigins_.size()) rowOrigins_.insert(rowOrigins_.begin() + (row - 1), 0);
    // The new empty row is the active one.
    grid.SetActiveCell(1, row);
    SetRowHeaders();
}

void CtrlSetForm::InsertRow_Click() {
    AddRow();
    if (Grid1->isVisible()) Grid1->setFocus();
}

void CtrlSetForm::RemoveRow_Click() {
    DeleteGridRow();
}

void CtrlSetForm::DeleteGridRow() {
    if (MsgBox(Str(1060), vbOKCancel + vbExclamation, AppObject().Name) != vbOK) return;
    SpreadGrid& grid = *Grid1;
    int32_t col, row, col2, row2;
    grid.SelectedBlock(col, row, col2, row2);
    int32_t last = grid.ActiveRow();
    // Removes a row from the grid and its origin together; dropping just one would tie the rules
    // below to their neighbours' origins.
    auto deleteRow = [&](int32_t r) {
        grid.DeleteRow(r);
        if (std::size_t(r) <= rowOrigins_.size()) rowOrigins_.erase(rowOrigins_.begin() + (r - 1));
    };
    // A selection of several rows is removed as a block, otherwise the active row goes alone.
    if (row2 > row && row >= 1) {
        // Goes from the bottom up so that the numbers still to be removed stay right. For rows 3
        // to 5, going down instead would take the rows that were 3, 5 and 7.
        for (int32_t r = row2; r >= row; --r) deleteRow(r);
        last = row;
    } else if (last >= 1) {
        deleteRow(last);
    }
    SetRowHeaders();
    // The active cell lands where the removed rows were, never above row 1.
    grid.SetActiveCell(1, std::max(1, last));
    if (grid.isVisible()) grid.setFocus();
}

void CtrlSetForm::chkPeriodCtrl_Click() {
    // Only the enabling changes. The tick itself stays, and OK_Click stores it as it stands.
    chkSkipNull->setEnabled(chkPeriodCtrl->isChecked());
}

// Checks the rows from the top and stops at the first refused one, so the user gets one message
// and is put into that cell. Nothing is written to the model here; OK_Click stores only after a
// result of 0.
int32_t CtrlSetForm::ValidateAllControls() {
    SetProgressVisible(true, Str(58));
    Ui().SetMousePointer(vbHourglass);
    int32_t result = 0;
    const int32_t rows = Grid1->MaxRows();
    int32_t failed = 0;
    clsError refused;
    for (int32_t r = 1; r <= rows; ++r) {
        SetProgressValue(r, rows);
        int32_t bad = 0;
        refused = CheckControlLine(Grid1->Text(1, r), bad, true);
        if (refused.number != 0) {
            result = kValidationFailed;
            failed = r;
            break;
        }
    }
    // The progress bar and the hourglass are taken away before any message, which would otherwise
    // wait for the user beneath them.
    SetProgressVisible(false, "");
    Ui().SetMousePointer(vbDefault);
    if (failed != 0)
        MsgBox(RuleRowRefusalText(failed, Grid1->Text(1, failed), refused), vbOKOnly, AppObject().Name);
    if (failed != 0) EditCell(1, failed);
    // The comments are looked at only when all rules have passed, so that a second message does
    // not follow the first.
    if (failed != 0) return result;
    // A comment is kept with its rule: one on a row without a rule would be lost at OK.
    for (int32_t r = 1; r <= rows; ++r) {
        if (!Grid1->Text(1, r).empty() || Grid1->Text(2, r).empty()) continue;
        MsgBox(StrPlaced(2125, {{"%Row", std::to_string(r)},
                                {"%Column", PlainCaption(Str(50))},
                                {"%Comment", ShownText(Grid1->Text(2, r))}}),
               vbExclamation, AppObject().Name);
        EditCell(2, r);
        return kValidationFailed;
    }
    return result;
}

// Hands over each grid row, empty ones included, with the index of the rule it came from. Expects
// that ValidateAllControls has accepted the grid.
void CtrlSetForm::SaveControlsFromGrid() {
    std::vector<RuleRow> rows;
    for (int32_t r = 1; r <= Grid1->MaxRows(); ++r)
        rows.push_back({Grid1->Text(1, r), Grid1->Text(2, r),
                        std::size_t(r) <= rowOrigins_.size() ? rowOrigins_[std::size_t(r - 1)] : 0});
    StoreControlRows(rows);
}

void CtrlSetForm::OK_Click() {
    // A rule still being edited counts as typed: one the cell refuses refuses OK.
    if (!Grid1->ConfirmEdits()) return;
    // Up to this point nothing in the model has changed, so a refusal leaves the rules and both
    // period options as they were.
    if (ValidateAllControls() == kValidationFailed) return;
    SaveControlsFromGrid();
    PeriodControl = chkPeriodCtrl->isChecked() ? 1 : 0;
    SkipNullPeriods = chkSkipNull->isChecked() ? 1 : 0;
    std::vector<std::string> texts;
    // The last control time is taken from the texts in the grid, without the empty rows, as they
    // were just stored.
    for (int32_t r = 1; r <= Grid1->MaxRows(); ++r)
        if (!Grid1->Text(1, r).empty()) texts.push_back(Grid1->Text(1, r));
    LastControlTime = LargestRuleTime(texts);
    ProjectModified = true;
    Ui().SetMousePointer(vbDefault);
    SetStatusText(Str(1440), 0);
    DialogCancelled = false;
    // Must be cleared before the dialog closes: RunForm deletes the form only when no pick is
    // pending.
    pickPending_ = false;
    EndRulePick();
    accept();
}

void CtrlSetForm::Cancel_Click() {
    DialogCancelled = true;
    pickPending_ = false;
    EndRulePick();
    // Calls the base class by name. A plain reject() would reach the override below, which calls
    // this method again without end.
    QDialog::reject();
}

// Qt sends Escape and the window's close button through reject(), so both end the editor as Cancel
// does, with a waiting pick dropped too.
void CtrlSetForm::reject() {
    Cancel_Click();
}

void CtrlSetForm::ShowWizard() {
    // Toggles the builder. isHidden() tells whether the frame itself was hidden, whereas
    // isVisible() would also be false whenever the dialog is not on screen.
    ShowWizard(fraWizard->isHidden());
}

void CtrlSetForm::ShowWizard(bool show) {
    fraWizard->setVisible(show);
    // The heights are in twips, 1440 to the inch. At 96 pixels per inch a pixel is 15 twips, which
    // makes 553 pixels with the builder and 370 without.
    const double twips = show ? 8295 : 5550;
    const int height = int(twips / TwipsPerPixelY(this));
    // Makes the layout take in the frame just shown or hidden; the minimum height used in the next
    // line would otherwise be the old one.
    layout()->activate();
    resize(width(), std::max(height, minimumSizeHint().height()));
}

// ---- The builder

void CtrlSetForm::cboItemType_Click(int i) {
    ComboControl& names = *cboItemName[std::size_t(i)];
    // What was typed or chosen for the kind left comes back when it is chosen again.
    const std::string left = std::to_string(i) + shownKind_[std::size_t(i)];
    // shownKind_ still holds the kind being left, as it is updated only after these saves. Leaving
    // LINK in the first box stores its texts under "0LINK/name" and "0LINK/value".
    typedForKind_[left + "/name"] = names.currentText();
    if (i == 0) typedForKind_[left + "/value"] = cboValue1->currentText();
    shownKind_[std::size_t(i)] = cboItemType[std::size_t(i)]->Text();
    // The setting belongs to the first element, whose kind the condition's does not change.
    const QString setting = cboValue1->currentText();
    ElementNameList::Kind kind = ElementNameList::Kind::kTanks;
    // A tank takes a number as its setting and only a rule at a time, so IF / AT TIME is fixed. A
    // link takes OPEN, CLOSED or a typed value and may have either form of rule.
    if (cboItemType[0]->Text() == "TANK") {
        cboValue1->Clear();
        cboValue1->SetText("0");
        FillList(*cboItemUnits[0], {"mwk"});
        cboItemUnits[0]->SetListIndex(0);
        cboIfAt->SetText("AT TIME");
        cboIfAt->setEnabled(false);
    } else {
        FillList(*cboValue1, {"OPEN", "CLOSED"});
        // Clearing the selection first makes entry 0 a new selection even if the list already
        // stood on it.
        cboValue1->SetListIndex(-1);
        cboValue1->SetListIndex(0);
        cboIfAt->SetText("IF");
        cboIfAt->setEnabled(true);
        kind = cboItemType[std::size_t(i)]->Text() == "LINK" ? ElementNameList::Kind::kLinks
                                                             : ElementNameList::Kind::kNodes;
    }
    {
        // The list is read from the network as it is shown; the first name stands chosen.
        const QSignalBlocker quiet(names);
        nameLists_[std::size_t(i)]->Show(kind);
        names.SetListIndex(-1);
        names.setEditText(QString());
    }
    // Outside the blocker's scope, so this one selection is signalled, and not each step of
    // refilling the list.
    names.SetListIndex(0);
    const std::string chosen = std::to_string(i) + shownKind_[std::size_t(i)];
    // What was typed earlier for this kind wins over the first name of the list.
    if (const auto typed = typedForKind_.find(chosen + "/name"); typed != typedForKind_.end())
        names.setEditText(typed->second);
    if (const auto typed = typedForKind_.find(chosen + "/value"); i == 0 && typed != typedForKind_.end())
        cboValue1->setEditText(typed->second);
    // The branch above has reset the setting even though only the condition's kind changed. A
    // typed 50 would now read OPEN without this.
    if (i == 1) cboValue1->setEditText(setting);
    FillUnitsCombo();
    BuildExampleRule();
}

// For AT TIME the condition's element and comparison disappear. txtValue2 and the second unit box
// stay, as they then hold the time and its unit.
void CtrlSetForm::cboIfAt_Click() {
    const bool condition = cboIfAt->Text() == "IF";
    for (QWidget* w : {static_cast<QWidget*>(cboItemType[1]), static_cast<QWidget*>(cboItemName[1]),
                       static_cast<QWidget*>(cboBelowAbove), static_cast<QWidget*>(cmdSelect[1])})
        w->setVisible(condition);
    FillUnitsCombo();
    BuildExampleRule();
}

void CtrlSetForm::FillUnitsCombo() {
    // A time rule lets the user choose the unit, starting at HOURS. The first unit box is left
    // alone here, so the unit cboItemType_Click gave a tank stays.
    if (cboIfAt->Text() == "AT TIME") {
        FillList(*cboItemUnits[1], TimeRuleUnits());
        cboItemUnits[1]->SetListIndex(cboItemUnits[1]->FindExact("HOURS"));
        cboItemUnits[1]->setEnabled(true);
        return;
    }
    for (std::size_t i = 0; i < 2; ++i) {
        ComboControl& units = *cboItemUnits[i];
        // A typed name counts like the same name chosen from the list.
        const bool link = cboItemType[i]->Text() == "LINK";
        // Entry 0 is TANK in the first box and NODE in the second. The link index matters for
        // links alone; the others pass 0.
        FillList(units, ConditionUnits(cboItemType[i]->ListIndex() == 0, link,
                                       link ? FindLinkIndex(cboItemName[i]->Text()) : 0));
        // The unit follows from the element, so it is shown but cannot be changed. An empty list
        // is left without a selection.
        if (units.ListCount() > 0) {
            units.SetListIndex(0);
            units.setEnabled(false);
        }
    }
}

// Composes the example anew from the boxes, which replaces whatever was typed into it. It leaves
// at once while the builder's boxes are not all made yet.
void CtrlSetForm::BuildExampleRule() {
    if (!cboIfAt || !txtExample) return;
    RuleBuilderState s;
    s.itemType0 = cboItemType[0]->Text();
    s.itemName0 = cboItemName[0]->Text();
    s.value1 = cboValue1->Text();
    s.ifRule = cboIfAt->Text() == "IF";
    s.itemType1 = cboItemType[1]->Text();
    s.itemName1 = cboItemName[1]->Text();
    s.belowAbove = cboBelowAbove->Text();
    s.value2 = FromQ(txtValue2->text());
    s.unit1 = cboItemUnits[1]->Text();
    const RulePreview p = ComposeRulePreview(s);
    Render(p);
    imgWarning->setVisible(p.warning);
}

void CtrlSetForm::Render(const RulePreview& preview) {
    previewSpans_ = preview.spans;
    // Clearing and inserting both emit textChanged; the flag keeps txtExample_Change from checking
    // and rendering half a rule.
    rendering_ = true;
    txtExample->clear();
    QTextCursor cursor(txtExample->document());
    QTextCharFormat current;
    for (const RuleSpan& s : preview.spans) {
        QTextCharFormat f;
        if (s.restyle) {
            f.setForeground(s.style == RuleStyle::kKeyword ? QColor(0, 0, 128)
                                                           : palette().color(QPalette::Text));
            if (s.style == RuleStyle::kBad) {
                f.setUnderlineStyle(QTextCharFormat::WaveUnderline);
                f.setUnderlineColor(Qt::red);
            }
            current = f;
        } else {
            // A span without a style of its own goes on in the colour of the last styled one but
            // drops its wavy underline, so the mark stays under the bad word alone.
            f = current;
            f.setUnderlineStyle(QTextCharFormat::NoUnderline);
        }
        cursor.insertText(ToQ(s.text), f);
    }
    rendering_ = false;
}

// The text without its formatting; a line end typed into the box comes out as "\n".
std::string CtrlSetForm::PreviewPlainText() const {
    return FromQ(txtExample->toPlainText());
}

// Writes the typed text back with the outcome of its check shown in it. Rendering clears the box,
// so a caller that wants the caret kept must restore it.
void CtrlSetForm::ShowRuleRtf(int32_t badWord, const clsError& result) {
    const RulePreview p = TypedRulePreview(PreviewPlainText(), badWord, result);
    Render(p);
    imgWarning->setVisible(p.warning);
    imgWarning->setToolTip(ToQ(p.tip));
}

void CtrlSetForm::txtExample_Change() {
    // Reacts to the user's typing alone: not to Render, not to changes after other keys, and not
    // while the window is hidden.
    if (rendering_ || !typing_ || !isVisible()) return;
    const int caret = txtExample->textCursor().position();
    int32_t bad = 0;
    const clsError result = CheckControlLine(PreviewPlainText(), bad, true);
    ShowRuleRtf(bad, result);
    if (result.number != 0) txtExample->setFocus();
    QTextCursor cursor = txtExample->textCursor();
    // The rendered text may be shorter than the typed one, and a caret must lie within it:
    // position 25 in a text of 23 characters becomes 23.
    cursor.setPosition(std::min(caret, int(txtExample->toPlainText().size())));
    txtExample->setTextCursor(cursor);
}

// The rule must pass three tests in turn, the rule check, the length and the cell's own refusal,
// before a row is added. A refusal thus leaves no empty row in the grid and puts the focus back on
// the example.
void CtrlSetForm::cmdInsert_Click() {
    int32_t bad = 0;
    const clsError result = CheckControlLine(PreviewPlainText(), bad, true);
    ShowRuleRtf(bad, result);
    if (result.number != 0) {
        txtExample->setFocus();
        return;
    }
    // The rule cell and the stored rule hold 60 characters: a longer rule would be cut and
    // could say something else.
    const std::string rule = PreviewPlainText();
    if (rule.size() > Fixed60::kWidth) {
        std::string tip = Str(2985);
        if (const std::size_t at = tip.find("%Rule"); at != std::string::npos)
            tip.replace(at, 5, ShownText(rule));
        imgWarning->setToolTip(ToQ(tip));
        imgWarning->setVisible(true);
        txtExample->setFocus();
        return;
    }
    // The rule goes into its cell as a typed one would, or not at all: a ";" or a line end
    // typed into the example is refused as the cell refuses it.
    const std::string kept = RegionalRuleText(rule);
    if (!Grid1->Fits(1, std::max(1, Grid1->ActiveRow()), kept)) {
        // EditRefused is an optional callback, and calling an empty std::function would throw.
        if (Grid1->EditRefused) Grid1->EditRefused(1, std::max(1, Grid1->ActiveRow()), kept);
        txtExample->setFocus();
        return;
    }
    // With row 3 active, the rule goes into a new row 3, the old one becomes row 4 and is made
    // active again. The next rule then goes into row 4, so rules inserted one after another keep
    // their order.
    AddRow();
    const int32_t row = Grid1->ActiveRow();
    Grid1->SetText(1, row, kept);
    // The row that was active stays active, so the next insert lands below this one.
    Grid1->SetActiveCell(1, row + 1);
}

// ---- Map picks

void CtrlSetForm::cmdSelect_Click(int i) {
    ControlRulePickTarget = i;
    const bool link = UCase(cboItemType[std::size_t(i)]->Text()) == "LINK";
    // Exactly one of the two flags is set, so the map waits for either a link or a node.
    ControlRuleLinkPick = link;
    ControlRuleNodePick = !link;
    // Set before hide(), which ends the modal run: RunForm then reads it to decide whether the
    // form is kept.
    pickPending_ = true;
    SetStatusText(Str(link ? 2784 : 2783), 1);
    hide();
}

void CtrlSetForm::cmdSelect_GotFocus(int i) {
    ComboControl& name = *cboItemName[std::size_t(i)];
    // Takes the element current on the map, provided that its index lies within the network. The
    // flag is dropped once a pick is handled, so calling this again changes nothing.
    if (ControlRuleLinkPick && CurrentLinkIndex >= 1 && CurrentLinkIndex <= LinkCount) {
        name.SetText(CleanString(LinkNames(CurrentLinkIndex), false));
        ControlRuleLinkPick = false;
    } else if (ControlRuleNodePick && CurrentNodeIndex >= 1 && CurrentNodeIndex <= NodeCount) {
        // A node that is no tank is told and leaves the name as it was; the pick is over all the
        // same, and the user has to start it again.
        if (UCase(cboItemType[std::size_t(i)]->Text()) == "TANK" && NodeKinds(CurrentNodeIndex) != kNodeTank)
            MsgBox(Str(69), vbOKOnly);
        else
            name.SetText(CleanString(NodeNames(CurrentNodeIndex), false));
        ControlRuleNodePick = false;
    }
}

void ShowCtrlSetForm() {
    if (ReportSectionFileNotRead(SectionKind::kStf)) return;
    // A form hidden for a pick is used again with its unsaved rows.
    if (!theForm) theForm = new CtrlSetForm(MainWindow());
    ControlRulePickDelivered = [] {
        // A pick can be delivered after the editor is gone or when none was asked for; both are
        // ignored.
        if (!theForm || !theForm->PickPending()) return;
        CtrlSetForm& form = *theForm;
        // A target of -1, left by EndRulePick, becomes 0, so the index into the two boxes is
        // valid.
        const int target = std::clamp(ControlRulePickTarget, 0, 1);
        form.cmdSelect_GotFocus(target);
        form.cmdSelect[std::size_t(target)]->setFocus();
        // The element is taken: while the editor shows it, the status line no longer asks.
        SayWhatWaits();
        // Shows the same form modally again. The pending mark stays set until OK_Click or
        // Cancel_Click clears it, and RunForm deletes the form after that.
        RunForm();
    };
    RunForm();
}

void UnloadCtrlSetForm() {
    // Also ends a form that is hidden for a pick, with its unsaved rows. Deleting a null pointer
    // does nothing, so no open editor is needed.
    delete theForm.data();
    EndRulePick();
}

}  // namespace pelmo
