/*
 * Runs the modal save-as dialog for the open project. The constructor builds the rows and
 * Form_Load() fills them from CurrentSaveAsEntries(); from then on the widgets themselves hold the
 * state. OK lets ProjectBox_Validate() rewrite the section names first, gathers the boxes with
 * Entries() and hands them to SaveProjectAs(). Just a completed save closes the window with
 * accept(), while a refusal or failure leaves it open for another try. The caller learns the
 * outcome from Saved() once Show() returns.
 */
#include "shell/qt/save_as_form.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <tuple>

#include "files/file_paths.h"
#include "model/app_objects.h"
#include "model/qt/window_utils.h"
#include "model/system_helpers.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qtext.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/qt/project_widgets.h"

namespace pelmo {

ProjectOutForm::ProjectOutForm(QWidget* parent) : QDialog(parent) {
    setObjectName("ProjectOutForm");
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    CurDirec = NewFolderBox(this);
    cmdChangeDir = new QPushButton("...", this);
    cmdChangeDir->setObjectName("cmdChangeDir");
    ProjectBox = new QLineEdit(this);
    ProjectBox->setObjectName("ProjectBox");
    top->addWidget(new QLabel(ToQ(Str(487)), this), 0, 0);
    top->addWidget(CurDirec, 0, 1, 1, 2);
    top->addWidget(cmdChangeDir, 0, 3);
    auto* proLabel = new QLabel(ToQ(Str(493)), this);
    proLabel->setBuddy(ProjectBox);
    top->addWidget(proLabel, 1, 0);
    top->addWidget(ProjectBox, 1, 1);
    top->addWidget(new QLabel(".PRO", this), 1, 2);
    layout->addLayout(top);

    // Without browse buttons the returned array is of no use and is dropped. ProjectBox must exist
    // by now, and the rows must stand before Form_Load(), which goes through Box() for every kind.
    AddSectionFileRows(this, layout, ProjectBox, false);

    CommentBox = AddCommentRow(this, layout);

    std::tie(OK, Cancel) = AddOkCancelRow(this, layout, "OK", "Cancel");

    connect(cmdChangeDir, &QPushButton::clicked, this, [this] { cmdChangeDir_Click(); });
    // The question whether the other names follow the project's is asked at OK, not when the
    // focus leaves the box: a box popping up there took the keys typed next.
    connect(OK, &QPushButton::clicked, this, [this] { OK_Click(); });
    connect(Cancel, &QPushButton::clicked, this, [this] { Cancel_Click(); });
    Form_Load();
}

void ProjectOutForm::SetCaptions() {
    setWindowTitle(ToQ(Str(500)));
    SetRowCaptions();
    OK->setText(ToQ(Str(10)));
    Cancel->setText(ToQ(Str(3)));
}

void ProjectOutForm::Form_Load() {
    CenterFormOnMonitor(this);
    SetCaptions();
    const SaveAsEntries e = CurrentSaveAsEntries();
    CurDirec->setText(ToQ(AppObject().Files().Path()));
    for (int32_t k = 0; k < kKindCount; ++k) {
        Box(k)->setText(ToQ(e.box[size_t(k)]));
        // A hidden box still gets its text, and Entries() reads it back like the visible ones.
        Box(k)->setVisible(SaveAsBoxVisible(k));
    }
    CommentBox->setText(ToQ(e.comment));
}

int ProjectOutForm::Show() {
    return ExecModal(this);
}

SaveAsEntries ProjectOutForm::Entries() const {
    SaveAsEntries e;
    // The folder box doubles as the store of the chosen folder: what it shows is where the save
    // goes.
    e.folder = FromQ(CurDirec->text());
    for (int32_t k = 0; k < kKindCount; ++k) e.box[size_t(k)] = FromQ(Box(k)->text());
    e.comment = FromQ(CommentBox->text());
    return e;
}

bool ProjectOutForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn)
        if (auto* box = qobject_cast<QLineEdit*>(watched)) box->selectAll();
    return QDialog::eventFilter(watched, event);
}

void ProjectOutForm::cmdChangeDir_Click() {
    // Each browse starts from the project's folder, not from the one now shown.
    const std::string folder = BrowseForFolder(Str(1982), AppObject().Files().Path());
    if (!folder.empty()) CurDirec->setText(ToQ(folder));
}

void ProjectOutForm::ProjectBox_Validate() {
    // Asked once for a project name: a second OK after a refusal does not ask again.
    const QString name = ProjectBox->text();
    // Just the last name is remembered: A, then B, then A again, with an OK after each, passes
    // this test three times. A null QString equals an empty one, so an empty name at the first OK
    // returns here.
    if (name == askedFor_) return;
    askedFor_ = name;
    SaveAsEntries e = Entries();
    RenameWithProject(e);
    // The loop stops before kKindPro, so the project name as typed is not written over.
    for (int32_t k = 0; k < kKindPro; ++k) Box(k)->setText(ToQ(e.box[size_t(k)]));
}

void ProjectOutForm::OK_Click() {
    Cancelled = false;
    ProjectBox_Validate();
    int32_t refused = -1;
    // The boxes are read after the validation, which may have changed them.
    switch (SaveProjectAs(Entries(), &refused)) {
        case SaveAsResult::kSaved:
            saved_ = true;
            accept();
            return;
        case SaveAsResult::kRefused:
            // A hidden box cannot take the focus, and refused stays -1 unless the save names a
            // box.
            if (refused >= 0 && Box(refused)->isVisible()) Box(refused)->setFocus();
            return;
        default:
            // Declined or failed: the dialog stays open with the project as it was.
            return;
    }
}

void ProjectOutForm::Cancel_Click() {
    reject();
}

void ProjectOutForm::reject() {
    Cancelled = true;
    SetStatusText(Str(1440), 0);
    QDialog::reject();
}

}  // namespace pelmo
