// The Qt user-interface port: message boxes, input box, file and folder dialogs answered by
// a script, status and progress through the sink, the mouse pointer.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAbstractButton>
#include <QColorDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/common_dialog.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/printer_port.h"
#include "platform/qt/qt_ui.h"
#include "platform/qt/qtext.h"
#include "platform/recording_ui.h"
#include "support/test_env.h"

using namespace pelmo;
namespace fs = std::filesystem;

namespace {

// Runs real Qt dialogs without a user: a test queues answers in ModalScript, then calls the
// function that opens the dialog, and the next queued answer is applied to it. An answer must be
// queued before the call, as the call returns when the dialog has closed. The queue is static and
// shared by the tests, so the fixture empties it before each one and afterwards checks that
// nothing is left. The ui member is the port under test and lives as long as the fixture. The same
// scheme serves message boxes and the input, file, folder, colour and printer dialogs.
class QtUiTest : public ::testing::Test {
protected:
    void SetUp() override {
        ModalScript::Clear();
        ModalScript::ClearShown();
    }
    void TearDown() override { EXPECT_EQ(ModalScript::Pending(), 0) << "a scripted answer was not used"; }
    ScopedQtUi ui;
};

// The message box buttons carry their return value in the dynamic property vbAnswer. Buttons
// without it are left out, and a set makes the order of the buttons irrelevant.
std::set<int32_t> AnswersOf(QDialog* dialog) {
    std::set<int32_t> answers;
    for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
        if (b->property("vbAnswer").isValid()) answers.insert(b->property("vbAnswer").toInt());
    return answers;
}

}  // namespace

TEST_F(QtUiTest, EachButtonSetOffersItsButtonsAndReturnsThePressedOne) {
    struct Case {
        int32_t style;
        std::set<int32_t> buttons;
    } cases[] = {
        {vbOKOnly, {vbOK}},
        {vbOKCancel, {vbOK, vbCancel}},
        {vbAbortRetryIgnore, {vbAbort, vbRetry, vbIgnore}},
        {vbYesNoCancel, {vbYes, vbNo, vbCancel}},
        {vbYesNo, {vbYes, vbNo}},
        {vbRetryCancel, {vbRetry, vbCancel}},
    };
    for (const Case& c : cases) {
        // A box closes at the first press, so each button needs a box of its own: 13 boxes for the
        // six styles.
        for (int32_t answer : c.buttons) {
            std::set<int32_t> seen;
            // The script runs inside MsgBox while the box is open. It may refer to the local
            // variable seen because MsgBox returns before that goes out of scope.
            ModalScript::Push([&seen, answer](QDialog* d) {
                seen = AnswersOf(d);
                for (QAbstractButton* b : d->findChildren<QAbstractButton*>())
                    if (b->property("vbAnswer").toInt() == answer) b->click();
            });
            // The style is a sum of a button set and an icon; the icon must not change which
            // buttons appear.
            EXPECT_EQ(MsgBox("Go on?", c.style + vbQuestion, "Pelmo"), answer) << "style " << c.style;
            EXPECT_EQ(seen, c.buttons) << "style " << c.style;
        }
    }
}

TEST_F(QtUiTest, ScriptedAnswersComeInOrder) {
    ModalScript::PushMsgBoxAnswer(vbNo);
    ModalScript::PushMsgBoxAnswer(vbCancel);
    ModalScript::PushMsgBoxAnswer(vbRetry);
    // The first answer queued is the first one used. Every answer must be a button the box in turn
    // offers: Retry fits the third box, not the first two.
    EXPECT_EQ(MsgBox("Save?", vbYesNoCancel + vbExclamation, "Pelmo"), vbNo);
    EXPECT_EQ(MsgBox("Save?", vbYesNoCancel, "Pelmo"), vbCancel);
    EXPECT_EQ(MsgBox("Disk?", vbRetryCancel, ""), vbRetry);
}

