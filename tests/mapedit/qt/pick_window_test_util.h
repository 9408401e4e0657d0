#pragma once
// The picks' windows through the real start-up: mouse clicks and keys sent to the map's
// picture, keys typed into dialogs, the project or the engine's results opened the way a
// user opens them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <string>

#include "mapedit/qt/map_edit_window_test_util.h"
#include "platform/qt/qtext.h"
#include "shell/shell_state.h"

namespace pelmo::test {

class PickWindowBase : public MapEditWindowBase {
protected:
    // The program closed and started again on another command line (a project or results
    // file, "/data"), as a user would start it.
    void Restart(const std::string& commandLine) {
        Shell().askSaveChanges = [](bool) { return int32_t(vbNo); };
        main_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Shell() = ShellHooks();
        Hooks() = ProjectHooks();
        ProjectDialogs() = ProjectWindows();
        MapEditHooksOf() = MapEditHooks();
        ResetMapInteraction();
        main_ = StartWorkbench(commandLine);
        ASSERT_TRUE(main_);
        main_->resize(1000, 700);
        QCoreApplication::processEvents();
        form_ = TheMapForm();
        if (!commandLine.empty()) {
            ASSERT_TRUE(form_);
        }
    }
    // The middle of a link on the picture.
    QPointF Middle(int32_t link) const { return (At(LinkNode1(link)) + At(LinkNode2(link))) / 2; }
    // A key pressed and released on a widget (the press goes up to its parents when the
    // widget leaves it, as the window system's would).
    static void Key(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier,
                    const QString& text = {}) {
        QKeyEvent press(QEvent::KeyPress, key, mods, text);
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, key, mods, text);
        QApplication::sendEvent(w, &release);
    }
    // Text typed key by key.
    static void Type(QWidget* w, const std::string& text) {
        // Qt's key codes of ASCII characters are their upper-case codes.
        for (char c : text)
            Key(w, c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c, Qt::NoModifier, QString(QChar::fromLatin1(c)));
    }
};

}  // namespace pelmo::test
