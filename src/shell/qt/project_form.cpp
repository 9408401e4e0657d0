/*
 * Shows the files and comment of a chosen project and collects the names under which it is to be
 * opened. The constructor builds the widgets and loads the current names; InvokeOpenDialog must
 * then run before Show, as it probes the project file, records InitialNames and sets original
 * mode. The menu beside Open switches between the two modes, which decide what can be edited. Open
 * checks the names and stores them in entries_ for the caller, and nothing of the project is read
 * in here after the probe. Grey prompts in empty boxes are plain text marked by a property, so
 * names are taken through BoxText.
 */
#include "shell/qt/project_form.h"

#include <QAction>
#include <QDir>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>
#include <cerrno>

#include "files/file_paths.h"
#include "files/section_io.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/qt/window_utils.h"
#include "platform/common_dialog.h"
#include "platform/fs.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qtext.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/qt/mdi_main.h"
#include "shell/qt/project_widgets.h"
#include "shell/shell_state.h"

namespace pelmo {

namespace {

// By row, top to bottom: the browse of its button (0: none) and whether an empty box shows
// "Enter filename".
constexpr int16_t kRowBrowse[8] = {kBrowseBasFile, kBrowsePatFile, kBrowseStfFile, kBrowseWqiFile, 0,
                                   kBrowseXyFile,  kBrowsePhfFile, kBrowseConFile};
// Indexed by row like kRowBrowse, with the kind of a row given by kRowKinds. Rows 1, 2, 3, 6 and 7
// take the prompt; the project and comment boxes are not rows and never do.
constexpr bool kRowPrompt[8] = {false, true, true, true, false, false, true, true};
const char* const kPromptProperty = "pelmoPrompt";

}  // namespace

ProjectForm::ProjectForm(QWidget* parent) : QDialog(parent) {
    setObjectName("ProjectForm");
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    CurDirec = NewFolderBox(this);
    FileBox = new QLineEdit(this);
    FileBox->setObjectName("FileBox");
    ProjectButton = new QPushButton("...", this);
    ProjectButton->setObjectName("ProjectButton");
    top->addWidget(new QLabel(ToQ(Str(487)), this), 0, 0);
    top->addWidget(CurDirec, 0, 1, 1, 3);
    auto* proLabel = new QLabel(ToQ(Str(493)), this);
    proLabel->setBuddy(FileBox);
    top->addWidget(proLabel, 1, 0);
    top->addWidget(FileBox, 1, 1);
    top->addWidget(new QLabel(".PRO", this), 1, 2);
    top->addWidget(ProjectButton, 1, 3);
    layout->addLayout(top);

    // FileBox must exist by now: it is entered in the table behind Box as the project kind and
    // gets the same key filter and event filter as the rows.
    PrjButtons = AddSectionFileRows(this, layout, FileBox, true);
    for (int r = 0; r < 8; ++r)
        connect(PrjButtons[size_t(r)], &QPushButton::clicked, this, [this, r] { PrjButtons_Click(r); });

    CommentBox = AddCommentRow(this, layout);

    auto* buttons = new QHBoxLayout;
    cmdOpen = new QPushButton(ToQ(Str(629)), this);
    cmdOpen->setObjectName("cmdOpen");
    cmdOpen->setDefault(true);
    cmdOpenType = new QPushButton(QString::fromUtf8("\u25BE"), this);
    cmdOpenType->setObjectName("cmdOpenType");
    cmdOpenType->setFixedWidth(20);
    cmdCancel = new QPushButton(ToQ(Str(3)), this);
    cmdCancel->setObjectName("cmdCancel");
    buttons->addStretch(1);
    buttons->addWidget(cmdOpen);
    buttons->setSpacing(0);
    buttons->addWidget(cmdOpenType);
    buttons->addSpacing(12);
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons);

    mnuPopupFileOpen = new QMenu(this);
    mnuPopupFileOpen->setObjectName("mnuPopupFileOpen");
    for (int i = 0; i < 2; ++i) {
        mnuPopOpen[size_t(i)] = mnuPopupFileOpen->addAction(ToQ(Str(482 + i)));
        mnuPopOpen[size_t(i)]->setObjectName(QString("mnuPopOpen%1").arg(i));
        mnuPopOpen[size_t(i)]->setCheckable(true);
        // triggered comes from the user's choice and not from setChecked, so the setChecked calls
        // in mnuPopOpen_Click do not call it again.
        connect(mnuPopOpen[size_t(i)], &QAction::triggered, this, [this, i] { mnuPopOpen_Click(i); });
    }

