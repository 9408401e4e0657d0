// Every section file of the sample cut short at every line's end and within every line (as a
// copy, a disk full or a save of another program that did not finish leaves it): the open
// tells that file, as possibly cut short or for a line it refuses (or does not open, naming
// it), and no save makes the file whole unasked. The judge knows only the file's own bytes: every cut drops
// its end mark.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "files/section_io.h"
#include "files/section_test_util.h"
#include "files/section_text.h"
#include "files/sweep_run.h"

namespace fs = std::filesystem;

namespace pelmo::test {
namespace {

// A message that tells the file itself: that it ends without its end mark, or a line of it
// ("Error in line 12 of controls file TOWN.STF:").
bool TellsFile(const std::vector<std::string>& messages, const std::string& file) {
    for (const std::string& m : messages) {
        if (m.find(file) != std::string::npos && m.find("[END]") != std::string::npos) return true;
        const std::string head = "Error in line ";
        const std::size_t at = m.find(head);
        if (at == std::string::npos) continue;
        std::size_t i = at + head.size();
        while (i < m.size() && (m[i] == ' ' || (m[i] >= '0' && m[i] <= '9'))) ++i;
        const std::size_t end = m.find("\r\n", i);
        const std::string rest = m.substr(i, end == std::string::npos ? std::string::npos : end - i);
        if (rest.rfind("of ", 0) == 0 && rest.size() > file.size() + 1 &&
            rest.compare(rest.size() - file.size() - 2, file.size() + 2, " " + file + ":") == 0)
            return true;
    }
    return false;
}

struct Cut {
    std::string text;
    std::string what;
};

// The file cut after each of its lines but the last, and within each line that holds more
// than one character (after half of it); not to nothing, the form of an empty file the
// project dialog makes.
std::vector<Cut> CutsOf(const std::string& text) {
    std::vector<Cut> cuts;
    std::size_t start = 0;
    for (int line = 1; start < text.size(); ++line) {
        std::size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        const std::size_t body = text.find_first_of("\r\n", start) - start;
        if (body > 1)
            cuts.push_back({text.substr(0, start + body / 2), "within line " + std::to_string(line)});
        if (end < text.size()) cuts.push_back({text.substr(0, end), "after line " + std::to_string(line)});
        start = end;
    }
    return cuts;
}

class CutShortTest : public SectionFileTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(CutShortTest, IsToldAtTheOpenAndKeptBySaves) {
    const std::string kind = GetParam();
    SweepSettingsHooks hooks;
    SweepProject project = TownProject();
    const SweepFolder work;
    const fs::path& folder = work.Path();
    // The sample as its save writes it: opened and saved without a word.
    WriteSweepFolder(folder, project);
    const SweepOutcome whole = OpenAndSave(folder, project.proFile, ui_, 1, false);
    ASSERT_TRUE(whole.open && whole.told.empty() && whole.atSave.empty())
        << Shown(whole.told) << Shown(whole.atSave);
    for (const auto& [name, bytes] : whole.after)
        if (project.files.count(name)) project.files[name] = bytes;
    const std::string file = SweepFileOfKind(project, kind);
    ASSERT_FALSE(file.empty());
    ASSERT_NE(project.files.at(file).find("[END]"), std::string::npos);

