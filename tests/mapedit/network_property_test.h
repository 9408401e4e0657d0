#pragma once
// Random editing sequences through every window that changes the network or its files, whose
// code stands in more than one file: the network told by names only, the fixture that opens
// the sample and draws values from the edges, and the steps each window's OK makes.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "files/project.h"
#include "mapedit/map_interaction.h"
#include "mapedit/mapedit_test_util.h"
#include "mapedit/network_editing.h"
#include "model/app_objects.h"
#include "model/fixed_string.h"
#include "platform/recording_ui.h"
#include "shell/shell_test_util.h"
#include "support/open_project.h"
#include "support/test_env.h"

namespace pelmo::network_property {

namespace fs = std::filesystem;

// The network by names only: what each node and link is, independent of the numbering.
struct NodeInfo {
    int32_t kind = 0;
    double x = 0, y = 0, z = 0;
    bool operator==(const NodeInfo&) const = default;
};
struct LinkInfo {
    int32_t kind = 0;
    std::string end1, end2;
    float diameter = 0, length = 0;
    bool operator==(const LinkInfo&) const = default;
};
struct Account {
    std::map<std::string, NodeInfo> nodes;
    std::map<std::string, LinkInfo> links;
    bool operator==(const Account&) const = default;
};

// A name without the blanks around it (and whatever follows a NUL byte).
std::string Clean(const std::string& s);
// The model's network by names.
Account AccountOfModel();
// The model and the windows' values as text, what the files do not tell apart written alike.
std::string Snapshot();
// The first line where two texts differ, for a short failure message.
std::string FirstDifference(const std::string& a, const std::string& b);

class NetworkPropertyTest : public test::ShellTest {
protected:
    using Rng = std::mt19937;

    void SetUp() override {
        ShellTest::SetUp();
        MapEditHooksOf() = MapEditHooks();
        ResetMapInteraction();
        RegisterNetworkEditHandlers([this] { return &edit_; });
        // Two elements at one place: the first of the choice list is taken.
        MapEditHooksOf().chooseElement = [](const std::vector<std::string>& choices, int32_t) {
            return choices.front();
        };
        view_.controller = &edit_;
        view_.view.view = {-1E6, 1E6, -1E6, 1E6};
    }
    void TearDown() override {
        MapEditHooksOf() = MapEditHooks();
        ResetMapInteraction();
        ShellTest::TearDown();
    }

    void Open() {
        ClearModel();
        ASSERT_TRUE(OpenProjectFile((dir_ / project_).string())) << ui_.AllPrompts();
        AppObject().Name = "Pelmo";
    }
    // The section files and the project file as saved.
    std::map<std::string, std::string> SavedFiles() const {
        std::map<std::string, std::string> files;
        const std::string stem = fs::path(project_).stem().string();
        for (const auto& e : fs::directory_iterator(dir_))
            if (e.path().stem() == stem && e.path().extension() != ".ini" && e.path().extension() != ".log")
                files[e.path().filename().string()] = test::ReadFileBytes(e.path());
        return files;
    }

    int32_t Pick(int32_t from, int32_t to) { return std::uniform_int_distribution<int32_t>(from, to)(rng_); }
    bool Chance(int32_t percent) { return Pick(1, 100) <= percent; }
    template <class T>
    const T& OneOf(const std::vector<T>& items) {
        return items[std::size_t(Pick(0, int32_t(items.size()) - 1))];
    }

    // A number box's text from the edges: zero, the limits of the fields, blanks, grouping,
    // text that is no number, and ordinary values in either notation.
    std::string EdgeNumber();
    // A name from the edges: blanks, separators, a full stop, lengths 15 to 17, "$$", a head,
    // letters of the code page beyond ASCII, and ordinary new names.
    std::string EdgeName();

    // A text drawn from the files' own words and marks: a head as a reader knows it or as a
    // writer writes it, the end mark, a keyword of a line, alone or with text around it, in
    // either case.
    std::string FileWordText();
    // A name typed into a window: the edges, or one of the files' own words.
    std::string TypedName() { return Chance(25) ? FileWordText() : EdgeName(); }
    // A comment typed into a window: ordinary, or one of the files' own words.
    std::string TypedComment() {
        return Chance(50) ? TrimBlanks(FileWordText()) : "note " + std::to_string(Pick(1, 99));
    }

    // ---- Steps (network_property_steps.cpp)

    void EditNode(Account& expected);
    void AddNode(Account& expected);
    void EditLink(Account& expected);
    void AddLink(Account& expected);
    void DataOverview(Account& expected);
    void Polylines();
    // The toolkit's split of the pipe clicked, the names asked for from the edges, one of
    // them holding a letter the code page has not (typed as UTF-8: refused, asked again).
    void ToolkitSplit(Account& expected);
    // The toolkit's move: a pipe picked as reference, then a pipe that meets it.
    void ToolkitMove(Account& expected);
    // A model text of elements like those of the network, renamed, with values from the
    // edges (the text's own notation, a point, and the other), pasted.
    void PasteModel(Account& expected);
    // A number typed or pasted into a window: the edges above, values their fields keep as 0
    // (1E-46, 46 decimals) and the other notation's mark.
    std::string WindowNumber();
    // What a number cell of `decimals` decimals within +-limit shows after `typed`: the number
    // as the grid writes it, or the cell's text as it was when the grid refuses it.
    static std::string GridCell(const std::string& typed, const std::string& was, double limit,
                                int32_t decimals);
    // Tools > Options, the calculation and default pages: a refusal says why and sets
    // nothing; what is taken is the Single of what was typed.
    void Options();
    // Edit > Controls: rules of every form, their numbers from the edges in either notation.
    // OK takes them all or none; a rule taken keeps the numbers typed.
    void Controls();
    // Edit > Demand Patterns: a grid as filled, cells typed as the grid takes them (numbers
    // within its limits, shown with its decimals), rows added and cut short. A refusal
    // changes nothing; a pattern taken is as long as its row, its values as shown.
    void Patterns();
    // Edit > Curves: a curve's rows typed as the points grid takes them, one to none; OK
    // refuses a curve the library's reader would refuse, and then nothing is stored.
    void Curves();
    // File > Project Summary: up to nine lines, drawn from the files' words, 79 to 81
    // characters long, or ordinary. OK takes them all or, with the line and why, none.
    void Summary();
    // Edit > Water Quality > Options: an analysis chosen; for a chemical, its name and comments
    // drawn from the files' words or the edges. A name the file would read as another analysis
    // is refused and nothing is stored.
    void WaterQuality();
    // The legend editor's OK: a box that holds no class limit is given back with the reason
    // and nothing is stored; limits taken are the Singles typed.
    void Legend();

    // ---- The sequence

    // `steps` random steps, a save and a reopen after every `saveEvery` and at the end.
    void RunSteps(uint32_t seed, int32_t steps, int32_t saveEvery);
    // File > Save, the project opened again: no word, the model read back equals the one
    // saved, and a second save writes the same bytes.
    void SaveAndReopen();
    // Grows the sample: reservoirs with pumps, valves, parallel pipes, isolated nodes.
    void GrowNetwork();

    ScopedRecordingUi ui_;
    test::RecordingMapView view_;
    MapEditController edit_{view_};
    fs::path dir_;
    std::string project_ = "TOWN.PRO";
    Rng rng_;
    int32_t fresh_ = 0;
    int saves_ = 0;
    std::string steps_;  // the steps since the last save, for a failure's message
    std::map<std::string, int> opsRun_;
};

}  // namespace pelmo::network_property