    connect(FileBox, &QLineEdit::textChanged, this, [this] { FileBox_Change(); });
    connect(ProjectButton, &QPushButton::clicked, this, [this] { ProjectButton_Click(); });
    connect(cmdOpenType, &QPushButton::clicked, this, [this] { cmdOpenType_Click(); });
    connect(cmdOpen, &QPushButton::clicked, this, [this] { cmdOpen_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    // Last, because it fills boxes and sets captions on widgets made above.
    Form_Load();
}

void ProjectForm::LoadCaptions() {
    setWindowTitle(ToQ(Str(492)));
    SetRowCaptions();
    cmdOpen->setText(ToQ(Str(629)));
    cmdCancel->setText(ToQ(Str(3)));
    for (int i = 0; i < 2; ++i) mnuPopOpen[size_t(i)]->setText(ToQ(Str(482 + i)));
}

void ProjectForm::Form_Load() {
    LoadCaptions();
    const clsFiles& files = AppObject().Files();
    CurDirec->setText(ToQ(files.Path()));
    for (int32_t k :
         {kKindPro, kKindBas, kKindPat, kKindStf, kKindWqi, kKindBrk, kKindXy, kKindPhf, kKindCon})
        Box(k)->setText(ToQ(BoxName(KindFileName(k))));
    CommentBox->setText(ToQ(CleanString(ProjectTitle.str(), false)));
    CenterFormOnMonitor(this);
    // A project open read-only can only be read as it is.
    if (ProjectLockedByOther) cmdOpenType->setEnabled(false);
}

// With no project file named, or none on disk, this returns true before original mode is set up:
// InitialNames stays empty and the browse buttons are left as they were. After a failed read the
// dialog is likewise left unprepared.
bool ProjectForm::InvokeOpenDialog() {
    InitialNames.fill("");
    DialogCancelled = false;
    const clsFiles& files = AppObject().Files();
    const std::string proPath = SectionFilePath(files.Path(), files.PROfile);
    if (proPath.empty() || !FileExists(proPath)) return true;
    // Read, not only opened: a FIFO or a device in its place is refused without waiting.
    std::string probe;
    // Cleared so that a value left by an earlier call is not reported as the reason of this
    // failure.
    errno = 0;
    if (!ReadFileContents(proPath, probe)) {
        const int32_t number = errno == EINVAL ? kErrBadFileMode : ErrorNumberFromErrno(errno);
        MsgBox("Error " + std::to_string(number) + ": " + ErrorDescription(number), vbExclamation,
               AppObject().Name);
        DialogCancelled = true;
        return false;
    }
    setWindowTitle(ToQ(Str(1548)));
    // Must run before SetOriginalMode(true), which refills the boxes from InitialNames. A name is
    // kept trimmed and with its extension: "delta" in a box is stored as "delta" plus the
    // extension of that kind. An empty box leaves an empty entry, without a bare extension.
    for (int32_t k = 0; k < kKindCount; ++k) {
        const std::string text = FromQ(Box(k)->text());
        if (!text.empty()) InitialNames[size_t(k)] = TrimBlanks(text) + KindExtension(k);
    }
    ProjectButton->setVisible(false);
    for (QPushButton* b : PrjButtons) b->setVisible(false);
    OpenMode = 0;
    mnuPopOpen[0]->setVisible(true);
    mnuPopOpen[0]->setChecked(true);
    mnuPopOpen[1]->setChecked(false);
    SetOriginalMode(true);
    return true;
}

int ProjectForm::Show() {
    return ExecModal(this);
}

// Finds the row by comparing widget pointers, so a box that belongs to no row gives false.
bool ProjectForm::PromptFamily(const QLineEdit* box) const {
    for (int r = 0; r < 8; ++r)
        if (kRowPrompt[r] && Box(kRowKinds[size_t(r)]) == box) return true;
    return false;
}

// The prompt is cleared first, as setText alone would leave the restored name in grey with the
// prompt property still set.
void ProjectForm::RestoreInitialName(int32_t kind) {
    ClearFileNamePrompt(Box(kind));
    Box(kind)->setText(ToQ(BoxName(InitialNames[size_t(kind)])));
}

// Applies one mode to the boxes. Entering original mode puts back the initial names of the kinds
// listed first, so edits made to them in modified mode are lost; the comment's text is left alone.
// Entering modified mode enables the boxes and puts the prompt into the empty ones that take it.
// The browse buttons and OpenMode are the caller's part.
void ProjectForm::SetOriginalMode(bool asRead) {
    if (asRead) {
        for (int32_t k : {kKindPro, kKindBas, kKindPat, kKindStf, kKindWqi, kKindXy, kKindPhf, kKindCon})
            RestoreInitialName(k);
    }
    for (int32_t k : {kKindPro, kKindPat, kKindStf, kKindWqi, kKindBrk, kKindCon, kKindPhf})
        Box(k)->setEnabled(!asRead);
    CommentBox->setEnabled(!asRead);
    // The basic-data and coordinates names change only through their browse buttons.
    for (int32_t k : {kKindBas, kKindXy}) {
        // Disabled in both modes; setText from PrjButtons_Click still reaches a disabled box.
        Box(k)->setEnabled(false);
        Box(k)->setReadOnly(!asRead);
    }
    if (!asRead) {
        for (int32_t k : {kKindPat, kKindStf, kKindWqi, kKindPhf, kKindCon}) ShowFileNamePrompt(Box(k));
        // Keeps the focus off the name boxes, since a box that gains it loses its prompt.
        cmdOpen->setFocus();
    }
}

// Both conditions are needed: the property alone would stay true after a setText over the prompt,
// and the text alone could have come from elsewhere.
bool ProjectForm::ShowsPrompt(const QLineEdit* box) {
    // Text typed or set over the prompt ends it.
    return box->property(kPromptProperty).toBool() && FromQ(box->text()) == Str(195);
}

std::string ProjectForm::BoxText(const QLineEdit* box) {
    if (ShowsPrompt(box)) return "";
    const std::string text = FromQ(box->text());
    // Text equal to the prompt counts as no name even without the property, so the prompt's
    // wording cannot be taken for a file name.
    return text == Str(195) ? std::string() : TrimBlanks(text);
}

void ProjectForm::ShowFileNamePrompt(QLineEdit* box) {
    QPalette palette = box->palette();
    // Only an empty box gets the prompt. A box that shows it already is left grey, so a repeated
    // call changes nothing, and a box with a real name is set back to black.
    if (box->text().isEmpty()) {
        palette.setColor(QPalette::Text, QColor(128, 128, 128));
        box->setPalette(palette);
        box->setProperty(kPromptProperty, true);
        box->setText(ToQ(Str(195)));
    } else if (!ShowsPrompt(box)) {
        palette.setColor(QPalette::Text, Qt::black);
        box->setPalette(palette);
    }
}

void ProjectForm::ClearFileNamePrompt(QLineEdit* box) {
    // Without this test a real name would be wiped each time its box gained the focus.
    if (!ShowsPrompt(box)) return;
    QPalette palette = box->palette();
    palette.setColor(QPalette::Text, Qt::black);
    box->setPalette(palette);
    box->setProperty(kPromptProperty, false);
    box->clear();
}

// Installed on the boxes by AddSectionFileRows and AddCommentRow. The prompt goes before
// selectAll, so that it is not selected as if it were a name; on leaving, a box still empty gets
// it back. The event is passed on, so the box handles its focus change as usual.
bool ProjectForm::eventFilter(QObject* watched, QEvent* event) {
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (box && event->type() == QEvent::FocusIn) {
        if (PromptFamily(box)) ClearFileNamePrompt(box);
        box->selectAll();
    } else if (box && event->type() == QEvent::FocusOut && PromptFamily(box)) {
        ShowFileNamePrompt(box);
    }
    return QDialog::eventFilter(watched, event);
}

// Runs on changes made by setText as well as by typing, so also when Form_Load or
// ProjectButton_Click sets a different project name.
void ProjectForm::FileBox_Change() {
    CurDirec->setText(QDir::currentPath());
}

void ProjectForm::cmdOpenType_Click() {
    if (!isVisible() || ModalScript::Unattended()) return;
    // popup returns at once; the choice arrives later in mnuPopOpen_Click. The point is the lower
    // left corner of cmdOpen, so the menu drops below Open and not below the small arrow button.
    mnuPopupFileOpen->popup(cmdOpen->mapToGlobal(QPoint(0, cmdOpen->height())));
    cmdOpen->setFocus();
}

// Only sets the mode; the project is opened by cmdOpen_Click.
void ProjectForm::mnuPopOpen_Click(int index) {
    if (index == 0) {
        SetOriginalMode(true);
        ProjectButton->setVisible(false);
        for (QPushButton* b : PrjButtons) b->setVisible(false);
    } else {
        SetOriginalMode(false);
        ProjectButton->setVisible(true);
        for (QPushButton* b : PrjButtons) b->setVisible(true);
        // The reliability selection has no browse button.
        PrjButtons[4]->setVisible(false);
    }
    OpenMode = index;
    // Both marks are set anew because the click has already toggled the chosen one: choosing the
    // current mode again would otherwise leave it unchecked.
    mnuPopOpen[0]->setChecked(index == 0);
    mnuPopOpen[1]->setChecked(index == 1);
}

void ProjectForm::ProjectButton_Click() {
    CommonDialog& dlg = ComDlg();
    dlg.DialogTitle = Str(1545);
    dlg.FileName = FromQ(FileBox->text());
    dlg.Flags = cdlOFNOverwritePrompt | cdlOFNHideReadOnly;
    dlg.Filter = Str(1546);
    dlg.CancelError = true;
    if (dlg.ShowOpen() == 0 && !dlg.FileTitle.empty()) FileBox->setText(ToQ(StripPath(dlg.FileTitle, true)));
}

void ProjectForm::PrjButtons_Click(int index) {
    // Row 4, the reliability selection, has browse 0 and ends here.
    if (index < 0 || index > 7 || kRowBrowse[index] == 0) return;
    QLineEdit* box = Box(kRowKinds[size_t(index)]);
    // Read through BoxText, so that a box showing the prompt starts the browse with an empty name.
    std::string path = BoxText(box);
    std::string title = path;
    if (!BrowseProjectFile(path, title, kRowBrowse[index], AppObject().Files().Path())) return;
    // Only after a file was chosen: a cancelled browse leaves the prompt standing.
    ClearFileNamePrompt(box);
    // Only the base name is taken: the file is looked for, or created, in the project folder.
    box->setText(ToQ(StripPath(title, true)));
}

void ProjectForm::cmdCancel_Click() {
    reject();
}

void ProjectForm::reject() {
    // The common dialog is shared, and ProjectButton_Click may have left another name in it.
    ComDlg().FileName = AppObject().Files().PROfile;
    SetStatusText(Str(1440), 0);
    if (MDIMain* main = MainWindow()) main->UpdateToolbarState();
    QDialog::reject();
}

void ProjectForm::cmdOpen_Click() {
    ProjectDialogEntries entries;
    entries.openMode = OpenMode;
    for (int32_t k = 0; k < kKindCount; ++k) entries.box[size_t(k)] = BoxText(Box(k));
    entries.comment = FromQ(CommentBox->text());
    // Gives the kind whose name differs from InitialNames where original mode forbids it, or a
    // negative number. On a change the user is told, the name is put back and the dialog closes as
    // cancelled.
    const int32_t changed = FirstChangedName(entries, InitialNames);
    if (changed >= 0) {
        MsgBox(Str(1534), vbExclamation, AppObject().Name);
        RestoreInitialName(changed);
        reject();
        return;
    }
    // A name the open would refuse keeps the dialog open on its box, the name as typed.
    std::string why;
    if (const int32_t refused = ChosenNamesRefusal(entries, why); refused >= 0) {
        MsgBox(why, vbExclamation, AppObject().Name);
        // A disabled box cannot take the focus, as the basic-data and coordinates boxes in either
        // mode.
        if (Box(refused)->isEnabled()) Box(refused)->setFocus();
        return;
    }
    // Closed before anything is read: the open project goes only now, and the network is
    // drawn without the dialog over it.
    entries_ = entries;
    accept();
}

}  // namespace pelmo
