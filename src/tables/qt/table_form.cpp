/*
 * Shows simulation results as a grid in a window of its own, with controls to choose the kind of
 * table, filter its rows, print it and copy cells. A choice is written to state shared with the
 * rest of the program, such as TableKind, ElementKind and the current node or link, and DoTable
 * then packs that state into a request, builds a new table and hands it to the grid. Filters are
 * kept by column heading in applied_ and run on the table the grid holds, so they must run again
 * after a rebuild, which DoTable does at its end. Lists that take their entries from the grid's
 * headings can only be filled once the table stands. A change of language relabels the shown table
 * where possible instead of reading the results again.
 */
#include "tables/qt/table_form.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>
#include <array>
#include <cstring>

#include "calc/results_stream.h"
#include "calc/results_times.h"
#include "calc/run_line.h"
#include "map/qt/map_form.h"
#include "mapedit/map_interaction.h"
#include "mapedit/qt/map_edit_qt.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/qt/number_rows.h"
#include "model/qt/window_utils.h"
#include "model/run_errors.h"
#include "platform/qt/combo_control.h"
#include "platform/qt/key_press.h"
#include "platform/qt/list_control.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/printer_port.h"
#include "platform/qt/qtext.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/main_logic.h"
#include "shell/project_printer.h"
#include "shell/qt/form_windows.h"
#include "shell/qt/mdi_main.h"
#include "shell/qt/page_setup_form.h"
#include "shell/qt/printer_commands.h"
#include "shell/shell_state.h"
#include "tables/qt/result_grid.h"
#include "tables/qt/table_options_form.h"
#include "tables/qt/table_print_job.h"
#include "tables/result_tables.h"
#include "tables/table_filter.h"
#include "tables/table_pick.h"

