// The project windows on the offscreen platform, answered by ModalScript: File > Open through
// the file dialog and the project dialog, the project dialog's two modes and its name check,
// the save-as dialog with the rename question and a declined overwrite, the recent projects
// in the File menu, and the project summary.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <cstdlib>
#include <filesystem>

#include "files/pro_file.h"
#include "files/project.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "platform/common_dialog.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qt_ui.h"
#include "platform/qt/qtext.h"
#include "platform/ui_port.h"
#include "shell/project_commands.h"
#include "shell/qt/mdi_main.h"
#include "shell/qt/project_form.h"
#include "shell/qt/project_windows.h"
#include "shell/qt/save_as_form.h"
#include "shell/qt/startup_qt.h"
#include "shell/qt/summary_form.h"
#include "shell/shell_state.h"
#include "shell/shell_test_util.h"
#include "support/test_env.h"

using namespace pelmo;
namespace fs = std::filesystem;

namespace {

class ProjectWindowsTest : public test::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        setenv("PELMO_FAST_START", "1", 1);
        Hooks() = ProjectHooks();
        ProjectDialogs() = ProjectWindows();
        ClearRecentFiles();
        ComDlg() = CommonDialog();
        ModalScript::Clear();
        ModalScript::ClearShown();
        CurrentUserName = "BEN";
        dir_ = test::MakeTempDir("win");
        const fs::path town = test::FixturesDir().parent_path().parent_path() / "samples" / "Town";
        for (const auto& e : fs::directory_iterator(town))
            fs::copy_file(e.path(), dir_ / e.path().filename());
    }
    void TearDown() override {
        main_.reset();
        ModalScript::Clear();
        Hooks() = ProjectHooks();
        ProjectDialogs() = ProjectWindows();
        ShellTest::TearDown();
    }
    // The project in clsFiles, as the Open command leaves it before the dialog.
    void NameProject(const std::string& pro) {
        AppObject().Files().SetPath(dir_.string());
        AppObject().Files().PROfile = pro;
        OpenProFile();
    }
    std::string Text(QLineEdit* box) { return FromQ(box->text()); }

    ScopedQtUi ui_;
    std::unique_ptr<MDIMain> main_;
    fs::path dir_;
};

TEST_F(ProjectWindowsTest, FileOpenShowsTheProjectDialogAndListsTheProject) {
    main_ = Main("");
    ASSERT_TRUE(main_);
    InstallProjectWindows();
    main_->ApplyMenuState("mnuFile");
    ModalScript::PushFileName((dir_ / "TOWN.PRO").string());
    ModalScript::Push([](QDialog* d) {
        auto* form = qobject_cast<ProjectForm*>(d);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(FromQ(form->windowTitle()), "Open project");
        EXPECT_EQ(FromQ(form->BasisBox->text()), "TOWN");
        EXPECT_FALSE(form->ProjectButton->isVisible());
        form->cmdOpen_Click();
    });
    main_->Item("mnuFileOpen")->trigger();
    EXPECT_EQ(ModalScript::Pending(), 0);
    EXPECT_EQ(AppObject().Status, 1);
    EXPECT_GT(NodeCount, 0);
    QAction* item = nullptr;
    for (QAction* a : main_->Menu("mnuFile")->actions())
        if (a->objectName() == "mnuFileArray1") item = a;
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(FromQ(item->text()), "&1 " + (dir_ / "TOWN.PRO").string());
    EXPECT_TRUE(main_->Item("mnuFileArray0")->isVisible());
    EXPECT_TRUE(main_->menuBar()->isEnabled());

    // The recent item opens the project again at once, without a dialog.
    ModalScript::ClearShown();
    item->trigger();
    EXPECT_EQ(AppObject().Status, 1);
    EXPECT_TRUE(ModalScript::Shown().empty());
}

TEST_F(ProjectWindowsTest, ProgramStartOpensTheCommandLineProject) {
    main_ = Main((dir_ / "MISSING.PRO").string());
    ASSERT_TRUE(main_);
    EXPECT_EQ(AppObject().Status, 0);
    main_.reset();

    main_ = Main((dir_ / "TOWN.PRO").string());
    ASSERT_TRUE(main_);
    EXPECT_EQ(AppObject().Status, 1);
    EXPECT_TRUE(ModalScript::Shown().empty());
    // "Ready" shows as the project's title; the project heads the recent list.
    EXPECT_EQ(main_->StatusText().rfind("Town: sample network", 0), 0u) << main_->StatusText();
    ASSERT_EQ(RecentFileCount(), 1);
    EXPECT_EQ(RecentFiles()[0], (dir_ / "TOWN.PRO").string());
    EXPECT_TRUE(main_->Item("mnuFileArray0")->isVisible());
    main_->ApplyMenuState("mnuFile");
    EXPECT_TRUE(main_->Item("mnuFileSave")->isEnabled());
    EXPECT_TRUE(main_->Item("mnuFileSaveAs")->isEnabled());
    EXPECT_TRUE(main_->acceptDrops());

    // At the exit the list reaches the registry and is read back at the next start.
    main_->mnuFileExit_Click();
    main_.reset();
    ClearRecentFiles();
    main_ = Main("");
    ASSERT_EQ(RecentFileCount(), 1);
    EXPECT_EQ(AppObject().Status, 0);
}

