// Chains of pressure valves and breakers, some with a valve beside another, where little or no
// water passes: the states and heads written keep every valve's law, shut ones included, and a
// step is told not balanced only where no states keep them all.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine_test_util.h"
#include "support/test_env.h"
#include "valve_law_judge.h"

namespace qorsim::test {
namespace {

// R1 (82.147 m) - P1 - A; a reducing valve (68.011 m) beside a sustaining one (69.737 m) A ->
// N1; a breaker (26.183 m) N1 -> N2; a sustaining valve (46.174 m) N2 -> B; B - P2 - T1 (a
// tank at 39.98 m). Water passes down the whole chain into T1 (the sustaining valve beside the
// reducing one open, the breaker losing its setting), every valve by its law.
TEST(EngineValveStillChains, ReducingBesideSustainingThenBreakerThenSustainingIntoATankPasses) {
    NetBuilder b;
    b.Formula(Formula::kHazenWilliams).Reservoir("R1", 82.147).Cylinder("T1", 30, 39.98, 30, 50, 10);
    b.Junction("A", 0).Junction("N1", 0).Junction("N2", 0).Junction("B", 0);
    b.Pipe("P1", "R1", "A", 150, 100, 120);
    b.Valve("V1", "A", "N1", LinkKind::kPrv, 150, 68.011);
    b.Valve("V2", "A", "N1", LinkKind::kPsv, 150, 69.737);
    b.Valve("V3", "N1", "N2", LinkKind::kPbv, 150, 26.183);
    b.Valve("V4", "N2", "B", LinkKind::kPsv, 150, 46.174);
    b.Pipe("P2", "B", "T1", 100, 1000, 120);
    const Network net = b.Build();
    const EngineSettings s = Steady();
    const FileRun r = RunToFile(net, s, pelmo::test::MakeTempDir("chain"));
    int faulty = 0;
    ExpectLawful(net, r, s, "chain into T1", &faulty);
    EXPECT_EQ(faulty, 0);
    EXPECT_TRUE(r.Balanced(0)) << r.report;
    EXPECT_GT(r.out.LinkQ(0, 2, 4), 1.0f) << "V3 passes water";
    EXPECT_NEAR(r.out.LinkQ(0, 2, 5), r.out.LinkQ(0, 2, 4), 0.01f) << "V4 passes what V3 does";
    EXPECT_NEAR(r.out.NodeQ(0, 13, 2) - r.out.NodeQ(0, 13, 3), 26.183f, 0.05f) << "V3 loses its setting";
    EXPECT_GE(r.out.NodeQ(0, 13, 3), 46.174f - 0.05f) << "V4 open, N2 at or above its setting";
    EXPECT_NEAR(r.out.LinkQ(0, 2, 6), r.out.LinkQ(0, 2, 4), 0.01f) << "T1 fills with what V3 passes";
}

// A (46 m) -> breaker (9.412 m) -> N1 (ground 1.68 m, asks nothing) -> sustaining valve (40 m)
// -> B - P2 - R2 (20 m). Nothing passes; the breaker stands at its setting, so N1 stands at
// 36.588 m (34.9 m of pressure), below the sustaining valve's setting, which is shut.
TEST(EngineValveStillChains, BreakerBeforeAShutSustainingValveLeavesItsSettingAcross) {
    NetBuilder b;
    b.Formula(Formula::kHazenWilliams).Reservoir("A", 46).Reservoir("R2", 20);
    b.Junction("N1", 1.68).Junction("B", 0);
    b.Valve("V1", "A", "N1", LinkKind::kPbv, 150, 9.412);
    b.Valve("V2", "N1", "B", LinkKind::kPsv, 150, 40);
    b.Pipe("P2", "B", "R2", 100, 1000, 120);
    const Network net = b.Build();
    const EngineSettings s = Steady();
    const FileRun r = RunToFile(net, s, pelmo::test::MakeTempDir("pbvpsv"));
    int faulty = 0;
    ExpectLawful(net, r, s, "breaker then sustaining", &faulty);
    EXPECT_EQ(faulty, 0);
    EXPECT_TRUE(r.Balanced(0)) << r.report;
    EXPECT_EQ(r.out.LinkQ(0, 2, 1), 0.0f);
    EXPECT_EQ(r.out.LinkQ(0, 2, 2), 0.0f);
    EXPECT_NEAR(r.out.NodeQ(0, 13, 1), 36.588f, 0.02f) << "N1's head";
    EXPECT_NEAR(r.out.NodeQ(0, 12, 1), 34.908f, 0.02f) << "N1's pressure";
}

// Three breakers in series from R1 (60 m) to R2, the drop between them spread over their
// settings in every way: where the drop exceeds the settings together they all break at
// their settings and the pipe after them carries the rest; where it does not, some stand open.
TEST(EngineValveStillChains, ThreeBreakersInSeriesBalanceLawfully) {
    const double settings[][3] = {{5, 8, 3}, {10, 10, 10}, {0.5, 20, 0.5}, {25, 1, 1}};
    const auto dir = pelmo::test::MakeTempDir("threepbv");
    int faulty = 0;
    for (const auto& set : settings)
        for (const double low : {10.0, 35.0, 50.0, 59.0})
            for (const double asks : {0.0, 4.0}) {
                NetBuilder b;
                b.Formula(Formula::kHazenWilliams).Reservoir("R1", 60).Reservoir("R2", low);
                b.Junction("N1", 0).Junction("N2", 0, asks).Junction("N3", 0);
                b.Valve("V1", "R1", "N1", LinkKind::kPbv, 150, set[0]);
                b.Valve("V2", "N1", "N2", LinkKind::kPbv, 150, set[1]);
                b.Valve("V3", "N2", "N3", LinkKind::kPbv, 150, set[2]);
                b.Pipe("P", "N3", "R2", 150, 500, 120);
                const Network net = b.Build();
                const EngineSettings s = Steady();
                const FileRun r = RunToFile(net, s, dir);
                const std::string what = "settings " + std::to_string(set[0]) + ", " +
                                         std::to_string(set[1]) + ", " + std::to_string(set[2]) + ", R2 at " +
                                         std::to_string(low) + ", N2 asks " + std::to_string(asks);
                ExpectLawful(net, r, s, what, &faulty);
                EXPECT_TRUE(r.Balanced(0)) << what << "\n" << r.report;
            }
    EXPECT_EQ(faulty, 0);
}

struct ValveRow {
    const char* name;
    LinkKind kind;
    const char* from;
    const char* to;
    double setting;
};

struct DrawnChain {
    const char* what;
    double r1, e;  // R1's head; E's level (a tank 3 m above its ground)
    std::vector<std::pair<const char*, double>> junctions;  // name, what it asks
    std::vector<ValveRow> valves;                           // then N0 - P - E
};

// Each chain built (R1, the valves, N0 - P - E) and run one step: every law kept, and balanced.
template <size_t N>
void ExpectChainsLawfulAndBalanced(const DrawnChain (&chains)[N], const char* dir_name) {
    const auto dir = pelmo::test::MakeTempDir(dir_name);
    int faulty = 0;
    for (const DrawnChain& c : chains) {
        NetBuilder b;
        b.Formula(Formula::kHazenWilliams)
            .Reservoir("R1", c.r1)
            .Cylinder("E", c.e - 3, c.e, c.e - 3, c.e + 5, 8);
        for (const auto& [name, asks] : c.junctions) b.Junction(name, 0, asks);
        for (const ValveRow& v : c.valves) b.Valve(v.name, v.from, v.to, v.kind, 150, v.setting);
        b.Pipe("P", "N0", "E", 150, 500, 120);
        const Network net = b.Build();
        const EngineSettings s = Steady();
        const FileRun r = RunToFile(net, s, dir);
        ExpectLawful(net, r, s, c.what, &faulty);
        EXPECT_TRUE(r.Balanced(0)) << c.what << "\n" << r.report;
    }
    EXPECT_EQ(faulty, 0);
}

// Chains drawn once that the engine balanced against the laws or could not balance: water
// at rest behind valves turned away from R1 with a reducing valve set above every head there;
// sustaining valves side by side and a reducing one before a zone only back flow could reach;
// reducing valves side by side after a sustaining one turned towards R1.
TEST(EngineValveStillChains, ZonesAtRestBehindTurnedValvesKeepEveryLaw) {
    const auto prv = LinkKind::kPrv, psv = LinkKind::kPsv, pbv = LinkKind::kPbv;
    const DrawnChain chains[] = {
        {"water at rest behind a reducing valve turned towards R1",
         69.201,
         19.470,
         {{"N1", 0}, {"N2", 0}, {"N3", 0}, {"N0", 0}},
         {{"L0", prv, "N1", "R1", 46.108},
          {"L1", prv, "N1", "N2", 70.309},
          {"L2", pbv, "N2", "N3", 5.444},
          {"L3", psv, "N3", "N0", 37.449}}},
        {"sustaining valves side by side, a zone behind a sustaining valve turned back",
         56.259,
         29.909,
         {{"N1", 4.115}, {"N2", 0}, {"N3", 4.406}, {"N4", 0}, {"N0", 0}},
         {{"L0", psv, "R1", "N1", 31.295},
          {"L1", psv, "N1", "N2", 58.368},
          {"L2", psv, "N1", "N2", 27.469},
          {"L3", prv, "N2", "N3", 49.865},
          {"L4", psv, "N4", "N3", 28.142},
          {"L5", psv, "N4", "N0", 44.561}}},
        {"reducing valves side by side after a sustaining valve turned towards R1",
         74.453,
         55.815,
         {{"N1", 0}, {"N2", 0}, {"N3", 0}, {"N4", 0}, {"N0", 0}},
         {{"L0", psv, "N1", "R1", 55.555},
          {"L1", pbv, "N2", "N1", 6.092},
          {"L2", prv, "N2", "N3", 53.945},
          {"L3", prv, "N2", "N3", 75.874},
          {"L4", psv, "N3", "N4", 71.045},
          {"L5", prv, "N3", "N4", 51.251},
          {"L6", pbv, "N4", "N0", 2.173}}},
    };
    ExpectChainsLawfulAndBalanced(chains, "drawnchain");
}

// Chains drawn once whose valves all stand shut or open at no flow, zones at rest beside
// zones at rest: each zone stands where every shut valve around it allows, which the zone
// beyond a breaker or sustaining valve does not bound from above, for the water that would
// run into it fills it too. Breakers in a row from R1 with E above the last zone's head (the
// last breaker would let water back, so the zones before it stand at E's head); sustaining
// valves both ways between zones, the water from E rising through them all; and a zone
// between two sustaining valves that must stay below the second's setting (a zone held at
// the first's setting fills none beyond it); a reducing valve open within a zone holds it no
// higher than its setting.
TEST(EngineValveStillChains, ZonesAtRestBesideZonesAtRestKeepEveryShutValvesLaw) {
    const auto prv = LinkKind::kPrv, psv = LinkKind::kPsv, pbv = LinkKind::kPbv, tcv = LinkKind::kTcv;
    const DrawnChain chains[] = {
        {"breakers in a row, E above the zones behind the last",
         76.673,
         68.8405,
         {{"N1", 0}, {"N2", 0}, {"N3", 0}, {"N4", 0}, {"N0", 0}},
         {{"L0", pbv, "R1", "N1", 22.1188},
          {"L1", pbv, "N1", "N2", 17.1651},
          {"L2", pbv, "N2", "N3", 26.9909},
          {"L3", prv, "N3", "N4", 78.6963},
          {"L4", pbv, "N4", "N0", 20.5354}}},
        {"a breaker on to a zone that a sustaining valve leads back from",
         52.4071,
         39.6901,
         {{"N1", 0}, {"N2", 0}, {"N0", 0}},
         {{"L0", pbv, "R1", "N1", 16.8482},
          {"L1", pbv, "N1", "N2", 21.9638},
          {"L2", psv, "N2", "N1", 50.1703},
          {"L3", pbv, "N2", "N0", 7.4916}}},
        {"sustaining valves both ways between zones, the last asking water beyond a breaker",
         54.2282,
         45.9022,
         {{"N1", 0}, {"N2", 0}, {"N0", 2.08261}},
         {{"L0", pbv, "R1", "N1", 29.1048},
          {"L1", psv, "N1", "N2", 29.732},
          {"L2", psv, "N2", "N1", 24.1863},
          {"L3", pbv, "N2", "N0", 23.1423}}},
        {"pairs of sustaining valves turned both ways, then a small breaker",
         71.7904,
         60.9073,
         {{"N1", 0}, {"N2", 0}, {"N3", 0}, {"N0", 0}},
         {{"L0", prv, "N1", "R1", 70.7112},
          {"L1", pbv, "R1", "N1", 20.5615},
          {"L2", psv, "N1", "N2", 43.087},
          {"L3", psv, "N2", "N1", 47.8902},
          {"L4", psv, "N2", "N3", 31.8357},
          {"L5", psv, "N3", "N2", 49.4321},
          {"L6", pbv, "N3", "N0", 1.06878}}},
        {"a reducing valve open within a zone that asks a trickle no water brings",
         61.8522,
         32.6128,
         {{"N1", 2.0103}, {"N2", 0}, {"N3", 0.00283919}, {"N4", 0}, {"N0", 1.77459}},
         {{"L0", tcv, "N1", "R1", 0.307479},
          {"L1", prv, "N2", "N1", 26.627},
          {"L2", prv, "N2", "N3", 55.4719},
          {"L3", prv, "N2", "N3", 39.7071},
          {"L4", psv, "N3", "N4", 48.1177},
          {"L5", prv, "N4", "N0", 24.0011},
          {"L6", psv, "N0", "N4", 51.0404}}},
        {"a zone between two sustaining valves, held at the first's setting",
         77.9514,
         30.1065,
         {{"N1", 0}, {"N2", 0}, {"N3", 0}, {"N4", 0}, {"N0", 0}},
         {{"L0", prv, "R1", "N1", 57.3437},
          {"L1", prv, "N1", "N2", 59.2992},
          {"L2", prv, "N3", "N2", 46.7874},
          {"L3", psv, "N3", "N4", 51.4637},
          {"L4", psv, "N4", "N0", 36.4846}}},
    };
    ExpectChainsLawfulAndBalanced(chains, "zonesbeside");
}

// Chains drawn once whose valves the state checks leave turning, so that a search of their
// states decides: a dead end behind a breaker turned towards R1, which a breaker held at no
// flow would leave above every source; a chain whose checks end in the very states that
// balance; and a breaker turned back from a zone that a sustaining valve open within it
// would hold above the head beyond the breaker.
TEST(EngineValveStillChains, ChainsTheChecksLeaveTurningBalanceLawfully) {
    const auto prv = LinkKind::kPrv, psv = LinkKind::kPsv, pbv = LinkKind::kPbv, tcv = LinkKind::kTcv;
    const DrawnChain chains[] = {
        {"a dead end behind a breaker turned towards R1",
         65.0049,
         62.1481,
         {{"N1", 0}, {"N2", 0}, {"N0", 0}},
         {{"L0", pbv, "N1", "R1", 13.7704},
          {"L1", prv, "R1", "N1", 23.4537},
          {"L2", psv, "N2", "N1", 37.383},
          {"L3", psv, "N0", "N2", 38.4714},
          {"L4", psv, "N2", "N0", 33.0331}}},
        {"checks that end in the states that balance",
         83.9854,
         37.308,
         {{"N1", 1.88841}, {"N2", 0}, {"N3", 0}, {"N0", 4.1698}},
         {{"L0", prv, "R1", "N1", 64.9955},
          {"L1", pbv, "R1", "N1", 14.6689},
          {"L2", tcv, "N1", "N2", 6.20724},
          {"L3", prv, "N2", "N1", 79.0754},
          {"L4", psv, "N2", "N3", 62.2385},
          {"L5", tcv, "N3", "N0", 0.666602}}},
        {"a breaker turned back from a zone a sustaining valve open within it holds high",
         76.7178,
         26.9484,
         {{"N1", 0}, {"N2", 0}, {"N3", 0}, {"N4", 0}, {"N0", 0}},
         {{"L0", psv, "R1", "N1", 79.5845},
          {"L1", prv, "N2", "N1", 65.7711},
          {"L2", psv, "N1", "N2", 32.2672},
          {"L3", tcv, "N2", "N3", 18.1784},
          {"L4", pbv, "N4", "N3", 18.9824},
          {"L5", prv, "N4", "N0", 64.658}}},
    };
    ExpectChainsLawfulAndBalanced(chains, "checksturning");
}

// A chain drawn at random: R1 (50 to 90 m), two to five junctions asking nothing or a little,
// between each two one valve or two side by side (pressure valves set around R1's head,
// breakers of up to 30 m, now and then a flow control or a throttle), a fifth of them turned
// towards R1; the last junction N0 on by a pipe to the tank E (a level from 20 m to R1's
// head). At most seven valves, so that every combination of their states can be tried.
Network DrawStillChain(std::mt19937& rng) {
    std::uniform_real_distribution<double> u(0, 1);
    const double top = 50 + 40 * u(rng), e = 20 + (top - 20) * u(rng);
    NetBuilder b;
    b.Formula(Formula::kHazenWilliams).Reservoir("R1", top).Cylinder("E", e - 3, e, e - 3, e + 5, 8);
    const int n = 2 + int(u(rng) * 4);
    std::vector<std::string> at{"R1"};
    for (int i = 1; i < n; ++i) at.push_back("N" + std::to_string(i));
    at.push_back("N0");
    for (size_t i = 1; i < at.size(); ++i) b.Junction(at[i], 0, u(rng) < 0.7 ? 0 : 5 * u(rng));
    int valves = 0;
    for (size_t i = 1; i < at.size(); ++i) {
        const int side = valves + 2 <= 7 - int(at.size() - 1 - i) && u(rng) < 0.25 ? 2 : 1;
        for (int v = 0; v < side; ++v) {
            const double r = u(rng), w = u(rng);
            const LinkKind kind = r < 0.3    ? LinkKind::kPrv
                                  : r < 0.6  ? LinkKind::kPsv
                                  : r < 0.9  ? LinkKind::kPbv
                                  : r < 0.95 ? LinkKind::kFcv
                                             : LinkKind::kTcv;
            const double setting = kind == LinkKind::kPrv || kind == LinkKind::kPsv ? top - 45 + 50 * w
                                   : kind == LinkKind::kPbv                         ? 0.5 + 29.5 * w
                                   : kind == LinkKind::kFcv                         ? 0.5 + 20 * w
                                                                                    : 0.1 * std::pow(1e4, w);
            const bool turned = u(rng) < 0.2;
            const std::string name = "L" + std::to_string(valves++);
            b.Valve(name, turned ? at[i] : at[i - 1], turned ? at[i - 1] : at[i], kind, 150, setting);
        }
    }
    b.Pipe("P", "N0", "E", 150, 500, 120);
    return b.Build();
}

// A count or seed from the environment variable `name` for a longer sweep by hand, else `fallback`.
int FromEnv(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

// 400 chains so drawn (a fixed seed), many with little or no water passing: every step keeps
// every law, and is told not balanced only where no states of the valves keep them all.
// PELMO_STILL_CHAINS and PELMO_STILL_SEED draw more, or others, by hand.
TEST(EngineValveStillChains, DrawnChainsKeepEveryLawAndBalanceWhereTheyCan) {
    std::mt19937 rng(unsigned(FromEnv("PELMO_STILL_SEED", 1043)));
    const auto dir = pelmo::test::MakeTempDir("drawnstill");
    const int cases = FromEnv("PELMO_STILL_CHAINS", 400);
    int faulty = 0;
    for (int i = 0; i < cases; ++i) {
        const Network net = DrawStillChain(rng);
        const EngineSettings s = Steady();
        ExpectLawful(net, RunToFile(net, s, dir), s, "chain " + std::to_string(i), &faulty);
    }
    EXPECT_EQ(faulty, 0) << "of " << cases;
}

}  // namespace
}  // namespace qorsim::test
