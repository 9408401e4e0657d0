// Hand-checkable hydraulic cases, each with its expected figures worked out below.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine_test_util.h"

namespace qorsim::test {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Mass balance at every junction of every record, from the link flows themselves:
// inflow - outflow - consumption within the flow accuracy.
void ExpectMassBalance(const Network& net, const MemoryRun& r, double tol = 0.01) {
    for (size_t k = 0; k < r.records.size(); ++k) {
        std::vector<double> net_in(net.nodes.size(), 0.0);
        for (size_t l = 0; l < net.links.size(); ++l) {
            const double q = r.records[k][LinkValue(r.nodes, r.links, 2, int(l))];
            net_in[size_t(net.links[l].from)] -= q;
            net_in[size_t(net.links[l].to)] += q;
        }
        for (int n = 0; n < net.junctions; ++n) {
            const double used = r.records[k][NodeValue(r.nodes, 7, n)];
            EXPECT_NEAR(net_in[size_t(n)] - used, 0.0, tol)
                << "junction " << net.nodes[size_t(n)].name << " record " << k;
            EXPECT_NEAR(r.records[k][NodeValue(r.nodes, 9, n)], 0.0, tol);
        }
    }
}

// One pipe between two reservoirs, Darcy-Weisbach with Colebrook-White.
// With S = h/L, Colebrook gives the velocity directly:
//   v = -2 sqrt(2gDS) log10(k/(3.7D) + 2.51 nu / (D sqrt(2gDS)))
// h = 10 m, L = 1000 m, D = 0.3 m, k = 0.1 mm, nu = 1.31e-6:
//   sqrt(2gDS) = sqrt(2*9.81*0.3*0.01) = 0.242611
//   k/(3.7D) = 9.0090e-5, 2.51 nu/(D*0.242611) = 4.5176e-5, log10(1.35267e-4) = -3.86881
//   v = 1.87723 m/s, Q = v * pi/4 * 0.09 = 0.132692 m3/s = 477.69 m3/h.
TEST(EngineHydraulics, OnePipeBetweenTwoReservoirsFollowsColebrook) {
    NetBuilder b;
    b.Reservoir("R1", 100).Reservoir("R2", 90).Pipe("P1", "R1", "R2", 300, 1000, 0.1);
    Network net = b.Build();
    MemoryRun r = RunInMemory(net, Period(0));
    ASSERT_TRUE(r.ok);
    const double root = std::sqrt(2 * 9.81 * 0.3 * 0.01);
    const double v = -2 * root * std::log10(0.1e-3 / (3.7 * 0.3) + 2.51 * 1.31e-6 / (0.3 * root));
    const double q = v * kPi / 4 * 0.09 * 3600;
    EXPECT_NEAR(q, 477.69, 0.01);
    EXPECT_NEAR(r.Link(0, 2, "P1"), q, 0.01);
    EXPECT_NEAR(r.Link(0, 3, "P1"), v, 1e-4);
    EXPECT_NEAR(r.Link(0, 4, "P1"), 10.0, 1e-6);
    EXPECT_NEAR(r.Link(0, 5, "P1"), 10.0, 1e-5);  // m per km
    EXPECT_EQ(r.Link(0, 6, "P1"), 3.0f);
}

// Series and parallel, Hazen-Williams: R1 (100 m) - P1 - J1 - {P2 | P3} - R2 (90 m), all
// pipes L = 1000 m, D = 0.3 m, C = 120: r = 10.667 L / (C^1.852 D^4.871)
// = 10667 / (7089.7 * 0.0028390) = 530.08.
// The parallel pair carries Q/2 each, so 10 = r Q^1.852 (1 + 2^-1.852) and
// Q = (10 / (530.08 * 1.27738))^(1/1.852) = 0.10271 m3/s = 369.74 m3/h;
// H(J1) = 100 - r Q^1.852 = 100 - 7.8314 = 92.169 m.
TEST(EngineHydraulics, SeriesAndParallelPipesShareTheHead) {
    NetBuilder b;
    b.Junction("J1", 50)
        .Reservoir("R1", 100)
        .Reservoir("R2", 90)
        .Pipe("P1", "R1", "J1", 300, 1000, 120)
        .Pipe("P2", "J1", "R2", 300, 1000, 120)
        .Pipe("P3", "J1", "R2", 300, 1000, 120)
        .Formula(Formula::kHazenWilliams);
    Network net = b.Build();
    MemoryRun r = RunInMemory(net, Period(0));
    ASSERT_TRUE(r.ok);
    const double res = 10.667 * 1000 / (std::pow(120, 1.852) * std::pow(0.3, 4.871));
    EXPECT_NEAR(res, 530.08, 0.01);
    const double q = std::pow(10 / (res * (1 + std::pow(2.0, -1.852))), 1 / 1.852);
    EXPECT_NEAR(q * 3600, 369.74, 0.01);
    EXPECT_NEAR(100 - res * std::pow(q, 1.852), 92.169, 0.001);
    EXPECT_NEAR(r.Link(0, 2, "P1"), q * 3600, 0.01);
    EXPECT_NEAR(r.Link(0, 2, "P2"), q * 1800, 0.01);
    EXPECT_NEAR(r.Link(0, 2, "P3"), q * 1800, 0.01);
    EXPECT_NEAR(r.Node(0, 13, "J1"), 100 - res * std::pow(q, 1.852), 0.001);
    EXPECT_NEAR(r.Node(0, 12, "J1"), 100 - res * std::pow(q, 1.852) - 50, 0.001);
    ExpectMassBalance(net, r);
}

// A pump lifting from R1 (10 m) into R2 (40 m) on H = 50 - 0.001 Q^2 (Q in m3/h):
// the gain must be 30 m, so Q = sqrt(20 / 0.001) = 141.421 m3/h; the power is
// 9.81 * Q[m3/s] * 30 = 9.81 * 0.0392837 * 30 = 11.561 kW. At 80 % speed the curve is
// s^2 H(Q/s): 32 - 0.001 Q^2 = 30 gives Q = 44.721 m3/h. Lifting 60 m (into 70 m) the
// pump cannot deliver (shut-off head 50 m) and closes with a warning.
TEST(EngineHydraulics, PumpRunsAtItsOperatingPoint) {
    for (auto [lift, speed_rule, expect_q] :
         {std::tuple{40.0, "", 141.421}, std::tuple{40.0, "0.8", 44.721}, std::tuple{70.0, "", 0.0}}) {
        NetBuilder b;
        b.Reservoir("R1", 10).Reservoir("R2", lift).Pump("PU1", "R1", "R2", 1);
        b.PumpCurve(1, {{0, 200, -0.001, 0, 50}});
        if (*speed_rule) b.Rule(std::string("LINK PU1 ") + speed_rule + " AT TIME 0");
        Network net = b.Build();
        MemoryRun r = RunInMemory(net, Period(0));
        ASSERT_TRUE(r.ok);
        EXPECT_NEAR(r.Link(0, 2, "PU1"), expect_q, 0.001) << lift << " " << speed_rule;
        EXPECT_NEAR(r.Link(0, 4, "PU1"), 10 - lift, 1e-6);
        if (expect_q > 0) {
            EXPECT_EQ(r.Link(0, 6, "PU1"), 3.0f);
            EXPECT_NEAR(r.Link(0, 7, "PU1"), *speed_rule ? 0.8 : 1.0, 1e-6);
        } else {
            EXPECT_EQ(r.Link(0, 6, "PU1"), 2.0f);
            EXPECT_TRUE(r.ReportHas("cannot deliver the head"));
        }
    }
    // Power at full speed.
    NetBuilder b;
    b.Reservoir("R1", 10)
        .Reservoir("R2", 40)
        .Pump("PU1", "R1", "R2", 1)
        .PumpCurve(1, {{0, 200, -0.001, 0, 50}});
    MemoryRun r = RunInMemory(b.Build(), Period(0));
    EXPECT_NEAR(r.Link(0, 3, "PU1"), 9.81 * 141.421 / 3600 * 30, 0.001);
}

// A PRV holding its setting: R1 (100 m) - P1 - J1 - PRV (70 m +MSL) - J2 (50 m3/h).
// J2 is fed only through the valve, so H(J2) = 70 and the valve carries 50 m3/h;
// H(J1) = 100 - h(P1, 50 m3/h) with H-W r = 530.08 (as above):
// h = 530.08 * (50/3600)^1.852 = 530.08 * 3.6363e-4 = 0.19275 m, H(J1) = 99.807 m.
// With a setting of 120 m (above the supply head) the valve stands open instead.
TEST(EngineHydraulics, PrvHoldsItsSettingOrOpens) {
    for (double setting : {70.0, 120.0}) {
        NetBuilder b;
        b.Junction("J1", 0).Junction("J2", 0, 50).Reservoir("R1", 100);
        b.Pipe("P1", "R1", "J1", 300, 1000, 120).Valve("V1", "J1", "J2", LinkKind::kPrv, 300, setting);
        b.Formula(Formula::kHazenWilliams);
        Network net = b.Build();
        MemoryRun r = RunInMemory(net, Period(0));
        ASSERT_TRUE(r.ok);
        const double hj1 = 100 - 530.08 * std::pow(50 / 3600.0, 1.852);
        EXPECT_NEAR(hj1, 99.807, 0.001);
        EXPECT_NEAR(r.Node(0, 13, "J1"), hj1, 0.001);
        EXPECT_NEAR(r.Link(0, 2, "V1"), 50, 0.001);
        if (setting == 70)
            EXPECT_NEAR(r.Node(0, 13, "J2"), 70, 0.001);
        else
            EXPECT_NEAR(r.Node(0, 13, "J2"), hj1, 0.001);
        EXPECT_NEAR(r.Link(0, 7, "V1"), setting, 1e-4);
        ExpectMassBalance(net, r);
    }
}

// A pressure valve inside a loop: R (100 m) - P1 - A, A - valve - B - P2 - C (80 m3/h),
// A - P3 - C closes the loop and C also drains to R2 (60 m) through P4. The PRV holds B at
// 70 m, the PSV holds A at 99.8 m; either way its flow is what its held node passes on,
// which must agree with the heads in every trial for the method to converge as fast as
// without the valve.
TEST(EngineHydraulics, PressureValveInALoopHoldsItsSettingInAFewTrials) {
    struct Case {
        LinkKind kind;
        double setting;
        const char* held;
    };
    for (const Case& c : {Case{LinkKind::kPrv, 70, "B"}, Case{LinkKind::kPsv, 99.8, "A"}}) {
        SCOPED_TRACE(int(c.kind));
        NetBuilder b;
        b.Junction("A", 0).Junction("B", 0).Junction("C", 0, 80).Reservoir("R", 100);
        b.Pipe("P1", "R", "A", 300, 1000, 120).Valve("V", "A", "B", c.kind, 200, c.setting);
        b.Pipe("P2", "B", "C", 200, 500, 120).Pipe("P3", "A", "C", 100, 2000, 120);
        b.Reservoir("R2", 60).Pipe("P4", "C", "R2", 150, 1000, 120);
        b.Formula(Formula::kHazenWilliams);
        Network net = b.Build();
        int trials = 0;
        MemoryRun r = RunInMemory(net, Period(0), [&](const Simulation& s) { trials = s.Iterations(); });
        ASSERT_TRUE(r.ok) << r.report.Text(0);
        EXPECT_LE(trials, 6);
        EXPECT_FALSE(r.ReportHas("no convergence"));
        EXPECT_NEAR(r.Node(0, 13, c.held), c.setting, 0.001);
        EXPECT_GT(r.Link(0, 2, "V"), 1.0f);
        ExpectMassBalance(net, r);
    }
}

// A check valve shutting: R1 (100 m) feeds J1 (20 m3/h) through P1; a check-valve pipe
// from R2 (80 m) to J1 would have to carry water from J1 back to R2, so it shuts
// (status 2, flow 0) and J1 = 100 - h(P1, 20 m3/h) = 100 - 530.08 (20/3600)^1.852
// = 100 - 530.08 * 6.6629e-5 = 99.965 m. Turned round (from J1 to R2) the same pipe carries water.
TEST(EngineHydraulics, CheckValveShutsAgainstReverseFlow) {
    for (bool reversed : {false, true}) {
        NetBuilder b;
        b.Junction("J1", 0, 20).Reservoir("R1", 100).Reservoir("R2", 80);
        b.Pipe("P1", "R1", "J1", 300, 1000, 120);
        if (reversed)
            b.Pipe("CV1", "J1", "R2", 300, 1000, 120, LinkKind::kCheckValvePipe);
        else
            b.Pipe("CV1", "R2", "J1", 300, 1000, 120, LinkKind::kCheckValvePipe);
        b.Formula(Formula::kHazenWilliams);
        Network net = b.Build();
        MemoryRun r = RunInMemory(net, Period(0));
        ASSERT_TRUE(r.ok);
        if (!reversed) {
            EXPECT_EQ(r.Link(0, 6, "CV1"), 2.0f);
            EXPECT_EQ(r.Link(0, 2, "CV1"), 0.0f);
            EXPECT_NEAR(r.Node(0, 13, "J1"), 99.965, 0.001);
        } else {
            EXPECT_EQ(r.Link(0, 6, "CV1"), 3.0f);
            EXPECT_GT(r.Link(0, 2, "CV1"), 100.0f);
        }
        ExpectMassBalance(net, r);
    }
}

// A tank filling by its volume balance: an FCV passes 100 m3/h from R1 (50 m) into a
// cylinder of 10 m diameter (area 78.540 m2), so the level rises 100/78.540 = 1.27324 m
// per hour from 21 m: 22.27324, 23.54648, ... The tank is full at 25 m after
// 4/1.27324 = 3.14159 h = 11310 s; from then it stays at 25 and the valve is held shut.
TEST(EngineHydraulics, TankFillsByItsVolumeBalance) {
    NetBuilder b;
    b.Junction("J1", 0).Reservoir("R1", 50).Cylinder("T1", 20, 21, 20, 25, 10);
    b.Pipe("P1", "R1", "J1", 300, 100, 120).Valve("V1", "J1", "T1", LinkKind::kFcv, 300, 100);
    b.Formula(Formula::kHazenWilliams);
    Network net = b.Build();
    MemoryRun r = RunInMemory(net, Period(5));
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.records.size(), 6u);
    const double rise = 100 / (kPi * 25);
    EXPECT_NEAR(rise, 1.27324, 1e-5);
    for (int k = 0; k <= 3; ++k) {
        EXPECT_NEAR(r.Node(k, 13, "T1"), 21 + k * rise, 1e-4) << k;
        EXPECT_NEAR(r.Node(k, 7, "T1"), 100, 0.001) << k;  // inflow into the tank
        EXPECT_NEAR(r.Node(k, 12, "T1"), 1 + k * rise, 1e-4);
    }
    for (int k = 4; k <= 5; ++k) {
        EXPECT_NEAR(r.Node(k, 13, "T1"), 25, 1e-6) << k;
        EXPECT_NEAR(r.Link(k, 2, "V1"), 0, 0.001) << k;
        EXPECT_EQ(r.Link(k, 6, "V1"), 2.0f);
    }
    EXPECT_TRUE(r.ReportHas("tank T1 is full"));
    EXPECT_TRUE(r.ReportHas("03:08:30"));  // the step cut at the moment it fills
    ExpectMassBalance(net, r);
}

