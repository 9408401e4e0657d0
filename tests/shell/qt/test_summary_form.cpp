// File > Project Summary the way a user reaches it: a description the basic-data file would
// not give back as typed (a ninth line, a line over 80 characters, a line beginning with "[")
// is refused at OK with the line and why, and the box keeps the text; then Cancel, Escape or
// the close box leaves the title lines, the changed mark and the saved files as they were. A
// description it takes is saved and opened again line for line.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "model/model_state.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qtext.h"
#include "shell/qt/mdi_main.h"
#include "shell/qt/project_windows_test.h"
#include "shell/qt/startup_qt.h"
#include "shell/qt/summary_form.h"
#include "support/test_env.h"

namespace fs = std::filesystem;

namespace pelmo::test {
namespace {

class SummaryFormTest : public ProjectWindowsTest {
protected:
    void SetUp() override {
        ProjectWindowsTest::SetUp();
        main_ = StartWorkbench("");
        ASSERT_TRUE(main_);
        OpenThroughMenu(dir_ / "TOWN.PRO");
        ASSERT_EQ(AppObject().Status, 1);
    }
    // The project's section files and project file with their bytes.
    std::map<std::string, std::string> Files() const {
        std::map<std::string, std::string> files;
        for (const fs::directory_entry& e : fs::directory_iterator(dir_))
            if (e.path().stem() == "TOWN" && e.path().extension() != ".ini" && e.path().extension() != ".log")
                files[e.path().filename().string()] = ReadFileBytes(e.path());
        return files;
    }
    static std::vector<std::string> Lines() {
        std::vector<std::string> lines;
        for (int32_t k = 1; k <= 8; ++k) lines.emplace_back(TitleLines(k).str());
        return lines;
    }
    void Save() {
        Choose("mnuFile", "mnuFileSave");
        EXPECT_FALSE(ProjectModified);
    }
};

TEST_F(SummaryFormTest, ARefusedDescriptionStoresNothingWhicheverWayTheWindowIsLeft) {
    struct Text {
        const char* what;
        QString typed;
        const char* told;
    };
    const Text texts[] = {
        {"twelve lines", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12", "Only 8 lines of description allowed"},
        {"a line over 80 characters", "Town\n" + QString(81, 'x'),
         "Line 2 of the description has 81 characters; a line holds at most 80."},
        {"a line that ends the data", "Town\nsecond\nthird\n[END]",
         "Line 4 of the description begins with \"[\": the basic-data file reads such a line, with or "
         "without "
         "blanks before the \"[\", as the head of a section."},
        {"a line read as a section", "[draft] version 2", "Line 1 of the description begins with \"[\""},
    };
    struct Way {
        const char* name;
        std::function<void(TitleForm&)> leave;
    };
    const Way ways[] = {
        {"Cancel", [](TitleForm& f) { f.Cancel->click(); }},
        {"Escape",
         [](TitleForm& f) {
             QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(f.focusWidget() ? f.focusWidget() : &f, &escape);
         }},
        {"close box", [](TitleForm& f) { f.close(); }},
    };
    const std::vector<std::string> lines = Lines();
    const std::map<std::string, std::string> files = Files();
    for (const Text& text : texts)
        for (const Way& way : ways) {
            SCOPED_TRACE(std::string(text.what) + ", then " + way.name);
            messages_.clear();
            bool open = false, kept = false, closed = false;
            ModalScript::Push([&](QDialog* d) {
                auto* form = qobject_cast<TitleForm*>(d);
                ASSERT_TRUE(form);
                form->txtDescription->setPlainText(text.typed);
                AnswerMessage(vbOK);
                form->OK->click();
                open = form->isVisible();
                kept = form->txtDescription->toPlainText() == text.typed;
                way.leave(*form);
                closed = !form->isVisible();
            });
            Choose("mnuFile", "mnuFileProperties");
            EXPECT_EQ(ModalScript::Pending(), 0);
            EXPECT_TRUE(open);
            EXPECT_TRUE(kept);
            EXPECT_TRUE(closed);
            ASSERT_EQ(messages_.size(), 1u) << Messages();
            EXPECT_EQ(messages_[0].rfind(text.told, 0), 0u) << messages_[0];
            EXPECT_EQ(Lines(), lines);
            EXPECT_FALSE(ProjectModified);
        }
    // The next save writes the description the project had.
    ProjectModified = true;
    Save();
    EXPECT_EQ(Files(), files);
}

TEST_F(SummaryFormTest, ADescriptionTakenIsSavedAndOpenedAgainLineForLine) {
    const std::string full(80, 'w');
    ModalScript::Push([&full](QDialog* d) {
        auto* form = qobject_cast<TitleForm*>(d);
        ASSERT_TRUE(form);
        form->txtDescription->setPlainText(ToQ("Town, changed\n" + full + "\n  indented ;not a comment"));
        form->OK->click();
    });
    Choose("mnuFile", "mnuFileProperties");
    EXPECT_EQ(ModalScript::Pending(), 0);
    EXPECT_TRUE(ProjectModified);
    Save();
    EXPECT_NE(ReadFileBytes(dir_ / "TOWN.BAS").find("[TITLE]\r\nTown, changed "), std::string::npos);
    OpenThroughMenu(dir_ / "TOWN.PRO");
    EXPECT_EQ(TitleLines(1).Trimmed(), "Town, changed");
    EXPECT_EQ(TitleLines(2).str(), full);
    EXPECT_EQ(TitleLines(3).Trimmed(), "indented ;not a comment");
    EXPECT_EQ(TitleLines(4).Trimmed(), "");
}

// The box holds 8 lines of 80 characters: a paste that would leave it holding more is refused
// at once, told with the line and what it would hold, and the box keeps its text; a paste of
// a million characters on one line costs no more than a short one. A paste that fits goes in.
TEST_F(SummaryFormTest, APasteBeyondTheBoxIsRefusedAtOnceAndOneThatFitsGoesIn) {
    struct Paste {
        const char* what;
        QString pasted;
        const char* told;  // nullptr: taken
    };
    const Paste pastes[] = {
        {"a million characters on one line", QString(1000000, 'x'),
         "Project description, line 1: no more than 80 characters; with the paste it would hold 1000004."},
        {"a line that grows beyond 80", QString(77, 'y'),
         "Project description, line 1: no more than 80 characters; with the paste it would hold 81."},
        {"twelve lines", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12",
         "Project description: no more than 8 lines; with the paste it would hold 12."},
        {"two lines that fit", " and\nsecond line", nullptr},
    };
    for (const Paste& p : pastes) {
        SCOPED_TRACE(p.what);
        messages_.clear();
        QString after;
        double seconds = 0;
        ModalScript::Push([&](QDialog* d) {
            auto* form = qobject_cast<TitleForm*>(d);
            ASSERT_TRUE(form);
            form->txtDescription->setPlainText("Town");
            form->txtDescription->moveCursor(QTextCursor::End);
            QGuiApplication::clipboard()->setText(p.pasted);
            if (p.told) AnswerMessage(vbOK);
            const auto start = std::chrono::steady_clock::now();
            form->txtDescription->setFocus();
            PressKey(form->txtDescription, Qt::Key_V, Qt::ControlModifier, QString(QChar(22)));
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            after = form->txtDescription->toPlainText();
            form->OK->click();
        });
        Choose("mnuFile", "mnuFileProperties");
        EXPECT_EQ(ModalScript::Pending(), 0);
        EXPECT_LT(seconds, 1.0 * kBuildSlowdown);
        if (!p.told) {
            EXPECT_TRUE(messages_.empty()) << Messages();
            EXPECT_EQ(after, "Town and\nsecond line");
            EXPECT_EQ(TitleLines(2).Trimmed(), "second line");
            continue;
        }
        ASSERT_EQ(messages_.size(), 1u) << Messages();
        EXPECT_EQ(messages_[0], std::string(p.told) + " Nothing was pasted.");
        EXPECT_EQ(after, "Town");
    }
    QGuiApplication::clipboard()->clear();
}

}  // namespace
}  // namespace pelmo::test
