#pragma once
// frmTable: the result table window. Five kinds of table (all nodes or all pipes at the
// current time step; one quantity of every element, every quantity of one node or of one
// link over the period) in a read-only grid that follows the main window's time bar while
// the window is the active one; the element list of the one-element tables with a pick on
// the map; column options, print and copy; and the filter row under the grid. Windows live
// in the table slots of shell/qt/form_windows.h.
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tables/result_tables.h"

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolBar;

namespace pelmo {

class ComboControl;
class ListControl;
class ResultGrid;

class frmTable : public QWidget {
    Q_OBJECT

public:
    explicit frmTable(QWidget* parent = nullptr);

    // Follows the time bar (called by name by the main window on its active child).
    Q_INVOKABLE void TimeChange();
    Q_INVOKABLE void Refresh();
    // Builds the table of TableKind anew.
    void DoTable();

    int32_t TableKind = 0;    // 0 nodes at a step, 1 pipes at a step, 2 node, 3 link, 4 one quantity
    int16_t ElementKind = 0;  // 1 nodes, 2 links
    std::string FilterValue;
    int32_t FilterOperator = 0;
    int32_t FilterColumn = 0;
    int32_t ShownStep = 0;  // the time step the table was last built for

    QToolBar* tlbFilter = nullptr;
    ComboControl* cboTableType = nullptr;
    ComboControl* cboParameter = nullptr;
    ListControl* lstElements = nullptr;
    ResultGrid* Grid1 = nullptr;
    QWidget* fraFilter = nullptr;
    QCheckBox* chkFilter = nullptr;
    ComboControl* Plist = nullptr;
    ComboControl* Oplist = nullptr;
    QLineEdit* VText = nullptr;
    QPushButton* cmdFilter = nullptr;
    QLabel* lblNumItems = nullptr;
    QPushButton* PrintButton = nullptr;
    QPushButton* ClipButton = nullptr;
    // A toolbar button by key: "FilterOn", "FilterOff", "Print", "Props", "Select".
    QAction* Button(const std::string& key) const;

    void cboTableType_Click();
    void cboParameter_Click();
    void lstElements_Click();
    void tlbFilter_ButtonClick(const std::string& key);
    void chkFilter_Click();
    void cmdFilter_Click();
    void PrintButton_Click();
    void ClipButton_Click();

    void FillElementList();
    void FillFilterOperators();
    void FillFilterParameters();
    void EnableTableFilter(bool on);

    // The element a pick on the map found (number from 1; 0 keeps the current one): selected
    // in the element list, which rebuilds the table when it is another; the window is shown.
    void PickDelivered(int32_t element);
    // The window's frame in the main window (or the window itself).
    QWidget* Frame();
    // Whether the quantity list shows on the toolbar.
    bool ParameterListShown() const;
    // The rows of the table as the filters left them (the grid's row count).
    int32_t RowsShown() const;
    // The lines that head a printed table: what it shows (the caption: its kind with its time
    // step or element), the run (results file and when it was written), the filters.
    std::vector<std::string> PrintTitles() const;

    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Form_Load();
    void SetToolTips();
    // After a language switch: the lists, the tips, and the table with its caption and
    // headings in the new language, keeping its values and the filters applied to their
    // columns.
    void RenewTexts();
    // The table shown with its texts in the language now chosen, its values kept: nothing is
    // read from the results file (which may have been replaced since). False when it cannot.
    bool RelabelShownTable();
    void ShowParameterList(bool shown);
    void SetCaption(const std::string& caption);
    void SelectTheMapForThePick();

    void ShowColumnOptions();
    // The filters applied since the filter row was switched on, applied again after every
    // rebuild (a time step, the column options, another element) so that the rows shown
    // always answer them; dropped when their column is gone.
    struct AppliedFilter {
        std::string heading;
        int32_t op = 0;
        std::string value;
    };
    int32_t ApplyFilter(const AppliedFilter& filter);
    void ApplyFiltersAgain();
    void VText_KeyPress(int16_t& keyAscii);
    // The filter's value is a name (not a number) for the column chosen; its box's paste is
    // checked by the same rule.
    bool FilterTakesNames() const;
    void GuardFilterValue();

    QAction* parameterPlace_ = nullptr;
    std::map<std::string, QAction*> buttons_;
    std::vector<AppliedFilter> applied_;
    bool fillingList_ = false;
    bool shownOnce_ = false;
    bool tableShown_ = false;                   // the grid holds a table DoTable built
    std::optional<TableRequest> shownRequest_;  // what built the table shown
};

// The table window a slot holds (nullptr when it holds none).
frmTable* TableFormAt(int32_t slot);

}  // namespace pelmo
