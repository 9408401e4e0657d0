#include "options/qt/options_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <stdexcept>

#include "editors/qt/editor_widgets.h"
#include "map/map_logic.h"
#include "map/map_state.h"
#include "map/qt/draw_target.h"
#include "map/qt/map_form.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/qt/window_utils.h"
#include "options/qt/contour_form.h"
#include "options/qt/selective_info_form.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/printer_port.h"
#include "platform/qt/qtext.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/project_commands.h"
#include "shell/qt/mdi_main.h"
#include "shell/shell_state.h"
#include "shell/unit_labels.h"

namespace pelmo {

namespace {

QString S(int32_t id) {
    return ToQ(Str(id));
}

// Font sizes beyond this (points) are no map font's: the size box leaves them as typed.
constexpr double kLargestFontSize = 1000;

QGroupBox* Frame(QWidget* parent, const char* name) {
    auto* box = new QGroupBox(parent);
    box->setObjectName(name);
    return box;
}

QLineEdit* Box(QWidget* parent, const char* name) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    return box;
}

QLabel* Label(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    return label;
}

std::string TextOf(const QLineEdit* box) {
    return FromQ(box->text());
}

// A refused field gets the focus with its whole text selected, so the user sees what was typed.
void FocusBox(QLineEdit* box) {
    if (!box) return;
    box->setFocus();
    box->selectAll();
}

// The square previews of the Symbols page.
class SizePreview : public QWidget {
public:
    SizePreview(QWidget* parent, int kind, QSlider* slider) : QWidget(parent), kind_(kind), slider_(slider) {
        setFixedSize(40, 40);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        const double screen =
            QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->size().height() : 768;
        const int32_t v = slider_->value();
        const QPointF c(width() / 2.0, height() / 2.0);
        p.setRenderHint(QPainter::Antialiasing);
        if (kind_ == 0) {
            const double h = SymbolPreviewHalfSize(v, screen);
            if (h <= 0) return;
            QPainterPath path;
            path.setFillRule(Qt::WindingFill);
            path.moveTo(c);
            path.lineTo(c + QPointF(h, h));
            path.lineTo(c + QPointF(h, -h));
            path.closeSubpath();
            path.moveTo(c);
            path.lineTo(c + QPointF(-h, -h));
            path.lineTo(c + QPointF(-h, h));
            path.closeSubpath();
            p.fillPath(path, Qt::black);
        } else if (kind_ == 1) {
            const double r = NodePreviewRadius(v, screen);
            if (r <= 0) return;
            p.setBrush(Qt::black);
            p.setPen(Qt::NoPen);
            p.drawEllipse(c, r, r);
        } else {
            const double w = LinkPreviewWidth(v, screen);
            if (w <= 0) return;
            p.setPen(QPen(Qt::black, RoundHalfEven(w), Qt::SolidLine, Qt::FlatCap));
            p.drawLine(QPointF(0, c.y()), QPointF(width(), c.y()));
        }
    }

private:
    int kind_;
    QSlider* slider_;
};

ConfigFileWriter& ConfigWriter() {
    static ConfigFileWriter writer;
    return writer;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// General

ucOptCommon::ucOptCommon(QWidget* parent) : OptionPage(parent) {
    setObjectName("ucOptCommon");
    auto* layout = new QVBoxLayout(this);
    fraEditor_ = Frame(this, "fraEditor");
    auto* editorRow = new QHBoxLayout(fraEditor_);
    txtEditor = Box(fraEditor_, "txtEditor");
    cmdGetEditor = new QPushButton("...", fraEditor_);
    cmdGetEditor->setObjectName("cmdGetEditor");
    cmdGetEditor->setAutoDefault(false);
    editorRow->addWidget(txtEditor, 1);
    editorRow->addWidget(cmdGetEditor);
    layout->addWidget(fraEditor_);

    fraFiles_ = Frame(this, "fraFiles");
    auto* files = new QGridLayout(fraFiles_);
    chkMRUFL = new QCheckBox(fraFiles_);
    chkMRUFL->setObjectName("chkMRUFL");
    vscMRUFL = new QSpinBox(fraFiles_);
    vscMRUFL->setObjectName("vscMRUFL");
    vscMRUFL->setRange(0, 20);
    lblEntries_ = Label(fraFiles_, "lblEntries");
    chkLockFiles = new QCheckBox(fraFiles_);
    chkLockFiles->setObjectName("chkLockFiles");
    chkCheckInput = new QCheckBox(fraFiles_);
    chkCheckInput->setObjectName("chkCheckInput");
    files->addWidget(chkMRUFL, 0, 0);
    files->addWidget(vscMRUFL, 0, 1);
    files->addWidget(lblEntries_, 0, 2);
    files->addWidget(chkLockFiles, 1, 0, 1, 3);
    files->addWidget(chkCheckInput, 2, 0, 1, 3);
    layout->addWidget(fraFiles_);

    fraLanguage_ = Frame(this, "fraLanguage");
    auto* language = new QVBoxLayout(fraLanguage_);
    lblMakeYourChoice_ = Label(fraLanguage_, "lblMakeYourChoice");
    cboLanguage = new QListWidget(fraLanguage_);
    cboLanguage->setObjectName("cboLanguage");
    cboLanguage->setMaximumHeight(60);
    language->addWidget(lblMakeYourChoice_);
    language->addWidget(cboLanguage);
    layout->addWidget(fraLanguage_);
    layout->addStretch(1);

    SetCaptions();
    // The language names are the same in both languages.
    cboLanguage->addItem(S(850));
    cboLanguage->addItem(S(851));
    const GeneralFields f = GeneralFieldsOfModel();
    cboLanguage->setCurrentRow(f.languageIndex);
    txtEditor->setText(ToQ(f.editor));
    connect(vscMRUFL, qOverload<int>(&QSpinBox::valueChanged), this,
            [this](int v) { chkMRUFL->setChecked(v != 0); });
    connect(chkMRUFL, &QCheckBox::clicked, this, [this](bool on) {
        if (on && vscMRUFL->value() == 0) vscMRUFL->setValue(1);
    });
    vscMRUFL->setValue(f.recentCount);
    chkMRUFL->setChecked(f.recentCount != 0);
    chkLockFiles->setChecked(f.lockFiles);
    chkCheckInput->setChecked(f.checkInput);
    connect(cmdGetEditor, &QPushButton::clicked, this, [this] {
        FileDialogRequest request;
        request.title = Str(112);
        request.fileName = TextOf(txtEditor);
        request.filter = "*|*";
        const FileDialogResult result = Ui().FileDialog(request);
        if (!result.cancelled) txtEditor->setText(ToQ(result.fileName));
    });
}

void ucOptCommon::SetCaptions() {
    static_cast<QGroupBox*>(fraEditor_)->setTitle(S(112));
    static_cast<QGroupBox*>(fraFiles_)->setTitle(S(296));
    static_cast<QGroupBox*>(fraLanguage_)->setTitle(S(29));
    chkMRUFL->setText(S(294));
    lblEntries_->setText(S(295));
    lblEntries_->setBuddy(vscMRUFL);
    chkLockFiles->setText(S(293));
    chkCheckInput->setText(S(189));
    lblMakeYourChoice_->setText(S(30) + ":");
}

int32_t ucOptCommon::SaveSettings() {
    GeneralFields f;
    f.editor = TextOf(txtEditor);
    f.languageIndex =
        cboLanguage->currentRow() < 0 ? (LanguageOffset == 0 ? 0 : 1) : cboLanguage->currentRow();
    f.recentCount = vscMRUFL->value();
    f.lockFiles = chkLockFiles->isChecked();
    f.checkInput = chkCheckInput->isChecked();
    GeneralEffects effects;
    effects.languageChanged = [this] {
        if (LanguageChanged) LanguageChanged();
    };
    effects.renewMainTexts = [] { RenewWindowTexts(); };
    effects.lockProject = [](bool lock) { LockProjectFiles(lock); };
    effects.renewMapLists = [] {
        if (MapForm* map = TheMapForm(); map && map->Splitter1) map->Splitter1->ChangeLanguage();
    };
    effects.renewPageTexts = [this] { SetCaptions(); };
    effects.setMainCaption = [] { SetMainCaption(); };
    const PageStore r = StoreGeneralSettings(f, ConfigWriter(), effects);
    if (r.result != 0) FocusField(r.focus);
    return r.result;
}

void ucOptCommon::FocusField(int32_t field) {
    if (field == kGeneralFocusEditor) FocusBox(txtEditor);
}

// ---------------------------------------------------------------------------------------
// Map

ucOptMap::ucOptMap(QWidget* parent) : OptionPage(parent) {
    setObjectName("ucOptMap");
    auto* layout = new QVBoxLayout(this);
    fraMapStartup_ = Frame(this, "fraMapStartup");
    auto* startup = new QGridLayout(fraMapStartup_);
    const char* listNames[] = {"cboNodeInput", "cboNodeOutput", "cboLinkInput", "cboLinkOutput"};
    const char* labelNames[] = {"lblNodeInput", "lblNodeOutput", "lblLinkInput", "lblLinkOutput"};
    for (int i = 0; i < 4; ++i) {
        listLabels_[i] = Label(fraMapStartup_, labelNames[i]);
        lists[i] = new QComboBox(fraMapStartup_);
        lists[i]->setObjectName(listNames[i]);
        startup->addWidget(listLabels_[i], i, 0);
        startup->addWidget(lists[i], i, 1);
    }
    layout->addWidget(fraMapStartup_);

    fraMapSettings_ = Frame(this, "fraMapSettings");
    auto* settings = new QGridLayout(fraMapSettings_);
    lblFontLabels_ = Label(fraMapSettings_, "lblFontLabels");
    lblFontType_ = Label(fraMapSettings_, "lblFontType");
    cboFontType = new QComboBox(fraMapSettings_);
    cboFontType->setObjectName("cboFontType");
    lblFontSize_ = Label(fraMapSettings_, "lblFontSize");
    txtFontSize = Box(fraMapSettings_, "txtFontSize");
    lblRatio_ = Label(fraMapSettings_, "lblRatio");
    AspRat = Box(fraMapSettings_, "AspRat");
    lblMapBackColor_ = Label(fraMapSettings_, "lblMapBackColor");
    settings->addWidget(lblFontLabels_, 0, 0, 1, 2);
    settings->addWidget(lblFontType_, 1, 0);
    settings->addWidget(cboFontType, 1, 1);
    settings->addWidget(lblFontSize_, 2, 0);
    settings->addWidget(txtFontSize, 2, 1);
    settings->addWidget(lblRatio_, 3, 0);
    settings->addWidget(AspRat, 3, 1);
    settings->addWidget(lblMapBackColor_, 0, 2);
    for (int i = 0; i < 3; ++i) {
        MapColor[i] = new QRadioButton(fraMapSettings_);
        MapColor[i]->setObjectName(QString("MapColor%1").arg(i));
        settings->addWidget(MapColor[i], 1 + i, 2);
    }
    layout->addWidget(fraMapSettings_);
    layout->addStretch(1);
    for (QLineEdit* box : {txtFontSize, AspRat}) AttachNumericKeyFilter(box, true, false, false, false);
    GuardNumberBox(txtFontSize, 103);
    GuardNumberBox(AspRat, 272);

    SetCaptions();
    const MapFields f = MapFieldsOfModel();
    if (f.scheme >= 0 && f.scheme <= 2) MapColor[std::size_t(f.scheme)]->setChecked(true);
    QStringList families = QFontDatabase::families();
    families.sort();
    cboFontType->addItems(families);
    cboFontType->setCurrentIndex(f.fontName ? cboFontType->findText(ToQ(*f.fontName), Qt::MatchExactly) : -1);
    txtFontSize->setText(ToQ(f.fontSize));
    ShowInstalledFontSize(MapFontSize);
    txtFontSize->installEventFilter(this);
    AspRat->setText(ToQ(f.aspect));
    FillParameterLists();
    const std::array<int32_t, 4> codes = f.codes;
    for (int i = 0; i < 4; ++i) lists[i]->setCurrentIndex(codes[i] < 0 ? -1 : StartupItemIndex(i, codes[i]));
}

void ucOptMap::ShowInstalledFontSize(float size) {
    MapForm* map = TheMapForm();
    if (!(size > 0 && size <= kLargestFontSize) || AppObject().Status == 0 || !map) return;
    const QString name = cboFontType->currentIndex() >= 0 ? cboFontType->currentText() : ToQ(MapFontName);
    txtFontSize->setText(ToQ(RegionalNumberText(InstalledFontSize(map->Imap, name, size), 7)));
}

bool ucOptMap::eventFilter(QObject* watched, QEvent* event) {
    // Leaving the size box: a size that reads as a number other than 0 becomes the nearest
    // the font offers; anything else stays as typed, for the store to refuse.
    if (watched == txtFontSize && event->type() == QEvent::FocusOut) {
        double size = 0;
        if (ReadTypedNumber(TextOf(txtFontSize), size) && size > 0 && size <= kLargestFontSize)
            ShowInstalledFontSize(float(size));
    }
    return OptionPage::eventFilter(watched, event);
}

void ucOptMap::FillParameterLists() {
    for (int i = 0; i < 4; ++i) {
        const int keep = lists[i]->currentIndex();
        lists[i]->clear();
        for (const StartupItem& item : StartupItems(i)) lists[i]->addItem(S(item.captionId), item.code);
        lists[i]->setCurrentIndex(keep);
    }
}

void ucOptMap::SetCaptions() {
    static_cast<QGroupBox*>(fraMapStartup_)->setTitle(S(1398));
    static_cast<QGroupBox*>(fraMapSettings_)->setTitle(S(270));
    const int32_t ids[] = {1621, 1622, 1623, 1624};
    for (int i = 0; i < 4; ++i) listLabels_[i]->setText(S(ids[i]));
    lblFontLabels_->setText(S(1397) + ":");
    lblFontType_->setText(S(102));
    lblFontSize_->setText(S(103));
    lblRatio_->setText(S(272));
    lblRatio_->setBuddy(AspRat);
    lblMapBackColor_->setText(S(270) + ":");
    MapColor[0]->setText(S(292));
    MapColor[1]->setText(S(278));
    MapColor[2]->setText(S(291));
    if (lists[0]->count()) FillParameterLists();
}

int32_t ucOptMap::SaveSettings() {
    MapFields f;
    for (int i = 0; i < 4; ++i)
        f.codes[i] = lists[i]->currentIndex() < 0 ? -1 : lists[i]->currentData().toInt();
    if (cboFontType->currentIndex() >= 0) f.fontName = FromQ(cboFontType->currentText());
    f.fontSize = TextOf(txtFontSize);
    f.scheme = MapColorScheme;
    for (int i = 0; i < 3; ++i)
        if (MapColor[i]->isChecked()) f.scheme = i;
    f.aspect = TextOf(AspRat);
    const PageStore r = StoreMapSettings(f, ConfigWriter());
    if (r.result != 0) FocusField(r.focus);
    return r.result;
}

void ucOptMap::FocusField(int32_t field) {
    if (field == kMapFocusAspect) FocusBox(AspRat);
    if (field == kMapFocusFontSize) FocusBox(txtFontSize);
    if (field == kMapFocusLists)
        for (QComboBox* list : lists)
            if (list->currentIndex() < 0) return list->setFocus();
}

// ---------------------------------------------------------------------------------------
// Calculation

ucOptCalc::ucOptCalc(QWidget* parent) : OptionPage(parent) {
    setObjectName("ucOptCalc");
    auto* layout = new QVBoxLayout(this);
    fraHydSettings_ = Frame(this, "fraHydSettings");
    auto* hyd = new QGridLayout(fraHydSettings_);
    lblFormula_ = Label(fraHydSettings_, "lblFormula");
    cboFormula = new QComboBox(fraHydSettings_);
    cboFormula->setObjectName("cboFormula");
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

    AttachNumericKeyFilter(txtMass, true, false, false, false);
    AttachNumericKeyFilter(txtGlobalPressSet, true, true, false, false);
    AttachNumericKeyFilter(txtPageSize, false, false, false, false);
    GuardNumberBox(txtMass, 437);
    GuardNumberBox(txtViscosity, 438, true);
    GuardNumberBox(txtGlobalPressSet, 434);
    GuardNumberBox(txtPageSize, 11);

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
    auto changed = [] { ProjectModified = true; };
    connect(cboFormula, qOverload<int>(&QComboBox::activated), this, changed);
    for (QLineEdit* box : {txtMass, txtViscosity, txtGlobalPressSet})
        connect(box, &QLineEdit::textEdited, this, changed);
}

void ucOptCalc::SetCaptions() {
    static_cast<QGroupBox*>(fraHydSettings_)->setTitle(S(164));
    static_cast<QGroupBox*>(fraCalcReport_)->setTitle(S(157));
    lblFormula_->setText(S(432));
    lblMass_->setText(S(437));
    lblViscosity_->setText(S(438));
    lblFormula_->setBuddy(cboFormula);
    lblMass_->setBuddy(txtMass);
    lblViscosity_->setBuddy(txtViscosity);
    lblGlobalPTH_->setBuddy(txtGlobalPressSet);
    lblPageSize_->setBuddy(txtPageSize);
    lblViscosityUnit_->setText(S(439));
    lblGlobalPTH_->setText(S(434));
    lblGlobalPTHUnit_->setText((UnitLabels.InRange(12) ? ToQ(UnitLabels(12)) : QString()) + " " +
                               S(1745).trimmed());
    lblStatusInfo_->setText(S(168));
    lblPageSize_->setText(S(11));
    lblLines_->setText(S(166));
    chkSavePrevSummary->setText(S(59));
    chkSaveHBIfile->setText(S(134));
    const int keep = cboStatusInfo->currentIndex();
    cboStatusInfo->clear();
    for (int32_t id : kStatusInfoItems) cboStatusInfo->addItem(S(id));
    cboStatusInfo->setCurrentIndex(keep);
}

int32_t ucOptCalc::SaveSettings() {
    CalcFields f;
    f.formula = cboFormula->currentIndex();
    f.mass = TextOf(txtMass);
    f.viscosity = TextOf(txtViscosity);
    f.threshold = TextOf(txtGlobalPressSet);
    f.statusInfo = cboStatusInfo->currentIndex();
    f.pageSize = TextOf(txtPageSize);
    f.saveSummary = chkSavePrevSummary->isChecked();
    f.keepHbi = chkSaveHBIfile->isChecked();
    const PageStore r = StoreCalcSettings(f, ConfigWriter());
    if (r.result != 0) FocusField(r.focus);
    return r.result;
}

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

// ---------------------------------------------------------------------------------------
// Variable line width

ucOptVarLineWidth::ucOptVarLineWidth(QWidget* parent) : OptionPage(parent) {
    setObjectName("ucOptVarLineWidth");
    setAutoFillBackground(true);
    auto* outer = new QVBoxLayout(this);
    fraVarLineWidth_ = Frame(this, "fraVarLineWidth");
    outer->addWidget(fraVarLineWidth_);
    auto* layout = new QHBoxLayout(fraVarLineWidth_);
    auto* ladder = new QGridLayout();
    ladder->setVerticalSpacing(0);
    // Width i on rows 2i and 2i+1, limit i between widths i and i + 1.
    for (int i = 0; i <= 10; ++i) {
        txtLineWidth[i] = Box(fraVarLineWidth_, ("txtLineWidth" + std::to_string(i)).c_str());
        txtLineWidth[i]->setMaximumWidth(60);
        AttachNumericKeyFilter(txtLineWidth[i], false, false, false, false);
        GuardNumberBox(txtLineWidth[i], 2221);
        ladder->addWidget(txtLineWidth[i], 2 * i, 1, 2, 1);
    }
    for (int i = 0; i <= 9; ++i) {
        txtDiameter[i] = Box(fraVarLineWidth_, ("txtDiameter" + std::to_string(i)).c_str());
        txtDiameter[i]->setMaximumWidth(70);
        AttachNumericKeyFilter(txtDiameter[i], true, true, false, false);
        GuardNumberBox(txtDiameter[i], 1319);
        ladder->addWidget(txtDiameter[i], 2 * i + 1, 0, 2, 1);
    }
    layout->addLayout(ladder);
    auto* right = new QVBoxLayout();
    lblInterval_ = Label(fraVarLineWidth_, "lblInterval");
    txtInterval = Box(fraVarLineWidth_, "txtInterval");
    lblMinValue_ = Label(fraVarLineWidth_, "lblMinValue");
    txtMinValue = Box(fraVarLineWidth_, "txtMinValue");
    cmdApplyLineWidth = new QPushButton(fraVarLineWidth_);
    cmdApplyLineWidth->setObjectName("cmdApplyLineWidth");
    cmdApplyLineWidth->setAutoDefault(false);
    for (QLineEdit* box : {txtInterval, txtMinValue}) AttachNumericKeyFilter(box, true, true, false, false);
    GuardNumberBox(txtInterval, 2222);
    GuardNumberBox(txtMinValue, 2223);
    right->addWidget(lblInterval_);
    right->addWidget(txtInterval);
    right->addWidget(lblMinValue_);
    right->addWidget(txtMinValue);
    right->addWidget(cmdApplyLineWidth);
    right->addStretch(1);
    layout->addLayout(right);
    connect(cmdApplyLineWidth, &QPushButton::clicked, this, [this] { cmdApplyLineWidth_Click(); });
    SetCaptions();
    Show(LineWidthFieldsOfModel());
}

void ucOptVarLineWidth::SetCaptions() {
    static_cast<QGroupBox*>(fraVarLineWidth_)->setTitle(S(2221));
    lblInterval_->setText(S(2222));
    lblMinValue_->setText(S(2223));
    cmdApplyLineWidth->setText(S(33));
}

LineWidthFields ucOptVarLineWidth::Fields() const {
    LineWidthFields f;
    f.interval = TextOf(txtInterval);
    f.minimum = TextOf(txtMinValue);
    for (int i = 0; i <= 10; ++i) f.widths[std::size_t(i)] = TextOf(txtLineWidth[std::size_t(i)]);
    for (int i = 0; i <= 9; ++i) f.limits[std::size_t(i)] = TextOf(txtDiameter[std::size_t(i)]);
    return f;
}

void ucOptVarLineWidth::Show(const LineWidthFields& f) {
    txtInterval->setText(ToQ(f.interval));
    txtMinValue->setText(ToQ(f.minimum));
    for (int i = 0; i <= 10; ++i) txtLineWidth[std::size_t(i)]->setText(ToQ(f.widths[std::size_t(i)]));
    for (int i = 0; i <= 9; ++i) txtDiameter[std::size_t(i)]->setText(ToQ(f.limits[std::size_t(i)]));
}

void ucOptVarLineWidth::cmdApplyLineWidth_Click() {
    LineWidthFields f = Fields();
    if (!GenerateDiameterLimits(f)) {
        // The generator needs both numbers: say so and leave the boxes as typed.
        MsgBox(Str(117) + "\r\n" + Str(2867), vbExclamation, "Error saving dyn. linewidth settings");
        double interval = 0;
        FocusField(ReadTypedNumber(f.interval, interval) ? kLineWidthFocusMinimum : kLineWidthFocusInterval);
        return;
    }
    Show(f);
}

int32_t ucOptVarLineWidth::SaveSettings() {
    const PageStore r = StoreLineWidthSettings(Fields(), ConfigWriter());
    if (r.result != 0) FocusField(r.focus);
    return r.result;
}

void ucOptVarLineWidth::FocusField(int32_t field) {
    if (field == kLineWidthFocusInterval) return FocusBox(txtInterval);
    if (field == kLineWidthFocusMinimum) return FocusBox(txtMinValue);
    if (field >= kLineWidthFocusLimit0 && field <= kLineWidthFocusLimit0 + 9)
        return FocusBox(txtDiameter[std::size_t(field - kLineWidthFocusLimit0)]);
    if (field >= kLineWidthFocusWidth0 && field <= kLineWidthFocusWidth0 + 10)
        return FocusBox(txtLineWidth[std::size_t(field - kLineWidthFocusWidth0)]);
}

// ---------------------------------------------------------------------------------------
// Symbols

ucOptSymbols::ucOptSymbols(QWidget* parent) : OptionPage(parent) {
    setObjectName("ucOptSymbols");
    auto* stack = new QStackedWidget(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(stack);
    symbolsPart_ = new QWidget(stack);
    auto* layout = new QVBoxLayout(symbolsPart_);
    fraSize_ = Frame(symbolsPart_, "fraSize");
    auto* size = new QGridLayout(fraSize_);
    auto slider = [this](const char* name) {
        auto* s = new QSlider(Qt::Horizontal, fraSize_);
        s->setObjectName(name);
        s->setRange(0, 8);
        s->setPageStep(1);
        s->setTickPosition(QSlider::TicksBelow);
        return s;
    };
    lblSizeSymbols_ = Label(fraSize_, "lblSizeSymbols");
    lblSizeNodes_ = Label(fraSize_, "lblSizeNodes");
    lblSizeLinks_ = Label(fraSize_, "lblSizeLinks");
    sldSizeSymbols = slider("sldSizeSymbols");
    sldSizeNodes = slider("sldSizeNodes");
    sldSizeLinks = slider("sldSizeLinks");
    QLabel* labels[] = {lblSizeSymbols_, lblSizeNodes_, lblSizeLinks_};
    QSlider* sliders[] = {sldSizeSymbols, sldSizeNodes, sldSizeLinks};
    for (int i = 0; i < 3; ++i) {
        previews_[i] = new SizePreview(fraSize_, i, sliders[i]);
        size->addWidget(labels[i], i, 0);
        size->addWidget(sliders[i], i, 1);
        size->addWidget(previews_[i], i, 2);
        connect(sliders[i], &QSlider::valueChanged, previews_[i], qOverload<>(&QWidget::update));
    }
    cmdShowDynWidth = new QPushButton(">>", fraSize_);
    cmdShowDynWidth->setObjectName("cmdShowDynWidth");
    cmdShowDynWidth->setAutoDefault(false);
    cmdShowDynWidth->setFixedWidth(40);
    size->addWidget(cmdShowDynWidth, 2, 2);
    chkLineWidth = new QCheckBox(fraSize_);
    chkLineWidth->setObjectName("chkLineWidth");
    size->addWidget(chkLineWidth, 3, 0, 1, 3);
    layout->addWidget(fraSize_);
    fraShow_ = Frame(symbolsPart_, "fraShowElemnts");
    auto* show = new QVBoxLayout(fraShow_);
    chkShowCLPipes = new QCheckBox(fraShow_);
    chkShowCLPipes->setObjectName("chkShowCLPipes");
    chkShowDemandNodes = new QCheckBox(fraShow_);
    chkShowDemandNodes->setObjectName("chkShowDemandNodes");
    chkShowVirtualPipes = new QCheckBox(fraShow_);
    chkShowVirtualPipes->setObjectName("chkShowVirtualPipes");
    for (QCheckBox* b : {chkShowCLPipes, chkShowDemandNodes, chkShowVirtualPipes}) show->addWidget(b);
    layout->addWidget(fraShow_);
    layout->addStretch(1);
    stack->addWidget(symbolsPart_);
    VarLineWidth = new ucOptVarLineWidth(stack);
    stack->addWidget(VarLineWidth);
    // Back from the table to the page.
    auto* back = new QPushButton("<<", VarLineWidth);
    back->setObjectName("cmdHideDynWidth");
    back->setAutoDefault(false);
    static_cast<QVBoxLayout*>(VarLineWidth->layout())->addWidget(back, 0, Qt::AlignLeft);
    connect(back, &QPushButton::clicked, this, [this] { ShowLineWidthPage(false); });
    connect(cmdShowDynWidth, &QPushButton::clicked, this, [this] { ShowLineWidthPage(true); });
    connect(chkLineWidth, &QCheckBox::toggled, this, [this] { chkLineWidth_Click(); });

    SetCaptions();
    const SymbolFields f = SymbolFieldsOfModel();
    sldSizeNodes->setValue(f.nodes);
    sldSizeLinks->setValue(f.links);
    sldSizeSymbols->setValue(f.symbols);
    chkLineWidth->setChecked(f.dynamicWidth);
    chkLineWidth_Click();
    chkShowCLPipes->setChecked(f.valves);
    chkShowDemandNodes->setChecked(f.demandNodes);
    chkShowVirtualPipes->setChecked(f.virtualPipes);
}

void ucOptSymbols::chkLineWidth_Click() {
    const bool on = chkLineWidth->isChecked();
    sldSizeLinks->setEnabled(!on);
    previews_[2]->setVisible(!on);
    cmdShowDynWidth->setVisible(on);
}

void ucOptSymbols::ShowLineWidthPage(bool show) {
    auto* stack = static_cast<QStackedWidget*>(symbolsPart_->parentWidget());
    stack->setCurrentWidget(show ? static_cast<QWidget*>(VarLineWidth) : symbolsPart_);
}

void ucOptSymbols::SetCaptions() {
    static_cast<QGroupBox*>(fraSize_)->setTitle(S(280));
    static_cast<QGroupBox*>(fraShow_)->setTitle(S(2121));
    lblSizeSymbols_->setText(S(2220));
    lblSizeNodes_->setText(S(38));
    lblSizeLinks_->setText(S(284));
    chkLineWidth->setText(S(271));
    chkShowCLPipes->setText(S(2135));
    chkShowDemandNodes->setText(S(2138));
    chkShowVirtualPipes->setText(S(2139));
    VarLineWidth->SetCaptions();
}

int32_t ucOptSymbols::SaveSettings() {
    SymbolFields f;
    f.symbols = sldSizeSymbols->value();
    f.nodes = sldSizeNodes->value();
    f.links = sldSizeLinks->value();
    f.dynamicWidth = chkLineWidth->isChecked();
    f.valves = chkShowCLPipes->isChecked();
    f.demandNodes = chkShowDemandNodes->isChecked();
    f.virtualPipes = chkShowVirtualPipes->isChecked();
    const PageStore r = StoreSymbolSettings(f, VarLineWidth->Fields(), ConfigWriter());
    if (r.result != 0) FocusField(r.focus);
    return r.result;
}

void ucOptSymbols::FocusField(int32_t field) {
    ShowLineWidthPage(true);
    VarLineWidth->FocusField(field);
}

// ---------------------------------------------------------------------------------------
// Defaults

ucOptDefaults::ucOptDefaults(QWidget* parent) : OptionPage(parent) {
    setObjectName("ucOptDefaults");
    auto* layout = new QVBoxLayout(this);
    fraNodeDefaults_ = Frame(this, "fraNodeDefaults");
    fraLinkDefaults_ = Frame(this, "fraLinkDefaults");
    auto row = [this](QWidget* frame, int r, const char* labelName, int32_t labelId, QLineEdit*& box,
                      const char* boxName, int32_t unitId) {
        auto* grid = static_cast<QGridLayout*>(frame->layout());
        QLabel* label = Label(frame, labelName);
        label->setMinimumWidth(210);  // both frames' boxes in one column
        labels_.emplace_back(label, labelId);
        box = Box(frame, boxName);
        grid->addWidget(label, r, 0);
        grid->addWidget(box, r, 1);
        if (unitId) {
            QLabel* unit = Label(frame, (std::string(labelName) + "Unit").c_str());
            labels_.emplace_back(unit, unitId);
            grid->addWidget(unit, r, 2);
        }
    };
    new QGridLayout(fraNodeDefaults_);
    new QGridLayout(fraLinkDefaults_);
    row(fraNodeDefaults_, 0, "lblPrefixNode", 114, txtPrefixNodeName, "txtPrefixNodeName", 0);
    row(fraNodeDefaults_, 1, "lblElevation", 602, txtDefaultElevation, "txtDefaultElevation", 366);
    row(fraNodeDefaults_, 2, "lblNumConsumption", 116, txtDefaultNumCons, "txtDefaultNumCons", 0);
    row(fraLinkDefaults_, 0, "lblPrefixLink", 115, txtPrefixLinkName, "txtPrefixLinkName", 0);
    row(fraLinkDefaults_, 1, "lblDiameter", 1319, txtDefaultDiameter, "txtDefaultDiameter", 401);
    row(fraLinkDefaults_, 2, "lblRoughness", 1350, txtDefaultRoughness, "txtDefaultRoughness", 401);
    layout->addWidget(fraNodeDefaults_);
    layout->addWidget(fraLinkDefaults_);
    layout->addStretch(1);
    AttachNumericKeyFilter(txtDefaultElevation, true, true, false, false);
    AttachNumericKeyFilter(txtDefaultNumCons, false, false, false, false);
    AttachNumericKeyFilter(txtDefaultDiameter, true, false, false, false);
    AttachNumericKeyFilter(txtDefaultRoughness, true, false, false, false);
    GuardNumberBox(txtDefaultElevation, 602);
    GuardNumberBox(txtDefaultNumCons, 116);
    GuardNumberBox(txtDefaultDiameter, 1319);
    GuardNumberBox(txtDefaultRoughness, 1350);
    SetCaptions();
    const DefaultsFields f = DefaultsFieldsOfModel();
    txtPrefixNodeName->setText(ToQ(f.prefixNode));
    txtDefaultElevation->setText(ToQ(f.elevation));
    txtDefaultNumCons->setText(ToQ(f.numCons));
    txtPrefixLinkName->setText(ToQ(f.prefixLink));
    txtDefaultDiameter->setText(ToQ(f.diameter));
    txtDefaultRoughness->setText(ToQ(f.roughness));
}

void ucOptDefaults::SetCaptions() {
    static_cast<QGroupBox*>(fraNodeDefaults_)->setTitle(S(38));
    static_cast<QGroupBox*>(fraLinkDefaults_)->setTitle(S(284));
    for (const auto& [label, id] : labels_) label->setText(S(id));
}

int32_t ucOptDefaults::SaveSettings() {
    const DefaultsFields f{TextOf(txtPrefixNodeName),  TextOf(txtDefaultElevation),
                           TextOf(txtDefaultNumCons),  TextOf(txtPrefixLinkName),
                           TextOf(txtDefaultDiameter), TextOf(txtDefaultRoughness)};
    const PageStore r = StoreDefaultSettings(f, ConfigWriter());
    if (r.result != 0) FocusField(r.focus);
    return r.result;
}

void ucOptDefaults::FocusField(int32_t field) {
    switch (field) {
        case kDefaultsFocusNumCons:
            return FocusBox(txtDefaultNumCons);
        case kDefaultsFocusDiameter:
            return FocusBox(txtDefaultDiameter);
        case kDefaultsFocusRoughness:
            return FocusBox(txtDefaultRoughness);
        case kDefaultsFocusElevation:
            return FocusBox(txtDefaultElevation);
        default:
            return;
    }
}

// ---------------------------------------------------------------------------------------
// Value notation

ucOptPrecision::ucOptPrecision(QWidget* parent) : OptionPage(parent) {
    setObjectName("ucOptPrecision");
    auto* layout = new QHBoxLayout(this);
    fraPrecNodes_ = Frame(this, "fraPrecNodes");
    fraPrecLinks_ = Frame(this, "fraPrecLinks");
    layout->addWidget(fraPrecNodes_, 0, Qt::AlignTop);
    layout->addWidget(fraPrecLinks_, 0, Qt::AlignTop);
    LoadParamNames();
    auto rows = [this](QWidget* frame, const char* prefix, const VArray<int16_t>& decimals,
                       std::vector<QLabel*>& labels, std::vector<QLineEdit*>& boxes,
                       std::vector<QScrollBar*>& spins) {
        auto* grid = new QGridLayout(frame);
        const int32_t last = decimals.Empty() ? -1 : decimals.UBound();
        for (int32_t i = 0; i <= last; ++i) {
            const std::string n = std::to_string(i);
            QLabel* label = Label(frame, (std::string("lbl") + prefix + n).c_str());
            QLineEdit* box = Box(frame, (std::string("txt") + prefix + n).c_str());
            box->setMaximumWidth(40);
            auto* spin = new QScrollBar(Qt::Vertical, frame);
            spin->setObjectName(QString("vsc") + prefix + QString::number(i));
            spin->setRange(0, 6);
            spin->setInvertedAppearance(true);
            spin->setInvertedControls(true);
            spin->setFixedHeight(box->sizeHint().height());
            grid->addWidget(label, i, 0);
            grid->addWidget(box, i, 1);
            grid->addWidget(spin, i, 2);
            labels.push_back(label);
            boxes.push_back(box);
            spins.push_back(spin);
            AttachNumericKeyFilter(box, false, false, false, false);
            const int16_t value = decimals(i);
            box->setText(QString::number(value));
            // A stored number outside 0 .. 6 stays in the box; the spin shows its nearest end.
            spin->setValue(value < 0 ? 0 : (value > 6 ? 6 : value));
            connect(spin, &QScrollBar::valueChanged, box, [box](int v) { box->setText(QString::number(v)); });
            connect(box, &QLineEdit::editingFinished, this, [this, box, spin] { Validate(box, spin); });
        }
    };
    rows(fraPrecNodes_, "NodeParam", NodeParamDecimals, lblNodeParam_, txtNodeParam, vscNodeParam);
    rows(fraPrecLinks_, "LinkParam", LinkParamDecimals, lblLinkParam_, txtLinkParam, vscLinkParam);
    SetCaptions();
}

void ucOptPrecision::Validate(QLineEdit* box, QScrollBar* spin) {
    if (validating_) return;
    validating_ = true;
    const PrecisionCheck c = CheckPrecisionText(TextOf(box));
    box->setText(ToQ(c.text));
    if (c.refused) {
        ShowPrecisionRefusal();
        FocusBox(box);
    } else {
        const QSignalBlocker quiet(spin);
        spin->setValue(std::stoi(c.text));
    }
    validating_ = false;
}

void ucOptPrecision::SetCaptions() {
    static_cast<QGroupBox*>(fraPrecNodes_)->setTitle(S(38));
    static_cast<QGroupBox*>(fraPrecLinks_)->setTitle(S(284));
    LoadParamNames();
    for (std::size_t i = 0; i < lblNodeParam_.size() && NodeParamNames.InRange(int32_t(i)); ++i)
        lblNodeParam_[i]->setText(ToQ(NodeParamNames(int32_t(i))));
    for (std::size_t i = 0; i < lblLinkParam_.size() && LinkParamNames.InRange(int32_t(i)); ++i)
        lblLinkParam_[i]->setText(ToQ(LinkParamNames(int32_t(i))));
}

int32_t ucOptPrecision::SaveSettings() {
    std::vector<std::string> nodes, links;
    for (QLineEdit* box : txtNodeParam) nodes.push_back(TextOf(box));
    for (QLineEdit* box : txtLinkParam) links.push_back(TextOf(box));
    const PageStore r = StorePrecisionSettings(nodes, links, ConfigWriter());
    if (r.result != 0) FocusField(r.focus);
    return r.result;
}

void ucOptPrecision::FocusField(int32_t field) {
    const std::size_t row = std::size_t(field - 1);
    QLineEdit* box = row < txtNodeParam.size() ? txtNodeParam[row]
                     : row - txtNodeParam.size() < txtLinkParam.size()
                         ? txtLinkParam[row - txtNodeParam.size()]
                         : nullptr;
    if (!box) return;
    box->setText("2");
    FocusBox(box);
}

// ---------------------------------------------------------------------------------------
// The dialog

frmOptions::frmOptions(QWidget* parent) : QDialog(parent) {
    setObjectName("frmOptions");
    setWindowTitle(S(596));
    auto* layout = new QGridLayout(this);
    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName("TreeView1");
    TreeView1->setHeaderHidden(true);
    TreeView1->setRootIsDecorated(false);
    TreeView1->setFixedWidth(190);
    pages = new QStackedWidget(this);
    pages->setObjectName("pages");
    pages->setMinimumSize(460, 380);
    Common = new ucOptCommon(pages);
    Map = new ucOptMap(pages);
    Symbols = new ucOptSymbols(pages);
    Precision = new ucOptPrecision(pages);
    Defaults = new ucOptDefaults(pages);
    Calc = new ucOptCalc(pages);
    for (QWidget* page : std::initializer_list<QWidget*>{Common, Map, Symbols, Precision, Defaults, Calc})
        pages->addWidget(page);
    auto button = [this](const char* name, int32_t id) {
        auto* b = new QPushButton(S(id), this);
        b->setObjectName(name);
        // Neither Enter nor Escape presses a button of this dialog.
        b->setAutoDefault(false);
        b->setDefault(false);
        return b;
    };
    cmdOK = button("cmdOK", 10);
    cmdCancel = button("cmdCancel", 3);
    cmdApply = button("cmdApply", 33);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    buttons->addWidget(cmdApply);
    layout->addWidget(TreeView1, 0, 0);
    layout->addWidget(pages, 0, 1);
    layout->addLayout(buttons, 1, 0, 1, 2);
    setTabOrder(TreeView1, cmdApply);
    setTabOrder(cmdApply, cmdCancel);
    setTabOrder(cmdCancel, cmdOK);

    // The tree and the pages take the new language at once; the dialog's caption and
    // buttons when it is opened next.
    Common->LanguageChanged = [this] {
        FillOptionsTree();
        for (OptionPage* page : std::initializer_list<OptionPage*>{Map, Symbols, Precision, Defaults, Calc})
            page->SetCaptions();
    };
    connect(TreeView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        ShowOptionPage(item->data(0, Qt::UserRole).toString().toUtf8().constData());
    });
    connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item) ShowOptionPage(item->data(0, Qt::UserRole).toString().toUtf8().constData());
    });
    connect(cmdApply, &QPushButton::clicked, this, [this] { ApplyOptionPages(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    FillOptionsTree();
    ShowOptionPage("General");
}

void frmOptions::FillOptionsTree() {
    const std::string onView = PageOnView() ? PageOnView() : "General";
    const QSignalBlocker quiet(TreeView1);
    TreeView1->clear();
    for (const OptionPageInfo& info : kOptionPageTable) {
        auto* item = new QTreeWidgetItem(TreeView1, QStringList(S(info.captionId)));
        item->setData(0, Qt::UserRole, QString(info.key));
        if (onView == info.key) TreeView1->setCurrentItem(item);
    }
}

OptionPage* frmOptions::PageOf(const char* key) const {
    const std::string k = key;
    if (k == "General") return Common;
    if (k == "Map") return Map;
    if (k == "Symbols") return Symbols;
    if (k == "Precision") return Precision;
    if (k == "Defaults") return Defaults;
    if (k == "Calc") return Calc;
    return nullptr;
}

const char* frmOptions::PageOnView() const {
    if (!pages) return nullptr;
    for (const OptionPageInfo& info : kOptionPageTable)
        if (PageOf(info.key) == pages->currentWidget()) return info.key;
    return nullptr;
}

void frmOptions::ShowOptionPage(const char* key) {
    OptionPage* page = PageOf(key);
    if (!page) return;
    // The line width table is out of sight again when the Symbols page is left.
    if (pages->currentWidget() == Symbols && page != Symbols) Symbols->ShowLineWidthPage(false);
    pages->setCurrentWidget(page);
    const QSignalBlocker quiet(TreeView1);
    for (int i = 0; i < TreeView1->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = TreeView1->topLevelItem(i);
        if (item->data(0, Qt::UserRole).toString() == key) TreeView1->setCurrentItem(item);
    }
}

int32_t frmOptions::ApplyOptionPages() {
    // A box still being edited is taken as it stands.
    if (QWidget* focus = QApplication::focusWidget(); focus && isAncestorOf(focus)) {
        if (auto* box = qobject_cast<QLineEdit*>(focus)) emit box->editingFinished();
    }
    std::vector<OptionPageCall> calls;
    for (const char* key : kOptionStoreOrder) {
        OptionPage* page = PageOf(key);
        calls.push_back({key, [this, page] {
                             const int32_t result = page->SaveSettings();
                             // The refusing page comes into view with its field.
                             if (result != 0 && page != pages->currentWidget()) {
                                 for (const OptionPageInfo& info : kOptionPageTable)
                                     if (PageOf(info.key) == page) ShowOptionPage(info.key);
                             }
                             return result;
                         }});
    }
    ConfigWriter().ClearFailures();
    const int32_t result = ApplyOptionPagesInOrder(
        calls,
        [] {
            if (Shell().saveProjectSettings) Shell().saveProjectSettings();
        },
        [] {
            if (MapForm* map = TheMapForm()) map->OptionsChanged();
        });
    if (ConfigWriter().Failures() > 0) {
        std::string text = Str(2855);
        const auto at = text.find("%1");
        if (at != std::string::npos) text.replace(at, 2, kConfigFileName);
        MsgBox(text, vbExclamation, Str(596));
    }
    return result;
}

void frmOptions::cmdOK_Click() {
    if (ApplyOptionPages() != 0) return;
    accept();
    if (MDIMain* main = MainWindow()) main->activateWindow();
}

void frmOptions::keyPressEvent(QKeyEvent* event) {
    // Escape does not close the dialog, nor Enter press a button.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------

void ShowOptionsDialog() {
    frmOptions form(MainWindow());
    ExecModal(&form);
}

void RenewWindowTexts() {
    PrinterPort::Current().SetPdfDialogTexts(Str(2970), Str(2971));
    if (MDIMain* main = MainWindow()) main->MDIInitresources();
    if (MapForm* map = TheMapForm()) {
        map->SetMapCaption();
        if (map->Splitter1) map->Splitter1->ChangeLanguage();
        for (LegendBox* legend : map->LegendBoxes)
            if (legend) legend->update();
    }
    // The quantity names, units and statistic names the tables and graphs take their
    // headings, captions and axis titles from.
    SetTxtParams();
    InitStatisticNames();
    try {
        SetUnitLabels();
    } catch (const std::out_of_range&) {
        // A unit code outside its table keeps the captions it had (told when it was read).
    }
    // Windows that build their texts themselves take them again on this event (it reaches
    // the windows inside the main window through it).
    for (QWidget* window : QApplication::topLevelWidgets()) {
        QEvent change(QEvent::LanguageChange);
        QApplication::sendEvent(window, &change);
    }
}

void InstallOptionsWindows() {
    auto& c = Shell().commands;
    if (!c.count("mnuToolsOptions")) c["mnuToolsOptions"] = [] { ShowOptionsDialog(); };
    InstallContourForm();
    InstallSelectiveInfo();
}

}  // namespace pelmo
