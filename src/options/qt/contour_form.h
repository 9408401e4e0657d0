#pragma once
// Edit > Polylines: the polylines as a tree (name, visibility) beside a grid of the points
// of the one shown. The window edits ContourLines itself and keeps the deep copy taken when
// it opened, which Cancel (or closing the window) puts back.
#include <QDialog>
#include <cstdint>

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
    // The grid's rows into the points of CurrentPolyline (empty rows dropped).
    void StoreGridPoints();
    void AddPolylineNode();
    void DeletePolylineNode();
    void SelectNode(int32_t node);  // 0 the root, i the polyline i

    int32_t CurrentPolyline = 0;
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
    void FillPolylineTree();
    void NodeClicked(QTreeWidgetItem* item);
    void NodeChecked(QTreeWidgetItem* item);
    void EnableCommands();
    void ShowSwatch();
    void picColor_Click();
    void AddRow_Click();
    void AppendRow_Click();
    void RemoveRow_Click();
    void OK_Click();
    bool storing_ = false;
    bool filling_ = false;
    std::string commentBackup_;
};

void ShowContourForm();

}  // namespace pelmo
