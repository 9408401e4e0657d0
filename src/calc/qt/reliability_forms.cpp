/*
 * Drives two dialogs over shared program state and ties them to the menus and the map. The failure
 * list edits a working copy loaded when its window is built; OK stores that copy, while Cancel
 * closes without storing it. Adding an entry hides the window, arms ReliabilityPipePick and waits
 * for the map to deliver CurrentLinkIndex, after which the link is listed and the window returns.
 * The demand table builds SelectionDemandRows once for the selected nodes, then fills or filters
 * its own table and redraws the grid from that. InstallReliabilityWindows has to run first, since
 * the menu commands and map picks reach both dialogs through the handlers it registers.
 */
#include "calc/qt/reliability_forms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "calc/reliability_demand.h"
#include "calc/reliability_supply.h"
#include "editors/qt/editor_widgets.h"
#include "map/map_state.h"
#include "map/qt/map_form.h"
#include "mapedit/map_interaction.h"
#include "mapedit/qt/map_edit_qt.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "model/network_delete.h"
#include "model/qt/number_rows.h"
#include "model/qt/window_utils.h"
#include "model/run_errors.h"
#include "model/sections.h"
#include "model/window_utils_logic.h"
#include "platform/end_guard.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qtext.h"
#include "platform/qt/spread_grid.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/main_logic.h"
#include "shell/menu_state.h"
#include "shell/add_ins.h"
#include "shell/qt/mdi_main.h"
#include "shell/shell_state.h"

