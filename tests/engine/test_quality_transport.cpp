// Water quality carried by the flow: age and trace through pipes and junctions, a front that
// arrives whole, external inflows, the parcels a pipe keeps and joins, a source's pattern and
// a booster, a tank's mixing, flow that turns round, and the quality step.
#include <gtest/gtest.h>

#include <cmath>

#include "quality_test_util.h"

namespace qorsim::test {
namespace {

// A 200 mm pipe of 1000 m holds pi/4 * 0.2^2 * 1000 = 31.4159 m3; at 0.01 m3/s water
// takes 3141.59 s = 0.872665 h to pass. Once the first fill has gone, the age at J is that
// travel time whatever the quality step: a step longer than the travel time mixes water of
// two ages in the proportion that gives the same mean.
TEST(Quality, AgeAtTheEndOfAPipeIsItsTravelTime) {
    const double travel_h = kPi / 4 * 0.04 * 1000 / 36;
    struct Case {
        int64_t quality_step;
        int segments;
    } cases[] = {{300, 100}, {60, 100}, {3600, 100}, {420, 100}, {300, 12}};
    for (const Case& c : cases) {
        Network net = OnePipe(200, 1000);
        SetQuality(&net, 2);
        EngineSettings s = Period(4);
        s.quality_step = c.quality_step;
        s.segments = c.segments;
        QualityRun r = RunQuality(net, s);
        ASSERT_TRUE(r.ok) << c.quality_step;
        EXPECT_EQ(r.Node(0, 14, "J"), 0.0f);
        for (int k = 2; k <= 4; ++k)
            EXPECT_NEAR(r.Node(k, 14, "J"), travel_h, 1e-4) << c.quality_step << " " << k;
        EXPECT_EQ(r.Node(3, 14, "R"), 0.0f);  // a reservoir's water is new
    }
}

// A dead end without demand: no water arrives at D, and the water standing in the pipe
// beside it ages by the clock, from its initial age of 2 h; the node shows that water.
TEST(Quality, WaterStandingAtADeadEndAges) {
    NetBuilder b;
    b.Junction("A", 0, 10).Junction("D", 0).Reservoir("R", 50);
    b.Pipe("P1", "R", "A", 200, 500, 0.1).Pipe("P2", "A", "D", 100, 200, 0.1);
    Network net = b.Build();
    SetQuality(&net, 2);
    net.nodes[size_t(NodeAt(net, "D"))].initial_quality = 2;
    QualityRun r = RunQuality(net, Period(9));
    ASSERT_TRUE(r.ok);
    for (int k = 0; k <= 9; ++k) EXPECT_NEAR(r.Node(k, 14, "D"), 2 + k, 1e-3) << k;

    // A dead end D hanging on B, with a shut pipe from A across a head difference: the trace
    // the solver lets through a shut pipe is no flow, and D's water still ages. D shows the
    // mean of the water standing beside it: P2 began at D's 2 h, P3 at B's 0 h, equal volumes.
    NetBuilder c;
    c.Junction("A", 0, 10).Junction("B", 0, 5).Junction("D", 0).Reservoir("R1", 150).Reservoir("R2", 40);
    c.Pipe("P1", "R1", "A", 200, 500, 0.1).Pipe("P4", "R2", "B", 200, 500, 0.1);
    c.Pipe("P2", "A", "D", 100, 200, 0.1).Pipe("P3", "D", "B", 100, 200, 0.1).Close("P2");
    Network shut = c.Build();
    SetQuality(&shut, 2);
    shut.nodes[size_t(NodeAt(shut, "D"))].initial_quality = 2;
    QualityRun s = RunQuality(shut, Period(9));
    ASSERT_TRUE(s.ok);
    for (int k = 1; k <= 9; ++k) EXPECT_NEAR(s.Node(k, 14, "D"), 1 + k, 1e-3) << k;
}

TEST(Quality, AgeAddsUpAlongPipesInSeriesAndIsZeroThroughAnInstantPipe) {
    NetBuilder b;
    b.Junction("A", 0, 0).Junction("J", 0, 36).Reservoir("R", 50);
    b.Pipe("P1", "R", "A", 200, 1000, 0.1).Pipe("P2", "A", "J", 300, 500, 0.1);
    Network net = b.Build();
    SetQuality(&net, 2);
    EngineSettings s = Period(4);
    const double t1 = kPi / 4 * 0.04 * 1000 / 36, t2 = kPi / 4 * 0.09 * 500 / 36;
    QualityRun r = RunQuality(net, s);
    ASSERT_TRUE(r.ok);
    EXPECT_NEAR(r.Node(4, 14, "A"), t1, 1e-4);
    EXPECT_NEAR(r.Node(4, 14, "J"), t1 + t2, 1e-4);
    // P2's travel time (0.98 h) below the minimum: it passes at once and ages nothing.
    s.minimum_travel = 2 * 3600;
    r = RunQuality(net, s);
    ASSERT_TRUE(r.ok);
    EXPECT_NEAR(r.Node(4, 14, "J"), 0.0, 1e-6);  // P1 (0.87 h) is below it too
    s.minimum_travel = 3300;                     // between the two: P1 passes at once, P2 (0.98 h) does not
    r = RunQuality(net, s);
    EXPECT_NEAR(r.Node(4, 14, "J"), t2, 1e-4);
}

// 300 mm and 763.944 m hold 54 m3: a front from R takes exactly 1.5 h at 36 m3/h. With
// moving segments J stays at 0 % at 1 h and is at 100 % from 2 h; forced to one segment
// the pipe mixes like a tank and the front smears.
TEST(Quality, TraceFrontArrivesWholeAfterTheTravelTime) {
    Network net = OnePipe(300, 54.0 / (kPi / 4 * 0.09));
    SetQuality(&net, 3, "R");
    EngineSettings s = Period(3);
    QualityRun r = RunQuality(net, s);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.Node(0, 14, "R"), 100.0f);
    EXPECT_NEAR(r.Node(1, 14, "J"), 0.0, 1e-9);
    EXPECT_NEAR(r.Node(2, 14, "J"), 100.0, 1e-6);
    EXPECT_NEAR(r.Node(3, 14, "J"), 100.0, 1e-6);
    s.segments = 1;
    r = RunQuality(net, s);
    ASSERT_TRUE(r.ok);
    EXPECT_GT(r.Node(1, 14, "J"), 10.0);
    EXPECT_LT(r.Node(2, 14, "J"), 99.0);
}

// R1 and R2 at the same level feed J from two sides through pipes of different size; J
// passes everything on to D. Traced from R1, J and D carry R1's share of J's inflow,
// 100 * q1 / (q1 + q2), with the flows the hydraulics found; E, fed by R1 alone, is 100 %;
// a trace from the junction J itself makes D 100 % and R2's side 0 %.
TEST(Quality, TraceMixesByFlowAtAJunctionFedFromTwoSides) {
    NetBuilder b;
    b.Junction("J", 0, 20).Junction("D", 0, 50).Junction("E", 0, 10).Junction("F", 0, 5);
    b.Reservoir("R1", 40).Reservoir("R2", 40);
    b.Pipe("P1", "R1", "J", 200, 300, 0.1).Pipe("P2", "R2", "J", 150, 400, 0.1);
    b.Pipe("P3", "J", "D", 200, 200, 0.1).Pipe("P4", "R1", "E", 100, 100, 0.1);
    b.Pipe("P5", "R2", "F", 100, 100, 0.1);
    Network net = b.Build();
    SetQuality(&net, 3, "R1");
    QualityRun r = RunQuality(net, Period(6));
    ASSERT_TRUE(r.ok);
    const double q1 = r.Link(6, 2, "P1"), q2 = r.Link(6, 2, "P2");
    ASSERT_GT(q1, 0);
    ASSERT_GT(q2, 0);
    const double share = 100 * q1 / (q1 + q2);
    EXPECT_NEAR(r.Node(6, 14, "J"), share, 1e-3);
    EXPECT_NEAR(r.Node(6, 14, "D"), share, 1e-3);
    EXPECT_NEAR(r.Node(6, 14, "E"), 100.0, 1e-6);
    EXPECT_NEAR(r.Node(6, 14, "F"), 0.0, 1e-9);

    SetQuality(&net, 3, "J");
    r = RunQuality(net, Period(6));
    ASSERT_TRUE(r.ok);
    EXPECT_NEAR(r.Node(6, 14, "J"), 100.0, 1e-9);
    EXPECT_NEAR(r.Node(6, 14, "D"), 100.0, 1e-6);
    EXPECT_NEAR(r.Node(6, 14, "F"), 0.0, 1e-9);
    EXPECT_NEAR(r.Node(6, 14, "R1"), 0.0, 1e-9);
}

// An external inflow (negative demand) is water from outside: it carries what a source at
// its node gives, else nothing (new water for the age, 0 % for a trace but at the trace
// node); the node's initial value is only its state at the start. R (0.2 mg/l) -> P1 ->
// J1 (inflow 5 m3/h, initial 1.0) -> P2 -> J2 (15 m3/h); P1 holds 8.8357 m3, 0.88357 h at
// 10 m3/h. J1 mixes 10 parts from P1 with 5 from outside.
TEST(Quality, AnExternalInflowCarriesItsSourceElseNothing) {
    const double p1_hours = kPi / 4 * 0.0225 * 500 / 10;
    struct Case {
        int kind;
        std::string trace;
        double source;  // at J1, < 0 none
        double expected;
    } cases[] = {
        {1, "", -1, 10 * 0.2 / 15},               // clean water
        {1, "", 0.1, (10 * 0.2 + 5 * 0.1) / 15},  // the source's concentration (below the mix: no boost)
        {2, "", -1, 10 * p1_hours / 15},          // new water
        {3, "R", -1, 100.0 * 10 / 15},
        {3, "J1", -1, 100.0},
    };
    for (const Case& c : cases) {
        NetBuilder b;
        b.Junction("J1", 0, -5).Junction("J2", 0, 15).Reservoir("R", 50);
        b.Pipe("P1", "R", "J1", 150, 500, 0.1).Pipe("P2", "J1", "J2", 150, 500, 0.1);
        Network net = b.Build();
        SetQuality(&net, c.kind, c.trace);
        net.nodes[size_t(NodeAt(net, "R"))].initial_quality = 0.2;
        net.nodes[size_t(NodeAt(net, "J1"))].initial_quality = 1.0;
        if (c.source >= 0) net.quality.sources = {{NodeAt(net, "J1"), c.source, 0}};
        QualityRun r = RunQuality(net, Period(6));
        ASSERT_TRUE(r.ok);
        if (c.trace.empty()) {
            EXPECT_EQ(r.Node(0, 14, "J1"), 1.0f) << c.kind;
        }
        for (int k = 3; k <= 6; ++k) {
            EXPECT_NEAR(r.Node(k, 14, "J1"), c.expected, 1e-5) << c.kind << " " << c.source << " " << k;
            EXPECT_NEAR(r.Node(k, 14, "J2"), c.expected + (c.kind == 2 ? kPi / 4 * 0.0225 * 500 / 15 : 0),
                        1e-5);
        }
        if (c.kind == 1) {
            EXPECT_LT(std::fabs(r.balance.RelativeError()), 1e-6);  // parcels in single precision
        }
    }

    // The shared case through the program: 0.1333 mg/l where the initial value used to flow
    // in for ever (0.4667), and the report's heading says what an inflow carries.
    const CaseRun r = RunCase("inflow_conc");
    if (!r.present) PELMO_SHARED_MISSING("engine-cases/quality/inflow_conc");
    ASSERT_EQ(r.status, kRunOk) << r.report;
    EXPECT_NEAR(r.out.NodeQ(0, 14, r.Node("J1")), 1.0, 1e-6);
    for (int k = 2; k <= 6; ++k)
        for (const char* node : {"J1", "J2"})
            EXPECT_NEAR(r.out.NodeQ(k, 14, r.Node(node)), 0.13333, 1e-5) << node << k;
    EXPECT_NE(
        r.report.find("Inflowing water ...: an external inflow (negative demand) carries its node's source "
                      "concentration, else 0 mg/l"),
        std::string::npos)
        << r.report;
}

// Plug flow keeps a source's history whole: R's concentration changes every 5 minutes on a
// pattern of 7 values, and J, 2 h (24 quality steps) down a pipe, shows the value R had
// 2 h 5 min before each report time (the step ending there drew water that entered in the
// step starting 2 h earlier). The pipe then holds one parcel per step, 24. With at most
// 10 parcels the most alike merge: the chemical's mass stays and J stays within the
// pattern's range.
TEST(Quality, APipeKeepsTheHistoryOfItsInflowParcelByParcel) {
    const std::vector<double> m = {1.0, 0.3, 1.7, 0.9, 0.1, 1.4, 0.6};
    Network net = OnePipe(200, 72 / (kPi / 4 * 0.04));
    SetQuality(&net, 1);
    net.patterns.step_seconds = 300;
    net.quality.patterns = {{1, m}};
    net.quality.sources = {{NodeAt(net, "R"), 1.0, 1}};
    EngineSettings s = Period(6);
    s.report_step = 300;
    QualityRun r = RunQuality(net, s);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.records.size(), 73u);
    for (int k = 26; k <= 72; ++k) EXPECT_NEAR(r.Node(k, 14, "J"), m[size_t((k - 25) % 7)], 1e-6) << k;
    EXPECT_EQ(r.segments, 24u);
    EXPECT_LT(std::fabs(r.balance.RelativeError()), 1e-6);  // parcels in single precision