namespace pelmo {

namespace {

// The table types of the type list, in its order (the last three only for results over a
// period).
constexpr int32_t kTableTypeTexts[] = {80, 83, 1407, 1408, 1409};

// The time bar's range: the main window's bar, or the steps of the loaded results.
void TimeBarRange(int32_t& first, int32_t& last) {
    // The main window may not exist, so the step range then comes from the results themselves,
    // starting at 0.
    if (MDIMain* main = MainWindow()) {
        first = main->TimeScroll()->minimum();
        last = main->TimeScroll()->maximum();
    } else {
        first = 0;
        last = TimeScrollMaximum();
    }
}

// Replaces only the first occurrence of the key; a text without it is left as it is.
void ReplaceField(std::string& text, const char* key, const std::string& value) {
    if (const std::size_t at = text.find(key); at != std::string::npos)
        text.replace(at, std::strlen(key), value);
}

// Without a main window there is no bar to read, and the current step stands as it is.
int32_t TimeBarValue() {
    if (MDIMain* main = MainWindow()) return main->TimeScroll()->value();
    return CurrentStep;
}

}  // namespace

// Controls are created first, then connected, and Form_Load runs last because it fills the lists
// and builds the first table, which needs the grid, the filter row and the label to exist.
frmTable::frmTable(QWidget* parent) : QWidget(parent) {
    setObjectName("frmTable");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    tlbFilter = new QToolBar(this);
    tlbFilter->setObjectName("tlbFilter");
    tlbFilter->setIconSize(QSize(16, 16));
    const std::array<std::pair<const char*, QStyle::StandardPixmap>, 5> keys = {{
        {"FilterOn", QStyle::SP_DialogApplyButton},
        {"FilterOff", QStyle::SP_DialogResetButton},
        {"Print", QStyle::SP_FileIcon},
        {"Props", QStyle::SP_FileDialogDetailedView},
        {"Select", QStyle::SP_ArrowUp},
    }};
    for (const auto& [key, image] : keys) {
        QAction* action = tlbFilter->addAction(style()->standardIcon(image), QString());
        action->setObjectName(key);
        buttons_[key] = action;
        // A plain copy for the lambda to capture, since a structured binding cannot be captured
        // before C++20.
        const std::string name = key;
        connect(action, &QAction::triggered, this, [this, name] { tlbFilter_ButtonClick(name); });
    }
    tlbFilter->addSeparator();
    cboTableType = new ComboControl(tlbFilter);
    cboTableType->setObjectName("cboTableType");
    cboTableType->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    tlbFilter->addWidget(cboTableType);
    cboParameter = new ComboControl(tlbFilter);
    cboParameter->setObjectName("cboParameter");
    cboParameter->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    cboParameter->setMinimumContentsLength(16);
    // The action returned here, not the combo box itself, governs whether the list is visible on
    // the toolbar.
    parameterPlace_ = tlbFilter->addWidget(cboParameter);
    layout->addWidget(tlbFilter);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(4, 0, 4, 4);
    lstElements = new ListControl(this);
    lstElements->setObjectName("lstElements");
    lstElements->setMinimumWidth(QFontMetrics(font()).averageCharWidth() * 22);
    lstElements->setMaximumWidth(QFontMetrics(font()).averageCharWidth() * 30);
    body->addWidget(lstElements);
    auto* right = new QVBoxLayout;
    Grid1 = new ResultGrid(this);
    right->addWidget(Grid1, 1);

    fraFilter = new QWidget(this);
    fraFilter->setObjectName("fraFilter");
    auto* filter = new QHBoxLayout(fraFilter);
    filter->setContentsMargins(0, 0, 0, 0);
    chkFilter = new QCheckBox(fraFilter);
    chkFilter->setObjectName("chkFilter");
    Plist = new ComboControl(fraFilter);
    Plist->setObjectName("Plist");
    Plist->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    Oplist = new ComboControl(fraFilter);
    Oplist->setObjectName("Oplist");
    VText = new QLineEdit(fraFilter);
    VText->setObjectName("VText");
    VText->setMaximumWidth(QFontMetrics(font()).averageCharWidth() * 18);
    cmdFilter = new QPushButton(fraFilter);
    cmdFilter->setObjectName("cmdFilter");
    cmdFilter->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
    cmdFilter->setAutoDefault(false);
    lblNumItems = new QLabel(fraFilter);
    lblNumItems->setObjectName("lblNumItems");
    for (QWidget* w :
         std::initializer_list<QWidget*>{chkFilter, Plist, Oplist, VText, cmdFilter, lblNumItems})
        filter->addWidget(w);
    filter->addStretch(1);
    right->addWidget(fraFilter);
    body->addLayout(right, 1);
    layout->addLayout(body, 1);

    PrintButton = new QPushButton(this);
    PrintButton->setObjectName("PrintButton");
    PrintButton->hide();
    ClipButton = new QPushButton(this);
    ClipButton->setObjectName("ClipButton");
    // Both buttons stay hidden. The copy shortcuts below reach ClipButton through click(), which
    // works on a hidden button as long as it is enabled.
    ClipButton->hide();

    cboTableType->Click = [this] { cboTableType_Click(); };
    cboParameter->Click = [this] { cboParameter_Click(); };
    lstElements->Click = [this] { lstElements_Click(); };
    connect(chkFilter, &QCheckBox::toggled, this, [this] { chkFilter_Click(); });
    connect(cmdFilter, &QPushButton::clicked, this, [this] { cmdFilter_Click(); });
    connect(PrintButton, &QPushButton::clicked, this, [this] { PrintButton_Click(); });
    connect(ClipButton, &QPushButton::clicked, this, [this] { ClipButton_Click(); });
    OnKeyPress(VText, [this](int16_t& key) { VText_KeyPress(key); });
    SetNumberRow(VText, ValueField::kFilterValue);
    GuardFilterValue();
    // Ctrl+C and Ctrl+Insert copy the selected cells from anywhere in the window.
    for (const QKeySequence& keys :
         {QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)}) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] { ClipButton->click(); });
    }
    Form_Load();
}

// Gives null for a key that the constructor did not enter in buttons_.
QAction* frmTable::Button(const std::string& key) const {
    auto it = buttons_.find(key);
    return it == buttons_.end() ? nullptr : it->second;
}

// Looked up at every call and not stored, because the window has no MDI frame while its
// constructor runs. Outside an MDI area the window is its own frame.
QWidget* frmTable::Frame() {
    QWidget* parent = parentWidget();
    return parent && parent->inherits("QMdiSubWindow") ? parent : this;
}

int32_t frmTable::RowsShown() const {
    return Grid1->MaxRows();
}

// The title is set on the widget as well as on its frame: PrintTitles reads it back from the
// widget.
void frmTable::SetCaption(const std::string& caption) {
    setWindowTitle(ToQ(caption));
    Frame()->setWindowTitle(ToQ(caption));
}

QSize frmTable::sizeHint() const {
    // Room for a dozen columns and two dozen rows.
    const QFontMetrics metrics(font());
    return QSize(metrics.averageCharWidth() * 110, metrics.height() * 30);
}

void frmTable::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first showing may maximise. The window is hidden and shown again around a pick on
    // the map, and that must not change the size the user gave it.
    if (shownOnce_) return;
    shownOnce_ = true;
    // A table opens maximised while the map is.
    if (MapForm* map = TheMapForm()) {
        QWidget* mapFrame = map->parentWidget() ? map->parentWidget() : map;
        if (mapFrame->isMaximized() && Frame() != this) Frame()->showMaximized();
    }
}

