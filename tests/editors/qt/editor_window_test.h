#pragma once
// The workbench started on a copy of the sample project, for editor windows reached the way
// a user reaches them: the menu opened first, the item triggered, the dialog answered
// through ModalScript.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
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

// A key pressed and released in the widget, through its key filters.
inline void SendKey(QWidget* w, int key, const QString& text = {},
                    Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(w, &release);
}

// Types the text key by key over the whole text of the box, as after a click that selected it.
inline void TypeOverText(QLineEdit* box, const std::string& text) {
    box->selectAll();
    for (char c : text) {
        int key = Qt::Key_unknown;
        if (c >= 'a' && c <= 'z') key = Qt::Key_A + (c - 'a');
        if (c >= 'A' && c <= 'Z') key = Qt::Key_A + (c - 'A');
        if (c >= '0' && c <= '9') key = Qt::Key_0 + (c - '0');
        if (c == '.') key = Qt::Key_Period;
        if (c == ',') key = Qt::Key_Comma;
        if (c == '-') key = Qt::Key_Minus;
        if (c == ' ') key = Qt::Key_Space;
        SendKey(box, key, QString(QChar(c)));
    }
}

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
    void ExpectMessage(int32_t answer = vbOK) { PushMessageAnswer(messages_, answer); }

    std::vector<std::string> messages_;
};

}  // namespace pelmo::test
