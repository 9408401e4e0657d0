/*
 * Lets the user view, filter, adjust and edit the network's data in a grid, one kind at a time,
 * and writes the changes back on request. Each kind's record set is read when first chosen and
 * then kept by the window, so edits survive a change of kind. The table model shows a view of that
 * set and puts typed text into it after checking it. Filters act on the record set, after which
 * the model is refreshed and the map's marks follow. An edit made elsewhere renews the sets, and
 * closing asks about changes not yet written.
 */
#include "tables/qt/data_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <algorithm>

#include "editors/grid_refusals.h"
#include "map/qt/map_form.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/qt/renewal_after_edit.h"
#include "model/qt/window_utils.h"
#include "model/value_limits.h"
#include "model/work_progress.h"
#include "platform/qt/key_press.h"
#include "platform/qt/qtext.h"
#include "platform/qt/text_paste.h"
#include "platform/regional.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/qt/mdi_main.h"
#include "shell/shell_state.h"
#include "tables/data_texts.h"

namespace pelmo {

namespace {

// The one data window, held in a pointer that Qt empties when the window is deleted. TheDataWindow
// therefore gives null after a close, and ShowDataWindow then makes a new window.
QPointer<frmData>& DataWindow() {
    static QPointer<frmData> window;
    return window;
}

constexpr double kTwips = 15.0;  // twips per pixel

// Rounds to the nearest pixel by adding a half before the cut: 195 twips give 13, and 100 twips
// give 6.67 + 0.5 = 7.17, so 7. The cut goes toward zero, so this holds from zero up only, which
// SetTwips sees to.
int Px(double twips) {
    return int(twips / kTwips + 0.5);
}

// Hands back the widget with its exact type, so that a part can be made, named and kept in one
// expression.
template <typename Widget>
Widget* Named(Widget* w, const char* name) {
    w->setObjectName(name);
    return w;
}

// Values below zero become zero before the conversion, so a difference worked out in Form_Resize
// can neither give a negative size nor upset the rounding in Px.
void SetTwips(QWidget* w, double left, double top, double width, double height) {
    w->setGeometry(Px(std::max(0.0, left)), Px(std::max(0.0, top)), Px(std::max(0.0, width)),
                   Px(std::max(0.0, height)));
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The table model

DataTableModel::DataTableModel(QObject* parent) : QAbstractTableModel(parent) {}

// Only the pointer is kept, so the DataRecords must stay alive and in place while shown; null
// shows an empty table. The reset also makes persistent indexes into the earlier data invalid,
// which CellRefused tests for.
void DataTableModel::SetData(DataRecords* data) {
    beginResetModel();
    data_ = data;
    endResetModel();
}

// Needed after the record set has changed without the model taking part, as with a new filter: the
// empty reset makes the view ask again for row count and cells. The view's current cell is lost
// with it.
void DataTableModel::Refresh() {
    beginResetModel();
    endResetModel();
}

// A valid parent stands for a cell, and the cells of a table have no children, hence 0. The count
// is that of the view, so a row number below it can be given to ViewRecord.
int DataTableModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !data_ || !data_->records) return 0;
    return data_->records->RecordCount();
}

int DataTableModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid() || !data_ || !data_->records) return 0;
    return data_->records->FieldCount();
}

QVariant DataTableModel::data(const QModelIndex& index, int role) const {
    if (!data_ || !index.isValid() || index.row() >= rowCount()) return {};
    const RecordSet& rs = *data_->records;
    // The row is a place in the view; ViewRecord gives the record behind it, the number that
    // Value, Changed and the rows list take. If a filter passes just records 4 and 9, in that
    // order, row 1 stands for record 9.
    const int32_t record = rs.ViewRecord(index.row());
    const int32_t field = index.column();
    const FieldValue& value = rs.Value(record, field);
    switch (role) {
        case Qt::DisplayRole:
            return ToQ(DataCellText(data_->kind, field, value));
        case Qt::EditRole:
            // The whole value, so that an edit that changes nothing keeps every digit.
            return ToQ(TextOf(value));
        case Qt::ToolTipRole: {
            const std::string text = DataCellText(data_->kind, field, value);
            return text.empty() ? QVariant() : QVariant(ToQ(text));
        }
        case Qt::TextAlignmentRole: {
            const FieldLimits l = DataFieldLimits(data_->kind, field);
            if (l.whole) return int(Qt::AlignCenter);
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        }
        // Cells that cannot be edited take the window's background colour. The answer depends on
        // the row as well as the field, so it is asked for each cell, and flags puts the same
        // question, which keeps colour and editing in step.
        case Qt::BackgroundRole:
            if (!FieldEditable(data_->kind, data_->rows[std::size_t(record)], field))
                return QApplication::palette().color(QPalette::Window);
            return {};
        // Bold marks a cell that the record set counts as changed.
        case Qt::FontRole:
            if (rs.Changed(record, field)) {
                QFont f;
                f.setBold(true);
                return f;
            }
            return {};
        default:
            return {};
    }
}

// Rows are numbered by their place in the view from 1, not by record, so the numbers run without
// gaps under a filter. FillFieldCombos and CellRefused also take their field names from here.
QVariant DataTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || !data_ || !data_->records) return {};
    if (orientation == Qt::Horizontal)
        return section < data_->records->FieldCount() ? ToQ(FieldCaption(data_->records->Field(section)))
                                                      : QVariant();
    return section + 1;
}