namespace pelmo {

namespace {

// The window deletes itself on close, and QPointer then turns null by itself, so a null test tells
// whether a list is open. A plain pointer would be left dangling.
QPointer<frmReliability> g_reliabilityForm;

void SetMapPointer(Qt::CursorShape shape) {
    if (MapForm* map = TheMapForm())
        if (map->Map) map->Map->setCursor(shape);
}

void RedrawMap() {
    if (MapForm* map = TheMapForm()) map->DrawMap();
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The failure list

frmReliability::frmReliability(QWidget* parent) : QDialog(parent) {
    setObjectName("frmReliability");
    // Each opening after a close builds a new window and loads the stored list again, so edits
    // that were not stored do not come back.
    setAttribute(Qt::WA_DeleteOnClose);
    // A tool window over the others, also over the map while it is used for picks.
    setWindowFlags(windowFlags() | Qt::Tool | Qt::WindowStaysOnTopHint);
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    lblPipes = new QLabel(this);
    lblPipes->setObjectName("lblPipes");
    layout->addWidget(lblPipes);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    Frame1 = new QWidget;
    Frame1->setObjectName("Frame1");
    rows_ = new QVBoxLayout(Frame1);
    rows_->setSpacing(3);
    // The stretch has to stay the last item: it takes the spare height, so that a few rows sit
    // together at the top of the frame.
    rows_->addStretch(1);
    scroll->setWidget(Frame1);
    layout->addWidget(scroll, 1);
    // What the list is for and what it is not: a user who picked pipes would otherwise read
    // the percentages as the outcome of their failure.
    lblStudy = new QLabel(this);
    lblStudy->setObjectName("lblStudy");
    lblStudy->setWordWrap(true);
    layout->addWidget(lblStudy);
    auto* buttons = new QHBoxLayout;
    cmdAdd = new QPushButton("+", this);
    cmdAdd->setObjectName("cmdAdd");
    cmdDelete = new QPushButton("--", this);
    cmdDelete->setObjectName("cmdDelete");
    // With auto-default on, a focused + or -- button would take the Enter key away from cmdOK.
    for (QPushButton* b : {cmdAdd, cmdDelete}) {
        b->setAutoDefault(false);
        b->setFixedWidth(36);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    cmdOK = EditorButton(this, "cmdOK", 10);
    cmdCancel = EditorButton(this, "cmdCancel", 3);
    cmdOK->setDefault(true);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons);
    connect(cmdAdd, &QPushButton::clicked, this, [this] { cmdAdd_Click(); });
    connect(cmdDelete, &QPushButton::clicked, this, [this] { cmdDelete_Click(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    resize(300, 420);

    SetCaptions();
    // Loading comes before ShowItems, which makes one row of widgets per entry and needs Frame1
    // and rows_ to exist already.
    list.Load();
    ShowItems();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->availableGeometry();
        // QRect::right() is one less than the true edge, hence the + 1. On an area starting at 0
        // and 1920 wide, right() is 1919, and a 300 wide window goes to x = 1620.
        move(s.right() + 1 - frameGeometry().width(), s.top());
    }
}

void frmReliability::SetCaptions() {
    setWindowTitle(ToQ(Str(977)));
    lblPipes->setText(ToQ(Str(978)));
    lblStudy->setText(ToQ(PercentagesSourceText()));
    cmdOK->setText(ToQ(Str(10)));
    cmdCancel->setText(ToQ(Str(3)));
}

// Appends one pair of widgets, whose index is the same in cboType and txtName. Rows are hidden
// when not needed but not removed, so the index captured by the signal handler stays right for the
// life of the window.
void frmReliability::AddRow() {
    const int32_t r = int32_t(txtName.size());
    auto* row = new QHBoxLayout;
    auto* type = new QComboBox(Frame1);
    type->setObjectName(QString("cboType%1").arg(r));
    type->addItems({"Pipe", "Section"});
    auto* name = new QLineEdit(Frame1);
    name->setObjectName(QString("txtName%1").arg(r));
    name->setReadOnly(true);
    name->installEventFilter(this);
    row->addWidget(type);
    row->addWidget(name, 1);
    // The count includes the closing stretch: with three rows it is 4, so the new row goes in at
    // index 3, just before the stretch.
    rows_->insertLayout(rows_->count() - 1, row);
    cboType.push_back(type);
    txtName.push_back(name);
    // The activated signal comes from a choice by the user and not from setCurrentIndex, so code
    // can set the box without calling this handler again.
    connect(type, qOverload<int>(&QComboBox::activated), this, [this, r](int) { cboType_Click(r); });
}

// Brings the widgets in line with the list after any change to it. Missing rows are made and
// surplus ones hidden for later use: with five rows made and three entries, rows 3 and 4
// disappear.
void frmReliability::ShowItems() {
    Frame1->setUpdatesEnabled(false);
    // Hiding a row that has the focus can move the focus to another name box. The flag keeps
    // eventFilter from taking that for a choice, which would change CurrentRow and the highlight
    // on the map.
    filling_ = true;
    const int32_t n = list.Count();
    while (int32_t(txtName.size()) < n) AddRow();
    for (int32_t r = 0; r < int32_t(txtName.size()); ++r) {
        const bool shown = r < n;
        cboType[std::size_t(r)]->setVisible(shown);
        txtName[std::size_t(r)]->setVisible(shown);
        if (!shown) continue;
        // The list counts its items from 1 and the widgets count from 0, so row r shows item r +
        // 1. ChooseKind and CurrentRow, by contrast, take the widget row as it is.
        txtName[std::size_t(r)]->setText(ToQ(list.TrimmedName(r + 1)));
        cboType[std::size_t(r)]->setCurrentIndex(list.Items(r + 1).IsSection ? 1 : 0);
        // A stored Section that names a closable pipe shows (and is kept) as Pipe.
        cboType_Click(r);
    }
    filling_ = false;
    Frame1->setUpdatesEnabled(true);
}

// Asks the list for the kind chosen in the box, then shows the kind the list settled on, which may
// differ from the request. ShowItems also calls this for each visible row. A row without a name is
// left as it stands.
void frmReliability::cboType_Click(int32_t row) {
    if (row < 0 || row >= list.Count()) return;
    QComboBox* type = cboType[std::size_t(row)];
    if (txtName[std::size_t(row)]->text().trimmed().isEmpty()) return;
    const bool section = list.ChooseKind(row, type->currentIndex() == 1);
    type->setCurrentIndex(section ? 1 : 0);
}

void frmReliability::txtName_Click(int32_t row) {
    // The row becomes current before the link is looked up, so that cmdDelete still acts on it
    // when its name matches no link in the model.
    list.CurrentRow = row;
    const int32_t link = FindLinkIndex(FromQ(txtName[std::size_t(row)]->text()));
    if (link < 1) return;
    // Hilitelink takes no arguments and works from shared state, so the link is set and the node
    // cleared before the call.
    HighlightLinkIndex = link;
    HighlightNodeIndex = 0;
    if (MapEditController* map = TheMapEdit()) map->Hilitelink();
}

// Both events are needed, because a click in a box that already has the focus brings no FocusIn. A
// first click may run txtName_Click twice for the same row, which merely repeats the choice. The
// event itself goes on to the base class.
bool frmReliability::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress)
        for (std::size_t r = 0; r < txtName.size(); ++r)
            if (watched == txtName[r] && !filling_) txtName_Click(int32_t(r));
    return QDialog::eventFilter(watched, event);
}

void frmReliability::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) SetCaptions();
    // Hiding for a pick can report a late activation of this window: only the shown window
    // ends a pick, and then without a link (the map's pick calls Form_Activate itself).
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && isVisible() && ReliabilityPipePick)
        CancelPick();
}

