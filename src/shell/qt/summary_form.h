#pragma once
// TitleForm: the project summary. Its first tab edits the network's title lines, its second
// shows the element counts and whether a pressure threshold of the reliability analysis is
// active.
#include <QDialog>
#include <array>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace pelmo {

class TitleForm : public QDialog {
    Q_OBJECT

public:
    explicit TitleForm(QWidget* parent = nullptr);
    int Show();

    void OK_Click();
    void Cancel_Click();
    void chkPressTHold_Click();
    // Cancel, Escape and the close box alike: nothing stored, the dialog reported cancelled.
    void reject() override;

    QTabWidget* tabSummary = nullptr;
    QLabel* Label1 = nullptr;
    QPlainTextEdit* txtDescription = nullptr;
    QGroupBox* fraSummary = nullptr;
    std::array<QLabel*, 5> lblElements{};
    std::array<QLineEdit*, 5> txtNumElements{};
    QCheckBox* chkPressTHold = nullptr;
    QPushButton* OK = nullptr;
    QPushButton* Cancel = nullptr;

private:
    void Form_Load();
    void ShowThreshold();
};

}  // namespace pelmo
