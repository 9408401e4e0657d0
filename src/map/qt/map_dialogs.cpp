/*
 * Builds three dialogs over the map's display settings and turns their controls into those
 * settings. The colour-coding and annotation dialogs first work out from the run status, the
 * pressure threshold, the quality flag and the reliability flags which options can be chosen, and
 * both start the flow reversal scan when an option that needs it is ticked. The legend editor
 * keeps its limits as text in the boxes and its colours in colours_; the generator, the presets
 * and the standard values all write to those two places. OK there checks the texts, stores the
 * legend, saves it with the project if it may, and then saves the selected preset. Signals are
 * connected while a constructor is still filling controls, so the order of creating, connecting
 * and setting matters throughout.
 */
#include "map/qt/map_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

#include "files/project_settings.h"
#include "map/legend_logic.h"
#include "map/map_logic.h"
#include "map/map_state.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/fixed_string.h"
#include "model/model_state.h"
#include "model/qt/number_rows.h"
#include "model/qt/window_utils.h"
#include "model/run_errors.h"
#include "platform/common_dialog.h"
#include "platform/end_guard.h"
#include "platform/qt/qtext.h"
#include "platform/qt/units.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/add_ins.h"
#include "shell/main_logic.h"
#include "shell/project_commands.h"
#include "shell/shell_state.h"

