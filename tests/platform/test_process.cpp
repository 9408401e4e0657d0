#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>

#include "platform/process.h"
#include "support/test_env.h"

using namespace pelmo;
using Clock = std::chrono::steady_clock;

namespace {
// The arguments the echo program wrote back, decoded from "<length>:<bytes>\n".
std::vector<std::string> EchoedArgs(const std::string& file) {
    std::string bytes = test::ReadFileBytes(file);
    std::vector<std::string> args;
    for (std::size_t pos = 0; pos < bytes.size();) {
        std::size_t colon = bytes.find(':', pos);
        std::size_t len = std::stoul(bytes.substr(pos, colon - pos));
        args.push_back(bytes.substr(colon + 1, len));
        pos = colon + 1 + len + 1;
    }
    return args;
}

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}
}  // namespace

TEST(Process, ArgumentsArriveAsGiven) {
    std::string out = (test::MakeTempDir("proc") / "args").string();
    const std::vector<std::string> args = {
        "C:\\My Projects\\net work.PRO",
        "say \"hi\"",
        "$HOME $(id) `id`",
        "$$",
        "",
        "a;b|c&d>e",
        "*",
        "\xE9t\xE9",
    };
    std::vector<std::string> argv = {out, "0", "7"};
    argv.insert(argv.end(), args.begin(), args.end());
    int exitCode = -2;
    int32_t pid = StartProcess(PELMO_ARGV_ECHO, argv, true, &exitCode);
    ASSERT_NE(pid, 0);
    EXPECT_EQ(exitCode, 7);
    // The program's Windows-1252 text reaches the other program as this system's UTF-8.
    std::vector<std::string> arrived = args;
    arrived.back() = "\xC3\xA9t\xC3\xA9";
    EXPECT_EQ(EchoedArgs(out), arrived);
}

TEST(Process, MissingProgramFailsAtOnce) {
    auto start = Clock::now();
    EXPECT_EQ(StartProcess("/nonexistent/qorsim", {"x"}, true), 0);
    EXPECT_EQ(StartProcess("no-such-program-pelmo", {}, false), 0);
    std::string dir = test::MakeTempDir("noexec").string();
    test::WriteFileBytes(dir + "/plain", "not a program");
    EXPECT_EQ(StartProcess(dir + "/plain", {}, true), 0);
    EXPECT_EQ(StartProcess(dir, {}, true), 0);
    EXPECT_LT(SecondsSince(start), 1.0);
}

TEST(Process, WaitingAndNotWaiting) {
    std::string dir = test::MakeTempDir("wait").string();
    auto start = Clock::now();
    int32_t pid = StartProcess(PELMO_ARGV_ECHO, {dir + "/late", "400", "3", "x"}, false);
    ASSERT_NE(pid, 0);
    EXPECT_LT(SecondsSince(start), 0.3);
    EXPECT_FALSE(std::filesystem::exists(dir + "/late"));  // still running
    int exitCode = -2;
    EXPECT_TRUE(WaitForProcessEnd(pid, &exitCode));
    EXPECT_EQ(exitCode, 3);
    EXPECT_TRUE(std::filesystem::exists(dir + "/late"));
    EXPECT_FALSE(WaitForProcessEnd(pid));  // collected already
    EXPECT_FALSE(WaitForProcessEnd(1));    // not ours
}