// Rules: P2 closes at 2 h; and the valve filling T1 (as above, from 21 m, ground 20 m)
// closes when the tank is above 4 m over its ground, i.e. at 24 m, reached after
// 3/1.27324 h = 8482 s. The step is cut there, so the level stops at 24 m.
TEST(EngineHydraulics, RulesCloseAPipeAtATimeAndOnATankLevel) {
    NetBuilder b;
    b.Junction("J1", 0).Reservoir("R1", 50).Reservoir("R2", 40).Cylinder("T1", 20, 21, 20, 30, 10);
    b.Pipe("P1", "R1", "J1", 300, 100, 120).Pipe("P2", "J1", "R2", 200, 1000, 120);
    b.Valve("V1", "J1", "T1", LinkKind::kFcv, 300, 100);
    b.Rule("LINK P2 CLOSED AT TIME 2 HOURS").Rule("LINK V1 CLOSED IF NODE T1 ABOVE 4");
    b.Formula(Formula::kHazenWilliams);
    Network net = b.Build();
    MemoryRun r = RunInMemory(net, Period(4));
    ASSERT_TRUE(r.ok);
    EXPECT_GT(r.Link(1, 2, "P2"), 10.0f);
    EXPECT_EQ(r.Link(1, 6, "P2"), 3.0f);
    for (int k = 2; k <= 4; ++k) {
        EXPECT_EQ(r.Link(k, 2, "P2"), 0.0f);
        EXPECT_EQ(r.Link(k, 6, "P2"), 2.0f);
    }
    const double rise = 100 / (kPi * 25);
    EXPECT_NEAR(r.Node(2, 13, "T1"), 21 + 2 * rise, 1e-4);
    EXPECT_EQ(r.Link(2, 6, "V1"), 3.0f);
    EXPECT_NEAR(r.Node(3, 13, "T1"), 24, 0.01);
    EXPECT_NEAR(r.Node(4, 13, "T1"), 24, 0.01);
    EXPECT_EQ(r.Link(3, 6, "V1"), 2.0f);
    // The level passes 24 m at 8482.3 s; the step ends on the first whole second past it,
    // where the rule finds the level above 24 m without any tolerance.
    EXPECT_TRUE(r.ReportHas("02:21:23"));
    ExpectMassBalance(net, r);
}

