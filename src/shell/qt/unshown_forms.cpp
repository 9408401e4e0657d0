/*
 * Holds a dialog for choosing a filter and two dialogs that ask for the name of a file in the
 * project folder. The name dialogs share SaveNameForm, which lists the matching files and leads
 * the OK button and a double click to the OK_Click() of the derived form. That method checks the
 * name, asks about an existing file and otherwise tries to create the new one. Results leave
 * through the shared DialogFileName and DialogCancelled rather than through the dialog's return
 * code, so callers must look at DialogCancelled before they use the name.
 */
#include "shell/qt/unshown_forms.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "model/app_objects.h"
#include "model/model_state.h"
#include "model/qt/number_rows.h"
#include "model/qt/window_utils.h"
#include "platform/fs.h"
#include "platform/partial_file.h"
#include "platform/qt/qtext.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/save_names.h"

namespace pelmo {

namespace {
// A bare name: no folder part may lead outside the project folder.
// A name that the dialog may create in the project folder, and that Windows would take too
// (its own default "*.bmp" is none).
bool IsBareName(const std::string& name) {
    // A name with a folder part differs from its own bare form: "sub/a.bmp" is not "a.bmp" and is
    // refused.
    return !name.empty() && BareFileName(name) == name && IsWindowsFileName(name);
}

std::string ProjectFolder() {
    // Asked for at every call, so the answer follows the project that is open at that moment.
    return AppObject().Files().Path();
}

bool ExistsInProject(const std::string& name) {
    // The search ignores case: "Plan.bmp" counts as present when the folder holds "PLAN.BMP".
    return !FindFileNoCase(ProjectFolder(), name).empty();
}
}  // namespace

// ---------------------------------------------------------------------------------------

SelectForm::SelectForm(QWidget* parent) : QDialog(parent) {
    setObjectName("SelectForm");
    setWindowTitle("Seachform");
    auto* grid = new QGridLayout(this);
    Plist = new QListWidget(this);
    Plist->setObjectName("Plist");
    Oplist = new QListWidget(this);
    Oplist->setObjectName("Oplist");
    VText = new QLineEdit(this);
    VText->setObjectName("VText");
    AttachKeyFilter(VText, FilterDecimalKey);
    GuardRowNumberBox(VText, Str(709), ValueField::kFilterValue);
    OK = new QPushButton(ToQ(Str(10)), this);
    OK->setObjectName("OK");
    Cancel = new QPushButton(ToQ(Str(3)), this);
    Cancel->setObjectName("Cancel");
    // Row 0 is string 135, row 1 is 136 and row 2 is 137. Plist is left empty here.
    for (int32_t id : {135, 136, 137}) Oplist->addItem(ToQ(Str(id)));
    grid->addWidget(Plist, 0, 0);
    grid->addWidget(Oplist, 0, 1);
    grid->addWidget(VText, 0, 2);
    grid->addWidget(OK, 1, 1);
    grid->addWidget(Cancel, 1, 2);
    connect(OK, &QPushButton::clicked, this, [this] { OK_Click(); });
    connect(Cancel, &QPushButton::clicked, this, [this] { Cancel_Click(); });
}

void SelectForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (Plist->isVisible() && Plist->isEnabled()) Plist->setFocus();
}

// The choices stay readable in the hidden window.
void SelectForm::OK_Click() {
    // hide() ends a modal run without setting a result, so exec() would return the same code as
    // for Cancel; this flag is what tells the two apart.
    DialogCancelled = false;
    hide();
}

void SelectForm::Cancel_Click() {
    reject();
}

void SelectForm::reject() {
    DialogCancelled = true;
    QDialog::reject();
}

// ---------------------------------------------------------------------------------------

SaveNameForm::SaveNameForm(QWidget* parent, const char* name, int32_t captionId, const std::string& pattern)
    : QDialog(parent) {
    setObjectName(name);
    setWindowTitle(ToQ(Str(captionId)));
    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel(ToQ(Str(561)), this);
    Label1->setObjectName("Label1");
    Fname = new QLineEdit(this);
    Fname->setObjectName("Fname");
    File1 = new QListWidget(this);
    File1->setObjectName("File1");
    OK = new QPushButton(ToQ(Str(10)), this);
    OK->setObjectName("OK");
    OK->setDefault(true);
    Cancel = new QPushButton(ToQ(Str(3)), this);
    Cancel->setObjectName("Cancel");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OK);
    buttons->addWidget(Cancel);
    layout->addWidget(Label1);
    layout->addWidget(Fname);
    layout->addWidget(File1, 1);
    layout->addLayout(buttons);
    QDir dir(ToQ(ProjectFolder()));
    QString p = ToQ(pattern);
    // The list is read once, when the dialog is made, and holds files without folders, sorted by
    // name.
    for (const QString& file : dir.entryList({p.toLower(), p.toUpper()}, QDir::Files, QDir::Name))
        File1->addItem(file);
    connect(File1, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { Fname->setText(item->text()); });
    // The name is put into the box first because OK_Click() takes it from there, not from the
    // list.
    connect(File1, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        Fname->setText(item->text());
        OK_Click();
    });
    connect(OK, &QPushButton::clicked, this, [this] { OK_Click(); });
    connect(Cancel, &QPushButton::clicked, this, [this] { Cancel_Click(); });
    CenterFormOnMonitor(this);
}

