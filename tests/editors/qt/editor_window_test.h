#pragma once
// The workbench started on a copy of the sample project, for editor windows reached the way
// a user reaches them: the menu opened first, the item triggered, the dialog answered
// through ModalScript.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QMessageBox>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "files/project.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qt_ui.h"
#include "platform/qt/qtext.h"
#include "shell/project_commands.h"
#include "shell/qt/mdi_main.h"
#include "shell/qt/startup_qt.h"
#include "shell/shell_test_util.h"

namespace pelmo::test {

class EditorWindowTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        setenv("PELMO_FAST_START", "1", 1);
        Hooks() = ProjectHooks();
        ProjectDialogs() = ProjectWindows();
        ModalScript::Clear();
        ModalScript::ClearShown();
    }
    void TearDown() override {
        main_.reset();
        ModalScript::Clear();
        Hooks() = ProjectHooks();
        ProjectDialogs() = ProjectWindows();
        ShellTest::TearDown();
    }
    // A fresh copy of the sample in a folder of this name.
    void CopySample(const char* folder) { dir_ = CopyFolder(SampleFolder(), folder); }
    void StartWorkbench() { main_ = Main((dir_ / "TOWN.PRO").string()); }

    // Opens the menus in turn (their state is applied then), triggers `item` and hands the
    // dialog it shows to `work`; the dialog is closed afterwards if `work` left it open.
    template <class Form>
    void OpenFromMenu(std::initializer_list<const char*> menus, const char* item,
                      std::function<void(Form&)> work) {
        ASSERT_TRUE(main_);
        for (const char* menu : menus) main_->ApplyMenuState(menu);
        ASSERT_TRUE(main_->Item(item)->isEnabled()) << item;
        bool shown = false;
        ModalScript::Push([&shown, work](QDialog* d) {
            auto* form = dynamic_cast<Form*>(d);
            ASSERT_TRUE(form);
            shown = true;
            work(*form);
            if (form->isVisible()) form->close();
        });
        main_->Item(item)->trigger();
        EXPECT_TRUE(shown);
    }

    // Answers the next message box with `answer` and keeps its text.
    void ExpectMessage(int32_t answer = vbOK) {
        ModalScript::Push([this, answer](QDialog* d) {
            auto* box = qobject_cast<QMessageBox*>(d);
            messages_.push_back(box ? FromQ(box->text()) : "not a message box");
            if (box)
                for (QAbstractButton* b : box->buttons())
                    if ((answer == vbYes && box->buttonRole(b) == QMessageBox::YesRole) ||
                        (answer == vbNo && box->buttonRole(b) == QMessageBox::NoRole) ||
                        (answer == vbCancel && box->buttonRole(b) == QMessageBox::RejectRole) ||
                        (answer == vbOK && box->buttonRole(b) == QMessageBox::AcceptRole))
                        return b->click();
            d->accept();
        });
    }

    ScopedQtUi ui_;
    std::unique_ptr<MDIMain> main_;
    std::filesystem::path dir_;
    std::vector<std::string> messages_;
};

}  // namespace pelmo::test