void frmTable::ShowParameterList(bool shown) {
    // The list sits on the toolbar: it is shown and hidden through its place there.
    parameterPlace_->setVisible(shown);
}

bool frmTable::ParameterListShown() const {
    // This is the action's own flag, so the answer holds even while the whole window is hidden.
    return parameterPlace_->isVisible();
}

void frmTable::SetToolTips() {
    Button("FilterOn")->setToolTip(ToQ(Str(709)));
    Button("FilterOff")->setToolTip(ToQ(Str(710)));
    Button("Print")->setToolTip(ToQ(Str(1942)));
    Button("Select")->setToolTip(ToQ(Str(1950)));
    cmdFilter->setToolTip(ToQ(Str(2766)));
}

void frmTable::Form_Load() {
    FillFilterOperators();
    SetToolTips();
    // Nothing to pick on the map until a table of one element is chosen.
    Button("Select")->setEnabled(false);
    // The column masks go into the request of DoTable, so they are read before
    // EnableTableFilter(false) below, which builds the first table.
    ReadTableColumnMasks();
    chkFilter->setEnabled(false);
    EnableTableFilter(false);
    for (int32_t id : kTableTypeTexts) {
        // Without a simulation duration only the first two types are offered: the third pass finds
        // two entries in the list and stops. With a duration all five are added.
        if (cboTableType->ListCount() == 2 && SimulationDuration <= 0) break;
        cboTableType->AddItem(Str(id));
    }
    for (const auto& [text, code] : ParameterEntries()) cboParameter->AddItem(text, code);
    // The parameter and element lists stay out of sight until cboTableType_Click meets a type that
    // uses them.
    ShowParameterList(false);
    lstElements->hide();
}

void frmTable::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) RenewTexts();
}

void frmTable::RenewTexts() {
    SetToolTips();
    chkFilter->setText(ToQ(Str(709)));
    // New texts in the lists change no choice (and so build nothing).
    for (int32_t i = 0; i < cboTableType->ListCount(); ++i)
        cboTableType->setItemText(i, ToQ(Str(kTableTypeTexts[i])));
    const auto parameters = ParameterEntries();
    for (int32_t i = 0; i < cboParameter->ListCount() && std::size_t(i) < parameters.size(); ++i)
        cboParameter->setItemText(i, ToQ(parameters[std::size_t(i)].first));
    for (int32_t op = 0; op < Oplist->ListCount(); ++op) Oplist->setItemText(op, ToQ(FilterOperatorText(op)));
    // A window opened without a kind shows the nodes at the time step once the time bar
    // moves: what it shows is renewed as for a chosen kind.
    if (!tableShown_ || (ParameterListShown() && cboParameter->ListIndex() < 0)) {
        SetCaption(Str(1755));
        return;
    }
    // The filters name their columns by heading: they follow their columns to the new ones.
    const bool parameterTable = cboTableType->ListIndex() == 2;
    // Holds, for each filter, the column its old heading stands in, found before the headings
    // change. It stays 0 for a parameter table, whose heading is the parameter's name and not a
    // grid column.
    std::vector<int32_t> columns;
    for (const AppliedFilter& filter : applied_) {
        int32_t column = 0;
        for (int32_t c = 1; c <= Grid1->MaxCols() && column == 0 && !parameterTable; ++c)
            if (!Grid1->ColHidden(c) && Grid1->Text(c, 0) == filter.heading) column = c;
        columns.push_back(column);
    }
    // The filters are taken out while the table is renewed. DoTable ends in ApplyFiltersAgain,
    // which would find old headings missing from the new table and drop all filters.
    std::vector<AppliedFilter> kept;
    kept.swap(applied_);
    // The values shown stay: a results file replaced since they were read is not read (nor
    // told again) for new words.
    if (!RelabelShownTable() && !LoadedResultsFileChanged()) DoTable();
    for (std::size_t k = 0; k < kept.size(); ++k)
        kept[k].heading = parameterTable ? cboParameter->Text() : Grid1->Text(columns[k], 0);
    // Only the texts change: the item data, which is the column number, and the selected entry
    // stay as they were.
    for (int32_t i = 0; i < Plist->ListCount(); ++i)
        Plist->setItemText(i,
                           ToQ(parameterTable ? cboParameter->Text() : Grid1->Text(Plist->ItemData(i), 0)));
    // The filters return under their new headings before they are run, since ApplyFilter finds its
    // column by heading.
    applied_ = std::move(kept);
    ApplyFiltersAgain();
}

