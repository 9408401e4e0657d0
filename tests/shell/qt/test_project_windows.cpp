// The project windows on the offscreen platform, answered by ModalScript: File > Open through
// the file dialog and the project dialog, the project dialog's two modes and its name check,
// the save-as dialog with the rename question and a declined overwrite, the recent projects
// in the File menu, and the project summary.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <cstdlib>
#include <filesystem>

#include "app/app_windows.h"
#include "calc/results_engine_util.h"
#include "files/model_clip.h"
#include "files/model_text.h"
#include "files/pro_file.h"
#include "files/project.h"
#include "files/project_settings.h"
#include "map/qt/map_dialogs.h"
#include "model/app_objects.h"
#include "model/local_cfg.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "platform/clipboard.h"
#include "platform/common_dialog.h"
#include "platform/profile.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qt_ui.h"
#include "platform/qt/qtext.h"
#include "platform/ui_port.h"
#include "shell/main_logic.h"
#include "shell/project_commands.h"
#include "shell/qt/mdi_main.h"
#include "shell/qt/project_form.h"
#include "shell/qt/project_windows.h"
#include "shell/qt/project_windows_test.h"
#include "shell/qt/save_as_form.h"
#include "shell/qt/startup_qt.h"
#include "shell/qt/summary_form.h"
#include "shell/shell_state.h"
#include "shell/shell_test_util.h"
#include "support/test_env.h"
#include "support/workbench_test.h"

using namespace pelmo;
namespace fs = std::filesystem;

namespace {

using test::ProjectWindowsTest;

// Opens a project for its map, adds a plain second window and cascades the two, then measures both
// against the MDI viewport. Without the second window the step down and to the right could not be
// seen.
TEST_F(ProjectWindowsTest, CascadeKeepsTheMapWindowsUsableAndStepsThemDown) {
    StartOn(dir_ / "TOWN.PRO");
    QMdiArea* area = main_->MdiArea();
    ASSERT_EQ(area->subWindowList().size(), 1);
    QMdiSubWindow* map = area->subWindowList().front();
    QMdiSubWindow* other = area->addSubWindow(new QLabel("other"));
    other->show();
    Choose("mnuWindow", "mnuWindowCascade");
    // Measured after the cascade, so the bounds are those of the area as it stands then. The
    // product is taken before the integer division: a room 901 wide asks for at least 1802 / 3 =
    // 600.
    const QSize room = area->viewport()->size();
    for (QMdiSubWindow* sub : {map, other}) {
        EXPECT_GE(sub->width(), room.width() * 2 / 3);
        EXPECT_GE(sub->height(), room.height() * 2 / 3);
        EXPECT_TRUE(area->viewport()->rect().contains(sub->geometry())) << FromQ(sub->windowTitle());
    }
    EXPECT_EQ(map->pos(), QPoint(0, 0));
    EXPECT_GT(other->y(), map->y());
    EXPECT_GT(other->x(), map->x());
}

// Drives File > Open from the menu item to the loaded network. The file name and the project
// dialog's step are queued before the trigger, because the modal dialogs run inside that call and
// there is no later moment to answer them.
TEST_F(ProjectWindowsTest, FileOpenShowsTheProjectDialogAndListsTheProject) {
    main_ = StartWorkbench("");
    ASSERT_TRUE(main_);
    InstallProjectWindows();
    // A disabled action ignores trigger(), so the File menu's state is applied before the item is
    // set off.
    main_->ApplyMenuState("mnuFile");
    ModalScript::PushFileName((dir_ / "TOWN.PRO").string());
    ModalScript::Push([](QDialog* d) {
        // The cast gives null for another kind of dialog. A failed ASSERT leaves only this step,
        // not the test around it, so the checks after the trigger still run.
        auto* form = qobject_cast<ProjectForm*>(d);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(FromQ(form->windowTitle()), "Open project");
        EXPECT_EQ(FromQ(form->BasisBox->text()), "TOWN");
        EXPECT_FALSE(form->ProjectButton->isVisible());
        form->cmdOpen_Click();
    });
    main_->Item("mnuFileOpen")->trigger();
    // Nothing pending shows that both the file dialog and the project dialog really came up and
    // took their steps. Otherwise a dialog left out would pass unnoticed.
    EXPECT_EQ(ModalScript::Pending(), 0);
    // In these tests Status is 0 with nothing open, 1 with a project's input open and 2 with
    // calculation results open.
    EXPECT_EQ(AppObject().Status, 1);
    EXPECT_GT(NodeCount, 0);
    QAction* item = nullptr;
    // The entry is looked for among the menu's own actions, which shows that it hangs in the File
    // menu and not merely that an action of that name exists.
    for (QAction* a : main_->Menu("mnuFile")->actions())
        if (a->objectName() == "mnuFileArray1") item = a;
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(FromQ(item->text()), "&1 " + (dir_ / "TOWN.PRO").string());
    EXPECT_TRUE(main_->Item("mnuFileArray0")->isVisible());
    EXPECT_TRUE(main_->menuBar()->isEnabled());

    // The recent item, enabled in the opened menu, opens the project again at once, without
    // a dialog.
    ModalScript::ClearShown();
    Choose("mnuFile", "mnuFileArray1");
    EXPECT_EQ(AppObject().Status, 1);
    EXPECT_TRUE(ModalScript::Shown().empty());
}

// Breaks one pipe of the sample before the program starts, opens the project through the menu and
// checks where the log window stands when the opening is over.
TEST_F(ProjectWindowsTest, AnOpenWithInputErrorsShowsTheLogInFrontOfTheMap) {
    // A pipe to a node the file does not have: told, let pass (Yes), and logged.
    std::string bas = test::ReadFileBytes(dir_ / "TOWN.BAS");
    // The text replaced is 11 characters long and so is the new one. If the sample no longer held
    // this pipe, find would give npos and replace would throw, so the test cannot go on with an
    // undamaged file.
    bas.replace(bas.find("P03 J03 J04"), 11, "P03 J03 J99");
    test::WriteFileBytes(dir_ / "TOWN.BAS", bas);
    main_ = StartWorkbench("");
    ASSERT_TRUE(main_);
    main_->resize(1000, 700);
    // A child window counts as visible only when its parents are, so the main window has to be
    // shown for the check on the log's visibility below.
    main_->show();
    ModalScript::PushFileName((dir_ / "TOWN.PRO").string());
    ModalScript::Push(ProjectDialog());
    ModalScript::PushMsgBoxAnswer(vbYes);
    Choose("mnuFile", "mnuFileOpen");
    EXPECT_EQ(ModalScript::Pending(), 0);
    ASSERT_EQ(AppObject().Status, 1);
    // Events still queued after the opening, such as activations and layouts, are delivered before
    // the windows are looked at.
    QCoreApplication::processEvents();
    // The log is the active window, above the map, and shows whole.
    QMdiSubWindow* active = main_->MdiArea()->activeSubWindow();
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(FromQ(active->windowTitle()), "Logbook errors");
    const QList<QMdiSubWindow*> stack = main_->MdiArea()->subWindowList(QMdiArea::StackingOrder);
    ASSERT_GE(stack.size(), 2);
    // StackingOrder lists the windows from the bottom up, so the last one is in front.
    EXPECT_EQ(stack.back(), active);
    EXPECT_TRUE(active->isVisible());
    auto* text = active->findChild<QPlainTextEdit*>("rtbReport");
    ASSERT_NE(text, nullptr);
    // The log has to name the node that was not found, which ties it to the damaged line and not
    // to some other message.
    EXPECT_NE(FromQ(text->toPlainText()).find("J99"), std::string::npos);
}

// Starts the program three times: with a project that does not exist, with a good one, and with
// none, the last to see what the second start left behind.
TEST_F(ProjectWindowsTest, ProgramStartOpensTheCommandLineProject) {
    main_ = StartWorkbench((dir_ / "MISSING.PRO").string());
    ASSERT_TRUE(main_);
    EXPECT_EQ(AppObject().Status, 0);
    // The first window has to be gone before the next start. A plain assignment would destroy it
    // only after the second one had been built, with two workbenches on the same global state
    // meanwhile.
    main_.reset();

    main_ = StartWorkbench((dir_ / "TOWN.PRO").string());
    ASSERT_TRUE(main_);
    EXPECT_EQ(AppObject().Status, 1);
    EXPECT_TRUE(ModalScript::Shown().empty());
    // "Ready" shows as the project's title; the project heads the recent list.
    EXPECT_EQ(main_->StatusText().rfind("Town: sample network", 0), 0u) << main_->StatusText();
    // One entry, and that the good project: the missing file is not on the list.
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
    // The list in memory is emptied between the two runs, so the entry found after the next start
    // can only have been read back from where the exit stored it.
    ClearRecentFiles();
    main_ = StartWorkbench("");
    ASSERT_EQ(RecentFileCount(), 1);
    EXPECT_EQ(AppObject().Status, 0);
}

// A recent project whose file has been deleted: chosen, it is told and its entry alone goes;
// the open project stays open and keeps its entry.
TEST_F(ProjectWindowsTest, ARecentProjectThatIsGoneLeavesTheListButForItself) {
    // A second copy of the sample gives two projects with the same file name in different folders,
    // so the list has to tell them apart by their full paths.
    const fs::path other = SampleCopy("gone");
    StartOn(other / "TOWN.PRO");
    OpenThroughMenu(dir_ / "TOWN.PRO");
    ASSERT_EQ(AppObject().Status, 1);
    // The list runs from the latest opened to the earliest, so the project of dir_, opened second,
    // comes first.
    const std::vector<std::string> both = {(dir_ / "TOWN.PRO").string(), (other / "TOWN.PRO").string()};
    ASSERT_EQ(RecentFiles(), both);
    // Deleted only after both projects have been opened, so that its entry is already on the list.
    fs::remove(other / "TOWN.PRO");
    AnswerMessage(vbOK);
    // Entries count from 1: mnuFileArray1 is the open project, mnuFileArray2 the one just deleted.
    Choose("mnuFile", "mnuFileArray2");
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0],
              "File " + both[1] + " no longer exists; it has been taken off the list of recent projects.");
    EXPECT_EQ(RecentFiles(), std::vector<std::string>{both[0]});
    EXPECT_EQ(AppObject().Status, 1);
    // Path() ends with its separator, so path and name joined give the full name as the list holds
    // it.
    EXPECT_EQ(AppObject().Files().Path() + AppObject().Files().PROfile, both[0]);
    // The signal Qt sends before a menu drops down is sent by hand, so that the items are brought
    // up to date as they would be for a user.
    emit main_->Menu("mnuFile")->aboutToShow();
    std::vector<std::string> listed;
    // Gathers the texts of the visible recent entries. mnuFileArray0 shows together with them but
    // carries no file, so it is passed over; an entry that was hidden rather than removed is not
    // counted.
    for (QAction* a : main_->Menu("mnuFile")->actions())
        if (a->isVisible() && a->objectName().startsWith("mnuFileArray") &&
            a->objectName() != "mnuFileArray0")
            listed.push_back(FromQ(a->text()));
    // The remaining project keeps the number 1.
    EXPECT_EQ(listed, std::vector<std::string>{"&1 " + both[0]});
}

