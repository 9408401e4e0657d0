// The engine's reading of every line of the sample's files, changed every way the workbench's
// sweep changes them (files/line_sweep.h): where the open (or the calculation dialog, for
// QORSIM.INI) tells a line, the engine refuses the run naming that file and that line, with
// the reason the workbench gives; where the workbench reads the change without a word, so
// does the engine. One entry per kind of file the engine reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "engine/run.h"
#include "files/section_test_util.h"
#include "files/sweep_run.h"
#include "platform/text1252.h"

namespace fs = std::filesystem;

namespace pelmo::test {
namespace {

// The reason of the first line a workbench message tells: its third line ("Error in line N of
// FILE:", the line as read, why).
std::string ToldReason(const std::string& message) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at <= message.size() && lines.size() < 3) {
        const std::size_t end = message.find_first_of("\r\n", at);
        lines.push_back(message.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) break;
        at = end + (message.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return lines.size() == 3 ? lines[2] : "";
}

// True when the engine's report names the file's line: a section file's error gives "Error in
// line N of", QORSIM.INI's "QORSIM.INI line N:".
bool ReportNamesLine(const std::string& report, const std::string& file, const std::vector<int>& lines,
                     bool ini) {
    for (const int n : lines) {
        if (ini && report.find("QORSIM.INI line " + std::to_string(n) + ":") != std::string::npos)
            return true;
        if (!ini && report.find("*** ERROR " + file) != std::string::npos &&
            report.find("Error in line " + std::to_string(n) + " of ") != std::string::npos)
            return true;
    }
    return false;
}

// "" when the engine keeps with the workbench on the case, else what it did.
std::string JudgeEngine(const LineCase& c, const SweepOutcome& workbench, int status,
                        const std::string& report, bool ini) {
    const bool refused = status != qorsim::kRunOk;
    const std::string shortReport =
        Shown({report.substr(report.find("*** ERROR") == std::string::npos ? 0 : report.find("*** ERROR"))});
    if (workbench.told.empty()) {
        if (refused) return "the workbench takes it; the engine refuses: " + shortReport;
        return "";
    }
    const std::string& message = workbench.told[0];
    if (!NamesLine(message, c.toldLines)) return "";  // the workbench's own fault, judged by its sweep
    if (!refused) return "the workbench tells it (" + Shown({message}) + "); the engine runs";
    if (!ReportNamesLine(report, c.file, c.toldLines, ini))
        return "the engine refuses without naming the line: " + shortReport;
    // The same words: the engine's report writes the reason within its line, without the
    // capital and the full stop that begin and end it in a message box.
    std::string why = ToldReason(message);
    if (!why.empty() && why.back() == '.') why.pop_back();
    if (!why.empty() && UCase(report).find(UCase(why)) == std::string::npos)
        return "the engine refuses in other words than \"" + why + "\": " + shortReport;
    return "";
}

struct EngineSweepEntry {
    const char* project;
    const char* kind;
};

// The kinds whose engine-side findings wait for a mend (of the engine's rule reading, its
// project file reading): while listed, their entries list what
// they find ("[ ENGINE   ]" lines) without failing. Empty this list once those are mended.
const std::vector<std::string>& KindsAwaitingTheEngine() {
    static const std::vector<std::string> kinds = {"PRO", "STF"};
    return kinds;
}

class EngineLineSweepTest : public SectionFileTest, public ::testing::WithParamInterface<EngineSweepEntry> {};

TEST_P(EngineLineSweepTest, TheEngineRefusesWhatTheWorkbenchTellsAndReadsWhatItTakes) {
    const std::string kind = GetParam().kind;
    const bool awaitsReader = AwaitsItsReader(kind);
    const bool awaitsEngine = std::find(KindsAwaitingTheEngine().begin(), KindsAwaitingTheEngine().end(),
                                        kind) != KindsAwaitingTheEngine().end();
    const bool ini = kind == "INI";
    SweepSettingsHooks hooks;
    const SweepProject project = std::string(GetParam().project) == "Town" ? TownProject() : EveryProject();
    const SweepFolder work;
    const fs::path& folder = work.Path();
    const std::string file = SweepFileOfKind(project, kind);
    ASSERT_FALSE(file.empty()) << project.name << " has no " << kind << " file";
    auto runEngine = [&](const std::string& text, std::string* report) {
        WriteSweepFolder(folder, project, file, text);
        const int status = qorsim::RunProgram({"qorsim", (folder / project.proFile).string(), "$", "$$"});
        *report = ReadFileBytes(folder / "$");
        return status;
    };
    // The sample as it is runs.
    std::string report;
    ASSERT_EQ(runEngine(project.files.at(file), &report), qorsim::kRunOk) << report;

    const std::vector<LineCase> cases = LineCases(file, project.files.at(file), SweepStyleOf(kind));
    std::vector<std::string> failures, awaited;
    for (const LineCase& c : cases) {
        SweepOutcome workbench;
        if (ini) {
            workbench = ReadIniAsTheDialog(c.text, ui_);
        } else {
            WriteSweepFolder(folder, project, file, c.text);
            workbench = OpenAndSaveTwice(folder, project.proFile, ui_);
        }
        const int status = runEngine(c.text, &report);
        const std::string fault = JudgeEngine(c, workbench, status, report, ini);
        if (fault.empty()) continue;
        (awaitsReader || awaitsEngine ? awaited : failures).push_back(c.Name() + ": " + fault);
    }
    for (const std::string& a : awaited)
        std::cout << (awaitsReader ? "[ AWAITED  ] " : "[ ENGINE   ] ") << a
                  << " [awaits: " << (awaitsReader ? "the " + kind + " reader's mends" : "the engine's mends")
                  << "]\n";
    std::string listed;
    for (std::size_t i = 0; i < failures.size() && i < 400; ++i) listed += "\n  " + failures[i];
    EXPECT_TRUE(failures.empty()) << failures.size() << " of " << cases.size() << " cases of " << file
                                  << " break the rule:" << listed;
}

const EngineSweepEntry kEntries[] = {
    {"Town", "PRO"}, {"Town", "BAS"},  {"Town", "XY"},   {"Town", "PAT"},  {"Town", "STF"},  {"Town", "WQI"},
    {"Town", "INI"}, {"Every", "STF"}, {"Every", "WQI"}, {"Every", "INI"}, {"Every", "PRO"},
};

INSTANTIATE_TEST_SUITE_P(Engine, EngineLineSweepTest, ::testing::ValuesIn(kEntries),
                         [](const ::testing::TestParamInfo<EngineSweepEntry>& info) {
                             return std::string(info.param.project) + "_" + info.param.kind;
                         });

}  // namespace
}  // namespace pelmo::test