// A node below its threshold supplied in part: R1 (30 m) - P1 (1000 m, 200 mm, C 100) -
// J1 (ground 0, demand 100 m3/h, threshold 25 m). With r = 10.667*1000/(100^1.852*0.2^4.871)
// = 10667 / (5058.2 * 3.9420e-4) = 5349.7 the full demand would lose 7.0196 m and leave
// 22.98 m < 25 m, so q = 100 x with 25 x^2 = p = 30 - 7.0196 x^1.852; trying x = 0.967
// (23.377 < 23.403) and x = 0.9675 (23.402 > 23.397) gives x = 0.96742: q = 96.74 m3/h,
// p = 23.397 m.
TEST(EngineHydraulics, NodeBelowItsThresholdIsSuppliedInPart) {
    NetBuilder b;
    b.Junction("J1", 0, 100).Reservoir("R1", 30).Pipe("P1", "R1", "J1", 200, 1000, 100);
    b.Threshold("J1", 25).Formula(Formula::kHazenWilliams);
    Network net = b.Build();
    MemoryRun r = RunInMemory(net, Period(0));
    ASSERT_TRUE(r.ok);
    const double q = r.Node(0, 7, "J1"), p = r.Node(0, 12, "J1");
    EXPECT_NEAR(q, 96.74, 0.01);
    EXPECT_NEAR(p, 23.397, 0.002);
    EXPECT_NEAR(q, 100 * std::sqrt(p / 25), 0.01);
    EXPECT_NEAR(r.Node(0, 6, "J1"), 100, 1e-6);
    EXPECT_NEAR(r.Node(0, 8, "J1"), q, 1e-3);  // percentage of 100
    EXPECT_NEAR(r.Node(0, 11, "J1"), 25, 1e-6);
    EXPECT_TRUE(r.ReportHas("supplied below their demand"));
    ExpectMassBalance(net, r);
    // Above the threshold the full demand is delivered.
    b.Threshold("J1", 20);
    MemoryRun full = RunInMemory(b.Build(), Period(0));
    EXPECT_NEAR(full.Node(0, 7, "J1"), 100, 0.01);
    EXPECT_NEAR(full.Node(0, 8, "J1"), 100, 0.01);
}

}  // namespace
}  // namespace qorsim::test

