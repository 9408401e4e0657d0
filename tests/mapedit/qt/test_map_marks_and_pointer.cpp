// The map's selection markers, its pointer and its status line as a user meets them on the
// sample: Ctrl+Y takes the selection sets' markers away with the sets, the Alt hand shows only
// where an Alt press pans and goes with the key, and a pick the control-rule editor hands the
// map shows its pointer and prompt until it is done.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>
#include <QtTest/QTest>
#include <string>

#include "editors/qt/ctrl_set_form.h"
#include "files/model_clip.h"
#include "map/qt/map_form.h"
#include "mapedit/control_rule_pick.h"
#include "mapedit/qt/pick_window_test_util.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "platform/clipboard.h"
#include "platform/qt/combo_control.h"
#include "platform/qt/modal_script.h"
#include "resources/string_table.h"
#include "shell/qt/mdi_main.h"

namespace pelmo::test {
namespace {

class MapMarksTest : public PickWindowBase {
protected:
    // The pointer the map shows: the program's own over every window when one is set, else the
    // map's (the arrow when it sets none of its own).
    Qt::CursorShape Pointer() const {
        if (const QCursor* over = QGuiApplication::overrideCursor()) return over->shape();
        return form_->Map->testAttribute(Qt::WA_SetCursor) ? form_->Map->cursor().shape() : Qt::ArrowCursor;
    }
    size_t Marks() const { return form_->Edit->Controller().Overlay().Figures().size(); }
    std::string Status() const { return main_->StatusText(); }
    QPointF AtNode(const char* name) const { return At(FindNodeIndex(name)); }
    // A move over the map with these keys held, as the window system reports it.
    void MoveTo(QPointF p, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        Send(QEvent::MouseMove, p, Qt::NoButton, mods);
    }
    // The Alt key as the window system reports it: the state before the press or release,
    // to which Qt adds the key itself.
    void AltDown() {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Alt, Qt::NoModifier);
        QApplication::sendEvent(form_->Map, &press);
    }
    void AltUp() {
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
        QApplication::sendEvent(form_->Map, &release);
    }
    ScopedMemoryClipboard clipboard_;
};

// The project opened with the mouse already over the map, come in while the main window took
// no input (as during the open): a mode armed by its key shows its pointer on the window at
// once, not the arrow until a menu has been opened; and Alt shows the hand over the map
// wherever the keyboard focus is, and takes it away with the key.
TEST_F(MapMarksTest, TheWindowShowsTheMapsPointerFromTheStart) {
    main_->show();
    QApplication::setActiveWindow(main_.get());
    QWindow* window = main_->windowHandle();
    ASSERT_TRUE(window);
    auto shown = [window] { return window->cursor().shape(); };
    main_->setEnabled(false);
    QTest::mouseMove(form_->Map, (AtNode("J13") + QPointF(23, 17)).toPoint());
    main_->setEnabled(true);
    QCoreApplication::processEvents();
    ASSERT_TRUE(form_->Map->underMouse());

    QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : main_.get();
    ASSERT_NE(focus, form_->Map);
    QTest::keyClick(focus, Qt::Key_K, Qt::ControlModifier);  // Edit > Node > Modify
    ASSERT_EQ(Status(), Str(1315)) << Status();
    EXPECT_EQ(Pointer(), Qt::UpArrowCursor);
    EXPECT_EQ(shown(), Qt::UpArrowCursor);
    Key(form_, Qt::Key_Escape);
    EXPECT_EQ(shown(), Qt::ArrowCursor);

    QTest::keyPress(focus, Qt::Key_Alt);
    EXPECT_EQ(shown(), Qt::OpenHandCursor);
    QTest::keyRelease(focus, Qt::Key_Alt, Qt::AltModifier);
    EXPECT_EQ(shown(), Qt::ArrowCursor);
}

// Ctrl+Y copies the whole model and empties the sets: the markers go with them, so the next
// Ctrl+click marks the one element it selects, and nothing else stays marked.
TEST_F(MapMarksTest, CtrlYTakesTheSelectionMarkersAwayWithTheSets) {
    struct Case {
        const char* what;
        Qt::MouseButton button;  // Ctrl+left selects nodes, Ctrl+right links
        const char* first;
        const char* second;
    };
    for (const Case& c :
         {Case{"nodes", Qt::LeftButton, "J13", "J21"}, Case{"links", Qt::RightButton, "P12", "P33"}}) {
        SCOPED_TRACE(c.what);
        const bool links = c.button == Qt::RightButton;
        auto place = [&](const char* name) { return links ? Middle(FindLinkIndex(name)) : AtNode(name); };
        auto& set = links ? SelectedLinks : SelectedNodes;
        Click(place(c.first), c.button, Qt::ControlModifier);
        Click(place(c.second), c.button, Qt::ControlModifier);
        ASSERT_EQ(set.Count(), 2);
        ASSERT_EQ(Marks(), 2u);
        Key(form_->Map, Qt::Key_Y, Qt::ControlModifier, "\x19");
        EXPECT_NE(GetModelFromClipboard().find("<MODEL>"), std::string::npos);
        EXPECT_TRUE(SelectedNodes.Empty() && SelectedLinks.Empty());
        EXPECT_EQ(Marks(), 0u);
        // The next Ctrl+click selects one element, and marks it.
        Click(place(c.first), c.button, Qt::ControlModifier);
        EXPECT_EQ(set.Count(), 1);
        EXPECT_EQ(Marks(), 1u);
        Key(form_->Map, Qt::Key_Escape);
        EXPECT_EQ(Marks(), 0u);
    }
}

// With Edit > Node > Add armed, Alt shows no hand: the press goes to the mode. Alt held through
// that press and the editor it opens closed by its close box, the map does not keep a hand
// that pans nothing: the pointer follows the mode. Without a mode the hand shows with Alt and
// goes with it, also when its release reached another window.
TEST_F(MapMarksTest, TheAltHandShowsOnlyWhereAnAltPressPans) {
    const QPointF empty = AtNode("J13") + QPointF(23, 17);
    Menu("mnuEdit", "mnuEditNodeAdd");
    ASSERT_EQ(Pointer(), Qt::UpArrowCursor);
    AltDown();
    EXPECT_EQ(Pointer(), Qt::UpArrowCursor);
    bool editor = false;
    ModalScript::Push([&editor](QDialog* d) {
        editor = true;
        d->close();
    });
    const MapWindow view = form_->View.requested;
    Send(QEvent::MouseButtonPress, empty, Qt::LeftButton, Qt::AltModifier);
    Send(QEvent::MouseButtonRelease, empty, Qt::LeftButton, Qt::NoModifier);
    EXPECT_TRUE(editor);
    EXPECT_FALSE(MapModes().AddNodeMode);  // the close box ended it
    for (QPointF p : {empty + QPointF(40, 10), empty + QPointF(60, 30)}) {
        MoveTo(p);
        EXPECT_EQ(Pointer(), Qt::ArrowCursor);
    }
    Click(empty + QPointF(60, 30));
    EXPECT_EQ(Pointer(), Qt::ArrowCursor);
    EXPECT_EQ(form_->View.requested, view);  // nothing panned

    // Nothing armed: Alt shows the hand, its release takes it away ...
    AltDown();
    EXPECT_EQ(Pointer(), Qt::OpenHandCursor);
    AltUp();
    EXPECT_EQ(Pointer(), Qt::ArrowCursor);
    // ... and so does a move without it, when the release went elsewhere.
    AltDown();
    MoveTo(empty, Qt::AltModifier);
    EXPECT_EQ(Pointer(), Qt::OpenHandCursor);
    MoveTo(empty + QPointF(5, 5));
    EXPECT_EQ(Pointer(), Qt::ArrowCursor);
}

// Edit > Controls, the rule builder's pipe or tank chosen on the map: while the map waits the
// pointer and the status line say so, as for any other pick; once it is picked, while the
// editor shows it and after, neither offers the pick any more.
TEST_F(MapMarksTest, TheControlRulePickShowsItsPointerAndPromptUntilItIsDone) {
    for (const char* type : {"LINK", "TANK"}) {
        SCOPED_TRACE(type);
        const bool link = std::string(type) == "LINK";
        ModalScript::Push([type](QDialog* d) {
            auto* form = dynamic_cast<CtrlSetForm*>(d);
            ASSERT_TRUE(form);
            form->cmdWizard->click();
            form->cboItemType[0]->SetText(type);
            form->cmdSelect[0]->click();
        });
        Menu("mnuEdit", "mnuEditControls");
        ASSERT_TRUE(link ? ControlRuleLinkPick : ControlRuleNodePick);
        const std::string prompt = Str(link ? 2784 : 2783);
        EXPECT_EQ(Status(), prompt);
        EXPECT_EQ(Pointer(), Qt::UpArrowCursor);
        std::string picked, statusWhileShown;
        ModalScript::Push([&](QDialog* d) {
            auto* form = dynamic_cast<CtrlSetForm*>(d);
            ASSERT_TRUE(form);
            picked = form->cboItemName[0]->Text();
            statusWhileShown = Status();
            form->OK->click();
        });
        Click(link ? Middle(1) : At(JunctionCount + 1));
        EXPECT_FALSE(picked.empty());
        // The editor shows the element picked: the map waits no more.
        EXPECT_NE(statusWhileShown, prompt);
        EXPECT_FALSE(ControlRuleLinkPick || ControlRuleNodePick);
        EXPECT_NE(Status(), prompt);
        EXPECT_EQ(Pointer(), Qt::ArrowCursor);
        EXPECT_EQ(ModalScript::Pending(), 0);
    }
}

// A mode armed by its key, before its menu was ever opened, shows its pointer; so does a mode
// kept while Ctrl+O's file dialog came and went with Escape. The click then does the mode's
// work under the pointer that says so.
TEST_F(MapMarksTest, AModeArmedByItsKeyShowsItsPointer) {
    QApplication::setActiveWindow(main_.get());
    form_->Map->setFocus();
    QTest::keyClick(form_->Map, Qt::Key_N, Qt::ControlModifier);
    ASSERT_TRUE(MapModes().AddNodeMode);
    EXPECT_EQ(Pointer(), Qt::UpArrowCursor);
    ModalScript::Push([](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); });
    QTest::keyClick(form_->Map, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(ModalScript::Pending(), 0);
    ASSERT_TRUE(MapModes().AddNodeMode);
    EXPECT_EQ(Pointer(), Qt::UpArrowCursor);
    // The click does what the pointer promised: the new node's editor.
    bool editor = false;
    ModalScript::Push([&editor](QDialog* d) {
        editor = true;
        d->close();
    });
    Click(At(1) + QPointF(31, 23));
    EXPECT_TRUE(editor);
}

}  // namespace
}  // namespace pelmo::test
