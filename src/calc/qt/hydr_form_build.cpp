// The calculation settings dialog's making: its three tabs (the period page with its frame
// of iterations and accuracy), the paste check of the number boxes, the connections of its
// fields, and the whole text selected as a box takes the focus.
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <iterator>

#include "calc/calc_settings.h"
#include "calc/qt/hydr_form.h"
#include "model/conversions.h"
#include "model/fixed_string.h"
#include "model/qt/number_rows.h"
#include "model/qt/window_utils.h"
#include "model/window_utils_logic.h"
#include "platform/qt/qtext.h"
#include "platform/qt/text_paste.h"
#include "resources/string_table.h"

namespace pelmo {

namespace {

QLineEdit* NewBox(QWidget* parent, const char* name, void (*filter)(int16_t&)) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    if (filter) AttachKeyFilter(box, filter);
    return box;
}

QLabel* NewLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    return label;
}

}  // namespace

HydrForm::HydrForm(QWidget* parent) : QDialog(parent) {
    setObjectName("HydrForm");
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QVBoxLayout(this);
    tabHydroform = new QTabWidget(this);
    tabHydroform->setObjectName("tabHydroform");
    layout->addWidget(tabHydroform, 1);
    BuildPeriodPage();
    BuildQualityPage();
    BuildReportPage();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    OK = new QPushButton(this);
    OK->setObjectName("OK");
    OK->setDefault(true);
    Cancel = new QPushButton(this);
    Cancel->setObjectName("Cancel");
    buttons->addWidget(OK);
    buttons->addWidget(Cancel);
    layout->addLayout(buttons);

    // Focus order of the form's design.
    QWidget* order[] = {Option1[2], Option1[0], Option1[1],    HStart,  HFinish, Combo[1], Tijdstip, Combo[2],
                        HYear,      HHStep,     Combo[3],      Qacc,    Hacc,    MaxIt,    TimeStp,  Combo[6],
                        MaxSeg,     MinRtime,   Combo[7],      HOutput, Boutput, RStart,   Combo[4], RStep,
                        Combo[5],   PagSize,    cboStatusInfo, OK,      Cancel};
    for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
    // Every text box selects its whole text when it receives the focus.
    for (QLineEdit* box : findChildren<QLineEdit*>()) box->installEventFilter(this);
    GuardNumberBoxes();
    ConnectFields();
    Form_Load();
}

// Page 0: the calculation period, with the frame of iterations and accuracy.
void HydrForm::BuildPeriodPage() {
    auto* page0 = new QWidget(tabHydroform);
    auto* g0 = new QGridLayout(page0);
    for (int i = 0; i < 3; ++i) {
        Option1[size_t(i)] = new QRadioButton(page0);
        Option1[size_t(i)]->setObjectName(QString("Option1_%1").arg(i));
    }
    for (int i = 1; i <= 7; ++i) {
        Combo[size_t(i)] = new QComboBox(i <= 3 ? page0 : nullptr);
        Combo[size_t(i)]->setObjectName(QString("Combo%1").arg(i));
        Combo[size_t(i)]->setEditable(true);
    }
    HStart = NewBox(page0, "HStart", FilterDigitKey);
    Label8 = NewLabel(page0, "Label8");
    HFinish = NewBox(page0, "HFinish", FilterDigitKey);
    Tijdstip = NewBox(page0, "Tijdstip", FilterDigitKey);
    lblYear = NewLabel(page0, "lblYear");
    HYear = NewBox(page0, "HYear", FilterDigitKey);
    lblHydTimeStep = NewLabel(page0, "lblHydTimeStep");
    HHStep = NewBox(page0, "HHStep", FilterDigitKey);
    BuildAccuracyFrame(page0);
    g0->addWidget(Option1[0], 0, 0);
    g0->addWidget(HStart, 0, 1);
    g0->addWidget(Label8, 0, 2);
    g0->addWidget(HFinish, 0, 3);
    g0->addWidget(Combo[1], 0, 4);
    g0->addWidget(Option1[1], 1, 0);
    g0->addWidget(Tijdstip, 1, 1);
    g0->addWidget(Combo[2], 1, 4);
    g0->addWidget(Option1[2], 2, 0);
    g0->addWidget(lblYear, 3, 0);
    g0->addWidget(HYear, 3, 1);
    g0->addWidget(lblHydTimeStep, 4, 0);
    g0->addWidget(HHStep, 4, 1);
    g0->addWidget(Combo[3], 4, 4);
    g0->addWidget(Frame1, 5, 0, 1, 5);
    g0->setRowStretch(6, 1);
    tabHydroform->addTab(page0, "");
}

