// Every multi-line text box pastes the clipboard's text the way the one-line boxes do, never
// through Qt's reading of the clipboard's MIME data (which ends the program on X11 in Qt 6.4
// when no program owns the clipboard): Ctrl+V, Shift+Insert and the context menu's Paste, with
// an empty clipboard and with text on it, in File > Project Summary, Edit > Controls and a
// report window.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <string>
#include <vector>

#include "editors/qt/ctrl_set_form.h"
#include "model/model_state.h"
#include "shell/qt/project_windows_test.h"
#include "shell/qt/summary_form.h"

namespace pelmo {
namespace {

// Clipboard data that counts the questions Qt's own paste asks of it (its formats); the
// clipboard's text reader asks none.
class WatchedMimeData : public QMimeData {
public:
    explicit WatchedMimeData(int* asked) : asked_(asked) {}
    bool hasFormat(const QString& type) const override {
        ++*asked_;
        return QMimeData::hasFormat(type);
    }
    QStringList formats() const override {
        ++*asked_;
        return QMimeData::formats();
    }

private:
    int* asked_;
};

QString TextOf(QAbstractScrollArea* box) {
    if (auto* plain = qobject_cast<QPlainTextEdit*>(box)) return plain->toPlainText();
    return static_cast<QTextEdit*>(box)->toPlainText();
}

class TextBoxPasteTest : public test::ProjectWindowsTest {
protected:
    void SetUp() override {
        ProjectWindowsTest::SetUp();
        StartOn(dir_ / "TOWN.PRO");
        ASSERT_EQ(AppObject().Status, 1);
    }
    void TearDown() override {
        QGuiApplication::clipboard()->clear();
        ProjectWindowsTest::TearDown();
    }
    void PutOnClipboard(const QString& text) {
        auto* data = new WatchedMimeData(&asked_);
        data->setText(text);
        QGuiApplication::clipboard()->setMimeData(data);
        asked_ = 0;
    }
    static void Key(QAbstractScrollArea* box, int key, Qt::KeyboardModifiers mods) {
        box->setFocus();
        PressKey(box, key, mods);
    }
    // The box's context menu as a right click on it opens it, and its Paste chosen.
    static bool ContextMenuPaste(QAbstractScrollArea* box) {
        const QPoint at(5, 5);
        QContextMenuEvent e(QContextMenuEvent::Mouse, at, box->viewport()->mapToGlobal(at));
        QApplication::sendEvent(box->viewport(), &e);
        QMenu* menu = nullptr;
        for (QMenu* m : box->findChildren<QMenu*>())
            if (m->isVisible()) menu = m;
        if (!menu) return false;
        QAction* paste = menu->findChild<QAction*>("edit-paste");
        const bool enabled = paste && paste->isEnabled();
        if (enabled) paste->trigger();
        menu->close();
        QCoreApplication::processEvents();
        return enabled;
    }
    // The three ways, first on an empty clipboard, then with two lines on it: an editable box
    // takes the text at its cursor each time, a read-only one never changes.
    void ExpectPastes(QAbstractScrollArea* box, bool editable, const std::string& where,
                      const QString& pasted = "first line\r\nsecond") {
        SCOPED_TRACE(where);
        ASSERT_TRUE(box);
        const QString before = TextOf(box);
        QGuiApplication::clipboard()->clear();
        Key(box, Qt::Key_V, Qt::ControlModifier);
        Key(box, Qt::Key_Insert, Qt::ShiftModifier);
        EXPECT_FALSE(ContextMenuPaste(box));
        EXPECT_EQ(TextOf(box), before);

        PutOnClipboard(pasted);
        Key(box, Qt::Key_V, Qt::ControlModifier);
        Key(box, Qt::Key_Insert, Qt::ShiftModifier);
        EXPECT_EQ(asked_, 0) << "the paste read the clipboard's formats";
        EXPECT_EQ(ContextMenuPaste(box), editable);
        const QString once = QString(pasted).replace("\r\n", "\n");
        EXPECT_EQ(TextOf(box), editable ? before + once + once + once : before);
    }
    int asked_ = 0;
};

TEST_F(TextBoxPasteTest, TheProjectSummaryDescriptionPastesTheClipboardsTextAndSavesIt) {
    ModalScript::Push([this](QDialog* d) {
        auto* form = qobject_cast<TitleForm*>(d);
        ASSERT_NE(form, nullptr);
        form->txtDescription->setPlainText("Town ");
        form->txtDescription->moveCursor(QTextCursor::End);
        ExpectPastes(form->txtDescription, true, "summary description");
        form->OK->click();
    });
    Choose("mnuFile", "mnuFileProperties");
    EXPECT_EQ(ModalScript::Pending(), 0);
    EXPECT_EQ(TitleLines(1).Trimmed(), "Town first line");
    EXPECT_EQ(TitleLines(4).Trimmed(), "second");
    ASSERT_TRUE(ProjectModified);
    Choose("mnuFile", "mnuFileSave");
    const std::string bas = test::ReadFileBytes(dir_ / "TOWN.BAS");
    EXPECT_NE(bas.find("Town first line"), std::string::npos);
}

TEST_F(TextBoxPasteTest, TheControlRulePreviewAndAReportPasteTheSameWay) {
    ModalScript::Push([this](QDialog* d) {
        auto* form = dynamic_cast<CtrlSetForm*>(d);
        ASSERT_NE(form, nullptr);
        form->txtExample->clear();
        // The preview holds one rule of one line.
        ExpectPastes(form->txtExample, true, "control rule text", "LINK P1 ");
        form->Cancel->click();
    });
    Choose("mnuEdit", "mnuEditControls");
    EXPECT_EQ(ModalScript::Pending(), 0);
    // A report is read-only: nothing pasted, nothing ended.
    ModalScript::PushFileName((dir_ / "TOWN.BAS").string());
    Choose("mnuReport", "mnuReportOpen");
    EXPECT_EQ(ModalScript::Pending(), 0);
    QPlainTextEdit* report = nullptr;
    for (QPlainTextEdit* box : main_->findChildren<QPlainTextEdit*>("rtbReport")) report = box;
    ASSERT_TRUE(report);
    ExpectPastes(report, false, "report");
}

// A character the project's files cannot hold is refused by name, as a one-line box does.
TEST_F(TextBoxPasteTest, APasteWithACharacterTheFilesCannotHoldIsRefusedByName) {
    std::string text;
    ModalScript::Push([this, &text](QDialog* d) {
        auto* form = qobject_cast<TitleForm*>(d);
        ASSERT_NE(form, nullptr);
        form->txtDescription->setPlainText("Town");
        PutOnClipboard(QString::fromUtf8("N\u01411"));
        AnswerMessage(vbOK);
        Key(form->txtDescription, Qt::Key_V, Qt::ControlModifier);
        QCoreApplication::processEvents();
        text = FromQ(form->txtDescription->toPlainText());
        form->Cancel->click();
    });
    Choose("mnuFile", "mnuFileProperties");
    EXPECT_EQ(text, "Town");
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find("the character U+0141 cannot be kept"), std::string::npos) << messages_[0];
}

}  // namespace
}  // namespace pelmo
