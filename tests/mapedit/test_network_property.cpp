// Random networks and random editing sequences through every window that changes the
// network or its files, each by the work its OK does: the map's remove, move and split, the
// node and link editors (edits, renames, kind changes, new elements), the data overview's
// cell edits and adjustments, the polylines editor, the pipe toolkit, the model-text paste,
// the calculation and default pages of Tools > Options, the control rules, the pattern and
// curve editors and the legend editor, with values drawn from the edges (0, limits, blanks,
// separators, numbers in both notations, 39 nines, names the files cannot hold). After every
// step the model is consistent, holds only values the readers and the engine take, and what
// an account by names says of the steps that keep one; a window's refusal says why and
// changes nothing; what a window takes is what was typed. Names, comments, the project's
// description and the chemical's name are also drawn from the files' own words and marks
// (every file's heads, the end mark, the keywords of its lines), typed into the windows
// that take them. After every save the project reopens without a word, the model read back
// equals the one saved (its decimals too), and a second save gives the same bytes; a save
// the read-back refuses fails the test, since a window let a text through that a file
// gives back as other data.
//
// An operation is one entry of the table in RunSteps; a new window that changes the network
// adds its entry there, and its step beside the others in network_property_steps.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "calc/results_engine_util.h"
#include "editors/node_edit.h"
#include "editors/window_values.h"
#include "files/con_file.h"
#include "files/project.h"
#include "mapedit/network_editing.h"
#include "mapedit/network_property_test.h"
#include "model/app_objects.h"
#include "model/consistency.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/model_test_util.h"
#include "model/name_index.h"
#include "model/network_delete.h"
#include "model/network_edit.h"
#include "model/value_limits.h"
#include "platform/text1252.h"
#include "shell/project_area.h"
#include "shell/shell_state.h"
#include "snapshots.h"
#include "support/test_env.h"
#include "tables/data_overview.h"