// Calls the drop handler directly with made-up mime data: first nothing, then a project with a
// second file, then a file that is no project.
TEST_F(ProjectWindowsTest, DroppedFileOpensAtOnce) {
    main_ = StartWorkbench("");
    ASSERT_TRUE(main_);
    InstallProjectWindows();
    EXPECT_TRUE(main_->acceptDrops());
    QMimeData data;
    // Data without a file is turned down, which is what the false result means.
    EXPECT_FALSE(OpenDroppedFile(data));
    // Two files are dropped together and the project comes first. TOWN.XY alone brings Status down
    // to 0 below, so Status 1 here shows that the second file was not opened after the first.
    data.setUrls({QUrl::fromLocalFile(ToQ((dir_ / "TOWN.PRO").string())),
                  QUrl::fromLocalFile(ToQ((dir_ / "TOWN.XY").string()))});
    EXPECT_TRUE(OpenDroppedFile(data));
    EXPECT_EQ(AppObject().Status, 1);
    EXPECT_TRUE(ModalScript::Shown().empty());
    // Another kind of file: the project is closed and nothing is loaded.
    data.setUrls({QUrl::fromLocalFile(ToQ((dir_ / "TOWN.XY").string()))});
    // The result tells that a file was taken, not that a project was loaded: it is true here
    // although Status ends at 0.
    EXPECT_TRUE(OpenDroppedFile(data));
    EXPECT_EQ(AppObject().Status, 0);
    // The menu bar has to be usable again also after a drop that loads nothing.
    EXPECT_TRUE(main_->menuBar()->isEnabled());
}

// Works the dialog as a plain object, without showing it: reads a project with only two section
// files, switches to the mode for a changed project, fills in names and passes the result on to
// the opening.
TEST_F(ProjectWindowsTest, ModifiedModeWritesTheNewProjectWithTheNamesShown) {
    test::WriteFileBytes(dir_ / "PART.PRO", ";part\r\nTOWN.BAS\r\nTOWN.XY\r\n");
    NameProject("PART.PRO");
    ProjectForm form;
    ASSERT_TRUE(form.InvokeOpenDialog());
    // Names are held by kind and with their extension, while the boxes show them without it. A
    // kind the project does not name has an empty string, and its box stays disabled in the first
    // mode.
    EXPECT_EQ(form.InitialNames[kKindBas], "TOWN.BAS");
    EXPECT_EQ(form.InitialNames[kKindPat], "");
    EXPECT_FALSE(form.PatternBox->isEnabled());
    EXPECT_EQ(Text(form.CommentBox), "part");

    // Item 1 switches to the modified mode and item 0 goes back to the original one. In the
    // modified mode a file the project lacks can be named, while the basic data file is fixed.
    form.mnuPopOpen_Click(1);
    EXPECT_TRUE(form.mnuPopOpen[1]->isChecked());
    EXPECT_TRUE(form.PatternBox->isEnabled());
    EXPECT_FALSE(form.BasisBox->isEnabled());
    // The form is never shown, so isVisible would be false throughout. isVisibleTo asks whether
    // the button would show if the form did.
    EXPECT_TRUE(form.PrjButtons[0]->isVisibleTo(&form));
    EXPECT_FALSE(form.PrjButtons[4]->isVisibleTo(&form));
    // Empty boxes of the prompt family show the grey prompt, which counts as empty.
    EXPECT_EQ(Text(form.PatternBox), "Enter filename");
    EXPECT_TRUE(ProjectForm::ShowsPrompt(form.PatternBox));
    // Text gives what the box displays, prompt included; BoxText gives the name meant. Code that
    // builds file names has to use the second, or the prompt would become a name.
    EXPECT_EQ(ProjectForm::BoxText(form.PatternBox), "");

    form.FileBox->setText("NEWP");
    form.CommentBox->setText("new comment");
    // Only the base name goes in. The extension of the kind is added on the way to the project
    // file, so TOWN becomes TOWN.PHF there.
    form.PumpBox->setText("TOWN");
    form.cmdOpen_Click();
    // The dialog closes with what it holds; File > Open reads that.
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.Entries().openMode, 1);
    // With no File > Open running around the dialog, the test itself takes the next step that
    // command would take with the entries.
    OpenChosenFiles(form.Entries());
    EXPECT_EQ(AppObject().Status, 1);
    EXPECT_EQ(AppObject().Files().PROfile, "NEWP.PRO");
    // After the comment come eight lines in the order of the dialog's rows, blank for a file not
    // named: TOWN.BAS, then four blanks for patterns, controls, water quality and reliability,
    // then TOWN.XY, TOWN.PHF and a blank for the polylines.
    EXPECT_EQ(test::ReadFileBytes(dir_ / "NEWP.PRO"),
              "; new comment\r\nTOWN.BAS\r\n\r\n\r\n\r\n\r\nTOWN.XY\r\nTOWN.PHF\r\n\r\n");
    // The grey prompt was still in the patterns box when the dialog was accepted, and must not
    // have been taken for a file name.
    EXPECT_FALSE(fs::exists(dir_ / "Enter filename.PAT"));
    // The comment read before stays the project's title.
    EXPECT_EQ(ProjectTitle.Trimmed(), "part");
}