// Undoes the flag, pointer and status text set by cmdAdd_Click, but does not show the window: it
// is either visible already or shown by the caller straight afterwards.
void frmReliability::CancelPick() {
    ReliabilityPipePick = false;
    SetMapPointer(Qt::ArrowCursor);
    SetStatusText(Str(1440), 0);
}

// Arms the flag that Form_Activate tests. The window is hidden and not closed, since closing would
// delete it together with the working copy and its unstored edits.
void frmReliability::cmdAdd_Click() {
    ReliabilityPipePick = true;
    SetStatusText(Str(1285), 1);
    SetMapPointer(Qt::UpArrowCursor);
    hide();
}

void frmReliability::Form_Activate() {
    if (!ReliabilityPipePick) return;
    // Cleared before anything else, so that the activation which follows when the window is shown
    // finds no pick to cancel.
    ReliabilityPipePick = false;
    const int32_t row = list.AddPickedLink(CurrentLinkIndex);
    // A row of 0 or more is the entry found or added; a negative result means the link was not
    // listed, and the rows stay as they were.
    if (row >= 0) {
        // This has to come before txtName is indexed: an added entry has no box until ShowItems
        // makes one.
        ShowItems();
        txtName[std::size_t(row)]->setFocus();
        // Set directly because the window is still hidden when the map delivers a pick, so
        // setFocus does not yet bring the FocusIn event that would set it.
        list.CurrentRow = row;
        SetStatusText(Str(1440), 0);
    } else {
        SetStatusText(Str(2929), 0);
    }
    SetMapPointer(Qt::ArrowCursor);
}

void frmReliability::cmdDelete_Click() {
    // The current row is the one last focused, clicked or picked; the list itself decides what to
    // do when there is none.
    list.DeleteCurrentRow();
    ShowItems();
}

void frmReliability::cmdOK_Click() {
    // A changed list is changed input: the project offers to save it, and File > Save
    // writes it to the BRK file (named after the project when it had none).
    if (list.Store()) ProjectModified = true;
    // Runs whether or not the list changed, so OK can mark the project as modified merely because
    // it received a break file name.
    if (EnsureBrkFileName()) ProjectModified = true;
    close();
}

void frmReliability::cmdCancel_Click() {
    close();
}

frmReliability* TheReliabilityForm() {
    return g_reliabilityForm.data();
}