namespace pelmo::network_property {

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

std::string Snapshot() {
    std::string s = fuzz::NetworkSnapshot() + fuzz::ControlSnapshot() + fuzz::QualitySnapshot() +
                    fuzz::ReliabilitySnapshot() + fuzz::ContourSnapshot() + fuzz::PatternSnapshot() +
                    fuzz::LibrarySnapshot() + test::WindowValues();
    // A junction without categories keeps the values of its first one unused (the editor
    // keeps unused categories); only its comment is in the files.
    for (int32_t n = 1; n <= JunctionCount; ++n) {
        if (NodeDemandCounts(n) != 0) continue;
        const std::string head = "node|" + Clean(NodeNames(n)) + "|0|0|";
        const std::size_t at = s.find(head);
        if (at == std::string::npos) continue;
        const std::size_t line = s.find('\n', at) + 1, end = s.find('\n', line);
        const std::size_t comment = s.rfind('|', s.rfind('|', end - 1) - 1);
        if (s.compare(line, 8, " demand|") == 0 && comment > line)
            s.replace(line, comment - line, " demand|0|0|0|0|0");
    }
    // An open link (a new pipe) and one whose file gave no initial status are written alike.
    const std::string open = "status|3|", none = "status|0|";
    for (std::size_t at = s.find(open); at != std::string::npos; at = s.find(open, at))
        s.replace(at, open.size(), none);
    return s;
}

// The first line where two texts differ, for a short failure message.
std::string FirstDifference(const std::string& a, const std::string& b) {
    std::istringstream sa(a), sb(b);
    std::string la, lb;
    for (int line = 1;; ++line) {
        const bool ea = !std::getline(sa, la), eb = !std::getline(sb, lb);
        if (ea && eb) return "";
        if (ea != eb || la != lb) return "line " + std::to_string(line) + ": \"" + la + "\" / \"" + lb + "\"";
    }
}

namespace {

std::string Describe(const Account& a) {
    std::ostringstream s;
    s.precision(17);
    for (const auto& [n, i] : a.nodes)
        s << "node " << n << " " << i.kind << " " << i.x << " " << i.y << " " << i.z << "\n";
    for (const auto& [n, i] : a.links)
        s << "link " << n << " " << i.kind << " " << i.end1 << "-" << i.end2 << " " << i.diameter << " "
          << i.length << "\n";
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

// A name the section files give back as it is: one word of at most 16 characters as their
// readers split it, no section head, not passed over as "$$", no byte of another encoding.
bool KeptByTheFiles(const std::string& name) {
    VArray<std::string> words;
    int32_t count = 0;
    std::string comment;
    SplitLine(name, words, count, comment, false);
    return !name.empty() && name.size() <= 16 && count == 1 && words(1) == name && comment.empty() &&
           name.find('[') == std::string::npos && name.rfind("$$", 0) != 0 &&
           FirstNonCp1252Byte(name).empty() && std::none_of(name.begin(), name.end(), [](char c) {
               return static_cast<unsigned char>(c) < 0x20;
           });
}

// Every value the model holds is one the readers read back and the engine takes: what the
// windows refuse never gets in.
std::string OutsideLimits() {
    std::ostringstream s;
    auto check = [&s](ValueField field, double v, const std::string& what) {
        if (!WithinRange(field, v)) s << what << " = " << v << "\n";
    };
    for (int32_t i = 1; i <= NodeCount; ++i) {
        const std::string name = Clean(NodeNames(i));
        if (!KeptByTheFiles(name)) s << "node name \"" << name << "\"\n";
        check(ValueField::kCoordinate, NodeX(i), name + " x");
        check(ValueField::kCoordinate, NodeY(i), name + " y");
        check(ValueField::kGroundLevel, NodeZ(i), name + " ground level");
        for (int32_t c = 1; i <= JunctionCount && c <= NodeDemandCounts(i); ++c) {
            const NodeDemand& d = NodeDemands(c, i);
            check(ValueField::kDemand, d.AvgDemand, name + " demand");
            for (const auto* p :
                 {&d.HourPattern, &d.DayPattern, &d.LeakPattern, &d.CorrPattern, &d.GrowthPattern}) {
                const std::string t = p->Trimmed();
                if (t.size() > 3 || t.find_first_not_of("0123456789") != std::string::npos)
                    s << name << " pattern \"" << t << "\"\n";
            }
        }
    }
    for (int32_t t = 1; t <= TankCount && t <= Tanks.UBound(); ++t) {
        const TankRecord& r = Tanks(t);
        if (r.TankType != kTankCylindrical) continue;
        check(ValueField::kTankDiameter, r.Diameter, r.NodeName.Trimmed() + " diameter");
        if (r.MaxLevel < r.MinLevel) s << r.NodeName.Trimmed() << " maximum below minimum\n";
    }
    for (int32_t l = 1; l <= LinkCount; ++l) {
        const std::string name = Clean(LinkNames(l));
        if (!KeptByTheFiles(name)) s << "link name \"" << name << "\"\n";
        const int32_t k = LinkKinds(l);
        if (IsPipeKind(k)) {
            check(ValueField::kPipeDiameter, LinkDiameters(l), name + " diameter");
            check(ValueField::kPipeLength, LinkLengths(l), name + " length");
            check(ValueField::kPipeRoughness, LinkRoughness(l), name + " roughness");
            check(ValueField::kLocalLoss, LinkLocalLosses(l), name + " local loss");
        } else if (k == kLinkPump || k == kLinkHydrant) {
            if (LinkCurveNumbers(l) == 0) s << name << " without a curve\n";
        } else {
            check(ValueField::kValveDiameter, LinkDiameters(l), name + " diameter");
            check(ValueField::kLocalLoss, LinkLocalLosses(l), name + " local loss");
        }
    }
    for (int32_t k = 1; !ContourLines.Empty() && k <= ContourLines.UBound(); ++k)
        if (!ConLabelRefusal(ContourLines(k).Label).empty())
            s << "polyline label \"" << ContourLines(k).Label << "\"\n";
    return s.str();
}

}  // namespace

void NetworkPropertyTest::RunSteps(uint32_t seed, int32_t steps, int32_t saveEvery) {
    rng_.seed(seed);
    Account expected = AccountOfModel();
    int32_t splits = 0;
    struct Operation {
        const char* name;
        int weight;
        std::function<void(Account&, std::string&)> run;
    };
    // The map's removals, moves and splits keep the account by names; the windows' steps
    // are checked by the model's own invariants and take the account from the model.
    const std::vector<Operation> operations = {
        {"remove node", 2,
         [&](Account& e, std::string& what) {
             const int32_t n = Pick(1, NodeCount);
             const std::string name = Clean(NodeNames(n));
             what += " " + name;
             std::set<std::string> links;
             std::vector<std::string> neighbours;
             for (const auto& [l, info] : e.links)
                 if (info.end1 == name || info.end2 == name) {
                     links.insert(l);
                     neighbours.push_back(info.end1 == name ? info.end2 : info.end1);
                 }
             neighbours.push_back(name);
             RemoveLinksAndLeftNodes(e, links, neighbours);
             e.nodes.erase(name);
             edit_.RemoveNode(n);
         }},
        {"remove link", 2,
         [&](Account& e, std::string& what) {
             const int32_t l = Pick(1, LinkCount);
             const std::string name = Clean(LinkNames(l));
             what += " " + name;
             const LinkInfo info = e.links[name];
             RemoveLinksAndLeftNodes(e, {name}, {info.end1, info.end2});
             HighlightLinkIndex = l;
             edit_.RemoveLink(l);
         }},
        {"delete link", 1,
         [&](Account& e, std::string& what) {
             const int32_t l = Pick(1, LinkCount);
             what += " " + Clean(LinkNames(l));
             e.links.erase(Clean(LinkNames(l)));
             DeleteNetworkElements({l}, {});
         }},
        {"move node", 2,
         [&](Account& e, std::string& what) {
             const int32_t n = Pick(1, NodeCount);
             const float x = float(Pick(-500, 2500)), y = float(Pick(-500, 2500));
             what += " " + Clean(NodeNames(n));
             e.nodes[Clean(NodeNames(n))].x = x;
             e.nodes[Clean(NodeNames(n))].y = y;
             MoveNodeMode = true;
             edit_.MoveNode(n);
             edit_.Map_MouseDown(kLeftButton, 0, x, y);
         }},
        {"split pipe", 2,
         [&](Account& e, std::string& what) {
             std::vector<int32_t> pipes;
             for (int32_t l = 1; l <= LinkCount; ++l)
                 if (SplitLinkRefusal(l).empty()) pipes.push_back(l);
             if (pipes.empty()) return;
             const int32_t l = OneOf(pipes);
             const std::string name = Clean(LinkNames(l));
             const std::string node = "SN" + std::to_string(++splits), link = "SL" + std::to_string(splits);
             what += " " + name;
             LinkInfo& p = e.links[name];
             const NodeInfo& a = e.nodes[p.end1];
             const NodeInfo& b = e.nodes[p.end2];
             const NodeInfo added{kNodeJunction, double(float((a.x + b.x) / 2)),
                                  double(float((a.y + b.y) / 2)), double(float((a.z + b.z) / 2))};
             e.nodes[node] = added;
             e.links[link] = {kLinkPipe, node, p.end2, p.diameter, p.length / 2};
             p.end2 = node;
             p.length /= 2;
             ASSERT_EQ(SplitNameRefusal(node, true), "");
             SplitPipeAt(l, node, link);
         }},
        {"node editor", 4, [&](Account& e, std::string&) { EditNode(e); }},
        {"new node", 2, [&](Account& e, std::string&) { AddNode(e); }},
        {"link editor", 4, [&](Account& e, std::string&) { EditLink(e); }},
        {"new link", 2, [&](Account& e, std::string&) { AddLink(e); }},
        {"data overview", 3, [&](Account& e, std::string&) { DataOverview(e); }},
        {"polylines", 2, [&](Account&, std::string&) { Polylines(); }},
        {"toolkit split", 1, [&](Account& e, std::string&) { ToolkitSplit(e); }},
        {"toolkit move", 1, [&](Account& e, std::string&) { ToolkitMove(e); }},
        {"model-text paste", 2, [&](Account& e, std::string&) { PasteModel(e); }},
        {"options", 1, [&](Account&, std::string&) { Options(); }},
        {"controls", 2, [&](Account&, std::string&) { Controls(); }},
        {"patterns", 2, [&](Account&, std::string&) { Patterns(); }},
        {"curves", 2, [&](Account&, std::string&) { Curves(); }},
        {"legend", 1, [&](Account&, std::string&) { Legend(); }},
        {"summary", 2, [&](Account&, std::string&) { Summary(); }},
        {"water quality", 2, [&](Account&, std::string&) { WaterQuality(); }},
    };
    int total = 0;
    for (const Operation& o : operations) total += o.weight;
    for (int32_t step = 1; step <= steps && NodeCount > 1 && LinkCount > 1; ++step) {
        int chosen = Pick(1, total);
        const Operation* op = &operations.front();
        for (const Operation& o : operations)
            if ((chosen -= o.weight) <= 0) {
                op = &o;
                break;
            }
        std::string what = op->name;
        op->run(expected, what);
        steps_ += "  " + what + "\n";
        ++opsRun_[op->name];
        ASSERT_EQ(Problems(), "") << what;
        ASSERT_EQ(OutsideLimits(), "") << what;
        const Account actual = AccountOfModel();
        ASSERT_TRUE(actual == expected) << what << "\nexpected:\n"
                                        << Describe(expected) << "actual:\n"
                                        << Describe(actual);
        if (step % saveEvery == 0 || step == steps) {
            ASSERT_NO_FATAL_FAILURE(SaveAndReopen());
            expected = AccountOfModel();
        }
    }
}

void NetworkPropertyTest::SaveAndReopen() {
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
    // The one word the open may say: a curve or pattern the windows let the network name
    // that its file lacks.
    std::erase_if(ui_.messages, [](const auto& m) { return m.prompt.find(Str(1879)) != std::string::npos; });
    ASSERT_TRUE(ui_.messages.empty()) << ui_.AllPrompts() << "\nafter\n" << steps_;
    ASSERT_EQ(FirstDifference(Snapshot(), before), "") << "after\n" << steps_;
    ASSERT_EQ(Problems(), "");
    // Coordinates and values as the files keep them.
    const Account reread = AccountOfModel();
    ASSERT_EQ(reread.nodes.size(), held.nodes.size());
    for (const auto& [name, info] : held.nodes) {
        EXPECT_NEAR(reread.nodes.at(name).x, info.x, 1e-3 * (1 + std::fabs(info.x))) << name;
        EXPECT_NEAR(reread.nodes.at(name).y, info.y, 1e-3 * (1 + std::fabs(info.y))) << name;
    }
    for (const auto& [name, info] : held.links) EXPECT_EQ(reread.links.at(name).end2, info.end2) << name;
    ASSERT_TRUE(SaveProject()) << ui_.AllPrompts();
    const std::map<std::string, std::string> again = SavedFiles();
    ASSERT_EQ(again.size(), saved.size());
    for (const auto& [name, bytes] : saved)
        EXPECT_EQ(FirstDifference(again.at(name), bytes), "") << name << " after\n" << steps_;
    ++saves_;
    steps_.clear();
    ui_.Clear();
}

void NetworkPropertyTest::GrowNetwork() {
    const int32_t junctions = JunctionCount;
    auto junction = [&] { return NodeNames(Pick(1, junctions)); };
    for (int32_t r = 1; r <= Pick(1, 3); ++r) {
        const std::string name = "RZ" + std::to_string(r);
        AddTankRecord(kTankFixedHead, name, Pick(0, 2000), Pick(0, 2000), Pick(0, 30), 5, 10, 0, 0, 0, 0,
                      "new");
        BuildNodeIndex();
        AddLinkRecord(kLinkPump, false, "PZ" + std::to_string(r), name, junction(), 0, 0, 0, 0, 1,
                      kStatusOpen, 0, "");
        if (Chance(50))
            AddLinkRecord(kLinkPipe, false, "PRZ" + std::to_string(r), junction(), name, 150, 80, 0.1f, 0, 0,
                          kStatusOpen, 0, "");
    }
    for (int32_t i = 1; i <= Pick(0, 3); ++i)
        AddNodeRecord("ISO" + std::to_string(i), Pick(0, 2000), Pick(0, 2000), 3);
    BuildNodeIndex();
    for (int32_t v = 1; v <= Pick(1, 3); ++v) {
        const std::string a = junction(), b = junction();
        if (a != b)
            AddLinkRecord(int16_t(Pick(kLinkPRV, kLinkTCV)), false, "VZ" + std::to_string(v), a, b, 100, 0, 0,
                          0.2f, 0, kStatusOpen, 10, "");
    }
    for (int32_t p = 1; p <= Pick(1, 4); ++p) {
        const int32_t l = Pick(1, LinkCount);
        // Copies: the link arrays move while a link is added.
        const std::string a = LinkNode1Names(l), b = LinkNode2Names(l);
        AddLinkRecord(kLinkPipe, Chance(50), "PAR" + std::to_string(p), a, b, 90, 40, 0.1f, 0, 0, kStatusOpen,
                      0, "");
    }
    BuildLinkIndex();
    // As every window that adds a link does: the sections saved are those of this network.
    RefreshSupplySections();
}

namespace {

TEST_F(NetworkPropertyTest, RandomEditingThroughEveryWindowKeepsTheModelWholeAndSavesWhatItHolds) {
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // Both notations: the windows read every number the one way under either.
        test::ScopedRegional regional(seed % 2 ? test::PointSymbols() : test::CommaSymbols());
        dir_ = test::CopySample("property");
        ui_.Clear();
        ASSERT_NO_FATAL_FAILURE(Open());
        rng_.seed(seed * 7919);
        GrowNetwork();
        ASSERT_EQ(Problems(), "");
        ASSERT_NO_FATAL_FAILURE(RunSteps(seed, 40, 10));
    }
    // Every kind of step ran, and the sequences saved and reopened often.
    for (const char* op : {"node editor", "new node", "link editor", "new link", "data overview", "polylines",
                           "toolkit split", "toolkit move", "model-text paste", "remove node", "split pipe",
                           "options", "controls", "patterns", "curves", "legend", "summary", "water quality"})
        EXPECT_GT(opsRun_[op], 3) << op;
    EXPECT_GE(saves_, 48);
}

// One sequence on BWSN_Network_2 (12,523 nodes): the same steps on a network of the size a
// utility keeps, three saves and reopens.
TEST_F(NetworkPropertyTest, RandomEditingOnALargeNetworkSavesWhatItHolds) {
    const fs::path from = test::NetworksDir() / "BWSN_Network_2";
    if (!fs::exists(from / "BWSN2.PRO")) PELMO_SHARED_MISSING("BWSN_Network_2/BWSN2.PRO");
    const auto start = std::chrono::steady_clock::now();
    dir_ = test::CopyFolder(from, "property-bwsn2");
    project_ = "BWSN2.PRO";
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(RunSteps(2024, 24, 8));
    EXPECT_EQ(saves_, 3);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 50 * test::kBuildSlowdown);
}

// Edit > Remove Area at random, by a node selection or a rectangle, inside or outside: each
// removal is made whole, through the removal every other path uses, or refused whole when
// the program could not open the network again (fewer than two nodes, or nodes without a
// pipe) or the engine could not calculate (no reservoir or tank left). After each the model
// is consistent and holds what an account by names says; the saved project reopens without
// a word to the same model, and saves again to the same bytes.
TEST_F(NetworkPropertyTest, RandomAreaRemovalsAreMadeWholeOrRefusedWhole) {
    int made = 0, refused = 0;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        auto pick = [&rng](int32_t from, int32_t to) {
            return std::uniform_int_distribution<int32_t>(from, to)(rng);
        };
        dir_ = test::CopySample("area");
        ui_.Clear();
        ASSERT_NO_FATAL_FAILURE(Open());
        AppObject().Name = "Pelmo";
        for (int step = 0; step < 4; ++step) {
            const Account before = AccountOfModel();
            const bool inside = pick(0, 1) == 1, bySelection = pick(0, 1) == 1;
            std::set<std::string> selected;
            double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
            if (bySelection) {
                SelectedNodes = KeyedCollection<std::string>();
                for (int32_t k = pick(0, NodeCount); k > 0; --k) {
                    const std::string name = Clean(NodeNames(pick(1, NodeCount)));
                    if (selected.insert(name).second) SelectedNodes.Add(name, name);
                }
            } else {
                x1 = pick(-200, 2500);
                x2 = pick(-200, 2500);
                y1 = pick(-200, 2500);
                y2 = pick(-200, 2500);
            }
            // Which nodes go, decided apart from the program's own test.
            auto goes = [&](const std::string& name, const NodeInfo& n) {
                if (bySelection) return inside == (selected.count(name) > 0);
                const double xmin = std::min(x1, x2), xmax = std::max(x1, x2), ymin = std::min(y1, y2),
                             ymax = std::max(y1, y2);
                if (inside) return xmin < n.x && n.x < xmax && ymin < n.y && n.y < ymax;
                return !(xmin <= n.x && n.x <= xmax && ymin <= n.y && n.y <= ymax);
            };
            Account expected;
            for (const auto& [name, n] : before.nodes)
                if (!goes(name, n)) expected.nodes[name] = n;
            for (const auto& [name, l] : before.links)
                if (expected.nodes.count(l.end1) && expected.nodes.count(l.end2)) expected.links[name] = l;
            // ... nor the engine calculate: the last reservoirs and tanks gone.
            auto sources = [](const Account& a) {
                int n = 0;
                for (const auto& [name, node] : a.nodes) n += node.kind == kNodeTank;
                return n;
            };
            const bool refuse = expected.nodes.size() < 2 || expected.links.empty() ||
                                (sources(before) > 0 && sources(expected) == 0);

            ui_.Clear();
            RemoveAreaInside = inside;
            RemoveAreaOutside = !inside;
            bool threw = false;
            try {
                if (bySelection)
                    RemoveArea();
                else
                    mnuRemoveAreaIn2(x1, x2, y1, y2);
            } catch (const AreaRemovalError&) {
                threw = true;
            }
            const std::string what = std::string(bySelection ? "selection " : "rectangle ") +
                                     (inside ? "inside" : "outside") + " step " + std::to_string(step);
            EXPECT_EQ(threw, refuse) << what;
            EXPECT_FALSE(RemoveAreaInside || RemoveAreaOutside) << what;
            EXPECT_TRUE(ui_.messages.empty()) << what << "\n" << ui_.AllPrompts();  // no rule asked about
            ASSERT_EQ(Problems(), "") << what;
            const Account actual = AccountOfModel();
            ASSERT_TRUE(actual == (refuse ? before : expected))
                << what << "\nexpected:\n"
                << Describe(refuse ? before : expected) << "actual:\n"
                << Describe(actual);
            ++(refuse ? refused : made);
        }
        SelectedNodes = KeyedCollection<std::string>();
        ui_.Clear();
        ASSERT_TRUE(SaveProject()) << ui_.AllPrompts();
        ui_.Clear();
        const std::map<std::string, std::string> saved = SavedFiles();
        const std::string snapshot = Snapshot();
        ASSERT_NO_FATAL_FAILURE(Open());
        EXPECT_TRUE(ui_.messages.empty()) << ui_.AllPrompts();
        EXPECT_EQ(FirstDifference(Snapshot(), snapshot), "");
        ASSERT_TRUE(SaveProject());
        for (const auto& [name, bytes] : SavedFiles())
            EXPECT_EQ(FirstDifference(bytes, saved.at(name)), "") << name;
    }
    EXPECT_GE(made, 10);
    EXPECT_GE(refused, 3);
}

}  // namespace
}  // namespace pelmo::network_property