namespace qorsim::test {
namespace {

// A PSV holding its upstream head: R1 (100 m) - P1 - J1 - PSV (95 m) - J2 - P2 - R2 (50 m),
// both pipes as in the series case (r = 530.08). Without the valve J1 would sit at 75 m,
// so the valve holds J1 at 95 m and P1 carries Q = (5/530.08)^(1/1.852) = e^-2.51808
// = 0.080614 m3/s = 290.21 m3/h; P2 carries the same flow with the same loss, so J2 = 55 m.
// A TCV with loss coefficient 10 between two reservoirs 1 m apart: 10 v^2/2g = 1 gives
// v = sqrt(2 * 9.81 / 10) = 1.40071 m/s and Q = 1.40071 * 0.0706858 = 356.44 m3/h.
TEST(EngineHydraulics, PsvHoldsItsUpstreamHeadAndTcvThrottles) {
    NetBuilder b;
    b.Junction("J1", 0).Junction("J2", 0).Reservoir("R1", 100).Reservoir("R2", 50);
    b.Pipe("P1", "R1", "J1", 300, 1000, 120).Valve("V1", "J1", "J2", LinkKind::kPsv, 300, 95);
    b.Pipe("P2", "J2", "R2", 300, 1000, 120).Formula(Formula::kHazenWilliams);
    Network net = b.Build();
    MemoryRun r = RunInMemory(net, Period(0));
    ASSERT_TRUE(r.ok);
    EXPECT_NEAR(r.Node(0, 13, "J1"), 95, 0.001);
    EXPECT_NEAR(r.Node(0, 13, "J2"), 55, 0.01);
    EXPECT_NEAR(r.Link(0, 2, "V1"), 290.21, 0.05);
    EXPECT_NEAR(r.Link(0, 2, "P1"), 290.21, 0.05);

    NetBuilder t;
    t.Reservoir("R1", 100).Reservoir("R2", 99).Valve("V1", "R1", "R2", LinkKind::kTcv, 300, 10);
    MemoryRun rt = RunInMemory(t.Build(), Period(0));
    ASSERT_TRUE(rt.ok);
    EXPECT_NEAR(rt.Link(0, 2, "V1"), 356.44, 0.05);
    EXPECT_NEAR(rt.Link(0, 3, "V1"), 1.40071, 1e-4);
    EXPECT_NEAR(rt.Link(0, 7, "V1"), 10, 1e-6);
    // A rule setting the coefficient to 40 halves the velocity from then on: 0.700357 m/s,
    // 178.22 m3/h.
    t.Rule("LINK V1 40 AT TIME 1 HOURS");
    MemoryRun rr = RunInMemory(t.Build(), Period(2));
    ASSERT_TRUE(rr.ok);
    EXPECT_NEAR(rr.Link(0, 2, "V1"), 356.44, 0.05);
    for (int at : {1, 2}) {
        EXPECT_NEAR(rr.Link(at, 2, "V1"), 178.22, 0.05) << at;
        EXPECT_NEAR(rr.Link(at, 7, "V1"), 40, 1e-6) << at;
    }
}

}  // namespace
}  // namespace qorsim::test