void ShowReliabilityForm() {
    // A window that is already open, even one hidden for a pick, is used again, which keeps its
    // unstored edits.
    if (!g_reliabilityForm) g_reliabilityForm = new frmReliability(MainWindow());
    // Shown again from the menu while a pick waits: the pick ends with no link.
    if (ReliabilityPipePick) g_reliabilityForm->CancelPick();
    g_reliabilityForm->show();
    g_reliabilityForm->raise();
}

void ReliabilityPickDelivered() {
    frmReliability* form = TheReliabilityForm();
    // The window may have been closed while the pick was armed. The flag and the pointer are then
    // reset here, as no window is left to do it.
    if (!form) {
        ReliabilityPipePick = false;
        SetMapPointer(Qt::ArrowCursor);
        return;
    }
    // The link is taken before the window shows: showing it activates it.
    form->Form_Activate();
    form->show();
    form->raise();
    form->activateWindow();
    // The focus is set again now that the window is visible. After a refused pick CurrentRow still
    // holds its earlier value, so its range is tested before it is used as an index.
    if (form->list.CurrentRow >= 0 && form->list.CurrentRow < int32_t(form->txtName.size()))
        form->txtName[std::size_t(form->list.CurrentRow)]->setFocus();
}

// ---------------------------------------------------------------------------------------
// The demand table

namespace {

// The name column takes any key but those that would make no node name; the others a number.
void FilterNameKey(int16_t& key) {
    static const std::string refused = "\" '<>/\\+=|*,;:.";
    // Codes from 128 up pass unchecked, so accented letters are accepted. A refused key such as
    // ';' beeps and becomes 0, which tells eventFilter to swallow it; 'A' comes through unchanged.
    if (key > 0 && key < 128 && refused.find(char(key)) != std::string::npos) {
        Beep();
        key = 0;
    }
}

}  // namespace

DemandLZform::DemandLZform(QWidget* parent) : QDialog(parent) {
    setObjectName("DemandLZform");
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    lblConversion = new QLabel(this);
    txtConversion = new QLineEdit(this);
    txtConversion->setObjectName("txtConversion");
    txtConversion->setMaximumWidth(90);
    AttachNumericKeyFilter(txtConversion, true, false, false, false);
    GuardRowNumberBox(txtConversion, Str(219), ValueField::kConversionFactor);
    top->addWidget(lblConversion);
    top->addWidget(txtConversion);
    top->addStretch(1);
    layout->addLayout(top);
    DemandGrid = new SpreadGrid(this);
    DemandGrid->setObjectName("DemandGrid");
    // A paste into the shown values says that it changed none of them.
    TellGridRefusals(*DemandGrid);
    layout->addWidget(DemandGrid, 1);
    fraFilter = new QGroupBox(this);
    fraFilter->setObjectName("fraFilter");
    auto* filter = new QHBoxLayout(fraFilter);
    chkFilter = new QCheckBox(fraFilter);
    chkFilter->setObjectName("chkFilter");
    Plist = new QComboBox(fraFilter);
    Plist->setObjectName("Plist");
    Oplist = new QComboBox(fraFilter);
    Oplist->setObjectName("Oplist");
    VText = new QLineEdit(fraFilter);
    VText->setObjectName("VText");
    cmdFilter = new QPushButton(fraFilter);
    cmdFilter->setObjectName("cmdFilter");
    cmdFilter->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    cmdFilter->setAutoDefault(false);
    for (QWidget* w : std::initializer_list<QWidget*>{chkFilter, Plist, Oplist, VText, cmdFilter})
        filter->addWidget(w);
    layout->addWidget(fraFilter);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    OK = EditorButton(this, "OK", 10);
    // Enter in the factor box should refill the table. An auto-default OK would be pressed by the
    // same key and close the dialog.
    OK->setAutoDefault(false);
    bottom->addWidget(OK);
    layout->addLayout(bottom);
    connect(OK, &QPushButton::clicked, this, [this] { OK_Click(); });
    // The toggled signal also fires when code changes the box, so unticking it from the factor
    // handler below restores the full table and disables the filter controls too.
    connect(chkFilter, &QCheckBox::toggled, this, [this](bool on) { EnableFilter(on); });
    connect(cmdFilter, &QPushButton::clicked, this, [this] { cmdFilter_Click(); });
    VText->installEventFilter(this);
    // A paste is checked as a key is: a name or a number, by the column chosen.
    GuardTextBox(VText, Str(709), [this](const std::string& text) {
        // Column 1 holds the node name and columns 2 to 5 hold numbers. An empty result accepts
        // the paste; any other text is the reason for refusing it.
        if (Plist->currentData().toInt() < 2) {
            const std::string chars = FileNameForbiddenChars(text);
            return chars.empty() ? chars : StrFilled(2194, {Str(709), chars});
        }
        const std::string why = NumberPasteRefusal(text, true, true);
        return why.empty() ? why : Str(709) + ": " + why;
    });
    // Enter, or leaving the box, refills the table with the new factor.
    connect(txtConversion, &QLineEdit::editingFinished, this, [this] {
        // FillTable starts again from the unfiltered rows, so a box left ticked would claim a
        // filter that is no longer applied.
        if (chkFilter->isChecked()) chkFilter->setChecked(false);
        // A factor that is no number is told; its column then shows 0.
        float factor = 0;
        std::string why;
        if (!ReadConversionFactor(FromQ(txtConversion->text()), factor, &why))
            MsgBox(why, vbExclamation, DisplayName());
        // FillTable reads the text of the box itself; the factor parsed above serves only to find
        // out whether a message is due.
        FillTable();
    });
    resize(560, 420);
    // Comes last because it fills the widgets made above and draws the grid.
    Form_Load();
}

