#pragma once
// Edit > Polylines: the polylines as a tree (name, visibility) beside a grid of the points
// of the one shown. The window edits ContourLines itself and keeps the deep copy taken when
// it opened, which Cancel (or closing the window) puts back.
#include <QDialog>
#include <cstdint>
#include <utility>
#include <vector>

class QGridLayout;
class QLineEdit;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace pelmo {

class SpreadGrid;

class ContourForm : public QDialog {
public:
    explicit ContourForm(QWidget* parent = nullptr);

    // The points of polyline CurrentPolyline into the grid.
    void LoadGrid();
    // The grid's rows into the points of CurrentPolyline (empty rows dropped). A row with
    // one coordinate alone stores nothing: false, told when `tell`, the cell made active and
    // the grid kept as typed.
    bool StoreGridPoints(bool tell = true);
    void AddPolylineNode();
    void DeletePolylineNode();
    void SelectNode(int32_t node);  // 0 the root, i the polyline i

    int32_t CurrentPolyline = 0;
    // Create Polyline was pressed: the window is hidden (not closed) while the map collects
    // the points.
    bool Digitising = false;
    QTreeWidget* TreeView1 = nullptr;
    SpreadGrid* Grid1 = nullptr;
    QPushButton* picColor = nullptr;
    QLineEdit* Comment = nullptr;
    QPushButton *AddRow = nullptr, *AppendRow = nullptr, *RemoveRow = nullptr, *cmdCreatePolyLine = nullptr,
                *cmdOK = nullptr, *cmdCancel = nullptr;
    QMenu* mnuPopup = nullptr;

protected:
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildTreeAndGrid();
    void BuildControls(QGridLayout* layout);
    void BuildPopupMenu();
    void ConnectCommands();
    void FillPolylineTree();
    // A node chosen in the tree; `reload` shows its points again even when it is the one
    // shown (the tree was filled anew).
    void NodeClicked(QTreeWidgetItem* item, bool reload = false);
    // The tree's current item back on the polyline the grid shows, when the grid refused to
    // be left.
    void KeepTreeOnGrid();
    void NodeChecked(QTreeWidgetItem* item);
    void EnableCommands();
    void ShowSwatch();
    void picColor_Click();
    void AddRow_Click();
    void AppendRow_Click();
    void RemoveRow_Click();
    void OK_Click();
    void cmdCreatePolyLine_Click();
    bool storing_ = false;
    bool filling_ = false;
    std::string commentBackup_;
};

// Edit > Polylines: shows the window modally (a new one, or the one hidden for digitising).
void ShowContourForm();
// The map's end of a polyline digitised after Create Polyline (right click): the clicked
// points (map coordinates, in order) become the points of the polyline selected in the
// tree (none clicked: nothing changes), and the window is shown again. Does nothing when no
// window waits for points.
void ContourFormAfterDigitising(const std::vector<std::pair<double, double>>& points);
bool ContourFormWaitingForPoints();
// A window still waiting for points goes without restoring anything (the project is closed).
void DropWaitingContourForm();
// Edit > Polylines, and the handlers by which the map's digitising hands its points back.
void InstallContourForm();

}  // namespace pelmo