Qt::ItemFlags DataTableModel::flags(const QModelIndex& index) const {
    if (!data_ || !index.isValid() || index.row() >= rowCount()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const int32_t record = data_->records->ViewRecord(index.row());
    if (FieldEditable(data_->kind, data_->rows[std::size_t(record)], index.column())) f |= Qt::ItemIsEditable;
    return f;
}

// The view calls this when a cell's editor commits. A refusal goes out as a signal with the typed
// text, so that the window can give the message and open the cell again; a cell that cannot be
// edited returns false without a signal.
bool DataTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!data_ || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
    std::string why;
    if (WriteText(index, value.toString(), why)) return true;
    emit refused(index, value.toString(), ToQ(why));
    return false;
}

// Returns true when the value was stored or had not changed, and false with the reason in why,
// which stays empty for a cell that cannot be edited. The record set is touched only after every
// check has passed. No message is shown here; setData turns the reason into a signal.
bool DataTableModel::WriteText(const QModelIndex& index, const QString& typed, std::string& why) {
    if (!data_ || !(flags(index) & Qt::ItemIsEditable)) return false;
    RecordSet& rs = *data_->records;
    const int32_t record = rs.ViewRecord(index.row());
    // A character the files cannot hold is refused, not kept as "?".
    if (const std::string outside = FirstOutsideCp1252(typed.toStdString()); !outside.empty()) {
        why = OutsideCodePageText("", outside);
        return false;
    }
    // No key types a control character into a cell; the files would cut, split or drop it.
    if (const std::string control = FirstControlCharacter(typed.toStdString()); !control.empty()) {
        why = ControlCellReason(control);
        return false;
    }
    // Converted only after the two checks above: they look at the typed characters as UTF-8,
    // before the conversion can replace one that the code page lacks.
    const std::string text = FromQ(typed);
    // Text that did not change leaves the value as it was (no rounding through the display).
    if (text == TextOf(rs.Value(record, index.column()))) return true;
    FieldValue v;
    if (auto refusal = CheckCellText(data_->kind, index.column(), text, v)) {
        why = *refusal;
        return false;
    }
    rs.SetValue(record, index.column(), v);
    // The whole row is announced, not just the cell, so that fonts and backgrounds are asked for
    // again in all its columns.
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
    emit edited();
    return true;
}

// Ends an edit in progress as if the user had left the cell: commitData sends the text on to
// setData, and closeEditor takes the editor away without moving to another cell. It is called
// before filtering, adjusting, storing and closing, because text still in an editor is not yet in
// the record set. Text refused on the way is dealt with later, by the call that CellRefused
// queues.
void DataGrid::EndEdit() {
    if (state() != EditingState) return;
    // The open editor is found as the visible direct child of the viewport; one that is hidden and
    // waiting to be deleted is passed over.
    for (QWidget* editor : viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (editor->isVisible()) {
            commitData(editor);
            closeEditor(editor, QAbstractItemDelegate::NoHint);
            return;
        }
}

// ---------------------------------------------------------------------------------------
// The window

frmData::frmData(QWidget* parent) : QWidget(parent) {
    setObjectName("frmData");
    setAttribute(Qt::WA_DeleteOnClose);
    // Made in the window's tab order, each part placed in twips as designed; the resize
    // moves the buttons, the frame and the grid.
    BuildChoiceRow();
    BuildGrid();
    BuildControlFrame();
    BuildButtons();
    // Comes after the building, since the resize event runs Form_Resize, which reads the size and
    // place of the parts.
    resize(Px(9660), Px(8685));

    SetCaptions();
    FillDataCombo();
    FillFieldCombos();
    // With no kind chosen there is nothing to filter, adjust or mark; cboData_Click enables these
    // three boxes.
    chkSyncWithMap->setEnabled(false);
    chkFilter->setEnabled(false);
    EnableFilterControls(false);
    chkChange->setEnabled(false);
    EnableChangeControls(false);
    // Connected after the lists are filled, so that filling them here does not run the handlers.
    ConnectControls();
    SetKeyRules();
}

void frmData::BuildChoiceRow() {
    lblShow = Named(new QLabel(this), "lblShow");
    cboData = Named(new QComboBox(this), "cboData");
    chkSyncWithMap = Named(new QCheckBox(this), "chkSyncWithMap");
    SetTwips(lblShow, 120, 150, 1725, 195);
    SetTwips(cboData, 1920, 120, 3855, 315);
    SetTwips(chkSyncWithMap, 6000, 120, 3255, 255);
}

void frmData::BuildGrid() {
    grdData = Named(new DataGrid(this), "grdData");
    model_ = new DataTableModel(this);
    grdData->setModel(model_);
    grdData->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grdData->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);
    // Each row is as high as the font plus 6 pixels, so a font 16 pixels high gives rows of 22.
    // The fixed mode keeps rows from being dragged to other heights.
    grdData->verticalHeader()->setDefaultSectionSize(grdData->fontMetrics().height() + 6);
    grdData->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    SetTwips(grdData, 120, 480, 9375, 5535);
}