TEST_F(ProjectWindowsTest, DroppedFileOpensAtOnce) {
    main_ = Main("");
    ASSERT_TRUE(main_);
    InstallProjectWindows();
    EXPECT_TRUE(main_->acceptDrops());
    QMimeData data;
    EXPECT_FALSE(OpenDroppedFile(data));
    data.setUrls({QUrl::fromLocalFile(ToQ((dir_ / "TOWN.PRO").string())),
                  QUrl::fromLocalFile(ToQ((dir_ / "TOWN.XY").string()))});
    EXPECT_TRUE(OpenDroppedFile(data));
    EXPECT_EQ(AppObject().Status, 1);
    EXPECT_TRUE(ModalScript::Shown().empty());
    // Another kind of file: the project is closed and nothing is loaded.
    data.setUrls({QUrl::fromLocalFile(ToQ((dir_ / "TOWN.XY").string()))});
    EXPECT_TRUE(OpenDroppedFile(data));
    EXPECT_EQ(AppObject().Status, 0);
    EXPECT_TRUE(main_->menuBar()->isEnabled());
}

TEST_F(ProjectWindowsTest, ModifiedModeWritesTheNewProjectWithTheNamesShown) {
    test::WriteFileBytes(dir_ / "PART.PRO", ";part\r\nTOWN.BAS\r\nTOWN.XY\r\n");
    NameProject("PART.PRO");
    ProjectForm form;
    ASSERT_TRUE(form.InvokeOpenDialog());
    EXPECT_EQ(form.InitialNames[kKindBas], "TOWN.BAS");
    EXPECT_EQ(form.InitialNames[kKindPat], "");
    EXPECT_FALSE(form.PatternBox->isEnabled());
    EXPECT_EQ(Text(form.CommentBox), "part");

    form.mnuPopOpen_Click(1);
    EXPECT_TRUE(form.mnuPopOpen[1]->isChecked());
    EXPECT_TRUE(form.PatternBox->isEnabled());
    EXPECT_FALSE(form.BasisBox->isEnabled());
    EXPECT_TRUE(form.PrjButtons[0]->isVisibleTo(&form));
    EXPECT_FALSE(form.PrjButtons[4]->isVisibleTo(&form));
    // Empty boxes of the prompt family show the grey prompt, which counts as empty.
    EXPECT_EQ(Text(form.PatternBox), "Enter filename");
    EXPECT_TRUE(ProjectForm::ShowsPrompt(form.PatternBox));
    EXPECT_EQ(ProjectForm::BoxText(form.PatternBox), "");

    form.FileBox->setText("NEWP");
    form.CommentBox->setText("new comment");
    form.PumpBox->setText("TOWN");
    form.cmdOpen_Click();
    EXPECT_EQ(AppObject().Status, 1);
    EXPECT_EQ(AppObject().Files().PROfile, "NEWP.PRO");
    EXPECT_EQ(test::ReadFileBytes(dir_ / "NEWP.PRO"),
              "; new comment\r\nTOWN.BAS\r\n\r\n\r\n\r\n\r\nTOWN.XY\r\nTOWN.PHF\r\n\r\n");
    EXPECT_FALSE(fs::exists(dir_ / "Enter filename.PAT"));
    // The comment read before stays the project's title.
    EXPECT_EQ(ProjectTitle.Trimmed(), "part");
}

TEST_F(ProjectWindowsTest, EditedNameBackInOriginalModeIsRefused) {
    NameProject("TOWN.PRO");
    ProjectForm form;
    ASSERT_TRUE(form.InvokeOpenDialog());
    form.mnuPopOpen_Click(1);
    form.ReliabilityBox->setText("OTHER");
    form.PatternBox->setText("CHANGED");
    form.mnuPopOpen_Click(0);
    // The patterns box is back; the reliability box keeps what was typed.
    EXPECT_EQ(Text(form.PatternBox), "TOWN");
    EXPECT_EQ(Text(form.ReliabilityBox), "OTHER");
    ModalScript::PushMsgBoxAnswer(vbOK);
    form.cmdOpen_Click();
    ASSERT_FALSE(ModalScript::Shown().empty());
    EXPECT_EQ(Text(form.ReliabilityBox), "TOWN");
    EXPECT_EQ(AppObject().Status, 0);
    EXPECT_FALSE(fs::exists(dir_ / "OTHER.BRK"));
}