bool frmTable::RelabelShownTable() {
    // False means that nothing was built yet or that the table could not be relabelled; the grid
    // and the caption are then untouched, and the caller decides whether to build anew.
    if (!shownRequest_) return false;
    // The width of a text as the grid measures it now (its font may have changed).
    const ResultGrid* grid = Grid1;
    shownRequest_->textWidth = [grid](const std::string& text) { return grid->TextChars(text); };
    auto table = std::make_unique<ResultTable>();
    if (!RelabelResultTable(*table, *shownRequest_, Grid1->Table())) return false;
    // A parameter table has its caption put together from the lists, as in DoTable, so the lists
    // must already hold the new texts.
    if (shownRequest_->kind == kParameterForPeriod)
        SetCaption(Str(1755) + " " + cboTableType->Text() + ": " + cboParameter->Text());
    else if (!table->caption.empty())
        SetCaption(table->caption);
    Grid1->SetReDraw(false);
    Grid1->SetTable(std::move(table));
    Grid1->SetReDraw(true);
    return true;
}

void frmTable::FillFilterOperators() {
    SetCaption(Str(1755));
    chkFilter->setText(ToQ(Str(709)));
    Oplist->Clear();
    // Entries are added in the order of the operator numbers, so a position in the list is the
    // operator itself; cmdFilter_Click relies on this.
    for (int32_t op = 0; op < kFilterOperatorCount; ++op) Oplist->AddItem(FilterOperatorText(op));
}

// ---------------------------------------------------------------------------------------
// Choices

void frmTable::cboTableType_Click() {
    // Positions 0 and 1 show all nodes or all links at one step, 2 shows one parameter over the
    // period, and 3 and 4 show a single node or link over the period.
    const int32_t position = cboTableType->ListIndex();
    if (position < 0) return;
    // Only positions 3 and 4 show a single element, so only they can take a pick from the map.
    Button("Select")->setEnabled(position > 2);
    ShowParameterList(false);
    lstElements->hide();
    // The kind and the element kind are set before the element list is filled and the table built,
    // as both steps read them.
    TableKind = TableKindOfPosition(position);
    if (position == 0 || position == 3) ElementKind = 1;
    if (position == 1 || position == 4) ElementKind = 2;
    if (position == 2) ShowParameterList(true);
    if (position == 3 || position == 4) {
        lstElements->show();
        FillElementList();
    }
    // A parameter table waits for a parameter: cboParameter_Click builds it. Until then the grid
    // keeps what it showed.
    if (!ParameterListShown()) DoTable();
    if (position != 2) {
        chkFilter->setEnabled(true);
        // Clearing a checked box fires its toggled signal, and that handler drops the filters and
        // builds the table once more. A box that is already clear sends nothing.
        chkFilter->setChecked(false);
        // Comes after the build, because the entries are the headings of the columns now in the
        // grid.
        FillFilterParameters();
    } else {
        chkFilter->setEnabled(false);
    }
}

void frmTable::cboParameter_Click() {
    // Nothing is built for an empty choice, so the filter stays unavailable until a real parameter
    // is picked.
    if (cboParameter->ListIndex() < 0 || cboParameter->Text().empty()) return;
    chkFilter->setEnabled(true);
    chkFilter->setChecked(false);
    DoTable();
    FillFilterParameters();
}

void frmTable::FillElementList() {
    // Selecting the current element below must not count as a user's choice: lstElements_Click
    // returns while this flag is set, so that filling the list builds no table of its own.
    fillingList_ = true;
    lstElements->Clear();
    if (ElementKind == 1) {
        // Elements are added in order from 1, so element n is at row n - 1; for example node 5 is
        // row 4. The click handler and PickDelivered count on the same offset.
        for (int32_t n = 1; n <= NodeCount; ++n) lstElements->AddItem(CleanString(NodeNames(n), false));
        // A current element outside the model leaves the list without a selection.
        if (CurrentNodeIndex >= 1 && CurrentNodeIndex <= NodeCount)
            lstElements->SetListIndex(CurrentNodeIndex - 1);
    } else {
        for (int32_t l = 1; l <= LinkCount; ++l) lstElements->AddItem(LinkRowLabel(l));
        if (CurrentLinkIndex >= 1 && CurrentLinkIndex <= LinkCount)
            lstElements->SetListIndex(CurrentLinkIndex - 1);
    }
    fillingList_ = false;
}

