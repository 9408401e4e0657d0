#pragma once
// The workbench started on a copy of the sample project, for editor windows reached the way
// a user reaches them: the menu opened first, the item triggered, the dialog answered
// through ModalScript.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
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
#include "platform/qt/spread_grid.h"
#include "support/workbench_test.h"

namespace pelmo::test {

// A key pressed and released in the widget, through its key filters.
inline void SendKey(QWidget* w, int key, const QString& text = {},
                    Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(w, &release);
}

// The key that types the character (letters, digits, blank, ".", ",", "-").
inline int KeyCodeOf(char c) {
    if (c >= 'a' && c <= 'z') return Qt::Key_A + (c - 'a');
    if (c >= 'A' && c <= 'Z') return Qt::Key_A + (c - 'A');
    if (c >= '0' && c <= '9') return Qt::Key_0 + (c - '0');
    if (c == ' ') return Qt::Key_Space;
    if (c == '.') return Qt::Key_Period;
    if (c == ',') return Qt::Key_Comma;
    if (c == '-') return Qt::Key_Minus;
    return Qt::Key_unknown;
}

// Types the text key by key over the whole text of the box, as after a click that selected it.
inline void TypeOverText(QLineEdit* box, const std::string& text) {
    box->selectAll();
    for (char c : text) SendKey(box, KeyCodeOf(c), QString(QChar(c)));
}

// Ctrl+V into a box over its whole text: the clipboard's text, its line end dropped.
inline void PasteInto(QLineEdit* box, const std::string& text) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(text) + "\r\n");
    box->setFocus();
    box->selectAll();
    SendKey(box, Qt::Key_V, QString(QChar(22)), Qt::ControlModifier);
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

    // The cell editor open in the grid once the calls queued by closing an editor have run
    // (a refusal opens the cell again), or null.
    static QLineEdit* OpenEditorOf(SpreadGrid* grid) {
        QLineEdit* found = nullptr;
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        for (QLineEdit* e : grid->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible()) found = e;
        return found;
    }
    static void Key(QWidget* w, int key, const QString& text = {}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(w, &press);
    }
    static int KeyOf(char c) { return KeyCodeOf(c); }
    // Types into a cell through its editor, key by key, and ends the editing with Enter
    // unless told not to.
    static void TypeKeys(SpreadGrid* grid, int32_t col, int32_t row, const std::string& text,
                         bool enter = true) {
        grid->SetActiveCell(col, row);
        grid->setFocus();
        static_cast<QAbstractItemView*>(grid)->edit(grid->model()->index(row - 1, col - 1));
        QLineEdit* editor = OpenEditorOf(grid);
        ASSERT_TRUE(editor) << col << "," << row;
        editor->selectAll();
        for (char c : text) Key(editor, KeyOf(c), QString(QChar(c)));
        if (!enter) return;
        Key(editor, Qt::Key_Return);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    std::vector<std::string> messages_;
};

}  // namespace pelmo::test
