// Remove Area on a network with many hand comments, then a save: the message names the first
// few comments it moved and counts the rest, and every one of them is listed in a file beside
// the project, whatever their number; a file of the user's under that name is kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "files/comment_lines.h"
#include "files/section_test_util.h"
#include "files/sweep_run.h"
#include "shell/project_area.h"
#include "shell/shell_state.h"

namespace fs = std::filesystem;

namespace pelmo::test {
namespace {

constexpr const char* kListName = "TOWN moved comments.txt";
// The most comment lines the message names one by one.
constexpr std::size_t kNamed = 10;

class MovedCommentsTold : public SectionFileTest {
protected:
    // The sample as the save writes it, with a note after each of the first `notes` lines of
    // the pipes and junctions Remove Area takes (rows 2 to 5 of the town's grid).
    void Prepare(const fs::path& folder, std::size_t notes, std::vector<std::string>& put) {
        SweepProject project = SavedTownProject(folder, ui_);
        std::vector<std::pair<std::string, std::string>> places;  // file, line start
        for (int p = 5; p <= 40; ++p)
            places.emplace_back("TOWN.BAS", (p < 10 ? "P0" : "P") + std::to_string(p) + " ");
        for (int j = 6; j <= 25; ++j)
            places.emplace_back("TOWN.XY", (j < 10 ? "J0" : "J") + std::to_string(j) + " ");
        ASSERT_LE(notes, places.size());
        put.clear();
        for (std::size_t k = 0; k < notes; ++k) {
            const std::string& place = places[k].second;
            const std::string note =
                "; hand's note " + std::to_string(k + 1) + " on " + place.substr(0, place.size() - 1);
            std::string& text = project.files.at(places[k].first);
            text = InsertedAfter(text, places[k].second, note);
            ASSERT_FALSE(text.empty()) << places[k].second;
            put.push_back(note);
        }
        WriteSweepFolder(folder, project);
    }

    // Opened, the area inside the rectangle around rows 2 to 5 removed, saved: what was told.
    std::string OpenRemoveSave(const fs::path& folder) {
        OpenAsTheUser(folder, "TOWN.PRO", ui_);
        RemoveAreaInside = true;
        RemoveAreaOutside = false;
        EXPECT_TRUE(mnuRemoveAreaIn2(950, 1450, 2050, 2450));
        const std::size_t before = ui_.messages.size();
        EXPECT_TRUE(SaveProject()) << ui_.AllPrompts();
        std::string told;
        for (const std::string& m : Prompts(ui_, before)) told += m + "\n";
        return told;
    }
};

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Every number of notes, from none to every line the removal takes: the message names at
// most the first few, counts the rest and says where all are; the list holds every one.
TEST_F(MovedCommentsTold, TheMessageNamesAFewAndTheListHoldsAll) {
    SweepSettingsHooks hooks;
    const SweepFolder work;
    for (std::size_t notes = 0; notes <= 52; notes += notes < 12 ? 1 : 10) {
        SCOPED_TRACE(std::to_string(notes) + " notes");
        std::vector<std::string> put;
        Prepare(work.Path(), notes, put);
        if (HasFatalFailure()) return;
        const std::string told = OpenRemoveSave(work.Path());
        // Each note the message names is one that was put, named once.
        const std::size_t named = Count(told, "which is gone");
        EXPECT_EQ(named, std::min(notes, kNamed)) << told;
        std::size_t namedNotes = 0;
        for (const std::string& note : put) namedNotes += Count(told, "\"" + note + "\"");
        EXPECT_EQ(namedNotes, named) << told;
        const fs::path list = work.Path() / kListName;
        if (notes <= kNamed) {
            EXPECT_FALSE(fs::exists(list));
            EXPECT_EQ(told.find(kListName), std::string::npos) << told;
            continue;
        }
        // The rest counted, the list named; in it every note once, and nothing more.
        EXPECT_NE(told.find(std::to_string(notes - kNamed) + " more (" + std::to_string(notes) + " in all)"),
                  std::string::npos)
            << told;
        EXPECT_NE(told.find(kListName), std::string::npos) << told;
        const std::string listed = ReadFileBytes(list);
        EXPECT_EQ(Count(listed, "which is gone"), notes) << listed;
        for (const std::string& note : put) EXPECT_EQ(Count(listed, "\"" + note + "\""), 1u) << note;
        // The message stays short whatever the number.
        EXPECT_LE(Count(told, "\n"), kNamed + 8) << told;
    }
}

// A file of the user's under the list's name is kept under a free name, its bytes whole.
TEST_F(MovedCommentsTold, AUsersFileOfTheListsNameIsKept) {
    SweepSettingsHooks hooks;
    const SweepFolder work;
    std::vector<std::string> put;
    Prepare(work.Path(), 30, put);
    const std::string mine = "my own notes\r\n";
    WriteFileBytes(work.Path() / kListName, mine);
    const std::string told = OpenRemoveSave(work.Path());
    EXPECT_EQ(Count(ReadFileBytes(work.Path() / kListName), "which is gone"), 30u);
    bool kept = false;
    for (const auto& e : fs::directory_iterator(work.Path()))
        if (e.path().filename() != kListName && e.is_regular_file())
            kept = kept || ReadFileBytes(e.path()) == mine;
    EXPECT_TRUE(kept) << told;
    // The list the program wrote is its own: the next such save writes over it, keeping no copy.
    const std::string list = ReadFileBytes(work.Path() / kListName);
    Prepare(work.Path(), 20, put);
    WriteFileBytes(work.Path() / kListName, list);
    OpenRemoveSave(work.Path());
    EXPECT_EQ(Count(ReadFileBytes(work.Path() / kListName), "which is gone"), 20u);
    for (const auto& e : fs::directory_iterator(work.Path()))
        if (e.path().filename() != kListName && e.is_regular_file()) {
            EXPECT_EQ(Count(ReadFileBytes(e.path()), "which is gone"), 0u) << e.path();
        }
}

}  // namespace
}  // namespace pelmo::test
