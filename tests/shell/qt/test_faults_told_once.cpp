// One fault, one message that names its file, reached as a user reaches it: a project file
// naming a basic-data file that is not there (or none), a coordinates name beyond its field, a
// basic-data line refused for two of its words, and a coordinates file the calculation cannot
// read, told with its error whole. The message boxes are counted, and the log file's lines.
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "files/section_text.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "platform/qt/modal_script.h"
#include "shell/qt/mdi_main.h"
#include "shell/qt/project_windows_test.h"
#include "support/test_env.h"
#include "tables/qt/report_form.h"

namespace pelmo {
namespace {

namespace fs = std::filesystem;

// The text as a message box shows it: its lines end in LF.
std::string Lf(std::string text) {
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at))
        text.erase(at, 1);
    return text;
}

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class FaultsToldOnceTest : public test::ProjectWindowsTest {
protected:
    void SetUp() override {
        ProjectWindowsTest::SetUp();
        main_ = StartWorkbench("");
        ASSERT_TRUE(main_);
    }
    // File > Open of the project through its dialogs; the message boxes answered with
    // `answer` and kept, `before` of them shown before the project dialog, `after` after it
    // (ModalScript answers any more as unscripted).
    void Open(const std::string& pro, int32_t answer, int before, int after = 0) {
        ModalScript::PushFileName((dir_ / pro).string());
        for (int i = 0; i < before; ++i) AnswerMessage(answer);
        ModalScript::Push(ProjectDialog());
        for (int i = 0; i < after; ++i) AnswerMessage(answer);
        const int unscripted = ModalScript::UnscriptedCount();
        Choose("mnuFile", "mnuFileOpen");
        unscripted_ = ModalScript::UnscriptedCount() - unscripted;
    }
    int unscripted_ = 0;
};

