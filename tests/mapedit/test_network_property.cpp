// Random networks and random editing sequences: the sample project, opened by its own open
// operation, grown with reservoirs, pumps, valves, parallel pipes and isolated nodes, then
// edited at random by the map's remove, move and split operations. After every step the
// model must be consistent and must hold exactly what an independent account by names says
// it should; after the sequence, a save and a reopen must give the same model and a second
// save the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "calc/results_engine_util.h"
#include "files/project.h"
#include "mapedit/mapedit_test_util.h"
#include "mapedit/network_editing.h"
#include "model/app_objects.h"
#include "model/consistency.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "model/network_delete.h"
#include "model/network_edit.h"
#include "shell/shell_state.h"
#include "snapshots.h"
#include "support/test_env.h"

namespace fs = std::filesystem;

namespace pelmo {
namespace {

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

std::string Clean(const std::string& s) {
    return CleanString(s, false);
}

Account AccountOfModel() {
    Account a;
    for (int32_t i = 1; i <= NodeCount; ++i)
        a.nodes[Clean(NodeNames(i))] = {NodeKinds(i), NodeX(i), NodeY(i), NodeZ(i)};
    for (int32_t l = 1; l <= LinkCount; ++l) {
        const int32_t n1 = LinkNode1(l), n2 = LinkNode2(l);
        a.links[Clean(LinkNames(l))] = {LinkKinds(l), n1 >= 1 && n1 <= NodeCount ? Clean(NodeNames(n1)) : "?",
                                        n2 >= 1 && n2 <= NodeCount ? Clean(NodeNames(n2)) : "?",
                                        LinkDiameters(l), LinkLengths(l)};
    }
    return a;
}

std::string Describe(const Account& a) {
    std::ostringstream s;
    for (const auto& [n, i] : a.nodes) s << "node " << n << " " << i.kind << " " << i.x << " " << i.y << "\n";
    for (const auto& [n, i] : a.links)
        s << "link " << n << " " << i.kind << " " << i.end1 << "-" << i.end2 << " " << i.length << "\n";
    return s.str();
}

// What removing a set of links and then every node they leave without links (among
// `candidates`) does to the account.
void RemoveLinksAndLeftNodes(Account& a, const std::set<std::string>& links,
                             std::vector<std::string> candidates) {
    for (const std::string& l : links) a.links.erase(l);
    for (const std::string& n : candidates) {
        const bool used = std::any_of(a.links.begin(), a.links.end(), [&n](const auto& e) {
            return e.second.end1 == n || e.second.end2 == n;
        });
        if (!used) a.nodes.erase(n);
    }
}

std::string Problems() {
    std::string all;
    for (const std::string& p : CheckModelConsistency({true, true})) all += p + "\n";
    return all;
}

std::string Snapshot() {
    std::string s = fuzz::NetworkSnapshot() + fuzz::ControlSnapshot() + fuzz::QualitySnapshot() +
                    fuzz::ReliabilitySnapshot();
    // An open link (a new pipe) and one whose file gave no initial status are written alike.
    const std::string open = "status|3|", none = "status|0|";
    for (std::size_t at = s.find(open); at != std::string::npos; at = s.find(open, at))
        s.replace(at, open.size(), none);
    return s;
}

class NetworkPropertyTest : public test::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        MapEditHooksOf() = MapEditHooks();
        ResetMapInteraction();
        RegisterNetworkEditHandlers([this] { return &edit_; });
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
        ASSERT_TRUE(OpenProjectFile((dir_ / "TOWN.PRO").string())) << ui_.AllPrompts();
    }
    // The section files and the project file as saved.
    std::map<std::string, std::string> SavedFiles() const {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::directory_iterator(dir_))
            if (e.path().stem() == "TOWN" && e.path().extension() != ".ini")
                files[e.path().filename().string()] = test::ReadFileBytes(e.path());
        return files;
    }
    // The first line where two texts differ, for a short failure message.
    static std::string FirstDifference(const std::string& a, const std::string& b) {
        std::istringstream sa(a), sb(b);
        std::string la, lb;
        for (int line = 1;; ++line) {
            const bool ea = !std::getline(sa, la), eb = !std::getline(sb, lb);
            if (ea && eb) return "";
            if (ea != eb || la != lb)
                return "line " + std::to_string(line) + ": \"" + la + "\" / \"" + lb + "\"";
        }
    }

    ScopedRecordingUi ui_;
    test::RecordingMapView view_;
    MapEditController edit_{view_};
    fs::path dir_;
};

