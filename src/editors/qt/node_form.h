#pragma once
// The node editor: one junction or reservoir of the network, or a new node at the point
// clicked on the map, on four tabs (general data with the pressure threshold, consumption
// categories, reservoir type and levels, water quality). OK writes it through the node
// commits of editors/node_edit.h; Cancel, Esc and the close box change nothing.
#include <QDialog>
#include <QString>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "editors/node_edit.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace pelmo {

class NodeForm : public QDialog {
public:
    // addMode: a new node at (NewNodeX, NewNodeY); otherwise the node CurrentNodeIndex.
    NodeForm(QWidget* parent, bool addMode);

    // The window's procedures.
    void SetCaptions();
    void ShowNodeForEdit();
    void ShowNewNode();
    void EnableTankTypeFields();
    void FillTankPatternList();
    void SelectTankPattern(const std::string& item);
    void EditTankCurves();
    // Handlers.
    void Form_KeyDown(int16_t keyCode, int16_t shift);
    void TypeBox_Click();
    void DemandNum_Change();
    void Option1_Click(int32_t index);
    void PatNr_Click();
    void OK_Click();
    void Cancel_Click();
    // The check of leaving a box; true when it refused the text (the box turns red, the
    // status bar says why, and the focus stays).
    bool Validate(QLineEdit* box);

    // What the boxes hold, as OK reads them.
    NodeFields Fields() const;
    // The box of a field (the row for a category field), nullptr for none.
    QLineEdit* BoxOf(NodeField field, int32_t row = -1) const;
    // The comment boxes and the fields they stand for.
    std::vector<std::pair<QLineEdit*, NodeField>> CommentBoxes() const;

    QTabWidget* tabKnoop = nullptr;
    QGroupBox *fraGeneral = nullptr, *fraPressThreshold = nullptr, *fraDemand = nullptr, *fraType = nullptr,
              *fraLevel = nullptr, *fraWQual = nullptr;
    QLabel *Label1 = nullptr, *Label18 = nullptr, *Label5 = nullptr, *Label6 = nullptr, *Label7 = nullptr;
    QLineEdit* NodeName = nullptr;
    QComboBox* TypeBox = nullptr;
    QLineEdit *NdMV = nullptr, *NdX = nullptr, *NdY = nullptr;
    QLabel* NdMVUnit = nullptr;
    QLabel *PressSetLabel = nullptr, *PressSetUnit = nullptr;
    QLineEdit* PressSet = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* DemandNum = nullptr;
    QLabel *Label3 = nullptr, *Label8 = nullptr, *Label9 = nullptr, *Label10 = nullptr, *Label11 = nullptr,
           *Label12 = nullptr;
    std::array<QLabel*, 5> lblNumDem{}, DemandUnit{};
    std::array<QLineEdit*, 5> Demand{}, Hrs{}, Days{}, Leak{}, Corr{}, Growth{};
    std::array<QRadioButton*, 3> Option1{};
    QComboBox* PatNr = nullptr;
    QPushButton* cmdCurves = nullptr;
    QLabel *Label17 = nullptr, *InitialPUnit = nullptr, *MinLabel = nullptr, *MinUnitLabel = nullptr,
           *MaxLabel = nullptr, *MaxUnitLabel = nullptr, *DiamLabel = nullptr, *DiamUnitLabel = nullptr,
           *MinVolLabel = nullptr, *MinVolUnitLabel = nullptr;
    QLineEdit *InitialP = nullptr, *Min = nullptr, *Max = nullptr, *Diam = nullptr, *MinVol = nullptr;
    QLabel *IniQuaLabel = nullptr, *IniQuaUnit = nullptr, *IniQuaSrt = nullptr, *ComLabel = nullptr,
           *SourceConcLabel = nullptr, *SourceConcUnit = nullptr, *PatrLabel = nullptr,
           *TankRcoefLabel = nullptr, *TankRcoefUnit = nullptr;
    QLineEdit *IniQua = nullptr, *IniQuaCom = nullptr, *SourceConc = nullptr, *SourceConcPatr = nullptr,
              *SourceConcCom = nullptr, *TankRcoef = nullptr, *TankRcoefCom = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* Comment = nullptr;
    QPushButton* OK = nullptr;
    QPushButton* Cancel = nullptr;

protected:
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildGeneralTab();
    void BuildDemandTab();
    void BuildReservoirTab();
    void BuildQualityTab();
    void ConnectFields();
    void ShowFields(const NodeFields& f);
    void SetUnitCaptions();
    void SetQualityLayout(bool reservoir);
    void SetKindLayout(bool reservoir);
    void EnableRows(int32_t count);
    void SetTankValues(const NodeFields& f);
    void SetTabAvailable(int32_t tab, bool available);
    void FocusField(NodeField field, int32_t row);
    int32_t SelectedTankType() const;

    bool addMode_;
    int32_t node_ = 0;  // the node edited (0 in add mode)
    bool loading_ = true;
    std::optional<QString> typedCategories_;  // the junction's number of categories when it was left
    // Each checked box with its field and category row.
    std::map<const QLineEdit*, std::pair<NodeField, int32_t>> fieldOf_;
};

// Shows the node editor modally over the main window; the edit mode needs CurrentNodeIndex
// to name a node. Afterwards DialogCancelled tells whether a node was written.
void ShowNodeForm(bool addMode);
// The node popup's Edit: the highlighted node in the editor, the map redrawn after OK.
void mnuPopEN_Click();

}  // namespace pelmo
