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

#include "platform/qt/qtext.h"
#include "support/workbench_test.h"

namespace pelmo::test {

class EditorWindowTest : public WorkbenchTest {
protected:
    // A fresh copy of the sample in a folder of this name.
    void CopySample(const char* folder) { dir_ = SampleCopy(folder); }
    void StartWorkbench() { main_ = ::pelmo::StartWorkbench((dir_ / "TOWN.PRO").string()); }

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
    void ExpectMessage(int32_t answer = vbOK) { AnswerMessage(answer); }
};

}  // namespace pelmo::test