void SaveNameForm::Cancel_Click() {
    reject();
}

void SaveNameForm::reject() {
    DialogCancelled = true;
    QDialog::reject();
}

void SaveNameForm::Refuse(int32_t stringId, bool focus) {
    MsgBox(Str(stringId), vbExclamation, AppObject().Name);
    // The dialog stays open after the message, ready for another name.
    if (focus && Fname->isVisible()) Fname->setFocus();
}

SaveFileForm::SaveFileForm(QWidget* parent) : SaveNameForm(parent, "SaveFileForm", 560, "*.bmp") {
    Fname->setText("*.bmp");
}

void SaveFileForm::OK_Click() {
    // Stored before the checks, so after a refusal it holds the rejected text.
    DialogFileName = FromQ(Fname->text());
    if (int32_t refusal = CheckBitmapFileName(DialogFileName)) {
        // A name no file can have is refused as a file that cannot be made: not chosen.
        if (refusal == 1530) DialogCancelled = true;
        return Refuse(refusal);
    }
    if (!IsBareName(DialogFileName)) {
        DialogCancelled = true;
        return Refuse(1530);
    }
    if (ExistsInProject(DialogFileName)) {
        // Either answer closes the dialog with accept(); No is reported through DialogCancelled
        // alone. The existing file is not touched here.
        DialogCancelled = MsgBox(Str(1612), vbYesNo + vbExclamation, AppObject().Name) != vbYes;
        accept();
        return;
    }
    DialogCancelled = false;
    // The dialog leaves the new file on disk, empty: only a new one, never a file (nor a
    // link's) that came under the name meanwhile.
    const RegularFile made =
        OpenRegularFile(JoinPath(ProjectFolder(), DialogFileName), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW);
    if (made.fd < 0) {
        // Takes back the false set above, since no file was made.
        DialogCancelled = true;
        return Refuse(1530);
    }
    ::close(made.fd);
    accept();
}

SaveMacroForm::SaveMacroForm(QWidget* parent)
    : SaveNameForm(parent, "SaveMacroForm", 571, "*" + MacroExtension(AppObject().Status)) {
    lblFile = new QLabel(ToQ(MacroExtension(AppObject().Status)), this);
    lblFile->setObjectName("lblFile");
    // Position 2 lies after Label1 (0) and Fname (1), so the extension stands between the name and
    // the list. The cast relies on the base constructor having made a QVBoxLayout.
    static_cast<QVBoxLayout*>(layout())->insertWidget(2, lblFile);
    Fname->clear();
}

void SaveMacroForm::OK_Click() {
    DialogFileName = FromQ(Fname->text());
    // Refusal 1610 is the one that does not send the focus back to the name box.
    if (int32_t refusal = CheckMacroFileName(DialogFileName, AppObject().Status))
        return Refuse(refusal, refusal != 1610);
    if (!IsBareName(DialogFileName)) return Refuse(1520);
    if (ExistsInProject(DialogFileName)) {
        // Cancel returns to the open dialog for another name, unlike No in SaveFileForm, which
        // closes it.
        if (MsgBox(Str(1612), vbOKCancel + vbExclamation, AppObject().Name) == vbOK) {
            DialogCancelled = false;
            accept();
        }
        return;
    }
    // The name must be writable: the test file is made and removed again.
    std::string path = JoinPath(ProjectFolder(), DialogFileName);
    const RegularFile made = OpenRegularFile(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW);
    if (made.fd < 0) {
        // errno must be read before any other call can change it. Where something other than a
        // regular file was found, EEXIST stands in for it.
        const int err = made.notRegular ? EEXIST : errno;
        // These three errors point to the name itself and get the message for a bad name. Others
        // are shown with number and system text, such as "13 Permission denied" on Linux.
        if (err == EINVAL || err == ENAMETOOLONG || err == ENOENT) return Refuse(1520, false);
        MsgBox(Str(1166) + " " + std::to_string(err) + " " + std::strerror(err), vbExclamation,
               AppObject().Name);
        return;
    }
    ::close(made.fd);
    // Unlike SaveFileForm, this dialog is to leave no empty file behind. The stamp of the file
    // just made goes along with the request to remove it.
    const FileStamp stamp = StampOf(path);
    RemoveOwnFile(path, nullptr, &stamp);
    DialogCancelled = false;
    accept();
}

}  // namespace pelmo