TEST_F(QtUiTest, IconDefaultButtonTitleAndPlainText) {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int32_t defaultAnswer = 0;
    QString title, text;
    ModalScript::Push([&](QDialog* d) {
        auto* box = qobject_cast<QMessageBox*>(d);
        // An ASSERT in a lambda leaves the lambda and not the test, so the values checked below
        // keep their initial settings when it fails.
        ASSERT_NE(box, nullptr);
        icon = box->icon();
        defaultAnswer = box->defaultButton()->property("vbAnswer").toInt();
        title = box->windowTitle();
        text = box->text();
        box->defaultButton()->click();
    });
    // The third of the buttons Yes, No and Cancel is the default here, so pressing the default
    // button returns vbCancel.
    EXPECT_EQ(MsgBox("Line 1\r\n<NODE> line 2", vbYesNoCancel + vbCritical + vbDefaultButton3, "My title"),
              vbCancel);
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(defaultAnswer, vbCancel);
    EXPECT_EQ(title, "My title");
    // The line end becomes a single newline, and <NODE> stays readable as plain text instead of
    // being taken for a tag.
    EXPECT_EQ(text, "Line 1\n<NODE> line 2");

    ModalScript::Push([&](QDialog* d) {
        title = d->windowTitle();
        icon = qobject_cast<QMessageBox*>(d)->icon();
        d->reject();  // Esc: No where there is no Cancel
    });
    EXPECT_EQ(MsgBox("Sure?", vbYesNo + vbExclamation + vbDefaultButton2, ""), vbNo);
    EXPECT_EQ(title, "Pelmo");  // no title: the product name
    EXPECT_EQ(icon, QMessageBox::Warning);
}

TEST_F(QtUiTest, UnansweredBoxesOnTheOffscreenPlatformTakeTheDefaultButton) {
    // Without this the boxes below would wait for a user, as no answer is queued for them.
    ASSERT_TRUE(ModalScript::Unattended());
    EXPECT_EQ(MsgBox("Quit?", vbYesNo + vbDefaultButton2, "Pelmo"), vbNo);
    // No default button is named in the style, so the first one, OK, is taken.
    EXPECT_EQ(MsgBox("Quit?", vbOKCancel, "Pelmo"), vbOK);
    EXPECT_EQ(ModalScript::UnscriptedCount(), 2);
}

TEST_F(QtUiTest, InputBoxGivesTheTypedTextOrCancel) {
    std::string value = "default";
    ModalScript::PushInputText("N17");
    EXPECT_TRUE(ui.InputBox("Enter new node name:", "New Node", value));
    EXPECT_EQ(value, "N17");
    ModalScript::PushReject();
    EXPECT_FALSE(ui.InputBox("Enter new node name:", "New Node", value));
    // A cancel leaves the caller's text as it was, here the N17 of the first call.
    EXPECT_EQ(value, "N17");
    // The titles of all dialogs shown are kept, including the cancelled one.
    ASSERT_EQ(ModalScript::Shown().size(), 2u);
    EXPECT_EQ(ModalScript::Shown()[0], "New Node");
}

TEST(FileDialogFilters, WindowsFiltersBecomeQtFilters) {
    // The pattern in brackets is made anew from the part after the bar, with an upper-case form
    // added because file names can be case-sensitive. The bar at the end does not start another
    // filter.
    EXPECT_EQ(FileDialogNameFilters("Basic data files (*.bas)|*.bas|"),
              QStringList({"Basic data files (*.bas *.BAS)"}));
    // Semicolons become spaces, and *.* becomes *, which in Qt also matches names without a dot.
    EXPECT_EQ(FileDialogNameFilters("Data Files (*.xyz,*.dat)|*.xyz;*.dat|All Files (*.*)|*.*"),
              QStringList({"Data Files (*.xyz *.XYZ *.dat *.DAT)", "All Files (*)"}));
    // A mixed-case pattern gets both a lower-case and an upper-case form after its own.
    EXPECT_EQ(FileDialogNameFilters("Summaries|*.Sum"), QStringList({"Summaries (*.Sum *.sum *.SUM)"}));
    EXPECT_TRUE(FileDialogNameFilters("").isEmpty());
}