    s.segments = 10;
    r = RunQuality(net, s);
    ASSERT_TRUE(r.ok);
    EXPECT_LE(r.segments, 10u);
    EXPECT_LT(std::fabs(r.balance.RelativeError()), 1e-6);  // parcels in single precision
    bool smeared = false;
    for (int k = 26; k <= 72; ++k) {
        const double c = r.Node(k, 14, "J");
        EXPECT_GE(c, 0.1 - 1e-6);
        EXPECT_LE(c, 1.7 + 1e-6);
        smeared |= std::fabs(c - m[size_t((k - 25) % 7)]) > 0.01;
    }
    EXPECT_TRUE(smeared);
}

// Water joins a pipe's last parcel when the two nearly agree. A slow decay (0.1 /day, a
// change of 3.5e-4 of the value in a 5 min step) makes every step's water differ a little
// from the last, so the pipe's parcels join; what arrives at J after the 5.5 h passage still
// agrees with plug flow (the source's pattern value at entry times the decay over the
// passage) to well within the hundredth a result is read to, and age and trace, whose
// parcels differ by a step's age or not at all, stay exact.
TEST(Quality, JoinedParcelsKeepResultsToTheReportedDigits) {
    const std::vector<double> m = {1.0, 0.6, 1.3};
    const double travel = 19800;  // s
    Network net = OnePipe(300, 0.01 * travel / (kPi / 4 * 0.09));
    net.patterns.step_seconds = 7200;
    SetQuality(&net, 1);
    for (Link& l : net.links) l.bulk = -0.1;
    net.quality.global_bulk = -0.1;
    net.quality.patterns = {{1, m}};
    net.quality.sources = {{NodeAt(net, "R"), 1.0, 1}};
    QualityRun r = RunQuality(net, Period(24));
    ASSERT_TRUE(r.ok);
    const double decay = std::exp(-0.1 * travel / 86400);
    for (int k = 6; k <= 24; ++k) {
        const int64_t entered = int64_t(k) * 3600 - int64_t(travel) - 150;
        EXPECT_NEAR(r.Node(k, 14, "J"), m[size_t(entered / 7200 % 3)] * decay, 0.005) << k;
    }
    EXPECT_LT(r.segments, 30u);  // 66 steps of water in the pipe
    EXPECT_LT(std::fabs(r.balance.RelativeError()), 1e-6);

    SetQuality(&net, 2);
    r = RunQuality(net, Period(24));
    ASSERT_TRUE(r.ok);
    for (int k = 6; k <= 24; ++k) EXPECT_NEAR(r.Node(k, 14, "J"), travel / 3600, 1e-3) << k;
    SetQuality(&net, 3, "R");
    r = RunQuality(net, Period(24));
    ASSERT_TRUE(r.ok);
    for (int k = 0; k <= 24; ++k) EXPECT_NEAR(r.Node(k, 14, "J"), k <= 5 ? 0.0 : 100.0, 1e-3) << k;
}

