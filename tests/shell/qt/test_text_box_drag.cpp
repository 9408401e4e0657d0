// No text box of the program starts a drag of its text: a press inside the selected text and a
// move beyond the drag distance make a new selection, and no drag object is made -- in a
// report window (read-only), File > Project Summary (its description and a one-line box set
// to drag) and Edit > Controls. The same gesture with the program's guard taken away does
// start a drag, so the test sees one when it happens.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTextEdit>
#include <string>

#include "editors/qt/ctrl_set_form.h"
#include "model/model_state.h"
#include "shell/qt/project_windows_test.h"
#include "shell/qt/summary_form.h"

namespace pelmo {
namespace {

// Counts the objects made as children of the watched widget: a drag is one (QDrag takes the
// widget it starts from as its parent), and a press and a move make nothing else.
class ChildWatch : public QObject {
public:
    explicit ChildWatch(QObject* watched) : watched_(watched) { watched->installEventFilter(this); }
    ~ChildWatch() override {
        if (watched_) watched_->removeEventFilter(this);
    }
    int made = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::ChildAdded) ++made;
        return false;
    }

private:
    QPointer<QObject> watched_;
};

void Mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
    QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Press at `from`, move to `to` with the button held, release there: the drags made.
int DragGesture(QWidget* w, QPoint from, QPoint to) {
    ChildWatch watch(w);
    Mouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton);
    Mouse(w, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    Mouse(w, QEvent::MouseMove, to, Qt::LeftButton);
    Mouse(w, QEvent::MouseButtonRelease, to, Qt::NoButton);
    return watch.made;
}

// A multi-line box with every line selected: the press goes inside the selection, on the
// second character of the first line, the move two lines down.
template <class Box>
int DragSelectedText(Box* box) {
    box->selectAll();
    // Back at the top, where the press goes (the selection scrolled to its end).
    box->verticalScrollBar()->setValue(0);
    box->horizontalScrollBar()->setValue(0);
    QTextCursor at = box->textCursor();
    at.setPosition(1);
    const QPoint from = box->cursorRect(at).center();
    return DragGesture(box->viewport(), from, from + QPoint(QApplication::startDragDistance() * 3, 30));
}

class TextBoxDragTest : public test::ProjectWindowsTest {
protected:
    void SetUp() override {
        ProjectWindowsTest::SetUp();
        StartOn(dir_ / "TOWN.PRO");
        ASSERT_EQ(AppObject().Status, 1);
    }
    // The box whose drag the test runs with the program's guard off: the gesture that does
    // start one, then the guard back.
    template <class Gesture>
    static int WithoutTheGuard(Gesture gesture) {
        QObject* guard = qApp->findChild<QObject*>("TextDragGuard", Qt::FindDirectChildrenOnly);
        EXPECT_TRUE(guard);
        if (!guard) return 0;
        qApp->removeEventFilter(guard);
        const int made = gesture();
        qApp->installEventFilter(guard);
        return made;
    }
};

TEST_F(TextBoxDragTest, AReportWindowsSelectedTextIsNeverDragged) {
    ModalScript::PushFileName((dir_ / "TOWN.BAS").string());
    Choose("mnuReport", "mnuReportOpen");
    ASSERT_EQ(ModalScript::Pending(), 0);
    QPlainTextEdit* report = nullptr;
    for (QPlainTextEdit* box : main_->findChildren<QPlainTextEdit*>("rtbReport")) report = box;
    ASSERT_TRUE(report);
    const QString text = report->toPlainText();
    ASSERT_GT(text.size(), 100);

    EXPECT_GE(WithoutTheGuard([report] { return DragSelectedText(report); }), 1);
    EXPECT_EQ(DragSelectedText(report), 0);
    EXPECT_EQ(report->verticalScrollBar()->value(), 0);
    // The gesture selected from the press to the release instead, the text as it was and
    // where it was on the screen.
    const QTextCursor cursor = report->textCursor();
    EXPECT_TRUE(cursor.hasSelection());
    EXPECT_EQ(cursor.selectionStart(), 1);
    EXPECT_LT(cursor.selectionEnd(), text.size());
    EXPECT_EQ(report->toPlainText(), text);
}

TEST_F(TextBoxDragTest, TheSummaryAndTheControlRuleBoxesNeverDragEither) {
    int plain = -1, line = -1, lineWithout = -1;
    bool lineDragOff = false;
    ModalScript::Push([&](QDialog* d) {
        auto* form = qobject_cast<TitleForm*>(d);
        ASSERT_NE(form, nullptr);
        form->txtDescription->setPlainText("first line\nsecond line\nthird line");
        plain = DragSelectedText(form->txtDescription);
        // A one-line box set to drag its text is switched off when it is pressed.
        QLineEdit* box = form->txtNumElements[0];
        box->setText("123456789");
        box->setAlignment(Qt::AlignLeft);
        auto gesture = [box] {
            box->setDragEnabled(true);
            box->selectAll();
            const QPoint from(box->fontMetrics().horizontalAdvance("1234"), box->height() / 2);
            return DragGesture(box, from, from + QPoint(QApplication::startDragDistance() * 3, 0));
        };
        lineWithout = WithoutTheGuard(gesture);
        line = gesture();
        lineDragOff = !box->dragEnabled();
        form->Cancel->click();
    });
    Choose("mnuFile", "mnuFileProperties");
    EXPECT_EQ(ModalScript::Pending(), 0);
    EXPECT_EQ(plain, 0);
    EXPECT_GE(lineWithout, 1);
    EXPECT_EQ(line, 0);
    EXPECT_TRUE(lineDragOff);

    int rich = -1;
    ModalScript::Push([&rich](QDialog* d) {
        auto* form = dynamic_cast<CtrlSetForm*>(d);
        ASSERT_NE(form, nullptr);
        form->txtExample->setPlainText("IF TANK T1 LEVEL ABOVE 3\nTHEN PIPE P1 STATUS IS CLOSED");
        rich = DragSelectedText(form->txtExample);
        form->Cancel->click();
    });
    Choose("mnuEdit", "mnuEditControls");
    EXPECT_EQ(ModalScript::Pending(), 0);
    EXPECT_EQ(rich, 0);
}

}  // namespace
}  // namespace pelmo
