#pragma once
// The control-rule editor: one grid row per rule with its comment, the two options of
// periodic control rules, and the rule builder with its preview. The rules and options
// change only on a successful OK. During a map pick the window is hidden, not closed.
#include <QDialog>
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "editors/control_rules_check.h"
#include "editors/rule_builder.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;

namespace pelmo {

class ComboControl;
class ElementNameList;
class SpreadGrid;

class CtrlSetForm : public QDialog {
public:
    explicit CtrlSetForm(QWidget* parent = nullptr);

    // An empty row before the active row, column 1 active.
    void AddRow();
    void OK_Click();
    void Cancel_Click();
    void InsertRow_Click();
    void RemoveRow_Click();
    void chkPeriodCtrl_Click();
    void cmdWizard_Click() { ShowWizard(); }
    // Without an argument toggles the builder, else shows or hides it.
    void ShowWizard();
    void ShowWizard(bool show);

    // The builder.
    void cboItemType_Click(int i);
    void cboIfAt_Click();
    void FillUnitsCombo();
    void BuildExampleRule();
    void ShowRuleRtf(int32_t badWord, const clsError& result);
    void cmdInsert_Click();
    void cmdSelect_Click(int i);
    void cmdSelect_GotFocus(int i);
    // The preview's text changed: re-checked and re-rendered while the user types.
    void txtExample_Change();

    // The preview as rich text, as last rendered.
    std::string PreviewRtfText() const { return PreviewRtf(previewSpans_); }
    std::string PreviewPlainText() const;
    bool PickPending() const { return pickPending_; }

    SpreadGrid* Grid1 = nullptr;
    QPushButton* InsertRow = nullptr;
    QPushButton* RemoveRow = nullptr;
    QGroupBox* frmPeriod = nullptr;
    QCheckBox* chkPeriodCtrl = nullptr;
    QCheckBox* chkSkipNull = nullptr;
    QPushButton* cmdWizard = nullptr;
    QPushButton* OK = nullptr;
    QPushButton* Cancel = nullptr;

    QGroupBox* fraWizard = nullptr;
    std::array<ComboControl*, 2> cboItemType{};
    std::array<ComboControl*, 2> cboItemName{};
    std::array<QPushButton*, 2> cmdSelect{};
    std::array<ComboControl*, 2> cboItemUnits{};
    ComboControl* cboValue1 = nullptr;
    ComboControl* cboIfAt = nullptr;
    ComboControl* cboBelowAbove = nullptr;
    QLineEdit* txtValue2 = nullptr;
    QLabel* lblExample = nullptr;
    QTextEdit* txtExample = nullptr;
    QLabel* imgWarning = nullptr;
    QPushButton* cmdInsert = nullptr;

protected:
    void reject() override;

private:
    void BuildControls();
    void BuildBuilder();
    void NameBuilderBoxes();
    // The kind each element list was filled for, and what was typed for each kind.
    std::array<std::string, 2> shownKind_{};
    // The element names the two name boxes list.
    std::array<ElementNameList*, 2> nameLists_{};
    std::map<std::string, QString> typedForKind_;
    void FillRuleGrid();
    void ConnectRuleGrid();
    void SetGridColumnBlock(int32_t col, const std::string& text);
    void SetRowHeaders();
    int32_t ValidateAllControls();
    void SaveControlsFromGrid();
    void DeleteGridRow();
    void EditCell(int32_t col, int32_t row);
    void Render(const RulePreview& preview);

    std::vector<RuleSpan> previewSpans_;
    bool typing_ = false;     // the last key in the preview was one that types
    bool rendering_ = false;  // the preview is being re-rendered: its change is ours
    bool pickPending_ = false;
    // By grid row from 1, the number of the rule it showed at the open (0 a new row): the rule's
    // kept comments follow it through inserted and removed rows.
    std::vector<int32_t> rowOrigins_;
};

// Edit > Controls: shows the editor modally over the main window.
void ShowCtrlSetForm();
// Closes the editor, also while it waits for a map pick (clearing the model).
void UnloadCtrlSetForm();

}  // namespace pelmo