// R, at 2 mg/l on a pattern (1, .5, 1.5) of hourly steps, feeds J over 0.8727 h. J at
// 2:00 receives water that left R around 1:08 (multiplier .5); at 3:00 water of 2:08
// (1.5). A booster at J of 2.5 mg/l lifts what falls below it and leaves the rest.
TEST(Quality, SourcePatternArrivesAfterTheTravelTimeAndABoosterLiftsTheMinimum) {
    Network net = OnePipe(200, 1000);
    SetQuality(&net, 1, "");
    net.patterns.step_seconds = 3600;
    net.quality.patterns = {{4, {1.0, 0.5, 1.5}}};
    net.quality.sources = {{NodeAt(net, "R"), 2.0, 4}};
    QualityRun r = RunQuality(net, Period(4));
    ASSERT_TRUE(r.ok);
    EXPECT_NEAR(r.Node(0, 14, "R"), 2.0, 1e-6);
    EXPECT_NEAR(r.Node(1, 14, "R"), 1.0, 1e-6);
    EXPECT_NEAR(r.Node(1, 14, "J"), 2.0, 1e-6);
    EXPECT_NEAR(r.Node(2, 14, "J"), 1.0, 1e-6);
    EXPECT_NEAR(r.Node(3, 14, "J"), 3.0, 1e-6);
    EXPECT_NEAR(r.Node(4, 14, "J"), 2.0, 1e-6);  // the pattern cycles: 3:08 is step 1 again

    net.quality.sources.push_back({NodeAt(net, "J"), 2.5, 0});
    r = RunQuality(net, Period(4));
    ASSERT_TRUE(r.ok);
    EXPECT_NEAR(r.Node(2, 14, "J"), 2.5, 1e-6);
    EXPECT_NEAR(r.Node(3, 14, "J"), 3.0, 1e-6);

    // A pattern that does not exist: a warning and the plain concentration.
    net.quality.sources = {{NodeAt(net, "R"), 2.0, 9}};
    r = RunQuality(net, Period(2));
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.ReportHas("*** WARNING t=00:00: concentration pattern 9"));
    EXPECT_NEAR(r.Node(2, 14, "J"), 2.0, 1e-6);
}

