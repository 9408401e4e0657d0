// The main window's common dialog over the user-interface port: settings in, results out,
// the cancel error, the current folder, the printer and colour dialogs.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/common_dialog.h"
#include "platform/recording_ui.h"
#include "support/test_env.h"

namespace pelmo {
namespace {

namespace fs = std::filesystem;

// An answer as it comes back when the user picks a file. The filter index 2 is there to turn up
// again in dlg.FilterIndex.
FileDialogResult Chosen(const std::string& path) {
    FileDialogResult r;
    r.cancelled = false;
    r.fileName = path;
    r.filterIndex = 2;
    return r;
}

TEST(CommonDialogTest, PassesItsSettingsAndTakesTheChoice) {
    ScopedRecordingUi ui;
    fs::path dir = test::MakeTempDir("comdlg");
    // The current folder belongs to the whole process, so it is noted here and put back once the
    // first dialog has moved it.
    fs::path before = fs::current_path();
    CommonDialog dlg;
    dlg.DialogTitle = "Open project file";
    dlg.FileName = "net.bas";
    dlg.Filter = "Basic data files (*.bas)|*.bas|";
    dlg.Flags = cdlOFNHideReadOnly | cdlOFNFileMustExist;
    dlg.InitDir = "/projects";
    // Answers are queued before the dialog is shown, and a dialog shown with none left in the
    // queue counts as cancelled.
    ui.fileDialogAnswers.push_back(Chosen((dir / "town.bas").string()));
    EXPECT_EQ(dlg.ShowOpen(), 0);
    ASSERT_EQ(ui.fileDialogs.size(), 1u);
    const FileDialogRequest& asked = ui.fileDialogs[0];
    EXPECT_EQ(asked.title, "Open project file");
    EXPECT_EQ(asked.fileName, "net.bas");
    EXPECT_EQ(asked.filter, "Basic data files (*.bas)|*.bas|");
    EXPECT_EQ(asked.flags, cdlOFNHideReadOnly | cdlOFNFileMustExist);
    EXPECT_EQ(asked.initDir, "/projects");
    EXPECT_FALSE(asked.save);
    EXPECT_EQ(dlg.FileName, (dir / "town.bas").string());
    EXPECT_EQ(dlg.FileTitle, "town.bas");
    EXPECT_EQ(dlg.FilterIndex, 2);
    EXPECT_EQ(fs::current_path(), dir);  // the chosen folder becomes current
    fs::current_path(before);

    // This only tells something because the folder was put back above: the choice again lies in
    // dir, and the current folder must still be the old one.
    dlg.Flags |= cdlOFNNoChangeDir;
    ui.fileDialogAnswers.push_back(Chosen((dir / "other.bas").string()));
    EXPECT_EQ(dlg.ShowSave(), 0);
    EXPECT_TRUE(ui.fileDialogs[1].save);
    EXPECT_EQ(fs::current_path(), before);
}

TEST(CommonDialogTest, CancelIsAnErrorOnlyWhenAskedFor) {
    ScopedRecordingUi ui;
    CommonDialog dlg;
    dlg.FileName = "keep.pat";
    dlg.CancelError = true;
    EXPECT_EQ(dlg.ShowSave(), cdlCancel);
    EXPECT_EQ(dlg.FileName, "keep.pat");
    dlg.CancelError = false;
    // Without CancelError a cancel also returns 0, so the emptied FileName is what sets it apart
    // from a choice.
    EXPECT_EQ(dlg.ShowOpen(), 0);
    EXPECT_EQ(dlg.FileName, "");
    EXPECT_EQ(ui.fileDialogs.size(), 2u);
}

TEST(CommonDialogTest, PrinterAndColourDialogs) {
    ScopedRecordingUi ui;
    // ComDlg() gives one dialog shared by its callers, so whatever is set here outlasts the test
    // until the reset on its last line.
    CommonDialog& dlg = ComDlg();
    dlg.Flags = cdlPDPrintSetup | cdlPDNoSelection;
    dlg.CancelError = true;
    EXPECT_EQ(dlg.ShowPrinter(), cdlCancel);
    ASSERT_EQ(ui.printerDialogs.size(), 1u);
    EXPECT_TRUE(ui.printerDialogs[0].setupOnly);
    // The queued answer is the number of copies.
    ui.printerDialogAnswers.push_back(3);
    EXPECT_EQ(dlg.ShowPrinter(), 0);
    EXPECT_EQ(ComDlg().Copies, 3);  // the shared dialog keeps the copies chosen last

    dlg.Color = 255;
    ui.colorAnswers.push_back(65280);
    EXPECT_EQ(dlg.ShowColor(), 0);
    EXPECT_EQ(dlg.Color, 65280);
    dlg.CancelError = false;
    EXPECT_EQ(dlg.ShowColor(), 0);  // cancelled: the colour stays
    EXPECT_EQ(dlg.Color, 65280);
    // Puts the shared dialog back to its defaults, so that flags, copies and colour do not reach a
    // later user of it.
    dlg = CommonDialog();
}

}  // namespace
}  // namespace pelmo
