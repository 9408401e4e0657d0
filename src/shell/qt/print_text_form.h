#pragma once
// PrtFileForm: the up to ten extra text lines of a map print-out, kept in the project
// folder's PrtFile.bin.
#include <QDialog>
#include <array>

class QLabel;
class QLineEdit;
class QPushButton;

namespace pelmo {

class PrtFileForm : public QDialog {
    Q_OBJECT

public:
    explicit PrtFileForm(QWidget* parent = nullptr);
    int Show();
    void OK_Click();
    void Cancel_Click();
    // Cancel, Escape and the close box alike.
    void reject() override;

    QLabel* Label1 = nullptr;
    std::array<QLineEdit*, 10> Text1{};
    QPushButton* OK = nullptr;
    QPushButton* Cancel = nullptr;
};

}  // namespace pelmo
