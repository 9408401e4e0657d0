// Calculate > Start after an edit asks to save it first, saying what No and Cancel mean.
// Escape, Cancel and the close box of that question end the command: no calculation dialog,
// no run, the edit still in the project, unsaved, and written by a later File > Save. No
// calculates the files as saved; Yes saves through the save-as dialog first.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <filesystem>
#include <functional>
#include <string>

#include "model/app_objects.h"
#include "model/model_state.h"
#include "platform/qt/modal_script.h"
#include "shell/main_logic.h"
#include "shell/qt/mdi_main.h"
#include "shell/qt/project_windows_test.h"
#include "shell/qt/save_as_form.h"
#include "shell/qt/summary_form.h"
#include "support/test_env.h"

namespace pelmo {
namespace {

namespace fs = std::filesystem;

const char* const kQuestion =
    "Do you want to save the changes you made to TOWN.PRO\n\nNo: the calculation uses the files as saved; "
    "your "
    "changes are not saved.\nCancel: back to the project, without a calculation.";

class SaveQuestionBeforeRunTest : public test::ProjectWindowsTest {
protected:
    // The project's description (the basic-data file's title) changed through File > Project
    // Summary.
    void Describe(const std::string& text) {
        ModalScript::Push([text](QDialog* d) {
            auto* form = qobject_cast<TitleForm*>(d);
            ASSERT_TRUE(form);
            form->txtDescription->setPlainText(QString::fromStdString(text));
            form->OK->click();
        });
        Choose("mnuFile", "mnuFileProperties");
    }
};

TEST_F(SaveQuestionBeforeRunTest, EscapeCancelAndTheCloseBoxKeepTheEditAndRunNothing) {
    main_ = StartWorkbench("");
    ASSERT_TRUE(main_);
    OpenThroughMenu(dir_ / "TOWN.PRO");
    ASSERT_EQ(AppObject().Status, 1);
    const std::string basBefore = test::ReadFileBytes(dir_ / "TOWN.BAS");
    Describe("Town, changed before a run");
    ASSERT_TRUE(ProjectModified);

    struct Way {
        const char* name;
        std::function<void(QMessageBox&)> end;
    };
    const Way ways[] = {
        {"Escape",
         [](QMessageBox& box) {
             QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(box.focusWidget() ? box.focusWidget() : &box, &escape);
         }},
        {"Cancel",
         [](QMessageBox& box) {
             for (QAbstractButton* b : box.buttons())
                 if (box.buttonRole(b) == QMessageBox::RejectRole) return b->click();
             ADD_FAILURE() << "no Cancel button";
         }},
        {"close box", [](QMessageBox& box) { box.close(); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        ModalScript::ClearShown();
        const int unscripted = ModalScript::UnscriptedCount();
        std::string asked;
        bool stayedOpen = true;
        ModalScript::Push([&](QDialog* d) {
            auto* box = qobject_cast<QMessageBox*>(d);
            ASSERT_TRUE(box) << d->metaObject()->className();
            asked = box->text().toStdString();
            way.end(*box);
            stayedOpen = box->isVisible();
            if (stayedOpen) box->done(QMessageBox::No);
        });
        Choose("mnuCalc", "mnuCalcStandard");
        EXPECT_EQ(ModalScript::Pending(), 0);
        EXPECT_EQ(asked, kQuestion);
        EXPECT_FALSE(stayedOpen);
        // The question was the only dialog: the calculation settings never showed.
        EXPECT_EQ(ModalScript::Shown().size(), 1u);
        EXPECT_EQ(ModalScript::UnscriptedCount(), unscripted);
        EXPECT_EQ(AppObject().Status, 1);
        EXPECT_TRUE(ProjectModified);
        EXPECT_EQ(GetProjectTitle(), "Town, changed before a run");
        EXPECT_EQ(test::ReadFileBytes(dir_ / "TOWN.BAS"), basBefore);
        EXPECT_FALSE(fs::exists(dir_ / "TOWN.OUT"));
        // "Ready", which the status line shows as the project's title.
        EXPECT_EQ(main_->StatusText(), GetProjectTitle());
    }
    // Nothing was lost: the save writes the edit.
    Choose("mnuFile", "mnuFileSave");
    EXPECT_FALSE(ProjectModified);
    EXPECT_NE(test::ReadFileBytes(dir_ / "TOWN.BAS").find("[TITLE]\r\nTown, changed before a run"),
              std::string::npos);
}

// No goes on to the calculation dialog with the files as they are on disk, and the edit stays
// unsaved (a later close asks again) while nothing replaced it; OK there calculates the files
// as saved and opens their results.
TEST_F(SaveQuestionBeforeRunTest, NoCalculatesTheFilesAsSaved) {
    main_ = StartWorkbench("");
    ASSERT_TRUE(main_);
    OpenThroughMenu(dir_ / "TOWN.PRO");
    const std::string basBefore = test::ReadFileBytes(dir_ / "TOWN.BAS");
    Describe("Town, not saved");
    AnswerMessage(vbNo);
    bool settingsShown = false;
    ModalScript::Push([&](QDialog* d) {
        settingsShown = true;
        d->reject();
    });
    Choose("mnuCalc", "mnuCalcStandard");
    EXPECT_EQ(ModalScript::Pending(), 0);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], kQuestion);
    EXPECT_TRUE(settingsShown);
    EXPECT_TRUE(ProjectModified);
    EXPECT_EQ(GetProjectTitle(), "Town, not saved");

    AnswerMessage(vbNo);
    AnswerCalculationDialog();
    Choose("mnuCalc", "mnuCalcStandard");
    EXPECT_EQ(ModalScript::Pending(), 0);
    ASSERT_EQ(messages_.size(), 2u);
    EXPECT_EQ(AppObject().Status, 2);
    EXPECT_TRUE(fs::exists(dir_ / "TOWN.OUT"));
    EXPECT_EQ(test::ReadFileBytes(dir_ / "TOWN.BAS"), basBefore);
}

// Yes saves the edit through the save-as dialog (its question to write over the project's
// files answered), then goes on to the calculation dialog.
TEST_F(SaveQuestionBeforeRunTest, YesSavesThroughTheSaveAsDialogFirst) {
    main_ = StartWorkbench("");
    ASSERT_TRUE(main_);
    OpenThroughMenu(dir_ / "TOWN.PRO");
    Describe("Town, saved before a run");
    AnswerMessage(vbYes);
    bool saved = false, settingsShown = false;
    ModalScript::Push([&](QDialog* d) {
        auto* form = qobject_cast<ProjectOutForm*>(d);
        ASSERT_NE(form, nullptr);
        AnswerMessage(vbYes);
        form->OK_Click();
        saved = form->Saved();
        if (form->isVisible()) form->Cancel_Click();
        ModalScript::Push([&settingsShown](QDialog* settings) {
            settingsShown = true;
            settings->reject();
        });
    });
    Choose("mnuCalc", "mnuCalcStandard");
    EXPECT_EQ(ModalScript::Pending(), 0) << Messages();
    ASSERT_GE(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], kQuestion);
    EXPECT_TRUE(saved);
    EXPECT_TRUE(settingsShown);
    EXPECT_FALSE(ProjectModified);
    EXPECT_NE(test::ReadFileBytes(dir_ / "TOWN.BAS").find("[TITLE]\r\nTown, saved before a run"),
              std::string::npos);
}

}  // namespace
}  // namespace pelmo