// Changes two boxes in the modified mode and returns to the original mode, where the names have to
// be those of the project file. What the return does not put right, the check at Open has to
// catch.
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
    // The answer is queued before the click, because the message comes up inside cmdOpen_Click.
    ModalScript::PushMsgBoxAnswer(vbOK);
    form.cmdOpen_Click();
    ASSERT_FALSE(ModalScript::Shown().empty());
    // The refusal puts the project's own name back, so a second try starts from a valid dialog.
    // Nothing has been opened and no file was made under the typed name.
    EXPECT_EQ(Text(form.ReliabilityBox), "TOWN");
    EXPECT_EQ(AppObject().Status, 0);
    EXPECT_FALSE(fs::exists(dir_ / "OTHER.BRK"));
}

// Uses the form without showing it. The project opened before supplies the names the form starts
// with, so the opening has to come first.
TEST_F(ProjectWindowsTest, SaveAsDialogRenamesWithTheProjectAndSaves) {
    InstallProjectWindows();
    OpenGivenFile((dir_ / "TOWN.PRO").string());
    ASSERT_EQ(AppObject().Status, 1);
    const fs::path target = test::MakeTempDir("saveas");
    ProjectOutForm form;
    EXPECT_EQ(FromQ(form.windowTitle()), "Save project");
    EXPECT_EQ(Text(form.BasisBox), "TOWN");
    // The reliability row is offered only when such a file was loaded with the project.
    EXPECT_EQ(form.ReliabilityBox->isVisibleTo(&form), BrkFileLoaded);
    form.CurDirec->setText(ToQ(target.string()));
    form.ProjectBox->setText("CITY");
    ModalScript::PushMsgBoxAnswer(vbYes);
    // Setting the text by code does not ask about the other names; this call does. With Yes, the
    // boxes equal to the old project name TOWN become CITY.
    form.ProjectBox_Validate();
    EXPECT_EQ(Text(form.BasisBox), "CITY");
    EXPECT_EQ(Text(form.CoordBox), "CITY");
    // Only the question about the names had an answer queued, so the saving itself has to go
    // through without another one.
    form.OK_Click();
    EXPECT_TRUE(form.Saved());
    EXPECT_FALSE(form.Cancelled);
    EXPECT_TRUE(fs::exists(target / "CITY.PRO"));
    EXPECT_TRUE(fs::exists(target / "CITY.BAS"));
    // After the save the open project is the new one, so a later Save goes to CITY and no longer
    // to TOWN.
    EXPECT_EQ(AppObject().Files().PROfile, "CITY.PRO");
}

// Typing the project's new name and going on to the next box asks nothing: the keys typed
// there stay there. OK asks whether the names follow, and saves under them.
TEST_F(ProjectWindowsTest, SaveAsAsksAtOkWhetherTheNamesFollowAndLosesNoTypedKey) {
    // The save goes through the real menu command and the boxes are filled key by key, because
    // setText would pass by the handling of keys that this test is about.
    main_ = StartWorkbench("");
    ASSERT_TRUE(main_);
    main_->show();
    // A press and its release are sent straight to the widget and handled before sendEvent
    // returns. No window system takes part, so the focus has to be moved by hand where a Tab would
    // move it.
    auto key = [](QWidget* w, int code, const QString& text) {
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
        QApplication::sendEvent(w, &release);
    };
    auto type = [&key](QWidget* w, const std::string& text) {
        for (char c : text) key(w, c, QString(QChar::fromLatin1(c)));
    };
    // Runs once for each answer. With No the project becomes NOFIX but its section files stay
    // TOWN; with Yes both become ANYFIX.
    for (int32_t answer : {vbNo, vbYes}) {
        OpenThroughMenu(dir_ / "TOWN.PRO");
        ASSERT_EQ(AppObject().Status, 1);
        messages_.clear();
        const fs::path target = test::MakeTempDir(answer == vbYes ? "typed-yes" : "typed-no");
        std::vector<std::string> boxes;
        // The step captures locals by reference, which holds because it runs inside the menu
        // choice below, while they are still alive.
        ModalScript::Push([&, answer](QDialog* d) {
            auto* form = qobject_cast<ProjectOutForm*>(d);
            ASSERT_NE(form, nullptr);
            // The count is taken inside the dialog and compared with itself later, so that
            // whatever was shown up to this point plays no part.
            const std::size_t shownBefore = ModalScript::Shown().size();
            form->CurDirec->setText(ToQ(target.string()));
            form->ProjectBox->setFocus();
            form->ProjectBox->selectAll();
            type(form->ProjectBox, answer == vbYes ? "ANYFIX" : "NOFIX");
            key(form->ProjectBox, Qt::Key_Tab, "\t");
            form->PatternBox->setFocus();  // where the Tab leads, on a screen, its text selected
            form->PatternBox->selectAll();
            type(form->PatternBox, "NIGHT");
            EXPECT_EQ(ModalScript::Shown().size(), shownBefore);  // nothing asked yet
            EXPECT_EQ(Text(form->PatternBox), "NIGHT");
            // Queued only after the typing has been checked, so the answer belongs to the question
            // asked by OK.
            AnswerMessage(answer);
            form->OK_Click();
            // The boxes are read after OK, when the answer has been applied, and compared once the
            // menu command is over.
            for (QLineEdit* box : {form->BasisBox, form->PatternBox, form->CoordBox})
                boxes.push_back(Text(box));
        });
        Choose("mnuFile", "mnuFileSaveAs");
        EXPECT_EQ(ModalScript::Pending(), 0);
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_EQ(messages_[0],
                  "Would you like to change all file names equal to the original project name into the new "
                  "project name?");
        const std::string base = answer == vbYes ? "ANYFIX" : "TOWN";
        // NIGHT stays in both runs: only boxes still equal to the original project name follow,
        // and the patterns box no longer was.
        EXPECT_EQ(boxes, (std::vector<std::string>{base, "NIGHT", base}));
        const std::string pro = answer == vbYes ? "ANYFIX" : "NOFIX";
        EXPECT_EQ(AppObject().Files().PROfile, pro + ".PRO");
        EXPECT_TRUE(fs::exists(target / (pro + ".PRO")));
        EXPECT_TRUE(fs::exists(target / "NIGHT.PAT"));
        EXPECT_TRUE(fs::exists(target / (base + ".BAS")));
    }
}

