#pragma once
// The dialogs the map's display commands open: the colour-coding choice (ParamForm), the
// legend and colour-scale editor with its presets (LegendForm) and the global annotation
// options (MapOptions2). Each is shown modally through ExecModal.
#include <QAbstractButton>
#include <QDialog>
#include <array>
#include <cstdint>

#include "model/local_cfg.h"
#include "platform/profile.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace pelmo {

class ParamForm : public QDialog {
public:
    explicit ParamForm(QWidget* parent = nullptr);
    std::array<QRadioButton*, 9> Option1{};
    std::array<QRadioButton*, 8> Option2{};
    QComboBox* cboShowExtremesNode = nullptr;
    QComboBox* cboShowExtremesLink = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    void OK_Click();
    void Cancel_Click();

private:
    void Option1_Click(int index);
    void Option2_Click(int index);
    void ShowCurrentParams();
    // Statistics over the steps: only for results, with the results reader's statistics.
    bool StatisticsOffered() const;
    int32_t savedNode_ = 0, savedLink_ = 0;
};

// A colour box of the legend editor: a button that shows its colour (a flat push button
// coloured by a style sheet is not painted by every style).
class ColourBar : public QAbstractButton {
public:
    explicit ColourBar(QWidget* parent = nullptr);
    int32_t Colour() const { return colour_; }
    void SetColour(int32_t colour);
    QSize sizeHint() const override { return {40, 18}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int32_t colour_ = 0;
};

class LegendForm : public QDialog {
public:
    // Kind 1 the node legend, 0 the link legend.
    explicit LegendForm(int32_t legendKind, QWidget* parent = nullptr);
    ~LegendForm() override;
    int32_t LegendKind;
    std::array<QLineEdit*, 9> ScaleBox{};
    std::array<ColourBar*, 10> colorbar{};
    QLineEdit* txtGrens = nullptr;
    QLineEdit* txtGrootte = nullptr;
    QLabel* Label2 = nullptr;  // "Lower limit", the accelerator of txtGrens
    QLabel* Label1 = nullptr;  // "Step size", of txtGrootte
    QPushButton* DefLevels = nullptr;
    QPushButton* DefColors = nullptr;
    QPushButton* cmdGradient = nullptr;
    QCheckBox* chkGradient = nullptr;
    QComboBox* cboPresets = nullptr;
    QPushButton* cmdAddPreset = nullptr;
    QPushButton* cmdDeletePreset = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    bool PresetsAvailable = true;
    int32_t CurrentPreset = 0;

    int32_t Colour(int k) const { return colours_[std::size_t(k)]; }
    void SetColour(int k, int32_t colour);
    // Fills the boxes with the legend in use (what the map does before showing it).
    void Fill(const std::array<float, 9>& limits, const std::array<int32_t, 10>& colours);
    void DefLevels_Click();
    void DefColors_Click();
    void cmdGradient_Click();
    void colorbar_Click(int k);
    void cboPresets_Click(int index);
    void cmdAddPreset_Click();
    void cmdDeletePreset_Click();
    void OK_Click();

private:
    void NameControls();
    void txtGrens_Change();
    void txtGrootte_Change();
    void ScaleBox_Change(int k);
    // Why the lower limit or the step size box refuses its text ("" when neither does; an
    // empty box is none), the box in *refused.
    std::string GeneratorRefusal(QLineEdit** refused = nullptr) const;
    // The class limits from the lower limit (else from the first class limit, kept) and the
    // step size, into the boxes not being edited.
    void Generate(bool fromLowerLimit);
    void LoadPresetList();
    void LoadPresetInto(int32_t n);
    void SaveCurrentPreset(int32_t n);
    // The limits the boxes hold, for preset n: a box that holds none keeps the preset's own.
    std::array<float, 9> Limits(int32_t preset) const;
    std::array<int32_t, 10> colours_{};
    bool saved_ = false;
    // The presets as they were when the dialog opened stay beside them (LegendPresets.cfg.BAK).
    profile::BackupScope presetsKept_{GetLocalAppDir()};
};

class MapOptions2 : public QDialog {
public:
    explicit MapOptions2(QWidget* parent = nullptr);
    std::array<QCheckBox*, 13> Check1{};  // index 1 is not used
    std::array<QCheckBox*, 10> Check2{};
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

private:
    void Check2_Click();
};

// A class limit in a text box (the legend's "0.##" form).
QString LimitBoxText(float value);

}  // namespace pelmo
