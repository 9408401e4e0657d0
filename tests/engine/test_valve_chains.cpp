// Chains of control valves, the first a pressure breaker: every junction behind them gets its
// water where the network can bring it, the step balances, and each valve's state agrees with
// the heads the results file holds.
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine_test_util.h"
#include "support/test_env.h"
#include "valve_oracle.h"

namespace qorsim::test {
namespace {

struct Kind {
    LinkKind kind;
    const char* name;
};
constexpr Kind kValveKinds[] = {{LinkKind::kPbv, "PBV"},
                                {LinkKind::kPrv, "PRV"},
                                {LinkKind::kPsv, "PSV"},
                                {LinkKind::kFcv, "FCV"},
                                {LinkKind::kTcv, "TCV"}};

// One step at an accuracy of 0.01, as the chains and the drawn networks are run.
EngineSettings ChainSettings() {
    EngineSettings s = Period(0);
    s.qacc = s.hacc = 0.01;
    return s;
}

// The faults of every step of a run, judged from the results file and the network alone: the
// judge's faults (each valve's law at the written heads and flows, each junction's balance,
// no shut link that could feed a zone without water), a shut link that carries water, a
// junction asking water that gets none though some states of the valves feed it, and a step
// not balanced. A step that no heads and states balance (demands behind a valve at its limit
// that no law lets a valve shut off) has no answer to judge by: told as no balance, with a
// valve at its limit, it is judged by the laws of the record alone. Counted into *faulty and
// told, the first few with the report, under `what`.
void ExpectChainSound(const Network& net, const FileRun& r, const EngineSettings& s, const std::string& what,
                      int* faulty) {
    ASSERT_EQ(r.status, kRunOk) << what << "\n" << r.report;
    const OracleTolerances tol{std::max(s.qacc, 0.001), std::max(s.hacc, 0.001) * 5};
    std::vector<std::string> faults;
    const int steps = int((s.stop - s.start) / s.hydraulic_step) + 1;
    for (int k = 0; k < steps; ++k) {
        const int64_t t = s.start + k * s.hydraulic_step;
        const RecordView rec = ViewOf(r.out, k);
        const std::string at = ClockText(t) + ": ";
        std::vector<double> asked(size_t(net.junctions));
        for (int n = 0; n < net.junctions; ++n) asked[size_t(n)] = rec.node(6, n);
        const std::vector<char> feedable = Feedable(net, asked);
        for (const std::string& f : JudgeRecord(net, rec, tol, r.Balanced(t), s.qacc))
            faults.push_back(at + f);
        const bool no_answer = !r.Balanced(t) && r.NoBalance(t) && AnyValveAtItsLimit(net, rec, tol);
        if (!r.Balanced(t) && !no_answer) faults.push_back(at + "the step is not balanced");
        for (int l = 0; l < int(net.links.size()); ++l)
            if (rec.link(6, l) != 3.0 && std::fabs(rec.link(2, l)) > tol.q)
                faults.push_back(at + "shut link " + net.links[size_t(l)].name + " carries " +
                                 std::to_string(rec.link(2, l)) + " m3/h");
        for (int n = 0; n < net.junctions; ++n)
            if (!no_answer && feedable[size_t(n)] && rec.node(6, n) > tol.q && rec.node(7, n) < tol.q)
                faults.push_back(at + "junction " + net.nodes[size_t(n)].name +
                                 " goes dry though the network can feed it");
    }
    for (const std::string& f : faults) ADD_FAILURE() << what << ": " << f;
    if (!faults.empty()) {
        ++*faulty;
        if (*faulty <= 3) std::cout << r.report;
    }
}

// At an accuracy of 1E-6 m3/h the shut V24, 25 m across, lets by more than the accuracy
// through the conductance every shut link keeps: its known trickle, no want of balance.
// R1 (75.55 m) feeds J12 and J14 by pipes; from J12 a PBV V21 (1.909 m) to J22, which asks
// nothing, a PBV V23 (23.176 m) to M23, and a PSV V24 (12.441 m) on to J14. M23 gets its
// water through both breakers, each dropping its setting; V24 is shut, J14 standing above M23.
TEST(EngineValveChains, TwoBreakersFeedTheJunctionBeforeAShutSustainingValve) {
    NetBuilder b;
    b.Formula(Formula::kHazenWilliams).Reservoir("R1", 75.55);
    b.Junction("J12", 14.27, 2.962).Junction("J14", 25.87, 4.771).Junction("J22", 21.26);
    b.Junction("M23", 3.16, 2.319);
    b.Pipe("PA", "R1", "J12", 150, 500, 120).Pipe("PB", "R1", "J14", 150, 500, 120);
    b.Valve("V21", "J12", "J22", LinkKind::kPbv, 150, 1.909);
    b.Valve("V23", "J22", "M23", LinkKind::kPbv, 150, 23.176);
    b.Valve("V24", "M23", "J14", LinkKind::kPsv, 150, 12.441);
    const Network net = b.Build();
    const auto dir = pelmo::test::MakeTempDir("pbvchain");
    int faulty = 0;
    for (const auto& [acc, trials] : {std::pair{0.001, 46}, {0.001, 40}, {0.01, 40}, {1e-6, 40}}) {
        EngineSettings s = Period(0);
        s.qacc = s.hacc = acc;
        s.trials = trials;
        const FileRun r = RunToFile(net, s, dir);
        const std::string what =
            "accuracy " + std::to_string(acc) + ", " + std::to_string(trials) + " trials";
        ExpectChainSound(net, r, s, what, &faulty);
        const double tol = std::max(acc, 1e-3);
        EXPECT_NEAR(r.out.NodeQ(0, 7, 4), 2.319, tol) << what;
        EXPECT_NEAR(r.out.NodeQ(0, 13, 3), 73.597, 5e-3) << what;
        EXPECT_NEAR(r.out.NodeQ(0, 13, 4), 50.421, 5e-3) << what;
        EXPECT_NEAR(r.out.LinkQ(0, 2, 3), 2.319, tol) << what;
        EXPECT_NEAR(r.out.LinkQ(0, 2, 4), 2.319, tol) << what;
        EXPECT_EQ(r.out.LinkQ(0, 6, 3), 3.0f) << what << ": V21 passes water";
        EXPECT_EQ(r.out.LinkQ(0, 6, 4), 3.0f) << what << ": V23 passes water";
        EXPECT_EQ(r.out.LinkQ(0, 6, 5), 2.0f) << what << ": V24 is shut";
        EXPECT_EQ(r.report.find("cut off"), std::string::npos) << r.report;
        EXPECT_EQ(r.report.find("stays shut"), std::string::npos) << r.report;
    }
    EXPECT_EQ(faulty, 0);
}

// The four-junction network with V21 (J12 -> J22), V23 (J22 -> M23) and, where `last` is
// given, V24 (M23 -> J14) of the kinds given, at the settings given; J22 and M23 asking the
// demands given.
Network Chain(const Kind& first, const Kind& middle, const Kind* last, const double settings[3], double j22,
              double m23) {
    NetBuilder b;
    b.Formula(Formula::kHazenWilliams).Reservoir("R1", 75.55);
    b.Junction("J12", 14.27, 2.962).Junction("J14", 25.87, 4.771).Junction("J22", 21.26, j22);
    b.Junction("M23", 3.16, m23);
    b.Pipe("PA", "R1", "J12", 150, 500, 120).Pipe("PB", "R1", "J14", 150, 500, 120);
    b.Valve("V21", "J12", "J22", first.kind, 150, settings[0]);
    b.Valve("V23", "J22", "M23", middle.kind, 150, settings[1]);
    if (last) b.Valve("V24", "M23", "J14", last->kind, 150, settings[2]);
    return b.Build();
}

// Every chain first x middle x last of the five kinds (and none last): 150 chains, J22 asking
// nothing, at the settings of the network above and at others (pressure heads and drops
// apart, flows below and above what M23 asks, throttles from nearly open to nearly shut).
TEST(EngineValveChains, EveryChainOfThreeValveKindsFeedsTheJunctionsBehindIt) {
    const double sets[][3] = {{1.909, 23.176, 12.441}, {5, 40, 60}, {60, 8, 3}};
    const auto dir = pelmo::test::MakeTempDir("chains");
    int cases = 0, faulty = 0;
    for (const Kind& first : kValveKinds)
        for (const Kind& middle : kValveKinds)
            for (int z = 0; z <= 5; ++z)
                for (const auto& set : sets) {
                    const Kind* last = z < 5 ? &kValveKinds[z] : nullptr;
                    const Network net = Chain(first, middle, last, set, 0, 2.319);
                    const EngineSettings s = ChainSettings();
                    const std::string what = std::string(first.name) + "-" + middle.name + "-" +
                                             (last ? last->name : "none") + " at " + std::to_string(set[0]) +
                                             ", " + std::to_string(set[1]) + ", " + std::to_string(set[2]);
                    ExpectChainSound(net, RunToFile(net, s, dir), s, what, &faulty);
                    ++cases;
                }
    EXPECT_EQ(faulty, 0) << "of " << cases;
}

// The same chains with J22 asking nothing and asking water, and M23 asking less and more than
// the flows where the valves' states change (a flow control's setting, the 10 to 12 m3/h
// where two breakers in a row once stopped feeding it), at the accuracy of the workbench.
TEST(EngineValveChains, ChainsFeedTheirJunctionsWhateverTheyAsk) {
    const double set[3] = {1.909, 3, 12.441};
    const auto dir = pelmo::test::MakeTempDir("chaindemands");
    int cases = 0, faulty = 0;
    for (const Kind& first : kValveKinds)
        for (const Kind& middle : kValveKinds)
            for (int z = 0; z <= 5; ++z)
                for (const double j22 : {0.0, 1.0})
                    for (const double m23 : {1.0, 2.9, 3.1, 10.0, 12.0, 25.0}) {
                        const Kind* last = z < 5 ? &kValveKinds[z] : nullptr;
                        const Network net = Chain(first, middle, last, set, j22, m23);
                        const EngineSettings s = ChainSettings();
                        const std::string what = std::string(first.name) + "-" + middle.name + "-" +
                                                 (last ? last->name : "none") + ", J22 asks " +
                                                 std::to_string(j22) + ", M23 asks " + std::to_string(m23);
                        ExpectChainSound(net, RunToFile(net, s, dir), s, what, &faulty);
                        ++cases;
                    }
    EXPECT_EQ(faulty, 0) << "of " << cases;
}

// A small network drawn at random: half its links pressure breakers set from 0.5 to 25 m,
// either way round, a sixth other valves, the rest pipes: 3 to 8 junctions on a tree from one
// or two reservoirs, a loop now and then.
Network DrawBreakerNetwork(std::mt19937& rng) {
    std::uniform_real_distribution<double> u(0, 1);
    NetBuilder b;
    b.Formula(Formula::kHazenWilliams);
    const double top = 40 + 60 * u(rng);
    b.Reservoir("R1", top);
    const bool two = u(rng) < 0.3;
    if (two) b.Reservoir("R2", top * (0.6 + 0.5 * u(rng)));
    int links = 0;
    auto link = [&](const std::string& a, const std::string& z) {
        const std::string name = "L" + std::to_string(links++);
        const bool back = u(rng) < 0.2;
        const double r = u(rng);
        if (r < 0.5) {
            b.Valve(name, back ? z : a, back ? a : z, LinkKind::kPbv, 150, 0.5 + 24.5 * u(rng));
        } else if (r < 0.66) {
            const Kind& k = kValveKinds[1 + int(u(rng) * 4)];
            const double w = u(rng);
            const double setting = k.kind == LinkKind::kPrv || k.kind == LinkKind::kPsv ? top - 40 + 50 * w
                                   : k.kind == LinkKind::kFcv                           ? 0.5 + 20 * w
                                                              : 0.1 * std::pow(1e4, w);
            b.Valve(name, back ? z : a, back ? a : z, k.kind, 150, setting);
        } else {
            b.Pipe(name, a, z, 100 + 100 * u(rng), 50 + 500 * u(rng), 120);
        }
    };
    DrawTree(
        rng, b, {3 + int(u(rng) * 6), two, top * 0.4, 0.7, 0.15, 5}, [&] { return 0.5 + 8 * u(rng); }, link);
    return b.Build();
}

// The network DrawBreakerNetwork gives as its draw-th (from 0) with `seed`, and how a test
// names it.
Network DrawnNetwork(unsigned seed, int draw) {
    std::mt19937 rng(seed);
    Network net;
    for (int i = 0; i <= draw; ++i) net = DrawBreakerNetwork(rng);
    return net;
}
std::string DrawnName(unsigned seed, int draw) {
    return "seed " + std::to_string(seed) + ", draw " + std::to_string(draw);
}


// 300 such networks (a fixed seed): every step balances, every junction the network can feed
// gets its water, and each valve keeps its law. (One of them, case 7, has no answer: a flow
// control at 7.44 m3/h is its only source, and 13.3 m3/h is asked behind it where no valve's
// law lets it shut; it is told as no balance.)
TEST(EngineValveChains, RandomNetworksFullOfBreakersBalanceAndFeedTheirJunctions) {
    std::mt19937 rng(2321);
    const auto dir = pelmo::test::MakeTempDir("randbreakers");
    const int cases = 300;
    int faulty = 0;
    for (int i = 0; i < cases; ++i) {
        const Network net = DrawBreakerNetwork(rng);
        const EngineSettings s = ChainSettings();
        ExpectChainSound(net, RunToFile(net, s, dir), s, "case " + std::to_string(i), &faulty);
    }
    EXPECT_EQ(faulty, 0) << "of " << cases;
}

// Networks drawn with other seeds where the valves once took turns to the end of the trials:
// two reducing valves onto one node at different settings, both held (seed 1, draw 202); a
// dead end behind a reducing valve that the flip guard's forced rounds let open and shut
// again (2, 185); a breaker opened into a zone asking nothing while a zone beyond it got
// water another way in the same check (4, 123); a sustaining valve opened into a zone on the
// head a breaker upstream, starting to break in the same check, no longer gave (8, 1); a
// breaker between two zones cut off judged by their stand-in heads (3, 69); two reducing
// valves set against each other between two junctions, one opened on the head the other held
// above what reached it (5, 138); zones cut off side by side, each asking water, the one the
// other could give a higher head opened first from lower, the water then driven round
// between the breakers holding it (2, 235; 6, 147; 9, 131), where a zone that asks nothing
// holds no other back (6, 297; 10, 66: held back for the head of a zone asking nothing, they
// took turns too); a reducing valve starting to hold a junction that a breaker active into it
// held lower, the two held at once and the heads of their flood turning every valve near them
// (2, 265); a breaker into a dead end asking nothing whose only way on is a sustaining valve
// set above the head the breaker leaves water passing it, opened again each time its rule
// shut it, the zone taken to lead on to water through that valve (21, 190; 11, 85; 57, 82;
// 22, 298; 23, 153; 44, 165; 52, 16; 53, 66; 59, 101), and so where the way on passed
// through zones asking nothing to none that asks (a breaker on into a dead end beside the
// sustaining valve: 29, 266; 54, 238; breakers on into dead ends alone: 12, 168; 13, 170;
// 29, 68; 31, 8; 50, 218); a reducing valve and a sustaining valve on from its node, both
// active, holding that node at once, the lower setting taken and neither rule moved by it
// (26, 155); a reducing valve set above every source made active again and again on the
// heads of a trial, holding its node where no water could stand and driving through the
// loops of open valves and pipes around it a flood of water that Newton's steps take down
// only by half a trial, to the end of the trials (22, 220; 32, 60; 37, 26; 45, 221; 47, 171;
// 53, 85); a sustaining valve made active on heads left low beyond it (behind a flow control
// at its setting), though a breaker active into its node held that node above its setting:
// the two held it at once (11, 109); a sustaining valve at its setting before a junction
// asking more than it then passes, shut because its shut conductance let by more than it
// passed (the heads beyond running away, as where no state balances), and opened again on
// the heads behind it shut: the step has no balance, told so with the valve active (44, 83);
// a breaker open into a junction asking nothing, whose water passes on by a sustaining valve
// to a junction a pipe feeds too, made active on a forward flow though the head across it
// was short of its setting, nothing else bringing water to its end, and the flood so driven
// round the loop taken down by half a trial (61, 281; 155, 237).
TEST(EngineValveChains, NetworksWhereValvesOnceTookTurnsSettle) {
    const auto dir = pelmo::test::MakeTempDir("turnsbreakers");
    int faulty = 0;
    constexpr std::pair<unsigned, int> kDraws[] = {{1, 202}, {2, 185}, {4, 123}, {8, 1},
                                                   {3, 69},  {5, 138}, {2, 235}, {6, 147},
                                                   {9, 131}, {6, 297}, {10, 66}, {2, 265},
                                                   {21, 190}, {11, 85}, {57, 82}, {22, 298},
                                                   {23, 153}, {44, 165}, {52, 16}, {53, 66},
                                                   {59, 101}, {29, 266}, {54, 238}, {12, 168},
                                                   {13, 170}, {29, 68},  {31, 8},   {50, 218},
                                                   {26, 155}, {22, 220}, {32, 60},  {37, 26},
                                                   {45, 221}, {47, 171}, {53, 85},  {11, 109},
                                                   {44, 83},  {61, 281}, {155, 237}};
    for (const auto& [seed, draw] : kDraws) {
        const Network net = DrawnNetwork(seed, draw);
        const EngineSettings s = ChainSettings();
        ExpectChainSound(net, RunToFile(net, s, dir), s, DrawnName(seed, draw), &faulty);
    }
    EXPECT_EQ(faulty, 0);
}

// What junction n asks in the first record of r.
std::vector<double> AskedAtStart(const Network& net, const FileRun& r) {
    std::vector<double> asked(size_t(net.junctions));
    for (int n = 0; n < net.junctions; ++n) asked[size_t(n)] = r.out.NodeQ(0, 6, n + 1);
    return asked;
}

// R1 (70.818 m) feeds J1 through 378.6 m of 147 mm pipe; a sustaining valve V3 set at
// 70.7559 m leads on from J1 to J3, and J4 (asking 3.04 m3/h) hangs on J3 by a breaker V5
// pointing at J3 (water reaches J4 back through it, open). Asking 12.5 m3/h, J1 stands about
// 0.18 m below R1, below V3's setting: J3 and J4 cannot be fed whatever the valves do, and
// the judge must not call them feedable. Asking less, the pipe leaves J1 above the setting,
// and both must get their water.
TEST(EngineValveChains, PipeFrictionBeforeASustainingValveDecidesWhatItCanFeed) {
    const auto dir = pelmo::test::MakeTempDir("frictionfeed");
    int faulty = 0;
    for (const auto& [j1, feedable] : {std::pair{12.5, false}, {1.0, true}, {0.0, true}}) {
        NetBuilder b;
        b.Formula(Formula::kHazenWilliams).Reservoir("R1", 70.818);
        b.Junction("J1", 27.13, j1).Junction("J3", 23.46).Junction("J4", 9.2, 3.04);
        b.Pipe("P1", "R1", "J1", 147.19, 378.64, 120);
        b.Valve("V3", "J1", "J3", LinkKind::kPsv, 150, 70.7559);
        b.Valve("V5", "J4", "J3", LinkKind::kPbv, 150, 17.54);
        const Network net = b.Build();
        const EngineSettings s = ChainSettings();
        const FileRun r = RunToFile(net, s, dir);
        const std::string what = "J1 asks " + std::to_string(j1);
        ExpectChainSound(net, r, s, what, &faulty);
        const std::vector<char> can = Feedable(net, AskedAtStart(net, r));
        EXPECT_EQ(bool(can[2]), feedable) << what << ": J4";
        EXPECT_EQ(bool(can[1]), feedable) << what << ": J3";
        EXPECT_EQ(r.out.NodeQ(0, 7, 3) > 3.0f, feedable) << what << ": J4 gets " << r.out.NodeQ(0, 7, 3);
    }
    EXPECT_EQ(faulty, 0);
}

// Drawn networks where a junction stays dry because the pipes before a sustaining valve lose
// more than the head above its setting that their source has: J2 (seed 1, draw 153: 13.2 m3/h
// through 466 m of 102 mm pipe before the valve's junction), J4 (seed 9, draw 269: the
// network above) and J3 (seed 52, draw 44: the pipe asks nothing itself but carries what the
// junctions behind breakers from its end ask, which have no other way to water), and J4
// where a throttle valve takes the head a sustaining valve further on needs (seed 36, draw
// 83: 0.45 m at 15.6 m3/h through a throttle set at 144.9 leaves the breaker before the
// valve 0.4 m short of its setting; seed 53, draw 293), and J6 behind a sustaining valve set
// at 95.58 m from J0, which a breaker from R2 (90.20 m) ties to R2 whatever the pipes bring
// it: above R2, water runs back to R2 through the breaker open (seed 59, draw 293). The
// engine leaves them dry, and the judge finds no state that feeds them.
TEST(EngineValveChains, NetworksWherePipeFrictionKeepsAJunctionDry) {
    const auto dir = pelmo::test::MakeTempDir("frictiondry");
    int faulty = 0;
    constexpr std::tuple<unsigned, int, int> kDraws[] = {{1, 153, 2}, {9, 269, 4}, {52, 44, 3}, {36, 83, 4}, {53, 293, 4}, {59, 293, 6}};
    for (const auto& [seed, draw, dry] : kDraws) {
        const Network net = DrawnNetwork(seed, draw);
        const EngineSettings s = ChainSettings();
        const FileRun r = RunToFile(net, s, dir);
        const std::string what = DrawnName(seed, draw);
        ExpectChainSound(net, r, s, what, &faulty);
        ASSERT_EQ(net.nodes[size_t(dry)].name, "J" + std::to_string(dry)) << what;
        EXPECT_GT(r.out.NodeQ(0, 6, dry + 1), 1.0f) << what << ": it asks water";
        EXPECT_EQ(r.out.NodeQ(0, 7, dry + 1), 0.0f) << what << ": it stays dry";
        EXPECT_FALSE(Feedable(net, AskedAtStart(net, r))[size_t(dry)]) << what;
    }
    EXPECT_EQ(faulty, 0);
}


// R1 (100 m) feeds J0 through a pipe; a breaker V2 from R2 (90 m) to J0 ties J0 to R2 (above
// it water runs back to R2 through the breaker open), and a sustaining valve V6 leads on to
// J6 (asking 3 m3/h). Set above R2, V6 can never open: J6 is dry and the judge must not call
// it feedable; set below, J6 gets its water.
TEST(EngineValveChains, ABreakerBackToAReservoirBoundsTheHeadBeforeASustainingValve) {
    const auto dir = pelmo::test::MakeTempDir("drainfeed");
    int faulty = 0;
    for (const auto& [setting, feedable] : {std::pair{95.0, false}, {85.0, true}}) {
        NetBuilder b;
        b.Formula(Formula::kHazenWilliams).Reservoir("R1", 100).Reservoir("R2", 90);
        b.Junction("J0", 10).Junction("J6", 5, 3);
        b.Pipe("P1", "R1", "J0", 150, 200, 120);
        b.Valve("V2", "R2", "J0", LinkKind::kPbv, 150, 5);
        b.Valve("V6", "J0", "J6", LinkKind::kPsv, 150, setting);
        const Network net = b.Build();
        const EngineSettings s = ChainSettings();
        const FileRun r = RunToFile(net, s, dir);
        const std::string what = "V6 at " + std::to_string(setting);
        ExpectChainSound(net, r, s, what, &faulty);
        EXPECT_EQ(bool(Feedable(net, AskedAtStart(net, r))[1]), feedable) << what;
        EXPECT_EQ(r.out.NodeQ(0, 7, 2) > 2.99f, feedable) << what << ": J6 gets " << r.out.NodeQ(0, 7, 2);
    }
    EXPECT_EQ(faulty, 0);
}

// Drawn networks where valves alone, reversed breakers and flow controls open and breakers
// holding their drops, join R1 and R2 further apart than those drops (seed 30, draw 169; 34,
// 253; 58, 29): only the small resistance every open valve keeps bounds the water driven
// between them, millions of m3/h, and each valve's law must be judged with it.
TEST(EngineValveChains, ValvesAloneBetweenTwoReservoirsKeepTheirLaws) {
    const auto dir = pelmo::test::MakeTempDir("valvesalone");
    int faulty = 0;
    constexpr std::pair<unsigned, int> kDraws[] = {{30, 169}, {34, 253}, {58, 29}};
    for (const auto& [seed, draw] : kDraws) {
        const Network net = DrawnNetwork(seed, draw);
        const EngineSettings s = ChainSettings();
        const FileRun r = RunToFile(net, s, dir);
        const std::string what = DrawnName(seed, draw);
        ExpectChainSound(net, r, s, what, &faulty);
        float most = 0;
        for (int l = 0; l < int(net.links.size()); ++l) most = std::max(most, std::fabs(r.out.LinkQ(0, 2, l + 1)));
        EXPECT_GT(most, 1e6f) << what;
    }
    EXPECT_EQ(faulty, 0);
}

}  // namespace
}  // namespace qorsim::test
