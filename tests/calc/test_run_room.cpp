// The room a calculation's files are sure to take (LeastRunFiles), held against what the real
// engine writes on the sample: the results file, the hydraulics file and the report are never
// smaller than foreseen, whatever the steps, the status lines, the pages and the time rules
// that add steps of their own.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "calc/run_room.h"
#include "results_engine_util.h"

namespace pelmo::test {
namespace {

namespace fs = std::filesystem;

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The rules of the controls file's [CONTROLS] section, without their comments.
std::vector<std::string> ControlRules(const std::string& stf) {
    std::vector<std::string> rules;
    std::istringstream lines(stf);
    bool in = false;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == '[') in = line.rfind("[CONTROLS]", 0) == 0;
        line = line.substr(0, line.find(';'));
        if (in && line.find_first_not_of(' ') != std::string::npos && line[0] != '[') rules.push_back(line);
    }
    return rules;
}

TEST(RunRoom, TimeRulesAreReadAsTheEngineReadsThem) {
    EXPECT_EQ(TimeRuleSeconds({"LINK P12 OPEN AT TIME  6 HOURS", "LINK P12 CLOSED AT TIME 7:30",
                               "AT TIME 450 MIN LINK P12 OPEN", "TANK T 3 AT TIME 0.5 DAY",
                               "LINK P1 OPEN AT TIME 90 SEC", "LINK P1 CLOSED IF NODE T ABOVE 5",
                               "LINK P1 OPEN AT TIME 2 WEEKS", "LINK P1 OPEN AT TIME x",
                               "AT TIME 1:00:30 LINK P1 OPEN"}),
              (std::vector<int64_t>{90, 3630, 21600, 27000, 43200}));
}

TEST(RunRoom, TheEngineNeverWritesLessThanForeseen) {
    ASSERT_TRUE(fs::exists(EngineProgram())) << EngineProgram();
    struct Case {
        const char* what;
        std::string stop, step, reportStep, status, page;
        std::string rules;  // added to the controls
    };
    const Case cases[] = {
        {"a day in hours", "24 HOURS", "1 HOURS", "1 HOURS", "YES", "55", ""},
        {"two days in minutes, full status, short pages", "48 HOURS", "1 MIN", "6 HOURS", "FULL", "11", ""},
        {"reported more often than calculated, no pages", "24 HOURS", "1 HOURS", "15 MIN", "YES", "0", ""},
        {"time rules off the steps", "24 HOURS", "1 HOURS", "1 HOURS", "YES", "20",
         "LINK P12 CLOSED AT TIME 7:30\r\nAT TIME 450 MIN LINK P12 OPEN\r\nLINK P12 CLOSED AT TIME 13.25\r\n"
         "LINK P12 OPEN AT TIME 100 HOURS\r\n"},
        {"no status lines", "48 HOURS", "1 MIN", "24 HOURS", "NO", "55", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = CopySample("room");
        std::string ini = EngineSettings("TOWN.OUT");
        ini = Replaced(ini, "STOP      24 HOURS", "STOP      " + c.stop);
        ini = Replaced(ini, "TIMESTEP  1 HOURS", "TIMESTEP  " + c.step);
        ini = Replaced(ini, "REPORT TIMESTEP  1 HOURS", "REPORT TIMESTEP  " + c.reportStep);
        ini = Replaced(ini, "STATUS YES", "STATUS " + c.status);
        ini = Replaced(ini, "PAGESIZE   55", "PAGESIZE   " + c.page);
        WriteFileBytes(dir / "QORSIM.INI", ini);
        const std::string stf = Replaced(ReadFileBytes(dir / "TOWN.STF"), "[PRESSURE DEPENDENCE]",
                                         c.rules + "\r\n[PRESSURE DEPENDENCE]");
        WriteFileBytes(dir / "TOWN.STF", stf);
        ASSERT_EQ(RunEngine(dir / "TOWN.PRO"), 0) << ReadFileBytes(dir / "$");

        auto seconds = [](const std::string& text) {
            std::istringstream in(text);
            double v = 0;
            std::string unit;
            in >> v >> unit;
            return v * (unit == "MIN" ? 60 : unit == "HOURS" ? 3600 : 1);
        };
        RunPeriod p;
        p.overPeriod = true;
        p.stop = seconds(c.stop);
        p.hydraulicStep = seconds(c.step);
        p.reportStep = seconds(c.reportStep);
        p.hydraulics = true;
        p.statusInfo = c.status == "NO" ? 0 : c.status == "YES" ? 1 : 2;
        p.pageSize = std::stod(c.page);
        const RunFilesAtLeast at = LeastRunFiles(p, 29, 44, 2, ControlRules(stf));
        const double out = double(fs::file_size(dir / "TOWN.OUT")),
                     hbi = double(fs::file_size(dir / "RUN.HBI")), report = double(fs::file_size(dir / "$"));
        EXPECT_LE(at.results, out);
        EXPECT_LE(at.hydraulics, hbi);
        EXPECT_LE(at.report, report);
        // Counted, not left out: the report's heading and lines make up most of it.
        EXPECT_GE(at.report, report / 3) << at.report << " of " << report;
        // Every step the engine took without a tank's level asking for it is counted: the
        // solves of the report, but those at which a rule on the tower's level acted.
        const std::string text = ReadFileBytes(dir / "$");
        std::istringstream tail(text.substr(text.rfind("Solves: ")));
        std::string word;
        double solves = 0;
        tail >> word >> solves;
        double levels = 0;
        for (size_t at = text.find(" IF NODE TOWER "); at != std::string::npos;
             at = text.find(" IF NODE TOWER ", at + 1))
            levels += text.compare(text.rfind("\n", at) + 1, 9, "    rule ") == 0;
        EXPECT_LE(at.steps, solves);
        if (c.status != "NO") {
            EXPECT_GE(at.steps, solves - levels) << "steps foreseen " << at.steps;
        }
    }
}

}  // namespace
}  // namespace pelmo::test