TEST_F(QtUiTest, CommonDialogOpenChoosesAFileAndMovesTheCurrentFolder) {
    fs::path dir = test::MakeTempDir("open");
    test::WriteFileBytes(dir / "net.bas", "[TITLE]\r\n");
    // The current folder belongs to the whole process, so it is kept here and put back after the
    // dialog has moved it.
    fs::path before = fs::current_path();
    CommonDialog dlg;
    dlg.DialogTitle = "Open project file";
    dlg.Filter = "Basic data files (*.bas)|*.bas|";
    dlg.Flags = cdlOFNHideReadOnly | cdlOFNFileMustExist;
    dlg.InitDir = dir.string();
    dlg.CancelError = true;
    ModalScript::PushFileName((dir / "net.bas").string());
    // 0 means that the dialog ended without an error. With CancelError set, a cancel gives
    // cdlCancel instead.
    EXPECT_EQ(dlg.ShowOpen(), 0);
    EXPECT_EQ(fs::path(dlg.FileName), dir / "net.bas");
    EXPECT_EQ(dlg.FileTitle, "net.bas");
    EXPECT_EQ(fs::current_path(), dir);
    fs::current_path(before);

    // A file that must exist but does not is no choice.
    ModalScript::PushFileName((dir / "missing.bas").string());
    EXPECT_EQ(dlg.ShowOpen(), cdlCancel);
    EXPECT_EQ(fs::path(dlg.FileName), dir / "net.bas");  // unchanged by a cancel error

    // Cancel without the cancel error empties the file name; no-change-dir keeps the folder.
    dlg.CancelError = false;
    ModalScript::PushReject();
    EXPECT_EQ(dlg.ShowOpen(), 0);
    EXPECT_EQ(dlg.FileName, "");
    // This replaces all the flags, so cdlOFNFileMustExist is gone too and the missing new.pat is
    // accepted.
    dlg.Flags = cdlOFNNoChangeDir;
    ModalScript::PushFileName((dir / "new.pat").string());
    EXPECT_EQ(dlg.ShowOpen(), 0);  // need not exist
    EXPECT_EQ(dlg.FileTitle, "new.pat");
    EXPECT_EQ(fs::current_path(), before);
}

// A chosen name that is there but no regular file -- a FIFO, which a reader or writer would
// wait on for ever, or a folder -- is said so by name, and no choice, whether to open or save.
TEST_F(QtUiTest, AFifoOrFolderChosenInAFileDialogIsToldByNameAndNoChoice) {
    const fs::path dir = test::MakeTempDir("fifo");
    ASSERT_EQ(::mkfifo((dir / "T.OUT").c_str(), 0644), 0);
    fs::create_directory(dir / "folder.pdf");
    CommonDialog dlg;
    dlg.CancelError = true;
    // cdlOFNNoChangeDir keeps the current folder of the process out of this test.
    dlg.Flags = cdlOFNFileMustExist | cdlOFNNoChangeDir;
    std::vector<std::string> told;
    // Queues the answer to the message that follows a refused name, and keeps its text. It must be
    // called after PushFileName, as the file dialog comes first and answers are used in order.
    auto tell = [&told] {
        ModalScript::Push([&told](QDialog* d) {
            told.push_back(FromQ(d->property("text").toString()));
            d->accept();
        });
    };
    ModalScript::PushFileName((dir / "T.OUT").string());
    tell();
    EXPECT_EQ(dlg.ShowOpen(), cdlCancel);
    // The folder must be refused without cdlOFNFileMustExist as well, so the check does not depend
    // on that flag.
    dlg.Flags = cdlOFNNoChangeDir;
    ModalScript::PushFileName((dir / "folder.pdf").string());
    tell();
    EXPECT_EQ(dlg.ShowSave(), cdlCancel);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0], "T.OUT is not a regular file (it is a folder, a device or a pipe).");
    EXPECT_EQ(told[1], "folder.pdf is not a regular file (it is a folder, a device or a pipe).");
    EXPECT_TRUE(fs::is_fifo(dir / "T.OUT"));
}

TEST_F(QtUiTest, SaveDialogAddsTheDefaultExtension) {
    fs::path dir = test::MakeTempDir("save");
    CommonDialog dlg;
    dlg.Filter = "Summaries (*.sum)|*.sum|";
    dlg.DefaultExt = "sum";
    dlg.Flags = cdlOFNOverwritePrompt | cdlOFNHideReadOnly | cdlOFNNoChangeDir;
    ModalScript::PushFileName((dir / "run1").string());
    EXPECT_EQ(dlg.ShowSave(), 0);
    // The typed name run1 has no extension, so DefaultExt is added with a dot.
    EXPECT_EQ(fs::path(dlg.FileName), dir / "run1.sum");
}

TEST_F(QtUiTest, FolderBrowserGivesThePathOrEmpty) {
    fs::path dir = test::MakeTempDir("folder");
    // Appending an empty part gives the path a trailing slash. The result must come back without
    // it, since fs::path holds "a/" and "a" to be different.
    ModalScript::PushFileName((dir / "").string());
    EXPECT_EQ(fs::path(ui.BrowseForFolder("Choose a folder", dir.parent_path().string())), dir);
    ModalScript::PushReject();
    EXPECT_EQ(ui.BrowseForFolder("Choose a folder", "/no/such/folder"), "");
}

