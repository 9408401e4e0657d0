#pragma once
// ProjectOutForm: the modal save-as dialog. It shows the target folder, the project's base
// name, the base name of each section file the project has and the comment; OK asks whether
// the names follow a new project name, checks the names, asks once before overwriting and
// saves the project under them.
#include <QDialog>
#include <array>
#include <cstdint>

#include "shell/project_commands.h"
#include "shell/qt/project_widgets.h"

class QLineEdit;
class QPushButton;

namespace pelmo {

class ProjectOutForm : public QDialog, public SectionFileBoxes {
    Q_OBJECT

public:
    explicit ProjectOutForm(QWidget* parent = nullptr);
    int Show();

    void cmdChangeDir_Click();
    // A project name other than the project's own: asks whether the names equal to the old
    // one follow it (once per name typed; OK asks first).
    void ProjectBox_Validate();
    void OK_Click();
    void Cancel_Click();
    // Cancel, Escape and the close box alike.
    void reject() override;

    // True after Cancel; false at the start of every OK.
    bool Cancelled = false;
    // True once OK has saved the project.
    bool Saved() const { return saved_; }

    // What the boxes hold, as the save takes it.
    SaveAsEntries Entries() const;

    QLineEdit* CurDirec = nullptr;
    QPushButton* cmdChangeDir = nullptr;
    QLineEdit* ProjectBox = nullptr;
    QLineEdit* CommentBox = nullptr;
    QPushButton* OK = nullptr;
    QPushButton* Cancel = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void SetCaptions();

    bool saved_ = false;
    QString askedFor_;  // the project name the question was asked for
};

}  // namespace pelmo
