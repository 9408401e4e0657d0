// Junctions behind control valves get their water whenever the network can bring it, and each
// valve's state agrees with the heads the results file holds.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "engine_test_util.h"
#include "support/test_env.h"
#include "valve_oracle.h"

namespace qorsim::test {
namespace {

// Every fault the judge finds in every record of a run, under `what`. A step not balanced is
// unsettled but where the run finds no balance with a valve at its limit; `strict`: a fault.
// The unsettled steps are counted into *unsettled.
void ExpectSound(const Network& net, const FileRun& r, const EngineSettings& s, const std::string& what,
                 bool strict, int* faulty, int* unsettled = nullptr) {
    ASSERT_EQ(r.status, kRunOk) << what << "\n" << r.report;
    const int steps = int((s.stop - s.start) / s.hydraulic_step) + 1;
    bool any = false;
    const OracleTolerances tol{std::max(s.qacc, 0.001), std::max(s.hacc, 0.001) * 5};
    for (int k = 0; k < steps; ++k) {
        const int64_t t = s.start + k * s.hydraulic_step;
        const RecordView rec = ViewOf(r.out, k);
        std::vector<std::string> faults = JudgeRecord(net, rec, tol, r.Balanced(t), s.qacc);
        const bool settled = r.Balanced(t) || (r.NoBalance(t) && AnyValveAtItsLimit(net, rec, tol));
        if (unsettled) *unsettled += !settled;
        if (strict && !settled) faults.push_back("the step is not balanced");
        for (const std::string& f : faults) {
            ADD_FAILURE() << what << " at " << ClockText(t) << ": " << f;
            any = true;
        }
    }
    if (any && faulty) ++*faulty;
    if (any) std::cout << r.report;
}

// R1 (83.18 m) - P3 - J9; a PSV V4 (15.865 m) J9 -> J7, a TCV V11 (38.912) J7 -> J10, P21
// J10 -> J5 and P22 J9 -> J5 close a loop. The PBV V15 (1.686 m) feeds the dead end J12 from
// J10: J12 gets its 5.06 m3/h at J10's head less the setting.
TEST(EngineValveFeeding, PressureBreakerFeedsTheDeadEndBehindIt) {
    NetBuilder b;
    b.Formula(Formula::kHazenWilliams).Reservoir("R1", 83.18);
    b.Junction("J9", 5.09, 0.111).Junction("J7", 15.65, 0.136).Junction("J10", 14.76, 7.25);
    b.Junction("J12", 13.96, 5.06).Junction("J5", 16.39);
    b.Pipe("P3", "R1", "J9", 200, 127.6, 135.6);
    b.Valve("V4", "J9", "J7", LinkKind::kPsv, 150, 15.865);
    b.Valve("V11", "J7", "J10", LinkKind::kTcv, 150, 38.912);
    b.Pipe("P21", "J10", "J5", 150, 655.8, 125.7).Pipe("P22", "J9", "J5", 150, 1500, 130);
    b.Valve("V15", "J10", "J12", LinkKind::kPbv, 150, 1.686);
    const Network net = b.Build();
    const auto dir = pelmo::test::MakeTempDir("pbv");
    for (const double acc : {0.01, 0.001}) {
        EngineSettings s = Period(0);
        s.qacc = s.hacc = acc;
        const FileRun r = RunToFile(net, s, dir);
        int faulty = 0;
        ExpectSound(net, r, s, "accuracy " + std::to_string(acc), true, &faulty);
        EXPECT_NEAR(r.out.NodeQ(0, 7, 4), 5.06, acc);
        EXPECT_NEAR(r.out.NodeQ(0, 13, 3) - r.out.NodeQ(0, 13, 4), 1.686, acc);
        EXPECT_EQ(r.out.LinkQ(0, 6, 6), 3.0f);
        EXPECT_EQ(r.report.find("cut off"), std::string::npos) << r.report;
        EXPECT_NE(r.report.find("00:00  balanced after"), std::string::npos) << r.report;
    }
}

// Two pressure breakers of 1.3 m in a row from R (80.45 m), J4 (1 m3/h) between them, beyond
// the second a dead end asking nothing, asking 2 m3/h, or a reservoir lower or higher than R
// less both drops; the first straight from R or behind a pipe. J4 gets its water through the
// first, and each breaker's state agrees with the heads.
TEST(EngineValveFeeding, PressureBreakersInARowFeedTheJunctionBetween) {
    const auto dir = pelmo::test::MakeTempDir("pbvpair");
    int faulty = 0;
    for (const bool pipe : {false, true})
        for (int beyond = 0; beyond < 4; ++beyond) {
            NetBuilder b;
            b.Formula(Formula::kHazenWilliams).Reservoir("R", 80.45);
            b.Junction("J4", 10, 1).Junction("J5", 10, beyond == 1 ? 2 : 0);
            if (pipe) b.Junction("J1", 10).Pipe("P1", "R", "J1", 150, 200, 120);
            b.Valve("V1", pipe ? "J1" : "R", "J4", LinkKind::kPbv, 150, 1.3);
            b.Valve("V2", "J4", "J5", LinkKind::kPbv, 150, 1.3);
            if (beyond >= 2) b.Reservoir("R2", beyond == 2 ? 70 : 79).Pipe("P2", "J5", "R2", 150, 300, 120);
            const Network net = b.Build();
            EngineSettings s = Period(0);
            s.qacc = s.hacc = 0.001;
            const FileRun r = RunToFile(net, s, dir);
            const std::string what =
                std::string(pipe ? "behind a pipe" : "from R") + ", beyond " + std::to_string(beyond);
            ExpectSound(net, r, s, what, true, &faulty);
            EXPECT_NEAR(r.out.NodeQ(0, 7, 1), 1.0, 1e-3) << what;
            EXPECT_EQ(r.out.LinkQ(0, 6, pipe ? 2 : 1), 3.0f) << what;
        }
    EXPECT_EQ(faulty, 0);
}

// The kinds of valve, each with settings below, at and above what the network gives it
// (PRV and PSV heads around R's 80 m, PBV drops around the 20 m down to the low reservoir,
// FCV flows around the 5 m3/h beyond it, TCV coefficients from nearly open to nearly shut).
struct KindSettings {
    LinkKind kind;
    const char* name;
    double settings[3];
};
constexpr KindSettings kKinds[] = {{LinkKind::kPrv, "PRV", {60, 80, 100}},
                                   {LinkKind::kPsv, "PSV", {60, 80, 100}},
                                   {LinkKind::kPbv, "PBV", {1.3, 20, 35}},
                                   {LinkKind::kFcv, "FCV", {1, 5, 50}},
                                   {LinkKind::kTcv, "TCV", {0.5, 38.912, 1e4}}};

// Every kind of valve upstream x every kind downstream of a junction J that asks water, each
// at its three settings: R (80 m) - P1 - A - U - J - D - B, and beyond B nothing, a low
// reservoir (60 m) or a high one (95 m); A asking nothing or 5 m3/h. Every junction water can
// reach gets it, and each valve's state agrees with the heads.
TEST(EngineValveFeeding, EveryPairOfValveKindsAroundAJunctionFeedsIt) {
    const auto dir = pelmo::test::MakeTempDir("pairs");
    int cases = 0, faulty = 0;
    for (const KindSettings& up : kKinds)
        for (const KindSettings& down : kKinds)
            for (const double su : up.settings)
                for (const double sd : down.settings)
                    for (int tail = 0; tail < 3; ++tail)
                        for (const double da : {0.0, 5.0}) {
                            NetBuilder b;
                            b.Formula(Formula::kHazenWilliams).Reservoir("R", 80);
                            b.Junction("A", 0, da).Junction("J", 0, 3).Junction("B", 0, 2);
                            b.Pipe("P1", "R", "A", 200, 300, 120);
                            b.Valve("U", "A", "J", up.kind, 150, su).Valve("D", "J", "B", down.kind, 150, sd);
                            if (tail > 0)
                                b.Reservoir("R2", tail == 1 ? 60 : 95).Pipe("P2", "B", "R2", 150, 400, 120);
                            const Network net = b.Build();
                            EngineSettings s = Period(0);
                            s.qacc = s.hacc = 0.001;
                            const std::string what = std::string(up.name) + " " + std::to_string(su) +
                                                     " -> " + down.name + " " + std::to_string(sd) +
                                                     ", tail " + std::to_string(tail) + ", A asks " +
                                                     std::to_string(da);
                            ExpectSound(net, RunToFile(net, s, dir), s, what, true, &faulty);
                            ++cases;
                        }
    EXPECT_EQ(faulty, 0) << "of " << cases;
}

// The hour pattern 1 of these networks: a day of factors, from half to one and a half.
void DayPattern(Network& net) {
    net.patterns.hour = {{1, {}}};
    for (int h = 0; h < 24; ++h) net.patterns.hour[0].second.push_back(1 + 0.5 * std::sin(h * 0.9));
}

// Networks drawn at random (a fixed seed): 3 to 16 junctions on a tree from one or two
// reservoirs, some loops closed; a third of the links valves of every kind, either way round,
// set from far below to above what the sources give (pressure valves around the reservoirs'
// heads, breakers up to 30 m, flow controls up to 40 m3/h, throttles from nearly open to
// nearly shut); some check valves, a pump or a hydrant now and then, a pipe or two shut; demand-driven
// junctions on a day's pattern, 6 hours. Every junction water can reach gets it; in every step
// told balanced each valve's state agrees with the heads, no link shut could feed a zone
// without water, and every junction balances.
TEST(EngineValveFeeding, RandomNetworksWithValvesFeedEveryJunctionTheyCan) {
    std::mt19937 rng(8808);
    std::uniform_real_distribution<double> u(0, 1);
    const LinkKind valves[] = {LinkKind::kPrv, LinkKind::kPsv, LinkKind::kPbv, LinkKind::kFcv,
                               LinkKind::kTcv};
    const auto dir = pelmo::test::MakeTempDir("randvalves");
    const int cases = 600;
    int faulty = 0, valve_count = 0, unsettled = 0;
    for (int i = 0; i < cases; ++i) {
        const int n = 3 + int(u(rng) * 14);
        NetBuilder b;
        b.Formula(Formula::kHazenWilliams).PumpCurve(1, {{0, 300, -0.0004, 0, 30}});
        b.HydrantCurve(1, {{0, 300, 0.0005, 0, 2}});
        const double top = 40 + 60 * u(rng);
        b.Reservoir("R1", top);
        const bool two = u(rng) < 0.4;
        const double second = top * (0.6 + 0.5 * u(rng));
        if (two) b.Reservoir("R2", second);
        int links = 0;
        auto link = [&](const std::string& a, const std::string& z) {
            const std::string name = "L" + std::to_string(links++);
            const double r = u(rng);
            if (r < 0.33) {
                const LinkKind k = valves[int(u(rng) * 5)];
                const double w = u(rng);
                const double setting = k == LinkKind::kPrv || k == LinkKind::kPsv ? top - 40 + 50 * w
                                       : k == LinkKind::kPbv                      ? 0.5 + 30 * w
                                       : k == LinkKind::kFcv                      ? 0.5 + 40 * w
                                                                                  : 0.1 * std::pow(1e5, w);
                // Mostly with the water, now and then against it.
                if (u(rng) < 0.8)
                    b.Valve(name, a, z, k, 100 + 100 * u(rng), setting);
                else
                    b.Valve(name, z, a, k, 100 + 100 * u(rng), setting);
                ++valve_count;
            } else if (r < 0.38) {
                b.Pipe(name, a, z, 100 + 150 * u(rng), 50 + 500 * u(rng), 110, LinkKind::kCheckValvePipe);
            } else if (r < 0.40) {
                b.Pump(name, a, z, 1);
            } else if (r < 0.42) {
                b.Hydrant(name, a, z, 1);
            } else {
                b.Pipe(name, a, z, 80 + 200 * u(rng), 50 + 900 * u(rng), 110);
                if (u(rng) < 0.04) b.Close(name);
            }
        };
        DrawTree(
            rng, b, {n, two, top * 0.4, 0.75, 0.12, 4}, [&] { return 0.5 + 15 * u(rng); }, link);
        Network net = b.Build();
        DayPattern(net);
        EngineSettings s = Period(5);
        s.qacc = s.hacc = i % 2 ? 0.01 : 0.001;
        ExpectSound(net, RunToFile(net, s, dir), s, "case " + std::to_string(i), false, &faulty, &unsettled);
    }
    EXPECT_EQ(faulty, 0) << "of " << cases;
    // Networks this wild may leave the method unsettled (told, and not judged by their heads),
    // but seldom.
    EXPECT_LE(unsettled, 0.05 * 6 * cases)
        << "steps neither balanced nor without a balance at a valve's limit";
    // The draw holds valves enough: some 2,000 over the networks.
    EXPECT_GT(valve_count, 1500);
}

}  // namespace
}  // namespace qorsim::test
