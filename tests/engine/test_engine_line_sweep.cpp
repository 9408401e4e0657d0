// The engine's reading of every line of the sample's files, changed every way the workbench's
// sweep changes them (files/line_sweep.h): where the open (or the calculation dialog, for
// QORSIM.INI) tells a line, the engine refuses the run naming that file and that line, with
// the reason the workbench gives; where the workbench reads the change without a word, so
// does the engine. One entry per kind of file the engine reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "engine/run.h"
#include "files/section_test_util.h"
#include "files/sweep_run.h"
#include "platform/text1252.h"

namespace fs = std::filesystem;

namespace pelmo::test {
namespace {

// The reason of the first line a workbench message tells: in a message that lists lines of a
// file, each on a line of its own ("FILE names files that cannot be used:", "   line 4: why",
// ...), the listed line the change made; otherwise its third line ("Error in line N of FILE:",
// the line as read, why).
std::string ToldReason(const std::string& message, const std::vector<int>& told) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at <= message.size()) {
        const std::size_t end = message.find_first_of("\r\n", at);
        lines.push_back(message.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) break;
        at = end + (message.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string line = lines[i].substr(std::min(lines[i].find_first_not_of(' '), lines[i].size()));
        for (const int n : told)
            if (UCase(line).starts_with("LINE " + std::to_string(n) + ":")) return line;
    }
    return lines.size() >= 3 ? lines[2] : "";
}

// True when the engine's report names the file's line: a section file's error gives "Error in
// line N of ... FILE" (under the error of another file where the line names an element that
// file lacks), the project file's "*** ERROR FILE: ..." then "line N:", and every file's
// "FILE line N:" (QORSIM.INI's, the controls file's).
bool ReportNamesLine(const std::string& report, const std::string& file, const std::vector<int>& lines,
                     bool ini) {
    for (const int n : lines) {
        const std::string number = std::to_string(n);
        if (report.find(file + " line " + number + ":") != std::string::npos) return true;
        if (ini) continue;
        for (std::size_t at = 0;
             (at = report.find("Error in line " + number + " of ", at)) != std::string::npos; ++at) {
            const std::size_t end = report.find('\n', at);
            if (report.substr(at, end == std::string::npos ? std::string::npos : end - at)
                    .find(" " + file + ":") != std::string::npos)
                return true;
        }
        if (report.find("*** ERROR " + file + ":") != std::string::npos &&
            report.find("line " + number + ": ") != std::string::npos)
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
    // A case that must be refused (a name of a file with an escape in it) is refused by the
    // engine naming its line, whatever the workbench made of it.
    if (c.proof == SilentProof::kTold) {
        if (!refused) return "the engine runs with it";
        if (!ReportNamesLine(report, c.file, c.toldLines, ini))
            return "the engine refuses without naming the line: " + shortReport;
        return "";
    }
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
    // capital and the full stop that begin and end it in a message box, nor the blanks a line
    // quoted as read ends with.
    std::string why = ToldReason(message, c.toldLines);
    while (!why.empty() && (why.back() == '.' || why.back() == ' ')) why.pop_back();
    if (!why.empty() && UCase(report).find(UCase(why)) == std::string::npos)
        return "the engine refuses in other words than \"" + why + "\": " + shortReport;
    return "";
}

struct EngineSweepEntry {
    const char* project;
    const char* kind;
};

// Single cases whose engine-side mend is still to land (each with what it waits for): run and
// judged, listed ("[ AWAITED  ]" lines), not counted as failures. Empty once mended.
const std::vector<AwaitedMend>& EngineCasesAwaiting() {
    using C = LineChange;
    static const std::vector<AwaitedMend> mends = {
        {{{"Town BAS", 2}, {"Town PHF", 3}},
         {C::kNegated, C::kPointHalf},
         "a tank's levels out of order or a rising pump curve: the workbench's readers take them (its "
         "editors refuse them); the engine refuses the run at the line"},
        {{{"Town INI", 1}, {"Every INI", 1}},
         {C::kPointHalf},
         "a period that starts after its results do: the calculation dialog refuses it at its OK, not as "
         "it reads the file; the engine refuses the run at the results' line"},
    };
    return mends;
}

class EngineLineSweepTest : public SectionFileTest, public ::testing::WithParamInterface<EngineSweepEntry> {};

TEST_P(EngineLineSweepTest, TheEngineRefusesWhatTheWorkbenchTellsAndReadsWhatItTakes) {
    const std::string kind = GetParam().kind;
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
    // The results a run writes (the hydraulics file beside them holds the times of the files
    // it was made from, which differ from run to run).
    auto results = [&] {
        std::map<std::string, std::string> written;
        for (const auto& [name, bytes] : SweepFolderFiles(folder))
            if (UCase(fs::path(name).extension().string()) == ".OUT") written[name] = bytes;
        return written;
    };
    // The sample as it is runs.
    std::string report;
    ASSERT_EQ(runEngine(project.files.at(file), &report), qorsim::kRunOk) << report;
    ASSERT_FALSE(results().empty());

    const std::vector<LineCase> cases = LineCases(file, project.files.at(file), SweepStyleOf(kind));
    std::vector<std::string> failures, awaited;
    std::vector<const AwaitedMend*> found;
    const std::string sweep = std::string(GetParam().project) + " " + kind;
    for (const LineCase& c : cases) {
        SweepOutcome workbench;
        if (ini) {
            workbench = ReadIniAsTheDialog(c.text, ui_);
        } else {
            WriteSweepFolder(folder, project, file, c.text);
            workbench = OpenAndSaveTwice(folder, project.proFile, ui_);
        }
        const int status = runEngine(c.text, &report);
        std::string fault = JudgeEngine(c, workbench, status, report, ini);
        // A number with a letter after it, run as the number alone: the same results as the
        // file as it was, run just after it. The results' heading holds the minute of the run,
        // so results that differ are run again, both, until two runs in one minute agree or
        // the changed file's results stay as they were (the letter did change the run).
        if (fault.empty() && status == qorsim::kRunOk && c.change == LineChange::kLetterAfterNumber) {
            std::map<std::string, std::string> changed = results();
            std::string ignored;
            for (int tries = 0; tries < 3; ++tries) {
                runEngine(project.files.at(file), &ignored);
                if (changed == results()) {
                    fault = "the engine runs as if the letter were not there";
                    break;
                }
                runEngine(c.text, &ignored);
                std::map<std::string, std::string> again = results();
                if (again == changed) break;
                changed = std::move(again);
            }
        }
        if (fault.empty()) continue;
        if (const AwaitedMend* mend = AwaitedMendOf(EngineCasesAwaiting(), sweep, c)) {
            awaited.push_back(c.Name() + ": " + fault + " [awaits: " + mend->what + "]");
            found.push_back(mend);
        } else {
            failures.push_back(c.Name() + ": " + fault);
        }
    }
    for (const std::string& m : AwaitedMiscounts(EngineCasesAwaiting(), sweep, found)) failures.push_back(m);
    for (const std::string& a : awaited) std::cout << "[ AWAITED  ] " << a << "\n";
    std::string listed;
    for (std::size_t i = 0; i < failures.size() && i < 400; ++i) listed += "\n  " + failures[i];
    EXPECT_TRUE(failures.empty()) << failures.size() << " of " << cases.size() << " cases of " << file
                                  << " break the rule:" << listed;
}

const EngineSweepEntry kEntries[] = {
    {"Town", "PRO"}, {"Town", "BAS"}, {"Town", "XY"},   {"Town", "PAT"},  {"Town", "PHF"},  {"Town", "STF"},
    {"Town", "WQI"}, {"Town", "INI"}, {"Every", "STF"}, {"Every", "WQI"}, {"Every", "INI"}, {"Every", "PRO"},
};

INSTANTIATE_TEST_SUITE_P(Engine, EngineLineSweepTest, ::testing::ValuesIn(kEntries),
                         [](const ::testing::TestParamInfo<EngineSweepEntry>& info) {
                             return std::string(info.param.project) + "_" + info.param.kind;
                         });

}  // namespace
}  // namespace pelmo::test
