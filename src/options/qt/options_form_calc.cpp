// The Calculation page of Tools > Options: the hydraulic settings of the control-rules file
// and what the calculation reports and keeps.
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "editors/qt/editor_widgets.h"
#include "model/model_state.h"
#include "model/qt/number_rows.h"
#include "model/qt/window_utils.h"
#include "options/qt/options_form.h"
#include "options/qt/options_form_parts.h"
#include "platform/qt/qtext.h"
#include "resources/string_table.h"
#include "shell/unit_labels.h"

namespace pelmo {

using namespace option_widgets;

// Builds the page's two frames, guards the number boxes and fills everything from
// CalcFieldsOfModel. SaveSettings takes the same fields back out of the widgets and hands them to
// StoreCalcSettings, which checks and stores them, or checks alone when checkOnly_ is set. A
// refusal comes back with a focus number, and FocusField turns that number into a box. The boxes
// hold plain text both ways, so no number is converted here. The constructor has to run
// SetCaptions before it puts the values in, because one of the lists gets its items there.
ucOptCalc::ucOptCalc(QWidget* parent) : OptionPage(parent) {
    setObjectName("ucOptCalc");
    auto* layout = new QVBoxLayout(this);
    fraHydSettings_ = Frame(this, "fraHydSettings");
    auto* hyd = new QGridLayout(fraHydSettings_);
    lblFormula_ = Label(fraHydSettings_, "lblFormula");
    cboFormula = new QComboBox(fraHydSettings_);
    cboFormula->setObjectName("cboFormula");
    // The row in this list is the value itself: it is set from CalcFields::formula and read back
    // by SaveSettings, so reordering kFormulaItems changes what a stored index means. The items
    // are fixed texts, not string table entries, and SetCaptions therefore leaves them alone.
    for (const char* item : kFormulaItems) cboFormula->addItem(item);
    lblMass_ = Label(fraHydSettings_, "lblMass");
    txtMass = Box(fraHydSettings_, "txtMass");
    lblViscosity_ = Label(fraHydSettings_, "lblViscosity");
    txtViscosity = Box(fraHydSettings_, "txtViscosity");
    lblViscosityUnit_ = Label(fraHydSettings_, "lblViscosityUnit");
    lblGlobalPTH_ = Label(fraHydSettings_, "lblGlobalPTH");
    txtGlobalPressSet = Box(fraHydSettings_, "txtGlobalPressSet");
    lblGlobalPTHUnit_ = Label(fraHydSettings_, "lblGlobalPTHUnit");
    hyd->addWidget(lblFormula_, 0, 0);
    hyd->addWidget(cboFormula, 0, 1);
    hyd->addWidget(lblMass_, 1, 0);
    hyd->addWidget(txtMass, 1, 1);
    hyd->addWidget(lblViscosity_, 2, 0);
    hyd->addWidget(txtViscosity, 2, 1);
    hyd->addWidget(lblViscosityUnit_, 2, 2);
    hyd->addWidget(lblGlobalPTH_, 3, 0);
    hyd->addWidget(txtGlobalPressSet, 3, 1);
    hyd->addWidget(lblGlobalPTHUnit_, 3, 2);
    layout->addWidget(fraHydSettings_);

    fraCalcReport_ = Frame(this, "fraCalcReport");
    auto* report = new QGridLayout(fraCalcReport_);
    lblStatusInfo_ = Label(fraCalcReport_, "lblStatusInfo");
    cboStatusInfo = new QComboBox(fraCalcReport_);
    cboStatusInfo->setObjectName("cboStatusInfo");
    lblPageSize_ = Label(fraCalcReport_, "lblReportPagesize");
    txtPageSize = Box(fraCalcReport_, "txtPageSize");
    chkSavePrevSummary = new QCheckBox(fraCalcReport_);
    chkSavePrevSummary->setObjectName("chkSavePrevSummary");
    chkSaveHBIfile = new QCheckBox(fraCalcReport_);
    chkSaveHBIfile->setObjectName("chkSaveHBIfile");
    report->addWidget(lblStatusInfo_, 0, 0);
    report->addWidget(cboStatusInfo, 0, 1);
    report->addWidget(lblPageSize_, 1, 0);
    report->addWidget(txtPageSize, 1, 1);
    lblLines_ = Label(fraCalcReport_, "lblLines");
    report->addWidget(lblLines_, 1, 2);
    report->addWidget(chkSavePrevSummary, 2, 0, 1, 2);
    report->addWidget(chkSaveHBIfile, 3, 0, 1, 2);
    layout->addWidget(fraCalcReport_);
    layout->addStretch(1);

    // The viscosity box gets no key filter; its guard below takes an extra argument instead.
    AttachNumericKeyFilter(txtMass, true, false, false, false);
    AttachNumericKeyFilter(txtGlobalPressSet, true, true, false, false);
    AttachNumericKeyFilter(txtPageSize, false, false, false, false);
    // Each box against the row of the table of limits the controls file's reader, the
    // calculation's settings and the engine check it by.
    GuardNumberBox(txtMass, 437, ValueField::kSpecificGravity);
    GuardNumberBox(txtViscosity, 438, ValueField::kViscosity, true);
    GuardNumberBox(txtGlobalPressSet, 434, ValueField::kPressureThreshold);
    GuardNumberBox(txtPageSize, 11);
    // The limits of the page size are a RunField, not a ValueField as for the three boxes above,
    // so the row is attached in a call of its own.
    SetNumberRow(txtPageSize, RunField::kPageSize);

    // Must come before the values: cboStatusInfo is empty until SetCaptions fills it, and
    // setCurrentIndex on an empty list would lose the stored choice.
    SetCaptions();
    const CalcFields f = CalcFieldsOfModel();
    cboFormula->setCurrentIndex(f.formula);
    txtMass->setText(ToQ(f.mass));
    txtViscosity->setText(ToQ(f.viscosity));
    txtGlobalPressSet->setText(ToQ(f.threshold));
    cboStatusInfo->setCurrentIndex(f.statusInfo);
    txtPageSize->setText(ToQ(f.pageSize));
    chkSavePrevSummary->setChecked(f.saveSummary);
    chkSaveHBIfile->setChecked(f.keepHbi);
    // The hydraulic settings belong to the control-rules file: editable only while one is
    // loaded, and an edit is a change of the project.
    fraHydSettings_->setEnabled(ControlsLoaded);
    // A change of them is the project's when OK or Apply stores it (StoreCalcSettings):
    // Cancel leaves the project as it was.
}

// Sets the texts by string number. 437, 438, 434 and 11 are also the numbers given to
// GuardNumberBox in the constructor, so a changed label needs its guard changed with it.
void ucOptCalc::SetCaptions() {
    static_cast<QGroupBox*>(fraHydSettings_)->setTitle(S(164));
    static_cast<QGroupBox*>(fraCalcReport_)->setTitle(S(157));
    lblFormula_->setText(S(432));
    lblMass_->setText(S(437));
    lblViscosity_->setText(S(438));
    // A buddy takes the focus when the label's mnemonic key is pressed.
    lblFormula_->setBuddy(cboFormula);
    lblMass_->setBuddy(txtMass);
    lblViscosity_->setBuddy(txtViscosity);
    lblGlobalPTH_->setBuddy(txtGlobalPressSet);
    lblPageSize_->setBuddy(txtPageSize);
    lblViscosityUnit_->setText(S(439));
    lblGlobalPTH_->setText(S(434));
    // InRange is asked before the label is read; without a label 12 the text is just a blank
    // followed by string 1745.
    lblGlobalPTHUnit_->setText((UnitLabels.InRange(12) ? ToQ(UnitLabels(12)) : QString()) + " " +
                               S(1745).trimmed());
    lblStatusInfo_->setText(S(168));
    lblPageSize_->setText(S(11));
    lblLines_->setText(S(166));
    chkSavePrevSummary->setText(S(59));
    chkSaveHBIfile->setText(S(134));
    // clear() drops the selection and the first addItem selects row 0, so the row is kept and put
    // back: with row 2 chosen it goes 2, -1, 0, 2. On the first call keep is -1 and nothing is
    // selected until the constructor sets the stored row.
    const int keep = cboStatusInfo->currentIndex();
    cboStatusInfo->clear();
    for (int32_t id : kStatusInfoItems) cboStatusInfo->addItem(S(id));
    cboStatusInfo->setCurrentIndex(keep);
}

// Returns 0 or the refusal unchanged. The hydraulic fields are passed on even while their frame is
// disabled, so whether they count is decided in StoreCalcSettings.
int32_t ucOptCalc::SaveSettings() {
    CalcFields f;
    // Both lists are passed as row numbers, -1 when no row is chosen.
    f.formula = cboFormula->currentIndex();
    f.mass = BoxTextOf(txtMass);
    f.viscosity = BoxTextOf(txtViscosity);
    f.threshold = BoxTextOf(txtGlobalPressSet);
    f.statusInfo = cboStatusInfo->currentIndex();
    f.pageSize = BoxTextOf(txtPageSize);
    f.saveSummary = chkSavePrevSummary->isChecked();
    f.keepHbi = chkSaveHBIfile->isChecked();
    const PageStore r = StoreCalcSettings(f, ConfigWriter(), checkOnly_);
    if (r.result != 0) FocusField(r.focus);
    return r.result;
}

// Only the four typed boxes have a focus number; with any other the focus stays where it is.
void ucOptCalc::FocusField(int32_t field) {
    switch (field) {
        case kCalcFocusMass:
            return FocusBox(txtMass);
        case kCalcFocusViscosity:
            return FocusBox(txtViscosity);
        case kCalcFocusThreshold:
            return FocusBox(txtGlobalPressSet);
        case kCalcFocusPageSize:
            return FocusBox(txtPageSize);
        default:
            return;
    }
}

}  // namespace pelmo
