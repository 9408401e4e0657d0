// The comparison dialog and the bitmap and macro file-name dialogs.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <filesystem>

#include "model/app_objects.h"
#include "model/model_state.h"
#include "platform/qt/qtext.h"
#include "platform/recording_ui.h"
#include "shell/qt/unshown_forms.h"
#include "shell/save_names.h"
#include "support/test_env.h"

using namespace pelmo;
namespace fs = std::filesystem;

namespace {
// Drives the dialogs without showing them: a test builds a form, sets its field and calls OK_Click
// or Cancel_Click directly. The outcome is read from DialogCancelled and DialogFileName, from the
// form's result(), from the recorded prompts and from the disk. Each test gets its own temporary
// folder as the project path. Answers to questions are queued in ui, so one must be pushed before
// the click that asks for it.
class UnshownForms : public ::testing::Test {
protected:
    void SetUp() override {
        ResetAppObject();
        LanguageOffset = 3000;
        dir = pelmo::test::MakeTempDir("names");
        AppObject().Files().SetPath(dir.string());
        AppObject().Name = "Dovu Pelmo X";
    }
    fs::path dir;
    ScopedRecordingUi ui;
};
}  // namespace

TEST_F(UnshownForms, SelectFormKeepsItsChoicesWhenHidden) {
    SelectForm form;
    ASSERT_EQ(form.Oplist->count(), 3);
    EXPECT_EQ(FromQ(form.Oplist->item(2)->text()), "Greater");
    EXPECT_EQ(FromQ(form.windowTitle()), "Seachform");
    form.Oplist->setCurrentRow(1);
    form.OK_Click();
    EXPECT_FALSE(DialogCancelled);
    // The form object outlives its OK, so the chosen row can still be read from it afterwards.
    EXPECT_EQ(form.Oplist->currentRow(), 1);
    form.Cancel_Click();
    EXPECT_TRUE(DialogCancelled);
}

TEST_F(UnshownForms, BitmapNameIsCheckedAndTheFileMade) {
    SaveFileForm form;
    EXPECT_EQ(FromQ(form.windowTitle()), "Saving...");
    form.Fname->setText("plan.jpg");
    form.OK_Click();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].prompt, "Only .BMP files allowed.");

    // The refusal left the form usable, so the same one takes the corrected name.
    form.Fname->setText("plan.bmp");
    form.OK_Click();
    EXPECT_FALSE(DialogCancelled);
    EXPECT_EQ(DialogFileName, "plan.bmp");
    EXPECT_TRUE(fs::exists(dir / "plan.bmp"));

    // An existing file: the overwrite question decides.
    SaveFileForm again;
    // The one entry is plan.bmp, made by the first form's OK.
    ASSERT_EQ(again.File1->count(), 1);
    ui.msgBoxAnswers.push_back(vbNo);
    // Capitals against plan.bmp on disk: the question must come even where the file system tells
    // case apart.
    again.Fname->setText("PLAN.BMP");
    again.OK_Click();
    EXPECT_TRUE(DialogCancelled);
    EXPECT_EQ(ui.messages.back().prompt, "File already exists. Overwrite?");

    // A name that leads out of the project folder is refused.
    SaveFileForm outside;
    outside.Fname->setText("../x.bmp");
    outside.OK_Click();
    EXPECT_TRUE(DialogCancelled);
    // This is where "../x.bmp" would land, one level above the project folder.
    EXPECT_FALSE(fs::exists(dir.parent_path() / "x.bmp"));
}

TEST_F(UnshownForms, MacroNameIsCompletedAndTriedWithoutLeavingAFile) {
    AppObject().Status = 1;
    SaveMacroForm form;
    EXPECT_EQ(FromQ(form.lblFile->text()), ".MCI");
    form.Fname->setText("network.mco");
    form.OK_Click();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].prompt, "Only .MCI files allowed.");

    // Twelve letters and no extension: the name is cut to its first eight, "networkp", and ".MCI"
    // is added.
    form.Fname->setText("networkplan1");
    form.OK_Click();
    EXPECT_FALSE(DialogCancelled);
    EXPECT_EQ(DialogFileName, "networkp.MCI");
    EXPECT_FALSE(fs::exists(dir / "networkp.MCI"));

    // An existing file with Cancel to the question: the dialog stays, the flag unchanged.
    pelmo::test::WriteFileBytes(dir / "old.MCI", "x");
    // Set beforehand because an accepted OK clears the flag; still true afterwards means that the
    // click did not touch it.
    DialogCancelled = true;
    SaveMacroForm again;
    ui.msgBoxAnswers.push_back(vbCancel);
    again.Fname->setText("old.mci");
    again.OK_Click();
    EXPECT_TRUE(DialogCancelled);
    EXPECT_EQ(again.result(), 0);
}

TEST_F(UnshownForms, NamesThatWindowsRefusesAreRefusedHereToo) {
    // Each name ends in .bmp, so it passes the extension check and only its odd character can
    // cause the refusal.
    const std::vector<std::string> bitmaps = {"*.bmp",   "a?b.bmp",  "a<b.bmp",  "a>b.bmp",
                                              "a|b.bmp", "a\"b.bmp", "a\tb.bmp", "a:b.bmp"};
    for (const std::string& name : bitmaps) {
        // Emptied for each name, so that the count of one below belongs to this name alone.
        ui.Clear();
        SaveFileForm form;
        form.Fname->setText(ToQ(name));
        form.OK_Click();
        ASSERT_EQ(ui.messages.size(), 1u) << name;
        EXPECT_EQ(ui.messages[0].prompt, "Invalid file name.") << name;
        EXPECT_TRUE(DialogCancelled) << name;
        EXPECT_EQ(form.result(), 0) << name;  // the dialog stays open
    }
    // The dialog's own default, taken as it comes.
    ui.Clear();
    SaveFileForm form;
    EXPECT_EQ(FromQ(form.Fname->text()), "*.bmp");
    form.OK_Click();
    EXPECT_EQ(ui.messages.back().prompt, "Invalid file name.");

    AppObject().Status = 1;
    for (const char* name : {"a*", "a?b.mci", "x>y", "p|q"}) {
        ui.Clear();
        SaveMacroForm macro;
        macro.Fname->setText(ToQ(name));
        macro.OK_Click();
        ASSERT_EQ(ui.messages.size(), 1u) << name;
        EXPECT_EQ(ui.messages[0].prompt, "Enter correct file name.") << name;
        EXPECT_EQ(macro.result(), 0) << name;
    }
    // Checked after both loops, so a file left by any refused bitmap or macro name would show
    // here.
    EXPECT_TRUE(fs::is_empty(dir)) << "no file made or left";
}
