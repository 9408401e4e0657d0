// The engine program when a file of its run cannot be written whole (here a limit on the
// size of the files it writes, set in a child process, as a full disk would stop them): the
// run fails with exit status 2, the file and the system's reason stand in the report (where
// it can still be written), in the status file and on standard error, and no results or
// hydraulics file takes its name.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "calc/results_engine_util.h"
#include "engine/file_access.h"
#include "engine/report.h"
#include "engine/results_file.h"
#include "engine/run.h"
#include "engine_test_util.h"
#include "support/test_env.h"

namespace qorsim::test {
namespace {

namespace fs = std::filesystem;

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The sample's project with its engine settings changed by `change`.
fs::path Sample(const std::string& hint, const std::function<std::string(std::string)>& change) {
    const fs::path dir = pelmo::test::CopyFolder(pelmo::test::SampleFolder(), hint);
    EXPECT_FALSE(dir.empty());
    const std::string ini = pelmo::test::ReadFileBytes(dir / "QORSIM.INI");
    pelmo::test::WriteFileBytes(dir / "QORSIM.INI", change(ini));
    return dir;
}

struct Ended {
    int status = -1;
    std::string report, status_file, errors;
};

// The program run with `args` in a child process that `limit` (run in the child first) holds
// to less than the system gives; what it left in `dir` and said (its standard error through a
// pipe, which no limit cuts).
Ended RunLimited(const fs::path& dir, const std::function<void()>& limit,
                 std::vector<std::string> args = {}) {
    if (args.empty()) args = {"qorsim", (dir / "TOWN.PRO").string(), "$", "$$"};
    int err[2];
    EXPECT_EQ(::pipe(err), 0);
    const pid_t child = fork();
    if (child == 0) {
        ::close(err[0]);
        ::dup2(err[1], 2);
        limit();
        _exit(RunProgram(args));
    }
    ::close(err[1]);
    Ended e;
    char buf[4096];
    for (ssize_t n; (n = ::read(err[0], buf, sizeof buf)) != 0;)
        if (n > 0)
            e.errors.append(buf, size_t(n));
        else if (errno != EINTR)
            break;
    ::close(err[0]);
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "the program did not end by itself (signal " << WTERMSIG(status) << ")";
    if (WIFEXITED(status)) e.status = WEXITSTATUS(status);
    // A report refused for what stands under its name is not opened (a FIFO would hold the read).
    if (fs::is_regular_file(dir / "$")) e.report = pelmo::test::ReadFileBytes(dir / "$");
    if (fs::is_regular_file(dir / "$$")) e.status_file = pelmo::test::ReadFileBytes(dir / "$$");
    return e;
}
// Files that may not grow past `bytes`.
std::function<void()> FileSize(rlim_t bytes) {
    return [bytes] {
        std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails rather than ends the process
        rlimit r{};
        r.rlim_cur = r.rlim_max = bytes;
        setrlimit(RLIMIT_FSIZE, &r);
    };
}
Ended RunLimited(const fs::path& dir, rlim_t bytes) {
    return RunLimited(dir, FileSize(bytes));
}

TEST(EngineWriteFailures, AFileThatCannotBeWrittenWholeFailsTheRun) {
    auto steps = [](const std::string& step, const std::string& stop, const std::string& report) {
        return [=](std::string ini) {
            ini = Replace(ini, "STOP     24 HOURS", "STOP     " + stop);
            ini = Replace(ini, "TIMESTEP  1 HOURS", "TIMESTEP  " + step);
            return Replace(ini, "REPORT TIMESTEP  1 HOURS", "REPORT TIMESTEP  " + report);
        };
    };
    auto without = [](const std::string& line, const std::function<std::string(std::string)>& then) {
        return [=](std::string ini) { return then(Replace(ini, line, "")); };
    };
    const std::string big = "(File too large)";
    struct Case {
        const char* what;
        std::function<std::string(std::string)> change;
        rlim_t limit;
        std::string error;  // the first error, as the report and standard error give it
        bool report_whole;  // else the report holds its errors and warnings alone
    };
    const Case cases[] = {
        // 501 records of 2,856 bytes: 1.4 MB.
        {"the results file", steps("1 HOURS", "500 HOURS", "1 HOURS"), 256 * 1024,
         "cannot write the results file %/TOWN.OUT " + big, true},
        // A record of at least 332 bytes a minute, with a short report.
        {"the hydraulics file",
         [&](std::string ini) {
             return steps("1 MIN", "48 HOURS", "24 HOURS")(Replace(ini, "STATUS YES", "STATUS NO"));
         },
         256 * 1024, "cannot write the hydraulics file %/TOWN.HBI " + big, true},
        // A line a minute for two days: the report outgrows the results.
        {"the report", without("HYDRAULICS SAVE   TOWN.HBI", steps("1 MIN", "48 HOURS", "24 HOURS")),
         64 * 1024, "cannot write the report %/$: it could not be written " + big, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = Sample("unwritten", c.change);
        // The previous run's files in the way: no failed run leaves files under their names.
        pelmo::test::WriteFileBytes(dir / "TOWN.OUT", "previous results");
        const Ended e = RunLimited(dir, c.limit);
        std::string error = c.error;
        if (const size_t folder = error.find('%'); folder != std::string::npos)
            error.replace(folder, 1, dir.string());
        EXPECT_EQ(e.status, kRunFailed);
        EXPECT_NE(e.report.find("*** ERROR " + error), std::string::npos) << e.report.substr(0, 3000);
        EXPECT_NE(e.report.find("Run failed"), std::string::npos);
        EXPECT_EQ(e.report.find("Run completed"), std::string::npos);
        EXPECT_EQ(e.report.find("\r\nWater quality: chemical") != std::string::npos, c.report_whole);
        EXPECT_NE(e.errors.find("qorsim: " + error), std::string::npos) << e.errors;
        EXPECT_NE(e.status_file.find("\r\nstatus 2, "), std::string::npos) << e.status_file;
        EXPECT_NE(e.status_file.find("\r\nerror " + error), std::string::npos) << e.status_file;
        // No lack of room on the disk: the status file does not say so.
        EXPECT_EQ(e.status_file.find("disk full"), std::string::npos);
        for (const char* name : {"TOWN.OUT", "TOWN.OUT.part", "TOWN.HBI", "TOWN.HBI.part"})
            EXPECT_FALSE(fs::exists(dir / name)) << name;
    }
}

// Files of at most 100 bytes: neither the report nor the status file can be written whole;
// the run fails all the same and says so on standard error.
TEST(EngineWriteFailures, NothingWrittenWholeStillFailsOnStandardError) {
    const fs::path dir = Sample("nothing", [](std::string ini) { return ini; });
    const Ended e = RunLimited(dir, 100);
    EXPECT_EQ(e.status, kRunFailed);
    EXPECT_NE(e.errors.find("qorsim: cannot write the report " + (dir / "$").string()), std::string::npos)
        << e.errors;
    EXPECT_NE(e.errors.find("qorsim: cannot write the status file " + (dir / "$$").string() +
                            ": it could not be written (File too large)"),
              std::string::npos)
        << e.errors;
    EXPECT_LE(e.status_file.size(), 100u);
    EXPECT_EQ(e.status_file.find("status 0"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "TOWN.OUT"));
}

// A run that succeeds says so in its status file; one whose files could not be written for
// want of room on the disk says "disk full", which the workbench tells in its own words.
TEST(EngineWriteFailures, TheStatusFileSaysHowTheRunEnded) {
    Report ok;
    const std::vector<std::string> args = {"qorsim", "/p/TOWN.PRO", "$", "$$"};
    EXPECT_EQ(StatusFileText(args, "/p", ok, 0, kRunOk, 1.5),
              "\"qorsim\" \"/p/TOWN.PRO\" \"$\" \"$$\"\r\nfolder /p\r\nerrors 0, warnings 0\r\nstatus 0, 1.5 "
              "s\r\n");
    for (const int error : {ENOSPC, EDQUOT, EFBIG}) {
        SCOPED_TRACE(error);
        Report failed;
        failed.Line("00:00  balanced after 2 trials");
        failed.Error(std::string("cannot write the results file /p/TOWN.OUT (") + std::strerror(error) + ")");
        failed.Error("the report could not be written either");
        const std::string text = StatusFileText(args, "/p", failed, 1, kRunFailed, 2);
        EXPECT_NE(text.find("errors 2, warnings 1\r\nstatus 2, 2 s\r\n"), std::string::npos) << text;
        EXPECT_EQ(text.find("\r\ndisk full\r\n") != std::string::npos, error != EFBIG) << text;
        EXPECT_NE(text.find("\r\nerror cannot write the results file /p/TOWN.OUT (" +
                            std::string(std::strerror(error)) + ")\r\n"),
                  std::string::npos)
            << text;
    }
}

// A refusal whose reason spans lines (where, the line it is about, why) is told whole: each
// of its lines on standard error, and all of them, joined, on the status file's error line,
// which the workbench tells where it finds no report; the report keeps its lines.
TEST(EngineWriteFailures, ARefusalOverSeveralLinesIsToldWholeOnTheConsoleAndInTheStatusFile) {
    struct Case {
        const char* file;
        std::string from, to;
        std::vector<std::string> lines;  // of the refusal, as the report holds them
    };
    const std::vector<Case> cases = {
        {"TOWN.STF",
         "6 HOURS",
         "6 FORTNIGHTS",
         {"TOWN.STF: Error in line 32 of controls file TOWN.STF:",
          "    LINK P12 OPEN AT TIME  6 FORTNIGHTS                               ; morning",
          "    The unit of the line is none of SEC, MIN, HOURS and DAY."}},
        {"TOWN.BAS",
         "P02 J02 J03 200",
         "P02 J02 J03 0",
         {"TOWN.BAS: The pipe diameter (mm) of the line lies outside what the calculation takes. Type a "
          "number "
          "above 0, up to 100000.",
          "    Error in line 68 of basic data file TOWN.BAS: P02 J02 J03 0     100     .1     ;"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path dir = Sample("told", [](std::string ini) { return ini; });
        pelmo::test::WriteFileBytes(dir / c.file,
                                    Replace(pelmo::test::ReadFileBytes(dir / c.file), c.from, c.to));
        const Ended e = RunLimited(dir, [] {});
        EXPECT_EQ(e.status, kRunInputError);
        std::string in_report = "*** ERROR ", on_console, joined;
        for (size_t i = 0; i < c.lines.size(); ++i) {
            const std::string& l = c.lines[i];
            in_report += l + "\r\n";
            on_console += "qorsim: " + l + "\n";
            const size_t from = l.find_first_not_of(' '), to = l.find_last_not_of(' ');
            joined += (i ? " " : "") + l.substr(from, to - from + 1);
        }
        EXPECT_NE(e.report.find(in_report), std::string::npos) << e.report;
        EXPECT_NE(e.errors.find(on_console), std::string::npos) << e.errors;
        EXPECT_NE(e.status_file.find("\r\nerror " + joined + "\r\n"), std::string::npos) << e.status_file;
    }
}

// A run refused before it could write its report (the report read-only, a folder or a FIFO,
// the project folder gone) leaves no status file of an earlier run that says it succeeded: the
// status file says this run's status and why.
TEST(EngineWriteFailures, ARunRefusedBeforeItsReportLeavesNoStatusOfSuccess) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& dir)> refuse;
        std::string error;  // % the project folder
    };
    const Case cases[] = {
        {"a read-only report", [](const fs::path& dir) { fs::permissions(dir / "$", fs::perms::owner_read); },
         "the report %/$ is read-only; the run is not made: name another report file"},
        {"a folder as the report",
         [](const fs::path& dir) {
             fs::remove(dir / "$");
             fs::create_directory(dir / "$");
         },
         "the report %/$ is a folder; the run is not made: name another report file"},
        {"a FIFO as the report",
         [](const fs::path& dir) {
             fs::remove(dir / "$");
             ASSERT_EQ(::mkfifo((dir / "$").c_str(), 0600), 0);
         },
         "the report %/$ is not a regular file (a FIFO or a device); the run is not made: name another "
         "report "
         "file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = Sample("refused", [](std::string ini) { return ini; });
        // The previous run succeeded.
        ASSERT_EQ(RunProgram({"qorsim", (dir / "TOWN.PRO").string(), "$", "$$"}), kRunOk);
        ASSERT_NE(pelmo::test::ReadFileBytes(dir / "$$").find("\r\nstatus 0, "), std::string::npos);
        c.refuse(dir);
        const Ended e = RunLimited(dir, [] {});
        std::string error = c.error;
        error.replace(error.find('%'), 1, dir.string());
        EXPECT_EQ(e.status, kRunInputError);
        EXPECT_NE(e.errors.find("qorsim: " + error), std::string::npos) << e.errors;
        EXPECT_EQ(e.status_file.find("status 0"), std::string::npos) << e.status_file;
        EXPECT_NE(e.status_file.find("\r\nstatus 1, "), std::string::npos) << e.status_file;
        EXPECT_NE(e.status_file.find("\r\nerror " + error + "\r\n"), std::string::npos) << e.status_file;
    }
    // A project folder that is gone, the status file named with a folder of its own.
    const fs::path logs = pelmo::test::CopyFolder(pelmo::test::SampleFolder(), "logs");
    pelmo::test::WriteFileBytes(logs / "RUN.LOG", "status 0, 1 s\r\n");
    const fs::path gone = logs / "gone";
    const Ended e =
        RunLimited(logs, [] {}, {"qorsim", (gone / "TOWN.PRO").string(), "$", (logs / "RUN.LOG").string()});
    EXPECT_EQ(e.status, kRunInputError);
    const std::string log = pelmo::test::ReadFileBytes(logs / "RUN.LOG");
    EXPECT_NE(log.find("\r\nstatus 1, "), std::string::npos) << log;
    EXPECT_NE(log.find("\r\nerror the project folder " + gone.string() + " does not exist\r\n"),
              std::string::npos)
        << log;
}

// The status file written over with the outcome of a run that failed after it said it
// succeeded: when the new text cannot be written, nothing of the old one stays.
TEST(EngineWriteFailures, AStatusFileThatCannotBeWrittenOverIsLeftEmpty) {
    const fs::path dir = pelmo::test::CopyFolder(pelmo::test::SampleFolder(), "status");
    const std::string path = (dir / "$$").string();
    const pid_t child = fork();
    if (child == 0) {
        FileSize(200)();
        ReservedFile log;
        std::string why;
        if (!log.Open(path, 8192, &why) || !log.Write("errors 0, warnings 0\r\nstatus 0, 1 s\r\n", &why))
            _exit(3);
        const bool written = log.Write(std::string(300, 'x') + "\r\nstatus 2, 1 s\r\n", &why);
        _exit(written ? 4 : why == "could not be written (File too large)" ? 0 : 5);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(pelmo::test::ReadFileBytes(dir / "$$"), "");
}

// The results and hydraulics files whose first bytes cannot be written (a full disk; here a
// limit on the size of files): each writer tells the system's reason, and nothing is left
// under either name.
TEST(EngineWriteFailures, AFileThatCannotBeBegunTellsTheSystemsReason) {
    const qorsim::Network net = qorsim::test::NetBuilder()
                                    .Junction("J1", 0, 10)
                                    .Reservoir("R", 50)
                                    .Pipe("P1", "R", "J1", 150, 500, 0.1)
                                    .Build();
    const EngineSettings s = qorsim::test::Period(2);
    for (const bool results : {true, false}) {
        SCOPED_TRACE(results ? "results" : "hydraulics");
        const fs::path dir = pelmo::test::CopyFolder(pelmo::test::SampleFolder(), "begun");
        const std::string path = (dir / (results ? "X.OUT" : "X.HBI")).string();
        const pid_t child = fork();
        if (child == 0) {
            FileSize(16)();
            std::string failure;
            bool opened = false;
            if (results) {
                OutWriter out;
                opened = out.Open(path, net, OutHeader{});
                failure = out.Failure();
            } else {
                HbiWriter hbi;
                opened = hbi.Open(path, net, s);
                failure = hbi.Failure();
            }
            _exit(opened ? 4 : failure == "File too large" ? 0 : 5);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_FALSE(fs::exists(path));
        EXPECT_FALSE(fs::exists(path + ".part"));
    }
}

// The hydraulics file that cannot even be begun in the program's run (here no file may be
// opened past the results file): the report, standard error and the status file name it with
// its folder and the system's reason.
TEST(EngineWriteFailures, AHydraulicsFileThatCannotBeBegunIsNamedWithItsFolderAndReason) {
    const fs::path dir = Sample("unbegun", [](std::string ini) { return ini; });
    const Ended e = RunLimited(dir, [] {
        ::close_range(3, ~0U, 0);
        // The status file, then the results file; the section files are read one at a time.
        rlimit r{};
        r.rlim_cur = r.rlim_max = 5;
        setrlimit(RLIMIT_NOFILE, &r);
    });
    const std::string error = "cannot write the hydraulics file " + (dir / "TOWN.HBI").string() + " (" +
                              std::strerror(EMFILE) + ")";
    EXPECT_EQ(e.status, kRunFailed) << e.report << e.errors;
    EXPECT_NE(e.report.find("*** ERROR " + error), std::string::npos) << e.report << e.errors;
    EXPECT_NE(e.errors.find("qorsim: " + error), std::string::npos) << e.errors;
    EXPECT_NE(e.status_file.find("\r\nerror " + error + "\r\n"), std::string::npos) << e.status_file;
    for (const char* name : {"TOWN.OUT", "TOWN.OUT.part", "TOWN.HBI", "TOWN.HBI.part"})
        EXPECT_FALSE(fs::exists(dir / name)) << name;
}

}  // namespace
}  // namespace qorsim::test