// Checks the way back from a save that was not made: Yes to saving leads to the dialog, the
// overwrite is declined, the dialog is cancelled and the save question returns, this time answered
// No.
TEST_F(ProjectWindowsTest, DeclinedOverwriteInTheSaveQuestionAsksAgain) {
    InstallProjectWindows();
    OpenGivenFile((dir_ / "TOWN.PRO").string());
    ASSERT_EQ(AppObject().Status, 1);
    // The bytes before the attempt, to show at the end that the declined overwrite touched
    // nothing.
    const std::string bas = test::ReadFileBytes(dir_ / "TOWN.BAS");
    // Without the mark there would be no changes to ask about.
    ProjectModified = true;
    ModalScript::PushMsgBoxAnswer(vbYes);
    ModalScript::Push([](QDialog* d) {
        auto* form = qobject_cast<ProjectOutForm*>(d);
        ASSERT_NE(form, nullptr);
        form->OK_Click();  // the overwrite question: No
        EXPECT_FALSE(form->Saved());
        form->Cancel_Click();
    });
    // The first No declines the overwrite asked by OK_Click inside the dialog; the second answers
    // the save question when it is asked again. Both follow the first Yes in the queue, so their
    // order matters.
    ModalScript::PushMsgBoxAnswer(vbNo);
    ModalScript::PushMsgBoxAnswer(vbNo);
    EXPECT_EQ(AskSaveChanges(true), vbNo);
    EXPECT_EQ(ModalScript::Pending(), 0);
    // The names put forward in the dialog must not have reached the open project, nor its folder.
    EXPECT_EQ(AppObject().Files().PROfile, "TOWN.PRO");
    EXPECT_EQ(AppObject().Files().Path(), dir_.string() + "/");
    EXPECT_EQ(test::ReadFileBytes(dir_ / "TOWN.BAS"), bas);
    // Answering No here gives the changes up, so the mark is cleared and the question is not asked
    // a third time.
    EXPECT_FALSE(ProjectModified);
}

// Fills the global model by hand instead of opening a project, then checks both directions: from
// the model into the form and, at OK, from the form back.
TEST_F(ProjectWindowsTest, SummaryShowsCountsAndRefusesANinthLine) {
    AppObject().Status = 1;
    TitleLines(1) = "Town";
    TitleLines(2) = "sample";
    JunctionCount = 4;
    TankCount = 1;
    LinkCount = 7;
    PumpCount = 1;
    ValveCount = 2;
    // A threshold above zero shows as a ticked box, with its value to one decimal: 20 gives 20.0.
    DefaultPressureThreshold = 20;
    TitleForm form;
    EXPECT_EQ(FromQ(form.txtDescription->toPlainText()), "Town\nsample");
    EXPECT_EQ(FromQ(form.txtNumElements[2]->text()), "4");
    EXPECT_EQ(FromQ(form.chkPressTHold->text()), "Pressure Threshold Activated (20.0)");
    EXPECT_TRUE(form.chkPressTHold->isChecked());
    // Nine lines, one more than the title can take. OK shows a message and changes nothing, so the
    // project is still unmodified.
    form.txtDescription->setPlainText("1\n2\n3\n4\n5\n6\n7\n8\n9");
    ModalScript::PushMsgBoxAnswer(vbOK);
    form.OK_Click();
    EXPECT_FALSE(ProjectModified);
    form.txtDescription->setPlainText("New title\nsecond");
    form.OK_Click();
    EXPECT_TRUE(ProjectModified);
    EXPECT_EQ(TitleLines(1).Trimmed(), "New title");
    // Two lines were entered, so the third one of the title has to be empty.
    EXPECT_EQ(TitleLines(3).Trimmed(), "");
    // The threshold is a global and would otherwise carry over into what runs next.
    DefaultPressureThreshold = 0;
}

// File > Open of another project, not made: the project dialog's Cancel, Escape or close
// box, a No to opening another user's project read-only, a cancelled file dialog. Each leaves
// the open project as it was: its map window, its network, its names and folder, its changes
// still to be saved (the save question was answered No) and its lock.
TEST_F(ProjectWindowsTest, AnOpenNotMadeLeavesTheOpenProjectAsItWas) {
    // The setting has to be there before the project is opened, since the lock is taken at the
    // opening.
    WriteLocalCfg("General Settings", "LockProjectFiles", "1", kConfigFileName);
    main_ = StartWorkbench("");
    ASSERT_TRUE(main_);
    OpenThroughMenu(dir_ / "TOWN.PRO");
    ASSERT_EQ(AppObject().Status, 1);
    // A change through File > Project Summary.
    ModalScript::Push([](QDialog* d) {
        auto* form = qobject_cast<TitleForm*>(d);
        ASSERT_TRUE(form);
        form->txtDescription->setPlainText("Town, changed");
        // The button's click goes through the form's connections, as a user's would, and not
        // straight to the handler.
        form->OK->click();
    });
    Choose("mnuFile", "mnuFileProperties");
    ASSERT_TRUE(ProjectModified);
    // A QPointer turns null when its object is deleted. It therefore tells a map window that
    // stayed from one closed and built anew, which a look at the title or count would not.
    const QPointer<QWidget> map = main_->MdiArea()->activeSubWindow();
    ASSERT_TRUE(map);
    // The state before the attempts, against which each of the five ways is compared.
    const int32_t nodes = NodeCount;
    const std::string folder = AppObject().Files().Path(), title = GetProjectTitle();
    const fs::path other = SampleCopy("other");
    // The lock is put under the name HELD and the project file copied to match, so one folder
    // offers a free project, TOWN, and one in use by another user, HELD.
    HoldByAnna(other / "HELD.ini");
    fs::copy_file(other / "TOWN.PRO", other / "HELD.PRO");
    // Wraps an ending for the project dialog into a step for the script. The ending is captured by
    // value, because the step runs after the function that queued it has returned.
    auto projectForm = [](const std::function<void(ProjectForm&)>& end) {
        return [end](QDialog* d) {
            auto* form = qobject_cast<ProjectForm*>(d);
            ASSERT_NE(form, nullptr);
            end(*form);
        };
    };
    struct Way {
        const char* name;
        std::function<void()> push;
    };
    const Way ways[] = {
        {"Cancel",
         [&] {
             ModalScript::PushFileName((other / "TOWN.PRO").string());
             ModalScript::Push(projectForm([](ProjectForm& f) { f.cmdCancel->click(); }));
         }},
        {"Escape",
         [&] {
             ModalScript::PushFileName((other / "TOWN.PRO").string());
             ModalScript::Push(projectForm([](ProjectForm& f) {
                 QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                 // The key goes to the widget with the focus, or to the form when none has it. A
                 // key the widget does not use is passed up to its parents and so reaches the
                 // dialog.
                 QApplication::sendEvent(f.focusWidget() ? f.focusWidget() : &f, &escape);
             }));
         }},
        {"close box",
         [&] {
             ModalScript::PushFileName((other / "TOWN.PRO").string());
             ModalScript::Push(projectForm([](ProjectForm& f) { f.close(); }));
         }},
        {"not read-only",
         [&] {
             ModalScript::PushFileName((other / "HELD.PRO").string());
             // No dialog step is queued after the No, because the open has to end before the
             // project dialog comes up.
             AnswerMessage(vbNo);
         }},
        {"file dialog", [] { ModalScript::PushReject(); }},
    };
    // The attempts run one after another on the same open project, so damage done by one would
    // also show in those after it. The trace names the way that failed.
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        messages_.clear();
        // Queued before the way's own answers, because the save question comes first, before the
        // file dialog.
        AnswerMessage(vbNo);  // the changes are not saved
        way.push();
        Choose("mnuFile", "mnuFileOpen");
        EXPECT_EQ(ModalScript::Pending(), 0);
        ASSERT_FALSE(messages_.empty());
        EXPECT_EQ(messages_[0], "Do you want to save the changes you made to TOWN.PRO");
        EXPECT_EQ(AppObject().Status, 1);
        EXPECT_TRUE(map);
        EXPECT_EQ(main_->MdiArea()->activeSubWindow(), map.data());
        EXPECT_EQ(NodeCount, nodes);
        EXPECT_EQ(AppObject().Files().Path(), folder);
        EXPECT_EQ(AppObject().Files().PROfile, "TOWN.PRO");
        EXPECT_EQ(GetProjectTitle(), title);
        EXPECT_FALSE(ProjectLockedByOther);
        // Unlike a No that is followed by a real opening, this one must not lose the changes: the
        // mark has to be set again or never cleared.
        EXPECT_TRUE(ProjectModified);
        // The open project still holds its lock, in the settings file as well as in the write
        // protection of its section files.
        EXPECT_EQ(Ini(dir_ / "TOWN.ini", "LockFiles", "Locked"), "True");
        EXPECT_FALSE(Writable(dir_ / "TOWN.BAS"));
        // Compared with NE and not with "False", since a project never locked need not have an
        // entry at all.
        EXPECT_NE(Ini(other / "TOWN.ini", "LockFiles", "Locked"), "True");
        EXPECT_TRUE(Writable(other / "TOWN.BAS"));
    }
    // The changes are still there to be saved: File > Close asks.
    messages_.clear();
    AnswerMessage(vbCancel);
    Choose("mnuFile", "mnuFileClose");
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(AppObject().Status, 1);
}

