#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "model/console.h"
#include "platform/process.h"
#include "support/test_env.h"

using namespace pelmo;
using Clock = std::chrono::steady_clock;

namespace {
double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}
}  // namespace

TEST(Console, SuperShellStartsAndWaits) {
    std::string dir = test::MakeTempDir("shell").string();
    clsConsole console;

    auto start = Clock::now();
    EXPECT_EQ(console.SuperShell("/nonexistent/qorsim", {"a.PRO"}, vbHide, true), 0);
    EXPECT_LT(SecondsSince(start), 1.0);

    // Waiting: the program has ended (its file is written) when the call returns.
    int32_t id = console.SuperShell(PELMO_ARGV_ECHO, {dir + "/waited", "300", "0", "net work.PRO", "$$"},
                                    vbNormalFocus, true);
    EXPECT_GT(id, 0);
    EXPECT_EQ(test::ReadFileBytes(dir + "/waited"), "12:net work.PRO\n2:$$\n");

    // Waiting while the caller's windows repaint: back only when the program has ended, the
    // caller's work done in between.
    int calls = 0;
    id = console.SuperShell(PELMO_ARGV_ECHO, {dir + "/painted", "300", "0", "a b.PRO"}, vbNormalFocus, true,
                            [&calls] { ++calls; });
    EXPECT_GT(id, 0);
    EXPECT_GE(calls, 2);
    EXPECT_EQ(test::ReadFileBytes(dir + "/painted"), "7:a b.PRO\n");

    // Not waiting: back at once while the program keeps running.
    start = Clock::now();
    id = console.SuperShell(PELMO_ARGV_ECHO, {dir + "/later", "400", "0"}, vbHide, false);
    EXPECT_GT(id, 0);
    EXPECT_LT(SecondsSince(start), 0.3);
    EXPECT_FALSE(std::filesystem::exists(dir + "/later"));
    for (int i = 0; i < 100 && !std::filesystem::exists(dir + "/later"); ++i) usleep(50000);
    EXPECT_TRUE(std::filesystem::exists(dir + "/later"));

    // A program that ended before the wait is not waited for; its id still comes back.
    id = console.SuperShell(PELMO_ARGV_ECHO, {dir + "/quick", "0", "0"}, vbHide, true);
    EXPECT_GT(id, 0);
    EXPECT_EQ(&Console(), &Console());
}

// The program waited for can be stopped from the windows' turn: the wait ends at once and
// the program never finished its work. Nothing is stopped once the wait is over.
TEST(Console, TheWaitedProgramCanBeStopped) {
    const std::string dir = test::MakeTempDir("stop").string();
    clsConsole console;
    EXPECT_FALSE(console.StopWaitedProgram());
    const auto start = Clock::now();
    int calls = 0;
    const int32_t id =
        console.SuperShell(PELMO_ARGV_ECHO, {dir + "/never", "20000", "0", "x"}, vbHide, true, [&] {
            if (++calls == 2) {
                EXPECT_TRUE(console.StopWaitedProgram());
            }
        });
    EXPECT_GT(id, 0);
    EXPECT_LT(SecondsSince(start), 5.0);
    EXPECT_FALSE(std::filesystem::exists(dir + "/never"));
    EXPECT_FALSE(console.StopWaitedProgram(true));
    EXPECT_FALSE(StopProcess(id));
}

TEST(Console, TextConsoleWritesLines) {
    // Standard output goes to a file for the time of the test.
    std::string file = (test::MakeTempDir("console") / "out").string();
    std::fflush(stdout);
    int saved = dup(STDOUT_FILENO);
    FILE* out = std::fopen(file.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    dup2(fileno(out), STDOUT_FILENO);
    {
        clsConsole console;
        EXPECT_FALSE(console.sEndText("not open"));
        EXPECT_TRUE(console.OpenConsole());
        EXPECT_NE(console.ConsoleHandle, 0);
        EXPECT_FALSE(console.OpenConsole());  // one console per process
        EXPECT_TRUE(console.sEndText("line one"));
        EXPECT_FALSE(console.CloseConsole());
        EXPECT_EQ(console.ConsoleHandle, 0);
        EXPECT_FALSE(console.sEndText("closed"));
        EXPECT_TRUE(console.OpenConsole());  // closed at the end of the object
    }
    dup2(saved, STDOUT_FILENO);
    close(saved);
    std::fclose(out);
    EXPECT_EQ(test::ReadFileBytes(file), "line one\r\n");
}