TEST_F(NetworkPropertyTest, RandomEditingKeepsTheModelWholeAndSavesWhatItHolds) {
    int steps = 0;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        auto pick = [&rng](int32_t from, int32_t to) {
            return std::uniform_int_distribution<int32_t>(from, to)(rng);
        };
        dir_ = test::CopySample("property");
        ui_.Clear();
        ASSERT_NO_FATAL_FAILURE(Open());
        AppObject().Name = "Pelmo";

        // Grow the sample: reservoirs with pumps, valves, parallel pipes, isolated nodes.
        const int32_t junctions = JunctionCount;
        auto junction = [&] { return NodeNames(pick(1, junctions)); };
        for (int32_t r = 1; r <= pick(1, 3); ++r) {
            const std::string name = "RZ" + std::to_string(r);
            AddTankRecord(kTankFixedHead, name, pick(0, 2000), pick(0, 2000), pick(0, 30), 5, 10, 0, 0, 0, 0,
                          "new");
            BuildNodeIndex();
            AddLinkRecord(kLinkPump, false, "PZ" + std::to_string(r), name, junction(), 0, 0, 0, 0, 1,
                          kStatusOpen, 0, "");
            if (pick(0, 1))
                AddLinkRecord(kLinkPipe, false, "PRZ" + std::to_string(r), junction(), name, 150, 80, 0.1f, 0,
                              0, kStatusOpen, 0, "");
        }
        for (int32_t i = 1; i <= pick(0, 3); ++i)
            AddNodeRecord("ISO" + std::to_string(i), pick(0, 2000), pick(0, 2000), 3);
        BuildNodeIndex();
        for (int32_t v = 1; v <= pick(1, 3); ++v) {
            const std::string a = junction(), b = junction();
            if (a != b)
                AddLinkRecord(int16_t(pick(kLinkPRV, kLinkTCV)), false, "VZ" + std::to_string(v), a, b, 100,
                              0, 0, 0.2f, 0, kStatusOpen, 10, "");
        }
        for (int32_t p = 1; p <= pick(1, 4); ++p) {
            const int32_t l = pick(1, LinkCount);
            // Copies: the link arrays move while a link is added.
            const std::string a = LinkNode1Names(l), b = LinkNode2Names(l);
            AddLinkRecord(kLinkPipe, pick(0, 1) == 1, "PAR" + std::to_string(p), a, b, 90, 40, 0.1f, 0, 0,
                          kStatusOpen, 0, "");
        }
        BuildLinkIndex();
        ASSERT_EQ(Problems(), "");

        int32_t splits = 0;
        for (int step = 0; step < 30 && NodeCount > 0; ++step, ++steps) {
            Account expected = AccountOfModel();
            std::string what;
            const int op = pick(0, 4);
            if (op == 0) {  // remove a node, its links and the neighbours left alone
                const int32_t n = pick(1, NodeCount);
                const std::string name = Clean(NodeNames(n));
                what = "remove node " + name;
                std::set<std::string> links;
                std::vector<std::string> neighbours;
                for (const auto& [l, info] : expected.links)
                    if (info.end1 == name || info.end2 == name) {
                        links.insert(l);
                        neighbours.push_back(info.end1 == name ? info.end2 : info.end1);
                    }
                neighbours.push_back(name);
                RemoveLinksAndLeftNodes(expected, links, neighbours);
                expected.nodes.erase(name);
                edit_.RemoveNode(n);
            } else if (op == 1 && LinkCount > 0) {  // remove a link and the ends left alone
                const int32_t l = pick(1, LinkCount);
                const std::string name = Clean(LinkNames(l));
                what = "remove link " + name;
                const LinkInfo info = expected.links[name];
                RemoveLinksAndLeftNodes(expected, {name}, {info.end1, info.end2});
                HighlightLinkIndex = l;
                edit_.RemoveLink(l);
            } else if (op == 2 && LinkCount > 0) {  // a link alone, its nodes stay
                const int32_t l = pick(1, LinkCount);
                what = "delete link " + Clean(LinkNames(l));
                expected.links.erase(Clean(LinkNames(l)));
                DeleteLinkFromArrays(l);
            } else if (op == 3) {  // move a node with the map's two clicks
                const int32_t n = pick(1, NodeCount);
                const float x = float(pick(-500, 2500)), y = float(pick(-500, 2500));
                what = "move " + Clean(NodeNames(n));
                expected.nodes[Clean(NodeNames(n))].x = x;
                expected.nodes[Clean(NodeNames(n))].y = y;
                MoveNodeMode = true;
                edit_.MoveNode(n);
                edit_.Map_MouseDown(kLeftButton, 0, x, y);
            } else {  // split a pipe
                std::vector<int32_t> pipes;
                for (int32_t l = 1; l <= LinkCount; ++l)
                    if (SplitLinkRefusal(l).empty()) pipes.push_back(l);
                if (pipes.empty()) continue;
                const int32_t l = pipes[std::size_t(pick(0, int32_t(pipes.size()) - 1))];
                const std::string name = Clean(LinkNames(l));
                const std::string node = "SN" + std::to_string(++splits),
                                  link = "SL" + std::to_string(splits);
                what = "split " + name;
                LinkInfo& p = expected.links[name];
                const NodeInfo& a = expected.nodes[p.end1];
                const NodeInfo& b = expected.nodes[p.end2];
                expected.nodes[node] = {kNodeJunction, double(float((a.x + b.x) / 2)),
                                        double(float((a.y + b.y) / 2)), double(float((a.z + b.z) / 2))};
                expected.links[link] = {kLinkPipe, node, p.end2, p.diameter, p.length / 2};
                p.end2 = node;
                p.length /= 2;
                ASSERT_EQ(SplitNameRefusal(node, true), "");
                SplitPipeAt(l, node, link);
            }
            ASSERT_EQ(Problems(), "") << what;
            const Account actual = AccountOfModel();
            ASSERT_TRUE(actual == expected) << what << "\nexpected:\n"
                                            << Describe(expected) << "actual:\n"
                                            << Describe(actual);
        }
        // Every message was a question of the removals, answered Yes.
        for (const auto& m : ui_.messages)
            EXPECT_TRUE(m.prompt.rfind("Remove ", 0) == 0 ||
                        m.prompt == "Do you want to modify the control file?")
                << m.prompt;
        ui_.Clear();

        ASSERT_TRUE(SaveProject()) << ui_.AllPrompts();
        // The reliability selection may name a section the edits left without closable pipes.
        for (const auto& m : ui_.messages)
            EXPECT_EQ(m.prompt.rfind("The section containing the following pipe can not be isolated", 0), 0u)
                << m.prompt;
        ui_.Clear();
        const std::map<std::string, std::string> saved = SavedFiles();
        const std::string before = Snapshot();
        const Account held = AccountOfModel();
        ASSERT_NO_FATAL_FAILURE(Open());
        EXPECT_TRUE(ui_.messages.empty()) << ui_.AllPrompts();
        EXPECT_EQ(FirstDifference(Snapshot(), before), "");
        EXPECT_EQ(Problems(), "");
        // Coordinates and values as the files keep them.
        const Account reread = AccountOfModel();
        ASSERT_EQ(reread.nodes.size(), held.nodes.size());
        for (const auto& [name, info] : held.nodes) {
            EXPECT_NEAR(reread.nodes.at(name).x, info.x, 1e-3 * (1 + std::fabs(info.x))) << name;
            EXPECT_NEAR(reread.nodes.at(name).y, info.y, 1e-3 * (1 + std::fabs(info.y))) << name;
        }
        for (const auto& [name, info] : held.links) EXPECT_EQ(reread.links.at(name).end2, info.end2) << name;
        ASSERT_TRUE(SaveProject());
        const std::map<std::string, std::string> again = SavedFiles();
        ASSERT_EQ(again.size(), saved.size());
        for (const auto& [name, bytes] : saved) EXPECT_EQ(FirstDifference(again.at(name), bytes), "") << name;
    }
    EXPECT_GT(steps, 200);
}

}  // namespace
}  // namespace pelmo