// The engine's results open, File > Open of a project cancelled in its dialog: the results
// and their map stay.
TEST_F(ProjectWindowsTest, AnOpenNotMadeLeavesTheResultsOpen) {
    // Results made by a real calculation of the sample, in a folder of their own, so that Path()
    // shows which of the two is open.
    const fs::path results = test::CalculatedSample("keptresults");
    main_ = StartWorkbench((results / "TOWN.OUT").string());
    ASSERT_TRUE(main_);
    ASSERT_EQ(AppObject().Status, 2);
    const QPointer<QWidget> map = main_->MdiArea()->activeSubWindow();
    ASSERT_TRUE(map);
    // No answer to a save question is queued: with results open, the file dialog comes first.
    ModalScript::PushFileName((dir_ / "TOWN.PRO").string());
    ModalScript::Push([](QDialog* d) {
        auto* form = qobject_cast<ProjectForm*>(d);
        ASSERT_NE(form, nullptr);
        form->cmdCancel->click();
    });
    Choose("mnuFile", "mnuFileOpen");
    EXPECT_EQ(ModalScript::Pending(), 0);
    EXPECT_EQ(AppObject().Status, 2);
    EXPECT_EQ(AppObject().Files().OUTfile, "TOWN.OUT");
    // The folder has to be the results' own again, although the file dialog had picked a file in
    // another one.
    EXPECT_EQ(AppObject().Files().Path(), results.string() + "/");
    EXPECT_TRUE(map);
    EXPECT_GT(NodeCount, 0);
    // Then opened: the results go, the project is there.
    OpenThroughMenu(dir_ / "TOWN.PRO");
    EXPECT_EQ(AppObject().Status, 1);
    EXPECT_EQ(AppObject().Files().Path(), dir_.string() + "/");
}

// First opens a project that may be saved, so that Save is on, then one locked by another user, so
// that turning Save off can be told from its never having been on.
TEST_F(ProjectWindowsTest, AProjectOpenReadOnlyIsNeverSaved) {
    main_ = StartWorkbench("");
    ASSERT_TRUE(main_);
    OpenThroughMenu(dir_ / "TOWN.PRO");
    ASSERT_EQ(AppObject().Status, 1);
    emit main_->Menu("mnuFile")->aboutToShow();
    EXPECT_TRUE(main_->Item("mnuFileSave")->isEnabled());

    const fs::path other = SampleCopy("other");
    HoldByAnna(other / "TOWN.ini");
    // Kept to compare byte by byte after the refused saves, the settings file with the other
    // user's lock included.
    const std::string bas = test::ReadFileBytes(other / "TOWN.BAS");
    const std::string ini = test::ReadFileBytes(other / "TOWN.ini");
    ModalScript::PushFileName((other / "TOWN.PRO").string());
    // The read-only question comes before the project dialog, so its answer is queued ahead of
    // that step.
    ModalScript::PushMsgBoxAnswer(vbYes);  // open it read-only
    ModalScript::Push(ProjectDialog());
    Choose("mnuFile", "mnuFileOpen");
    EXPECT_EQ(ModalScript::Pending(), 0);
    ASSERT_EQ(AppObject().Status, 1);
    ASSERT_TRUE(ProjectLockedByOther);
    // Without the File menu opened again, Save, its shortcut and its button are off.
    EXPECT_FALSE(main_->Item("mnuFileSave")->isEnabled());
    EXPECT_FALSE(main_->Item("mnuFileSaveAs")->isEnabled());
    EXPECT_FALSE(main_->ToolbarButton("Save")->isEnabled());
    // The commands themselves refuse, whatever the menu shows.
    ProjectModified = true;
    ModalScript::ClearShown();
    Shell().fileSave();
    Shell().fileSaveAs();
    EXPECT_TRUE(ModalScript::Shown().empty());
    EXPECT_EQ(test::ReadFileBytes(other / "TOWN.BAS"), bas);
    EXPECT_EQ(test::ReadFileBytes(other / "TOWN.ini"), ini);
    // A save puts the old files aside as backups first, so a backup would betray one that began
    // and was then broken off.
    EXPECT_FALSE(fs::exists(other / "BAS.BAK"));
    // Cleared so that the changes made up here do not bring up a save question while the test is
    // taken down.
    ProjectModified = false;
}