void frmTable::lstElements_Click() {
    if (fillingList_) return;
    const int32_t position = lstElements->ListIndex();
    if (position < 0) return;
    // The choice goes into the shared current node or link, which DoTable then copies into its
    // request.
    if (ElementKind == 1)
        CurrentNodeIndex = position + 1;
    else
        CurrentLinkIndex = position + 1;
    DoTable();
}

void frmTable::PickDelivered(int32_t element) {
    // Ends the pick begun in SelectTheMapForThePick. An element outside the list changes no
    // selection, but the window, hidden for the pick, still comes back and is made active.
    if (element >= 1 && element <= lstElements->ListCount()) lstElements->SetListIndex(element - 1);
    QWidget* frame = Frame();
    frame->show();
    show();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(frame))
        if (QMdiArea* area = sub->mdiArea()) area->setActiveSubWindow(sub);
}

// ---------------------------------------------------------------------------------------
// Building

void frmTable::TimeChange() {
    CurrentStep = TimeBarValue();
    // The time is the start plus whole steps: a start of 2, a step length of 0.5 and step 6 give
    // 5.
    CurrentTime = float(ResultStartTime + TimeStepLength * float(CurrentStep));
    DoTable();
}

void frmTable::Refresh() {
    // Only asks for a repaint; the table is not built again.
    update();
}

void frmTable::DoTable() {
    Ui().SetMousePointer(vbHourglass);
    // The busy status and pointer are set back on both ways out of this method, the early return
    // included.
    SetStatusText(Str(1647), 0);
    TableRequest request;
    request.kind = TableKind;
    TimeBarRange(request.firstStep, request.lastStep);
    // ShownStep records the step this table is asked for, apart from CurrentStep, which may move
    // on later.
    request.step = ShownStep = CurrentStep;
    request.node = CurrentNodeIndex;
    request.link = CurrentLinkIndex;
    request.nodeMask = TableNodeColumns;
    request.linkMask = TableLinkColumns;
    const ResultGrid* grid = Grid1;
    request.textWidth = [grid](const std::string& text) { return grid->TextChars(text); };
    // A kind outside the known range builds nothing and leaves the grid alone, as does a parameter
    // table with no parameter chosen.
    bool build = TableKind >= kNodesAtTime && TableKind <= kParameterForPeriod;
    if (TableKind == kParameterForPeriod) {
        build = cboParameter->ListIndex() >= 0;
        if (build) request.parameter = cboParameter->ItemData(cboParameter->ListIndex());
    }
    if (build) {
        auto table = std::make_unique<ResultTable>();
        // Drawing is off from here until the table has been swapped, and is turned on again
        // whatever the result of the build.
        Grid1->SetReDraw(false);
        const TableBuilt built = BuildResultTable(*table, request, ResultsFilePath());
        // A failed build is shown too and counts as the table of this window. With other results
        // the earlier table, caption and request stay in place.
        if (built == TableBuilt::Built || built == TableBuilt::Failed) {
            if (TableKind == kParameterForPeriod) {
                // Whether the rows are nodes or links depends on the parameter, so the element
                // kind is known only from the finished table.
                ElementKind = int16_t(table->elementKind);
                SetCaption(Str(1755) + " " + cboTableType->Text() + ": " + cboParameter->Text());
            } else if (!table->caption.empty()) {
                SetCaption(table->caption);
            }
            Grid1->SetTable(std::move(table));
            tableShown_ = true;
            // Kept so that RelabelShownTable can give the same table new words without reading the
            // results.
            shownRequest_ = request;
        }
        Grid1->SetReDraw(true);
        // A window that never showed a table and whose results were refused (told) goes:
        // no empty window stays behind to be printed or saved in a workspace.
        if (built != TableBuilt::Built && built != TableBuilt::Failed && !tableShown_) {
            SetStatusText(Str(1440), 0);
            Ui().SetMousePointer(vbDefault);
            // The frame as it is by then: a table built as it opens is not yet in its frame.
            QMetaObject::invokeMethod(
                this, [this] { Frame()->close(); }, Qt::QueuedConnection);
            return;
        }
    }
    SetStatusText(Str(1440), 0);
    Ui().SetMousePointer(vbDefault);
    // Another element has columns of its own: the filter's column list follows them.
    if (build && (TableKind == kNodeForPeriod || TableKind == kLinkForPeriod)) {
        // The chosen column is remembered by its heading, because its number may differ in the new
        // table. If the heading is gone, the first column is chosen.
        const std::string chosen = Plist->Text();
        Plist->Clear();
        for (int32_t c = 1; c <= Grid1->MaxCols(); ++c)
            if (!Grid1->ColHidden(c)) Plist->AddItem(Grid1->Text(c, 0), c);
        const int32_t again = Plist->FindExact(chosen);
        if (Plist->ListCount() > 0) Plist->SetListIndex(again >= 0 ? again : 0);
    }
    // The new table has not been through the filters, so those in force are run on it now.
    ApplyFiltersAgain();
}

