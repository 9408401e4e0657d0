// Opening a results file as the current results: the outcome of each kind of file, the
// messages, and the state left behind (opened, or nothing half-open).
#include <gtest/gtest.h>

#include <filesystem>

#include "files/project.h"
#include "results_test_util.h"
#include "shell/project_commands.h"

namespace pelmo::test {
namespace {

using F = ResultsFixture;

// Fixture that starts each test from default dialogs and hooks and an empty recent list, and
// records how opening a file switches the main window off and on.
class ResultsOpenTest : public ResultsTest {
protected:
    // The base set-up runs first. The dialogs and hooks are globals, so assigning fresh objects
    // drops handlers that an earlier test left behind, and clearing the recent files lets the
    // tests expect exact counts of 1 and 0.
    void SetUp() override {
        ResultsTest::SetUp();
        ProjectDialogs() = ProjectWindows();
        Hooks() = ProjectHooks();
        ClearRecentFiles();
        ProjectDialogs().enableMainWindow = [this](bool on) { enabled_.push_back(on); };
    }
    // The handler installed in SetUp holds this fixture's address, so it is dropped here before
    // the fixture and enabled_ are destroyed.
    void TearDown() override {
        ProjectDialogs() = ProjectWindows();
        ResultsTest::TearDown();
    }
    // Arguments of the enableMainWindow calls in order; {false, true} means switched off once,
    // then on again.
    std::vector<bool> enabled_;
};

TEST_F(ResultsOpenTest, AGoodFileBecomesTheCurrentResults) {
    F f;
    f.Write(dir_ / "TINY.OUT");
    // Set beforehand so that the check for false below shows that opening cleared it.
    ProjectModified = true;
    OpenResults(true);
    EXPECT_EQ(ui_.AllPrompts(), "");
    EXPECT_EQ(AppObject().Status, 2);
    EXPECT_TRUE(AppObject().Runflag);
    EXPECT_TRUE(ResetLegendLimits);
    EXPECT_FALSE(ProjectModified);
    EXPECT_EQ(NodeCount, 3);
    EXPECT_EQ(NodeX(2), 100);  // the coordinates were read
    ASSERT_EQ(RecentFileCount(), 1);
    EXPECT_EQ(RecentFiles()[0], AppObject().Files().Path() + "TINY.OUT");
    EXPECT_EQ(enabled_, (std::vector<bool>{false, true}));
    EXPECT_FALSE(ui_.progressVisible);
    EXPECT_EQ(ui_.statusText, "Ready");
}

TEST_F(ResultsOpenTest, EachFailureIsToldAndNothingIsOpened) {
    // The bytes are the whole content of TINY.OUT, and the message is the full prompt, in which
    // FOLDER stands for the test folder.
    struct Case {
        std::string name;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"truncated", F{}.Bytes().substr(0, 2000),
         "Invalid output file.\r\nTINY.OUT: it does not end with the signature of a results file."},
        {"empty", "", "Invalid output file.\r\nTINY.OUT: the file is shorter than a results file can be."},
        // Another or an older release, and a file without its map: each names the file and why.
        {"other release",
         [] {
             // The leading signature alone is changed, so the message has to speak of the
             // beginning of the file, unlike the truncated case, which fails at the end.
             F f;
             f.signature = 0x01020304;
             return f.Bytes();
         }(),
         "Output file incompatible with current release of Pelmo.\r\nTINY.OUT: it does not begin with the "
         "signature of a results file of this release."},
        {"an earlier version",
         [] {
             F f;
             f.version = 700;
             return f.Bytes();
         }(),
         "Output file incompatible with current release of Pelmo.\r\nTINY.OUT: it is of version 700; this "
         "release reads version 800 and later."},
        {"older release",
         [] {
             F f;
             // Both signatures are changed, so the start and the end of the file agree on the
             // older release.
             f.signature = f.trailerSignature = 0x1EC34859;
             return f.Bytes();
         }(),
         "Output file was made with older \r\nrelease of Pelmo. \r\n\r\nRecalculate the old model or "
         "\r\nread output file with older release.\r\n\r\nTINY.OUT: it bears the signature of an older "
         "release of Pelmo."},
        {"no coordinates",
         [] {
             F f;
             f.xyFile = "GONE.XY";
             return f.Bytes();
         }(),
         "Coordinates file is missing.\r\nTINY.OUT names the coordinates file GONE.XY, which is not in the "
         "folder FOLDER."},
        {"no coordinates named",
         [] {
             F f;
             // An empty name has a message of its own, without a folder, unlike a named file that
             // is not found.
             f.xyFile = "";
             return f.Bytes();
         }(),
         "Coordinates file is missing.\r\nTINY.OUT names no coordinates file."},
    };
    // The cases share one fixture and its globals, so the recorded messages and window calls are
    // emptied before each one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui_.Clear();
        enabled_.clear();
        // A leftover title is planted so that the empty title expected below proves that the
        // failed opening cleared it.
        TitleLines(1) = "a title";
        WriteFileBytes(dir_ / "TINY.OUT", c.bytes);
        OpenResults(true);
        // This must stop the test on failure, as messages[0] is read next.
        ASSERT_EQ(ui_.messages.size(), 1u);
        std::string expected = c.message;
        // The search is case-sensitive, so the word "folder" before the placeholder is not
        // matched; cases without the placeholder keep their text.
        if (const std::size_t at = expected.find("FOLDER"); at != std::string::npos)
            expected.replace(at, 6, dir_.string());
        EXPECT_EQ(ui_.messages[0].prompt, expected);
        EXPECT_EQ(ui_.messages[0].style, vbExclamation);
        EXPECT_EQ(AppObject().Status, 0);
        EXPECT_FALSE(AppObject().Runflag);
        EXPECT_EQ(NodeCount, 0);
        EXPECT_EQ(NodeNames.UBound(), 0);
        EXPECT_EQ(TitleLines(1).Trimmed(), "");
        EXPECT_EQ(RecentFileCount(), 0);
        // A failure must also give the main window back, or the user would be locked out after the
        // message.
        EXPECT_EQ(enabled_, (std::vector<bool>{false, true}));
        EXPECT_FALSE(ui_.progressVisible);
    }
}

}  // namespace
}  // namespace pelmo::test