// The lock and the display settings share one file, TOWN.ini. The exit has to leave both right:
// the new settings in, the lock out.
TEST_F(ProjectWindowsTest, ExitReleasesTheLockAfterWritingTheDisplaySettings) {
    WriteLocalCfg("General Settings", "LockProjectFiles", "1", kConfigFileName);
    main_ = StartWorkbench("");
    ASSERT_TRUE(main_);
    OpenThroughMenu(dir_ / "TOWN.PRO");
    ASSERT_EQ(AppObject().Status, 1);
    const fs::path ini = dir_ / "TOWN.ini";
    ASSERT_EQ(Ini(ini, "LockFiles", "Locked"), "True");
    ASSERT_FALSE(Writable(dir_ / "TOWN.BAS"));
    // A limit changed in memory only. It is the second of the nine pressure limits, so the line
    // written to the file has to start with 0, 7.5.
    NodeClassLimits(2, 12) = 7.5f;
    Choose("mnuFile", "mnuFileExit");
    EXPECT_EQ(Ini(ini, "LockFiles", "Locked"), "False");
    EXPECT_EQ(Ini(ini, "LockFiles", "UserName"), "");
    // Releasing the lock also lifts the write protection from the files it covered, the project
    // file and its sections alike.
    for (const char* name : {"TOWN.PRO", "TOWN.BAS", "TOWN.XY", "TOWN.STF"})
        EXPECT_TRUE(Writable(dir_ / name)) << name;
    EXPECT_EQ(Ini(ini, "Map", "NodeScalePressure").rfind("0, 7.5,", 0), 0u)
        << Ini(ini, "Map", "NodeScalePressure");
}

TEST_F(ProjectWindowsTest, AFailedSectionWriteLeavesTheInputUnsaved) {
    main_ = StartWorkbench("");
    ASSERT_TRUE(main_);
    OpenThroughMenu(dir_ / "TOWN.PRO");
    ASSERT_EQ(AppObject().Status, 1);
    ProjectModified = true;
    // A folder in the way of the pattern file itself (one in the way of a backup goes to a
    // free name): the file put aside meanwhile.
    fs::rename(dir_ / "TOWN.PAT", dir_ / "aside.PAT");
    // The folder is not empty, so it can be neither overwritten by a file nor removed as an empty
    // one, and writing the patterns has to fail.
    fs::create_directories(dir_ / "TOWN.PAT" / "inside");
    Choose("mnuFile", "mnuFileSave");
    // The mark may be cleared only when the whole save went through; otherwise closing would drop
    // the changes without a question.
    EXPECT_TRUE(ProjectModified);
    EXPECT_TRUE(fs::exists(dir_ / "TOWN.PAT" / "inside"));
    // The obstacle goes and the real pattern file returns before the rest, so the folder is a
    // complete project again.
    fs::remove_all(dir_ / "TOWN.PAT");
    fs::rename(dir_ / "aside.PAT", dir_ / "TOWN.PAT");
    // Nothing was replaced, not even the files written before the patterns.
    EXPECT_FALSE(fs::exists(dir_ / "BAS.BAK"));
    // Closing asks to save; Cancel keeps the project open.
    ModalScript::ClearShown();
    ModalScript::PushMsgBoxAnswer(vbCancel);
    Choose("mnuFile", "mnuFileClose");
    EXPECT_EQ(ModalScript::Pending(), 0);
    EXPECT_EQ(AppObject().Status, 1);
    ProjectModified = false;
}

TEST_F(ProjectWindowsTest, FilesNotReadWholeAreKeptOnSaveAndCopiedOnSaveAs) {
    // A polylines file with a bad line after its first point, and a reliability selection
    // naming a pipe the network lacks.
    std::string pxy = test::ReadFileBytes(dir_ / "TOWN.PXY");
    // From the inside out: the first search finds the section header, the next the end of its
    // line, and the last, starting 2 characters on, the end of the first point's line. The bad
    // line goes in just behind that, so one point has been read when it comes.
    const size_t second = pxy.find("\r\n", pxy.find("\r\n", pxy.find("[POLY")) + 2);
    pxy.insert(second + 2, "BROKEN\r\n");
    test::WriteFileBytes(dir_ / "TOWN.PXY", pxy);
    std::string brk = test::ReadFileBytes(dir_ / "TOWN.BRK");
    // Put in front of an existing entry, so the rest of the selection has to be read past the
    // unknown pipe.
    brk.insert(brk.find("PIPE  P01"), "PIPE  NOSUCH\r\n");
    test::WriteFileBytes(dir_ / "TOWN.BRK", brk);
    main_ = StartWorkbench("");
    ASSERT_TRUE(main_);
    OpenThroughMenu(dir_ / "TOWN.PRO");
    ASSERT_EQ(AppObject().Status, 1);
    ProjectModified = true;
    Choose("mnuFile", "mnuFileSave");
    // The first save cleared the mark, so it is set again. The second save shows that the files
    // are still known as not read whole after one save.
    ProjectModified = true;
    Choose("mnuFile", "mnuFileSave");
    EXPECT_FALSE(ProjectModified);
    // Equal to the last byte, bad lines included: writing from memory would have dropped what
    // could not be read.
    EXPECT_EQ(test::ReadFileBytes(dir_ / "TOWN.PXY"), pxy);
    EXPECT_EQ(test::ReadFileBytes(dir_ / "TOWN.BRK"), brk);

    // Saved under new names, the new project has every file it names, as it was.
    const fs::path target = test::MakeTempDir("copy");
    ModalScript::Push([&target](QDialog* d) {
        auto* form = qobject_cast<ProjectOutForm*>(d);
        ASSERT_NE(form, nullptr);
        form->CurDirec->setText(ToQ(target.string()));
        form->ProjectBox->setText("CITY");
        // Queued inside the step and directly before the call that asks, so it cannot be taken by
        // an earlier message.
        ModalScript::PushMsgBoxAnswer(vbYes);  // the other names follow the project's
        form->ProjectBox_Validate();
        form->OK_Click();
    });
    Choose("mnuFile", "mnuFileSaveAs");
    EXPECT_EQ(ModalScript::Pending(), 0);
    ASSERT_EQ(AppObject().Files().PROfile, "CITY.PRO");
    // The new project file has to name the copy; a file copied but not named would be lost at the
    // next opening.
    EXPECT_NE(test::ReadFileBytes(target / "CITY.PRO").find("CITY.BRK"), std::string::npos);
    EXPECT_EQ(test::ReadFileBytes(target / "CITY.BRK"), brk);
    EXPECT_EQ(test::ReadFileBytes(target / "CITY.PXY"), pxy);
}

TEST_F(ProjectWindowsTest, DisplaySettingsAreWrittenOnCloseAndReadIntoTheStoredLimits) {
    main_ = StartWorkbench("");
    ASSERT_TRUE(main_);
    OpenThroughMenu(dir_ / "TOWN.PRO");
    ASSERT_EQ(AppObject().Status, 1);
    // Limit c becomes 10c + 0.5, so the nine run from 10.5 to 90.5 and a value written in the
    // wrong place would show.
    for (int32_t c = 1; c <= 9; ++c) NodeClassLimits(c, 12) = 10.0f * float(c) + 0.5f;
    ProjectView().gradientMode = 3;
    Choose("mnuFile", "mnuFileClose");
    ASSERT_EQ(AppObject().Status, 0);
    const fs::path ini = dir_ / "TOWN.ini";
    EXPECT_EQ(Ini(ini, "Map", "NodeScalePressure"), "10.5, 20.5, 30.5, 40.5, 50.5, 60.5, 70.5, 80.5, 90.5");
    EXPECT_EQ(Ini(ini, "Map", "GradientSetPoints"), "3");

    // Both values are spoiled while nothing is open. What is found after the reopening can then
    // come only from the settings file, not from memory.
    ProjectView().gradientMode = 2;
    NodeClassLimits(3, 12) = 0;
    Choose("mnuFile", "mnuFileArray1");
    ASSERT_EQ(AppObject().Status, 1);
    EXPECT_EQ(ProjectView().gradientMode, 3);
    // NodeScaleLimits holds the stored limits and NodeClassLimits those in use; the third has to
    // be 30.5 in both.
    EXPECT_FLOAT_EQ(NodeScaleLimits(3, 12), 30.5f);
    // The map window puts the stored limits in use when it opens.
    EXPECT_FLOAT_EQ(NodeClassLimits(3, 12), 30.5f);
}

