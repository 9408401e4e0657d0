// Water quality over whole runs: a chemical's mass balance closes, pipes that owe water in
// pumped loops are repaid each its own, the laws of mass and range hold over a sweep of
// looped networks, and a larger network keeps its balance and ranges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/model_input.h"
#include "quality_test_util.h"

namespace qorsim::test {
namespace {

// A small looped network with everything at once: a source on a pattern at R1, a plain
// reservoir R2, a tank that fills and drains, demands on a pattern that turns the flow in
// P4 round, bulk and wall decay and a tank coefficient. In + initial = out + reacted +
// stored, to well within 1 %.
TEST(Quality, ChemicalMassBalanceClosesOverARun) {
    NetBuilder b;
    b.Junction("A", 5).Junction("B", 6).Junction("C", 4).Junction("D", 3);
    b.Reservoir("R1", 45).Reservoir("R2", 44).Cylinder("T", 0, 42, 35, 50, 12);
    b.Category("A", {40, 1, 0, 0, 0, 0})
        .Category("D", {40, 2, 0, 0, 0, 0})
        .Category("C", {15, 0, 0, 0, 0, 0});
    b.Pipe("P1", "R1", "A", 200, 800, 0.1).Pipe("P2", "A", "B", 150, 600, 0.1);
    b.Pipe("P3", "B", "C", 150, 500, 0.1).Pipe("P4", "C", "D", 100, 700, 0.1);
    b.Pipe("P5", "D", "R2", 200, 900, 0.1).Pipe("P6", "A", "C", 100, 1000, 0.1);
    b.Pipe("P7", "B", "T", 150, 300, 0.1);
    Network net = b.Build();
    net.patterns.step_seconds = 3 * 3600;
    net.patterns.hour = {{1, {1.8, 0.2}}, {2, {0.2, 1.8}}};
    SetQuality(&net, 1);
    net.quality.chemical = "CHLORINE";
    net.quality.global_bulk = -0.8;
    net.quality.global_wall = -0.2;
    for (Link& l : net.links) l.bulk = -0.8, l.wall = -0.2;
    net.links[3].bulk = -3;  // P4's own entry
    net.quality.tank_bulk = {{NodeAt(net, "T"), -0.3}};
    net.quality.patterns = {{1, {1, 0.6, 1.4}}};
    net.quality.sources = {{NodeAt(net, "R1"), 1.2, 1}};
    net.nodes[size_t(NodeAt(net, "R2"))].initial_quality = 0.4;
    for (Node& n : net.nodes) n.initial_quality += 0.3;
    EngineSettings s = Period(24);
    s.quality_step = 120;
    QualityRun r = RunQuality(net, s);
    ASSERT_TRUE(r.ok);
    const QualityBalance& m = r.balance;
    // The run is not trivial: the flow in P4 turns, the tank moves, mass reacts.
    bool forward = false, backward = false;
    for (size_t k = 0; k < r.records.size(); ++k) {
        forward |= r.Link(int(k), 2, "P4") > 0.1;
        backward |= r.Link(int(k), 2, "P4") < -0.1;
    }
    EXPECT_TRUE(forward && backward);
    EXPECT_NE(r.Node(0, 13, "T"), r.Node(12, 13, "T"));
    EXPECT_GT(m.in, 0);
    EXPECT_GT(m.out, 0);
    EXPECT_GT(m.reacted, 0.01 * m.out);
    EXPECT_GT(m.stored, 0);
    EXPECT_LT(std::fabs(m.RelativeError()), 0.01);
    EXPECT_LT(std::fabs(m.RelativeError()), 1e-6);  // in fact it closes to rounding
    EXPECT_TRUE(r.ReportHas("Water quality: chemical CHLORINE in mg/l"));
    EXPECT_TRUE(r.ReportHas("Mass balance of the chemical (g): initial "));
    for (const auto& rec : r.records)
        for (int n = 0; n < r.nodes; ++n) {
            const float c = rec[NodeValue(r.nodes, 14, n)];
            EXPECT_GE(c, 0.0f);
            EXPECT_LE(c, 1.2f * 1.4f + 1e-4f);
        }
}

// Two pumps drive water from J1 round two loops of short pipes back to J1, each passing
// several times its volume in a quality step: in every step J1 draws more from the two
// pipes that close the loops than they hold, before their upstream nodes fill them, so
// that both owe water at once until then, and are repaid one after the other. `order`
// lists the links' order in the network, which sets which of the two comes first in the
// model's lists and which is repaid first.
Network TwoLoops(const std::vector<int>& order) {
    NetBuilder b;
    b.Junction("J1", 0, 36).Junction("J2", 0).Junction("J3", 0).Junction("K2", 0).Junction("K3", 0, 18);
    b.Reservoir("R", 50);
    b.Pipe("P0", "R", "J1", 200, 500, 0.1);
    for (const int i : order) {
        switch (i) {
            case 0:
                b.Pump("PU", "J1", "J2", 1);
                break;
            case 1:
                b.Pipe("A1", "J2", "J3", 150, 8, 0.1);
                break;
            case 2:
                b.Pipe("A2", "J3", "J1", 150, 5, 0.1);
                break;
            case 3:
                b.Pump("PV", "J1", "K2", 1);
                break;
            case 4:
                b.Pipe("B1", "K2", "K3", 150, 7, 0.1);
                break;
            default:
                b.Pipe("B2", "K3", "J1", 150, 4, 0.1);
                break;
        }
    }
    b.PumpCurve(1, {{0, 300, -0.0004, 0, 20}});
    return b.Build();
}

// However the links are listed, the water's age at every node is the same: what a pipe owes
// is kept and repaid for that pipe whichever other pipe owes beside it.
TEST(Quality, PipesOwingWaterInLoopsOfFlowAreRepaidEachItsOwn) {
    const std::vector<std::vector<int>> orders = {
        {0, 1, 2, 3, 4, 5}, {5, 0, 1, 2, 3, 4}, {2, 3, 4, 5, 0, 1}, {3, 4, 5, 0, 1, 2}, {5, 2, 4, 1, 3, 0}};
    std::vector<std::vector<double>> ages;  // per order: each record's node ages, by name
    const char* nodes[] = {"J1", "J2", "J3", "K2", "K3"};
    for (const auto& order : orders) {
        Network net = TwoLoops(order);
        SetQuality(&net, 2);
        EngineSettings s = Period(12);
        s.quality_step = 300;
        QualityRun r = RunQuality(net, s);
        ASSERT_TRUE(r.ok);
        for (const char* pump : {"PU", "PV"}) EXPECT_GT(r.Link(6, 2, pump), 0.5) << pump;
        std::vector<double> a;
        for (size_t k = 0; k < r.records.size(); ++k)
            for (const char* n : nodes) a.push_back(r.Node(int(k), 14, n));
        ages.push_back(a);
    }
    EXPECT_GT(ages[0].back(), 0.1);  // the water in the loops has aged
    for (size_t i = 1; i < ages.size(); ++i) {
        ASSERT_EQ(ages[i].size(), ages[0].size());
        for (size_t j = 0; j < ages[0].size(); ++j)
            EXPECT_NEAR(ages[i][j], ages[0][j], 1e-4) << i << " " << j;
    }
}

// Pumps at J drive water round one or two loops of pipes back to J; R feeds J through a long
// pipe. Short pipes in a loop pass many times their volume in a quality step, so that J draws
// from a loop's last pipe before the water filling it has come round; long ones hold their
// water for several steps.
struct LoopCase {
    int loops, pipes;
    bool long_pipes;     // every other pipe of a loop long
    int64_t step;        // the quality step (s)
    double head;         // the pumps' shutoff head (m)
    int kind;            // 1 chemical, 2 age, 3 trace
    bool decays;         // a chemical's bulk decay
    bool booster;        // a chemical's source inside the first loop
    int64_t min_travel;  // pipes passing water faster pass it at once
    bool even;           // one value everywhere, constant
    bool pump_first;     // J numbered after the loops: a loop is entered past its pump
};

std::string Named(const LoopCase& c) {
    return std::to_string(c.loops) + " loop(s) of " + std::to_string(c.pipes) +
           (c.long_pipes ? " mixed" : " short") + " pipes, step " + std::to_string(c.step) + " s, head " +
           std::to_string(int(c.head)) + ", kind " + std::to_string(c.kind) + (c.decays ? ", decaying" : "") +
           (c.booster ? ", booster" : "") + ", minimum travel " + std::to_string(c.min_travel) +
           (c.even ? ", even" : "") + (c.pump_first ? ", J numbered last" : "");
}

Network PumpedLoops(const LoopCase& c) {
    NetBuilder b;
    if (!c.pump_first) b.Junction("J", 0, 20);
    b.Reservoir("R", 40);
    b.Pipe("P0", "R", "J", 200, 400, 0.1);
    for (int i = 0; i < c.loops; ++i) {
        const std::string l = "L" + std::to_string(i) + "_";
        b.Pump("PU" + std::to_string(i), "J", l + "1", 1 + i);
        for (int j = 1; j <= c.pipes; ++j) {
            b.Junction(l + std::to_string(j), 0, j == 2 ? 3 : 0);
            const std::string to = j == c.pipes ? "J" : l + std::to_string(j + 1);
            const double length = c.long_pipes && j % 2 == 0 ? 300.0 : 3.0 + 2 * j + i;
            b.Pipe("A" + std::to_string(i) + "_" + std::to_string(j), l + std::to_string(j), to, 150, length,
                   0.1);
        }
    }
    if (c.pump_first) b.Junction("J", 0, 20);
    b.PumpCurve(1, {{0, 300, -0.0004, 0, c.head}});
    b.PumpCurve(2, {{0, 300, -0.0004, 0, 0.6 * c.head}});
    Network net = b.Build();
    SetQuality(&net, c.kind, c.kind == 3 ? "R" : "");
    for (size_t n = 0; n < net.nodes.size(); ++n)
        net.nodes[n].initial_quality = c.even ? (c.kind == 3 ? 100.0 : 0.7) : 0.2 + 0.3 * double(n % 5);
    net.patterns.step_seconds = 1800;
    if (c.kind == 1) {
        net.quality.patterns = {{1, {1.0, 0.2, 1.6, 0.7, 0.05}}};
        net.quality.sources = {{NodeAt(net, "R"), c.even ? 0.7 : 1.0, c.even ? 0 : 1}};
        if (c.booster) net.quality.sources.push_back({NodeAt(net, "L0_1"), c.even ? 0.7 : 0.9, 0});
        if (c.decays) {
            net.quality.global_bulk = -1.5;
            for (Link& k : net.links) k.bulk = -1.5;
        }
    }
    return net;
}

// The laws a run of water quality keeps, judged from its records and its pipes' water alone:
// with no reaction every value stays between the least and the highest of the sources' and
// the initial values; a decay never raises water above the highest; an age is never below 0
// nor older than the oldest water at the start and the time since; where one value is
// everywhere and constant it stays exactly that value; and a chemical's or a trace's mass
// is all accounted for by what entered, left, reacted and is stored.
void ExpectLoopLaws(const LoopCase& c, int* flushed) {
    const Network net = PumpedLoops(c);
    EngineSettings s = Period(6, 1800);
    s.quality_step = c.step;
    s.minimum_travel = c.min_travel;
    double lo = 1e300, hi = -1e300;
    for (const Node& n : net.nodes)
        lo = std::min(lo, n.initial_quality), hi = std::max(hi, n.initial_quality);
    for (const QualitySource& q : net.quality.sources) {
        const double most = q.pattern ? 1.6 : 1, least = q.pattern ? 0.05 : 1;
        lo = std::min(lo, q.concentration * least), hi = std::max(hi, q.concentration * most);
    }
    if (c.kind == 3) lo = std::min(lo, 0.0), hi = std::max(hi, 100.0);
    const std::string at = Named(c);
    Report report;
    Simulation sim(net, s, &report);
    ASSERT_TRUE(sim.Prepare()) << at;
    const int nn = int(net.nodes.size()), nl = int(net.links.size());
    bool passes = false;
    const auto within = [&](double v, double t, const std::string& what) {
        const double slack = 1e-6 * std::max(1.0, std::fabs(hi));
        if (c.kind == 2) {
            EXPECT_GE(v, -slack) << what << ", " << at;
            EXPECT_LE(v, hi + t / 3600 + slack) << what << ", " << at;
        } else if (c.even) {
            EXPECT_EQ(float(v), float(hi)) << what << ", " << at;
        } else {
            EXPECT_GE(v, c.decays ? -slack : lo - slack) << what << ", " << at;
            EXPECT_LE(v, hi + slack) << what << ", " << at;
        }
    };
    const bool ok = sim.Run([&](int, int64_t t, const std::vector<float>& rec) {
        for (int n = 0; n < nn; ++n) within(rec[NodeValue(nn, 14, n)], double(t), net.nodes[size_t(n)].name);
        const QualityModel* q = sim.WaterQuality();
        for (int k = 0; k < nl; ++k) {
            const Link& l = net.links[size_t(k)];
            const auto [least, most] = q->PipeRange(size_t(k));
            if (least > most) continue;
            within(least, double(t), l.name);
            within(most, double(t), l.name);
            const double volume = kPi / 4 * 0.15 * 0.15 * l.length;
            if (l.name[0] == 'A' &&
                std::fabs(rec[LinkValue(nn, nl, 2, k)]) / 1000.0 * double(c.step) > volume)
                passes = true;
        }
        return true;
    });
    ASSERT_TRUE(ok) << at;
    *flushed += passes;
    const QualityBalance& m = sim.WaterQuality()->Balance();
    if (c.kind == 2) return;
    const double residual = m.initial + m.in - m.out - m.reacted - m.stored;
    // Rounding: water's values are held in single precision and a loop's values settle to a
    // billionth; an unbooked loop loses percents.
    const double rounding = 1e-5 * (m.initial + m.in);
    EXPECT_LT(std::fabs(residual), rounding) << at;
    if (c.decays) {
        EXPECT_GT(m.reacted, 0.01 * m.out) << at;
    }
}

// Over loops of one to five pipes, short or mixed with long ones, quality steps from a minute
// to the hydraulic step, pump flows, loops entered at their pump or past it, pipes passing
// water at once, every analysis, a chemical's decay and a source inside a loop, and one
// value everywhere: the laws above hold in every case.
TEST(Quality, PumpedLoopsOfShortPipesKeepMassAndRange) {
    struct Analysis {
        int kind;
        bool decays, booster, even;
    };
    std::vector<Analysis> analyses;
    for (const bool even : {false, true}) {
        for (const bool decays : {false, true})
            for (const bool booster : {false, true})
                if (!(even && decays)) analyses.push_back({1, decays, booster, even});
        if (!even) analyses.push_back({2, false, false, false});  // age grows: it is never even
        analyses.push_back({3, false, false, even});
    }
    int cases = 0, flushed = 0;
    for (const int loops : {1, 2})
        for (const int pipes : {1, 2, 3, 5})
            for (const bool long_pipes : {false, true})
                for (const int64_t step : {60, 300, 900, 1800})
                    for (const double head : {8.0, 20.0, 45.0})
                        for (const int64_t min_travel : {0, 30})
                            for (const bool pump_first : {false, true})
                                for (const Analysis& a : analyses) {
                                    ExpectLoopLaws({loops, pipes, long_pipes, step, head, a.kind, a.decays,
                                                    a.booster, min_travel, a.even, pump_first},
                                                   &flushed);
                                    ++cases;
                                }
    EXPECT_GT(flushed, cases / 2);  // most cases pass water through a pipe faster than it holds it
}

// Net3 (two rivers, three tanks, pumps switched by rules) when the shared networks are
// present: a chemical from both sources decaying in pipes and tanks keeps its mass balance
// and stays between 0 and the source strength; age and trace stay in their ranges.
TEST(Quality, Net3KeepsTheBalanceAndTheRanges) {
    const std::string path = (pelmo::test::NetworksDir() / "Net3" / "NET3.PRO").string();
    if (!std::filesystem::exists(path)) PELMO_SHARED_MISSING(path);
    ProjectInput in;
    Report read;
    ASSERT_TRUE(ReadProject(path, &in, &read));
    Network net = in.net;
    const int first_tank = net.junctions;
    for (int kind = 1; kind <= 3; ++kind) {
        net.quality = Quality{};
        net.quality.kind = kind;
        net.quality.trace_node = first_tank;
        for (Link& l : net.links) l.bulk = -0.5, l.wall = -0.1;
        net.quality.global_bulk = -0.5;
        for (int n = first_tank; n < int(net.nodes.size()); ++n) {
            net.nodes[size_t(n)].initial_quality = kind == 1 ? 0.5 : 0;
            net.quality.sources.push_back({n, 1.0, 0});
        }
        QualityRun r = RunQuality(net, in.settings);
        ASSERT_TRUE(r.ok) << kind;
        const float top = kind == 1 ? 1.0f : kind == 2 ? 24.0f : 100.0f;
        for (const auto& rec : r.records)
            for (int n = 0; n < r.nodes; ++n) {
                const float c = rec[NodeValue(r.nodes, 14, n)];
                ASSERT_GE(c, -1e-5f) << kind << " " << n;
                ASSERT_LE(c, top + 1e-4f) << kind << " " << n;
            }
        ASSERT_EQ(r.records.size(), 25u);
        if (kind == 1) {
            EXPECT_LT(std::fabs(r.balance.RelativeError()), 0.01);
            EXPECT_GT(r.balance.reacted, 0);
        }
    }
}

}  // namespace
}  // namespace qorsim::test