namespace qorsim::test {
namespace {

// PERCENTAGE: two equal pipes feed J1 (100 m3/h); P2 is held at 25 % of P1's flow, so
// P1 + P2 = 100 and P2 = .25 P1 give P1 = 80, P2 = 20 m3/h.
// DYNAMIC: a pump (H = 50 - 0.001 Q^2) from R1 (10 m) is J1's only supply (50 m3/h); the
// speed s that gives J1 40 m of pressure solves 10 + s^2 (50 - 0.001 (50/s)^2) = 40, i.e.
// 50 s^2 - 2.5 = 30, s = sqrt(0.65) = 0.80623.
TEST(EngineHydraulics, PercentageAndDynamicRules) {
    NetBuilder b;
    b.Junction("J1", 0, 100).Reservoir("R1", 100);
    b.Pipe("P1", "R1", "J1", 300, 1000, 120).Pipe("P2", "R1", "J1", 300, 1000, 120);
    b.Rule("LINK P2 PERCENTAGE 25 LINK P1").Formula(Formula::kHazenWilliams);
    MemoryRun r = RunInMemory(b.Build(), Period(0));
    ASSERT_TRUE(r.ok);
    EXPECT_NEAR(r.Link(0, 2, "P1"), 80, 0.01);
    EXPECT_NEAR(r.Link(0, 2, "P2"), 20, 0.01);

    NetBuilder d;
    d.Junction("J1", 0, 50)
        .Reservoir("R1", 10)
        .Pump("PU1", "R1", "J1", 1)
        .PumpCurve(1, {{0, 200, -0.001, 0, 50}});
    d.Rule("LINK PU1 DYNAMIC ON NODE J1 PRESSURE 40");
    MemoryRun rd = RunInMemory(d.Build(), Period(0));
    ASSERT_TRUE(rd.ok);
    EXPECT_NEAR(rd.Node(0, 12, "J1"), 40, 0.01);
    EXPECT_NEAR(rd.Link(0, 7, "PU1"), std::sqrt(0.65), 1e-3);
    EXPECT_NEAR(rd.Link(0, 2, "PU1"), 50, 1e-3);
}

}  // namespace
}  // namespace qorsim::test