TEST_F(ProjectWindowsTest, AProjectWithoutSettingsStartsFromTheDefaultsNotFromTheOneBefore) {
    // A results file shown by its maxima, with its own legend colours, switches and gradient.
    const fs::path calculated = test::CalculatedSample("viewstats");
    ASSERT_TRUE(fs::exists(calculated / "TOWN.OUT"));
    main_ = StartWorkbench("");
    ASSERT_TRUE(main_);
    ModalScript::PushFileName((calculated / "TOWN.OUT").string());
    Choose("mnuFile", "mnuFileOpen");
    ASSERT_EQ(AppObject().Status, 2);
    ModalScript::Push([](QDialog* d) {
        auto* form = dynamic_cast<ParamForm*>(d);
        ASSERT_NE(form, nullptr);
        // The third choice in the list, index 2, is the one that gives NodeStatMode 2.
        form->cboShowExtremesNode->setCurrentIndex(2);
        form->cmdOK->click();
    });
    Choose("mnuView", "mnuViewParamColor");
    ASSERT_EQ(NodeStatMode, 2);
    // A copy of the default colours, taken before anything is changed, serves as the measure for
    // the next project and for its settings file.
    const std::array<int32_t, 10> defaults = ProjectView().defaultColors;
    // The test colour has to differ from the default, or the check that the defaults are back
    // would prove nothing.
    ASSERT_NE(defaults[3], 0x123456);
    NodeLegendColors(3) = LinkLegendColors(3) = 0x123456;
    ProjectView().gradientMode = 3;
    // Choosing the item switches the legend off, so the next project has to switch it on again.
    Choose("mnuView", "mnuViewLegendNode");
    ASSERT_FALSE(main_->Item("mnuViewLegendNode")->isChecked());

    // The next project has no settings file: nothing of the one before stays.
    ASSERT_FALSE(fs::exists(dir_ / "TOWN.ini"));
    OpenThroughMenu(dir_ / "TOWN.PRO");
    ASSERT_EQ(AppObject().Status, 1);
    EXPECT_EQ(NodeStatMode, 0);
    EXPECT_EQ(LinkStatMode, 0);
    EXPECT_EQ(NodeLegendColors(3), defaults[3]);
    EXPECT_EQ(LinkLegendColors(3), defaults[3]);
    // The gradient mode of a project without settings is 2; the 3 set above belonged to the
    // results.
    EXPECT_EQ(ProjectView().gradientMode, 2);
    EXPECT_TRUE(main_->Item("mnuViewLegendNode")->isChecked());
    EXPECT_TRUE(ProjectView().nodeLegend);
    // ... nor is it written into the settings file this project gets when it is closed.
    Choose("mnuFile", "mnuFileClose");
    ASSERT_EQ(AppObject().Status, 0);
    std::string colours;
    // Ten colours as decimal numbers with commas between them and no blanks, the form the settings
    // file uses.
    for (int32_t i = 0; i < 10; ++i) colours += (i ? "," : "") + std::to_string(defaults[std::size_t(i)]);
    EXPECT_EQ(Ini(dir_ / "TOWN.ini", "Map", "NodeColors"), colours);
    EXPECT_EQ(Ini(dir_ / "TOWN.ini", "Map", "LinkColors"), colours);
    // The switch is stored as -1 when it is on.
    EXPECT_EQ(Ini(dir_ / "TOWN.ini", "Map", "NodeLegend"), "-1");
    EXPECT_EQ(Ini(dir_ / "TOWN.ini", "Map", "GradientSetPoints"), "2");
}

// Removes an area holding one node, which takes its pipe along, and follows the effect from memory
// through the saved file and back.
TEST_F(ProjectWindowsTest, AreaRemovalTakesRemovedPipesOutOfTheReliabilitySelection) {
    main_ = StartWorkbench("");
    ASSERT_TRUE(main_);
    OpenThroughMenu(dir_ / "TOWN.PRO");
    ASSERT_EQ(AppObject().Status, 1);
    ASSERT_EQ(ReliabilityItemCount, 3);
    SelectedNodes.Add("J01", "J01");  // P01 ends there
    Choose("mnuEdit", "mnuEditRemoveAreaIn");
    // An index of 0 means that no link has this ID; real ones count from 1.
    ASSERT_EQ(FindLinkIndex("P01"), 0);
    EXPECT_EQ(ReliabilityItemCount, 2);
    // Saved, closed and read again: if the removed pipe were still in the selection file, the
    // opening would stumble over it and show a message.
    Choose("mnuFile", "mnuFileSave");
    Choose("mnuFile", "mnuFileClose");
    ModalScript::ClearShown();
    Choose("mnuFile", "mnuFileArray1");
    ASSERT_EQ(AppObject().Status, 1);
    EXPECT_TRUE(ModalScript::Shown().empty());  // no refused line
    EXPECT_EQ(ReliabilityItemCount, 2);
}

// Tries two new names for one project in the dialog's modified mode: one that another user holds,
// then a free one.
TEST_F(ProjectWindowsTest, ARenamedProjectIsLockedUnderItsNewNameAndAHeldNameIsNotReplaced) {
    WriteLocalCfg("General Settings", "LockProjectFiles", "1", kConfigFileName);
    main_ = StartWorkbench("");
    ASSERT_TRUE(main_);
    test::WriteFileBytes(dir_ / "HELD.PRO", ";held\r\nTOWN.BAS\r\n\r\n\r\n\r\n\r\nTOWN.XY\r\n\r\n\r\n");
    HoldByAnna(dir_ / "HELD.ini");
    const std::string held = test::ReadFileBytes(dir_ / "HELD.PRO");
    // Makes a dialog step that switches to the modified mode and enters the name. The mode comes
    // first, because a new project name belongs to that mode.
    auto renameTo = [](const char* name) {
        return ProjectDialog([name](ProjectForm& form) {
            form.mnuPopOpen_Click(1);
            form.FileBox->setText(name);
        });
    };
    ModalScript::PushFileName((dir_ / "TOWN.PRO").string());
    ModalScript::Push(renameTo("HELD"));
    Choose("mnuFile", "mnuFileOpen");
    // The refusal has to come before anything is written: the other project's file is unchanged,
    // its lock still names its holder and nothing is open.
    EXPECT_EQ(test::ReadFileBytes(dir_ / "HELD.PRO"), held);
    EXPECT_EQ(Ini(dir_ / "HELD.ini", "LockFiles", "UserName"), "ANNA");
    EXPECT_EQ(AppObject().Status, 0);

    ModalScript::PushFileName((dir_ / "TOWN.PRO").string());
    ModalScript::Push(renameTo("NEWP"));
    Choose("mnuFile", "mnuFileOpen");
    ASSERT_EQ(AppObject().Status, 1);
    EXPECT_EQ(AppObject().Files().PROfile, "NEWP.PRO");
    EXPECT_EQ(Ini(dir_ / "NEWP.ini", "LockFiles", "Locked"), "True");
    // The lock goes to the name the project ends up with. TOWN.ini has no entry, so TOWN was not
    // left locked.
    EXPECT_EQ(Ini(dir_ / "TOWN.ini", "LockFiles", "Locked"), "<none>");
    EXPECT_FALSE(Writable(dir_ / "NEWP.PRO"));
}

