/*
 * Declares three modal dialogs that edit global model state and return no values of their own.
 * Each constructor builds the widgets and fills them from the model, and OK_Click writes back. The
 * widget pointers do not own: Qt deletes the widgets with their parent dialog.
 */
#pragma once
// The water-quality dialogs: the kind of analysis with its trace source, the chemical's
// settings, and the concentration patterns.
#include <QDialog>
#include <array>
#include <cstdint>

#include "platform/varray.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace pelmo {

class SpreadGrid;

class QuaOptionsForm : public QDialog {
public:
    explicit QuaOptionsForm(QWidget* parent = nullptr);
    // The index is the button's place, 0 .. 3, not the Qualflag; 2 is the trace.
    void Option1_Click(int32_t index);
    void OK_Click();
    void Cancel_Click();
    // Escape and the close box are Cancel.
    void reject() override;

    QGroupBox* fraWaterQuality = nullptr;
    std::array<QRadioButton*, 4> Option1{};
    QLabel* Label2 = nullptr;
    QComboBox* NodeBox = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* CommentBox = nullptr;
    QPushButton* OK = nullptr;
    QPushButton* Cancel = nullptr;

private:
    void SelectTraceEntry();
    // Gives -1 when no button is checked.
    int32_t Selected() const;
};

// Opened by QuaOptionsForm's OK_Click for the chemical analysis, with that dialog as its parent.
class SpreadOptionsForm : public QDialog {
public:
    explicit SpreadOptionsForm(QWidget* parent = nullptr);
    void OK_Click();
    void Cancel_Click();
    // Escape and the close box are Cancel.
    void reject() override;

    QLineEdit *ChemText = nullptr, *ChemTextCom = nullptr;
    QLineEdit *GlBulkCoeff = nullptr, *GlBulkCoeffCom = nullptr;
    QLineEdit *GlWallCoeff = nullptr, *GlWallCoeffCom = nullptr;
    QLineEdit *DiffCoeff = nullptr, *DCoeffCom = nullptr;
    QLineEdit *MaxConc = nullptr, *MaxConcCom = nullptr;
    QPushButton* OK = nullptr;
    QPushButton* Cancel = nullptr;
};

// Here reject() leads to Cancel_Click, the other way round from the two dialogs above, because
// cancelling must also restore the table.
class ConcFactForm : public QDialog {
public:
    explicit ConcFactForm(QWidget* parent = nullptr);
    void AddColumn_Click();
    void DelColumn_Click();
    void OK_Click();
    void Cancel_Click();

    SpreadGrid* Grid1 = nullptr;
    QLabel* Label3 = nullptr;
    QPushButton* AddColumn = nullptr;
    QPushButton* DelColumn = nullptr;
    QPushButton* OK = nullptr;
    QPushButton* Cancel = nullptr;

protected:
    void reject() override;

private:
    void SetStepColumnType(int32_t col);
    // The global multiplier table as it was on opening.
    VArrayRows<float> valuesAtOpening_;
    // Worked out once on opening, so that columns added later match the others.
    int32_t decimals_ = 3;  // of the multiplier cells
};

void ShowQuaOptionsForm();
void ShowConcFactForm();

}  // namespace pelmo