TEST_F(QtUiTest, ColourDialogGivesTheChosenColour) {
    CommonDialog dlg;
    // Red is in the low byte, so 255 must open the dialog on pure red.
    dlg.Color = 255;
    ModalScript::Push([](QDialog* d) {
        auto* colours = qobject_cast<QColorDialog*>(d);
        ASSERT_NE(colours, nullptr);
        EXPECT_EQ(colours->currentColor(), QColor(255, 0, 0));
        colours->setCurrentColor(QColor(0, 128, 255));
        colours->accept();
    });
    EXPECT_EQ(dlg.ShowColor(), 0);
    // Red, green and blue are weighted 1, 256 and 65536: (0, 128, 255) gives 32768 + 16711680 =
    // 16744448.
    EXPECT_EQ(dlg.Color, 0 + 128 * 256 + 255 * 65536);
    ModalScript::PushReject();
    EXPECT_EQ(dlg.ShowColor(), 0);  // no cancel error: colour unchanged
    EXPECT_EQ(dlg.Color, 0 + 128 * 256 + 255 * 65536);
}

namespace {
struct SinkRecord : StatusSink {
    std::vector<std::string> texts;
    std::vector<int32_t> percents;
    bool visible = false;
    void ShowStatusText(const std::string& text, int32_t) override { texts.push_back(text); }
    void ShowProgress(bool v, int32_t percent) override {
        visible = v;
        // The percentage is recorded while the bar is visible, so the call that hides it does not
        // add a value and the last one stays 100.
        if (v) percents.push_back(percent);
    }
};
}  // namespace

TEST_F(QtUiTest, StatusAndProgressReachTheSink) {
    SinkRecord sink;
    ui.SetStatusSink(&sink);
    SetProgressVisible(true, "Reading basic data file...");
    // The value counts out of 20, so the last step, 20 of 20, must arrive as 100 percent.
    for (int i = 1; i <= 20; ++i) SetProgressValue(i, 20);
    SetProgressVisible(false, "");
    // The sink is a local variable and ui outlives it, so it is taken away before it goes out of
    // scope.
    ui.SetStatusSink(nullptr);
    ASSERT_FALSE(sink.texts.empty());
    EXPECT_EQ(sink.texts.front(), "Reading basic data file...");
    EXPECT_EQ(sink.percents.back(), 100);
    EXPECT_FALSE(sink.visible);
    EXPECT_EQ(ui.StatusText(), "");
}

TEST_F(QtUiTest, HourglassIsAnOverrideCursorUntilTheDefaultPointer) {
    ui.SetMousePointer(vbHourglass);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // Qt keeps override cursors on a stack, and each one set needs its own restore. A second
    // hourglass pushed there would remain after the single vbDefault below.
    ui.SetMousePointer(vbHourglass);  // again: still one level to undo
    ui.SetMousePointer(vbDefault);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(ui.MousePointer(), vbDefault);
}

TEST_F(QtUiTest, PrinterDialogChangesTheCurrentPrinterAndCopies) {
    // Current() is shared and outlives this test, so the orientation and copies are put back at
    // the end.
    PrinterPort& printer = PrinterPort::Current();
    ASSERT_TRUE(printer.SelectPrinter(PrinterPort::kPdfPrinterName));
    printer.SetOrientation(1);
    CommonDialog dlg;
    dlg.CancelError = true;
    dlg.Flags = cdlPDPrintSetup | cdlPDNoSelection;
    ModalScript::Push([](QDialog* d) {
        auto* dialog = qobject_cast<QPrintDialog*>(d);
        ASSERT_NE(dialog, nullptr);
        // The script changes the printer object of the dialog. The checks below show that the
        // changes reach both the fields of dlg and the current printer.
        dialog->printer()->setCopyCount(2);
        dialog->printer()->setPageOrientation(QPageLayout::Landscape);
        dialog->done(QDialog::Accepted);  // as chosen above, not from the dialog's own boxes
    });
    EXPECT_EQ(dlg.ShowPrinter(), 0);
    EXPECT_EQ(dlg.Copies, 2);
    EXPECT_EQ(dlg.Orientation, 2);
    EXPECT_EQ(printer.Orientation(), 2);
    ModalScript::PushReject();
    EXPECT_EQ(dlg.ShowPrinter(), cdlCancel);
    // A cancel leaves the number of copies from the dialog before it.
    EXPECT_EQ(dlg.Copies, 2);
    printer.SetOrientation(1);
    printer.SetCopies(1);
}
