// The pattern editor's window: a tab and grid per kind of pattern, the time step, the hour
// pattern's chart, and OK.
#include "editors/qt/patterns_form.h"

#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <cmath>

#include "editors/grid_refusals.h"
#include "editors/qt/editor_widgets.h"
#include "files/file_keywords.h"
#include "files/file_numbers.h"
#include "files/project.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/fixed_string.h"
#include "model/qt/number_rows.h"
#include "model/qt/window_utils.h"
#include "model/value_limits.h"
#include "platform/app_info.h"
#include "platform/qt/chart_control.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qtext.h"
#include "platform/qt/spread_grid.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/qt/mdi_main.h"
#include "shell/shell_state.h"

namespace pelmo {

namespace {

constexpr int32_t kYellow = 0x00FFFF;  // RGB(255, 255, 0), red in the low byte
constexpr int32_t kGrey = 0xDCDCDC;

// The time step comment's caption, as its messages name the box.
std::string TimeCommentCaption() {
    return PlainCaption(Str(2303));
}

// The grid's rows 1 .. last as text, `columns` cells each: what the cells hold, not what they
// show rounded to their decimals.
GridRows ReadRows(const SpreadGrid& grid, int32_t last, int32_t columns) {
    GridRows rows(std::size_t(std::max(0, last)));
    for (int32_t r = 1; r <= last; ++r) {
        auto& cells = rows[std::size_t(r - 1)];
        cells.resize(std::size_t(columns));
        for (int32_t c = 1; c <= columns; ++c) cells[std::size_t(c - 1)] = grid.HeldText(c, r);
    }
    return rows;
}

void WriteRows(SpreadGrid& grid, const GridRows& rows, int32_t skipCol = 0) {
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            if (int32_t(c) + 1 != skipCol) grid.SetText(int32_t(c) + 1, int32_t(r) + 1, rows[r][c]);
}

void PrepareGrid(SpreadGrid& grid) {
    grid.SetShadowColor(kYellow);
    grid.SetProcessTab(true);
    grid.SetColWidth(0, 8);
}

}  // namespace

PatternsForm::PatternsForm(QWidget* parent) : QDialog(parent) {
    setObjectName("frmPatterns");
    SetTag(this, "2305");
    auto* outer = new QVBoxLayout(this);
    tabVerbruik = new QTabWidget(this);
    tabVerbruik->setObjectName("tabVerbruik");
    outer->addWidget(tabVerbruik);
    auto* page = new QWidget;
    tabVerbruik->addTab(page, ToQ(Str(2305)));
    // The other two tabs hold nothing and cannot be opened.
    for (int i = 1; i <= 2; ++i) {
        tabVerbruik->addTab(new QWidget, QString());
        tabVerbruik->setTabEnabled(i, false);
    }
    auto* pageLayout = new QVBoxLayout(page);
    auto* commentRow = new QHBoxLayout;
    Label2 = new QLabel(page);
    Label2->setObjectName("Label2");
    SetTag(Label2, "2303");
    TimeCom = new QLineEdit(page);
    TimeCom->setObjectName("TimeCom");
    // As long as the patterns file keeps it.
    TimeCom->setMaxLength(Fixed80::kWidth);
    Label2->setBuddy(TimeCom);
    commentRow->addWidget(Label2);
    commentRow->addWidget(TimeCom, 1);
    // The comment goes to the patterns file: a character or paste it cannot keep is refused.
    GuardTextBox(TimeCom, TimeCommentCaption(),
                 [](const std::string& text) { return CommentRefusal(TimeCommentCaption(), text); });
    pageLayout->addLayout(commentRow);

    tabPatronen = new QTabWidget(page);
    tabPatronen->setObjectName("tabPatronen");
    pageLayout->addWidget(tabPatronen, 1);
    for (int32_t kind = 1; kind <= 5; ++kind)
        tabPatronen->addTab(BuildPatternTab(kind), ToQ(Str(2307 + kind)));
    if (Graph1) Graph1->installEventFilter(this);

    auto* buttons = NewOkCancelRow(this, OK, Cancel);
    outer->addLayout(buttons);
    connect(OK, &QPushButton::clicked, this, [this] { OK_Click(); });
    connect(Cancel, &QPushButton::clicked, this, [this] { Cancel_Click(); });

    // A double click on the tab strip removes the active correction row, whatever tab shows.
    connect(tabPatronen, &QTabWidget::tabBarDoubleClicked, this, [this](int) {
        DeleteGridRow(kCorrectionPatterns);
        --gridRowCount_[kCorrectionPatterns];
    });
    tabPatronen->setCurrentIndex(0);
    for (int32_t kind = 1; kind <= 4; ++kind) FillPatternGrid(kind);
    FillGrowthGrid();
    ApplyResourceCaptions(this);
    // The first headings were built before the box showed the time step.
    SetPatternGridHeaders(1);
    DrawPatternChart(1);
    resize(900, 560);
}

// A tab of the pattern tabs: its grid, what the grid does with the user's clicks and keys,
// its delete-row button, and the hour patterns' chart and time step on the first.
QWidget* PatternsForm::BuildPatternTab(int32_t kind) {
    auto* tab = new QWidget;
    auto* grid = new SpreadGrid(tab);
    grid->setObjectName(ToQ("PatGrid" + std::to_string(kind)));
    PatGrid[std::size_t(kind)] = grid;
    grid->LeaveCell = [this, kind](int32_t, int32_t, int32_t, int32_t newRow, bool&) {
        if (kind == 1 && newRow != -1) DrawPatternChart(newRow);
        patternsChanged_ = true;
    };
    grid->KeyPress = [this, grid](int16_t& key) {
        if (key == 13) DrawPatternChart(grid->ActiveRow());
    };
    grid->MouseDown = [this, grid](int16_t button, int16_t shift, double, double) {
        RightClick(grid, button, shift);
    };
    TellGridRefusals(*grid, [this, kind] { tabPatronen->setCurrentIndex(kind - 1); });
    DelRow[std::size_t(kind)] = EditorButton(tab,
                                             ("Del" +
                                              std::string(kind == 1   ? "Hour"
                                                          : kind == 2 ? "Day"
                                                          : kind == 3 ? "Corr"
                                                          : kind == 4 ? "Leak"
                                                                      : "Grow") +
                                              "Row")
                                                 .c_str(),
                                             2302);
    auto* layout = new QGridLayout(tab);
    if (kind == 1) {
        BuildHourTabControls(tab, layout, grid);
    } else {
        layout->addWidget(grid, 0, 0, 1, 2);
        layout->addWidget(DelRow[std::size_t(kind)], 1, 0, Qt::AlignLeft);
    }
    connect(DelRow[std::size_t(kind)], &QPushButton::clicked, this, [this, kind] {
        if (kind == 5)
            DelGrowRow_Click();
        else
            DeleteGridRow(kind);
    });
    return tab;
}

// The hour patterns' tab: the chart of the pattern chosen, the column buttons and the time
// step.
void PatternsForm::BuildHourTabControls(QWidget* tab, QGridLayout* layout, SpreadGrid* grid) {
    Graph1 = new ChartControl(tab);
    Graph1->setObjectName("Graph1");
    Graph1->setMinimumSize(260, 200);
    graph_.SetContainer(Graph1);
    graph_.GraphType = ChartControl::kChartLines;
    graph_.SetShowBorder(true);
    layout->addWidget(grid, 0, 0, 1, 4);
    layout->addWidget(Graph1, 0, 4, 1, 3);
    Label1 = new QLabel(tab);
    Label1->setObjectName("Label1");
    SetTag(Label1, "2304");
    txtTime = new QLineEdit(tab);
    txtTime->setObjectName("txtTime");
    AttachNumericKeyFilter(txtTime, false, false, false, false);
    GuardNumberBox(txtTime, 2304);
    SetNumberRow(txtTime, ValueField::kPatternTimeStep);
    Label1->setBuddy(txtTime);
    cboTimeUnit = new QComboBox(tab);
    cboTimeUnit->setObjectName("cboTimeUnit");
    cmdSetTime = EditorButton(tab, "cmdSetTime", 10);
    AddHourCol = EditorButton(tab, "AddHourCol", 2300);
    DelHourCol = EditorButton(tab, "DelHourCol", 2301);
    layout->addWidget(AddHourCol, 1, 0);
    layout->addWidget(DelHourCol, 1, 1);
    layout->addWidget(DelRow[1], 1, 2);
    layout->addWidget(Label1, 1, 3);
    layout->addWidget(txtTime, 1, 4);
    layout->addWidget(cboTimeUnit, 1, 5);
    layout->addWidget(cmdSetTime, 1, 6);
    layout->setColumnStretch(0, 1);
    connect(AddHourCol, &QPushButton::clicked, this, [this] { AddHourCol_Click(); });
    connect(DelHourCol, &QPushButton::clicked, this, [this] { DelHourCol_Click(); });
    connect(cmdSetTime, &QPushButton::clicked, this, [this] { cmdSetTime_Click(); });
}

void PatternsForm::FillPatternGrid(int32_t kind) {
    Ui().SetMousePointer(vbHourglass);
    CenterFormOnMonitor(this);
    SpreadGrid& grid = *PatGrid[std::size_t(kind)];
    grid.SetReDraw(false);
    PrepareGrid(grid);
    grid.SetDisplayRowHeaders(false);
    if (kind == kHourPatterns) hourStepCount_ = std::max(0, HourPatternValues.UBound(2));
    const int32_t columns = PatternGridColumns(kind, hourStepCount_);
    gridRowCount_[std::size_t(kind)] = PatternGridRowCount(kind);
    grid.SetMaxRows(std::max(200, gridRowCount_[std::size_t(kind)]));
    // A paste grows the grid to as many patterns as the number column can tell apart.
    grid.SetPasteRowLimit(std::max(kMaxPatternRows, grid.MaxRows()));
    grid.SetMaxCols(columns);
    GridCellType number = RowCell(ValueField::kPatternNumber, kWholeCell);
    number.hAlign = kAlignCenter;
    grid.SetCellType(1, -1, 1, -1, number);
    for (int32_t c = 2; c <= columns - 1; ++c) SetHourColumnType(c);
    grid.SetCellType(columns, -1, columns, -1, GridCellType::Edit(80));
    grid.SetBackColor(columns, -1, columns, -1, kGrey);
    grid.SetForeColor(columns, -1, columns, -1, 0);
    grid.SetColWidth(columns, 40);
    grid.SetText(columns, 0, Str(50));
    if (kind == kHourPatterns) {
        if (PatternTimeStep == 0) PatternTimeStep = 1;
        txtTime->setText(QString::number(PatternTimeStep));
        cboTimeUnit->clear();
        for (const std::string* word : {&TimeUnitSecond, &TimeUnitMinute, &TimeUnitHour})
            cboTimeUnit->addItem(ToQ(*word));
        cboTimeUnit->setCurrentIndex(PatternTimeUnit >= 0 && PatternTimeUnit <= 2 ? PatternTimeUnit : -1);
        TimeCom->setText(ToQ(PatternTimeComment));
    }
    SetPatternGridHeaders(kind);
    const GridRows rows = PatternGridRows(kind, columns);
    std::vector<int32_t>& origins = rowOrigins_[std::size_t(kind)];
    origins.clear();
    for (const std::vector<std::string>& row : rows) origins.push_back(row.empty() ? 0 : std::stoi(row[0]));
    WriteRows(grid, rows);
    grid.SetReDraw(true);
    Ui().SetMousePointer(vbDefault);
}

void PatternsForm::SetHourColumnType(int32_t col) {
    // The value columns of every kind: multipliers, factors or percentages.
    for (int32_t kind = 1; kind <= 4; ++kind) {
        SpreadGrid& grid = *PatGrid[std::size_t(kind)];
        if (col >= grid.MaxCols()) continue;
        GridCellType value = RowCell(ValueField::kPatternValue, kPatternGridDecimals);
        value.hAlign = kAlignLeft;
        grid.SetCellType(col, -1, col, -1, value);
    }
}

void PatternsForm::SetPatternGridHeaders(int32_t kind) {
    SpreadGrid& grid = *PatGrid[std::size_t(kind)];
    grid.SetText(1, 0, Str(141));
    headingTimeStep_ = float(PatternTimeStep);
    if (kind == kHourPatterns) headingTimeUnit_ = FromQ(cboTimeUnit->currentText());
    for (int32_t c = 2; c <= grid.MaxCols() - 1; ++c) {
        std::string heading = kind == kHourPatterns  ? HourStepHeading(c, headingTimeStep_, headingTimeUnit_)
                              : kind == kDayPatterns ? Str(95) + " " + std::to_string(c - 1)
                              : kind == kCorrectionPatterns ? Str(52)
                                                            : Str(475);
        grid.SetText(c, 0, heading);
    }
}

void PatternsForm::FillGrowthGrid() {
    SpreadGrid& grid = *PatGrid[kGrowthPatterns];
    grid.SetReDraw(false);
    PrepareGrid(grid);
    grid.SetMaxCols(12);
    gridRowCount_[kGrowthPatterns] = std::max(0, GrowthRates.UBound());
    GrowthPatternRows = GrowthRowsFor(gridRowCount_[kGrowthPatterns]);
    grid.SetMaxRows(GrowthPatternRows);
    for (int32_t r = 1; r <= GrowthPatternRows; ++r) SetGrowthRowLabel(r);
    for (int32_t c = 1; c <= 5; ++c) grid.SetText(c, 0, Str(131) + " " + std::to_string(c));
    grid.SetText(6, 0, " ");
    for (int32_t c = 7; c <= 10; ++c)
        grid.SetText(c, 0, "% " + Str(129) + "  " + std::to_string(c - 6) + "- " + std::to_string(c - 5));
    grid.SetText(11, 0, Str(130));
    grid.SetText(12, 0, Str(50));
    GridCellType year = RowCell(ValueField::kGrowthYear, 0);
    year.hAlign = kAlignCenter;
    grid.SetCellType(1, -1, 5, -1, year);
    GridCellType label = GridCellType::StaticText();
    label.hAlign = kAlignCenter;
    label.vAlign = kVAlignTop;
    grid.SetCellType(6, -1, 6, -1, label);
    grid.SetBackColor(6, -1, 6, -1, kYellow);
    GridCellType percentage = RowCell(ValueField::kGrowthPercentage, 6);
    percentage.hAlign = kAlignCenter;
    grid.SetCellType(7, -1, 11, -1, percentage);
    for (int32_t c = 7; c <= 11; ++c) grid.SetColWidth(c, 10);
    grid.SetCellType(12, -1, 12, -1, GridCellType::Edit(80));
    grid.SetBackColor(12, -1, 12, -1, kGrey);
    grid.SetForeColor(12, -1, 12, -1, 0);
    grid.SetColWidth(12, 40);
    WriteRows(grid, GrowthGridRows(), 6);
    grid.SetReDraw(true);
}

void PatternsForm::SetGrowthRowLabel(int32_t row) {
    SpreadGrid& grid = *PatGrid[kGrowthPatterns];
    const std::string label = Str(53) + ZeroFilledText(row, 3);
    grid.SetText(0, row, label);
    grid.SetText(6, row, label);
}

void PatternsForm::AddHourCol_Click() {
    SpreadGrid& grid = *PatGrid[kHourPatterns];
    const int32_t comment = grid.MaxCols();
    grid.SetMaxCols(comment + 1);
    grid.InsertCol(comment);
    const int32_t added = grid.MaxCols() - 1;
    grid.SetText(added, 0, HourStepHeading(added, headingTimeStep_, headingTimeUnit_));
    SetHourColumnType(added);
    grid.SetActiveCell(added, 1);
    ++hourStepCount_;
}

void PatternsForm::DelHourCol_Click() {
    SpreadGrid& grid = *PatGrid[kHourPatterns];
    if (grid.MaxCols() <= 2) return;
    grid.DeleteCol(grid.MaxCols() - 1);
    grid.SetMaxCols(grid.MaxCols() - 1);
    --hourStepCount_;
}

void PatternsForm::DeleteGridRow(int32_t kind) {
    SpreadGrid& grid = *PatGrid[std::size_t(kind)];
    const int32_t row = grid.ActiveRow();
    if (row < 1) return;
    grid.SetActiveCell(1, row);
    grid.DeleteRow(row);
    std::vector<int32_t>& origins = rowOrigins_[std::size_t(kind)];
    if (std::size_t(row) <= origins.size()) origins.erase(origins.begin() + (row - 1));
}

std::vector<int32_t> PatternsForm::RowOrigins(int32_t kind, int32_t rows) const {
    std::vector<int32_t> origins = rowOrigins_[std::size_t(kind)];
    origins.resize(std::size_t(std::max(rows, 0)), 0);
    return origins;
}

void PatternsForm::DelGrowRow_Click() {
    SpreadGrid& grid = *PatGrid[kGrowthPatterns];
    const int32_t row = grid.ActiveRow();
    if (row < 1) return;
    grid.DeleteRow(row);
    grid.InsertRow(row);
    SetGrowthRowLabel(row);
    // The rows below keep their numbers: the label pushed out at the end is written again.
    SetGrowthRowLabel(grid.MaxRows());
    if (row == gridRowCount_[kGrowthPatterns]) --gridRowCount_[kGrowthPatterns];
}

bool PatternsForm::TypedTimeRow(int32_t& step) {
    step = PatternTimeStep;
    if (const std::string why = CommentRefusal(TimeCommentCaption(), FromQ(TimeCom->text())); !why.empty()) {
        MsgBox(why, vbExclamation, AppObject().Name);
        tabPatronen->setCurrentIndex(kHourPatterns - 1);
        TimeCom->setFocus();
        return false;
    }
    const std::string text = TrimBlanks(FromQ(txtTime->text()));
    // An empty box keeps the step the project has; other text must be a whole number of the
    // unit, as the patterns file keeps the step, or it is refused and stays as typed.
    if (text.empty()) return true;
    double typed = 0;
    std::string why;
    if (!ReadTypedNumber(text, typed, &why) || typed != std::floor(typed) || typed < 1 ||
        typed > kMaxPatternTimeStep) {
        if (why.empty()) why = CellRefusalReason(GridCellKind::kWholeNumber, 1, kMaxPatternTimeStep, 0);
        MsgBox(BoxRefusalText(Str(2304), text, why), vbExclamation, AppObject().Name);
        tabPatronen->setCurrentIndex(kHourPatterns - 1);
        txtTime->setFocus();
        txtTime->selectAll();
        return false;
    }
    step = int32_t(typed);
    return true;
}

bool PatternsForm::TimeRowChanged() const {
    int32_t step = 0;
    const std::string text = TrimBlanks(FromQ(txtTime->text()));
    const bool stepChanged = !text.empty() && !(ReadTypedWhole(text, step) && step == PatternTimeStep);
    return stepChanged || FromQ(TimeCom->text()) != PatternTimeComment ||
           (cboTimeUnit->currentIndex() >= 0 && cboTimeUnit->currentIndex() != PatternTimeUnit);
}

void PatternsForm::StoreTimeRow(int32_t step) {
    PatternTimeStep = step;
    txtTime->setText(QString::number(PatternTimeStep));
    PatternTimeComment = FromQ(TimeCom->text());
    // A list showing no unit keeps the project's.
    if (cboTimeUnit->currentIndex() >= 0) {
        const std::string unit = LCase(FromQ(cboTimeUnit->currentText()));
        PatternTimeUnit = unit == LCase(TimeUnitSecond) ? 0 : unit == LCase(TimeUnitMinute) ? 1 : 2;
    }
    // The settings are part of the project: closing it must offer to save them.
    ProjectModified = true;
}

void PatternsForm::cmdSetTime_Click() {
    int32_t step = 0;
    if (!TypedTimeRow(step)) return;
    StoreTimeRow(step);
    SetPatternGridHeaders(kHourPatterns);
    // With no cell chosen yet the chart keeps the first pattern, as it opened.
    DrawPatternChart(std::max(1, PatGrid[kHourPatterns]->ActiveRow()));
}

void PatternsForm::DrawPatternChart(int32_t row) {
    SpreadGrid& grid = *PatGrid[kHourPatterns];
    const int32_t steps = grid.MaxCols() - 2;
    std::vector<std::string> cells(std::size_t(std::max(0, grid.MaxCols())));
    // The chart draws what the cells hold, not what they show rounded.
    for (int32_t c = 1; c <= grid.MaxCols(); ++c) cells[std::size_t(c - 1)] = grid.HeldText(c, row);
    const auto points = PatternChartPoints(cells, steps, headingTimeStep_);
    for (int32_t c = 2; c <= steps + 1 && row >= 1; ++c)
        if (grid.HeldText(c, row) != cells[std::size_t(c - 1)])
            grid.SetText(c, row, cells[std::size_t(c - 1)]);

    // The time labels and the low end of the values are the chart's own settings; the
    // pattern goes to it through the graph.
    ChartControl& chart = *Graph1;
    const int32_t n = int32_t(points.size());
    ChartControl::Axis& x = chart.AxisX();
    x.annotation = ChartControl::kAnnotateTimeLabels;
    x.baseYear = QDate::currentDate().year();
    x.baseMonth = x.baseDay = 1;
    x.baseHour = x.baseMinute = x.baseSecond = 0;
    auto [unit, format] = ChartTimeAxis(headingTimeUnit_, headingTimeStep_, n);
    if (unit != 0) {
        x.timeUnit = unit;
        x.timeFormat = format;
    }
    ChartControl::Axis& y = chart.AxisY();
    y.annotation = ChartControl::kAnnotateValues;
    double low = 0;
    for (auto [px, py] : points) low = std::min(low, py);
    y.autoMin = false;
    y.min = low;
    ColGraphSeries& series = graph_.Series();
    series.RemoveAll();
    ColGraphPoints& line = series.add()->Points();
    for (auto [px, py] : points) line.add(px, py);
    graph_.Draw();
}

bool PatternsForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Graph1 && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton && mouse->modifiers() == Qt::NoModifier)
            RightClick(nullptr, 2, 0);
    }
    return QDialog::eventFilter(watched, event);
}

