// The engine program when a file of its run cannot be written whole (here a limit on the
// size of the files it writes, set in a child process, as a full disk would stop them): the
// run fails with exit status 2, the file and the system's reason stand in the report (where
// it can still be written), in the status file and on standard error, and no results or
// hydraulics file takes its name.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "calc/results_engine_util.h"
#include "engine/report.h"
#include "engine/run.h"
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

// The program run on the sample in `dir` in a child process whose files may not grow past
// `limit` bytes; what it left and said (its standard error through a pipe, which no limit
// cuts).
Ended RunLimited(const fs::path& dir, rlim_t limit) {
    int err[2];
    EXPECT_EQ(::pipe(err), 0);
    const pid_t child = fork();
    if (child == 0) {
        ::close(err[0]);
        ::dup2(err[1], 2);
        rlimit r{};
        r.rlim_cur = r.rlim_max = limit;
        setrlimit(RLIMIT_FSIZE, &r);
        _exit(RunProgram({"qorsim", (dir / "TOWN.PRO").string(), "$", "$$"}));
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
    e.report = pelmo::test::ReadFileBytes(dir / "$");
    e.status_file = pelmo::test::ReadFileBytes(dir / "$$");
    return e;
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
         256 * 1024, "cannot write the hydraulics file TOWN.HBI " + big, true},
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

}  // namespace
}  // namespace qorsim::test