    std::vector<std::string> failures;
    const std::vector<Cut> cuts = CutsOf(project.files.at(file));
    for (const Cut& cut : cuts) {
        WriteSweepFolder(folder, project, file, cut.text);
        const SweepOutcome o = OpenAndSave(folder, project.proFile, ui_, 1, false);
        const std::string name = file + " cut " + cut.what + ": ";
        // A project that does not open is refused with a word about the file (a coordinates
        // file cut before its first place).
        bool named = false;
        for (const std::string& m : o.told) named = named || m.find(file) != std::string::npos;
        if (!o.open && named) continue;
        if (!TellsFile(o.told, file)) {
            failures.push_back(name + "not told at the open: " + Shown(o.told));
            continue;
        }
        // Kept as it is, unless a save asked first (naming it).
        const auto after = o.after.find(file);
        const bool kept = after != o.after.end() && after->second == cut.text;
        bool asked = false;
        for (const std::string& m : o.atSave) asked = asked || m.find(file) != std::string::npos;
        if (!kept && !asked) failures.push_back(name + "made whole by a save unasked: " + Shown(o.atSave));
    }
    std::string listed;
    for (std::size_t i = 0; i < failures.size() && i < 40; ++i) listed += "\n  " + failures[i];
    EXPECT_TRUE(failures.empty()) << failures.size() << " of " << cuts.size() << " cuts of " << file
                                  << " break the rule:" << listed;
}

// The first `count` lines of the text, each with its end.
std::string FirstLines(const std::string& text, int count) {
    std::size_t at = 0;
    for (int i = 0; i < count && at != std::string::npos; ++i) at = text.find('\n', at) + 1;
    return text.substr(0, at);
}

// The controls cut within [CONTROLS] and the water quality within [REACTIONS], as users'
// files were found: told once with the section and the line, read as far as they go, named
// with why by a save's question when the model changed; No keeps them as they are. An empty
// file, as the project dialog makes one, is no cut.
TEST_F(CutShortTest, IsToldWithItsSectionAndNamedBySaves) {
    SweepSettingsHooks hooks;
    SweepProject project = TownProject();
    const SweepFolder work;
    const fs::path& folder = work.Path();
    const struct {
        const char* file;
        int lines;
        const char* head;
        const char* told;
        std::function<bool()> readSoFar;
        std::function<void()> change;
    } cases[] = {
        {"TOWN.STF", 31, "[CONTROLS]",
         "TOWN.STF ends at line 31, within section [CONTROLS], without the end mark [END] that every save "
         "writes "
         "last: the file may have been cut short, and what came after is missing. It is read as far as it "
         "goes.",
         [] { return ControlRules.UBound() == 2 && ControlsLoaded; },
         [] {
             ControlRules.ReDimPreserve(3);
             ControlRules(3).RuleText = "LINK P12 CLOSED AT TIME 18 ";
         }},
        {"TOWN.WQI", 27, "[REACTIONS]",
         "TOWN.WQI ends at line 27, within section [REACTIONS], without the end mark [END] that every save "
         "writes "
         "last: the file may have been cut short, and what came after is missing. It is read as far as it "
         "goes.",
         [] { return WqiFileLoaded && GlobalWallCoeff == -0.1f && QualitySources.UBound() == 0; },
         [] { GlobalBulkCoeff = -0.25f; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string cut = FirstLines(project.files.at(c.file), c.lines);
        WriteSweepFolder(folder, project, c.file, cut);
        ResetModelState();
        ClearModel();
        ui_.Clear();
        ASSERT_TRUE(OpenProjectFile((folder / project.proFile).string())) << ui_.AllPrompts();
        ASSERT_EQ(ui_.messages.size(), 1u) << ui_.AllPrompts();
        EXPECT_EQ(ui_.messages[0].prompt, c.told);
        EXPECT_EQ(ui_.messages[0].style, vbExclamation);
        EXPECT_TRUE(c.readSoFar());
        c.change();
        ui_.Clear();
        ui_.msgBoxAnswers = {vbNo};
        SaveProject();
        ASSERT_FALSE(ui_.messages.empty());
        EXPECT_NE(ui_.messages[0].prompt.find(std::string(c.file) + ": " + CutShortNote(c.head)),
                  std::string::npos)
            << ui_.messages[0].prompt;
        EXPECT_EQ(ReadFileBytes(folder / c.file), cut);
    }
    // Empty: read without a word.
    WriteSweepFolder(folder, project, "TOWN.STF", "");
    ResetModelState();
    ClearModel();
    ui_.Clear();
    ASSERT_TRUE(OpenProjectFile((folder / project.proFile).string()));
    EXPECT_TRUE(ui_.messages.empty()) << ui_.AllPrompts();
}

// No file of the shared networks, the sample or the fixtures is told as cut short: each ends
// with its end mark.
TEST_F(CutShortTest, NoProjectAtHandIsToldCutShort) {
    if (!fs::is_directory(NetworksDir())) PELMO_SHARED_MISSING("the networks folder");
    std::vector<fs::path> projects = {SweepSampleFolder() / "TOWN.PRO", FixturesDir() / "every" / "EVERY.PRO",
                                      FixturesDir() / "basic" / "NET.PRO"};
    for (const auto& e : fs::recursive_directory_iterator(NetworksDir()))
        if (e.is_regular_file() && e.path().extension() == ".PRO") projects.push_back(e.path());
    ASSERT_GT(projects.size(), 10u);
    for (const fs::path& pro : projects) {
        SCOPED_TRACE(pro.string());
        const fs::path copy = MakeTempDir("cut-none");
        for (const auto& e : fs::directory_iterator(pro.parent_path()))
            if (e.is_regular_file()) fs::copy_file(e.path(), copy / e.path().filename());
        ResetModelState();
        ClearModel();
        ui_.Clear();
        ui_.msgBoxAnswers.assign(40, vbYes);
        OpenProjectFile((copy / pro.filename()).string());
        for (const std::string& m : Prompts(ui_)) EXPECT_EQ(m.find("[END]"), std::string::npos) << m;
        fs::remove_all(copy);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, CutShortTest,
                         ::testing::Values("BAS", "XY", "PXY", "PAT", "STF", "WQI", "BRK", "PHF", "CON"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

}  // namespace
}  // namespace pelmo::test