DemandLZform::~DemandLZform() {
    // The shared rows live as long as the dialog: Form_Load builds them and this releases them.
    // The count goes to 0 first, so it does not promise rows that are being erased.
    SelectionDemandRowCount = 0;
    AtEnd([] {
        SelectionDemandRows.Erase();
        SelectionDemandRows.ReDim(0, 0);
    });
}

void DemandLZform::Form_Load() {
    setWindowTitle(ToQ(Str(980)));
    lblConversion->setText(ToQ(Str(219)));
    chkFilter->setText(ToQ(Str(709)));
    OK->setText(ToQ(Str(10)));
    txtConversion->setText(ToQ(LoadConversionFactor()));
    PlaceRightAsHighAsTheMap(*this);
    // Steps count from 0, so a time bar maximum of 24 means 25 steps. The rows and the factor text
    // must both be in place before EnableFilter below, which fills the table from them.
    BuildDemandRows(SelectedNodes, TimeScrollMaximum() + 1);
    // The operators are added before FillFilterLists, which selects one of them by index.
    for (const char* op : kFilterOperators) Oplist->addItem(op);
    FillFilterLists();
    // Called directly, since a check box that starts unticked sends no signal. This is also what
    // fills the table for the first time.
    EnableFilter(false);
}

void DemandLZform::FillFilterLists() {
    SetStatusText(Str(1649), 1);
    Plist->clear();
    const int ids[] = {1339, 981, 982, 983, 985};
    // Each entry carries its column number, 1 to 5, as data. The filter code reads that number and
    // not the list index, which is one lower.
    for (int c = 1; c <= 5; ++c) Plist->addItem(ToQ(Str(ids[c - 1])), c);
    Plist->setCurrentIndex(0);
    Oplist->setCurrentIndex(FilterOperator);
    VText->setText("0");
    SetStatusText(Str(1440), 0);
}