void HydrForm::BuildAccuracyFrame(QWidget* page) {
    Frame1 = new QGroupBox(page);
    Frame1->setObjectName("Frame1");
    auto* gf = new QGridLayout(Frame1);
    lblMaxIter = NewLabel(Frame1, "lblMaxIter");
    MaxIt = NewBox(Frame1, "MaxIt", FilterDecimalKey);
    lblAccuracy = NewLabel(Frame1, "lblAccuracy");
    lblAccuracyQ = NewLabel(Frame1, "lblAccuracyQ");
    Qacc = NewBox(Frame1, "Qacc", FilterDecimalKey);
    lblAccuracyH = NewLabel(Frame1, "lblAccuracyH");
    Hacc = NewBox(Frame1, "Hacc", FilterDecimalKey);
    lblAccuracyHunit = NewLabel(Frame1, "lblAccuracyHunit");
    gf->addWidget(lblMaxIter, 0, 0, 1, 2);
    gf->addWidget(MaxIt, 0, 2);
    gf->addWidget(lblAccuracy, 1, 0);
    gf->addWidget(lblAccuracyQ, 1, 1);
    gf->addWidget(Qacc, 1, 2);
    gf->addWidget(lblAccuracyH, 2, 1);
    gf->addWidget(Hacc, 2, 2);
    gf->addWidget(lblAccuracyHunit, 2, 3);
}

// Page 1: water quality.
void HydrForm::BuildQualityPage() {
    auto* page1 = new QWidget(tabHydroform);
    auto* g1 = new QGridLayout(page1);
    lblWQTimestep = NewLabel(page1, "lblWQTimestep");
    TimeStp = NewBox(page1, "TimeStp", FilterDigitKey);
    lblWQMaxSeg = NewLabel(page1, "lblWQMaxSeg");
    MaxSeg = NewBox(page1, "MaxSeg", FilterDigitKey);
    lblWQMinTime = NewLabel(page1, "lblWQMinTime");
    MinRtime = NewBox(page1, "MinRtime", FilterDigitKey);
    Combo[6]->setParent(page1);
    Combo[7]->setParent(page1);
    g1->addWidget(lblWQTimestep, 0, 0);
    g1->addWidget(TimeStp, 0, 1);
    g1->addWidget(Combo[6], 0, 2);
    g1->addWidget(lblWQMaxSeg, 1, 0);
    g1->addWidget(MaxSeg, 1, 1);
    g1->addWidget(lblWQMinTime, 2, 0);
    g1->addWidget(MinRtime, 2, 1);
    g1->addWidget(Combo[7], 2, 2);
    g1->setRowStretch(3, 1);
    tabHydroform->addTab(page1, "");
}

// Page 2: report.
void HydrForm::BuildReportPage() {
    auto* page2 = new QWidget(tabHydroform);
    auto* g2 = new QGridLayout(page2);
    lblHydSolutionName = NewLabel(page2, "lblHydSolutionName");
    HOutput = NewBox(page2, "HOutput", FilterFileNameKey);
    lblHydNameUnit = NewLabel(page2, "lblHydNameUnit");
    lblHydNameUnit->setText(".HBI");
    lblBinSolutionName = NewLabel(page2, "lblBinSolutionName");
    Boutput = NewBox(page2, "Boutput", FilterFileNameKey);
    lblBinNameUnit = NewLabel(page2, "lblBinNameUnit");
    lblBinNameUnit->setText(".OUT");
    lblReportStartTime = NewLabel(page2, "lblReportStartTime");
    RStart = NewBox(page2, "RStart", FilterDigitKey);
    RStart->setText("0");
    lblReportTimestep = NewLabel(page2, "lblReportTimestep");
    RStep = NewBox(page2, "RStep", FilterDigitKey);
    RStep->setText("1");
    lblReportPagesize = NewLabel(page2, "lblReportPagesize");
    PagSize = NewBox(page2, "PagSize", FilterDigitKey);
    Label19 = NewLabel(page2, "Label19");
    lblStatusInfo = NewLabel(page2, "lblStatusInfo");
    cboStatusInfo = new QComboBox(page2);
    cboStatusInfo->setObjectName("cboStatusInfo");
    Combo[4]->setParent(page2);
    Combo[5]->setParent(page2);
    g2->addWidget(lblHydSolutionName, 0, 0);
    g2->addWidget(HOutput, 0, 1);
    g2->addWidget(lblHydNameUnit, 0, 2);
    g2->addWidget(lblBinSolutionName, 1, 0);
    g2->addWidget(Boutput, 1, 1);
    g2->addWidget(lblBinNameUnit, 1, 2);
    g2->addWidget(lblReportStartTime, 2, 0);
    g2->addWidget(RStart, 2, 1);
    g2->addWidget(Combo[4], 2, 2);
    g2->addWidget(lblReportTimestep, 3, 0);
    g2->addWidget(RStep, 3, 1);
    g2->addWidget(Combo[5], 3, 2);
    g2->addWidget(lblReportPagesize, 4, 0);
    g2->addWidget(PagSize, 4, 1);
    g2->addWidget(Label19, 4, 2);
    g2->addWidget(lblStatusInfo, 5, 0);
    g2->addWidget(cboStatusInfo, 5, 1);
    g2->setRowStretch(6, 1);
    tabHydroform->addTab(page2, "");
}