namespace pelmo {

namespace {
QString S(int32_t id) {
    return ToQ(Str(id));
}
}  // namespace

QString LimitBoxText(float value) {
    return ToQ(LegendLimitText(value));
}

// Why the lower limit or step size box (its caption's string) refuses the text, naming the
// box; "" when it takes it (an empty box too).
std::string GeneratorBoxRefusal(int32_t caption, const std::string& text) {
    std::string why;
    float v = 0;
    // Blank text is accepted before the reader sees it, so a box that is cleared for retyping
    // raises no message.
    if (TrimBlanks(text).empty() || ReadLegendLimit(text, v, &why)) return {};
    std::string name = Str(caption);
    // The captions mark their accelerator key with '&'; it is taken out so that the message shows
    // the plain name.
    name.erase(std::remove(name.begin(), name.end(), '&'), name.end());
    return name + ": " + why;
}

// ---------------------------------------------------------------------------------------
// ParamForm

ParamForm::ParamForm(QWidget* parent) : QDialog(parent) {
    setObjectName("ParamForm");
    setWindowTitle(S(462));
    auto* nodes = new QGroupBox(S(283), this);
    auto* links = new QGroupBox(S(284), this);
    auto* nodeBox = new QVBoxLayout(nodes);
    auto* linkBox = new QVBoxLayout(links);
    const int32_t nodeIds[9] = {455, 405, 456, 458, 459, 464, 324, 808, 461};
    for (int i = 0; i < 9; ++i) {
        Option1[std::size_t(i)] = new QRadioButton(S(nodeIds[i]), nodes);
        Option1[std::size_t(i)]->setObjectName(QString("Option1_%1").arg(i));
        nodeBox->addWidget(Option1[std::size_t(i)]);
        // toggled fires for the button going off as well as the one going on; acting on "on" alone
        // runs the handler once per change. It also fires for setChecked in code, so the checks
        // further down in this constructor already run Option1_Click and Option2_Click.
        connect(Option1[std::size_t(i)], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on) Option1_Click(i);
        });
    }
    const int32_t linkIds[8] = {457, 465, 224, 466, 467, 468, 460, 860};
    for (int i = 0; i < 8; ++i) {
        Option2[std::size_t(i)] = new QRadioButton(S(linkIds[i]), links);
        Option2[std::size_t(i)]->setObjectName(QString("Option2_%1").arg(i));
        connect(Option2[std::size_t(i)], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on) Option2_Click(i);
        });
    }
    // On screen the reverse flow stands between "Do not show" and "Adjust to node parameter".
    for (int i : {0, 1, 2, 3, 4, 5, 7, 6}) linkBox->addWidget(Option2[std::size_t(i)]);
    cboShowExtremesNode = new QComboBox(this);
    cboShowExtremesLink = new QComboBox(this);
    // The four entries stand in the order of the statistics modes 0 to 3, so the list index is the
    // mode itself, here and in OK_Click.
    for (QComboBox* list : {cboShowExtremesNode, cboShowExtremesLink})
        for (int32_t id = 950; id <= 953; ++id) list->addItem(S(id));
    // A mode outside 0 to 3 is brought to the nearest entry, because an index beyond the list
    // would leave the combo with nothing selected.
    cboShowExtremesNode->setCurrentIndex(std::clamp(NodeStatMode, 0, 3));
    cboShowExtremesLink->setCurrentIndex(std::clamp(LinkStatMode, 0, 3));
    cmdOK = new QPushButton(S(10), this);
    cmdCancel = new QPushButton(S(3), this);
    cmdOK->setDefault(true);
    auto* grid = new QGridLayout(this);
    grid->addWidget(nodes, 0, 0);
    grid->addWidget(links, 0, 1);
    grid->addWidget(cboShowExtremesNode, 1, 0);
    grid->addWidget(cboShowExtremesLink, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    grid->addLayout(buttons, 2, 0, 1, 2);
    connect(cmdOK, &QPushButton::clicked, this, [this] { OK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { Cancel_Click(); });

    // Which options the loaded results allow.
    const int32_t status = AppObject().Status;
    if (status == 1) {
        // A project has no heads, demands, flows, velocities, gradients or reversals to
        // colour by: its ground levels and pipe data only.
        for (int i = 0; i <= 8; ++i) Option1[std::size_t(i)]->setEnabled(i == 2 || i == 8);
        for (int i : {0, 1, 4, 7}) Option2[std::size_t(i)]->setEnabled(false);
        for (int i : {5, 2, 3, 6}) Option2[std::size_t(i)]->setEnabled(true);
    } else {
        // Both loops start at 1: option 0 of either group is left enabled, as it was created.
        for (int i = 1; i <= 8; ++i) Option1[std::size_t(i)]->setEnabled(true);
        // A threshold this close to zero counts as none set, and the node options that depend on
        // it are switched off.
        if (DefaultPressureThreshold < 0.0001f)
            for (int i : {4, 5, 7}) Option1[std::size_t(i)]->setEnabled(false);
        for (int i = 1; i <= 7; ++i) Option2[std::size_t(i)]->setEnabled(true);
    }
    // Gives each group a selection before the stored choice is shown. The handlers run here, so
    // the combos and both option arrays must exist by now: checking node option 8 disables link
    // option 6, and ShowCurrentParams enables it again if it checks another node option.
    Option1[8]->setChecked(true);
    Option2[2]->setChecked(true);
    // The quality option is worded after the kind of quality run, flags 1 to 3. This comes after
    // the status branches so that flag 0 can disable the option again; any other flag keeps the
    // general caption.
    switch (AppObject().Settings().Qualflag) {
        case 0:
            Option1[6]->setText(S(1383));
            Option1[6]->setEnabled(false);
            break;
        case 1:
            Option1[6]->setText(S(395) + S(397));
            break;
        case 2:
            Option1[6]->setText(S(395) + S(396));
            break;
        case 3:
            Option1[6]->setText(S(395) + S(398));
            break;
        default:
            break;
    }
    savedNode_ = NodeParamChoice;
    savedLink_ = LinkParamChoice;
    ShowCurrentParams();
    Option1[7]->setVisible(ReliabilityAddInEnabled());
    // The supplied percentages exist once Reliability > Calculate has run on these results.
    Option1[7]->setEnabled(ReliabilityCalculated);
    // Statistics over all steps need results and the results reader's statistics.
    if (!StatisticsOffered()) {
        // The click handlers touch these lists just when StatisticsOffered holds, so once disabled
        // here they stay so while that answer stays the same.
        cboShowExtremesNode->setEnabled(false);
        cboShowExtremesLink->setEnabled(false);
    }
    CenterFormOnMonitor(this);
}

bool ParamForm::StatisticsOffered() const {
    // computeTimeStatistics is a service that may be unset, so its presence is tested along with
    // the results status.
    return AppObject().Status == 2 && MapServices().computeTimeStatistics;
}

void ParamForm::ShowCurrentParams() {
    // Which node option stands for a choice depends on the pressure threshold too. Checking the
    // buttons runs their handlers, which brings the enabled states in line; choosing reverse flow
    // this way can start the scan.
    Option1[std::size_t(NodeOptionOfChoice(NodeParamChoice, DefaultPressureThreshold))]->setChecked(true);
    Option2[std::size_t(LinkOptionOfChoice(LinkParamChoice))]->setChecked(true);
}

void ParamForm::Option1_Click(int index) {
    // Node option 7, the reliability percentages, takes no statistic over the steps, so its list
    // is switched off while it is chosen.
    if (StatisticsOffered()) cboShowExtremesNode->setEnabled(index != 7);
    // Node option 8 and link option 6 (adjust to node parameter) exclude each other: choosing
    // either disables the other, here and in Option2_Click.
    Option2[6]->setEnabled(index != 8);
}

void ParamForm::Option2_Click(int index) {
    if (StatisticsOffered()) cboShowExtremesLink->setEnabled(index != 6);
    Option1[8]->setEnabled(index != 6);
    // The scan runs when reverse flow is first chosen and is skipped once FlowReversalsScanned is
    // set. If the flag is still off afterwards, because the service is unset or did not finish,
    // the choice falls back to option 0, which enters this handler again with index 0 and ends
    // there.
    if (index == 7 && !FlowReversalsScanned) {
        if (MapServices().findReverseFlows) MapServices().findReverseFlows();
        if (!FlowReversalsScanned) Option2[0]->setChecked(true);
    }
}

void ParamForm::OK_Click() {
    // -1 stands for no button checked in that group and is passed on as such to StoreParamChoice.
    int nodeOption = -1, linkOption = -1;
    for (int i = 0; i <= 8; ++i)
        if (Option1[std::size_t(i)]->isChecked()) nodeOption = i;
    for (int i : {0, 1, 2, 3, 4, 7, 5, 6})
        if (linkOption < 0 && Option2[std::size_t(i)]->isChecked()) linkOption = i;
    // A refused combination leaves the dialog open with the stored choice shown again; the
    // statistics modes have not been touched at this point.
    if (!StoreParamChoice(nodeOption, linkOption)) {
        MsgBox(Str(1248), vbExclamation, AppObject().Name);
        ShowCurrentParams();
        return;
    }
    // A disabled list counts as mode 0 whatever entry it still shows, so an option without
    // statistics cannot carry an old mode along.
    NodeStatMode = cboShowExtremesNode->isEnabled() ? cboShowExtremesNode->currentIndex() : 0;
    LinkStatMode = cboShowExtremesLink->isEnabled() ? cboShowExtremesLink->currentIndex() : 0;
    // Bit 1 asks for node statistics and bit 2 for link statistics: node mode 2 with link mode 0
    // gives 1, both above 0 give 3. The service is called with 0 as well.
    const int32_t flags = (NodeStatMode > 0 ? 1 : 0) + (LinkStatMode > 0 ? 2 : 0);
    if (MapServices().computeTimeStatistics) MapServices().computeTimeStatistics(flags);
    DialogCancelled = false;
    accept();
}

void ParamForm::Cancel_Click() {
    DialogCancelled = true;
    reject();
}

// ---------------------------------------------------------------------------------------
// LegendForm

LegendForm::LegendForm(int32_t legendKind, QWidget* parent) : QDialog(parent), LegendKind(legendKind) {
    setObjectName("LegendForm");
    auto* grid = new QGridLayout(this);
    // One column of colours, class 10 at the top; each limit beside the border of its two
    // classes.
    for (int k = 9; k >= 0; --k) {
        auto* bar = new ColourBar(this);
        bar->setObjectName(QString("colorbar%1").arg(k));
        bar->setFixedSize(40, 18);
        colorbar[std::size_t(k)] = bar;
        // Each bar takes two grid rows, so that a limit can sit halfway: bar 9 has rows 0 and 1,
        // bar 8 rows 2 and 3, down to bar 0 on rows 18 and 19.
        grid->addWidget(bar, 2 * (9 - k), 0, 2, 1);
        connect(bar, &QPushButton::clicked, this, [this, k] { colorbar_Click(k); });
    }
    for (int k = 8; k >= 0; --k) {
        auto* box = new QLineEdit("0", this);
        box->setObjectName(QString("ScaleBox%1").arg(k));
        box->setFixedWidth(80);
        ScaleBox[std::size_t(k)] = box;
        // Box k lies across the border of bars k+1 and k: box 8 takes rows 1 and 2, the lower half
        // of bar 9 and the upper half of bar 8.
        grid->addWidget(box, 2 * (9 - k) - 1, 1, 2, 1);
        connect(box, &QLineEdit::textChanged, this, [this, k] { ScaleBox_Change(k); });
        // A paste is taken when the box then holds a class limit, else refused with why.
        GuardTextBox(box, StrPlaced(2591, {{"%Class", std::to_string(k + 1)}}),
                     [k](const std::string& text) { return LegendBoxRefusal(k, text); });
        SetNumberRow(box, ValueField::kLegendLimit);
    }
    // Starting values that agree with the lower limit 0 and step 50 set below. LoadPresetList at
    // the end overwrites as many of them as the preset holds limits.
    const char* defaults[9] = {"0", "50", "100", "150", "200", "250", "300", "350", "400"};
    for (int k = 0; k < 9; ++k) ScaleBox[std::size_t(k)]->setText(defaults[k]);
    auto* side = new QVBoxLayout;
    txtGrens = new QLineEdit("0", this);
    txtGrootte = new QLineEdit("50", this);
    Label2 = new QLabel(S(211), this);
    Label2->setObjectName("Label2");
    Label2->setBuddy(txtGrens);
    Label1 = new QLabel(S(215), this);
    Label1->setObjectName("Label1");
    Label1->setBuddy(txtGrootte);
    txtGrens->setObjectName("txtGrens");
    txtGrootte->setObjectName("txtGrootte");
    for (auto [box, caption] : {std::pair{txtGrens, 211}, {txtGrootte, 215}}) {
        GuardTextBox(box, "",
                     [caption](const std::string& text) { return GeneratorBoxRefusal(caption, text); });
        SetNumberRow(box, ValueField::kLegendLimit);
    }
    side->addWidget(Label2);
    side->addWidget(txtGrens);
    side->addWidget(Label1);
    side->addWidget(txtGrootte);
    DefLevels = new QPushButton(S(214), this);
    DefColors = new QPushButton(S(213), this);
    cmdGradient = new QPushButton(S(104), this);
    chkGradient = new QCheckBox(this);
    auto* gradient = new QHBoxLayout;
    gradient->addWidget(cmdGradient);
    gradient->addWidget(chkGradient);
    side->addWidget(DefLevels);
    side->addWidget(DefColors);
    side->addLayout(gradient);
    auto* frame = new QGroupBox("Presets", this);
    frame->setObjectName("Frame2");
    auto* presets = new QHBoxLayout(frame);
    cboPresets = new QComboBox(frame);
    cmdAddPreset = new QPushButton("+", frame);
    cmdDeletePreset = new QPushButton("-", frame);
    presets->addWidget(cboPresets, 1);
    presets->addWidget(cmdAddPreset);
    presets->addWidget(cmdDeletePreset);
    side->addWidget(frame);
    side->addStretch();
    cmdOK = new QPushButton(S(10), this);
    cmdCancel = new QPushButton(S(3), this);
    cmdOK->setDefault(true);
    NameControls();
    side->addWidget(cmdOK);
    side->addWidget(cmdCancel);
    grid->addLayout(side, 0, 2, 20, 1);
    // Connected after the two fields got their first texts, so those texts do not set off the
    // generator.
    connect(txtGrens, &QLineEdit::textChanged, this, [this] { txtGrens_Change(); });
    connect(txtGrootte, &QLineEdit::textChanged, this, [this] { txtGrootte_Change(); });
    connect(DefLevels, &QPushButton::clicked, this, [this] { DefLevels_Click(); });
    connect(DefColors, &QPushButton::clicked, this, [this] { DefColors_Click(); });
    connect(cmdGradient, &QPushButton::clicked, this, [this] { cmdGradient_Click(); });
    connect(cmdAddPreset, &QPushButton::clicked, this, [this] { cmdAddPreset_Click(); });
    connect(cmdDeletePreset, &QPushButton::clicked, this, [this] { cmdDeletePreset_Click(); });
    // activated comes from a choice by the user and not from setCurrentIndex. Code that selects a
    // preset therefore has to load it itself, as LoadPresetList and the add and delete commands
    // do.
    connect(cboPresets, &QComboBox::activated, this, [this](int index) { cboPresets_Click(index); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { OK_Click(); });
    // saved_ stays false on this path, so the destructor still saves the selected preset.
    connect(cmdCancel, &QPushButton::clicked, this, [this] {
        DialogCancelled = true;
        reject();
    });
    // A class outside the range of DefaultLegendColors starts with colour 0. The preset loaded
    // next replaces the colours it holds.
    for (int k = 0; k < 10; ++k) SetColour(k, DefaultLegendColors.InRange(k) ? DefaultLegendColors(k) : 0);
    chkGradient->setChecked(LegendGradientMode == 3);
    LoadPresetList();
    // Filling the boxes ran ScaleBox_Change and may have left a refusal on the status line; the
    // dialog opens with the general text.
    SetStatusText(Str(210), 0);
}

LegendForm::~LegendForm() {
    // Every close saves the selected preset, after OK and Cancel alike.
    if (PresetsAvailable && !saved_) AtEnd([this] { SaveCurrentPreset(CurrentPreset); });
}

ColourBar::ColourBar(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void ColourBar::SetColour(int32_t colour) {
    colour_ = colour;
    setToolTip(ToQColor(colour).name());
    update();
}

void ColourBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // drawRect with a one-pixel pen paints one pixel beyond the rectangle's width and height. For
    // a bar of 40 by 18 the rectangle is 39 by 17, which keeps the right and bottom lines inside
    // the widget.
    const QRect box = rect().adjusted(0, 0, -1, -1);
    p.fillRect(box, ToQColor(colour_));
    p.setPen(palette().color(QPalette::WindowText));
    p.drawRect(box);
    if (hasFocus()) {
        p.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        p.drawRect(box.adjusted(2, 2, -2, -2));
    }
}

// The controls by their names, as the window's tests and messages find them.
void LegendForm::NameControls() {
    for (auto [w, name] : {std::pair<QWidget*, const char*>{DefLevels, "DefLevels"},
                           {DefColors, "DefColors"},
                           {cmdGradient, "cmdGradient"},
                           {chkGradient, "chkGradient"},
                           {cboPresets, "cboPresets"},
                           {cmdAddPreset, "cmdAddPreset"},
                           {cmdDeletePreset, "cmdDeletePreset"},
                           {cmdOK, "cmdOK"},
                           {cmdCancel, "cmdCancel"}})
        w->setObjectName(name);
}

// Colours are changed through here so that the array that is saved and the bar on screen stay
// equal.
void LegendForm::SetColour(int k, int32_t colour) {
    colours_[std::size_t(k)] = colour;
    colorbar[std::size_t(k)]->SetColour(colour);
}

void LegendForm::Fill(const std::array<float, 9>& limits, const std::array<int32_t, 10>& colours) {
    // The generator fields first: their change runs the generator over the boxes.
    txtGrens->setText(LimitBoxText(limits[0]));
    // The step between the first two limits as their boxes show them.
    float first = 0, second = 0;
    // Reading the limits back from their box texts gives a step that matches what the user sees:
    // 0.333 and 0.666 show as 0.33 and 0.67, so the step becomes 0.34 and not 0.33.
    ReadLegendLimit(FromQ(LimitBoxText(limits[0])), first);
    ReadLegendLimit(FromQ(LimitBoxText(limits[1])), second);
    txtGrootte->setText(LimitBoxText(float(double(second) - first)));
    // The limits go in last and replace what the generator made of the two fields, so limits with
    // uneven steps are shown as they are.
    for (int k = 0; k < 9; ++k) ScaleBox[std::size_t(k)]->setText(LimitBoxText(limits[std::size_t(k)]));
    for (int k = 0; k < 10; ++k) SetColour(k, colours[std::size_t(k)]);
}

void LegendForm::ScaleBox_Change(int k) {
    // What the box cannot take is said on the status line as it is typed, and by OK.
    const std::string why = LegendBoxRefusal(k, FromQ(ScaleBox[std::size_t(k)]->text()));
    SetStatusText(why.empty() ? Str(210) : why, 0);
}

// Reports the first refusal, the lower limit before the step size. The caller may pass no pointer
// when it needs the reason alone; on success *refused is left as it was.
std::string LegendForm::GeneratorRefusal(QLineEdit** refused) const {
    for (auto [box, caption] : {std::pair{txtGrens, 211}, {txtGrootte, 215}}) {
        std::string why = GeneratorBoxRefusal(caption, FromQ(box->text()));
        if (why.empty()) continue;
        if (refused) *refused = box;
        return why;
    }
    return {};
}

void LegendForm::Generate(bool fromLowerLimit) {
    // The limits from the lower limit (or the first class limit) and the step, each kept as a
    // Single; text that is no such number, or limits beyond a Single, change no box.
    float lower = 0, step = 0;
    // Without the lower limit the series starts from the first class limit, which is then the
    // source and is not rewritten.
    const QLineEdit* first = fromLowerLimit ? txtGrens : ScaleBox[0];
    std::array<float, 9> limits{};
    const std::string why = GeneratorRefusal();
    if (!why.empty() || !ReadLegendLimit(FromQ(first->text()), lower) ||
        !ReadLegendLimit(FromQ(txtGrootte->text()), step) || !StepLimitsHeld(lower, step, limits)) {
        // A failure that has no refusal text, such as limits turned down by StepLimitsHeld, puts
        // the general text on the status line instead of a reason.
        SetStatusText(why.empty() ? Str(210) : why, 0);
        return;
    }
    SetStatusText(Str(210), 0);
    // With 100 in box 0 and a changed step, box 0 keeps its 100 and boxes 1 to 8 are rewritten.
    // The box with the focus is passed over, so text is not replaced under the user's cursor.
    for (int k = fromLowerLimit ? 0 : 1; k < 9; ++k)
        if (!ScaleBox[std::size_t(k)]->hasFocus())
            ScaleBox[std::size_t(k)]->setText(LimitBoxText(limits[std::size_t(k)]));
}

void LegendForm::txtGrens_Change() {
    Generate(true);
}

void LegendForm::txtGrootte_Change() {
    // The field is empty for a moment when a new step is typed over the old one; the limits wait
    // for the new number.
    if (txtGrootte->text().isEmpty()) return;
    Generate(false);
}

void LegendForm::DefLevels_Click() {
    const auto s = StandardScale();
    for (int k = 0; k < 9; ++k) ScaleBox[std::size_t(k)]->setText(LimitBoxText(s[std::size_t(k)]));
    // A changed text in either field runs the generator, so the boxes filled above are then worked
    // out again, first from box 0 and the step and then from the lower limit.
    txtGrootte->setText(ToQ(FormatDecimals(RegionalNumberText(double(float(s[1] - s[0]))), 4)));
    txtGrens->setText(ToQ(FormatDecimals(RegionalNumberText(double(s[0])), 4)));
}

void LegendForm::DefColors_Click() {
    const auto c = StandardColours();
    for (int k = 0; k < 10; ++k) SetColour(k, c[std::size_t(k)]);
}

void LegendForm::cmdGradient_Click() {
    // The whole gradient is held in c before the first SetColour, since SetColour changes
    // colours_, the array it is worked out from.
    const auto c = GradientColours(colours_, chkGradient->isChecked());
    for (int k = 0; k < 10; ++k) SetColour(k, c[std::size_t(k)]);
}

void LegendForm::colorbar_Click(int k) {
    SetStatusText(Str(216), 1);
    CommonDialog& dlg = ComDlg();
    // The dialog starts from the bar's present colour, and its Color is taken over afterwards
    // without asking how it was closed.
    dlg.Color = colours_[std::size_t(k)];
    dlg.Flags = 1;
    dlg.CancelError = false;
    dlg.ShowColor();
    SetStatusText(Str(210), 0);
    SetColour(k, dlg.Color);
}

std::array<float, 9> LegendForm::Limits(int32_t preset) const {
    // A box that holds no limit keeps what the preset holds there.
    const LegendPreset kept = LoadPreset(LegendKind, preset);
    std::array<float, 9> limits{};
    for (std::size_t k = 0; k < 9; ++k)
        if (!ReadLegendLimit(FromQ(ScaleBox[k]->text()), limits[k]))
            limits[k] = k < kept.limits.size() ? kept.limits[k] : 0.0f;
    return limits;
}

void LegendForm::LoadPresetList() {
    // Presets are offered on every system this program runs on.
    int32_t index = 0;
    cboPresets->clear();
    // LoadPresetNames also fills index with the preset to select, which is why index is used after
    // this loop and not before.
    for (const std::string& name : LoadPresetNames(LegendKind, index)) cboPresets->addItem(ToQ(name));
    CurrentPreset = index;
    cboPresets->setCurrentIndex(index);
    LoadPresetInto(index);
}

void LegendForm::LoadPresetInto(int32_t n) {
    // Changes the limit boxes and the colours only. The lower limit and step fields keep their
    // text, and the generator does not run.
    const LegendPreset preset = LoadPreset(LegendKind, n);
    for (std::size_t i = 0; i < preset.limits.size(); ++i)
        ScaleBox[i]->setText(LimitBoxText(preset.limits[i]));
    for (std::size_t i = 0; i < preset.colours.size(); ++i) SetColour(int(i), preset.colours[i]);
}

void LegendForm::SaveCurrentPreset(int32_t n) {
    // Writes what the controls show now into slot n, under the name at that place in the list. An
    // index without an entry, such as -1 or any index of an empty list, saves nothing.
    if (n < 0 || n >= cboPresets->count()) return;
    SavePreset(LegendKind, n, FromQ(cboPresets->itemText(n)), Limits(n), colours_);
}

void LegendForm::cboPresets_Click(int index) {
    if (index < 0) return;
    // The boxes still hold the preset being left, so it is saved before CurrentPreset moves on.
    // Picking the current preset again skips the save and reloads it, which drops the edits made
    // since.
    if (index != CurrentPreset) {
        SaveCurrentPreset(CurrentPreset);
        CurrentPreset = index;
    }
    LoadPresetInto(CurrentPreset);
}

void LegendForm::cmdAddPreset_Click() {
    std::string name;
    if (!Ui().InputBox(Str(262), Str(263), name) || name.empty()) return;
    // A name that would break the presets file is refused.
    if (name.find_first_of("\r\n") != std::string::npos || name.front() == '[') {
        MsgBox(Str(264), vbExclamation, Str(265));
        return;
    }
    cboPresets->addItem(ToQ(name));
    const int n = cboPresets->count() - 1;
    cboPresets->setCurrentIndex(n);
    // Called by hand because setCurrentIndex does not raise activated. It saves the preset that
    // was in use and fills the controls from the new slot; the save after it then stores that slot
    // under its name.
    cboPresets_Click(n);
    SaveCurrentPreset(n);
}

void LegendForm::cmdDeletePreset_Click() {
    const int s = cboPresets->currentIndex();
    // The first preset cannot be deleted, so there is one left to fall back on; -1 means nothing
    // is selected.
    if (s <= 0) return;
    const int count = cboPresets->count();
    cboPresets->removeItem(s);
    // Closes the gap by passing each later preset through the controls into the slot before it.
    // With four presets and s = 1, slot 2 goes to 1 and slot 3 to 2, and slot 3 is then removed.
    // The entry has left the list already, so the name at m - 1 is the one preset m had.
    for (int m = s + 1; m <= count - 1; ++m) {
        LoadPresetInto(m);
        SaveCurrentPreset(m - 1);
    }
    DeletePresetKeys(LegendKind, count - 1);
    // Set directly and not through cboPresets_Click, which would first save the controls into the
    // old number, now the slot of another preset or of none.
    CurrentPreset = 0;
    cboPresets->setCurrentIndex(0);
    LoadPresetInto(0);
    SavePreset(LegendKind, 0, FromQ(cboPresets->itemText(0)), Limits(0), colours_);
}

void LegendForm::OK_Click() {
    // A limit that is no number a class limit holds is refused, saying why; its box keeps it.
    auto refuse = [this](const std::string& why, QLineEdit* box) {
        MsgBox(why, vbExclamation, AppObject().Name);
        box->setFocus();
        box->selectAll();
    };
    QLineEdit* refused = nullptr;
    // The generator fields are checked before the class limits. Each refusal puts the focus on its
    // box with the text selected and leaves the dialog open with nothing stored.
    if (const std::string why = GeneratorRefusal(&refused); !why.empty()) return refuse(why, refused);
    std::array<std::string, 9> boxes;
    for (int k = 0; k < 9; ++k) boxes[std::size_t(k)] = FromQ(ScaleBox[std::size_t(k)]->text());
    // The texts are handed over as typed; StoreLegend reads them and names the box it refuses, a
    // negative refusedBox meaning that it took them all.
    const StoredLegend stored = StoreLegend(LegendKind, boxes, colours_, chkGradient->isChecked());
    if (stored.refusedBox >= 0) return refuse(stored.reason, ScaleBox[std::size_t(stored.refusedBox)]);
    // The user's limits are the project's: kept in its settings file at once, so that the
    // next run and the next opening of the results start from them, unless another user
    // holds the project.
    if (AppObject().Status != 0 && !ProjectLockedByOther && !SettingsFileHeldByOther()) {
        // A settings file that cannot be written is reported, but the legend is already stored for
        // this run, so the dialog goes on to save the preset and close.
        try {
            SaveProjectLegend(stored.node, stored.quantity, ProjectView());
        } catch (const std::exception& e) {
            ShowErrorMessage(ErrorNumberOf(e), vbExclamation, ProjectSettingsPath(), e.what());
        }
    }
    if (PresetsAvailable) SaveCurrentPreset(CurrentPreset);
    // Tells the destructor that the preset has been saved.
    saved_ = true;
    accept();
}

// ---------------------------------------------------------------------------------------
// MapOptions2

MapOptions2::MapOptions2(QWidget* parent) : QDialog(parent) {
    setObjectName("MapOptions2");
    setWindowTitle(S(309));
    auto* nodes = new QGroupBox(S(283), this);
    auto* links = new QGroupBox(S(284), this);
    auto* nodeGrid = new QGridLayout(nodes);
    auto* linkGrid = new QGridLayout(links);
    const int32_t nodeIds[13] = {310, 0, 306, 307, 315, 304, 324, 317, 302, 300, 318, 303, 808};
    for (int i = 0; i < 13; ++i) {
        // Check1[1] stays null, so code that goes through the array has to pass over index 1, as
        // the lists below do.
        if (i == 1) continue;
        auto* box = new QCheckBox(S(nodeIds[i]), nodes);
        box->setObjectName(QString("Check1_%1").arg(i));
        Check1[std::size_t(i)] = box;
        // Leaving out index 1 moves the later boxes up one place: box 7 has place 6, which is row
        // 0 of the second column, and box 12 has place 11, the last.
        const int place = i == 0 ? 0 : i - 1;  // two columns of six
        nodeGrid->addWidget(box, place % 6, place / 6);
    }
    const int32_t linkIds[10] = {259, 322, 321, 228, 224, 323, 308, 319, 313, 860};
    // The place of each box on screen, in two columns of five: box 8 comes first, box 0 second and
    // box 9 last. Box 4 has place 5 and so heads the second column.
    const int linkPlace[10] = {1, 2, 3, 4, 5, 6, 7, 8, 0, 9};
    for (int i = 0; i < 10; ++i) {
        auto* box = new QCheckBox(S(linkIds[i]), links);
        box->setObjectName(QString("Check2_%1").arg(i));
        Check2[std::size_t(i)] = box;
        linkGrid->addWidget(box, linkPlace[i] % 5, linkPlace[i] / 5);
        connect(box, &QCheckBox::toggled, this, [this] { Check2_Click(); });
    }
    cmdOK = new QPushButton(S(10), this);
    cmdCancel = new QPushButton(S(3), this);
    cmdOK->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    auto* frames = new QHBoxLayout;
    frames->addWidget(nodes);
    frames->addWidget(links);
    layout->addLayout(frames);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons);
    connect(cmdOK, &QPushButton::clicked, this, [this] {
        // OK stores no options itself; it reports through DialogCancelled, and the choices remain
        // in the public Check arrays.
        DialogCancelled = false;
        accept();
    });
    connect(cmdCancel, &QPushButton::clicked, this, [this] {
        DialogCancelled = true;
        reject();
    });
    // Status 1 is a project without results, so the annotations that need a run are switched off.
    // Otherwise the ones switched off are those that depend on a pressure threshold, when none is
    // set.
    if (AppObject().Status == 1) {
        for (int i : {2, 3, 6, 7, 8, 9, 10, 11, 12}) Check1[std::size_t(i)]->setEnabled(false);
        for (int i : {0, 1, 2, 6, 9}) Check2[std::size_t(i)]->setEnabled(false);
    } else {
        if (DefaultPressureThreshold < 0.0001f)
            for (int i : {8, 9, 11, 12}) Check1[std::size_t(i)]->setEnabled(false);
        Check1[6]->setEnabled(true);
    }
    // Comes after the status branches because flag 0 must override the enabling of box 6 just
    // above; flags 1 to 3 word its caption after the quality run.
    switch (AppObject().Settings().Qualflag) {
        case 0:
            Check1[6]->setText(S(1383));
            Check1[6]->setEnabled(false);
            break;
        case 1:
            Check1[6]->setText(S(403));
            break;
        case 2:
            Check1[6]->setText(S(1385));
            break;
        case 3:
            Check1[6]->setText(S(545));
            break;
        default:
            break;
    }
    Check1[12]->setVisible(ReliabilityAddInEnabled());
    Check1[12]->setEnabled(ReliabilityCalculated);
    CenterFormOnMonitor(this);
}

void MapOptions2::Check2_Click() {
    // Every link box calls this, but it acts while the reverse flow box is ticked and the scan has
    // not been done. Taking the tick away after a scan that set no flag calls it once more, and
    // the first test then ends it.
    if (Check2[9]->isChecked() && !FlowReversalsScanned) {
        if (MapServices().findReverseFlows) MapServices().findReverseFlows();
        if (!FlowReversalsScanned) Check2[9]->setChecked(false);
    }
}

}  // namespace pelmo