TEST_F(ProjectWindowsTest, SaveAsDialogRenamesWithTheProjectAndSaves) {
    InstallProjectWindows();
    OpenGivenFile((dir_ / "TOWN.PRO").string());
    ASSERT_EQ(AppObject().Status, 1);
    const fs::path target = test::MakeTempDir("saveas");
    ProjectOutForm form;
    EXPECT_EQ(FromQ(form.windowTitle()), "Save project");
    EXPECT_EQ(Text(form.BasisBox), "TOWN");
    EXPECT_EQ(form.ReliabilityBox->isVisibleTo(&form), BrkFileLoaded);
    form.CurDirec->setText(ToQ(target.string()));
    form.ProjectBox->setText("CITY");
    ModalScript::PushMsgBoxAnswer(vbYes);
    form.ProjectBox_Validate();
    EXPECT_EQ(Text(form.BasisBox), "CITY");
    EXPECT_EQ(Text(form.CoordBox), "CITY");
    form.OK_Click();
    EXPECT_TRUE(form.Saved());
    EXPECT_FALSE(form.Cancelled);
    EXPECT_TRUE(fs::exists(target / "CITY.PRO"));
    EXPECT_TRUE(fs::exists(target / "CITY.BAS"));
    EXPECT_EQ(AppObject().Files().PROfile, "CITY.PRO");
}

TEST_F(ProjectWindowsTest, DeclinedOverwriteInTheSaveQuestionAsksAgain) {
    InstallProjectWindows();
    OpenGivenFile((dir_ / "TOWN.PRO").string());
    ASSERT_EQ(AppObject().Status, 1);
    const std::string bas = test::ReadFileBytes(dir_ / "TOWN.BAS");
    ProjectModified = true;
    ModalScript::PushMsgBoxAnswer(vbYes);
    ModalScript::Push([](QDialog* d) {
        auto* form = qobject_cast<ProjectOutForm*>(d);
        ASSERT_NE(form, nullptr);
        form->OK_Click();  // the overwrite question: No
        EXPECT_FALSE(form->Saved());
        form->Cancel_Click();
    });
    ModalScript::PushMsgBoxAnswer(vbNo);
    ModalScript::PushMsgBoxAnswer(vbNo);
    EXPECT_EQ(AskSaveChanges(true), vbNo);
    EXPECT_EQ(ModalScript::Pending(), 0);
    EXPECT_EQ(AppObject().Files().PROfile, "TOWN.PRO");
    EXPECT_EQ(AppObject().Files().Path(), dir_.string() + "/");
    EXPECT_EQ(test::ReadFileBytes(dir_ / "TOWN.BAS"), bas);
    EXPECT_FALSE(ProjectModified);
}

TEST_F(ProjectWindowsTest, SummaryShowsCountsAndRefusesANinthLine) {
    AppObject().Status = 1;
    TitleLines(1) = "Town";
    TitleLines(2) = "sample";
    JunctionCount = 4;
    TankCount = 1;
    LinkCount = 7;
    PumpCount = 1;
    ValveCount = 2;
    DefaultPressureThreshold = 20;
    TitleForm form;
    EXPECT_EQ(FromQ(form.txtDescription->toPlainText()), "Town\nsample");
    EXPECT_EQ(FromQ(form.txtNumElements[2]->text()), "4");
    EXPECT_EQ(FromQ(form.chkPressTHold->text()), "Pressure Threshold Activated (20.0)");
    EXPECT_TRUE(form.chkPressTHold->isChecked());
    form.txtDescription->setPlainText("1\n2\n3\n4\n5\n6\n7\n8\n9");
    ModalScript::PushMsgBoxAnswer(vbOK);
    form.OK_Click();
    EXPECT_FALSE(ProjectModified);
    form.txtDescription->setPlainText("New title\nsecond");
    form.OK_Click();
    EXPECT_TRUE(ProjectModified);
    EXPECT_EQ(TitleLines(1).Trimmed(), "New title");
    EXPECT_EQ(TitleLines(3).Trimmed(), "");
    DefaultPressureThreshold = 0;
}

}  // namespace