void HydrForm::GuardNumberBoxes() {
    // A paste into a number box (Ctrl+V, Shift+Insert, the context menu) is taken when the
    // box then holds a number, read as every number from a user is: "2.5" is 2.5 under a
    // decimal comma too; anything else is refused with the reason. The key filters take no
    // paste key.
    // Each box is named by its tab and its label, as a refusal at OK names it.
    for (QLineEdit* box : {HStart, HFinish, Tijdstip, HYear, HHStep, MaxIt, Qacc, Hacc, TimeStp, MaxSeg, MinRtime,
                           RStart, RStep, PagSize}) {
        const std::string name = SettingsPlace(FromQ(box->objectName()));
        GuardTextBox(box, name, [name](const std::string& text) {
            const std::string why = TypedNumberRefusal(text);
            return why.empty() || TrimBlanks(text).empty() ? std::string() : name + ": " + why;
        });
    }
    // The unit lists are named in their messages by their time's tab and label.
    for (int i = 1; i <= 7; ++i)
        SetBoxCaption(Combo[size_t(i)]->lineEdit(), ToQ(SettingsPlace("Combo" + std::to_string(i))));
    // The names of the solution files refuse pasted what their keys refuse.
    GuardTextBox(HOutput, SettingsPlace("HOutput"));
    GuardTextBox(Boutput, SettingsPlace("Boutput"));
    // Each box carries the row of the table of limits its OK and the engine check it by.
    for (QLineEdit* box : {HStart, HFinish, Tijdstip, HHStep, TimeStp, MinRtime, RStart, RStep})
        SetNumberRow(box, RunField::kTime);
    SetNumberRow(HYear, RunField::kYear);
    SetNumberRow(MaxIt, RunField::kTrials);
    SetNumberRow(Qacc, RunField::kAccuracy);
    SetNumberRow(Hacc, RunField::kAccuracy);
    SetNumberRow(MaxSeg, RunField::kSegments);
    SetNumberRow(PagSize, RunField::kPageSize);
}

void HydrForm::ConnectFields() {
    connect(OK, &QPushButton::clicked, this, [this] { OK_Click(); });
    connect(Cancel, &QPushButton::clicked, this, [this] { Cancel_Click(); });
    for (int i = 0; i < 3; ++i)
        connect(Option1[size_t(i)], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on) Option1_Click(i);
        });
    connect(HStart, &QLineEdit::textChanged, this, [this](const QString& t) { RStart->setText(t); });
    // The report's start follows the single time with its unit (the unit as shown: a unit
    // read from the settings file is no item chosen from the list).
    connect(Tijdstip, &QLineEdit::textChanged, this, [this](const QString& t) {
        RStart->setText(t);
        Combo[4]->setCurrentText(Combo[2]->currentText());
    });
    connect(Combo[1], &QComboBox::activated, this,
            [this] { Combo[4]->setCurrentText(Combo[1]->currentText()); });
    connect(Combo[2], &QComboBox::activated, this,
            [this] { Combo[4]->setCurrentText(Combo[2]->currentText()); });
    // The time step leaves the report step as it stands: the report step sits on another tab,
    // and a step taken over from the time step unseen can make a results file of gigabytes.
    auto* next = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), this);
    connect(next, &QShortcut::activated, this, [this] { Form_KeyDown(Qt::Key_Tab, Qt::ControlModifier); });
    // Ctrl+Shift+Tab does nothing.
    new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), this);
    new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Backtab), this);
    connect(tabHydroform, &QTabWidget::currentChanged, this, [this](int current) {
        // Tab moves only through the page shown; the option buttons keep their stops.
        for (int p = 0; p < tabHydroform->count(); ++p)
            for (QWidget* w : tabHydroform->widget(p)->findChildren<QWidget*>())
                if (!qobject_cast<QRadioButton*>(w) && !qobject_cast<QGroupBox*>(w) &&
                    !qobject_cast<QLabel*>(w))
                    w->setFocusPolicy(p == current ? Qt::StrongFocus : Qt::ClickFocus);
    });
}

bool HydrForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn)
        if (auto* box = qobject_cast<QLineEdit*>(watched)) QTimer::singleShot(0, box, &QLineEdit::selectAll);
    return QDialog::eventFilter(watched, event);
}

}  // namespace pelmo
