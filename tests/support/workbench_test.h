#pragma once
// The workbench on the offscreen platform, started the way the program starts, for the
// window tests: the real project hooks and windows, dialogs answered through ModalScript,
// and a fresh copy of the sample project to start on.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/app_windows.h"
#include "calc/qt/hydr_form.h"
#include "calc/results_engine_util.h"
#include "files/project.h"
#include "platform/common_dialog.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qt_ui.h"
#include "platform/qt/qtext.h"
#include "shell/project_commands.h"
#include "shell/qt/mdi_main.h"
#include "shell/qt/page_setup_form.h"
#include "shell/qt/project_form.h"
#include "shell/qt/startup_qt.h"
#include "shell/shell_state.h"
#include "shell/shell_test_util.h"

namespace pelmo::test {

// The next project dialog (File > Open of a project) answered with Open.
inline void AnswerProjectDialogOpen() {
    ModalScript::Push([](QDialog* d) {
        auto* form = qobject_cast<ProjectForm*>(d);
        ASSERT_NE(form, nullptr);
        form->cmdOpen_Click();
    });
}

// The next Calculate > Start dialog answered with a day (hours 0 to 24) and OK.
inline void AnswerCalculationDialog() {
    ModalScript::Push([](QDialog* d) {
        auto* form = qobject_cast<HydrForm*>(d);
        ASSERT_NE(form, nullptr) << d->metaObject()->className();
        form->Option1[0]->click();
        form->HStart->setText("0");
        form->HFinish->setText("24");
        form->OK->click();
    });
}

// Answers the next message box with `answer` (vbOK, vbYes, vbNo, vbCancel) and keeps its
// text in `messages`.
inline void PushMessageAnswer(std::vector<std::string>& messages, int32_t answer = vbOK) {
    ModalScript::Push([&messages, answer](QDialog* d) {
        auto* box = qobject_cast<QMessageBox*>(d);
        messages.push_back(box ? FromQ(box->text()) : "not a message box");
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

class WorkbenchTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        setenv("PELMO_FAST_START", "1", 1);
        Hooks() = ProjectHooks();
        ProjectDialogs() = ProjectWindows();
        ComDlg() = CommonDialog();
        ModalScript::Clear();
        ModalScript::ClearShown();
    }
    void TearDown() override {
        // Closing the main window must not ask anything.
        Shell().askSaveChanges = [](bool) { return int32_t(vbNo); };
        main_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ModalScript::Clear();
        Hooks() = ProjectHooks();
        ProjectDialogs() = ProjectWindows();
        ShellTest::TearDown();
    }
    // A fresh, writable copy of the sample project's own files in a new folder named after
    // `hint` (nothing a run of the workbench left in the sample folder comes with it).
    static std::filesystem::path SampleCopy(const std::string& hint) { return CopySample(hint); }
    // The next Calculate > Start dialog answered with a day (hours 0 to 24) and OK.
    static void AnswerCalculationDialog() { test::AnswerCalculationDialog(); }
    // A key pressed and released on a widget, and text typed key by key (Qt's key codes of
    // letters are their upper-case codes).
    static void PressKey(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier,
                         const QString& text = {}) {
        QKeyEvent press(QEvent::KeyPress, key, mods, text);
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, key, mods, text);
        QApplication::sendEvent(w, &release);
    }
    // A left click in the middle of a widget, as the mouse gives it.
    static void Click(QWidget* w) {
        const QPointF middle(w->width() / 2.0, w->height() / 2.0);
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, middle, w->mapToGlobal(middle), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(w, &e);
        }
    }
    static void TypeText(QWidget* w, const std::string& text) {
        for (char c : text)
            PressKey(w, c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c, Qt::NoModifier,
                     QString(QChar::fromLatin1(c)));
    }
    // File > Print as a user chooses it: the File menu opened (the item must be offered), the
    // page set-up answered with that many copies and OK.
    void PrintThroughPageSetup(const std::string& copies) {
        ModalScript::Push([copies](QDialog* d) {
            auto* page = qobject_cast<PageForm*>(d);
            ASSERT_NE(page, nullptr);
            page->txtNumCopies->setText(ToQ(copies));
            page->cmdOK_Click();
        });
        main_->ApplyMenuState("mnuFile");
        QAction* print = main_->Item("mnuFilePrint");
        ASSERT_TRUE(print && print->isEnabled());
        print->trigger();
    }
    // The program started on a project as from its command line, at a fixed size.
    void StartOn(const std::filesystem::path& project) {
        main_ = StartWorkbench(project.string());
        ASSERT_TRUE(main_);
        main_->resize(1000, 700);
        QCoreApplication::processEvents();
    }

    ScopedQtUi ui_;
    std::unique_ptr<MDIMain> main_;
    std::filesystem::path dir_;
};

}  // namespace pelmo::test
