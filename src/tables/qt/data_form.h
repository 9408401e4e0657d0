#pragma once
// frmData: the network data overview. The nodes with their coordinates, ground level and
// comment, the consumption categories of the nodes, or the pipes, as a table the user edits,
// filters and adjusts in bulk; the edits reach the network arrays on OK, Apply, or Yes when
// the window is closed otherwise. The table is a view over the record set's filtered rows
// (DataTableModel), not a widget per cell. The window-free logic is tables/data_overview.h.
#include <QAbstractTableModel>
#include <QPointer>
#include <QTableView>
#include <QWidget>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "tables/data_overview.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace pelmo {

// The rows of a record set's view as a Qt table: one column per field, headed by the field
// name; an edit is checked and written into the record set, a refused one reported through
// `refused`.
class DataTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DataTableModel(QObject* parent = nullptr);
    // The record set shown (null: none); the view is read again.
    void SetData(DataRecords* data);
    DataRecords* Data() const { return data_; }
    // The view changed (a filter, an adjustment): read again.
    void Refresh();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // A typed edit: written as WriteText writes it, a refusal told through `refused`.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    // Writes the text into an editable cell as it is checked when typed; false with why when
    // the cell refuses it (the value is then as it was).
    bool WriteText(const QModelIndex& index, const QString& text, std::string& why);

signals:
    // A typed value was refused: why, and the text typed.
    void refused(const QModelIndex& index, const QString& text, const QString& reason);
    void edited();

private:
    DataRecords* data_ = nullptr;
};

// A cell as a message names it: its column's heading and its row.
std::string DataCellName(const DataTableModel& table, const QModelIndex& index);

// The grid: a table view that can end the edit of a cell, keeping what was typed, and takes
// a paste of a block of cells (Ctrl+V, Shift+Insert on a cell, ahead of the menu's keys).
class DataGrid : public QTableView {
public:
    explicit DataGrid(QWidget* parent = nullptr);
    // Writes the open cell editor's text (checked as a typed cell) and closes it.
    void EndEdit();
    // The clipboard's rows and tab-separated cells from the current cell on, each cell
    // written as a typed one; what was not taken (cells refused, beyond the last column or
    // row, or different in a cell that cannot change) is told in one message.
    void Paste();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

class frmData : public QWidget {
public:
    explicit frmData(QWidget* parent = nullptr);
    ~frmData() override;

    // Controls, by their design names.
    QLabel* lblShow = nullptr;
    QComboBox* cboData = nullptr;
    QCheckBox* chkSyncWithMap = nullptr;
    DataGrid* grdData = nullptr;
    QFrame* fraControls = nullptr;
    QCheckBox* chkFilter = nullptr;
    QComboBox* cboFilter = nullptr;
    QComboBox* cboOperator = nullptr;
    QLineEdit* txtFilter = nullptr;
    QToolButton* cmdAddFilter = nullptr;
    QLineEdit* txtAppliedFilter = nullptr;
    QToolButton* cmdFilter = nullptr;
    QCheckBox* chkChange = nullptr;
    QComboBox* cboChange = nullptr;
    QComboBox* cboGAOperator = nullptr;
    QLineEdit* txtChange = nullptr;
    QToolButton* cmdChange = nullptr;
    QLabel* lblNumRecords = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdApply = nullptr;

    DataTableModel* Model() const { return model_; }
    // The chosen kind, -1 before one was chosen.
    int32_t Kind() const { return kind_; }
    bool MapSynced() const { return mapSynced_; }
    const std::string& AppliedFilter() const { return appliedFilter_; }
    // Edits not yet written into the network arrays.
    bool ChangesMade() const;
    // The window is closing because the model goes (a project closed or opened, the program
    // ending): it closes without a question; the save question asked before has offered to
    // keep its edits (KeepEdits).
    void ForceUnload();
    // The save question's first step: offers to keep the edits not yet written. The answer
    // (6 Yes, 7 No, 2 Cancel); 7 at once without edits.
    int32_t KeepEdits(bool withCancel);
    // The loaded kinds read again from the network arrays after an edit elsewhere
    // (RenewNetworkRecordset): edits not yet written, the filter, the kind and the current
    // cell stay.
    void RenewFromNetwork();

    // Handlers and operations.
    void cboData_Click();
    void cmdAddFilter_Click();
    void cmdFilter_Click();
    void cmdChange_Click();
    void cmdOK_Click();
    void cmdCancel_Click();
    void cmdApply_Click();
    void chkSyncWithMap_Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // After a language switch: captions, the kind list and the count (the edits, filters and
    // the kind shown stay).
    void changeEvent(QEvent* event) override;

private:
    // The window's making: the kind row, the grid over the model, the frame of the filter
    // and adjustment rows, the count and the buttons; then the handlers and key rules.
    void BuildChoiceRow();
    void BuildGrid();
    void BuildControlFrame();
    void BuildButtons();
    void ConnectControls();
    void SetKeyRules();
    void SetCaptions();
    void FillDataCombo();
    void ShowRecordset();
    void FormatGridColumns();
    void FillFieldCombos();
    void EnableFilterControls(bool enabled);
    void EnableChangeControls(bool enabled);
    bool AddFilterClause();
    void ApplyFilterText();
    bool ApplyFilter(const std::string& criteria);
    void ClearFilter();
    void ResetFilter();
    void chkFilter_Click(bool ticked);
    void ShowCount();
    void FilterMessage(const std::string& reason);
    // Writes every edit into the network arrays; says what could not be written. A value
    // changed elsewhere after it was typed here is written over only when the user says so
    // (No keeps the newer value); false when the user cancelled (with `withCancel`) and
    // nothing was written.
    bool StoreNetworkRecordset(bool withCancel = true);
    // 6 Yes, 7 No, 2 Cancel; with mode 6 stores without asking.
    int32_t SaveChanges(int32_t mode);
    void SyncWithMapIfChecked();
    void SyncSelectionWithMap();
    void ClearMapSync();
    void CellRefused(const QModelIndex& index, const QString& text, const QString& reason);
    void Form_Resize();
    bool CloseFrame();

    DataTableModel* model_ = nullptr;
    std::array<clsRsInMem, 3> builders_;
    std::array<DataRecords, 3> sets_;
    int32_t kind_ = -1;
    bool filterActive_ = false;
    bool mapSynced_ = false;
    std::string appliedFilter_;
    std::array<std::optional<QString>, 3> typedFilter_;  // the criteria box's text by kind, once left
    bool accepted_ = false;                              // OK pressed: the close writes without asking
    bool forced_ = false;                                // closed because the model goes
    bool loadingKind_ = false;                           // a kind's data is being read
    bool kindChangedMeanwhile_ = false;                  // the box changed while it was
};

// The overview window, null when it is not open.
frmData* TheDataWindow();
// Edit > Network data: shows the one overview window, made on first use.
void ShowDataWindow();
// Registers Edit > Network data, the overview's part of the save question and its closing
// when the model goes. Called once at start-up.
void InstallDataWindow();

}  // namespace pelmo
