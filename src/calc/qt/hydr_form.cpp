// The calculation settings dialog at work: its captions, its fields loaded from and read
// back for QORSIM.INI, the calculation kind's options, OK and Cancel, and the installation
// of Calculate > Start's windows.
#include "calc/qt/hydr_form.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <algorithm>
#include <ctime>

#include "calc/calc_settings.h"
#include "calc/engine_run.h"
#include "calc/qt/run_stop.h"
#include "files/file_paths.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/fixed_string.h"
#include "model/model_state.h"
#include "model/qt/window_utils.h"
#include "platform/fs.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qtext.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/project_commands.h"
#include "shell/qt/mdi_main.h"
#include "shell/shell_state.h"
#include "shell/unit_labels.h"
#include "tables/qt/report_form.h"

namespace pelmo {

namespace {

QString Text(const QLineEdit* box) {
    return box->text();
}

}  // namespace

// Runs once, from Form_Load, when the constructor has made every widget. The helper tries each
// widget as a button, a label and a group box, and sets the one that fits; a widget of another
// kind would be passed over silently.
void HydrForm::LoadCaptions() {
    auto caption = [](QWidget* w, int32_t id) {
        const QString text = ToQ(Str(id));
        if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(text);
        if (auto* l = qobject_cast<QLabel*>(w)) l->setText(text);
        if (auto* g = qobject_cast<QGroupBox*>(w)) g->setTitle(text);
    };
    setWindowTitle(ToQ(Str(152)));
    caption(OK, 10);
    caption(Cancel, 3);
    caption(Option1[2], 5);
    caption(Option1[0], 175);
    caption(Option1[1], 172);
    tabHydroform->setTabText(0, ToQ(Str(153)));
    tabHydroform->setTabText(1, ToQ(Str(177)));
    tabHydroform->setTabText(2, ToQ(Str(157)));
    caption(lblStatusInfo, 168);
    cboStatusInfo->clear();
    // The order of these items is their meaning: the index 0 to 2 is what Fields() returns as
    // statusInfo and what the stored StatusInfo selects, so an item may not be moved or inserted
    // between them.
    for (int32_t id : {154, 151, 176}) cboStatusInfo->addItem(ToQ(Str(id)));
    caption(lblWQTimestep, 169);
    caption(lblWQMaxSeg, 160);
    caption(lblWQMinTime, 161);
    caption(lblYear, 158);
    caption(lblHydTimeStep, 169);
    caption(lblAccuracy, 163);
    caption(lblMaxIter, 159);
    caption(lblAccuracyQ, 174);
    caption(lblAccuracyH, 155);
    caption(lblHydSolutionName, 156);
    caption(lblBinSolutionName, 162);
    caption(lblReportStartTime, 167);
    caption(lblReportTimestep, 171);
    caption(Label8, 173);
    caption(lblReportPagesize, 11);
    caption(Label19, 166);
    caption(Frame1, 164);
    // The labels' access keys lead to their fields.
    const std::pair<QLabel*, QWidget*> buddies[] = {{lblYear, HYear},
                                                    {lblHydTimeStep, HHStep},
                                                    {lblMaxIter, MaxIt},
                                                    {lblAccuracy, Qacc},
                                                    {lblWQTimestep, TimeStp},
                                                    {lblWQMaxSeg, MaxSeg},
                                                    {lblWQMinTime, MinRtime},
                                                    {lblHydSolutionName, HOutput},
                                                    {lblBinSolutionName, Boutput},
                                                    {lblReportStartTime, RStart},
                                                    {lblReportTimestep, RStep},
                                                    {lblReportPagesize, PagSize}};
    for (const auto& [label, field] : buddies) label->setBuddy(field);
}

// Last step of the constructor, with the fields' connections already live: a text or option set
// here also runs the handlers that couple the boxes. The values are defaults only; Form_Resize
// lays those of QORSIM.INI over them.
void HydrForm::Form_Load() {
    setEnabled(false);
    CenterFormOnMonitor(this);
    LoadCaptions();
    const TimeUnitNames units = CurrentTimeUnitNames();
    // The lists are numbered 1 to 7 and slot 0 of the array stays null, so no loop over Combo may
    // start at 0.
    for (int i = 1; i <= 7; ++i) {
        Combo[size_t(i)]->clear();
        for (const std::string* name : {&units.hour, &units.minute, &units.second, &units.day})
            Combo[size_t(i)]->addItem(ToQ(*name));
        // Adding the first item to an empty list selects it. The choice is taken back so that an
        // empty text marks a unit not yet set, which the loop further down turns into hours.
        Combo[size_t(i)]->setCurrentIndex(-1);
        Combo[size_t(i)]->setCurrentText("");
    }
    const std::string base = EngineFileBaseName(StripPath(AppObject().Files().PROfile, true));
    HOutput->setText(ToQ(base));
    Boutput->setText(ToQ(base));
    if (HHStep->text().isEmpty()) HHStep->setText("1");
    const clsSettings& settings = AppObject().Settings();
    MaxIt->setText(ToQ(RegionalNumberText(settings.NumIter)));
    Qacc->setText(ToQ(RegionalNumberText(settings.Qacc, 7)));
    Hacc->setText(ToQ(RegionalNumberText(settings.Hacc, 7)));
    PagSize->setText(QString::number(EnginePageSize > 0 ? EnginePageSize : 55));
    // A stored value outside the list is brought to its nearest end: 5 selects item 2, -1 selects
    // item 0.
    cboStatusInfo->setCurrentIndex(std::clamp(settings.StatusInfo, 0, 2));
    if (HYear->text().isEmpty()) {
        const std::time_t now = std::time(nullptr);
        // tm_year counts from 1900, so 125 gives 2025.
        HYear->setText(QString::number(std::localtime(&now)->tm_year + 1900));
    }
    if (MaxSeg->text().isEmpty()) MaxSeg->setText("100");
    // The design selects the None option.
    Option1[2]->setChecked(true);
    ApplyCalculationKind();
    if (UnitLabels.InRange(12)) lblAccuracyHunit->setText(ToQ(UnitLabels[12]));
    // Comes after the calculation kind is applied, since that may fill in a unit; only lists still
    // empty get the hour.
    for (int i = 1; i <= 7; ++i)
        if (Combo[size_t(i)]->currentText().isEmpty()) Combo[size_t(i)]->setCurrentText(ToQ(units.hour));
    // Needed although the box was built with "0": selecting the period option with status
    // information on copies HStart, still empty here, into it.
    if (RStart->text().isEmpty()) RStart->setText("0");
    tabHydroform->setTabEnabled(1, WqiFileLoaded);
    setEnabled(true);
    tabHydroform->setCurrentIndex(0);
}

// Brings the boxes to the state of the project's QORSIM.INI, or to the first-run settings when its
// folder has none. Both start from the values now in the boxes.
void HydrForm::Form_Resize() {
    setEnabled(false);
    EngineIniFields fields = Fields();
    if (FindFileNoCase(AppObject().Files().Path(), "qorsim.ini").empty())
        FirstRunSettings(fields, CurrentTimeUnitNames());
    else
        ReadEngineIniFile(fields);
    SetFields(fields);
    // SetFields leaves the option buttons alone; the kind is worked out here from the fields it
    // has just filled, so it must come second.
    ApplyCalculationKind();
    setEnabled(true);
    OK->setFocus();
}

int HydrForm::Show() {
    Form_Resize();
    adjustSize();
    CenterFormOnMonitor(this);
    return ExecModal(this);
}

// Units are taken as text, not as list index, because the lists are editable and may show a unit
// that is none of their items. The option is -1 when no button is checked.
EngineIniFields HydrForm::Fields() const {
    EngineIniFields f;
    f.option = SelectedOption();
    auto t = [](const QLineEdit* box) { return FromQ(Text(box)); };
    f.HStart = t(HStart);
    f.HFinish = t(HFinish);
    f.Tijdstip = t(Tijdstip);
    f.HYear = t(HYear);
    f.HHStep = t(HHStep);
    f.MaxIt = t(MaxIt);
    f.Qacc = t(Qacc);
    f.Hacc = t(Hacc);
    f.TimeStp = t(TimeStp);
    f.MaxSeg = t(MaxSeg);
    f.MinRtime = t(MinRtime);
    f.HOutput = t(HOutput);
    f.Boutput = t(Boutput);
    f.RStart = t(RStart);
    f.RStep = t(RStep);
    f.PagSize = t(PagSize);
    f.statusInfo = cboStatusInfo->currentIndex();
    for (int i = 1; i <= 7; ++i) f.combo[size_t(i)] = FromQ(Combo[size_t(i)]->currentText());
    return f;
}

// Setting HStart or Tijdstip also changes RStart through textChanged, and Tijdstip changes Combo4
// too, so the report's start and unit must be set after them. With HStart "24" and RStart "0",
// RStart first becomes "24" and then "0" again. The option in f is not applied.
void HydrForm::SetFields(const EngineIniFields& f) {
    // In the order of the file, so that the coupled fields end as reading them one by one would.
    auto set = [](QLineEdit* box, const std::string& text) {
        // An equal text is not set again, as setText would drop the box's selection and undo
        // history.
        if (box->text() != ToQ(text)) box->setText(ToQ(text));
    };
    set(HStart, f.HStart);
    set(HFinish, f.HFinish);
    Combo[1]->setCurrentText(ToQ(f.combo[1]));
    set(Tijdstip, f.Tijdstip);
    Combo[2]->setCurrentText(ToQ(f.combo[2]));
    set(HYear, f.HYear);
    set(HHStep, f.HHStep);
    Combo[3]->setCurrentText(ToQ(f.combo[3]));
    set(MaxIt, f.MaxIt);
    set(Qacc, f.Qacc);
    set(Hacc, f.Hacc);
    // An index outside the list, such as the -1 of an empty choice, leaves the present one
    // standing.
    if (f.statusInfo >= 0 && f.statusInfo <= 2) cboStatusInfo->setCurrentIndex(f.statusInfo);
    set(HOutput, f.HOutput);
    set(Boutput, f.Boutput);
    set(PagSize, f.PagSize);
    set(RStart, f.RStart);
    Combo[4]->setCurrentText(ToQ(f.combo[4]));
    set(RStep, f.RStep);
    Combo[5]->setCurrentText(ToQ(f.combo[5]));
    set(TimeStp, f.TimeStp);
    Combo[6]->setCurrentText(ToQ(f.combo[6]));
    set(MinRtime, f.MinRtime);
    Combo[7]->setCurrentText(ToQ(f.combo[7]));
    set(MaxSeg, f.MaxSeg);
}

int HydrForm::SelectedOption() const {
    for (int i = 0; i < 3; ++i)
        if (Option1[size_t(i)]->isChecked()) return i;
    return -1;
}

// The index must be 0 to 2, as it goes straight into the array. A button already checked gives no
// toggled signal, so its click handler does not run and the report start is kept.
void HydrForm::SelectOption(int index) {
    if (Option1[size_t(index)]->isChecked()) return;
    Option1[size_t(index)]->setChecked(true);  // runs Option1_Click through toggled
}

void HydrForm::ApplyCalculationKind() {
    EngineIniFields f = Fields();
    const int32_t kind = CalculationKindOf(f);
    // For a single time the fields are written back before the button is selected, because
    // Option1_Click then copies Tijdstip and its unit to the report start.
    if (kind == kOptionTime) {
        Tijdstip->setText(ToQ(f.Tijdstip));
        RStart->setText(ToQ(f.RStart));
        Combo[2]->setCurrentText(ToQ(f.combo[2]));
    }
    SelectOption(kind);
    // Called here as well because SelectOption returns without running the click handler when the
    // button was already checked.
    EnableHydraulicFields();
}

// Runs when a button is switched on and lets the report start follow the chosen kind: a period
// hands over its start only with status information above item 0, a single time always does.
// Tijdstip "6" with minutes gives a report start of 6 minutes.
void HydrForm::Option1_Click(int index) {
    if (RStart->text().isEmpty()) RStart->setText("0");
    if (index == 0 && cboStatusInfo->currentIndex() > 0) {
        RStart->setText(HStart->text());
        Combo[4]->setCurrentText(Combo[1]->currentText());
    } else if (index == 1) {
        if (Tijdstip->text().isEmpty()) Tijdstip->setText("0");
        RStart->setText(Tijdstip->text());
        Combo[4]->setCurrentText(Combo[2]->currentText());
    }
    EnableHydraulicFields();
}

void HydrForm::EnableHydraulicFields() {
    // With no button checked (-1) the fields are enabled as for a period.
    const int index = std::max(0, SelectedOption());
    for (QWidget* w : std::initializer_list<QWidget*>{lblYear, lblHydTimeStep, lblAccuracy, lblMaxIter,
                                                      lblAccuracyQ, lblAccuracyH, HYear, HHStep, Combo[3],
                                                      Qacc, Hacc, MaxIt, lblAccuracyHunit, Frame1})
        w->setEnabled(index != 2);
    for (QWidget* w : std::initializer_list<QWidget*>{HStart, Label8, HFinish, Combo[1]})
        w->setEnabled(index == 0);
    Tijdstip->setEnabled(index == 1);
    Combo[2]->setEnabled(index == 1);
}

void HydrForm::Form_KeyDown(int key, Qt::KeyboardModifiers modifiers) {
    if (key != Qt::Key_Tab || modifiers != Qt::ControlModifier) return;
    const int count = tabHydroform->count();
    int tab = tabHydroform->currentIndex();
    // Steps past disabled tabs and wraps round: with the water-quality tab off, tab 0 leads to 2
    // and 2 to 0. It ends after one full round at the latest.
    for (int step = 0; step < count; ++step) {
        tab = (tab + 1) % count;
        if (tabHydroform->isTabEnabled(tab)) break;
    }
    tabHydroform->setCurrentIndex(tab);
}

// Finds a field by the object name given when it was built, so those names must match the ones the
// settings check reports. Null when there is none.
QWidget* HydrForm::FieldNamed(const std::string& name) const {
    return findChild<QWidget*>(QString::fromStdString(name));
}

void HydrForm::FocusField(const std::string& name, bool reportTab) {
    QWidget* field = FieldNamed(name);
    if (!field || !field->isEnabled()) return;
    // Decides only for a field outside the pages; for one on a page the loop below has the last
    // word.
    if (reportTab) tabHydroform->setCurrentIndex(2);
    // The field's own tab comes forward (a refused water-quality time is on the second one).
    for (int tab = 0; tab < tabHydroform->count(); ++tab)
        if (tabHydroform->widget(tab)->isAncestorOf(field)) tabHydroform->setCurrentIndex(tab);
    field->setFocus();
}

void HydrForm::OK_Click() {
    EngineIniFields f = Fields();
    const TimeUnitNames units = CurrentTimeUnitNames();
    const SettingsRefusal refusal = CheckCalculationSettings(f, units, WqiFileLoaded);
    // The fields go back before the refusal is looked at, so the boxes show the values as the
    // check left them in either case.
    SetFields(f);
    if (refusal.check != 0) {
        FocusField(refusal.field, refusal.reportTab);
        return;
    }
    setEnabled(false);
    // Without a checked button the kind is taken from the present HydraulicMode, after a message.
    if (f.option < 0) {
        MsgBox("Error in PELMO2000. Will try to continue...", vbOKOnly, "");
        f.option = HydraulicMode == 2 ? kOptionFrom : HydraulicMode == 1 ? kOptionTime : kOptionNone;
    }
    std::string focus;
    const SettingsOutcome outcome = StoreCalculationSettings(f, units, &focus);
    // Must come before FocusField: a field in a disabled window counts as disabled and would get
    // no focus.
    setEnabled(true);
    if (outcome == SettingsOutcome::kStayOpen) {
        FocusField(focus, true);
        return;
    }
    // Any outcome but a run closes the dialog as rejected, which the caller turns into
    // DialogCancelled.
    if (outcome == SettingsOutcome::kRun)
        accept();
    else
        reject();
}

void HydrForm::Cancel_Click() {
    DialogCancelled = true;
    reject();
    SetStatusText(Str(1440), 0);
}

// ---------------------------------------------------------------------------------------

void InstallCalculationWindows() {
    InstallReportWindows();
    ProjectWindows& windows = ProjectDialogs();
    // Each hook is filled only when still empty, so one set beforehand stays and a second call
    // replaces nothing.
    if (!windows.showCalculationSettings)
        windows.showCalculationSettings = [] {
            // A new dialog for each showing: nothing typed in an earlier one carries over except
            // through what was stored.
            HydrForm form(MainWindow());
            // Closed by the window's own close or Esc: no run.
            if (form.Show() != QDialog::Accepted) DialogCancelled = true;
        };
    if (!windows.runCalculation) windows.runCalculation = [] { RunCalculation(); };
    if (!windows.stopCalculation) windows.stopCalculation = [] { StopCalculation(); };
    InstallRunStop();
    InstallCalculationCommand();
}

}  // namespace pelmo
