#pragma once
// frmTableOptions: which columns the result tables show. It edits the node and link column
// masks that every table window reads, item by item while it is open; OK keeps them in
// pelmo.cfg, Cancel (and the close box) puts back the masks it found.
#include <QDialog>
#include <cstdint>

class QGroupBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace pelmo {

class ComboControl;

class frmTableOptions : public QDialog {
public:
    explicit frmTableOptions(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    ComboControl* cboElemType = nullptr;
    QGroupBox* fraViewColumns = nullptr;
    QListWidget* lstColumns = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

    void cboElemType_Click();
    void lstColumns_ItemCheck(int32_t item);
    void cmdOK_Click();
    void cmdCancel_Click();
    // Ticks the items from the mask of the chosen element kind.
    void FillColumnList();
    // Writes both masks; an error is told with "Error saving table options".
    void SaveColumnSettings();
    // Cancel and the close box: the masks found when the dialog opened.
    void reject() override;

private:
    int32_t foundNodeColumns_ = 0, foundLinkColumns_ = 0;
    bool filling_ = false;
};

}  // namespace pelmo
