// Every refusal of the engine is told whole where a user meets it: each line of each error the
// report holds (the line it is about and why stand on lines of their own) on standard error,
// and the first error's lines, joined into one, on the status file's error line, which the
// workbench shows where it finds no report. Swept over every line of the files the engine
// reads, changed every way the workbench's line sweep changes them (files/line_sweep.h).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "engine/run.h"
#include "files/sweep_projects.h"
#include "support/test_env.h"

namespace fs = std::filesystem;

namespace pelmo::test {
namespace {

// The report's errors as a reader of the report finds them: a line that begins "*** ERROR ",
// and every line after it that begins with four spaces.
std::vector<std::vector<std::string>> ErrorsOfReport(const std::string& report) {
    std::vector<std::vector<std::string>> errors;
    bool carried = false;
    std::size_t at = 0;
    while (at < report.size()) {
        std::size_t end = report.find("\r\n", at);
        if (end == std::string::npos) end = report.size();
        const std::string line = report.substr(at, end - at);
        at = end + 2;
        if (line.rfind("*** ERROR ", 0) == 0) {
            errors.push_back({line.substr(10)});
            carried = true;
        } else if (carried && line.rfind("    ", 0) == 0) {
            errors.back().push_back(line);
        } else {
            carried = false;
        }
    }
    return errors;
}

std::string Trimmed(const std::string& s) {
    const std::size_t from = s.find_first_not_of(' ');
    if (from == std::string::npos) return "";
    return s.substr(from, s.find_last_not_of(' ') - from + 1);
}

// A line of the report as the console and the status file, read as UTF-8, tell it: the
// ellipsis that cuts a quoted line (0x85 in the program's code page, which the report keeps)
// as "...". The sweep's files are that code page's text, in which 0x85 is that mark alone.
std::string Told(std::string line) {
    for (std::size_t at = 0; (at = line.find('\x85', at)) != std::string::npos; at += 3)
        line.replace(at, 1, "...");
    return line;
}

// "" when the refused run told its errors whole, else what it left out.
std::string JudgeRefusal(const std::string& report, const std::string& status_file,
                         const std::string& console) {
    auto errors = ErrorsOfReport(report);
    for (auto& error : errors)
        for (std::string& line : error) line = Told(line);
    if (errors.empty()) return "refused without an error in the report";
    for (const auto& error : errors)
        for (const std::string& line : error)
            if (console.find("qorsim: " + line + "\n") == std::string::npos)
                return "standard error lacks \"" + line + "\"";
    std::string joined;
    for (const std::string& line : errors.front()) {
        const std::string t = Trimmed(line);
        if (!t.empty()) joined += (joined.empty() ? "" : " ") + t;
    }
    const std::size_t at = status_file.find("\r\nerror ");
    if (at == std::string::npos) return "the status file has no error line";
    const std::size_t from = at + 8, end = status_file.find("\r\n", from);
    const std::string told =
        status_file.substr(from, end == std::string::npos ? std::string::npos : end - from);
    // A very long error is cut to the room the status file keeps for it.
    if (told.empty() || joined.compare(0, told.size(), told) != 0 ||
        (told.size() < joined.size() && told.size() < 4096))
        return "the status file tells \"" + told + "\" for \"" + joined + "\"";
    return "";
}

// Standard error of the calls made while it stands, into a file.
class CapturedErrors {
public:
    explicit CapturedErrors(const fs::path& file) {
        std::fflush(stderr);
        saved_ = ::dup(2);
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    ~CapturedErrors() {
        std::fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
    }
    CapturedErrors(const CapturedErrors&) = delete;
    CapturedErrors& operator=(const CapturedErrors&) = delete;

private:
    int saved_ = -1;
};

struct Entry {
    const char* project;
    const char* kind;
};

class RefusalsToldWhole : public ::testing::TestWithParam<Entry> {};

TEST_P(RefusalsToldWhole, EachLineOfEveryErrorReachesTheConsoleAndTheStatusFile) {
    const SweepProject project = std::string(GetParam().project) == "Town" ? TownProject() : EveryProject();
    const std::string kind = GetParam().kind;
    const std::string file = SweepFileOfKind(project, kind);
    ASSERT_FALSE(file.empty());
    const SweepFolder work;
    const fs::path& folder = work.Path();
    const fs::path console_file = MakeTempDir("console") / "stderr";
    const std::vector<LineCase> cases = LineCases(file, project.files.at(file), SweepStyleOf(kind));
    int refused = 0, over_lines = 0;
    std::vector<std::string> failures;
    for (const LineCase& c : cases) {
        WriteSweepFolder(folder, project, file, c.text);
        int status;
        {
            CapturedErrors captured(console_file);
            status = qorsim::RunProgram({"qorsim", (folder / project.proFile).string(), "$", "$$"});
        }
        if (status == qorsim::kRunOk) continue;
        ++refused;
        const std::string report = ReadFileBytes(folder / "$");
        const auto errors = ErrorsOfReport(report);
        over_lines += !errors.empty() && errors.front().size() > 1;
        const std::string fault =
            JudgeRefusal(report, ReadFileBytes(folder / "$$"), ReadFileBytes(console_file));
        if (!fault.empty()) failures.push_back(c.Name() + ": " + fault);
    }
    std::string listed;
    for (std::size_t i = 0; i < failures.size() && i < 40; ++i) listed += "\n  " + failures[i];
    EXPECT_TRUE(failures.empty()) << failures.size() << " of " << refused << " refusals of " << file
                                  << " told in part:" << listed;
    // The changes reach refusals over several lines (the line and why).
    if (kind != "INI") {
        EXPECT_GT(over_lines, 0) << "of " << refused << " refusals";
    }
    std::cout << "[ REFUSALS ] " << file << ": " << refused << " of " << cases.size() << " cases refused, "
              << over_lines << " over several lines\n";
}

const Entry kEntries[] = {
    {"Town", "PRO"}, {"Town", "BAS"},  {"Town", "XY"},   {"Town", "PAT"},  {"Town", "STF"},  {"Town", "WQI"},
    {"Town", "INI"}, {"Every", "STF"}, {"Every", "WQI"}, {"Every", "INI"}, {"Every", "PRO"},
};

INSTANTIATE_TEST_SUITE_P(Engine, RefusalsToldWhole, ::testing::ValuesIn(kEntries),
                         [](const ::testing::TestParamInfo<Entry>& info) {
                             return std::string(info.param.project) + "_" + info.param.kind;
                         });

}  // namespace
}  // namespace pelmo::test
