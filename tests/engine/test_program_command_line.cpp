// The engine program's command line and console: --help and --version, words that begin with
// a dash refused as options, and a quoted line cut short as the console and the status file
// show it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "program_test_util.h"

namespace qorsim::test {
namespace {

// qorsim --help and --version, as a person types them in any folder: the usage (arguments,
// the files read and written, the exit codes) or the version on standard output, status 0,
// and no file written, the report and log least of all. An unknown option is refused alike.
TEST(EngineProgram, HelpAndVersionPrintAndWriteNothing) {
    const fs::path dir = pelmo::test::MakeTempDir("help");
    const fs::path before = fs::current_path();
    fs::current_path(dir);
    testing::internal::CaptureStdout();
    const int help = RunProgram({"qorsim", "--help"});
    const std::string usage = testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    const int version = RunProgram({"qorsim", "--version"});
    const std::string version_text = testing::internal::GetCapturedStdout();
    testing::internal::CaptureStderr();
    const int unknown = RunProgram({"qorsim", "--verbose"});
    const std::string refusal = testing::internal::GetCapturedStderr();
    fs::current_path(before);
    EXPECT_EQ(help, kRunOk);
    for (const char* part :
         {"usage: qorsim PROJECTFILE [REPORTFILE [LOGFILE]]", "Arguments:", "QORSIM.INI", ".BAS and .XY",
          "Files written", "BFILE", "Exit status:", "  0  ", "  1  ", "  2  "})
        EXPECT_NE(usage.find(part), std::string::npos) << part << "\n" << usage;
    EXPECT_EQ(version, kRunOk);
    EXPECT_EQ(version_text, std::string(kEngineName) + " " + kEngineVersion +
                                ", the hydraulic calculation engine of Pelmo\n");
    EXPECT_EQ(unknown, kRunInputError);
    EXPECT_NE(refusal.find("qorsim: unknown option --verbose"), std::string::npos) << refusal;
    EXPECT_TRUE(fs::is_empty(dir));
}

// A line too long to quote whole, refused by each reader that quotes the lines it refuses: the
// report keeps the cut's ellipsis in the program's code page (0x85), the console and the
// status file, read as UTF-8, show "..." in its place and no 0x85 at all; else the same words.
TEST(EngineProgram, ACutQuoteReadsAsThreeDotsOnTheConsoleAndInTheStatusFile) {
    const std::string tail = " ; " + std::string(120, 'x');
    const struct {
        const char* file;
        std::function<void(TinyProject&)> change;
    } cases[] = {
        {"TINY.BAS",
         [&](TinyProject& t) {
             t.bas = Replace(t.bas, "P1 J1 J2 200     500     .1     ; main", "P1 J1 J2 200 a 500" + tail);
         }},
        {"TINY.PAT",
         [&](TinyProject& t) { t.pat = Replace(t.pat, "001       5 ; five percent", "001  5  6" + tail); }},
        {"QORSIM.INI",
         [&](TinyProject& t) { t.ini = Replace(t.ini, "STOP      24 HOURS", "STOP      X HOURS" + tail); }},
        {"TINY.XY",
         [&](TinyProject& t) {
             t.xy = Replace(t.xy, "\r\n\r\n[END]", "\r\nJ5 a b" + tail + "\r\n\r\n[END]");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path dir = pelmo::test::MakeTempDir("cut");
        TinyProject t = TinyFiles();
        c.change(t);
        Write(dir, t);
        EXPECT_EQ(RunInChild({"qorsim", (dir / "TINY.PRO").string(), "$", "$$"}, dir / "err"),
                  kRunInputError);
        const std::string report = pelmo::test::ReadFileBytes(dir / "$");
        const std::string console = pelmo::test::ReadFileBytes(dir / "err");
        const std::string status = pelmo::test::ReadFileBytes(dir / "$$");
        // The report's first error, its lines joined as the status file joins them, with "..."
        // for the cut: the status file's error line and, line by line, the console's.
        std::vector<std::string> lines;
        for (size_t at = report.find("*** ERROR "); at != std::string::npos;) {
            const size_t end = report.find("\r\n", at);
            lines.push_back(report.substr(at, end - at));
            at = report.compare(end + 2, 4, "    ") == 0 ? end + 2 : std::string::npos;
        }
        ASSERT_FALSE(lines.empty()) << report;
        std::string joined;
        bool cut = false;
        for (std::string line : lines) {
            for (size_t at; (at = line.find('\x85')) != std::string::npos; cut = true)
                line.replace(at, 1, "...");
            const std::string said = line.compare(0, 10, "*** ERROR ") == 0 ? line.substr(10) : line;
            EXPECT_NE(console.find("qorsim: " + said + "\n"), std::string::npos) << console;
            const size_t words = said.find_first_not_of(' ');
            joined += (joined.empty() ? "" : " ") + said.substr(words);
        }
        EXPECT_TRUE(cut) << "the report quotes no line cut short:\n" << report;
        EXPECT_NE(status.find("error " + joined + "\r\n"), std::string::npos) << status;
        EXPECT_EQ(console.find('\x85'), std::string::npos) << console;
        EXPECT_EQ(status.find('\x85'), std::string::npos) << status;
    }
}

// Any word that begins with "-" and is no option is refused with the short usage, wherever
// it stands, and nothing is written: not taken for a project (which would write the report
// and log in the current folder) nor for a report's name.
TEST(EngineProgram, WordsThatBeginWithADashAreRefusedAsOptions) {
    const fs::path dir = pelmo::test::MakeTempDir("dash");
    Write(dir, TinyFiles());
    std::vector<std::string> before;
    for (const auto& e : fs::directory_iterator(dir)) before.push_back(e.path().filename().string());
    std::sort(before.begin(), before.end());
    const fs::path cwd = fs::current_path();
    fs::current_path(dir);
    const std::string pro = (dir / "TINY.PRO").string();
    const std::vector<std::vector<std::string>> cases = {{"qorsim", "-v"},
                                                         {"qorsim", "-"},
                                                         {"qorsim", "-x", "TINY.PRO"},
                                                         {"qorsim", pro, "-v"},
                                                         {"qorsim", pro, "$", "--log"}};
    for (const auto& args : cases) {
        SCOPED_TRACE(args.back());
        testing::internal::CaptureStderr();
        const int status = RunProgram(args);
        const std::string refusal = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, kRunInputError);
        std::string word;
        for (const auto& a : args)
            if (word.empty() && a[0] == '-') word = a;
        EXPECT_NE(refusal.find("qorsim: unknown option " + word + "\n"), std::string::npos) << refusal;
        EXPECT_NE(refusal.find("usage: qorsim PROJECTFILE"), std::string::npos) << refusal;
    }
    fs::current_path(cwd);
    std::vector<std::string> after;
    for (const auto& e : fs::directory_iterator(dir)) after.push_back(e.path().filename().string());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);
}

}  // namespace
}  // namespace qorsim::test
