#pragma once
// HydrForm: the calculation settings dialog that Calculate > Start shows before every run,
// on three tabs (calculation period, water quality, report). Its OK writes QORSIM.INI and,
// with periodic control rules, the expanded controls file and P96TMP.PRO; it reports its
// outcome in DialogCancelled.
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <array>

#include "calc/engine_settings.h"

namespace pelmo {

class HydrForm : public QDialog {
    Q_OBJECT

public:
    explicit HydrForm(QWidget* parent = nullptr);
    // Fills the fields from QORSIM.INI and shows the dialog modally.
    int Show();
    // What Show does before the dialog appears (also for tests that drive it unshown).
    void Form_Resize();

    EngineIniFields Fields() const;
    void SetFields(const EngineIniFields& fields);

    void OK_Click();
    void Cancel_Click();
    void Option1_Click(int index);
    void Form_KeyDown(int key, Qt::KeyboardModifiers modifiers);

    QTabWidget* tabHydroform = nullptr;
    std::array<QRadioButton*, 3> Option1{};
    QLineEdit *HStart = nullptr, *HFinish = nullptr, *Tijdstip = nullptr, *HYear = nullptr, *HHStep = nullptr;
    QLineEdit *MaxIt = nullptr, *Qacc = nullptr, *Hacc = nullptr;
    QLineEdit *TimeStp = nullptr, *MaxSeg = nullptr, *MinRtime = nullptr;
    QLineEdit *HOutput = nullptr, *Boutput = nullptr, *RStart = nullptr, *RStep = nullptr, *PagSize = nullptr;
    std::array<QComboBox*, 8> Combo{};  // Combo1 .. Combo7 at 1 .. 7
    QComboBox* cboStatusInfo = nullptr;
    QLabel *Label8 = nullptr, *lblYear = nullptr, *lblHydTimeStep = nullptr, *lblMaxIter = nullptr,
           *lblAccuracy = nullptr, *lblAccuracyQ = nullptr, *lblAccuracyH = nullptr,
           *lblAccuracyHunit = nullptr;
    QLabel *lblWQTimestep = nullptr, *lblWQMaxSeg = nullptr, *lblWQMinTime = nullptr;
    QLabel *lblHydSolutionName = nullptr, *lblHydNameUnit = nullptr, *lblBinSolutionName = nullptr,
           *lblBinNameUnit = nullptr, *lblReportStartTime = nullptr, *lblReportTimestep = nullptr,
           *lblReportPagesize = nullptr, *Label19 = nullptr, *lblStatusInfo = nullptr;
    QGroupBox* Frame1 = nullptr;
    QPushButton* OK = nullptr;
    QPushButton* Cancel = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The three tabs' fields (the period page with its frame of iterations and accuracy),
    // the paste check of the number boxes, and the fields' connections.
    void BuildPeriodPage();
    void BuildAccuracyFrame(QWidget* page);
    void BuildQualityPage();
    void BuildReportPage();
    void GuardNumberBoxes();
    void ConnectFields();
    void Form_Load();
    void LoadCaptions();
    void ApplyCalculationKind();
    void SelectOption(int index);
    void EnableHydraulicFields();
    void FocusField(const std::string& name, bool reportTab);
    QWidget* FieldNamed(const std::string& name) const;
    int SelectedOption() const;
};

// Calculate > Start's dialog and run, the report windows, and the hooks they fill.
void InstallCalculationWindows();

}  // namespace pelmo