void frmData::BuildControlFrame() {
    fraControls = Named(new QFrame(this), "fraControls");
    // The controls made below are children of the frame, so their places count from the frame's
    // corner, not the window's; Form_Resize moves them in the same terms.
    fraControls->setFrameShape(QFrame::StyledPanel);
    chkFilter = Named(new QCheckBox(fraControls), "chkFilter");
    cboFilter = Named(new QComboBox(fraControls), "cboFilter");
    cboOperator = Named(new QComboBox(fraControls), "cboOperator");
    txtFilter = Named(new QLineEdit(fraControls), "txtFilter");
    cmdAddFilter = Named(new QToolButton(fraControls), "cmdAddFilter");
    txtAppliedFilter = Named(new QLineEdit(fraControls), "txtAppliedFilter");
    cmdFilter = Named(new QToolButton(fraControls), "cmdFilter");
    chkChange = Named(new QCheckBox(fraControls), "chkChange");
    cboChange = Named(new QComboBox(fraControls), "cboChange");
    cboGAOperator = Named(new QComboBox(fraControls), "cboGAOperator");
    txtChange = Named(new QLineEdit(fraControls), "txtChange");
    cmdChange = Named(new QToolButton(fraControls), "cmdChange");
    cmdAddFilter->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    cmdFilter->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    cmdChange->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    SetTwips(fraControls, 120, 6000, 9375, 1935);
    SetTwips(chkFilter, 240, 390, 1695, 255);
    SetTwips(cboFilter, 2040, 360, 2295, 315);
    SetTwips(cboOperator, 4440, 360, 1455, 315);
    SetTwips(txtFilter, 6000, 360, 2655, 315);
    SetTwips(cmdAddFilter, 8760, 300, 375, 375);
    SetTwips(txtAppliedFilter, 2040, 780, 6615, 315);
    SetTwips(cmdFilter, 8760, 720, 375, 375);
    SetTwips(chkChange, 240, 1350, 1575, 315);
    SetTwips(cboChange, 2040, 1350, 2295, 315);
    SetTwips(cboGAOperator, 4440, 1350, 1455, 315);
    SetTwips(txtChange, 6000, 1350, 2655, 315);
    SetTwips(cmdChange, 8760, 1290, 375, 375);
}

void frmData::BuildButtons() {
    lblNumRecords = Named(new QLabel(this), "lblNumRecords");
    cmdOK = Named(new QPushButton(this), "cmdOK");
    cmdCancel = Named(new QPushButton(this), "cmdCancel");
    cmdApply = Named(new QPushButton(this), "cmdApply");
    SetTwips(lblNumRecords, 120, 8040, 3000, 195);
    SetTwips(cmdOK, 5640, 8040, 1215, 375);
    SetTwips(cmdCancel, 6960, 8040, 1215, 375);
    SetTwips(cmdApply, 8280, 8040, 1215, 375);
}

