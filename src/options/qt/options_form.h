#pragma once
// Tools > Options: the tree of six pages, each a widget that fills itself from the settings
// in memory when the dialog opens and stores itself when Apply or OK asks it to (the checks
// and writes are in options/option_pages.h). The variable line width table is a sub-page
// that the Symbols page shows over itself.
#include <QDialog>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "options/option_pages.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QSlider;
class QSpinBox;
class QStackedWidget;
class QTreeWidget;

namespace pelmo {

// The page protocol: captions from the string table, a store that gives 0 or the refusal.
class OptionPage : public QWidget {
public:
    using QWidget::QWidget;
    virtual void SetCaptions() = 0;
    virtual int32_t SaveSettings() = 0;
    // The page's checks alone, as SaveSettings makes them, storing nothing.
    int32_t CheckSettings() {
        checkOnly_ = true;
        const int32_t result = SaveSettings();
        checkOnly_ = false;
        return result;
    }
    // Where a refusal puts the focus (the page's own field numbers).
    virtual void FocusField(int32_t) {}

protected:
    bool checkOnly_ = false;  // SaveSettings is to check only
};

class ucOptCommon : public OptionPage {
public:
    explicit ucOptCommon(QWidget* parent);
    void SetCaptions() override;
    int32_t SaveSettings() override;
    void FocusField(int32_t field) override;
    std::function<void()> LanguageChanged;

