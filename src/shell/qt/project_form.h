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

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace pelmo {

class ProjectForm : public QDialog {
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

    // The name box of a kind (kKindBas .. kKindPro).
    QLineEdit* Box(int32_t kind) const { return boxes_[size_t(kind)]; }
    // True when the box shows the grey prompt.
    static bool ShowsPrompt(const QLineEdit* box);
    // The box's name: "" for an empty box or the prompt.
    static std::string BoxText(const QLineEdit* box);

    int32_t OpenMode = 0;
    std::array<std::string, kKindCount> InitialNames;

    QLineEdit* CurDirec = nullptr;
    QLineEdit* FileBox = nullptr;
    QPushButton* ProjectButton = nullptr;
    QGroupBox* Frame1 = nullptr;
    QLineEdit *BasisBox = nullptr, *PatternBox = nullptr, *SturingBox = nullptr, *WaterQuaBox = nullptr,
              *ReliabilityBox = nullptr, *CoordBox = nullptr, *PumpBox = nullptr, *ContourBox = nullptr;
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

    std::array<QLineEdit*, kKindCount> boxes_{};
    ProjectDialogEntries entries_;
    std::array<QLabel*, 8> rowLabels_{};
};

}  // namespace pelmo
