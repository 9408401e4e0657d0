#pragma once
// ProjectForm: the modal dialog in which a project chosen in the Open command's file dialog
// is shown with its project file, its eight section files and its comment, and opened in
// Original Project mode (as its project file names it) or Modified Project mode (under the
// names and comment as edited, written to a new project file first).
#include <QDialog>
#include <array>
#include <cstdint>
#include <string>

#include "shell/project_commands.h"
#include "shell/qt/project_widgets.h"

class QAction;
class QLineEdit;
class QMenu;
class QPushButton;

namespace pelmo {

class ProjectForm : public QDialog, public SectionFileBoxes {
    Q_OBJECT

public:
    explicit ProjectForm(QWidget* parent = nullptr);

    // Fills the dialog for the project file named in clsFiles. False when the project file
    // cannot be read (reported; DialogCancelled is set): the dialog is then not to be shown.
    bool InvokeOpenDialog();
    int Show();

    void cmdOpenType_Click();
    void mnuPopOpen_Click(int index);
    void ProjectButton_Click();
    void PrjButtons_Click(int index);
    void cmdCancel_Click();
    // Open: the names checked (in original mode none may have changed), then the dialog
    // closes with what it holds (Entries), for File > Open to read.
    void cmdOpen_Click();
    // Cancel, Escape and the close box alike: nothing is read or written.
    void reject() override;
    const ProjectDialogEntries& Entries() const { return entries_; }

    // True when the box shows the grey prompt.
    static bool ShowsPrompt(const QLineEdit* box);
    // The box's name: "" for an empty box or the prompt.
    static std::string BoxText(const QLineEdit* box);

    int32_t OpenMode = 0;
    std::array<std::string, kKindCount> InitialNames;

    QLineEdit* CurDirec = nullptr;
    QLineEdit* FileBox = nullptr;
    QPushButton* ProjectButton = nullptr;
    std::array<QPushButton*, 8> PrjButtons{};
    QLineEdit* CommentBox = nullptr;
    QPushButton* cmdOpen = nullptr;
    QPushButton* cmdOpenType = nullptr;
    QPushButton* cmdCancel = nullptr;
    QMenu* mnuPopupFileOpen = nullptr;
    std::array<QAction*, 2> mnuPopOpen{};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void LoadCaptions();
    void SetOriginalMode(bool asRead);
    static void ShowFileNamePrompt(QLineEdit* box);
    static void ClearFileNamePrompt(QLineEdit* box);
    void FileBox_Change();
    void RestoreInitialName(int32_t kind);
    bool PromptFamily(const QLineEdit* box) const;

    ProjectDialogEntries entries_;
};

}  // namespace pelmo
