// Every line of every file the workbench reads, changed every way a hand changes a line
// (files/line_sweep.h), on the sample and on a fixture that holds every section and keyword:
// the open reads the change (the save holds it), or tells that file and that line once and
// every save keeps every file byte for byte. One entry per project and kind of file.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "files/engine_ini_lines.h"
#include "files/section_test_util.h"
#include "files/sweep_run.h"
#include "platform/text1252.h"

namespace fs = std::filesystem;

namespace pelmo::test {
namespace {

struct SweepEntry {
    const char* project;
    const char* kind;
};

// The calculation dialog writes a unit as its list names it, and the hydraulics and results
// files after the project: another spelling of a unit, or another name there, is taken without
// a word (the engine sweep checks that the engine reads what the dialog writes the same).
bool DialogWritesItsOwn(const LineCase& c) {
    if (c.word == 0 || c.proof != SilentProof::kKept) return false;
    if (EngineIniUnitSeconds(c.kept) > 0) return true;
    const std::vector<std::string> lines = SplitTextLines(c.text);
    const std::string line = UCase(lines[std::size_t(c.line - 1)]);
    return line.rfind("HYDRAULICS", 0) == 0 || line.rfind("BFILE", 0) == 0;
}

class LineSweepTest : public SectionFileTest, public ::testing::WithParamInterface<SweepEntry> {
protected:
    SweepProject Project() const {
        return std::string(GetParam().project) == "Town" ? TownProject() : EveryProject();
    }
    SweepOutcome Run(const fs::path& folder, const SweepProject& project, const std::string& file,
                     const std::string& text) {
        if (SweepKindOf(file, project.proFile) == "INI") return ReadIniAsTheDialog(text, ui_);
        WriteSweepFolder(folder, project, file, text);
        return OpenAndSaveTwice(folder, project.proFile, ui_);
    }
};

TEST_P(LineSweepTest, EveryLineIsReadOrToldAndKept) {
    const std::string kind = GetParam().kind;
    SweepSettingsHooks hooks;
    SweepProject project = Project();
    const SweepFolder work;
    const fs::path& folder = work.Path();
    // The project's files as its first save writes them (the fixture is written by hand), with
    // its display settings.
    {
        WriteSweepFolder(folder, project);
        const SweepOutcome first = OpenAndSaveTwice(folder, project.proFile, ui_);
        ASSERT_TRUE(first.told.empty() && first.atSave.empty()) << Shown(first.told) << Shown(first.atSave);
        for (const auto& [name, bytes] : first.after)
            if (project.files.count(name) || SweepKindOf(name, project.proFile) == "SETTINGS")
                project.files[name] = bytes;
    }
    const std::string file = SweepFileOfKind(project, kind);
    ASSERT_FALSE(file.empty()) << project.name << " has no " << kind << " file";

    // The project as it is: opened without a word; what its save writes.
    const SweepOutcome base = Run(folder, project, file, project.files.at(file));
    ASSERT_TRUE(base.told.empty() && base.atSave.empty()) << Shown(base.told) << Shown(base.atSave);
    const std::string baseSaved = base.after.at(file);

    const std::vector<LineCase> cases = LineCases(file, project.files.at(file), SweepStyleOf(kind));
    std::map<int, std::string> otherSaved;
    std::vector<std::string> failures, awaited;
    std::vector<const AwaitedMend*> found;
    const std::string sweep = std::string(GetParam().project) + " " + kind;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const LineCase& c = cases[i];
        // Both decimal symbols, case by case.
        ScopedRegional regional(i % 2 ? CommaSymbols() : PointSymbols());
        const SweepOutcome o = Run(folder, project, file, c.text);
        std::map<std::string, std::string> before = project.files;
        before[file] = c.text;
        auto other = [&]() -> std::string {
            auto [at, added] = otherSaved.try_emplace(c.line);
            if (added) at->second = Run(folder, project, file, c.otherText).after[file];
            return at->second;
        };
        const std::string fault = kind == "INI" && DialogWritesItsOwn(c)
                                      ? ""
                                      : JudgeWorkbench(c, o, baseSaved, other, before, kind != "INI");
        if (fault.empty()) continue;
        if (const AwaitedMend* mend = AwaitedMendOf(CasesAwaitingOtherMends(), sweep, c)) {
            awaited.push_back(c.Name() + ": " + fault + " [awaits: " + mend->what + "]");
            found.push_back(mend);
        } else {
            failures.push_back(c.Name() + ": " + fault);
        }
    }
    for (const std::string& m : AwaitedMiscounts(CasesAwaitingOtherMends(), sweep, found))
        failures.push_back(m);
    // What waits for another reader's mend is listed, not counted.
    for (const std::string& a : awaited) std::cout << "[ AWAITED  ] " << a << "\n";
    std::string listed;
    for (std::size_t i = 0; i < failures.size() && i < 400; ++i) listed += "\n  " + failures[i];
    EXPECT_TRUE(failures.empty()) << failures.size() << " of " << cases.size() << " cases of " << file
                                  << " break the rule:" << listed;
    RecordProperty("cases", int(cases.size()));
}

// The sample, each kind of file it holds, and the fixture's files that hold more than the
// sample's (its other files are the sample's).
const SweepEntry kEntries[] = {
    {"Town", "PRO"},  {"Town", "BAS"},       {"Town", "XY"},   {"Town", "PXY"},  {"Town", "PAT"},
    {"Town", "PHF"},  {"Town", "STF"},       {"Town", "WQI"},  {"Town", "BRK"},  {"Town", "CON"},
    {"Town", "INI"},  {"Town", "SETTINGS"},  {"Every", "PRO"}, {"Every", "STF"}, {"Every", "WQI"},
    {"Every", "INI"}, {"Every", "SETTINGS"},
};

INSTANTIATE_TEST_SUITE_P(Files, LineSweepTest, ::testing::ValuesIn(kEntries),
                         [](const ::testing::TestParamInfo<SweepEntry>& info) {
                             return std::string(info.param.project) + "_" + info.param.kind;
                         });

}  // namespace
}  // namespace pelmo::test