// ---------------------------------------------------------------------------------------
// Toolbar, print and copy

void frmTable::tlbFilter_ButtonClick(const std::string& key) {
    // Filter and Show All: the filter row on (and its condition applied) or off (every row
    // back), whenever the table has a filter row to switch.
    if (key == "FilterOn" || key == "FilterOff") {
        // A new window shows the nodes at the step before a kind is chosen: that is the
        // table the filter then works on.
        if (!chkFilter->isEnabled() && cboTableType->ListIndex() < 0 && key == "FilterOn")
            cboTableType->SetListIndex(0);
        // Tested again because choosing a kind just above is expected to make the filter
        // available. It is still unavailable for a parameter table whose parameter has not been
        // chosen.
        if (!chkFilter->isEnabled()) {
            SetStatusText(Str(2264), 0);
            return;
        }
        if (key == "FilterOff") {
            // Unchecking is enough: its handler drops the filters and builds the table with all
            // rows.
            chkFilter->setChecked(false);
        } else if (!chkFilter->isChecked()) {
            // Checking the box enables the value field at once through its handler. This must come
            // before the focus, which a disabled field cannot take.
            chkFilter->setChecked(true);
            VText->setFocus();
            VText->selectAll();
        } else {
            // With the filter row already on, the button applies the condition typed there, on top
            // of those applied before.
            cmdFilter_Click();
        }
        return;
    }
    // No second command from this window while one runs; each control gets back its own
    // state afterwards.
    setEnabled(false);
    if (key == "Print") {
        PrintButton_Click();
    } else if (key == "Props") {
        ShowColumnOptions();
    } else if (key == "Select") {
        SelectTheMapForThePick();
    }
    setEnabled(true);
}

void frmTable::ShowColumnOptions() {
    // The masks are compared before and after the dialog, so closing it without a change costs no
    // rebuild.
    const int32_t nodes = TableNodeColumns, links = TableLinkColumns;
    frmTableOptions dialog(this);
    ExecModal(&dialog);
    if (nodes != TableNodeColumns || links != TableLinkColumns) DoTable();
}

void frmTable::SelectTheMapForThePick() {
    MapForm* map = TheMapForm();
    // Checked before any pick state is set or the window hidden: without a map no pick could ever
    // bring the window back.
    if (!map) {
        MsgBox(Str(2755), vbExclamation, DisplayName());
        return;
    }
    // Mode 3 picks a node and mode 4 a link, following the element kind of the table.
    TablePickMode = ElementKind == 1 ? 3 : 4;
    TablePickWindow = SafeCLng(Tag(this));
    // The window steps aside to leave the map free and is shown again by PickDelivered.
    Frame()->hide();
    map->RightButton();
    if (map->Edit) map->Edit->SetPointer(kPointerUpArrow);
    SetStatusText(Str(ElementKind == 1 ? 2768 : 2769), 1);
    if (QWidget* mapFrame = map->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(mapFrame))
            if (QMdiArea* area = sub->mdiArea()) area->setActiveSubWindow(sub);
    map->Map->setFocus();
}

void frmTable::PrintButton_Click() {
    try {
        // Must come first, since PrinterSettings is read further down.
        EnsurePrinterSettings(this, FormatTimeLabel());
        std::string header;
        std::array<float, 5> margins{};
        // Becomes null if the window is destroyed while the settings are open; the method then
        // returns without touching its members.
        const QPointer<frmTable> self(this);
        // The printer settings run a loop of their own: the table is found again after them.
        if (!SetPrintOptions(true, header, margins) || !self) return;
        ResultGrid::PrintRequest request;
        // A setting of 0 or less still prints one copy.
        request.copies = std::max<int32_t>(1, PrinterSettings->Copies);
        request.color = PrinterSettings->ColorMode;
        // The header and margins chosen in the page set-up are the table's too.
        request.header = CleanString(header, false);
        request.titles = PrintTitles();
        // The margins are taken from slots 1 to 4 in the order left, right, top, bottom; slot 0 is
        // not used here.
        request.marginLeft = margins[1];
        request.marginRight = margins[2];
        request.marginTop = margins[3];
        request.marginBottom = margins[4];
        PrintTableJob(*Grid1, PrinterPort::Current(), request);
        UnloadPageForm();
    } catch (const std::exception&) {
        // A document already begun is dropped, so that an error halfway does not leave an open
        // print job behind the message.
        if (PrinterPort::Current().Printing()) PrinterPort::Current().KillDoc();
        Ui().SetMousePointer(vbDefault);
        MsgBox(Str(2756), vbExclamation, DisplayName());
    }
}