TEST(Process, ProgramNamesWithoutAFolderAreFoundOnThePath) {
    const std::filesystem::path dir = test::MakeTempDir("path");
    const std::filesystem::path echo = dir / "pelmo-echo";
    std::filesystem::copy_file(PELMO_ARGV_ECHO, echo);
    test::WriteFileBytes(dir / "not-executable", "text");
    const char* before = std::getenv("PATH");
    const std::string savedPath = before ? before : "";
    setenv("PATH", ("/nowhere:" + dir.string() + ":" + savedPath).c_str(), 1);
    EXPECT_EQ(FindProgram("pelmo-echo"), echo.string());
    EXPECT_EQ(FindProgram(echo.string()), echo.string());
    EXPECT_FALSE(FindProgram("sh").empty());
    for (const std::string& missing : {std::string("no-such-program-of-pelmo"), std::string("not-executable"),
                                       (dir / "not-executable").string(), dir.string(), std::string()})
        EXPECT_EQ(FindProgram(missing), "") << missing;
    // What is found is what starts.
    const std::string out = (dir / "args").string();
    int exitCode = -2;
    EXPECT_NE(StartProcess("pelmo-echo", {out, "0", "3", "x"}, true, &exitCode), 0);
    EXPECT_EQ(exitCode, 3);
    EXPECT_EQ(EchoedArgs(out), std::vector<std::string>{"x"});
    setenv("PATH", savedPath.c_str(), 1);
}

// A program started to end with this one: it is ended once the program that started it ends,
// however that ends (here SIGKILL of a middle process that started it); a missing program
// fails at once as any other start does; the signal that ended a program is told.
TEST(Process, AProgramStartedToEndWithUsEndsWhenWeEnd) {
    const std::filesystem::path dir = test::MakeTempDir("tied");
    EXPECT_EQ(StartProcess("/nonexistent/qorsim", {"x"}, false, nullptr, true), 0);
    EXPECT_EQ(StartProcess((dir / "none").string(), {}, true, nullptr, true), 0);

    // Started and stopped at once: the signal is known.
    int32_t pid =
        StartProcess(PELMO_ARGV_ECHO, {(dir / "never").string(), "20000", "0"}, false, nullptr, true);
    ASSERT_NE(pid, 0);
    ASSERT_TRUE(StopProcess(pid, true));
    int exitCode = 0, signal = 0;
    ASSERT_TRUE(WaitForProcessEnd(pid, &exitCode, &signal));
    EXPECT_EQ(exitCode, -1);
    EXPECT_EQ(signal, SIGKILL);
    EXPECT_EQ(SignalText(SIGKILL), "SIGKILL (Killed)");
    EXPECT_EQ(SignalText(SIGSEGV), "SIGSEGV (Segmentation fault)");

    // A middle process starts the program to end with it, says its id, and is killed.
    const std::string idFile = (dir / "child").string();
    const pid_t middle = ::fork();
    ASSERT_GE(middle, 0);
    if (middle == 0) {
        const int32_t child =
            StartProcess(PELMO_ARGV_ECHO, {(dir / "late").string(), "20000", "0"}, false, nullptr, true);
        test::WriteFileBytes(idFile + ".part", std::to_string(child));
        std::filesystem::rename(idFile + ".part", idFile);
        ::pause();
        ::_exit(0);
    }
    const auto start = Clock::now();
    while (!std::filesystem::exists(idFile) && SecondsSince(start) < 20) ::usleep(10000);
    ASSERT_TRUE(std::filesystem::exists(idFile));
    const pid_t child = pid_t(std::stol(test::ReadFileBytes(idFile)));
    ASSERT_GT(child, 0);
    EXPECT_EQ(::kill(child, 0), 0);
    ::kill(middle, SIGKILL);
    int status = 0;
    ::waitpid(middle, &status, 0);
    // Gone, or ended and waiting to be collected by whoever took it over.
    auto running = [child] {
        std::string stat;
        try {
            stat = test::ReadFileBytes("/proc/" + std::to_string(child) + "/stat");
        } catch (...) {
            return false;
        }
        const size_t close = stat.rfind(')');
        return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
    };
    const auto killed = Clock::now();
    while (running() && SecondsSince(killed) < 5) ::usleep(10000);
    EXPECT_FALSE(running()) << "the program started by the ended one runs on";
    if (running()) ::kill(child, SIGKILL);
    EXPECT_FALSE(std::filesystem::exists(dir / "late"));
}
