// Projects read and saved one after another in one process, as a user opens one project after
// another in one workbench: each one's files are kept byte for byte as a plain open and save
// in a fresh process writes them, in any order. Nothing of one project (a cache, an index,
// the model, the kept and told lines) reaches the next.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "calc/results_engine_util.h"
#include "files/project.h"
#include "files/section_test_util.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "model/object_model.h"
#include "model/sections.h"
#include "support/open_project.h"
#include "support/test_env.h"

namespace fs = std::filesystem;

namespace pelmo::test {
namespace {

constexpr const char* kAloneVariable = "PELMO_OPEN_SAVE_ALONE";
constexpr const char* kDoneVariable = "PELMO_OPEN_SAVE_ALONE_DONE";

std::map<std::string, std::string> FolderBytes(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& e : fs::directory_iterator(folder))
        if (e.is_regular_file()) files[e.path().filename().string()] = ReadFileBytes(e.path());
    return files;
}

void Replace(const fs::path& file, const std::string& from, const std::string& to) {
    std::string bytes = ReadFileBytes(file);
    const std::size_t at = bytes.find(from);
    ASSERT_NE(at, std::string::npos) << file << ": " << from;
    bytes.replace(at, from.size(), to);
    WriteFileBytes(file, bytes);
}

// A project to read and save: a copy made afresh each time, and its project file's name.
struct InTurnProject {
    std::string what;
    std::function<fs::path()> copy;
    std::string pro;
};

fs::path CopyFolder(const fs::path& from, const std::string& hint) {
    const fs::path to = MakeTempDir(hint);
    for (const fs::directory_entry& e : fs::directory_iterator(from)) {
        if (!e.is_regular_file()) continue;
        fs::copy_file(e.path(), to / e.path().filename(), fs::copy_options::overwrite_existing);
        fs::permissions(to / e.path().filename(), fs::perms::owner_write, fs::perm_options::add);
    }
    return to;
}

// The sample, the sample with rules and a reliability file naming what the network lacks,
// the fixtures and a few small shared networks.
std::vector<InTurnProject> Projects() {
    std::vector<InTurnProject> projects = {
        {"the sample", [] { return CopySample("turn-sample"); }, "TOWN.PRO"},
        {"the sample with a pump renamed in the basic data",
         [] {
             const fs::path folder = CopySample("turn-renamed");
             Replace(folder / "TOWN.BAS", "PUMP1 RIVER J01", "PUMP9 RIVER J01");
             return folder;
         },
         "TOWN.PRO"},
        {"the sample with a rule naming a node it lacks",
         [] {
             const fs::path folder = CopySample("turn-rule");
             Replace(folder / "TOWN.STF", "CLOSED IF NODE TOWER ABOVE  5.5 ",
                     "CLOSED IF NODE TOWR ABOVE  5.5  ");
             return folder;
         },
         "TOWN.PRO"},
        {"the fixture of every file", [] { return CopyFolder(FixturesDir() / "every", "turn-every"); },
         "EVERY.PRO"},
        {"the fixture of a basic network", [] { return CopyFolder(FixturesDir() / "basic", "turn-basic"); },
         "NET.PRO"},
    };
    for (const auto& [folder, pro] :
         {std::pair{"Net1", "NET1.PRO"}, {"GES4-9", "GES49.PRO"}, {"BAK", "BAK.PRO"}}) {
        const fs::path from = NetworksDir() / folder;
        if (!fs::exists(from / pro)) continue;
        projects.push_back(
            {folder, [from, hint = std::string("turn-") + folder] { return CopyFolder(from, hint); }, pro});
    }
    return projects;
}

// Opened after another project with the network's arrays reset but nothing else of the
// project before cleared (every question answered Yes), then saved twice.
bool OpenAndSave(const fs::path& pro, ScopedRecordingUi& ui) {
    ResetModelState();
    ui.Clear();
    ui.msgBoxAnswers.assign(40, vbYes);
    if (!OpenProjectFile(pro.string())) return false;
    ui.msgBoxAnswers.assign(40, vbYes);
    if (!SaveProject() || !SaveProject()) return false;
    // The supply sections laid out, as the reliability windows lay them out: the object model
    // of this network stays built when the next project opens.
    DetermineSections();
    return Model != nullptr;
}

class ProjectsInTurnTest : public SectionFileTest {};

// The oracle's half: one project opened and saved in a process of its own (run by the test
// below, never by itself).
TEST_F(ProjectsInTurnTest, DISABLED_OpenedAndSavedAlone) {
    const char* pro = std::getenv(kAloneVariable);
    const char* done = std::getenv(kDoneVariable);
    ASSERT_TRUE(pro != nullptr && done != nullptr);
    ASSERT_TRUE(OpenAndSave(pro, ui_)) << ui_.AllPrompts();
    WriteFileBytes(done, "saved\n");
}

// What a fresh process makes of the project: its folder after an open and two saves. The
// process is given none of this one's sharding or filter (under a shard of its own it would
// run no test at all and leave the folder unsaved), and must say it saved.
std::map<std::string, std::string> SavedAlone(const InTurnProject& p) {
    const fs::path folder = p.copy();
    const fs::path done = MakeTempDir("turn-alone-done") / "done";
    const std::string command =
        "env -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX -u GTEST_FILTER -u GTEST_SHARD_STATUS_FILE " +
        std::string(kAloneVariable) + "='" + (folder / p.pro).string() + "' " + kDoneVariable + "='" +
        done.string() + "' '" + fs::read_symlink("/proc/self/exe").string() +
        "' --gtest_also_run_disabled_tests"
        " --gtest_filter=ProjectsInTurnTest.DISABLED_OpenedAndSavedAlone >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << p.what;
    EXPECT_TRUE(fs::exists(done)) << p.what << ": the process of its own saved nothing";
    return FolderBytes(folder);
}

TEST_F(ProjectsInTurnTest, EachProjectIsSavedAsAFreshProcessSavesItInAnyOrder) {
    const std::vector<InTurnProject> projects = Projects();
    std::vector<std::map<std::string, std::string>> alone;
    for (const InTurnProject& p : projects) alone.push_back(SavedAlone(p));
    std::vector<std::size_t> order(projects.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::vector<std::vector<std::size_t>> orders = {order, {order.rbegin(), order.rend()}};
    std::mt19937 random(20261216);
    for (int i = 0; i < 2; ++i) {
        std::shuffle(order.begin(), order.end(), random);
        orders.push_back(order);
    }
    for (const std::vector<std::size_t>& turn : orders) {
        std::string shown;
        for (std::size_t i : turn) shown += projects[i].what + "; ";
        SCOPED_TRACE(shown);
        for (std::size_t i : turn) {
            SCOPED_TRACE(projects[i].what);
            const fs::path folder = projects[i].copy();
            ASSERT_TRUE(OpenAndSave(folder / projects[i].pro, ui_)) << ui_.AllPrompts();
            const std::map<std::string, std::string> after = FolderBytes(folder);
            for (const auto& [name, bytes] : alone[i]) {
                ASSERT_TRUE(after.count(name)) << name;
                EXPECT_EQ(after.at(name), bytes) << name;
            }
            for (const auto& [name, bytes] : after) EXPECT_TRUE(alone[i].count(name)) << name;
        }
    }
}

}  // namespace
}  // namespace pelmo::test