namespace qorsim::test {
namespace {

// The warnings count the junctions each tells of and name the first: two junctions far
// below their reservoir through long small pipes (A, B; Z above it has no demand and is not
// counted), with or without a zone cut off
// behind a shut pipe (C, which is not counted as a negative pressure), and with or without a
// pressure threshold at B (then supplied in part).
TEST(EngineHydraulics, WarningsCountTheJunctionsAndNameTheFirst) {
    struct Case {
        bool cut, threshold;
    };
    for (const Case& c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        SCOPED_TRACE(std::to_string(c.cut) + " " + std::to_string(c.threshold));
        NetBuilder b;
        b.Junction("A", 5, 200)
            .Junction("B", 5, 200)
            .Junction("D", 5, 1)
            .Junction("Z", 150)
            .Reservoir("R", 100);
        b.Pipe("P1", "R", "A", 100, 1000, 100)
            .Pipe("P2", "R", "B", 100, 1000, 100)
            .Pipe("P3", "R", "D", 300, 10, 100)
            .Pipe("PZ", "D", "Z", 100, 10, 100);
        if (c.cut) b.Junction("C", 5, 10).Pipe("PC", "R", "C", 100, 10, 100).Close("PC");
        if (c.threshold) b.Threshold("B", 20);
        b.Formula(Formula::kHazenWilliams);
        MemoryRun r = RunInMemory(b.Build(), Period(0));
        ASSERT_TRUE(r.ok) << r.report.Text(0);
        const std::string negative = c.threshold
                                         ? "1 junction(s) with demand have a negative pressure (first: A)"
                                         : "2 junction(s) with demand have a negative pressure (first: A)";
        EXPECT_TRUE(r.ReportHas(negative)) << r.report.Text(0);
        EXPECT_EQ(r.ReportHas("1 junction(s) are cut off from every known head and get no water (first: C)"),
                  c.cut)
            << r.report.Text(0);
        EXPECT_EQ(r.ReportHas("1 junction(s) are supplied below their demand (first: B)"), c.threshold)
            << r.report.Text(0);
    }
}

// An FCV passes 5 m3/h into J2, which asks 10: no heads balance that through open links, and
// the iteration settles only with J2 some 10^7 m below every source, the rest drawn through
// the valve's closed-link conductance. That is a warning and a bounded head, not "balanced".
// A large demand through one small pipe: 200 m3/h through 1000 m of 100 mm (C 100) costs
// 10.667 L Q^1.852 / (C^1.852 D^4.871) = 741 m of head, so J stands some 640 m below its one
// reservoir. That is a legitimate solution, far below the sources as it is: written as
// computed, balanced, with the negative pressure told, and no "no balance". A second pipe in
// the middle and a second junction show the same on a longer path.
TEST(EngineHydraulics, SolutionFarBelowTheSourcesIsWrittenAsComputed) {
    auto loss = [](double q_m3h, double len, double d_mm, double c) {
        const double q = q_m3h / 3600, d = d_mm / 1000;
        return 10.667 * len * std::pow(q, 1.852) / (std::pow(c, 1.852) * std::pow(d, 4.871));
    };
    struct Case {
        double demand;  // m3/h at J
        bool middle;    // a junction M halfway with a demand of its own
    };
    for (const Case& c : {Case{200, false}, Case{160, true}}) {
        SCOPED_TRACE(c.demand);
        NetBuilder b;
        b.Junction("J", 5, c.demand).Reservoir("R", 100);
        if (c.middle) {
            b.Junction("M", 5, 20).Pipe("P1", "R", "M", 100, 500, 100).Pipe("P2", "M", "J", 100, 500, 100);
        } else {
            b.Pipe("P1", "R", "J", 100, 1000, 100);
        }
        b.Formula(Formula::kHazenWilliams);
        EngineSettings s = Period(0);
        s.qacc = s.hacc = 0.001;
        MemoryRun r = RunInMemory(b.Build(), s);
        ASSERT_TRUE(r.ok) << r.report.Text(0);
        const double expected = c.middle
                                    ? 100 - loss(c.demand + 20, 500, 100, 100) - loss(c.demand, 500, 100, 100)
                                    : 100 - loss(c.demand, 1000, 100, 100);
        EXPECT_LT(expected, -400);
        EXPECT_NEAR(r.Node(0, 13, "J"), expected, 0.01);
        EXPECT_NEAR(r.Node(0, 7, "J"), c.demand, 1e-3);
        EXPECT_TRUE(r.ReportHas("negative pressure")) << r.report.Text(0);
        EXPECT_TRUE(r.ReportHas("balanced after"));
        EXPECT_FALSE(r.ReportHas("not balanced"));
        EXPECT_FALSE(r.ReportHas("no balance"));
        EXPECT_FALSE(r.ReportHas("brought back"));
    }
}

TEST(EngineHydraulics, ZoneAskingMoreThanItsValvePassesIsNotBalanced) {
    NetBuilder b;
    b.Junction("J1", 0).Junction("J2", 0, 10).Reservoir("R1", 100);
    b.Pipe("P1", "R1", "J1", 300, 1000, 120).Valve("V1", "J1", "J2", LinkKind::kFcv, 300, 5);
    b.Formula(Formula::kHazenWilliams);
    MemoryRun r = RunInMemory(b.Build(), Period(0));
    ASSERT_TRUE(r.ok);
    EXPECT_NEAR(r.Link(0, 2, "V1"), 5, 1e-3);
    EXPECT_GE(r.Node(0, 13, "J2"), -100.0);  // at most the allowance below the one source
    EXPECT_TRUE(r.ReportHas("no balance"));
    EXPECT_GT(r.report.Warnings(), 0);
    EXPECT_TRUE(r.ReportHas("not balanced after"));
}

// A link held at a flow of its own keeps a shut link's conductance (1E-10 m3/s per m), so that
// a zone behind it always has a head; across heads far apart that alone would pass 1E-5 m3/s
// at 1E5 m beside the flow it is held at, water the records lose, and a zone read as one no
// heads can balance. R (1E3 to 1E5 m) feeds J1 through P1 and J0 (10 m3/h) through P0; V
// passes 5 m3/h from J1 to J2, which asks 5 m3/h: an FCV set to 5, or a pipe held at 50 % of
// P0's flow. T (0 m) stands behind J2 through P2, which then carries nothing: J2's head is T's.
TEST(EngineHydraulics, LinkHeldAtItsFlowAcrossHeadsFarApartIsBalanced) {
    for (const double level : {1e3, 1e4, 1e5}) {
        for (const bool share : {false, true}) {
            SCOPED_TRACE(std::to_string(level) + (share ? " m, a pipe held at a share" : " m, an FCV"));
            NetBuilder b;
            b.Junction("J0", 0, 10).Junction("J1", 0).Junction("J2", 0, 5);
            b.Reservoir("R", level).Reservoir("T", 0);
            b.Pipe("P0", "R", "J0", 300, 500, 0.1).Pipe("P1", "R", "J1", 300, 500, 0.1);
            b.Pipe("P2", "J2", "T", 300, 500, 0.1);
            if (share)
                b.Pipe("V", "J1", "J2", 300, 500, 0.1).Rule("LINK V PERCENTAGE 50 LINK P0");
            else
                b.Valve("V", "J1", "J2", LinkKind::kFcv, 300, 5);
            MemoryRun r = RunInMemory(b.Build(), Period(0));
            ASSERT_TRUE(r.ok) << r.report.Text(0);
            EXPECT_TRUE(r.ReportHas("  balanced after")) << r.report.Text(0);
            EXPECT_EQ(r.report.Warnings(), 0) << r.report.Text(0);
            EXPECT_NEAR(r.Link(0, 2, "V"), 5, 1e-3);
            EXPECT_NEAR(r.Link(0, 2, "P1"), 5, 1e-3);
            EXPECT_NEAR(r.Link(0, 2, "P2"), 0, 1e-3);
            EXPECT_NEAR(r.Node(0, 13, "J2"), 0, 1e-3);
            // Continuity within the engine's own tolerance: 1E-7 m3/s and 1E-7 of the flows.
            for (const char* j : {"J0", "J1", "J2"}) EXPECT_LE(std::fabs(r.Node(0, 9, j)), 4e-4) << j;
        }
    }
}

// A zone whose demands sum below zero pushes its water out through the one-way link out of
// it, X. B (-30 m3/h, a borehole) -> PB -> S, which feeds J (10 m3/h) through PJ and X into
// D -> PD -> R (80 m); each pipe 500 m of 200 mm, C 120, h(Q) its Hazen-Williams loss. X
// carries the zone's net 20 m3/h: D = 80 + h(20); a pump (h = 60 - 0.002 Q^2, Q in m3/h)
// lifts 59.2 m, S = D - 59.2; a sustaining valve set to 90 m holds S there. Then
// B = S + h(30) and J = S - h(10).
TEST(EngineHydraulics, ZoneFeedingWaterInPushesItOutThroughItsOneWayLink) {
    auto loss = [](double q_m3h) {
        const double q = q_m3h / 3600;
        return 10.667 * 500 * std::pow(q, 1.852) / (std::pow(120, 1.852) * std::pow(0.2, 4.871));
    };
    const double d = 80 + loss(20);
    struct Case {
        const char* what;
        std::function<void(NetBuilder&)> link;
        double s;  // the head at S
    };
    const std::vector<Case> cases = {
        {"a pump",
         [](NetBuilder& b) {
             b.Pump("X", "S", "D", 1).PumpCurve(1, {{0, 150, -0.002, 0, 60}});
         },
         d - 59.2},
        {"a sustaining valve", [](NetBuilder& b) { b.Valve("X", "S", "D", LinkKind::kPsv, 200, 90); }, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NetBuilder b;
        b.Junction("B", 0, -30).Junction("S", 0).Junction("J", 0, 10).Junction("D", 0).Reservoir("R", 80);
        b.Pipe("PB", "B", "S", 200, 500, 120).Pipe("PJ", "S", "J", 200, 500, 120);
        c.link(b);
        b.Pipe("PD", "D", "R", 200, 500, 120);
        b.Formula(Formula::kHazenWilliams);
        MemoryRun r = RunInMemory(b.Build(), Period(0));
        ASSERT_TRUE(r.ok) << r.report.Text(0);
        EXPECT_TRUE(r.ReportHas("  balanced after")) << r.report.Text(0);
        EXPECT_EQ(r.report.Warnings(), 0) << r.report.Text(0);
        EXPECT_NEAR(r.Link(0, 2, "X"), 20, 1e-3);
        EXPECT_NEAR(r.Link(0, 2, "PB"), 30, 1e-3);
        EXPECT_NEAR(r.Link(0, 2, "PJ"), 10, 1e-3);
        EXPECT_NEAR(r.Node(0, 13, "D"), d, 0.01);
        EXPECT_NEAR(r.Node(0, 13, "S"), c.s, 0.01);
        EXPECT_NEAR(r.Node(0, 13, "B"), c.s + loss(30), 0.01);
        EXPECT_NEAR(r.Node(0, 13, "J"), c.s - loss(10), 0.01);
    }
}

// A bulk inflow B1 (-30 m3/h x an hour pattern 1, 0, 1.2) whose only way out is the check
// valve P5 into the tank T, as a borehole beside a reservoir's supply: P5 carries what B1
// feeds in at every step, the step with none included, and no junction is told as cut off.
// With J3 (10 m3/h) beside B2, P5 carries the zone's net inflow; at 01:00 the zone asks water
// that P5 cannot bring, J3 is told cut off and P5 shuts, to open again at 02:00.
TEST(EngineHydraulics, InflowLeavesThroughTheCheckValveAtEveryStep) {
    struct Case {
        double j3;                // m3/h
        std::array<double, 3> q;  // P5's flow at each step
        int warnings;
    };
    for (const Case& c : {Case{0, {30, 0, 36}, 0}, Case{10, {20, 0, 26}, 1}}) {
        SCOPED_TRACE(c.j3);
        NetBuilder b;
        b.Junction("J1", 10, 10).Junction("B1", 12).Category("B1", {-30, 1, 0, 0, 0, 0}).Junction("B2", 12);
        b.Junction("J3", 12, c.j3).Pipe("P6", "B2", "J3", 100, 100, 120);
        b.Reservoir("R", 60).Cylinder("T", 30, 35, 31, 40, 15);
        b.Pipe("P1", "R", "J1", 200, 500, 120).Pipe("P3", "J1", "T", 150, 300, 120);
        b.Pipe("P4", "B1", "B2", 100, 200, 120)
            .Pipe("P5", "B2", "T", 100, 150, 120, LinkKind::kCheckValvePipe);
        b.Raw().patterns.hour.push_back({1, {1.0, 0.0, 1.2}});
        b.Formula(Formula::kHazenWilliams);
        MemoryRun r = RunInMemory(b.Build(), Period(2));
        ASSERT_TRUE(r.ok) << r.report.Text(0);
        ASSERT_EQ(r.records.size(), 3u);
        EXPECT_EQ(r.report.Warnings(), c.warnings) << r.report.Text(0);
        EXPECT_EQ(r.ReportHas(
                      "01:00: 1 junction(s) are cut off from every known head and get no water (first: J3)"),
                  c.warnings > 0)
            << r.report.Text(0);
        EXPECT_FALSE(r.ReportHas("not balanced")) << r.report.Text(0);
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(k);
            EXPECT_NEAR(r.Link(k, 2, "P5"), c.q[size_t(k)], 1e-3);
            EXPECT_NEAR(r.Link(k, 2, "P4"), k == 1 ? 0 : c.q[size_t(k)] + c.j3, 1e-3);
            // B1 stands above the tank by what the pipes lose.
            if (c.q[size_t(k)] > 0) {
                EXPECT_GT(r.Node(k, 13, "B1"), r.Node(k, 13, "B2"));
                EXPECT_GT(r.Node(k, 13, "B2"), r.Node(k, 13, "T"));
            }
        }
    }
}

// Water fed into a zone with no way out (every link out shut, or passing water only inward)
// cannot leave: the zone is cut off, the run says so naming the junction, and no junction is
// said to get no water. B1 (-30 m3/h) -> P4 -> B2, whose one other link comes from R (40 m).
// A pump into the zone is told shut as well: the zone's head would rise past any it gives.
TEST(EngineHydraulics, InflowWithNoWayOutIsToldNamingTheJunction) {
    struct Case {
        const char* what;
        std::function<void(NetBuilder&)> link;  // the link between R and B2, named X
        int warnings;                           // in the two steps
    };
    const std::vector<Case> cases = {
        {"a check valve into the zone",
         [](NetBuilder& b) { b.Pipe("X", "R", "B2", 100, 150, 120, LinkKind::kCheckValvePipe); }, 2},
        {"a pipe shut", [](NetBuilder& b) { b.Pipe("X", "B2", "R", 100, 150, 120).Close("X"); }, 2},
        {"a pump into the zone",
         [](NetBuilder& b) {
             b.Pump("X", "R", "B2", 1).PumpCurve(1, {{0, 150, -0.002, 0, 60}});
         },
         4},
        {"a reducing valve into the zone",
         [](NetBuilder& b) { b.Valve("X", "R", "B2", LinkKind::kPrv, 100, 30); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NetBuilder b;
        b.Junction("B1", 0, -30).Junction("B2", 0).Reservoir("R", 40);
        b.Pipe("P4", "B1", "B2", 100, 200, 120);
        c.link(b);
        b.Formula(Formula::kHazenWilliams);
        MemoryRun r = RunInMemory(b.Build(), Period(1));
        ASSERT_TRUE(r.ok) << r.report.Text(0);
        EXPECT_TRUE(
            r.ReportHas("1 junction(s) feed water into a zone cut off from every known head and every "
                        "way out: the inflow cannot leave the zone (first: B1)"))
            << r.report.Text(0);
        EXPECT_FALSE(r.ReportHas("get no water")) << r.report.Text(0);
        EXPECT_FALSE(r.ReportHas("not balanced")) << r.report.Text(0);
        EXPECT_FALSE(r.ReportHas("stays shut")) << r.report.Text(0);
        EXPECT_EQ(r.report.Warnings(), c.warnings) << r.report.Text(0);
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(r.Link(k, 2, "X"), 0.0f);
            EXPECT_EQ(r.Link(k, 2, "P4"), 0.0f);
        }
    }
}

}  // namespace
}  // namespace qorsim::test