// A flow control valve lets 36 m3/h from R (1 mg/l) into a cylindrical tank of 5 m
// (19.635 m2), level 50 between 40 and 60, so 196.35 m3 above its bottom, initially
// 0 mg/l. Complete mixing gives, with J drawing the same 36 m3/h (constant volume V),
// C = 1 - exp(-Q t / V); with J drawing nothing the tank fills: C = Q t / (V + Q t).
TEST(Quality, TankFollowsItsMixingBalanceOverSeveralSteps) {
    const double area = kPi / 4 * 25, v0 = area * 10, q = 36;
    for (double demand : {36.0, 0.0}) {
        NetBuilder b;
        b.Junction("J", 0, demand).Reservoir("R", 100).Cylinder("T", 0, 50, 40, 60, 5);
        b.Valve("V", "R", "T", LinkKind::kFcv, 200, q).Pipe("P", "T", "J", 150, 100, 0.1);
        Network net = b.Build();
        SetQuality(&net, 1);
        net.nodes[size_t(NodeAt(net, "R"))].initial_quality = 1;
        QualityRun r = RunQuality(net, Period(5));  // filling, the tank is full at 5.45 h
        ASSERT_TRUE(r.ok);
        for (int k = 1; k <= 5; ++k) {
            ASSERT_NEAR(r.Link(k - 1, 2, "V"), q, 0.01);
            const double expected = demand > 0 ? 1 - std::exp(-q * k / v0) : q * k / (v0 + q * k);
            EXPECT_NEAR(r.Node(k, 14, "T"), expected, 1e-6) << demand << " " << k;
        }
        EXPECT_LT(std::fabs(r.balance.RelativeError()), 1e-6);  // parcels in single precision
    }
}