std::vector<std::string> frmTable::PrintTitles() const {
    std::vector<std::string> titles;
    // What the table is: its kind with its time step or element, as the caption says.
    titles.push_back(FromQ(windowTitle()));
    // Which run: the results file and when it was written.
    titles.push_back(ResultsRunLine());
    // Which rows: the filters that left them.
    if (chkFilter->isChecked() && !applied_.empty()) {
        std::string conditions;
        // Conditions are joined by a semicolon in the order they were applied: filters A and B
        // print as "A; B".
        for (const AppliedFilter& f : applied_)
            conditions +=
                (conditions.empty() ? "" : "; ") + f.heading + " " + FilterOperatorText(f.op) + " " + f.value;
        std::string filtered = Str(2263);
        ReplaceField(filtered, "%Filters", conditions);
        // The count is taken from the grid as it stands, so it gives the rows left after
        // filtering.
        ReplaceField(filtered, "%Rows", std::to_string(Grid1->MaxRows()));
        titles.push_back(filtered);
    }
    return titles;
}

void frmTable::ClipButton_Click() {
    Ui().SetMousePointer(vbHourglass);
    // The pointer is restored before the message, so the user never answers it under an hourglass.
    const bool copied = Grid1->ClipboardCopy();
    Ui().SetMousePointer(vbDefault);
    if (!copied) MsgBox(Str(2757), vbExclamation, DisplayName());
}

// ---------------------------------------------------------------------------------------
// Filter row

void frmTable::EnableTableFilter(bool on) {
    // The check box itself is not in this list: its availability is decided by the choice of table
    // type or parameter.
    for (QWidget* w : std::initializer_list<QWidget*>{Plist, Oplist, VText, cmdFilter}) w->setEnabled(on);
    if (on) lblNumItems->clear();
    lblNumItems->setVisible(on);
    if (!on) {
        // Filters take rows out of the grid's table, so the full set comes back only with a new
        // build. The list is emptied first, leaving DoTable nothing to apply again.
        applied_.clear();
        DoTable();
    }
}

void frmTable::chkFilter_Click() {
    EnableTableFilter(chkFilter->isChecked());
}

void frmTable::FillFilterParameters() {
    SetStatusText(Str(1649), 0);
    Plist->Clear();
    if (cboTableType->ListIndex() != 2) {
        // Hidden columns are left out, so a position in the list need not match a column number.
        // The number travels as item data: with column 2 hidden, the second entry carries 3.
        for (int32_t c = 1; c <= Grid1->MaxCols(); ++c)
            if (!Grid1->ColHidden(c)) Plist->AddItem(Grid1->Text(c, 0), c);
    } else {
        // A parameter table offers its parameter as the single entry, with 0 in place of a column
        // number.
        Plist->AddItem(cboParameter->Text(), 0);
    }
    if (Plist->ListCount() > 0) Plist->SetListIndex(0);
    // The operator last used is offered again, while the value goes back to 0.
    Oplist->SetListIndex(FilterOperator);
    VText->setText("0");
    SetStatusText(Str(1440), 0);
}

void frmTable::GuardFilterValue() {
    // A paste is checked as a key is, by the column chosen: a name or a number.
    GuardTextBox(VText, Str(709), [this](const std::string& text) {
        if (FilterTakesNames()) {
            const std::string chars = FileNameForbiddenChars(text);
            return chars.empty() ? chars : StrFilled(2194, {Str(709), chars});
        }
        const std::string why = NumberPasteRefusal(text, true, true);
        return why.empty() ? why : Str(709) + ": " + why;
    });
}

bool frmTable::FilterTakesNames() const {
    // With no column chosen the number is 0. A parameter table is compared as numbers whatever the
    // column.
    const int32_t column = Plist->ListIndex() >= 0 ? Plist->ItemData(Plist->ListIndex()) : 0;
    return cboTableType->ListIndex() != 2 && FilterComparesText(column, TableKind);
}

void frmTable::VText_KeyPress(int16_t& keyAscii) {
    if (keyAscii == 13) {
        // Enter is swallowed and acts as the filter button, but only while that button is enabled.
        keyAscii = 0;
        if (cmdFilter->isEnabled()) cmdFilter->click();
        return;
    }
    // The chosen column decides which keys pass, by the same test as for a paste, so typing and
    // pasting accept the same sort of value.
    const bool names = FilterTakesNames();
    const int32_t refused = names ? FilterNumericKey(VText, keyAscii, false, false, false, true)
                                  : FilterNumericKey(VText, keyAscii, true, true, false, false);
    if (refused != 0) SetStatusText(Str(names ? 2754 : 2753), 0);
}