    QLineEdit* txtEditor = nullptr;
    QPushButton* cmdGetEditor = nullptr;
    QListWidget* cboLanguage = nullptr;
    QCheckBox* chkMRUFL = nullptr;
    QSpinBox* vscMRUFL = nullptr;
    QCheckBox* chkLockFiles = nullptr;
    QCheckBox* chkCheckInput = nullptr;

private:
    QLabel* lblMakeYourChoice_ = nullptr;
    QLabel* lblEntries_ = nullptr;
    QWidget* fraEditor_ = nullptr;
    QWidget* fraFiles_ = nullptr;
    QWidget* fraLanguage_ = nullptr;
};

class ucOptMap : public OptionPage {
public:
    explicit ucOptMap(QWidget* parent);
    void SetCaptions() override;
    int32_t SaveSettings() override;
    void FocusField(int32_t field) override;
    std::array<QComboBox*, 4> lists{};  // cboNodeInput, cboNodeOutput, cboLinkInput, cboLinkOutput
    QComboBox* cboFontType = nullptr;
    QLineEdit* txtFontSize = nullptr;
    QLineEdit* AspRat = nullptr;
    std::array<QRadioButton*, 3> MapColor{};  // 0 black, 1 grey, 2 white

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillParameterLists();
    // While a project or results are loaded, the size box shows the size the map's font
    // has at the size asked for: the nearest the chosen font offers.
    void ShowInstalledFontSize(float size);
    // The text the size box was filled with: left so, OK keeps the size stored, to its last
    // digit (the box shows the size drawn, which may differ).
    QString fontSizeFilled_;
    std::array<QLabel*, 4> listLabels_{};
    QLabel *lblFontLabels_ = nullptr, *lblFontType_ = nullptr, *lblFontSize_ = nullptr, *lblRatio_ = nullptr,
           *lblMapBackColor_ = nullptr;
    QWidget *fraMapStartup_ = nullptr, *fraMapSettings_ = nullptr;
};

class ucOptCalc : public OptionPage {
public:
    explicit ucOptCalc(QWidget* parent);
    void SetCaptions() override;
    int32_t SaveSettings() override;
    void FocusField(int32_t field) override;
    QComboBox* cboFormula = nullptr;
    QLineEdit* txtMass = nullptr;
    QLineEdit* txtViscosity = nullptr;
    QLineEdit* txtGlobalPressSet = nullptr;
    QComboBox* cboStatusInfo = nullptr;
    QLineEdit* txtPageSize = nullptr;
    QCheckBox* chkSavePrevSummary = nullptr;
    QCheckBox* chkSaveHBIfile = nullptr;

private:
    QLabel *lblFormula_ = nullptr, *lblMass_ = nullptr, *lblViscosity_ = nullptr,
           *lblViscosityUnit_ = nullptr, *lblGlobalPTH_ = nullptr, *lblGlobalPTHUnit_ = nullptr,
           *lblStatusInfo_ = nullptr, *lblPageSize_ = nullptr, *lblLines_ = nullptr;
    QWidget *fraHydSettings_ = nullptr, *fraCalcReport_ = nullptr;
};

class ucOptVarLineWidth : public OptionPage {
public:
    explicit ucOptVarLineWidth(QWidget* parent);
    void SetCaptions() override;
    int32_t SaveSettings() override;
    void FocusField(int32_t field) override;
    LineWidthFields Fields() const;
    void Show(const LineWidthFields& fields);
    std::array<QLineEdit*, 11> txtLineWidth{};
    std::array<QLineEdit*, 10> txtDiameter{};
    QLineEdit* txtInterval = nullptr;
    QLineEdit* txtMinValue = nullptr;
    QPushButton* cmdApplyLineWidth = nullptr;

private:
    void cmdApplyLineWidth_Click();
    QLabel *lblInterval_ = nullptr, *lblMinValue_ = nullptr;
    QWidget* fraVarLineWidth_ = nullptr;
};

class ucOptSymbols : public OptionPage {
public:
    explicit ucOptSymbols(QWidget* parent);
    void SetCaptions() override;
    int32_t SaveSettings() override;
    void FocusField(int32_t field) override;
    void ShowLineWidthPage(bool show);
    QSlider* sldSizeSymbols = nullptr;
    QSlider* sldSizeNodes = nullptr;
    QSlider* sldSizeLinks = nullptr;
    QCheckBox* chkLineWidth = nullptr;
    QPushButton* cmdShowDynWidth = nullptr;
    QCheckBox* chkShowCLPipes = nullptr;
    QCheckBox* chkShowDemandNodes = nullptr;
    QCheckBox* chkShowVirtualPipes = nullptr;
    ucOptVarLineWidth* VarLineWidth = nullptr;

private:
    void chkLineWidth_Click();
    QWidget* symbolsPart_ = nullptr;
    std::array<QWidget*, 3> previews_{};
    QLabel *lblSizeSymbols_ = nullptr, *lblSizeNodes_ = nullptr, *lblSizeLinks_ = nullptr;
    QWidget *fraSize_ = nullptr, *fraShow_ = nullptr;
};

class ucOptDefaults : public OptionPage {
public:
    explicit ucOptDefaults(QWidget* parent);
    void SetCaptions() override;
    int32_t SaveSettings() override;
    void FocusField(int32_t field) override;
    QLineEdit *txtPrefixNodeName = nullptr, *txtDefaultElevation = nullptr, *txtDefaultNumCons = nullptr,
              *txtPrefixLinkName = nullptr, *txtDefaultDiameter = nullptr, *txtDefaultRoughness = nullptr;

private:
    std::vector<std::pair<QLabel*, int32_t>> labels_;
    QWidget *fraNodeDefaults_ = nullptr, *fraLinkDefaults_ = nullptr;
};

class ucOptPrecision : public OptionPage {
public:
    explicit ucOptPrecision(QWidget* parent);
    void SetCaptions() override;
    int32_t SaveSettings() override;
    void FocusField(int32_t field) override;
    std::vector<QLineEdit*> txtNodeParam, txtLinkParam;
    std::vector<QScrollBar*> vscNodeParam, vscLinkParam;

private:
    // A box left: checked, a refusal told and the box set to 2 with the focus kept.
    void Validate(QLineEdit* box, QScrollBar* spin);
    std::vector<QLabel*> lblNodeParam_, lblLinkParam_;
    QWidget *fraPrecNodes_ = nullptr, *fraPrecLinks_ = nullptr;
    bool validating_ = false;
};

class frmOptions : public QDialog {
public:
    explicit frmOptions(QWidget* parent = nullptr);
    // Stores every page in the fixed order (ApplyOptionPages); 0 when all stored.
    int32_t ApplyOptionPages();
    void ShowOptionPage(const char* key);
    const char* PageOnView() const;

    QTreeWidget* TreeView1 = nullptr;
    QStackedWidget* pages = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdApply = nullptr;
    ucOptCommon* Common = nullptr;
    ucOptMap* Map = nullptr;
    ucOptSymbols* Symbols = nullptr;
    ucOptPrecision* Precision = nullptr;
    ucOptDefaults* Defaults = nullptr;
    ucOptCalc* Calc = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FillOptionsTree();
    OptionPage* PageOf(const char* key) const;
    void cmdOK_Click();
};

// Shows the dialog modally (Tools > Options).
void ShowOptionsDialog();
// Every open window takes the texts of the current language.
void RenewWindowTexts();
// Registers Tools > Options, Edit > Polylines and the selective information commands.
void InstallOptionsWindows();

}  // namespace pelmo