void PatternsForm::RightClick(SpreadGrid* grid, int16_t button, int16_t shift) {
    if (button != 2 || shift != 0) return;
    PopupSourceForm = this;
    PopupSourceKind = grid ? "Grid" : "COGraph";
    if (grid) grid->setFocus();
    if (MDIMain* main = MainWindow()) main->EditPopup_Click();
}

bool PatternsForm::SavePatternsAndClose() {
    // A cell still refusing what was typed keeps the window open.
    for (int32_t kind = 1; kind <= 5; ++kind)
        if (!PatGrid[std::size_t(kind)]->ConfirmEdits()) {
            patternsChanged_ = true;
            return false;
        }
    std::array<GridRows, 6> rows;
    for (int32_t kind = 1; kind <= 4; ++kind) {
        const SpreadGrid& grid = *PatGrid[std::size_t(kind)];
        rows[std::size_t(kind)] = ReadRows(grid, grid.DataRowCnt(), grid.MaxCols());
    }
    rows[kGrowthPatterns] = ReadRows(*PatGrid[kGrowthPatterns], PatGrid[kGrowthPatterns]->MaxRows(), 12);
    // The time step row is stored with the grids, as typed, whether or not its own button
    // was pressed: a step that cannot be kept refuses the OK first.
    const bool timeRowChanged = TimeRowChanged();
    int32_t step = PatternTimeStep;
    if (timeRowChanged && !TypedTimeRow(step)) {
        patternsChanged_ = true;
        return false;
    }
    // Every grid is checked before any is stored, so that a refused OK stores nothing; each
    // refused grid tells why, and the first of them is shown at its cell.
    int32_t first = 0;
    GridRefusal shown;
    for (int32_t kind = 1; kind <= 5; ++kind) {
        const GridRows& grid = rows[std::size_t(kind)];
        const GridRefusal r = kind == kGrowthPatterns
                                  ? CheckGrowthRows(grid)
                                  : CheckPatternRows(kind, grid, PatGrid[std::size_t(kind)]->MaxCols());
        if (r.failed && first == 0) first = kind, shown = r;
    }
    if (first != 0) {
        // The grids still hold changes that Cancel must ask about.
        patternsChanged_ = true;
        tabPatronen->setCurrentIndex(first - 1);
        PatGrid[std::size_t(first)]->SetActiveCell(shown.col, shown.row);
        return false;
    }
    for (int32_t kind = 1; kind <= 4; ++kind)
        StorePatternRows(kind, rows[std::size_t(kind)], PatGrid[std::size_t(kind)]->MaxCols(),
                         RowOrigins(kind, int32_t(rows[std::size_t(kind)].size())));
    StoreGrowthRows(rows[kGrowthPatterns], gridRowCount_[kGrowthPatterns]);
    if (timeRowChanged) StoreTimeRow(step);
    patternsChanged_ = false;
    accept();
    return true;
}

void PatternsForm::OK_Click() {
    SavePatternsAndClose();
}

void PatternsForm::Cancel_Click() {
    // A time step row typed and not yet stored is a change to ask about too.
    if (!patternsChanged_ && !TimeRowChanged()) {
        QDialog::reject();
        return;
    }
    const int32_t answer = MsgBox(Str(1451), vbYesNoCancel + vbQuestion, kProductName);
    if (answer == vbYes) {
        SavePatternsAndClose();
    } else if (answer == vbNo) {
        patternsChanged_ = false;
        QDialog::reject();
    }
}

void PatternsForm::reject() {
    // Escape and the window's close button unload without a question and without storing.
    QDialog::reject();
}

void ShowPatternsForm() {
    if (ReportSectionFileNotRead(SectionKind::kPat)) return;
    PatternsForm form(MainWindow());
    ExecModal(&form);
}

}  // namespace pelmo
