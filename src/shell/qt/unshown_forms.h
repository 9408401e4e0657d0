#pragma once
// Three small dialogs of the shell that no command shows yet: a comparison dialog
// (parameter, comparison, value) and the file-name dialogs for a bitmap file and a map
// macro file in the project folder. They report through DialogCancelled; the file-name
// dialogs leave the accepted name in DialogFileName.
#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace pelmo {

class SelectForm : public QDialog {
    Q_OBJECT

public:
    explicit SelectForm(QWidget* parent = nullptr);
    QListWidget* Plist = nullptr;
    QListWidget* Oplist = nullptr;
    QLineEdit* VText = nullptr;
    QPushButton* OK = nullptr;
    QPushButton* Cancel = nullptr;
    void OK_Click();
    void Cancel_Click();
    // Cancel, Escape and the close box alike.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
};

// The bitmap and the macro file-name dialog share their layout.
class SaveNameForm : public QDialog {
    Q_OBJECT

public:
    QLabel* Label1 = nullptr;
    QLineEdit* Fname = nullptr;
    QListWidget* File1 = nullptr;
    QPushButton* OK = nullptr;
    QPushButton* Cancel = nullptr;
    virtual void OK_Click() = 0;
    void Cancel_Click();
    // Cancel, Escape and the close box alike.
    void reject() override;

protected:
    SaveNameForm(QWidget* parent, const char* name, int32_t captionId, const std::string& pattern);
    // A refused name: the message and the focus back in the name box.
    void Refuse(int32_t stringId, bool focus = true);
};

class SaveFileForm : public SaveNameForm {
    Q_OBJECT

public:
    explicit SaveFileForm(QWidget* parent = nullptr);
    void OK_Click() override;
};

class SaveMacroForm : public SaveNameForm {
    Q_OBJECT

public:
    explicit SaveMacroForm(QWidget* parent = nullptr);
    QLabel* lblFile = nullptr;
    void OK_Click() override;
};

}  // namespace pelmo