// The quality model driven with flows set by hand: R (100 %) - A - J - B - S (0 %), each
// pipe 36 m3, 0.01 m3/s. Forward for 30 min: A holds 18 m3 of R's water at its R end and
// 18 m3 of its first fill. Backward for 15 min: J pushes 9 m3 of B's water (0 %) into A,
// and R takes back 9 m3 of its own. Forward again: the 27 m3 at A's J end are all 0 %, so
// J stays at 0 % for 45 min and turns to 100 % in the next 5 minutes.
TEST(Quality, FlowReversalTurnsThePipesContentRound) {
    NetBuilder b;
    b.Junction("J", 0, 0).Reservoir("R", 50).Reservoir("S", 50);
    const double length = 36 / (kPi / 4 * 0.04);
    b.Pipe("A", "R", "J", 200, length, 0.1).Pipe("B", "J", "S", 200, length, 0.1);
    Network net = b.Build();
    SetQuality(&net, 3, "R");
    HydraulicModel hyd;
    hyd.nj = 1, hyd.nn = 3;
    hyd.isolated.assign(3, 0);
    hyd.links.resize(2);
    for (size_t k = 0; k < 2; ++k) hyd.links[k].from = net.links[k].from, hyd.links[k].to = net.links[k].to;
    hyd.BuildIncidence();
    EngineSettings s = Period(2);
    s.quality_step = 300;
    Report rep;
    QualityModel q(s, &rep);
    ASSERT_TRUE(q.Prepare(net, {0, 0}));
    const int J = NodeAt(net, "J");
    auto run = [&](double flow, int64_t t0, int64_t t1) {
        hyd.links[0].q = hyd.links[1].q = flow;
        q.Advance(hyd, {0, 0}, t0, t1);
        return q.NodeValue(J);
    };
    EXPECT_EQ(run(0.01, 0, 1800), 0.0);
    EXPECT_EQ(run(-0.01, 1800, 2700), 0.0);
    EXPECT_NEAR(run(0.01, 2700, 5400), 0.0, 1e-9);
    EXPECT_NEAR(run(0.01, 5400, 5700), 100.0, 1e-9);
    EXPECT_EQ(q.Segments(), 3u);  // alike water joins: A 36 m3 at 100 %; B 33 m3 at 0 %, 3 m3 at 100 %
}

TEST(Quality, QualityStepLongerThanTheHydraulicStepIsCut) {
    Network net = OnePipe(200, 1000);
    SetQuality(&net, 2);
    EngineSettings s = Period(2);
    s.quality_step = 2 * 3600;
    QualityRun r = RunQuality(net, s);
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.ReportHas("*** WARNING t=00:00: the quality time step 02:00 is longer"));
    EXPECT_NEAR(r.Node(2, 14, "J"), kPi / 4 * 0.04 * 1000 / 36, 1e-4);
}

}  // namespace
}  // namespace qorsim::test
