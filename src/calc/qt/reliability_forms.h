#pragma once
// The windows of the supply-reliability study: frmReliability, the modeless topmost list of
// pipes and sections whose failure is studied (picked on the map), and DemandLZform, the
// modal table of demand asked and supplied for the selected nodes. The logic they show
// lives in calc/reliability_items.h and calc/reliability_demand.h.
#include <QDialog>
#include <vector>

#include "calc/reliability_demand.h"
#include "calc/reliability_items.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace pelmo {

class SpreadGrid;

class frmReliability : public QDialog {
public:
    explicit frmReliability(QWidget* parent = nullptr);

    QLabel* lblPipes = nullptr;
    // A line of its own under the list: where the percentages come from.
    QLabel* lblStudy = nullptr;
    QWidget* Frame1 = nullptr;
    std::vector<QComboBox*> cboType;
    std::vector<QLineEdit*> txtName;
    QPushButton* cmdAdd = nullptr;
    QPushButton* cmdDelete = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

    // The working copy the rows show.
    FailureList list;

    void ShowItems();
    void cmdAdd_Click();
    void cmdDelete_Click();
    void cmdOK_Click();
    void cmdCancel_Click();
    void cboType_Click(int32_t row);
    void txtName_Click(int32_t row);
    // The window shown again by the map: with a pick armed, the picked link
    // (CurrentLinkIndex) is found or added. Nothing happens without a pick armed.
    void Form_Activate();
    // Ends an armed pick without a link.
    void CancelPick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The captions, the explanatory line and the buttons in the interface's language (at
    // the opening and after a language switch).
    void SetCaptions();
    void AddRow();
    QVBoxLayout* rows_ = nullptr;
    bool filling_ = false;
};

// The open failure list window, nullptr when none.
frmReliability* TheReliabilityForm();
// Reliability > Create pipe break list: shows the window modeless (raises an open one).
void ShowReliabilityForm();
// The map's pick for the failure list has delivered CurrentLinkIndex (marked on the map):
// the window is shown again with the link listed.
void ReliabilityPickDelivered();

class DemandLZform : public QDialog {
public:
    explicit DemandLZform(QWidget* parent = nullptr);
    ~DemandLZform() override;

    QLabel* lblConversion = nullptr;
    QLineEdit* txtConversion = nullptr;
    SpreadGrid* DemandGrid = nullptr;
    QGroupBox* fraFilter = nullptr;
    QCheckBox* chkFilter = nullptr;
    QComboBox* Plist = nullptr;
    QComboBox* Oplist = nullptr;
    QLineEdit* VText = nullptr;
    QPushButton* cmdFilter = nullptr;
    QPushButton* OK = nullptr;

    std::string FilterText;
    int32_t FilterOperator = 0;
    int32_t FilterColumn = 1;

    // What the grid shows.
    DemandTable table;

    void FillTable();
    void ComputeTotals();
    void EnableFilter(bool on);
    void cmdFilter_Click();
    void OK_Click();

private:
    void Form_Load();
    void FillFilterLists();
    void ShowTable();

protected:
    // The value box takes the keys of the chosen column: a node name or a number.
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The demand table, modal; the map's picks open it for Reliability > Summary demand (at once
// for selected nodes, else at the right click that ends their node pick).
void ShowDemandLZform();

// Registers the Reliability menu's commands, the map's handlers of its picks and its part of
// the menu state.
void InstallReliabilityWindows();

}  // namespace pelmo