void frmTable::cmdFilter_Click() {
    FilterValue = FromQ(VText->text());
    // An empty value ends here with a note in the status bar, before any filter is built.
    if (CleanString(FilterValue, false).empty()) {
        SetStatusText(Str(2752), 0);
        return;
    }
    if (Plist->ListIndex() < 0) return;
    FilterColumn = Plist->ItemData(Plist->ListIndex());
    FilterOperator = Oplist->ListIndex();
    const bool parameterTable = cboTableType->ListIndex() == 2;
    // The heading is stored, not the column number, so the filter finds its column again when a
    // new table has it in another place.
    AppliedFilter filter{Plist->Text(), FilterOperator, FilterValue};
    // Only values compared as numbers are checked here. A refused one changes no rows and goes
    // back to the user, selected for retyping.
    if (parameterTable || !FilterComparesText(FilterColumn, TableKind)) {
        const std::string refusal = FilterValueRefusal(FilterValue, filter.heading);
        if (!refusal.empty()) {
            MsgBox(refusal, vbExclamation, DisplayName());
            VText->setFocus();
            VText->selectAll();
            return;
        }
    }
    const int32_t rows = ApplyFilter(filter);
    // The filter joins the list only once it has really run, so that later rebuilds and printed
    // titles name none that had no effect.
    if (rows < 0) return;
    applied_.push_back(filter);
    lblNumItems->setText(ToQ(ItemsFoundText(rows)));
}

int32_t frmTable::ApplyFilter(const AppliedFilter& filter) {
    // Finds the first visible column with the filter's heading. The result is the number of rows
    // left, or -1 when no such column is shown, in which case the table is untouched.
    int32_t column = 0;
    const bool parameterTable = cboTableType->ListIndex() == 2;
    if (!parameterTable) {
        for (int32_t c = 1; c <= Grid1->MaxCols() && column == 0; ++c)
            if (!Grid1->ColHidden(c) && Grid1->Text(c, 0) == filter.heading) column = c;
        if (column == 0) return -1;
    }
    SetStatusText(Str(1647), 0);
    Ui().SetMousePointer(vbHourglass);
    Grid1->SetReDraw(false);
    // Works on the table as earlier filters left it, so conditions add up. The value is passed in
    // upper case for a column filter, while the filter itself keeps it as typed for the titles.
    const int32_t rows = parameterTable
                             ? FilterParameterRows(Grid1->Table(), filter.op, filter.value,
                                                   cboParameter->ItemData(cboParameter->ListIndex()))
                             : FilterRows(Grid1->Table(), column, filter.op, UCase(filter.value), TableKind);
    // The rows were changed behind the grid's back, so it is told before drawing is turned on
    // again.
    Grid1->TableChanged();
    Grid1->SetReDraw(true);
    SetStatusText(Str(1440), 0);
    Ui().SetMousePointer(vbDefault);
    return rows;
}

void frmTable::ApplyFiltersAgain() {
    if (!chkFilter->isChecked() || applied_.empty()) {
        if (lblNumItems) lblNumItems->clear();
        return;
    }
    // A filter whose column the table no longer shows ends them all.
    if (cboTableType->ListIndex() != 2)
        for (const AppliedFilter& filter : applied_) {
            // All headings are checked before any filter runs, so the table is never left with
            // only some of the conditions applied.
            bool found = false;
            for (int32_t c = 1; c <= Grid1->MaxCols() && !found; ++c)
                found = !Grid1->ColHidden(c) && Grid1->Text(c, 0) == filter.heading;
            if (!found) {
                applied_.clear();
                lblNumItems->clear();
                return;
            }
        }
    int32_t rows = Grid1->MaxRows();
    // Each filter narrows what the one before left, so the last count is the one to show: 100 rows
    // cut to 40 and then to 12 are reported as 12.
    for (const AppliedFilter& filter : applied_) rows = ApplyFilter(filter);
    lblNumItems->setText(ToQ(ItemsFoundText(rows)));
}

frmTable* TableFormAt(int32_t slot) {
    // A slot out of range gives null, and so does one that is empty or holds another kind of
    // object, through the cast below.
    if (slot < 0 || !TableForms.InRange(slot)) return nullptr;
    return qobject_cast<frmTable*>(TableForms[slot].data());
}

}  // namespace pelmo
