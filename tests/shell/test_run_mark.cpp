// The mark of a calculation running in a folder: who holds it is seen by every other open of
// it, while held; let go, it is gone; a mark a run left behind without its hold is no live
// run and is taken over; a mark's name that is no regular file is refused by name.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/process.h"
#include "shell/run_mark.h"
#include "shell/shell_state.h"
#include "support/test_env.h"

namespace pelmo {
namespace {

namespace fs = std::filesystem;

TEST(RunMark, HeldItNamesTheRunAndLetGoItIsGone) {
    const fs::path dir = test::MakeTempDir("runmark");
    CurrentUserName = "TESTER";
    EXPECT_FALSE(LiveRunInFolder(dir.string()).has_value());
    RunMark mine;
    ASSERT_EQ(mine.Take(dir.string(), "TOWN.PRO"), "");
    EXPECT_TRUE(mine.Held());
    // Another hold (as another program's) is refused, naming the run.
    RunMark second;
    const std::string refused = second.Take(dir.string(), "CITY.PRO");
    EXPECT_EQ(refused.rfind(
                  "A calculation of TOWN.PRO runs in this folder, started by " + CurrentUserName + " at ", 0),
              0u)
        << refused;
    EXPECT_FALSE(second.Held());
    const std::optional<RunMarkHolder> live = LiveRunInFolder(dir.string());
    ASSERT_TRUE(live.has_value());
    EXPECT_EQ(live->project, "TOWN.PRO");
    EXPECT_EQ(live->user, CurrentUserName);
    EXPECT_EQ(live->session, ThisProcessSession());
    EXPECT_EQ(live->started.size(), 19u) << live->started;
    mine.Release();
    EXPECT_FALSE(fs::exists(dir / kRunMarkFile));
    EXPECT_FALSE(LiveRunInFolder(dir.string()).has_value());
    EXPECT_EQ(second.Take(dir.string(), "CITY.PRO"), "");
}

TEST(RunMark, AMarkWithoutItsHoldIsNoLiveRun) {
    const fs::path dir = test::MakeTempDir("runmarkleft");
    CurrentUserName = "TESTER";
    // Left by a program that ended: a name in another case, a session that runs no more.
    const std::string host = ThisProcessSession().substr(0, ThisProcessSession().find(' '));
    test::WriteFileBytes(dir / "qorsim.run",
                         "[Calculation running]\r\nProject=TOWN.PRO\r\nUser=ANNA\r\nStarted="
                         "2024-01-01 10:00:00\r\nSession=" +
                             host + " 99999999 1\r\n");
    EXPECT_FALSE(LiveRunInFolder(dir.string()).has_value());
    RunMark mine;
    ASSERT_EQ(mine.Take(dir.string(), "CITY.PRO"), "");
    const std::optional<RunMarkHolder> live = LiveRunInFolder(dir.string());
    ASSERT_TRUE(live.has_value());
    EXPECT_EQ(live->project, "CITY.PRO");
    EXPECT_EQ(live->user, CurrentUserName);
    mine.Release();
    EXPECT_FALSE(fs::exists(dir / "qorsim.run"));
}

// A folder under the mark's name is kept under a free name as it is, and the mark is made.
TEST(RunMark, AFolderUnderTheMarksNameIsKeptAside) {
    const fs::path dir = test::MakeTempDir("runmarkdir");
    fs::create_directories(dir / kRunMarkFile / "inside");
    RunMark mine;
    EXPECT_EQ(mine.Take(dir.string(), "TOWN.PRO"), "");
    EXPECT_TRUE(mine.Held());
    EXPECT_TRUE(fs::is_directory(dir / "QORSIM (1).RUN" / "inside"));
    mine.Release();
    EXPECT_FALSE(fs::exists(dir / kRunMarkFile));
}

}  // namespace
}  // namespace pelmo
