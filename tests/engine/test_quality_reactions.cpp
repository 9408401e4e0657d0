// Water quality reactions: bulk decay and growth along pipes, each pipe by its own
// coefficients, towards a limiting concentration and never past it, and wall reactions
// limited by the transfer to the wall in laminar flow and in still water.
#include <gtest/gtest.h>

#include <cmath>

#include "quality_test_util.h"

namespace qorsim::test {
namespace {

// R holds 1 mg/l; after the first fill J receives water that spent the travel time T in
// the pipe: 30 m3 at 0.01 m3/s, T = 3000 s, ten quality steps (with a travel time between
// two multiples of the step the outflow mixes water of two ages, and the mean of two
// exponentials lies slightly above the exponential of the mean). Bulk decay k (per day): C = exp(k T);
// towards a limiting concentration CL: CL + (1 - CL) exp(k T). Wall decay kw (m/day) with mass transfer: the
// rate is 4/D * kw kf / (kw + kf) with kf = Sh Dm / D, Sh = 0.0149 Re^0.88 (nu/Dm)^(1/3); here D = 0.2 m, v =
// 0.01/0.0314159 = 0.31831 m/s, Re = 0.31831 * 0.2 / 1.31e-6 = 48597.
TEST(Quality, FirstOrderDecayAlongAPipeFollowsTheExponential) {
    const double T = 3000, length = 30 / (kPi / 4 * 0.04);
    const double re = 0.01 / (kPi / 4 * 0.04) * 0.2 / 1.31e-6;
    const double dm = 1.21e-9, sh = 0.0149 * std::pow(re, 0.88) * std::cbrt(1.31e-6 / dm);
    const double kf = sh * dm / 0.2, kw = 0.3 / 86400;
    const double wall_rate = -4 / 0.2 * kw * kf / (kw + kf);
    struct Case {
        double bulk, wall, limit, expected;
    } cases[] = {
        {-2.0, 0, -99, std::exp(-2.0 * T / 86400)},
        {-24.0, 0, -99, std::exp(-24.0 * T / 86400)},
        {-24.0, 0, 0.4, 0.4 + 0.6 * std::exp(-24.0 * T / 86400)},
        {0, -0.3, -99, std::exp(wall_rate * T)},
        {-2.0, -0.3, -99, std::exp((-2.0 / 86400 + wall_rate) * T)},
    };
    for (const Case& c : cases) {
        Network net = OnePipe(200, length);
        SetQuality(&net, 1);
        net.nodes[size_t(NodeAt(net, "R"))].initial_quality = 1;
        net.quality.limiting = c.limit;
        net.quality.global_bulk = c.bulk;
        net.links[0].bulk = c.bulk;
        net.links[0].wall = c.wall;
        QualityRun r = RunQuality(net, Period(3));
        ASSERT_TRUE(r.ok);
        EXPECT_NEAR(r.Node(2, 14, "J"), c.expected, 1e-6) << c.bulk << " " << c.wall << " " << c.limit;
        EXPECT_NEAR(r.Node(3, 14, "J"), c.expected, 1e-6);
    }
}

// Two pipes in series, R - P1 - J1 - P2 - J2, each 30 m3 passed in T = 3000 s by J2's
// 0.01 m3/s, each with its own bulk coefficient: each decays by its own, whether the
// coefficients differ, agree or one is 0 or a growth, whether a wall reaction in P2 makes
// each pipe's reactions its own, and towards a limiting concentration.
TEST(Quality, EachPipeReactsByItsOwnBulkCoefficient) {
    const double T = 3000, length = 30 / (kPi / 4 * 0.04);
    const double re = 0.01 / (kPi / 4 * 0.04) * 0.2 / 1.31e-6;
    const double dm = 1.21e-9, sh = 0.0149 * std::pow(re, 0.88) * std::cbrt(1.31e-6 / dm);
    const double kf = sh * dm / 0.2, kw = 0.3 / 86400;
    const double wall_rate = -4 / 0.2 * kw * kf / (kw + kf);
    auto decay = [&](double per_day) { return std::exp(per_day / 86400 * T); };
    struct Case {
        double k1, k2, wall2, limit, j1, j2;
    } cases[] = {
        {-2.0, -24.0, 0, -99, decay(-2), decay(-2) * decay(-24)},
        {-24.0, -2.0, 0, -99, decay(-24), decay(-24) * decay(-2)},
        {-5.0, -5.0, 0, -99, decay(-5), decay(-5) * decay(-5)},
        {0, -5.0, 0, -99, 1, decay(-5)},
        {-5.0, 0, 0, -99, decay(-5), decay(-5)},
        {-5.0, 2.0, 0, -99, decay(-5), decay(-5) * decay(2)},
        {-2.0, -24.0, -0.3, -99, decay(-2), decay(-2) * std::exp((-24.0 / 86400 + wall_rate) * T)},
        {-24.0, -2.0, 0, 0.4, 0.4 + 0.6 * decay(-24), 0.4 + 0.6 * decay(-24) * decay(-2)},
    };
    for (const Case& c : cases) {
        NetBuilder b;
        b.Junction("J1", 0, 0).Junction("J2", 0, 36).Reservoir("R", 50);
        b.Pipe("P1", "R", "J1", 200, length, 0.1).Pipe("P2", "J1", "J2", 200, length, 0.1);
        Network net = b.Build();
        SetQuality(&net, 1);
        net.nodes[size_t(NodeAt(net, "R"))].initial_quality = 1;
        net.quality.limiting = c.limit;
        net.quality.global_bulk = c.k1;
        net.links[0].bulk = c.k1;
        net.links[1].bulk = c.k2;
        net.links[1].wall = c.wall2;
        QualityRun r = RunQuality(net, Period(3));
        ASSERT_TRUE(r.ok);
        for (int k = 2; k <= 3; ++k) {
            EXPECT_NEAR(r.Node(k, 14, "J1"), c.j1, 1e-6)
                << c.k1 << " " << c.k2 << " " << c.wall2 << " " << c.limit;
            EXPECT_NEAR(r.Node(k, 14, "J2"), c.j2, 1e-6)
                << c.k1 << " " << c.k2 << " " << c.wall2 << " " << c.limit;
        }
        EXPECT_LT(std::fabs(r.balance.RelativeError()), 1e-6);  // parcels in single precision
    }
}

// Towards a limiting concentration the bulk reaction acts only from the side it works on:
// a decay above the limit, a growth below it. Same pipe as above (T = 3000 s, turbulent
// wall rate w). On the far side the water keeps its value; when the wall reaction carries
// the water across the limit, the bulk term joins in or drops out there: C reaches CL at
// t* along dC/dt = (w - |k|) C + |k| CL, then follows dC/dt = w C for the rest of T.
TEST(Quality, ReactionTowardsALimitStopsAtTheLimit) {
    const double T = 3000, length = 30 / (kPi / 4 * 0.04);
    const double re = 0.01 / (kPi / 4 * 0.04) * 0.2 / 1.31e-6;
    const double dm = 1.21e-9, sh = 0.0149 * std::pow(re, 0.88) * std::cbrt(1.31e-6 / dm);
    const double kf = sh * dm / 0.2;
    auto wall_rate = [&](double wall) {
        const double kw = std::fabs(wall) / 86400;
        return (wall < 0 ? -4 : 4) / 0.2 * kw * kf / (kw + kf);
    };
    auto crossing = [&](double bulk, double wall, double cl, double c0) {
        const double w = wall_rate(wall), m = std::fabs(bulk) / 86400;
        const double alpha = w - m, fixed = -m * cl / alpha;
        const double t = std::log((cl - fixed) / (c0 - fixed)) / alpha;
        EXPECT_GT(t, 0);
        EXPECT_LT(t, T);
        return cl * std::exp(w * (T - t));
    };
    struct Case {
        double bulk, wall, limit, c0, expected;
    } cases[] = {
        {-24.0, 0, 0.4, 0.2, 0.2},                                     // decay below the limit: none
        {24.0, 0, 0.4, 1.0, 1.0},                                      // growth above it: none
        {24.0, 0, 1.5, 1.0, 1.5 - 0.5 * std::exp(-24.0 * T / 86400)},  // growth below it
        {-24.0, -0.3, 0.9, 1.0, crossing(-24.0, -0.3, 0.9, 1.0)},      // decays through the limit
        {24.0, 0.3, 1.1, 1.0, crossing(24.0, 0.3, 1.1, 1.0)},          // grows through it
        {-24.0, -0.3, 1.5, 1.0, std::exp(wall_rate(-0.3) * T)},        // below it: the wall alone
    };
    for (const Case& c : cases) {
        Network net = OnePipe(200, length);
        SetQuality(&net, 1);
        for (Node& n : net.nodes) n.initial_quality = c.c0;
        net.quality.limiting = c.limit;
        net.quality.global_bulk = net.links[0].bulk = c.bulk;
        net.links[0].wall = c.wall;
        QualityRun r = RunQuality(net, Period(3));
        ASSERT_TRUE(r.ok);
        for (int k = 2; k <= 3; ++k)
            EXPECT_NEAR(r.Node(k, 14, "J"), c.expected, 1e-6) << c.bulk << " " << c.wall << " " << c.limit;
        EXPECT_LT(std::fabs(r.balance.RelativeError()), 1e-6);  // parcels in single precision
        if (c.wall == 0 && c.expected == c.c0) {
            EXPECT_EQ(r.balance.reacted, 0.0);
        }
    }

    // A storage tank decaying towards a limit above its water keeps its value.
    NetBuilder b;
    b.Junction("J", 0, 36).Reservoir("R", 100).Cylinder("T", 0, 50, 40, 60, 5);
    b.Valve("V", "R", "T", LinkKind::kFcv, 200, 36).Pipe("P", "T", "J", 150, 100, 0.1);
    Network net = b.Build();
    SetQuality(&net, 1);
    for (Node& n : net.nodes) n.initial_quality = 0.2;
    net.quality.limiting = 0.5;
    net.quality.tank_bulk = {{NodeAt(net, "T"), -5.0}};
    QualityRun r = RunQuality(net, Period(4));
    ASSERT_TRUE(r.ok);
    for (int k = 0; k <= 4; ++k) EXPECT_NEAR(r.Node(k, 14, "T"), 0.2, 1e-7) << k;
    EXPECT_EQ(r.balance.reacted, 0.0);
    EXPECT_TRUE(r.ReportHas("limiting concentration 0.5 mg/l"));
}

// The shared cases: R1 -> P1 -> J1 -> P2 -> J2, every node at 0.1 mg/l; a decay towards a
// limit of 0.5 and a growth towards 0.05 both leave the water at 0.1 all day, and the
// report's mass balance has nothing reacted.
TEST(Quality, WaterOnTheFarSideOfTheLimitKeepsItsValueThroughTheProgram) {
    for (const char* name : {"limiting_below", "limiting_growth_above"}) {
        const CaseRun r = RunCase(name);
        if (!r.present) PELMO_SHARED_MISSING(std::string("engine-cases/quality/") + name);
        ASSERT_EQ(r.status, kRunOk) << r.report;
        for (int k = 0; k <= 24; ++k)
            for (const char* node : {"J1", "J2"})
                EXPECT_NEAR(r.out.NodeQ(k, 14, r.Node(node)), 0.1, 1e-6) << name << " " << node << " " << k;
        EXPECT_NE(r.report.find(", reacted 0, "), std::string::npos) << name << r.report;
    }
}

// Wall decay (kw = 0.3 m/day) limited by the transfer to the wall, kf = Sh Dm / D, rate
// 4/D kw kf / (kw + kf). A short laminar pipe: 50.8 mm, 103.3 m, 0.08 m3/h, nu =
// 1.021933e-6, Dm = 1.2077e-9: Re = 545, Sc = 846.2, y = D/L Re Sc = 226.8 and the
// developing-flow Sh = 3.65 + 0.0668 y / (1 + 0.04 y^(2/3)) = 9.73 (3.65 fully developed);
// over the travel time of 9423 s, C = 0.8513 (0.9391 with 3.65). Still water at a dead end
// (100 mm): Sh = 2, kf = 2.42e-8 m/s, rate 9.613e-7 /s, C = exp(-rate t).
TEST(Quality, WallReactionInLaminarFlowUsesTheEntranceLengthAndInStillWaterDiffusion) {
    NetBuilder b;
    b.Junction("J", 0, 0.08).Junction("A", 0, 20).Junction("D", 0).Reservoir("R", 50);
    b.Pipe("P", "R", "J", 50.8, 103.3, 0.1)
        .Pipe("P1", "R", "A", 200, 500, 0.1)
        .Pipe("P2", "A", "D", 100, 200, 0.1);
    Network net = b.Build();
    net.options.viscosity = 1.021933e-6;
    SetQuality(&net, 1);
    net.quality.diffusivity = 1.2077e-9;
    net.quality.global_wall = -0.3;
    for (Link& l : net.links) l.wall = -0.3;
    net.nodes[size_t(NodeAt(net, "R"))].initial_quality = 1;
    net.nodes[size_t(NodeAt(net, "D"))].initial_quality = 1;
    QualityRun r = RunQuality(net, Period(9));
    ASSERT_TRUE(r.ok);
    ASSERT_NEAR(r.Link(1, 2, "P2"), 0.0, 1e-6);
    const double kw = 0.3 / 86400, kf = 2 * 1.2077e-9 / 0.1, still = 4 / 0.1 * kw * kf / (kw + kf);
    for (int k = 3; k <= 9; ++k) {
        EXPECT_NEAR(r.Node(k, 14, "J"), 0.8513, 2e-4) << k;
        EXPECT_NEAR(r.Node(k, 14, "D"), std::exp(-still * 3600 * k), 1e-6) << k;
    }

    // The shared case through the program.
    const CaseRun c = RunCase("laminar_wall_sherwood");
    if (!c.present) PELMO_SHARED_MISSING("engine-cases/quality/laminar_wall_sherwood");
    ASSERT_EQ(c.status, kRunOk) << c.report;
    for (int k = 3; k <= 24; ++k) EXPECT_NEAR(c.out.NodeQ(k, 14, c.Node("J1")), 0.8513, 2e-4) << k;
}

}  // namespace
}  // namespace qorsim::test
