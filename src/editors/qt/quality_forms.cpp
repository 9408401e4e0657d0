/*
 * Runs three modal dialogs over the model's global water-quality settings: the constructors put
 * the stored values into widgets, the OK handlers check what was typed and write it back, and
 * closing in another way sets DialogCancelled. Choosing the chemical analysis in QuaOptionsForm
 * opens SpreadOptionsForm on top of it before the analysis flag is stored. The checking and
 * storing of chemical settings and patterns is left to the quality_tables functions, which number
 * boxes, rows and columns from 1. ConcFactForm differs in that adding or removing a time step
 * changes the global table at once, so it keeps the opening table for Cancel.
 */
#include "editors/qt/quality_forms.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

#include "editors/grid_refusals.h"
#include "editors/qt/editor_widgets.h"
#include "editors/quality_tables.h"
#include "files/file_keywords.h"
#include "files/project.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/qt/number_rows.h"
#include "model/qt/window_utils.h"
#include "model/window_utils_logic.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qtext.h"
#include "platform/qt/spread_grid.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/qt/mdi_main.h"
#include "shell/shell_state.h"

namespace pelmo {

namespace {

// A caption of 0 or less gives an empty label without a string lookup. The parent owns the label,
// so callers need not delete it.
QLabel* Label(QWidget* parent, const char* name, int32_t caption) {
    auto* l = new QLabel(caption > 0 ? ToQ(Str(caption)) : QString(), parent);
    l->setObjectName(name);
    return l;
}

QLineEdit* Box(QWidget* parent, const char* name, const std::string& text) {
    auto* b = new QLineEdit(ToQ(text), parent);
    b->setObjectName(name);
    return b;
}

// The options' comment box, as a message names it.
std::string CommentCaption() {
    return PlainCaption(Str(191));
}

}  // namespace

// ---- Water quality options

QuaOptionsForm::QuaOptionsForm(QWidget* parent) : QDialog(parent) {
    setObjectName("QuaOptionsForm");
    setWindowTitle(ToQ(Str(544)));
    auto* layout = new QGridLayout(this);
    fraWaterQuality = new QGroupBox(ToQ(Str(546)), this);
    fraWaterQuality->setObjectName("fraWaterQuality");
    auto* options = new QVBoxLayout(fraWaterQuality);
    // In order of option index, which is not the Qualflag: QualflagOfOption maps options 0, 1, 2,
    // 3 to flags 0, 1, 3, 2. The trace is option 2 here and is stored as 3.
    const int32_t captions[] = {5, 403, 545, 543};
    for (int32_t i = 0; i < 4; ++i) {
        auto* b = new QRadioButton(ToQ(Str(captions[i])), fraWaterQuality);
        b->setObjectName(ToQ("Option1_" + std::to_string(i)));
        Option1[std::size_t(i)] = b;
        options->addWidget(b);
        // The signal comes for the button switched off as well as for the one switched on; only
        // the latter counts. It also comes from setChecked below, so the stored choice sets up the
        // node box without a call of its own.
        connect(b, &QRadioButton::toggled, this, [this, i](bool on) {
            if (on) Option1_Click(i);
        });
    }
    layout->addWidget(fraWaterQuality, 0, 0, 1, 2);
    Label2 = Label(this, "Label2", 540);
    NodeBox = new QComboBox(this);
    NodeBox->setObjectName("NodeBox");
    // Typing a name is allowed: OK looks up whatever the box says.
    NodeBox->setEditable(true);
    // Enter on a typed name must not add it to the list: SelectTraceEntry works out an entry's
    // position from the node's index.
    NodeBox->setInsertPolicy(QComboBox::NoInsert);
    Label2->setBuddy(NodeBox);
    layout->addWidget(Label2, 1, 0);
    layout->addWidget(NodeBox, 1, 1);
    Label3 = Label(this, "Label3", 191);
    CommentBox = Box(this, "CommentBox", TrimBlanks(QualityOptionsComment));
    GuardTextBox(CommentBox, CommentCaption(),
                 [](const std::string& text) { return CommentRefusal(CommentCaption(), text); });
    Label3->setBuddy(CommentBox);
    layout->addWidget(Label3, 2, 0);
    layout->addWidget(CommentBox, 2, 1);
    auto* buttons = NewOkCancelRow(this, OK, Cancel);
    layout->addLayout(buttons, 3, 0, 1, 2);
    connect(OK, &QPushButton::clicked, this, [this] { OK_Click(); });
    connect(Cancel, &QPushButton::clicked, this, [this] { Cancel_Click(); });

    // The list starts at the first node after the junctions. With 10 junctions and 13 nodes,
    // entries 0, 1 and 2 are nodes 11, 12 and 13.
    for (int32_t i = JunctionCount + 1; i <= std::min(NodeCount, NodeNames.UBound()); ++i)
        NodeBox->addItem(ToQ(CleanString(NodeNames(i), false)));
    // Disabled before the stored option is checked: checking option 2 enables the box again
    // through Option1_Click. The list must be filled by then, as that call also selects the trace
    // node in it.
    NodeBox->setEnabled(false);
    const int32_t option = OptionOfQualflag(AppObject().Settings().Qualflag);
    // A flag outside 0 .. 3 gives -1 and leaves all four buttons unchecked.
    if (option >= 0) Option1[std::size_t(option)]->setChecked(true);
    CenterFormOnMonitor(this);
}

void QuaOptionsForm::SelectTraceEntry() {
    // The reverse of the filling order: with 10 junctions, node 12 is entry 12 - 1 - 10 = 1. A
    // junction, or index 0 for no node, comes out negative.
    const int32_t position = TraceNodeIndex - 1 - JunctionCount;
    if (position >= 0 && position < NodeBox->count()) {
        NodeBox->setCurrentIndex(position);
        // Selecting the entry already puts its text in the edit field; this replaces it with the
        // text without blanks around it.
        NodeBox->setEditText(NodeBox->itemText(position).trimmed());
    } else if (TraceNodeIndex >= 1) {
        // A source that is not in the list (a junction) still shows by its name.
        NodeBox->setEditText(ToQ(TraceNodeName.Trimmed()));
    }
}

// Coming back to the trace option shows the stored trace node again, in place of a name typed
// before but not yet confirmed with OK. With no node stored, the box keeps the text it has.
void QuaOptionsForm::Option1_Click(int32_t index) {
    NodeBox->setEnabled(index == 2);
    if (index == 2) SelectTraceEntry();
}

int32_t QuaOptionsForm::Selected() const {
    for (int32_t i = 0; i < 4; ++i)
        if (Option1[std::size_t(i)]->isChecked()) return i;
    return -1;
}

void QuaOptionsForm::OK_Click() {
    clsSettings& settings = AppObject().Settings();
    // A comment the file would give back without its first blanks is refused as typed.
    const std::string typed = FromQ(CommentBox->text());
    if (const std::string why = CommentRefusal(CommentCaption(), typed); !why.empty()) {
        MsgBox(why, vbExclamation, AppObject().Name);
        CommentBox->setFocus();
        return;
    }
    const std::string comment = TrimBlanks(typed);
    // Each case writes its flag and the comment itself, so that the trace case can return on a bad
    // node name with the project still as it was.
    switch (Selected()) {
        case 0:
            settings.Qualflag = 0;
            QualityOptionsComment = comment;
            break;
        case 1: {
            // Stored before the chemical dialog is made: its constructor reads this same global
            // into ChemTextCom, and its OK writes it back. Storing it afterwards would overwrite a
            // comment edited there.
            QualityOptionsComment = comment;
            SpreadOptionsForm chemical(this);
            ExecModal(&chemical);
            settings.Qualflag = 1;
            break;
        }
        case 2: {
            // The text counts, not the list's current index, since a name may be typed.
            // FindTraceNode ignores case and searches the junctions too, so a source absent from
            // the list is also accepted.
            const std::string text = FromQ(NodeBox->currentText());
            if (text.empty()) {
                MsgBox(Str(1580), vbQuestion, AppObject().Name);
                if (NodeBox->isVisible()) NodeBox->setFocus();
                return;
            }
            const int32_t node = FindTraceNode(text);
            if (node == 0) {
                MsgBox(Str(1581), vbExclamation, AppObject().Name);
                if (NodeBox->isVisible()) NodeBox->setFocus();
                return;
            }
            // Index and name are kept together: SelectTraceEntry finds a list entry by the index
            // and falls back on the name for a junction.
            TraceNodeIndex = node;
            TraceNodeName = CleanString(NodeNames(node), false);
            settings.Qualflag = 3;
            QualityOptionsComment = comment;
            break;
        }
        case 3:
            settings.Qualflag = 2;
            QualityOptionsComment = comment;
            break;
        // With no button checked, the flag and the comment keep their stored values.
        default:
            break;
    }
    ProjectModified = true;
    // The chemical dialog sets this flag as well, so it is set here, after that dialog has closed.
    DialogCancelled = false;
    accept();
    SetStatusText(Str(1440), 0);
}

void QuaOptionsForm::Cancel_Click() {
    reject();
}

// Cancel_Click, Escape and the close box all end up here, so the flag and the status text are set
// in one place. The base class is called by name, because a plain reject() would call this
// override again.
void QuaOptionsForm::reject() {
    DialogCancelled = true;
    QDialog::reject();
    SetStatusText(Str(1440), 0);
}

// ---- Chemical settings

SpreadOptionsForm::SpreadOptionsForm(QWidget* parent) : QDialog(parent) {
    setObjectName("SpreadOptionsForm");
    setWindowTitle(ToQ(Str(598)));
    auto* outer = new QVBoxLayout(this);
    auto* frame = new QGroupBox(ToQ(Str(596)), this);
    frame->setObjectName("fraWaterQualityOptions");
    outer->addWidget(frame);
    auto* grid = new QGridLayout(frame);
    grid->addWidget(Label(frame, "Label10", 50), 0, 3);
    // Must outlive the rows below, which hold references to its strings rather than strings of
    // their own.
    const ChemicalSettingsText t = CurrentChemicalSettings();
    // One line of the grid: label, value box, unit and comment box. The double pointers let the
    // loop set the form's own members; a unit of 0 leaves the unit column empty, as for the
    // chemical's name.
    struct Row {
        const char *label, *box, *unitName, *comment;
        int32_t caption, unit;
        QLineEdit** value;
        QLineEdit** commentBox;
        const std::string& text;
        const std::string& commentText;
    } rows[] = {
        {"Label1", "ChemText", "", "ChemTextCom", 595, 0, &ChemText, &ChemTextCom, t.name, t.nameComment},
        {"Label2", "GlBulkCoeff", "Label6", "GlBulkCoeffCom", 592, 233, &GlBulkCoeff, &GlBulkCoeffCom, t.bulk,
         t.bulkComment},
        {"Label3", "GlWallCoeff", "WallUnit", "GlWallCoeffCom", 593, 229, &GlWallCoeff, &GlWallCoeffCom,
         t.wall, t.wallComment},
        {"Label4", "DiffCoeff", "DiffUnit", "DCoeffCom", 591, 125, &DiffCoeff, &DCoeffCom, t.diffusion,
         t.diffusionComment},
        {"Label5", "MaxConc", "Label9", "MaxConcCom", 594, 92, &MaxConc, &MaxConcCom, t.limit,
         t.limitComment},
    };
    int32_t line = 1;
    for (const Row& r : rows) {
        QLabel* label = Label(frame, r.label, r.caption);
        *r.value = Box(frame, r.box, r.text);
        label->setBuddy(*r.value);
        *r.commentBox = Box(frame, r.comment, r.commentText);
        grid->addWidget(label, line, 0);
        grid->addWidget(*r.value, line, 1);
        if (r.unit > 0) grid->addWidget(Label(frame, r.unitName, r.unit), line, 2);
        grid->addWidget(*r.commentBox, line, 3);
        ++line;
    }
    // The list copies the pointers, which are null until the loop above has made the boxes.
    // ChemText is left out because it takes a name, not a number.
    for (QLineEdit* box : {GlBulkCoeff, GlWallCoeff, DiffCoeff, MaxConc})
        AttachKeyFilter(box, FilterDecimalKey);
    // The key filters take no Ctrl+V: a paste goes through the reading of every number, each
    // box's against the row of the table of limits the water-quality file is read by.
    GuardNumberBox(GlBulkCoeff, 592, ValueField::kQualityValue);
    GuardNumberBox(GlWallCoeff, 593, ValueField::kQualityValue);
    GuardNumberBox(DiffCoeff, 591, ValueField::kDiffusivity);
    // -99 stands for no limiting potential: the row is checked at OK.
    GuardNumberBox(MaxConc, 594);
    SetNumberRow(MaxConc, ValueField::kLimitingPotential);
    // The name is one word of the analysis line that the file takes for no other analysis.
    GuardTextBox(ChemText, Str(595), [](const std::string& text) { return ChemicalNameRefusal(text); });
    // A pasted comment is checked as OK checks it.
    QLineEdit* const comments[] = {ChemTextCom, GlBulkCoeffCom, GlWallCoeffCom, DCoeffCom, MaxConcCom};
    // Box numbers follow kChemicalComments, and the array above must keep that order: box 3 is
    // GlWallCoeffCom, beside the value with caption 593.
    for (int32_t box = 1; box <= 5; ++box)
        GuardTextBox(comments[box - 1], ChemicalCommentCaption(box),
                     [box](const std::string& text) { return ChemicalCommentRefusal(box, text); });
    auto* buttons = NewOkCancelRow(this, OK, Cancel);
    outer->addLayout(buttons);
    connect(OK, &QPushButton::clicked, this, [this] { OK_Click(); });
    connect(Cancel, &QPushButton::clicked, this, [this] { Cancel_Click(); });
    CenterFormOnMonitor(this);
    SetStatusText(Str(1627), 1);
}

void SpreadOptionsForm::OK_Click() {
    // Filled by position: the five values first, then their five comments. All ten are strings, so
    // two entries swapped here would still compile and end up in each other's settings.
    ChemicalSettingsText t{FromQ(ChemText->text()),       FromQ(GlBulkCoeff->text()),
                           FromQ(GlWallCoeff->text()),    FromQ(DiffCoeff->text()),
                           FromQ(MaxConc->text()),        FromQ(ChemTextCom->text()),
                           FromQ(GlBulkCoeffCom->text()), FromQ(GlWallCoeffCom->text()),
                           FromQ(DCoeffCom->text()),      FromQ(MaxConcCom->text())};
    // A name the water-quality file would read as another analysis is refused as typed.
    if (const std::string why = ChemicalNameRefusal(t.name); !why.empty()) {
        MsgBox(why, vbExclamation, AppObject().Name);
        ChemText->setFocus();
        ChemText->selectAll();
        return;
    }
    // A comment the file would give back without its first blanks is refused as typed.
    if (std::string why; const int32_t box = RefusedChemicalComment(t, why)) {
        // In the order of kChemicalComments; box is 1 .. 5, hence the index one lower.
        QLineEdit* boxes[] = {ChemTextCom, GlBulkCoeffCom, GlWallCoeffCom, DCoeffCom, MaxConcCom};
        MsgBox(why, vbExclamation, AppObject().Name);
        boxes[box - 1]->setFocus();
        return;
    }
    // What does not read as a number is refused where it was typed, never stored as 0.
    if (const int32_t box = RefusedChemicalBox(t); box != 0) {
        // In the order of kChemicalBoxes, without the name: box 3 is DiffCoeff. Empty boxes are
        // not refused, and neither is -99 in MaxConc.
        QLineEdit* boxes[] = {GlBulkCoeff, GlWallCoeff, DiffCoeff, MaxConc};
        MsgBox(ChemicalRefusalText(box, t), vbExclamation, AppObject().Name);
        QLineEdit* refused = boxes[box - 1];
        refused->setFocus();
        refused->selectAll();
        return;
    }
    StoreChemicalSettings(t);
    // StoreChemicalSettings turns a blank coefficient into "0" in t, and the boxes show that. A
    // blank MaxConc is stored as -99 and its text is left alone, so it needs no update.
    GlBulkCoeff->setText(ToQ(t.bulk));
    GlWallCoeff->setText(ToQ(t.wall));
    DiffCoeff->setText(ToQ(t.diffusion));
    DialogCancelled = false;
    accept();
    SetStatusText(Str(1440), 0);
}

void SpreadOptionsForm::Cancel_Click() {
    reject();
}

// The shared way out for the button, Escape and the close box. Nothing has to be put back, since
// the model is written only by StoreChemicalSettings on OK.
void SpreadOptionsForm::reject() {
    DialogCancelled = true;
    QDialog::reject();
    SetStatusText(Str(1440), 0);
}

// ---- Concentration patterns

ConcFactForm::ConcFactForm(QWidget* parent) : QDialog(parent) {
    Ui().SetMousePointer(vbHourglass);
    setObjectName("ConcFactForm");
    setWindowTitle(ToQ(Str(31)));
    auto* layout = new QVBoxLayout(this);
    Label3 = Label(this, "Label3", 32);
    layout->addWidget(Label3);
    Grid1 = new SpreadGrid(this);
    Grid1->setObjectName("Grid1");
    layout->addWidget(Grid1, 1);
    auto* buttons = new QHBoxLayout;
    AddColumn = EditorButton(this, "AddColumn", 34);
    DelColumn = EditorButton(this, "DelColumn", 24);
    OK = EditorButton(this, "OK", 10);
    OK->setDefault(true);
    Cancel = EditorButton(this, "Cancel", 3);
    buttons->addWidget(AddColumn);
    buttons->addWidget(DelColumn);
    buttons->addStretch(1);
    buttons->addWidget(OK);
    buttons->addWidget(Cancel);
    layout->addLayout(buttons);
    connect(AddColumn, &QPushButton::clicked, this, [this] { AddColumn_Click(); });
    connect(DelColumn, &QPushButton::clicked, this, [this] { DelColumn_Click(); });
    connect(OK, &QPushButton::clicked, this, [this] { OK_Click(); });
    connect(Cancel, &QPushButton::clicked, this, [this] { Cancel_Click(); });
    TellGridRefusals(*Grid1);
    // Only the right button, 2, opens the popup menu. The source form and kind are set first, so
    // that they are in place when the menu's handler runs.
    Grid1->MouseDown = [this](int16_t button, int16_t, double, double) {
        if (button != 2) return;
        PopupSourceForm = this;
        PopupSourceKind = "Grid";
        if (MDIMain* main = MainWindow()) main->EditPopup_Click();
    };
    CenterFormOnMonitor(this);

    // The columns are the pattern number in 1, the multipliers in 2 .. steps + 1 and the comment
    // in steps + 2. With 24 steps that makes 26 columns, the comment in column 26.
    const int32_t steps = ConcStepCount();
    // AddColumn_Click and DelColumn_Click resize the global table straight away; Cancel_Click
    // restores it from here.
    valuesAtOpening_ = ConcPatternValues;
    // Needed before the first SetStepColumnType, which builds the cells with it. It is 3 or more:
    // a multiplier shown as 1.2345 asks for 4, up to kMostConcGridDecimals.
    decimals_ = ConcGridDecimals();
    Grid1->SetShadowColor(0x00FFFF);
    Grid1->SetProcessTab(true);
    Grid1->SetColWidth(0, 8);
    Grid1->SetMaxCols(steps + 2);
    // One row for each slot of the array, not just for the patterns in use: the rows left blank
    // take new patterns, and StoreConcRows puts row r into slot r.
    Grid1->SetMaxRows(std::max(0, ConcPatternNumbers.UBound()));
    // Every cell that holds a number is a number cell: what is typed or pasted is read as a
    // number and refused with why.
    GridCellType number = RowCell(ValueField::kConcPatternNumber, kWholeCell);
    number.hAlign = kAlignLeft;
    Grid1->SetCellType(1, -1, 1, -1, number);
    for (int32_t c = 2; c <= steps + 1; ++c) SetStepColumnType(c);
    Grid1->SetDisplayRowHeaders(false);
    Grid1->SetText(1, 0, Str(141));
    for (int32_t c = 2; c <= steps + 1; ++c) Grid1->SetText(c, 0, ConcStepHeading(c));
    const int32_t comment = steps + 2;
    Grid1->SetColWidth(comment, 40);
    Grid1->SetText(comment, 0, Str(50));
    Grid1->SetCellType(comment, -1, comment, -1, GridCellType::Edit(80));
    Grid1->SetBackColor(comment, -1, comment, -1, 0xDCDCDC);
    Grid1->SetForeColor(comment, -1, comment, -1, 0);
    // These rows count from 0, while row 0 of the grid holds the headings, hence the + 1 on both
    // indices. Steps beyond a pattern's own length come as empty text.
    const GridRows rows = ConcGridRows();
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            Grid1->SetText(int32_t(c) + 1, int32_t(r) + 1, rows[r][c]);
    resize(760, 420);
    Ui().SetMousePointer(vbDefault);
}

void ConcFactForm::SetStepColumnType(int32_t col) {
    // The multipliers the demand-pattern grid takes.
    GridCellType value = RowCell(ValueField::kPatternValue, decimals_);
    value.hAlign = kAlignLeft;
    Grid1->SetCellType(col, -1, col, -1, value);
}

void ConcFactForm::AddColumn_Click() {
    // The comment is the last column, and the new step takes its place. With 26 columns the grid
    // first grows to 27, then the insertion at 26 moves the comment to 27 and leaves 26 for the
    // step.
    const int32_t comment = Grid1->MaxCols();
    Grid1->SetMaxCols(comment + 1);
    Grid1->InsertCol(comment);
    // Headings are (column - 2) times the time step, so a step of 0 would give every column the
    // same time. With a step of 1, column 26 reads 24.
    if (PatternTimeStep == 0) PatternTimeStep = 1;
    Grid1->SetText(comment, 0, ConcStepHeading(comment));
    SetStepColumnType(comment);
    // Keeps the table as wide as the grid: StoreConcRows writes multipliers up to step MaxCols - 2
    // and does not resize.
    SetConcStepCount(ConcStepCount() + 1);
}

void ConcFactForm::DelColumn_Click() {
    // Two columns are just the number and the comment, with no step left to remove.
    if (Grid1->MaxCols() < 3) return;
    // The last step stands just before the comment: of 26 columns, 25 goes and the comment moves
    // there. Lowering MaxCols then drops the spare column at the end.
    Grid1->DeleteCol(Grid1->MaxCols() - 1);
    Grid1->SetMaxCols(Grid1->MaxCols() - 1);
    SetConcStepCount(ConcStepCount() - 1);
}

void ConcFactForm::OK_Click() {
    // When this fails, the dialog stays open and nothing is read or stored.
    if (!Grid1->ConfirmEdits()) return;
    GridRows rows(std::size_t(Grid1->MaxRows()));
    for (int32_t r = 1; r <= Grid1->MaxRows(); ++r)
        for (int32_t c = 1; c <= Grid1->MaxCols(); ++c)
            rows[std::size_t(r - 1)].push_back(Grid1->HeldText(c, r));
    // Reads and checks all rows before it stores the first, so a refusal leaves the stored
    // patterns unchanged. It has already shown the message; what remains is to go to the cell it
    // names.
    const GridRefusal refused = StoreConcRows(rows, Grid1->MaxCols() - 2);
    if (refused.failed) {
        Grid1->SetActiveCell(refused.col, refused.row);
        Grid1->setFocus();
        return;
    }
    DialogCancelled = false;
    accept();
}

void ConcFactForm::Cancel_Click() {
    // The table as it was, also the multipliers of a column removed meanwhile.
    ConcPatternValues = valuesAtOpening_;
    DialogCancelled = true;
    // Called on the base class: this form's reject() calls Cancel_Click, so going through it would
    // never end.
    QDialog::reject();
}

void ConcFactForm::reject() {
    // Closing the window is Cancel: the table gets back its time steps.
    Cancel_Click();
}

void ShowQuaOptionsForm() {
    if (ReportSectionFileNotRead(SectionKind::kWqi)) return;
    // The form lives only for this call; what OK accepted is in the model's globals, so the result
    // of ExecModal is not needed.
    QuaOptionsForm form(MainWindow());
    ExecModal(&form);
}

void ShowConcFactForm() {
    if (ReportSectionFileNotRead(SectionKind::kWqi)) return;
    ConcFactForm form(MainWindow());
    ExecModal(&form);
}

}  // namespace pelmo