bool DemandLZform::eventFilter(QObject* watched, QEvent* event) {
    if (watched == VText && event->type() == QEvent::KeyPress) {
        const QString typed = static_cast<QKeyEvent*>(event)->text();
        // Only single printable ASCII characters are checked. Backspace, Enter and other control
        // keys, and keys without text, go on to the box; returning true swallows a refused
        // character.
        if (typed.size() == 1 && typed[0].unicode() >= 32 && typed[0].unicode() < 127) {
            int16_t key = int16_t(typed[0].unicode());
            if (Plist->currentData().toInt() < 2)
                FilterNameKey(key);
            else
                FilterDecimalKey(key);
            if (key == 0) return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void DemandLZform::ShowTable() {
    // The grid counts cells from 1 and keeps row 0 for headings, while the table's vectors count
    // from 0. The totals take one row more than the nodes: 12 nodes give 13 rows, with the totals
    // in row 13.
    const int32_t m = int32_t(table.rows.size());
    DemandGrid->SetReDraw(false);
    DemandGrid->SetMaxRows(0);
    DemandGrid->SetMaxCols(5);
    DemandGrid->SetMaxRows(m + 1);
    DemandGrid->SetCellType(1, 1, 5, m + 1, GridCellType::StaticText());
    for (int32_t c = 1; c <= 5; ++c) {
        DemandGrid->SetText(c, 0, table.headings[std::size_t(c - 1)]);
        for (int32_t r = 1; r <= m; ++r)
            DemandGrid->SetText(c, r, table.rows[std::size_t(r - 1)][std::size_t(c - 1)]);
        DemandGrid->SetText(c, m + 1, table.totals[std::size_t(c - 1)]);
    }
    DemandGrid->SetHAlign(2, 1, 5, m + 1, kAlignRight);
    DemandGrid->SetColWidth(1, 14);
    for (int32_t c = 2; c <= 5; ++c) DemandGrid->SetColWidth(c, 10);
    DemandGrid->SetReDraw(true);
}

// Starts from the shared rows each time, and so also undoes a filter. ComputeTotals, by contrast,
// works on the rows the table holds now.
void DemandLZform::FillTable() {
    table.Fill(SelectionDemandRows, FromQ(txtConversion->text()));
    ShowTable();
}

void DemandLZform::ComputeTotals() {
    table.ComputeTotals();
    ShowTable();
}

// Ticking the box only enables the controls, and the table stays as it is until cmdFilter is
// pressed. Unticking it brings all rows back.
void DemandLZform::EnableFilter(bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{Plist, Oplist, VText, cmdFilter}) w->setEnabled(on);
    if (!on) FillTable();
}

void DemandLZform::cmdFilter_Click() {
    FilterText = FromQ(VText->text());
    // A number column compares with a number: one that is none is told, and nothing filtered.
    std::string why;
    double typed = 0;
    // The check comes before FilterColumn and FilterOperator change, so a refused number leaves
    // both, and the table, as they were. Blank text skips the filter and just computes the totals
    // again.
    if (Plist->currentData().toInt() >= 2 && !CleanString(FilterText, false).empty() &&
        !ReadTypedNumber(FilterText, typed, &why)) {
        MsgBox(why, vbExclamation, DisplayName());
        return;
    }
    if (!CleanString(FilterText, false).empty()) {
        FilterColumn = Plist->currentData().toInt();
        // The list was filled in the order of kFilterOperators, so its index is also the index of
        // the operator there.
        FilterOperator = Oplist->currentIndex();
        SetStatusText(Str(1647), 1);
        Ui().SetMousePointer(vbHourglass);
        table.ApplyFilter(FilterColumn, FilterOperator, UCase(CleanString(FilterText, false)));
        SetStatusText(Str(1440), 0);
        Ui().SetMousePointer(vbDefault);
    }
    ComputeTotals();
}

void DemandLZform::OK_Click() {
    if (MapEditController* map = TheMapEdit()) map->ResetPolygon();
    int32_t error = 0;
    std::string why;
    // A factor that cannot be saved is reported, but the dialog still closes as accepted. The
    // specific reason is shown when there is one, otherwise the general text for the error number.
    if (!SaveConversionFactor(FromQ(txtConversion->text()), error, &why))
        ShowErrorMessage(error, vbExclamation, "pelmo.cfg",
                         Str(2928) + "'" + FromQ(txtConversion->text()) +
                             "': " + (why.empty() ? ErrorDescription(error) : why));
    DialogCancelled = false;
    accept();
}

void ShowDemandLZform() {
    // The form lives on the stack, so its destructor releases the shared demand rows as soon as
    // the modal loop ends.
    DemandLZform form(MainWindow());
    ExecModal(&form);
}

// ---------------------------------------------------------------------------------------
// Registration

void InstallReliabilityWindows() {
    ShellHooks& shell = Shell();
    // Each needs its add-in; the sections are made in a project of one's own, the supply is
    // calculated on results, and the break list needs the sections and the break file.
    shell.commands["mnuReliabilityCalc"] = [] {
        if (!ReliabilityAddInEnabled() || AppObject().Status != 2) return;
        CalcReliabilityCommand();
        // Only a map showing node parameter 15 is drawn again, and only when the calculation left
        // its flag set.
        if (ReliabilityCalculated && NodeMapParameter == 15) RedrawMap();
    };
    shell.commands["mnuReliabilityDetermineSections"] = [] {
        if (!ReliabilityAddInEnabled() || AppObject().Status != 1) return;
        DetermineSections();
        if (Model) SetStatusText(Str(2930) + std::to_string(Model->Sections().Count()), 0);
        RedrawMap();
    };
    shell.commands["mnuReliabilitySelect"] = [] {
        // Model is tested first because there may be none, and its sections cannot be asked for
        // then.
        const bool sections = Model && Model->Sections().Count() > 0;
        if (ReliabilityAddInEnabled() && AppObject().Status == 1 && sections && BrkFileLoaded) ShowReliabilityForm();
    };
    // The handler registered earlier is copied before its entry is replaced, and the new one calls
    // the copy. Looking the entry up again inside the new handler would make it call itself. The
    // copy is empty when none was registered, hence the test.
    auto earlierClose = shell.commands["CloseProjectWindows"];
    shell.commands["CloseProjectWindows"] = [earlierClose] {
        if (earlierClose) earlierClose();
        if (frmReliability* form = TheReliabilityForm()) form->close();
    };
    auto earlierState = shell.fillReliabilityState;
    shell.fillReliabilityState = [earlierState](MenuStateInput& in) {
        if (earlierState) earlierState(in);
        // Values set by the earlier filler are kept: the flags are joined with OR, and the section
        // name is filled in only when still empty. The calculated flag alone is overwritten.
        in.modelPresent = in.modelPresent || (Model && Model->Sections().Count() > 0);
        in.reliabilityCalculated = ReliabilityCalculated;
        in.sectionSelectMode = in.sectionSelectMode || SectionSelectMode;
        if (in.selectedSectionName.empty() && SectionSelected) in.selectedSectionName = SelectedSectionName;
    };
    MapEditHooks& map = MapEditHooksOf();
    // The map's pick for the failure list has set CurrentLinkIndex; the demand table opens
    // at the end of the map's node pick.
    map.handlers["frmReliability"] = [](const ClickArgs&) { ReliabilityPickDelivered(); };
    // A pipe removed on the map leaves the open list too, as it left the stored one.
    NetworkRenumberedHooks()["frmReliability"] = [](const std::vector<std::string>& goneLinks) {
        // The rows are drawn again only when DropLinks reports a change; other unstored edits in
        // the open list stay.
        if (frmReliability* form = TheReliabilityForm(); form && form->list.DropLinks(goneLinks))
            form->ShowItems();
    };
    // The dialog is modal, so this handler returns to the map only after the table has been
    // closed.
    map.handlers["DemandLZform"] = [](const ClickArgs&) { ShowDemandLZform(); };
}

}  // namespace pelmo