// A project file naming a basic-data file the folder lacks, or none: one message, which names
// the project file and what it looked for. The open is not made.
TEST_F(FaultsToldOnceTest, AMissingBasicDataFileIsOneMessage) {
    test::WriteFileBytes(dir_ / "GONE.PRO", ";gone\r\nGONE.BAS\r\n\r\n\r\n\r\n\r\nTOWN.XY\r\n\r\n\r\n");
    test::WriteFileBytes(dir_ / "NOBAS.PRO", ";none\r\nTOWN.PAT\r\nTOWN.XY\r\n");
    // The missing file is told as the project file is read, before the project dialog; that
    // none is named, when the open reads the files.
    const struct {
        const char* pro;
        bool beforeDialog;
        std::string said;
    } cases[] = {
        {"GONE.PRO", true,
         "Basic data file not present\nGONE.PRO names GONE.BAS, which is not in the folder " + dir_.string() +
             "."},
        {"NOBAS.PRO", false,
         "Basic data file not present\nNOBAS.PRO names no basic-data file (extension BAS)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pro);
        messages_.clear();
        Open(c.pro, vbOK, c.beforeDialog ? 1 : 0, c.beforeDialog ? 0 : 1);
        EXPECT_EQ(ModalScript::Pending(), 0) << Messages();
        EXPECT_EQ(unscripted_, 0) << Messages();
        ASSERT_EQ(messages_.size(), 1u) << Messages();
        EXPECT_EQ(messages_[0], c.said);
        EXPECT_EQ(AppObject().Status, 0);
    }
}

// A node name of 17 characters in the coordinates file: one message, naming the file, the
// line and why.
TEST_F(FaultsToldOnceTest, ANodeNameBeyondItsFieldInTheCoordinatesIsOneMessage) {
    const std::string line = "J01_BY_THE_CHURCH 1000 2000 10";
    Replace("TOWN.XY", "J01              1000            2000            10             ", line);
    Open("TOWN.PRO", vbOK, 0, 1);
    EXPECT_EQ(unscripted_, 0) << Messages();
    ASSERT_EQ(messages_.size(), 1u) << Messages();
    EXPECT_EQ(messages_[0], Lf(LineRefusalText(5, 1661, 1666, "TOWN.XY", line, kReasonNameTooLong)));
}

// A pipe line in the middle of the basic-data file whose length and roughness are words: one
// message (Yes to seeing the next ones), one line in the log, which the log book shows.
TEST_F(FaultsToldOnceTest, ABasicDataLineRefusedForTwoWordsIsToldAndLoggedOnce) {
    const std::string pipe = "P99 J01 J07 200 long rough ; two words";
    Replace("TOWN.BAS", "P21 J01 J06", pipe + "\r\nP21 J01 J06");
    Open("TOWN.PRO", vbYes, 0, 1);
    EXPECT_EQ(unscripted_, 0) << Messages();
    ASSERT_EQ(messages_.size(), 1u) << Messages();
    EXPECT_NE(messages_[0].find(pipe + "\n"), std::string::npos) << messages_[0];
    ASSERT_EQ(AppObject().Status, 1);
    const std::string log = test::ReadFileBytes(dir_ / "TOWN.log");
    EXPECT_EQ(Count(log, pipe), 1u) << log;
}

// The coordinates file replaced after the open by a folder, or by a link to a device: the
// calculation fails, and its report names the file it could not read, under that name, and why.
TEST_F(FaultsToldOnceTest, ACoordinatesFileTheCalculationCannotReadIsNamed) {
    Open("TOWN.PRO", vbOK, 0);
    ASSERT_EQ(AppObject().Status, 1);
    // The device is reached through a link out of the folder: refused as that link.
    const std::string unread =
        "*** ERROR TOWN.XY: The file cannot be read: TOWN.XY\r\n    TOWN.XY is not a regular file (it is "
        "a folder, a device or a pipe).";
    const std::string outside =
        "*** ERROR TOWN.XY leads outside the project folder through a symbolic link, to /dev/zero: the run "
        "reads no file outside the folder";
    const std::vector<std::tuple<const char*, std::function<void()>, std::string>> cases = {
        {"a folder", [this] { fs::create_directory(dir_ / "TOWN.XY"); }, unread},
        {"a link to /dev/zero", [this] { fs::create_symlink("/dev/zero", dir_ / "TOWN.XY"); }, outside},
    };
    for (const auto& [what, make, error] : cases) {
        SCOPED_TRACE(what);
        fs::remove(dir_ / "TOWN.XY");
        make();
        messages_.clear();
        AnswerCalculationDialog();
        AnswerMessage(vbOK);
        Choose("mnuCalc", "mnuCalcStandard");
        EXPECT_EQ(ModalScript::Pending(), 0) << Messages();
        ASSERT_EQ(messages_.size(), 1u) << Messages();
        // The message quotes the report's first error whole, its continued line too.
        EXPECT_EQ(messages_[0], Lf("Run was not successful. Check output summary.\r\n" + error));
        const std::string report = test::ReadFileBytes(dir_ / "$");
        EXPECT_NE(report.find(error), std::string::npos) << report;
        // The summary shows the error's line whole in a narrow window: it wraps, nothing lies
        // beyond the window's right edge.
        QMdiSubWindow* sub = main_->MdiArea()->activeSubWindow();
        ASSERT_TRUE(sub);
        auto* summary = qobject_cast<ReportForm*>(sub->widget());
        ASSERT_TRUE(summary);
        EXPECT_EQ(sub->windowTitle().toStdString(), "Output summary");
        sub->resize(260, 300);
        QApplication::processEvents();
        const QTextBlock line =
            summary->rtbReport->document()->findBlock(summary->rtbReport->textCursor().position());
        EXPECT_EQ(line.text().toStdString(), error.substr(0, error.find('\r')));
        summary->rtbReport->document()->documentLayout()->blockBoundingRect(line);
        ASSERT_TRUE(line.layout());
        EXPECT_GT(line.layout()->lineCount(), 1);
        EXPECT_EQ(summary->rtbReport->horizontalScrollBar()->maximum(), 0);
        sub->close();
        EXPECT_EQ(report.find("Unable to write"), std::string::npos) << report;
        EXPECT_EQ(report.find("Bad file mode"), std::string::npos) << report;
        EXPECT_EQ(AppObject().Status, 1);
    }
}

}  // namespace
}  // namespace pelmo