void frmData::ConnectControls() {
    // A value typed stays when another field or kind is chosen: Add or Apply checks it
    // against the field then chosen.
    connect(cboData, &QComboBox::currentIndexChanged, this, [this] { cboData_Click(); });
    connect(chkFilter, &QCheckBox::toggled, this, [this](bool on) { chkFilter_Click(on); });
    connect(chkChange, &QCheckBox::toggled, this, [this](bool on) { EnableChangeControls(on); });
    connect(chkSyncWithMap, &QCheckBox::toggled, this, [this] { chkSyncWithMap_Click(); });
    // textChanged fires for setText as well as for typing, so appliedFilter_ is up to date as soon
    // as code has set the box. AddFilterClause and ResetFilter depend on this.
    connect(txtAppliedFilter, &QLineEdit::textChanged, this,
            [this](const QString& text) { appliedFilter_ = FromQ(text); });
    connect(cmdAddFilter, &QToolButton::clicked, this, [this] { cmdAddFilter_Click(); });
    connect(cmdFilter, &QToolButton::clicked, this, [this] { cmdFilter_Click(); });
    connect(cmdChange, &QToolButton::clicked, this, [this] { cmdChange_Click(); });
    // Enter in a value box presses the box's button.
    connect(txtFilter, &QLineEdit::returnPressed, this, [this] { cmdAddFilter_Click(); });
    connect(txtAppliedFilter, &QLineEdit::returnPressed, this, [this] { cmdFilter_Click(); });
    connect(txtChange, &QLineEdit::returnPressed, this, [this] { cmdChange_Click(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    connect(cmdApply, &QPushButton::clicked, this, [this] { cmdApply_Click(); });
    connect(model_, &DataTableModel::refused, this,
            [this](const QModelIndex& index, const QString& text, const QString& reason) {
                CellRefused(index, text, reason);
            });
}

void frmData::SetKeyRules() {
    // The value boxes take the keys their field takes.
    auto keyFilter = [this](QLineEdit* box, QComboBox* list, bool change) {
        // Kind and field are looked up at each key press, so the rule follows the lists without
        // being set again. cboFilter lists every field, so its position is the field number;
        // cboChange lists only the changeable ones, so its position must go through ChangeFieldOf.
        OnKeyPress(box, [this, box, list, change](int16_t& key) {
            if (kind_ < 0) return;
            const DataKind kind = DataKind(kind_);
            const int32_t position = list->currentIndex();
            if (position < 0) return;
            const int32_t field = change ? ChangeFieldOf(kind, position) : position;
            switch (change ? ChangeKeyRule(kind, field) : FilterKeyRule(kind, field)) {
                case KeyRule::kAnything:
                    return;
                case KeyRule::kSignedDecimal:
                    FilterNumericKey(box, key, true, true, false, false);
                    return;
                case KeyRule::kDecimal:
                    FilterNumericKey(box, key, true, false, false, false);
                    return;
                case KeyRule::kDigits:
                    FilterNumericKey(box, key, false, false, false, false);
                    return;
            }
        });
    };
    keyFilter(txtFilter, cboFilter, false);
    keyFilter(txtChange, cboChange, true);
    // No character the files cannot hold gets into a value box, typed or pasted; a paste into
    // a number's box is checked as its keys are.
    auto pasteRule = [this](QComboBox* list, bool change, int32_t caption) {
        // Gives the reason for a refusal, or an empty string when there is nothing to object to.
        // The values are captured by copy because the rule is used long after SetKeyRules has
        // returned.
        return [this, list, change, caption](const std::string& text) {
            const int32_t position = list->currentIndex();
            if (kind_ < 0 || position < 0) return std::string();
            const DataKind kind = DataKind(kind_);
            const KeyRule rule =
                change ? ChangeKeyRule(kind, ChangeFieldOf(kind, position)) : FilterKeyRule(kind, position);
            if (rule == KeyRule::kAnything) return std::string();
            const std::string why =
                NumberPasteRefusal(text, rule != KeyRule::kDigits, rule == KeyRule::kSignedDecimal);
            return why.empty() ? why : PlainCaption(Str(caption)) + ": " + why;
        };
    };
    GuardTextBox(txtFilter, Str(2459), pasteRule(cboFilter, false, 2459));
    SetBoxCaption(txtAppliedFilter, ToQ(Str(2131)));
    GuardTextBox(txtChange, Str(2458), pasteRule(cboChange, true, 2458));
}

frmData::~frmData() = default;

void frmData::SetCaptions() {
    setWindowTitle(ToQ(Str(2457)));
    cmdOK->setText(ToQ(Str(10)));
    cmdCancel->setText(ToQ(Str(3)));
    cmdApply->setText(ToQ(Str(33)));
    chkChange->setText(ToQ(Str(2458)));
    chkFilter->setText(ToQ(Str(2459)));
    lblShow->setText(ToQ(Str(2461) + " :"));
    chkSyncWithMap->setText(ToQ(Str(2464)));
    cmdAddFilter->setToolTip(ToQ(Str(2918)));
    cmdFilter->setToolTip(ToQ(Str(2919)));
    cmdChange->setToolTip(ToQ(Str(2920)));
}

// Puts the texts of the new language in place. The entries of cboData are replaced one by one
// instead of being cleared, so the chosen index stays, cboData_Click does not run, and the records
// shown keep their edits.
void frmData::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::LanguageChange) return;
    SetCaptions();
    int32_t i = 0;
    for (DataKind kind : {kDataGeo, kDataDemand, kDataPipes})
        cboData->setItemText(i++, ToQ(DataKindEntry(kind)));
    if (kind_ >= 0) ShowCount();
}

// The entries must stand in the order of DataKind's values, because cboData_Click takes the index
// as the kind. Adding the first entry to an empty list selects it, hence the blocked signals; the
// final -1 leaves no kind chosen, so nothing is read until the user picks one.
void frmData::FillDataCombo() {
    QSignalBlocker block(cboData);
    cboData->clear();
    for (DataKind kind : {kDataGeo, kDataDemand, kDataPipes}) cboData->addItem(ToQ(DataKindEntry(kind)));
    cboData->setCurrentIndex(-1);
}

// Shows the kind chosen in the box. Its record set is read on the first choice and used again
// afterwards, with its edits and its filter. kind_ changes only once the set is at hand, so until
// then the window goes on working with the kind shown before.
void frmData::cboData_Click() {
    // A change of the box while a kind is read is shown once that one is.
    if (loadingKind_) {
        kindChangedMeanwhile_ = true;
        return;
    }
    const int32_t kind = cboData->currentIndex();
    if (kind < 0 || kind > 2) return;
    grdData->EndEdit();
    // The criteria typed for the kind left come back with it.
    if (kind_ >= 0)
        typedFilter_[std::size_t(kind_)] = txtAppliedFilter->text();
    else if (!txtAppliedFilter->text().isEmpty())
        typedFilter_[std::size_t(kind)] = txtAppliedFilter->text();  // typed before any kind was shown
    chkChange->setEnabled(true);
    chkFilter->setEnabled(true);
    chkSyncWithMap->setEnabled(true);
    DataRecords& set = sets_[std::size_t(kind)];
    if (!set.records) {
        // The reading shows progress, and a window closed meanwhile is not touched after it.
        const QPointer<frmData> self(this);
        loadingKind_ = true;
        kindChangedMeanwhile_ = false;
        // Read into a local and not straight into set, because set refers to a member and is gone
        // if the window was closed during the reading. The test of self must come before any
        // member is touched.
        DataRecords loaded = LoadNetworkRecordset(DataKind(kind), builders_[std::size_t(kind)]);
        if (!self) return;
        loadingKind_ = false;
        set = std::move(loaded);
        if (!set.missing.empty()) {
            std::string list;
            for (const std::string& name : set.missing) list += "\r\n" + name;
            MsgBox(Str(2921) + list, vbExclamation, Str(2457));
            if (!self) return;
        }
        // When another kind was picked during the reading, the set just read is kept for later and
        // the call starts again with the box's present entry. If the user went to another kind and
        // came back, the index is equal again and this call goes on.
        if (kindChangedMeanwhile_ && cboData->currentIndex() != kind) return cboData_Click();
    }
    // The order counts: ShowRecordset and ResetFilter work on the set of kind_, and
    // FillFieldCombos takes its names from the model that ShowRecordset has switched to that set.
    kind_ = kind;
    ShowRecordset();
    ResetFilter();
    // ResetFilter has put the filter in force into the box. Criteria typed earlier that differ
    // from it are put back as text only, so the rows keep following the record set's own filter
    // until the criteria are applied.
    if (const std::optional<QString>& typed = typedFilter_[std::size_t(kind)];
        typed && *typed != txtAppliedFilter->text())
        txtAppliedFilter->setText(*typed);
    FillFieldCombos();
    grdData->setFocus();
}

void frmData::ShowRecordset() {
    Ui().SetMousePointer(vbHourglass);
    model_->SetData(kind_ >= 0 ? &sets_[std::size_t(kind_)] : nullptr);
    FormatGridColumns();
    if (model_->rowCount() > 0) grdData->setCurrentIndex(model_->index(0, 0));
    ShowCount();
    Ui().SetMousePointer(vbDefault);
}

void frmData::ShowCount() {
    lblNumRecords->setText(ToQ(Str(37) + ": " + std::to_string(model_->rowCount())));
}

void frmData::FormatGridColumns() {
    if (model_->rowCount() == 0) return;
    // Widths from the headings and the rows at hand (a long view is not measured whole).
    grdData->horizontalHeader()->setResizeContentsPrecision(200);
    grdData->resizeColumnsToContents();
    // Each column gets room for two more digits: with digits 7 pixels wide, a column measured at
    // 60 becomes 74.
    const int extra = 2 * grdData->fontMetrics().horizontalAdvance('0');
    for (int c = 0; c < model_->columnCount(); ++c)
        grdData->setColumnWidth(c, grdData->columnWidth(c) + extra);
}

// ---------------------------------------------------------------------------------------
// Filter and adjustment rows

void frmData::FillFieldCombos() {
    cboFilter->clear();
    cboChange->clear();
    if (kind_ >= 0) {
        const DataKind kind = DataKind(kind_);
        for (int32_t f = 0; f < DataFieldCount(kind); ++f) {
            const QString name = model_->headerData(f, Qt::Horizontal, Qt::DisplayRole).toString();
            cboFilter->addItem(name);
            if (ChangeableField(kind, f)) cboChange->addItem(name);
        }
    }
    cboFilter->setCurrentIndex(cboFilter->count() > 0 ? 0 : -1);
    cboChange->setCurrentIndex(cboChange->count() > 0 ? 0 : -1);
    cboOperator->clear();
    for (const char* op : {"<", "<=", "=", ">=", ">"}) cboOperator->addItem(op);
    cboOperator->setCurrentIndex(0);
    cboGAOperator->clear();
    for (const char* op : {"=", "+", "-", "*", "/"}) cboGAOperator->addItem(op);
    cboGAOperator->setCurrentIndex(0);
}

// txtAppliedFilter is not among these, so criteria can be typed there while the filter is off;
// cboData_Click keeps those typed before any kind was shown.
void frmData::EnableFilterControls(bool enabled) {
    for (QWidget* w :
         std::initializer_list<QWidget*>{cboFilter, cboOperator, txtFilter, cmdAddFilter, cmdFilter})
        w->setEnabled(enabled);
}

void frmData::EnableChangeControls(bool enabled) {
    for (QWidget* w : std::initializer_list<QWidget*>{cboChange, txtChange, cmdChange})
        w->setEnabled(enabled);
}

void frmData::FilterMessage(const std::string& reason) {
    grdData->show();
    MsgBox(Str(2455) + (reason.empty() ? "" : "\r\n" + reason), vbExclamation, Str(2456));
}

// Adds the condition in the filter boxes to the criteria without filtering yet. An empty value box
// or no kind counts as success with nothing added, so that callers go on; false means that the
// condition was refused and the user has been told.
bool frmData::AddFilterClause() {
    if (kind_ < 0 || FromQ(txtFilter->text()).empty()) return true;
    const FilterClause c = BuildFilterClause(DataKind(kind_), cboFilter->currentIndex(),
                                             FromQ(cboOperator->currentText()), FromQ(txtFilter->text()));
    if (c.clause.empty()) {
        FilterMessage(c.reason);
        return false;
    }
    txtAppliedFilter->setText(ToQ(JoinFilterClause(appliedFilter_, c.clause)));
    return true;
}

void frmData::ApplyFilterText() {
    if (appliedFilter_.empty() && chkFilter->isChecked() && !txtFilter->text().isEmpty())
        if (!AddFilterClause()) return;
    ApplyFilter(appliedFilter_);
}

// Filters the records shown and brings count, map marks and column widths into line. Criteria that
// the record set refuses give a message and false, and the model and the marks are then left
// alone.
bool frmData::ApplyFilter(const std::string& criteria) {
    if (kind_ < 0) return false;
    grdData->EndEdit();
    RecordSet& rs = *sets_[std::size_t(kind_)].records;
    try {
        rs.SetFilter(criteria);
    } catch (const RecordSetError& e) {
        FilterMessage(e.what());
        return false;
    }
    Ui().SetMousePointer(vbHourglass);
    model_->Refresh();
    ShowCount();
    // Set before the next call, which reads it to decide whether the map gets marks or loses them.
    filterActive_ = !CleanString(criteria, false).empty();
    SyncWithMapIfChecked();
    FormatGridColumns();
    Ui().SetMousePointer(vbDefault);
    return true;
}

// Shows all records again but leaves the criteria in txtAppliedFilter, so that ticking the filter
// box once more applies the same text.
void frmData::ClearFilter() {
    if (kind_ >= 0) ApplyFilter("");
}

// Brings the controls into line with the filter that the record set still carries from when it was
// last shown. The text is set before the box is ticked, because chkFilter_Click applies what
// stands there. setChecked signals only a change, so for a box already ticked the handler is
// called directly.
void frmData::ResetFilter() {
    const RecordSet& rs = *sets_[std::size_t(kind_)].records;
    if (rs.HasFilter()) {
        const std::string criteria = rs.Filter();
        txtAppliedFilter->setText(ToQ(criteria));
        if (chkFilter->isChecked())
            chkFilter_Click(true);
        else
            chkFilter->setChecked(true);
        filterActive_ = true;
    } else {
        txtAppliedFilter->clear();
        // Clearing a box that is not ticked sends no signal, so the controls are disabled here;
        // for a ticked one, setChecked below does it through chkFilter_Click.
        if (!chkFilter->isChecked()) {
            filterActive_ = false;
            EnableFilterControls(false);
        }
        chkFilter->setChecked(false);
        filterActive_ = false;
        ShowCount();
    }
    chkChange->setChecked(false);
    EnableChangeControls(false);
    SyncWithMapIfChecked();
}

// Ticking applies the criteria already in the box and, without any, just enables the controls.
// Unticking removes a filter only if there is one, which spares a needless refresh.
void frmData::chkFilter_Click(bool ticked) {
    EnableFilterControls(ticked);
    if (kind_ < 0) return;
    if (ticked && !txtAppliedFilter->text().isEmpty()) {
        filterActive_ = ApplyFilter(appliedFilter_);
    } else if (!ticked && (filterActive_ || sets_[std::size_t(kind_)].records->HasFilter())) {
        ClearFilter();
        SyncWithMapIfChecked();
    }
}

void frmData::cmdAddFilter_Click() {
    if (!AddFilterClause()) return;
    ApplyFilterText();
}

// Criteria in the box are applied as they stand, without a look at the value box. Only when there
// are none is the condition from the value box added first; with both empty, an empty filter is
// applied and all records show.
void frmData::cmdFilter_Click() {
    if (appliedFilter_.empty() && !AddFilterClause()) return;
    ApplyFilterText();
}

void frmData::cmdChange_Click() {
    if (kind_ < 0 || cboChange->currentIndex() < 0) return;
    // Ended before the adjustment, so that text in an open editor is not committed over an
    // adjusted value afterwards.
    grdData->EndEdit();
    DataRecords& set = sets_[std::size_t(kind_)];
    if (set.records->RecordCount() == 0) return;
    const int32_t field = ChangeFieldOf(DataKind(kind_), cboChange->currentIndex());
    Ui().SetMousePointer(vbHourglass);
    const AdjustmentResult r =
        ApplyGlobalAdjustment(set, field, FromQ(cboGAOperator->currentText()), FromQ(txtChange->text()));
    Ui().SetMousePointer(vbDefault);
    if (!r.done) {
        // The typed value stays for the user to correct.
        if (!r.message.empty()) MsgBox(r.message, vbExclamation, Str(2457));
        txtChange->setFocus();
        return;
    }
    // The filter in force is applied again: rows whose new values no longer pass leave.
    model_->Refresh();
    ShowCount();
    SyncWithMapIfChecked();
    if (!r.message.empty()) MsgBox(r.message, vbInformation, Str(2457));
}

void frmData::CellRefused(const QModelIndex& index, const QString& text, const QString& reason) {
    // After the editor has closed: the message, then the cell is edited again on what was
    // typed.
    QPersistentModelIndex at(index);
    QMetaObject::invokeMethod(
        this,
        [this, at, text, reason] {
            // Named by its cell (a reason that names the field already gives the cell instead).
            std::string why = FromQ(reason);
            if (at.isValid()) {
                const std::string heading =
                    FromQ(model_->headerData(at.column(), Qt::Horizontal, Qt::DisplayRole).toString()) + ": ";
                // With the heading "Length", a reason "Length: too large" is cut to "too large"
                // before the cell's name goes in front.
                if (why.rfind(heading, 0) == 0) why.erase(0, heading.size());
                why = DataCellName(*model_, at) + ": " + why;
            }
            MsgBox(why, vbExclamation, Str(2457));
            if (!at.isValid()) return;
            grdData->setCurrentIndex(at);
            grdData->edit(at);
            // edit opens the cell with its stored value, so the refused text is put over it for
            // the user to correct.
            if (auto* editor = qobject_cast<QLineEdit*>(grdData->indexWidget(at))) editor->setText(text);
            for (QLineEdit* e : grdData->viewport()->findChildren<QLineEdit*>())
                if (e->isVisible()) e->setText(text);
        },
        Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------------------
// Map marks, write-back and closing

void frmData::chkSyncWithMap_Click() {
    // The renderer's flag is set first, because SyncSelectionWithMap collects names only while it
    // is on.
    if (MapForm* map = TheMapForm()) map->Renderer.SyncWithData = chkSyncWithMap->isChecked();
    SyncWithMapIfChecked();
}

// Marks need a filter in force, both boxes ticked and a kind shown. mapSynced_ records that marks
// were set: the first call without these conditions clears them and redraws the map, and later
// ones leave the map alone.
void frmData::SyncWithMapIfChecked() {
    MapForm* map = TheMapForm();
    if (!map) return;
    const bool marks = filterActive_ && chkFilter->isChecked() && chkSyncWithMap->isChecked() && kind_ >= 0;
    if (marks) {
        SyncSelectionWithMap();
        mapSynced_ = true;
    } else if (mapSynced_) {
        map->Renderer.DataNodes.clear();
        map->Renderer.DataLinks.clear();
        map->DrawMap();
        mapSynced_ = false;
    }
}

void frmData::SyncSelectionWithMap() {
    MapForm* map = TheMapForm();
    if (!map) return;
    // Both sets are emptied, so that marks of the kind shown before go too. Pipes are then marked
    // as links and the other two kinds as nodes.
    map->Renderer.DataNodes.clear();
    map->Renderer.DataLinks.clear();
    const RecordSet& rs = *sets_[std::size_t(kind_)].records;
    auto& target = kind_ == kDataPipes ? map->Renderer.DataLinks : map->Renderer.DataNodes;
    if (map->Renderer.SyncWithData) {
        // A city network's view takes a while to mark.
        WorkProgress progress(Str(2466));
        std::vector<std::string> names = ViewNames(rs);
        for (std::size_t i = 0; i < names.size(); ++i) {
            target.insert(std::move(names[i]));
            progress.At(int64_t(i + 1), int64_t(names.size()));
        }
    }
    // Redrawn also when the view is empty, so that no earlier marks stay.
    map->DrawMap();
}

// Runs as the window closes, so that no marks or sync flag outlast it on the map. Without marks
// set, the redraw is spared.
void frmData::ClearMapSync() {
    if (MapForm* map = TheMapForm()) {
        map->Renderer.SyncWithData = false;
        map->Renderer.DataNodes.clear();
        map->Renderer.DataLinks.clear();
        if (mapSynced_) map->DrawMap();
    }
    mapSynced_ = false;
    appliedFilter_.clear();
}

// Takes over what has changed in the network, for all three kinds, and keeps the user's place. The
// reset in SetData loses the current cell, so its name, column and the scroll position are noted
// before it and put back after it.
void frmData::RenewFromNetwork() {
    if (kind_ < 0) return;
    // What is being typed counts as typed; the cell shown stays the current one.
    grdData->EndEdit();
    const QModelIndex current = grdData->currentIndex();
    std::string currentName;
    if (current.isValid()) currentName = FromQ(model_->index(current.row(), 0).data(Qt::EditRole).toString());
    const int scrolled = grdData->verticalScrollBar()->value();
    for (std::size_t k = 0; k < sets_.size(); ++k) RenewNetworkRecordset(sets_[k], builders_[k]);
    model_->SetData(&sets_[std::size_t(kind_)]);
    if (current.isValid()) {
        // The row is found again by the name in column 0, as it may have moved. If the name is
        // gone, the old row number is used, cut to the last row: row 9 with 6 rows left becomes
        // row 5. With no rows it is -1 and no cell is set.
        int row = std::min(current.row(), model_->rowCount() - 1);
        for (int r = 0; r < model_->rowCount(); ++r)
            if (FromQ(model_->index(r, 0).data(Qt::EditRole).toString()) == currentName) {
                row = r;
                break;
            }
        if (row >= 0) grdData->setCurrentIndex(model_->index(row, current.column()));
    }
    grdData->verticalScrollBar()->setValue(scrolled);
    ShowCount();
    if (mapSynced_) SyncWithMapIfChecked();
}

bool frmData::ChangesMade() const {
    return HasUnwrittenChanges({&sets_[0], &sets_[1], &sets_[2]});
}

// Writes the edits of all three kinds, not just the kind shown. The result is false only when the
// user cancels the question about overtaken cells, and nothing has been written then.
bool frmData::StoreNetworkRecordset(bool withCancel) {
    grdData->EndEdit();
    if (const std::vector<std::string> overtaken = OvertakenCells({&sets_[0], &sets_[1], &sets_[2]});
        !overtaken.empty()) {
        std::string list;
        for (const std::string& line : overtaken) list += "\r\n" + line;
        const int32_t answer = MsgBox(Str(2330) + list + "\r\n\r\n" + Str(2331),
                                      (withCancel ? vbYesNoCancel : vbYesNo) + vbExclamation, Str(2457));
        if (answer == vbCancel) return false;
        // No takes the listed cells out and still writes the other edits; Yes goes on with the
        // listed cells included.
        if (answer == vbNo) DropOvertakenCells({&sets_[0], &sets_[1], &sets_[2]});
    }
    // The namespace is named because this method hides the free function of the same name.
    const StoreResult r = pelmo::StoreNetworkRecordset({&sets_[0], &sets_[1], &sets_[2]});
    if (r.coordinates || r.links)
        if (MapForm* map = TheMapForm()) map->DrawMap();
    model_->Refresh();
    if (!r.notWritten.empty()) {
        std::string list;
        for (const std::string& name : r.notWritten) list += "\r\n" + name;
        MsgBox(Str(2917) + list, vbExclamation, Str(2457));
    }
    return true;
}

// With mode vbYes the edits are stored without the question whether to save; with 0 the user is
// asked. The result is vbYes also when nothing had changed, vbNo when the edits stay unwritten,
// and vbCancel when the user cancelled, on which closeEvent keeps the window open.
int32_t frmData::SaveChanges(int32_t mode) {
    if (!ChangesMade()) return vbYes;
    int32_t answer = mode;
    if (mode == 0) answer = MsgBox(Str(2463), vbYesNoCancel + vbQuestion, Str(2462));
    if (answer == vbYes && !StoreNetworkRecordset()) return vbCancel;
    return answer;
}

// Serves callers outside the window through keepWindowEdits. Unlike SaveChanges it gives vbNo when
// there is nothing to keep. Without withCancel, neither this question nor the one about overtaken
// cells offers a cancel.
int32_t frmData::KeepEdits(bool withCancel) {
    if (!ChangesMade()) return vbNo;
    const int32_t answer = MsgBox(Str(2463), (withCancel ? vbYesNoCancel : vbYesNo) + vbQuestion, Str(2462));
    if (answer == vbYes && !StoreNetworkRecordset(withCancel)) return vbCancel;
    return answer;
}

bool frmData::CloseFrame() {
    // The document area's frame asks the window, and goes with it.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) return sub->close();
    return close();
}

// Closes without a question, so edits not yet stored go with the window. The flag is set first
// because closeEvent reads it during the call.
void frmData::ForceUnload() {
    forced_ = true;
    CloseFrame();
}

void frmData::cmdApply_Click() {
    SaveChanges(vbYes);
}

// accepted_ makes closeEvent store without asking whether to save. It is taken back if the window
// stays open, or a later close from the frame would store without that question too.
void frmData::cmdOK_Click() {
    accepted_ = true;
    if (!CloseFrame()) accepted_ = false;
}

void frmData::cmdCancel_Click() {
    accepted_ = false;
    CloseFrame();
}

// OK, Cancel, the frame's own close and ForceUnload all end here and differ only in accepted_ and
// forced_. Cancel still asks when there are changes, since accepted_ is then false.
void frmData::closeEvent(QCloseEvent* event) {
    // A cell being edited is ended first, so that what was typed counts.
    grdData->EndEdit();
    if (!forced_) {
        const int32_t answer = SaveChanges(accepted_ ? vbYes : 0);
        if (answer == vbCancel) {
            event->ignore();
            return;
        }
    }
    ClearMapSync();
    event->accept();
}

void frmData::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Form_Resize();
}

// The order counts, as parts are placed from others already moved: the buttons, the frame above
// them, the controls inside it, and last the grid in the room left. A window below 8500 by 4000
// twips is laid out as if it had that size, so parts are cut off at its edge and not pushed over
// each other.
void frmData::Form_Resize() {
    const double W = std::max(8500.0, width() * kTwips);
    const double H = std::max(4000.0, height() * kTwips);
    auto tw = [](const QWidget* w) { return w->width() * kTwips; };
    auto th = [](const QWidget* w) { return w->height() * kTwips; };
    auto tl = [](const QWidget* w) { return w->x() * kTwips; };
    auto tt = [](const QWidget* w) { return w->y() * kTwips; };
    // In a window 644 pixels wide W is 9660, so a button of 1215 twips goes to 9660 - 1215 - 120 =
    // 8325, which is pixel 555.
    SetTwips(cmdApply, W - tw(cmdApply) - 120, H - th(cmdApply) - 120, tw(cmdApply), th(cmdApply));
    SetTwips(cmdCancel, tl(cmdApply) - tw(cmdApply) - 80, tt(cmdApply), tw(cmdCancel), th(cmdCancel));
    SetTwips(cmdOK, tl(cmdCancel) - tw(cmdOK) - 80, tt(cmdApply), tw(cmdOK), th(cmdOK));
    SetTwips(fraControls, 120, tt(cmdOK) - 120 - th(fraControls), std::max(8000.0, W - 240), th(fraControls));
    const double fw = tw(fraControls);
    SetTwips(cmdFilter, fw - tw(cmdFilter) - 240, tt(cmdFilter), tw(cmdFilter), th(cmdFilter));
    SetTwips(txtAppliedFilter, tl(txtAppliedFilter), tt(txtAppliedFilter),
             tl(cmdFilter) - tl(txtAppliedFilter) - 120, th(txtAppliedFilter));
    SetTwips(cmdAddFilter, tl(cmdFilter) - tw(cmdAddFilter) - 120, tt(cmdAddFilter), tw(cmdAddFilter),
             th(cmdAddFilter));
    SetTwips(txtFilter, tl(txtFilter), tt(txtFilter), tl(cmdAddFilter) - tl(txtFilter) - 120, th(txtFilter));
    SetTwips(cmdChange, fw - tw(cmdChange) - 240, tt(cmdChange), tw(cmdChange), th(cmdChange));
    SetTwips(txtChange, tl(txtChange), tt(txtChange), fw - tl(txtChange) - tw(cmdChange) - 360,
             th(txtChange));
    SetTwips(lblNumRecords, tl(fraControls), tt(cmdOK), tl(cmdOK) - tl(fraControls) - 120, th(cmdOK));
    // With the frame's top at 6135 and cboData 315 high, the height is 6135 - 315 - 240 = 5580.
    // From its top at 480 the grid then ends at 6060, 75 twips above the frame.
    SetTwips(grdData, 120, tt(grdData), fw, tt(fraControls) - th(cboData) - 240);
}

// ---------------------------------------------------------------------------------------

frmData* TheDataWindow() {
    return DataWindow().data();
}

// Opens the window, or brings the open one forward with its kind, filter and edits as they were.
void ShowDataWindow() {
    // The network's data are edited in a project of one's own, never in results.
    if (AppObject().Status != 1) return;
    QPointer<frmData>& window = DataWindow();
    MDIMain* main = MainWindow();
    if (!window) {
        window = new frmData;
        if (main) {
            QMdiSubWindow* sub = main->MdiArea()->addSubWindow(window);
            sub->setAttribute(Qt::WA_DeleteOnClose);
            sub->setObjectName("frmDataWindow");
            // Its designed size, but no larger than the document area.
            const QSize area = main->MdiArea()->viewport()->size();
            QSize size = window->size() + QSize(8, 30);
            // An area of 100 pixels or less either way is not taken as a limit, so the window does
            // not open at such a size.
            if (area.width() > 100 && area.height() > 100) size = size.boundedTo(area);
            sub->resize(size);
        }
    }
    // In the document area the parent is the subwindow, which must be shown and raised together
    // with the form; without a main window the form is its own frame.
    QWidget* frame = window->parentWidget() ? window->parentWidget() : window.data();
    frame->show();
    window->show();
    frame->raise();
    if (main)
        if (auto* sub = qobject_cast<QMdiSubWindow*>(frame)) main->MdiArea()->setActiveSubWindow(sub);
}

// Ties the window to the rest of the program through hooks and commands. One call is enough:
// another would wrap CloseProjectWindows once more.
void InstallDataWindow() {
    // Its values are the network's: an edit anywhere (an editor, a move on the map, a paste,
    // its own Apply) renews them once it is over.
    static RenewalAfterEdit renewal([] {
        // Looked up again when the renewal runs, since the window may have been closed after the
        // request.
        if (frmData* window = TheDataWindow()) window->RenewFromNetwork();
    });
    ProjectEditedHooks()["frmData"] = [] {
        if (frmData* window = TheDataWindow()) renewal.Request(window);
    };
    ShellHooks& shell = Shell();
    // A command already entered under this name is left as it is.
    if (!shell.commands.count("mnuEditData")) shell.commands["mnuEditData"] = [] { ShowDataWindow(); };
    shell.keepWindowEdits = [](bool withCancel) {
        frmData* window = TheDataWindow();
        // Without a window there are no edits to keep, which is told by vbNo, as KeepEdits does
        // when nothing has changed.
        return window ? window->KeepEdits(withCancel) : int32_t(vbNo);
    };
    // The lookup makes an empty entry when there is none, hence the test before the call. What was
    // entered earlier runs first, and then this window is closed without a question.
    auto earlierClose = shell.commands["CloseProjectWindows"];
    shell.commands["CloseProjectWindows"] = [earlierClose] {
        if (earlierClose) earlierClose();
        if (frmData* window = TheDataWindow()) window->ForceUnload();
    };
}

}  // namespace pelmo
