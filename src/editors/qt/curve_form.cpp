// The curve editor's window: the list of curves of one kind, the points of the one chosen,
// its chart, and OK.
#include "editors/qt/curve_form.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

#include "editors/grid_refusals.h"
#include "editors/qt/editor_widgets.h"
#include "files/project.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/qt/number_rows.h"
#include "model/qt/window_utils.h"
#include "platform/qt/chart_control.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qtext.h"
#include "platform/qt/spread_grid.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/qt/mdi_main.h"
#include "shell/shell_state.h"
#include "shell/unit_labels.h"

namespace pelmo {

namespace {

// Both arguments are string-table ids, not text: Heading(602, 366) joins string 602 with string
// 366 in brackets as the unit.
std::string Heading(int32_t name, int32_t unit) {
    return Str(name) + " (" + Str(unit) + ")";
}

// Hands the click to the main window's popup handler, which takes no arguments: the form and the
// kind of source travel in two globals and so must be set before the call. Without a main window
// no menu opens.
void Popup(QWidget* form, const char* kind) {
    PopupSourceForm = form;
    PopupSourceKind = kind;
    if (MDIMain* main = MainWindow()) main->EditPopup_Click();
}

}  // namespace

// Builds and connects the controls first, then loads the curves, since FillCurveList and
// ShowSelectedCurve read their counts and rows from what LoadCurves prepared. typeCurve counts
// from 1 while the box counts from 0: 2 selects index 1, and a value outside 1 to 3 selects index
// 0.
CurveForm::CurveForm(QWidget* parent, int32_t typeCurve) : QDialog(parent) {
    setObjectName("CurveForm");
    SetTag(this, "770");
    BuildControls();
    ConnectControls();

    CenterFormOnMonitor(this);
    ApplyResourceCaptions(this);
    LoadCurves();
    Grid1->SetColWidth(1, 8);
    Grid2->SetColWidth(1, 12);
    Grid2->SetColWidth(2, 10);
    {
        const QSignalBlocker block(cboTypeCurve);
        for (int32_t id : {524, 526, 522}) cboTypeCurve->addItem(ToQ(Str(id)));
        cboTypeCurve->setCurrentIndex(typeCurve >= 1 && typeCurve <= 3 ? typeCurve - 1 : 0);
    }
    // Connected only after the box has its items and selection, so the list is first filled by the
    // explicit call below and not by the setup.
    connect(cboTypeCurve, &QComboBox::currentIndexChanged, this, [this] { cboTypeCurve_Click(); });
    FillCurveList();
    // A caller that names a kind also wants the curve numbered CurveToShow. If no row carries that
    // number, the first curve chosen by FillCurveList stays selected.
    if (typeCurve > 0) {
        for (int32_t r = 1; r <= Grid1->MaxRows(); ++r)
            if (Val(Grid1->Text(1, r)) == CurveToShow) {
                Grid1->SetActiveCell(1, r);
                currentCurveIndex_ = r;
                break;
            }
    }
    ShowSelectedCurve();
    resize(1000, 520);
}

// The curve list with its buttons, the kind of curve, the points with theirs, the chart and
// OK and Cancel.
void CurveForm::BuildControls() {
    auto* layout = new QGridLayout(this);
    lblTypeCurve = new QLabel(this);
    lblTypeCurve->setObjectName("lblTypeCurve");
    SetTag(lblTypeCurve, "733");
    cboTypeCurve = new QComboBox(this);
    cboTypeCurve->setObjectName("cboTypeCurve");
    lblTypeCurve->setBuddy(cboTypeCurve);
    layout->addWidget(lblTypeCurve, 0, 0);
    layout->addWidget(cboTypeCurve, 0, 1);

    Grid1 = new SpreadGrid(this);
    Grid1->setObjectName("Grid1");
    Grid1->SetMaxCols(2);
    Grid1->SetMaxRows(0);
    Grid1->SetDisplayRowHeaders(false);
    Grid1->SetProcessTab(true);
    layout->addWidget(Grid1, 1, 0, 1, 2);
    cmdAdd = EditorButton(this, "cmdAdd", 44);
    cmdRemove = EditorButton(this, "cmdRemove", 45);
    layout->addWidget(cmdAdd, 2, 0);
    layout->addWidget(cmdRemove, 2, 1);

    auto* fraOptions = new QGroupBox(this);
    fraOptions->setObjectName("fraOptions");
    auto* options = new QHBoxLayout(fraOptions);
    // Option 0 is the formula, option 1 the points. Changing the choice toggles both buttons, so
    // the handler runs only for the one switched on.
    for (int i = 0; i < 2; ++i) {
        optTypePoints[std::size_t(i)] = new QRadioButton(fraOptions);
        optTypePoints[std::size_t(i)]->setObjectName(i == 0 ? "optTypePoints0" : "optTypePoints1");
        SetTag(optTypePoints[std::size_t(i)], i == 0 ? "734" : "735");
        options->addWidget(optTypePoints[std::size_t(i)]);
        connect(optTypePoints[std::size_t(i)], &QRadioButton::toggled, this, [this](bool on) {
            if (on) optTypePoints_Click();
        });
    }
    // This fires toggled while Graph1 and Grid2 are not yet created. optTypePoints_Click returns
    // on a null Graph1, so the chart must stay created after the options.
    optTypePoints[1]->setChecked(true);
    layout->addWidget(fraOptions, 0, 2, 1, 2);

    Grid2 = new SpreadGrid(this);
    Grid2->setObjectName("Grid2");
    Grid2->SetDisplayRowHeaders(false);
    Grid2->SetProcessTab(true);
    layout->addWidget(Grid2, 1, 2, 1, 2);
    cmdInsRowPnts = EditorButton(this, "cmdInsRowPnts", 61);
    cmdDelRowPnts = EditorButton(this, "cmdDelRowPnts", 66);
    layout->addWidget(cmdInsRowPnts, 2, 2);
    layout->addWidget(cmdDelRowPnts, 2, 3);

    Graph1 = new ChartControl(this);
    Graph1->setObjectName("Graph1");
    Graph1->setMinimumSize(320, 240);
    graph_.SetContainer(Graph1);
    graph_.GraphType = ChartControl::kChartLines;
    graph_.SetShowBorder(true);
    Graph1->installEventFilter(this);
    layout->addWidget(Graph1, 0, 4, 3, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cmdOK = EditorButton(this, "cmdOK", 10);
    cmdOK->setDefault(true);
    cmdCancel = EditorButton(this, "cmdCancel", 3);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons, 3, 0, 1, 5);
}

// The buttons, and what the grids do with the user's edits, clicks and refusals.
void CurveForm::ConnectControls() {
    connect(cmdAdd, &QPushButton::clicked, this, [this] { cmdAdd_Click(); });
    connect(cmdRemove, &QPushButton::clicked, this, [this] { cmdRemove_Click(); });
    connect(cmdInsRowPnts, &QPushButton::clicked, this, [this] { cmdInsRowPnts_Click(); });
    connect(cmdDelRowPnts, &QPushButton::clicked, this, [this] { cmdDelRowPnts_Click(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { reject(); });

    // A move to another row changes the curve shown; a move within the row, or to a row below 1,
    // does not. Nothing is stored here: that is left to Grid2_LostFocus. Cancelling keeps the
    // active row and currentCurveIndex_ on the same curve.
    Grid1->LeaveCell = [this](int32_t, int32_t, int32_t, int32_t newRow, bool& cancel) {
        if (newRow > 0 && newRow != currentCurveIndex_) {
            // The points shown are kept only as they stand: a curve left with a refused row
            // would lose what was typed.
            if (!ShownPointsAccepted()) {
                cancel = true;
                return;
            }
            currentCurveIndex_ = newRow;
            ShowSelectedCurve();
        }
    };
    Grid1->Change = [this](int32_t, int32_t) { changed_ = true; };
    Grid1->LostFocus = [this] { Grid1_LostFocus(); };
    Grid1->MouseDown = [this](int16_t button, int16_t, double, double) {
        if (button == 2) Popup(this, "Grid1");
    };
    // Only the comment column has a tip, which gives the whole text where the column is too narrow
    // for it.
    Grid1->TextTipFetch = [this](int32_t col, int32_t row, bool& show, std::string& tip) {
        show = col == 2;
        if (show) tip = Grid1->Text(col, row);
    };
    Grid1->SetTextTips(true, 250);
    Grid1->SetTextTipStyle("Arial", 11, 0x00FFFF, 0x800000);
    Grid2->Change = [this](int32_t, int32_t) { changed_ = true; };
    Grid2->LostFocus = [this] { Grid2_LostFocus(); };
    Grid2->Advance = [this](bool next) { Grid2_Advance(next); };
    Grid2->MouseDown = [this](int16_t button, int16_t, double, double) {
        if (button == 2) Popup(this, "Grid2");
    };
    // Lets eventFilter take the clipboard keys before the grid sees them.
    Grid2->installEventFilter(this);
    TellGridRefusals(*Grid1);
    TellGridRefusals(*Grid2);
}

// The kind is the index in the box, so the order in which the constructor adds the items matters.
// With nothing selected the index is -1, which is read as kind 0.
int32_t CurveForm::Kind() const {
    return std::max(0, cboTypeCurve->currentIndex());
}

// Tank curves have points only, so for them the option buttons are not consulted.
bool CurveForm::Formula() const {
    return Kind() != kTankCurves && optTypePoints[0]->isChecked();
}

// The box has already changed when this runs, while the grids still hold the former kind. The
// points are therefore checked against shownKind_ and not against Kind().
void CurveForm::cboTypeCurve_Click() {
    if (Kind() != shownKind_ && !ShownPointsAccepted(shownKind_)) {
        // Unblocked, putting the index back would run this handler again with both kinds equal. It
        // would then pass the check above and refill the grids, losing the refused text the user
        // is to correct.
        const QSignalBlocker block(cboTypeCurve);
        cboTypeCurve->setCurrentIndex(shownKind_);
        return;
    }
    FillCurveList();
    ShowSelectedCurve();
}

// Refills the list for the selected kind and makes its first curve current, or 0 if there is none.
// The points grid is left empty, so callers follow with ShowSelectedCurve, or with DrawCurveGraph
// when no curve is left.
void CurveForm::FillCurveList() {
    Grid1->SetReDraw(false);
    Grid1->SetMaxRows(0);
    Grid2->SetMaxRows(0);
    Grid1->SetColWidth(2, 29);
    Grid1->SetText(1, 0, Str(604));
    Grid1->SetText(2, 0, Str(50));
    const int32_t kind = Kind();
    // From here on the grids belong to this kind, which cboTypeCurve_Click compares with the box
    // at the next change.
    shownKind_ = kind;
    const int32_t n = EditCurveCount(kind);
    Grid1->SetMaxRows(n);
    for (int32_t i = 1; i <= n; ++i) {
        Grid1->SetText(1, i, std::to_string(EditCurveNumber(kind, i)));
        Grid1->SetText(2, i, EditCurveComment(kind, i));
    }
    SetPointsHeaders();
    currentCurveIndex_ = n < 1 ? 0 : 1;
    if (kind == kTankCurves) {
        optTypePoints[1]->setChecked(true);
        optTypePoints[0]->setEnabled(false);
    } else {
        optTypePoints[0]->setEnabled(true);
    }
    FormatCurveListGrid();
    Grid1->SetReDraw(true);
}

// The cell types are given to the rows that exist now, so this has to run again when a row is
// added, as cmdAdd_Click does.
void CurveForm::FormatCurveListGrid() {
    if (Grid1->MaxRows() < 1) return;
    // The library keeps a curve's number as a 16-bit number.
    GridCellType number = RowCell(ValueField::kCurveNumber, kWholeCell);
    number.hAlign = kAlignRight;
    Grid1->SetCellType(1, 1, 1, Grid1->MaxRows(), number);
    Grid1->SetCellType(2, 1, 2, Grid1->MaxRows(), GridCellType::Edit(80));
}

// Sets the column count as well as the headings. FormatPointsGrid tells the formula layout by its
// five columns and PointRows reads as many cells as there are columns, so this must come before
// filling or reading the grid in a new layout.
void CurveForm::SetPointsHeaders() {
    const int32_t kind = Kind();
    if (kind == kTankCurves) {
        Grid2->SetMaxCols(2);
        Grid2->SetText(1, 0, Heading(602, 366));
        Grid2->SetText(2, 0, Heading(609, 392));
    } else if (Formula()) {
        Grid2->SetMaxCols(5);
        Grid2->SetText(1, 0, Heading(197, 371));
        Grid2->SetText(2, 0, Heading(196, 371));
        Grid2->SetText(3, 0, "a");
        Grid2->SetText(4, 0, "b");
        Grid2->SetText(5, 0, "c");
        for (int32_t c = 3; c <= 5; ++c) Grid2->SetColWidth(c, 7);
    } else {
        Grid2->SetMaxCols(2);
        Grid2->SetText(1, 0, Heading(174, 371));
        Grid2->SetText(2, 0, Heading(155, 1171));
    }
}

void CurveForm::FormatPointsGrid() {
    // The types hold for rows a paste adds; a paste grows the grid to the curve's limit.
    GridCellType value = RowCell(ValueField::kCurveValue, 2);
    value.hAlign = kAlignRight;
    // Row -1 stands for all rows, which is what makes the type hold for rows added later.
    Grid2->SetCellType(1, -1, 2, -1, value);
    if (Grid2->MaxCols() == 5) {
        GridCellType coefficient = RowCell(ValueField::kCurveCoefficient, 6);
        coefficient.hAlign = kAlignRight;
        Grid2->SetCellType(3, -1, 5, -1, coefficient);
    }
    Grid2->SetPasteRowLimit(CurveRowLimit(Kind()));
}

// Rebuilds the points grid and the chart from the stored curve at currentCurveIndex_. Anything in
// the grid that was not stored is lost, so callers check or store it first where it matters. With
// no valid index the grid stays empty and the chart is drawn from no rows.
void CurveForm::ShowSelectedCurve() {
    // Setting the option below would otherwise count as a user's choice: optTypePoints_Click would
    // mark a change and call back into this method.
    showing_ = true;
    const int32_t kind = Kind();
    Grid2->SetMaxRows(0);
    Grid2->SetPasteRowLimit(0);  // no curve shown: nothing to paste into
    if (currentCurveIndex_ > 0 && currentCurveIndex_ <= EditCurveCount(kind)) {
        if (kind != kTankCurves) {
            // Selecting the option brings the headers in line.
            optTypePoints[EditCurveIsFormula(kind, currentCurveIndex_) ? 0 : 1]->setChecked(true);
            // Needed here because optTypePoints_Click returns early while showing_ is set and so
            // does not reach its own call.
            SetPointsHeaders();
        }
        Grid2->SetReDraw(false);
        // Formula() reads the option button, so the option must already match the curve when the
        // rows are fetched.
        const GridRows rows = CurveRows(kind, currentCurveIndex_, Formula());
        Grid2->SetMaxRows(int32_t(rows.size()));
        FormatPointsGrid();
        for (std::size_t r = 0; r < rows.size(); ++r)
            for (std::size_t c = 0; c < rows[r].size(); ++c)
                Grid2->SetText(int32_t(c) + 1, int32_t(r) + 1, rows[r][c]);
        Grid2->SetReDraw(true);
    }
    showing_ = false;
    DrawCurveGraph();
}

// Returns one entry per row up to DataRowCnt, each as wide as the grid. Rows added at the end but
// not yet filled are left out.
GridRows CurveForm::PointRows() const {
    // What the cells hold, not what they show rounded to their decimals.
    const int32_t n = Grid2->DataRowCnt();
    GridRows rows(std::size_t(std::max(0, n)));
    for (int32_t r = 1; r <= n; ++r)
        for (int32_t c = 1; c <= Grid2->MaxCols(); ++c)
            rows[std::size_t(r - 1)].push_back(Grid2->HeldText(c, r));
    return rows;
}

// Asks whether the points on screen can be kept, and if not says why and puts the cursor in the
// offending cell. A negative kind means the one selected in the box; cboTypeCurve_Click passes the
// former kind instead.
bool CurveForm::ShownPointsAccepted(int32_t kind) {
    if (kind < 0) kind = Kind();
    // With no curve shown there is nothing to refuse, so the caller may go on.
    if (currentCurveIndex_ < 1 || currentCurveIndex_ > EditCurveCount(kind)) return true;
    std::vector<std::string> headings;
    for (int32_t c = 1; c <= Grid2->MaxCols(); ++c) headings.push_back(Grid2->Text(c, 0));
    // Formula() cannot be used: it asks for the kind in the box, which may already be the new one.
    const bool formula = kind != kTankCurves && optTypePoints[0]->isChecked();
    // CurvePointsRefusal sets these to the refused cell, used below to activate it.
    int32_t row = 0, col = 0;
    const std::string why = CurvePointsRefusal(kind, formula, EditCurveNumber(kind, currentCurveIndex_),
                                               PointRows(), headings, row, col);
    if (why.empty()) return true;
    MsgBox(why, vbExclamation, AppObject().Name);
    Grid2->SetActiveCell(col, row);
    Grid2->setFocus();
    return false;
}

// Writes the grid's points to the current curve and redraws the chart. currentCurveIndex_ must
// name a curve, which the callers see to. A break in a formula's continuity only warns: the curve
// is stored all the same.
void CurveForm::StoreCurrentCurve() {
    const int32_t kind = Kind();
    const GridRows rows = PointRows();
    if (Formula()) {
        if (const int32_t r = ContinuityBreak(rows); r > 0) {
            MsgBox(Str(212), vbExclamation, AppObject().Name);
            Grid2->SetActiveCell(1, r);
        }
    }
    // Drops the unfilled rows at the end, so the grid shows as many rows as are stored.
    Grid2->SetMaxRows(int32_t(rows.size()));
    StoreCurveRows(kind, currentCurveIndex_, Formula(), rows);
    DrawCurveGraph();
}

// Draws from the cells of the grid, not from the stored curve, so it has to run after the grid is
// filled.
void CurveForm::DrawCurveGraph() {
    Ui().SetMousePointer(vbHourglass);
    const int32_t kind = Kind();
    const auto points = FormulaToPoints(kind, Formula(), PointRows());
    if (kind == kTankCurves) {
        graph_.AxisX().Title = "V (m3)";
        graph_.AxisY().Title = "H (m)";
    } else {
        // A unit outside the label table leaves the brackets empty instead of indexing past the
        // table.
        const int32_t q = AppObject().Settings().QUnits;
        const std::string flow = FlowUnitLabels.InRange(q) ? FlowUnitLabels(q) : std::string();
        graph_.AxisX().Title = "Q (" + flow + ")";
        graph_.AxisY().Title = "dH (" + (UnitLabels.InRange(12) ? UnitLabels(12) : std::string()) + ")";
    }
    ColGraphSeries& series = graph_.Series();
    // The old line goes first, otherwise each redraw would add another one to the chart.
    series.RemoveAll();
    ColGraphPoints& line = series.add()->Points();
    for (const auto& [px, py] : points) line.add(px, py);
    graph_.Draw();
    Ui().SetMousePointer(vbDefault);
}

// Adds a curve at the end of the list, but only once the last one has a number above 0. This keeps
// unnumbered rows from piling up; an empty list passes straight through.
void CurveForm::cmdAdd_Click() {
    double last = 0;
    const int32_t rows = Grid1->MaxRows();
    if (rows > 0 && !(Grid1->NumberAt(1, rows, last) && last > 0)) return;
    if (!ShownPointsAccepted()) return;
    const int32_t kind = Kind();
    Grid1->SetMaxRows(rows + 1);
    FormatCurveListGrid();
    Grid1->SetActiveCell(1, rows + 1);
    // The row in the list and the index of the curve must stay the same number, as
    // currentCurveIndex_ serves for both.
    currentCurveIndex_ = AddEditCurve(kind, Formula());
    changed_ = true;
    ShowSelectedCurve();
    Grid1->setFocus();
}

// Removes the active curve and selects the one that takes its place. The points shown are not
// checked first, since they go with the curve.
void CurveForm::cmdRemove_Click() {
    if (Grid1->MaxRows() >= 1) {
        const int32_t active = std::max(1, Grid1->ActiveRow());
        RemoveEditCurve(Kind(), active);
        FillCurveList();
        if (Grid1->MaxRows() >= 1) {
            // FillCurveList has just reset the index to 1, so it is set again here. Removing row 5
            // of 5 selects 4; removing row 2 of 5 selects 2, the former third.
            currentCurveIndex_ = std::min(active, Grid1->MaxRows());
            Grid1->SetActiveCell(1, currentCurveIndex_);
            ShowSelectedCurve();
        } else {
            Grid2->SetMaxRows(0);
            DrawCurveGraph();
        }
        changed_ = true;
    }
    Grid1->setFocus();
}

void CurveForm::optTypePoints_Click() {
    if (showing_ || !Graph1) return;
    // The flag is written before ShowSelectedCurve, which reads it back to set the option. In the
    // other order the user's choice would be undone.
    SetEditCurveFormula(Kind(), currentCurveIndex_, Formula());
    changed_ = true;
    // ShowSelectedCurve sets the headings only when a curve is selected; this call covers an empty
    // list.
    SetPointsHeaders();
    ShowSelectedCurve();
}

void CurveForm::cmdInsRowPnts_Click() {
    // No further row is inserted while an unfilled one waits at the end, or when there is no curve
    // to hold it.
    if (Grid2->DataRowCnt() != Grid2->MaxRows() || Grid1->MaxRows() < 1) return;
    const int32_t at = std::max(1, Grid2->ActiveRow());
    // A curve record holds no more rows than its limit.
    if (Grid2->MaxRows() >= CurveRowLimit(Kind())) return Beep();
    // The row count is raised first, so that the last row has somewhere to go when the rows from
    // the active one move down. The new row is not stored yet.
    Grid2->SetMaxRows(Grid2->MaxRows() + 1);
    Grid2->InsertRow(at);
    changed_ = true;
    FormatPointsGrid();
}

void CurveForm::cmdDelRowPnts_Click() {
    if (Grid1->MaxRows() < 1 || Grid2->MaxRows() < 1) return;
    // The rows below move up first, then the spare row at the end is cut off. Unlike an insertion,
    // the result is stored at once.
    Grid2->DeleteRow(std::max(1, Grid2->ActiveRow()));
    Grid2->SetMaxRows(Grid2->MaxRows() - 1);
    changed_ = true;
    StoreCurrentCurve();
}

// Stores the numbers and comments of the list in two steps. The current curve's number is stored
// even if it is a duplicate; the other rows and the typed comments wait until the duplicate check
// passes. The points are not touched.
void CurveForm::Grid1_LostFocus() {
    const int32_t rows = Grid1->MaxRows();
    if (rows < 1) return;
    const int32_t kind = Kind();
    // Text that is not a whole number counts as 0.
    auto number = [this](int32_t r) {
        int32_t n = 0;
        return ReadTypedWhole(Grid1->Text(1, r), n) ? n : 0;
    };
    if (currentCurveIndex_ >= 1 && currentCurveIndex_ <= EditCurveCount(kind))
        SetEditCurveHead(kind, currentCurveIndex_, number(currentCurveIndex_),
                         EditCurveComment(kind, currentCurveIndex_));
    std::vector<std::string> numbers;
    for (int32_t r = 1; r <= rows; ++r) numbers.push_back(Grid1->Text(1, r));
    int32_t duplicate = 0;
    if (const int32_t row = DuplicateCurveRow(numbers, duplicate); row > 0) {
        MsgBox(DuplicateCurveMessage(kind, duplicate), vbExclamation, AppObject().Name);
        // Keeps the user's column, or takes the first if none is active.
        Grid1->SetActiveCell(Grid1->ActiveCol() < 1 ? 1 : Grid1->ActiveCol(), row);
        return;
    }
    for (int32_t r = 1; r <= std::min(rows, EditCurveCount(kind)); ++r)
        SetEditCurveHead(kind, r, number(r), Grid1->Text(2, r));
}

// Stores without the checks of ShownPointsAccepted, which run when another curve or kind is
// chosen, a curve is added, or on OK.
void CurveForm::Grid2_LostFocus() {
    if (currentCurveIndex_ > 0) StoreCurrentCurve();
}

// Adds an empty row when the user moves forward off the points, so a curve can be typed without
// the insert button.
void CurveForm::Grid2_Advance(bool next) {
    if (!next || currentCurveIndex_ < 1) return;
    const int32_t kind = Kind();
    const int32_t rows = Grid2->MaxRows();
    // Tank curves go by the number of rows, up to 8, and the others by the position. With 3 rows
    // in another kind, a fourth is added from row 3 but not from row 2.
    const bool atEnd = kind == kTankCurves ? rows <= 8 : Grid2->ActiveRow() == rows;
    // The first row adds nothing unless it is the only one.
    if (!atEnd || (rows > 1 && Grid2->ActiveRow() == 1) || rows >= CurveRowLimit(kind)) return;
    Grid2->SetMaxRows(rows + 1);
    FormatPointsGrid();
    Grid2->SetActiveCell(1, rows + 1);
    // PointRows leaves out the unfilled row, so the list is padded to the grid's height: 3 filled
    // rows become 4, the last one of empty strings.
    StoreCurveRows(kind, currentCurveIndex_, Formula(), [&] {
        GridRows all = PointRows();
        all.resize(std::size_t(rows + 1), std::vector<std::string>(std::size_t(Grid2->MaxCols())));
        return all;
    }());
    SetEditCurveFormula(kind, currentCurveIndex_, Formula());
    DrawCurveGraph();
}

// The pasted points stay in the grid; they are stored when it loses the focus or on OK.
void CurveForm::PastePoints() {
    // The grid grows to the curve's limit and tells what it refused beyond it.
    Grid2->ClipboardPaste();
    changed_ = true;
}

// Keys handled here return true, so that the grid does not act on them a second time. The right
// click on the chart opens the menu and is then passed on.
bool CurveForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Graph1 && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton && mouse->modifiers() == Qt::NoModifier)
            Popup(this, "COGraph");
    }
    if (watched == Grid2 && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Masking out the other modifiers lets the keypad's Insert and Delete work too. The
        // comparison is exact: Ctrl+Shift+V matches neither case.
        const auto mods = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
        const bool shift = mods == Qt::ShiftModifier, ctrl = mods == Qt::ControlModifier;
        if ((shift && key->key() == Qt::Key_Insert) || (ctrl && key->key() == Qt::Key_V)) {
            PastePoints();
            return true;
        }
        if (shift && key->key() == Qt::Key_Delete) {
            Grid2->ClipboardCut();
            return true;
        }
        if (ctrl && (key->key() == Qt::Key_Insert || key->key() == Qt::Key_C)) {
            Grid2->ClipboardCopy();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Works in a fixed order: finish the open cells, check the points shown, store both grids, check
// the curves as a whole, and only then save. A refusal on the way returns with the window still
// open.
void CurveForm::cmdOK_Click() {
    // A cell still refusing what was typed keeps the window open.
    if (!Grid1->ConfirmEdits() || !Grid2->ConfirmEdits()) return;
    if (!ShownPointsAccepted()) return;
    // The list and the points grid give up what they hold as when the focus leaves them.
    Grid1_LostFocus();
    if (currentCurveIndex_ > 0) StoreCurrentCurve();
    // What the library's reader would refuse, or the calculation, is refused here, with its
    // reason, the curve shown.
    RefusedCurve refused = FirstRefusedEditCurve();
    // Runs only if the first check found nothing; index 0 means no curve was refused.
    if (refused.index == 0) refused = FirstUnsolvableEditCurve();
    if (refused.index > 0) {
        // Changing the box runs cboTypeCurve_Click, which refills the list and resets the index to
        // 1. The refused index must therefore be set after it.
        if (refused.kind != Kind()) cboTypeCurve->setCurrentIndex(refused.kind);
        currentCurveIndex_ = refused.index;
        Grid1->SetActiveCell(1, refused.index);
        ShowSelectedCurve();
        MsgBox(refused.message, vbExclamation, AppObject().Name);
        Grid2->setFocus();
        return;
    }
    SaveCurves();
    // The project counts as changed only now: Cancel leaves it as it was.
    if (changed_) ProjectModified = true;
    accept();
}

// Opens the editor modally and returns when it closes. A typeCurve of 1 to 3 opens that kind at
// the curve numbered CurveToShow; 0 opens the first kind at its first curve.
void ShowCurveForm(int32_t typeCurve) {
    // Whoever asks (the menu, the node or link editor): a library that was not read is not edited.
    if (ReportSectionFileNotRead(SectionKind::kPhf)) return;
    CurveForm form(MainWindow(), typeCurve);
    ExecModal(&form);
}

}  // namespace pelmo