TEST_F(ProjectWindowsTest, ARulePastedIntoAProjectWithoutControlFileIsKept) {
    // Declared first so that it outlives the paste; the model text is put in and taken out while
    // it is in place.
    ScopedMemoryClipboard clipboard;
    main_ = StartWorkbench("");
    ASSERT_TRUE(main_);
    OpenThroughMenu(dir_ / "TOWN.PRO");
    // A project with controls is opened first. The flag is then known to be on, and the next
    // opening has to turn it off.
    ASSERT_TRUE(ControlsLoaded);
    Choose("mnuFile", "mnuFileClose");
    // The same network, but only the basic data and coordinates are named. The line for the
    // control file is blank.
    test::WriteFileBytes(dir_ / "BARE.PRO", ";bare\r\nTOWN.BAS\r\n\r\n\r\n\r\n\r\nTOWN.XY\r\n\r\n\r\n");
    OpenThroughMenu(dir_ / "BARE.PRO");
    ASSERT_EQ(AppObject().Status, 1);
    ASSERT_FALSE(ControlsLoaded);
    PutModelOnClipboard(
        "<MODEL>\r\n<CONTROL><CONTROLTEXT>LINK P01 OPEN AT TIME 1</CONTROLTEXT>"
        "<COMMENT></COMMENT></CONTROL>\r\n</MODEL>");
    PasteModelFromClipboard();
    // Exactly one rule: the pasted one was kept, and none of the project opened before is left
    // among them.
    ASSERT_EQ(ControlRules.UBound(), 1);
    EXPECT_EQ(ControlRules(1).RuleText.Trimmed(), "LINK P01 OPEN AT TIME 1");
    ProjectModified = false;
}

// The project dialog and Save As show the same rows of section files, top to bottom: each box
// under its caption (Alt and the underlined letter reach the box), the kind's extension beside
// it, and in every box, the project's included, only keys a file name can hold. In the project
// dialog each row's browse button comes after its box in the tab order.
TEST_F(ProjectWindowsTest, TheProjectDialogAndSaveAsShowTheSameSectionRows) {
    main_ = StartWorkbench("");
    ASSERT_TRUE(main_);
    const std::vector<std::string> expected = {"&Basic data file|BasisBox|.BAS",
                                               "&Patterns file|PatternBox|.PAT",
                                               "Controls file|SturingBox|.STF",
                                               "Water quality file|WaterQuaBox|.WQI",
                                               "&Reliability file|ReliabilityBox|.BRK",
                                               "C&oordinates file|CoordBox|.XY",
                                               "&Curves file|PumpBox|.PHF",
                                               "Po&lylines file|ContourBox|.CON"};
    // Reads the rows off the layout itself and not off the members, so the list shows what stands
    // where on the form. A form without the grid gives an empty list, which fails the comparison.
    auto rows = [](const SectionFileBoxes& form) {
        std::vector<std::string> seen;
        auto* grid = qobject_cast<QGridLayout*>(form.Frame1->layout());
        if (!grid) return seen;
        for (int r = 0; r < grid->rowCount(); ++r) {
            // An empty cell has no item, hence the null. The casts below pass null on, and such a
            // row is reported as wrong.
            auto at = [&](int c) {
                return grid->itemAtPosition(r, c) ? grid->itemAtPosition(r, c)->widget() : nullptr;
            };
            auto* caption = qobject_cast<QLabel*>(at(0));
            auto* box = qobject_cast<QLineEdit*>(at(1));
            auto* extension = qobject_cast<QLabel*>(at(2));
            // The buddy is the widget that Alt and the caption's letter reach, so a caption
            // pointing to another row's box counts as a wrong row.
            if (!caption || !box || !extension || caption->buddy() != box) {
                seen.push_back("row " + std::to_string(r) + " not caption, its box and extension");
                continue;
            }
            seen.push_back(FromQ(caption->text()) + "|" + FromQ(box->objectName()) + "|" +
                           FromQ(extension->text()));
        }
        return seen;
    };
    // Types five characters into an emptied box, of which the colon and the asterisk have to be
    // swallowed: a:b*c leaves abc. The box is enabled first, since a disabled one takes no keys.
    auto typed = [](QLineEdit* box) {
        box->setEnabled(true);
        box->clear();
        for (char c : std::string("a:b*c")) {
            QKeyEvent press(QEvent::KeyPress, c, Qt::NoModifier, QString(QChar::fromLatin1(c)));
            QApplication::sendEvent(box, &press);
        }
        return FromQ(box->text());
    };
    auto fileKeysOnly = [&typed](const SectionFileBoxes& form) {
        for (int32_t kind = 0; kind < kKindCount; ++kind) {
            ASSERT_NE(form.Box(kind), nullptr) << kind;
            EXPECT_EQ(typed(form.Box(kind)), "abc") << kind;
        }
    };

    ModalScript::PushFileName((dir_ / "TOWN.PRO").string());
    ModalScript::Push([&](QDialog* d) {
        auto* form = qobject_cast<ProjectForm*>(d);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(rows(*form), expected);
        EXPECT_EQ(form->Box(kKindPro), form->FileBox);
        // The focus chain also runs through widgets that Tab does not stop at, such as labels, so
        // it is followed to the next one whose policy includes Tab. Whether that one is enabled is
        // not asked, so the order can be checked in either mode.
        auto nextTabStop = [](QWidget* w) {
            do w = w->nextInFocusChain();
            while (!(w->focusPolicy() & Qt::TabFocus));
            return w;
        };
        const std::array<QLineEdit*, 8> byRow = {form->BasisBox,    form->PatternBox,     form->SturingBox,
                                                 form->WaterQuaBox, form->ReliabilityBox, form->CoordBox,
                                                 form->PumpBox,     form->ContourBox};
        for (std::size_t r = 0; r < 8; ++r) {
            EXPECT_EQ(nextTabStop(byRow[r]), form->PrjButtons[r]) << r;
            // The last row has no box after it, so for it only the step from box to button is
            // checked.
            if (r < 7) {
                EXPECT_EQ(nextTabStop(form->PrjButtons[r]), byRow[r + 1]) << r;
            }
        }
        // Left to the end, because it overwrites the boxes. The dialog is then cancelled, so the
        // typed names go nowhere.
        fileKeysOnly(*form);
        form->cmdCancel_Click();
    });
    Choose("mnuFile", "mnuFileOpen");
    EXPECT_EQ(ModalScript::Pending(), 0);

    // Save As needs an open project, and the dialog before was cancelled, so one is opened now.
    OpenThroughMenu(dir_ / "TOWN.PRO");
    ASSERT_EQ(AppObject().Status, 1);
    ModalScript::Push([&](QDialog* d) {
        auto* form = qobject_cast<ProjectOutForm*>(d);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(rows(*form), expected);
        EXPECT_EQ(form->Box(kKindPro), form->ProjectBox);
        // Typed over here as well, and dropped with Cancel, so nothing is saved under these names.
        fileKeysOnly(*form);
        form->Cancel_Click();
    });
    Choose("mnuFile", "mnuFileSaveAs");
    EXPECT_EQ(ModalScript::Pending(), 0);
}

}  // namespace
