// Link states that must come out right whatever the iteration went through: pumps facing
// more than their shut-off head, check valves and pressure-breaker valves, zones cut off
// behind a closed check valve, and solves that reach their trial limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine_test_util.h"

namespace qorsim::test {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Reservoir R2 (60 m) - pump PU (H = 86.67 - 0.001 Q^2, a quadratic row) - junction C -
// pipe P1 - reservoir T (187 m). The pump cannot lift to 187 m, so it shuts and C stands at
// T's head less the loss of C's own demand in P1; the run goes on, with a warning.
TEST(EngineLinkStates, PumpFacingMoreThanItsShutOffHeadShutsAndTheRunGoesOn) {
    for (double demand : {0.0, 10.0}) {
        SCOPED_TRACE(demand);
        NetBuilder b;
        b.Junction("C", 0, demand).Reservoir("R2", 60).Reservoir("T", 187);
        b.Pump("PU", "R2", "C", 1).PumpCurve(1, {{0, 300, -0.001, 0, 86.67}});
        b.Pipe("P1", "C", "T", 100, 100, 0.1);
        MemoryRun r = RunInMemory(b.Build(), Period(0));
        ASSERT_TRUE(r.ok) << r.report.Text(0);
        EXPECT_EQ(r.Link(0, 6, "PU"), 2.0f);
        EXPECT_EQ(r.Link(0, 2, "PU"), 0.0f);
        EXPECT_NEAR(r.Link(0, 2, "P1"), -demand, 1e-3);
        EXPECT_LE(r.Node(0, 13, "C"), 187.0f);
        EXPECT_GT(r.Node(0, 13, "C"), 186.5f);
        EXPECT_TRUE(r.ReportHas("cannot deliver the head"));
        EXPECT_FALSE(r.ReportHas("no convergence"));
    }
}

// A loop of three pipes 1 m long and 999 mm wide behind a supply pipe (Hazen-Williams):
// their slopes at these flows are about 1e-5 m per m3/s, so the method converges in a
// handful of trials. B draws 10 m3/h: P2 (A-B) carries 5.925, P3 (A-C) and P4 (C-B) 4.075.
// The same with P2 a check valve: it carries its share forward and stays open.
TEST(EngineLinkStates, ShortWidePipesConvergeInAFewTrials) {
    for (LinkKind kind : {LinkKind::kPipe, LinkKind::kCheckValvePipe}) {
        NetBuilder b;
        b.Junction("A", 0).Junction("B", 0, 10).Junction("C", 0).Reservoir("R", 100);
        b.Pipe("P1", "R", "A", 300, 1000, 100).Pipe("P2", "A", "B", 999, 1, 150, kind);
        b.Pipe("P3", "A", "C", 999, 1, 150).Pipe("P4", "C", "B", 999, 1, 150);
        b.Formula(Formula::kHazenWilliams);
        int trials = 0;
        MemoryRun r =
            RunInMemory(b.Build(), Period(0), [&](const Simulation& s) { trials = s.Iterations(); });
        ASSERT_TRUE(r.ok);
        EXPECT_LE(trials, 10);
        EXPECT_FALSE(r.ReportHas("no convergence"));
        EXPECT_NEAR(r.Link(0, 2, "P2"), 5.925, 0.002);
        EXPECT_NEAR(r.Link(0, 2, "P3"), 4.075, 0.002);
        EXPECT_NEAR(r.Link(0, 2, "P4"), 4.075, 0.002);
        EXPECT_EQ(r.Link(0, 6, "P2"), 3.0f);
    }
}

// A pump from R2 (60 m) feeds the zone B-C until a rule stops it at 1 h; the check valve
// CV from A (fed by R1, 70 m) is shut while the pump runs. Once the pump stops, the zone
// has no head of its own and the check valve must open to feed it.
TEST(EngineLinkStates, CheckValveIntoAZoneCutOffByAStoppedPumpReopens) {
    NetBuilder b;
    b.Junction("A", 0).Junction("B", 0).Junction("C", 0, 10).Reservoir("R1", 70).Reservoir("R2", 60);
    b.Pipe("P1", "R1", "A", 200, 100, 100).Pipe("CV", "A", "B", 200, 100, 100, LinkKind::kCheckValvePipe);
    b.Pipe("P3", "B", "C", 200, 100, 100).Pump("PU1", "R2", "C", 1).PumpCurve(1, {{0, 100, -0.001, 0, 30}});
    b.Formula(Formula::kHazenWilliams).Rule("LINK PU1 CLOSED AT TIME 1 HOURS");
    MemoryRun r = RunInMemory(b.Build(), Period(2));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.Link(0, 6, "CV"), 2.0f);
    EXPECT_GT(r.Node(0, 13, "C"), 80.0f);
    for (int k : {1, 2}) {
        EXPECT_EQ(r.Link(k, 6, "CV"), 3.0f) << k;
        EXPECT_NEAR(r.Link(k, 2, "CV"), 10, 1e-3) << k;
        EXPECT_LT(r.Node(k, 13, "C"), 70.0f) << k;
        EXPECT_GT(r.Node(k, 13, "C"), 69.0f) << k;
    }
    EXPECT_FALSE(r.ReportHas("cut off"));
}

// A pressure-breaker valve between R1 (100 m) and R2 (95 m): it breaks its setting while
// the water runs forward. Set to 3 m it does so (A - B = 3 m); set to 10 m, more than the
// 5 m there are, it cannot pass water forward and shuts.
TEST(EngineLinkStates, PressureBreakerBreaksItsSettingOrShuts) {
    for (double setting : {3.0, 10.0}) {
        SCOPED_TRACE(setting);
        NetBuilder b;
        b.Junction("A", 0).Junction("B", 0).Reservoir("R1", 100).Reservoir("R2", 95);
        b.Pipe("P1", "R1", "A", 200, 1000, 0.1).Pipe("P2", "B", "R2", 200, 1000, 0.1);
        b.Valve("V1", "A", "B", LinkKind::kPbv, 200, setting);
        MemoryRun r = RunInMemory(b.Build(), Period(0));
        ASSERT_TRUE(r.ok);
        if (setting < 5) {
            EXPECT_NEAR(r.Node(0, 13, "A") - r.Node(0, 13, "B"), setting, 1e-3);
            EXPECT_GT(r.Link(0, 2, "V1"), 1.0f);
            EXPECT_EQ(r.Link(0, 6, "V1"), 3.0f);
        } else {
            EXPECT_EQ(r.Link(0, 6, "V1"), 2.0f);
            EXPECT_NEAR(r.Node(0, 13, "A"), 100, 1e-3);
            EXPECT_NEAR(r.Node(0, 13, "B"), 95, 1e-3);
        }
        EXPECT_FALSE(r.ReportHas("WARNING"));
    }
}

// A solve stopped at its trial limit says so once, not also "balanced", sets the warning,
// and leaves no head above what the sources and pumps can give (the invariant check
// watches every solve) and no check valve open against its flow.
TEST(EngineLinkStates, SolveAtTheTrialLimitWarnsAndKeepsItsStatesAndHeadsSound) {
    NetBuilder b;
    b.Junction("A", 0, 30).Junction("B", 0, 20).Junction("C", 0).Reservoir("R1", 50).Reservoir("R2", 45);
    b.Pump("PU", "R1", "A", 1).PumpCurve(1, {{0, 300, -0.0005, 0, 40}});
    b.Pipe("P1", "A", "B", 150, 800, 0.1).Pipe("CV", "R2", "C", 150, 300, 0.1, LinkKind::kCheckValvePipe);
    b.Pipe("P2", "C", "B", 150, 300, 0.1);
    EngineSettings s = Period(0);
    s.trials = 2;
    s.status = 1;
    MemoryRun r = RunInMemory(b.Build(), s);
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.ReportHas("no convergence after 2 trials"));
    EXPECT_TRUE(r.ReportHas("not balanced after 2 trials"));
    EXPECT_FALSE(r.ReportHas(" balanced after 2 trials") && !r.ReportHas("not balanced"));
    EXPECT_GT(r.report.Warnings(), 0);
    EXPECT_FALSE(r.Link(0, 6, "CV") == 3.0f && r.Link(0, 2, "CV") < -0.01f);
    EXPECT_LE(r.Node(0, 13, "A"), 90.0f);
}

// The states a link's own rule forbids, each named, and the states it allows left alone:
// the check behind the warnings of an unsettled solve and behind the tests' invariants.
TEST(EngineLinkStates, ContradictionsOfEachKindAreNamed) {
    HydraulicModel m;
    m.nj = 2, m.nn = 3;  // junctions A (0), B (1); reservoir R (2)
    m.node_names = {"A", "B", "R"};
    m.head = {50, 40, 60};
    m.cut_off = {0, 0};
    m.isolated = {0, 0, 0};
    auto link = [](LinkKind kind, LinkState state, double q, double setting = 0) {
        LinkRt l;
        l.kind = kind, l.from = 0, l.to = 1, l.state = state, l.q = q;
        if (!IsPipe(kind)) l.SetOwnFields(), l.setting = setting;
        return l;
    };
    const double htol = 0.01, qtol = 1e-6;
    struct Case {
        LinkRt l;
        const char* why;  // a part of the text, or null for none
    };
    const Case cases[] = {
        {link(LinkKind::kCheckValvePipe, LinkState::kOpen, -0.01), "reverse flow"},
        {link(LinkKind::kCheckValvePipe, LinkState::kOpen, 0.01), nullptr},
        {link(LinkKind::kCheckValvePipe, LinkState::kClosed, 0), "against a forward head"},
        {link(LinkKind::kPrv, LinkState::kOpen, 0.01, 30), "open above its setting"},
        {link(LinkKind::kPrv, LinkState::kActive, 0.01, 30), nullptr},
        {link(LinkKind::kPrv, LinkState::kActive, 0.01, 55), "above its upstream head"},
        {link(LinkKind::kPsv, LinkState::kOpen, 0.01, 55), "open below its setting"},
        {link(LinkKind::kFcv, LinkState::kOpen, 0.02, 0.01), "more than its setting"},
        {link(LinkKind::kPbv, LinkState::kOpen, 0.01, 5), "unbroken"},
        {link(LinkKind::kPbv, LinkState::kClosed, 0, 5), "exceeds its setting"},
        {link(LinkKind::kPbv, LinkState::kClosed, 0, 15), nullptr},
    };
    for (const Case& c : cases) {
        const char* why = StateContradiction(m, c.l, htol, qtol);
        SCOPED_TRACE(int(c.l.kind));
        if (!c.why) {
            EXPECT_EQ(why, nullptr) << why;
        } else {
            ASSERT_NE(why, nullptr);
            EXPECT_NE(std::string(why).find(c.why), std::string::npos) << why;
        }
    }
    // Nothing reaches a link from a zone cut off behind it.
    m.cut_off = {1, 0};
    EXPECT_EQ(StateContradiction(m, link(LinkKind::kCheckValvePipe, LinkState::kOpen, -0.01), htol, qtol),
              nullptr);
}

// Two pumps in parallel lift from S to D, which a pipe joins to R2 (100 m); their shut-off
// heads are 90 and 70 m. S feeds J (36 m3/h) and is otherwise joined only by a shut pipe to
// R1. Neither pump can deliver the head and no pump may carry water backwards: both shut,
// S and J are cut off, J gets no water and is told, and D stands at R2's head.
TEST(EngineLinkStates, ParallelPumpsThatCannotDeliverTheHeadBothShutAndTheZoneIsCutOff) {
    NetBuilder b;
    b.Junction("S", 0).Junction("J", 0, 36).Junction("D", 0).Reservoir("R1", 10).Reservoir("R2", 100);
    b.Pipe("PS", "R1", "S", 300, 100, 120)
        .Pipe("PJ", "S", "J", 300, 100, 120)
        .Pipe("PD", "D", "R2", 300, 100, 120);
    b.Pump("PA", "S", "D", 1).Pump("PB", "S", "D", 2).Close("PS");
    b.PumpCurve(1, {{0, 300, -0.0008, 0, 90}}).PumpCurve(2, {{0, 300, -0.001, 0, 70}});
    b.Formula(Formula::kHazenWilliams);
    int trials = 0;
    MemoryRun r = RunInMemory(b.Build(), Period(0), [&](const Simulation& s) { trials = s.Iterations(); });
    ASSERT_TRUE(r.ok) << r.report.Text(0);
    for (const char* pump : {"PA", "PB"}) {
        EXPECT_EQ(r.Link(0, 6, pump), 2.0f) << pump;
        EXPECT_EQ(r.Link(0, 2, pump), 0.0f) << pump;
    }
    EXPECT_NEAR(r.Node(0, 7, "J"), 0, 1e-6);
    EXPECT_NEAR(r.Node(0, 8, "J"), 0, 1e-6);
    EXPECT_NEAR(r.Node(0, 13, "D"), 100, 0.001);
    EXPECT_TRUE(r.ReportHas("1 junction(s) are cut off from every known head and get no water (first: J)"))
        << r.report.Text(0);
    EXPECT_TRUE(r.ReportHas("cannot deliver the head"));
    EXPECT_FALSE(r.ReportHas("reverse flow"));
    EXPECT_FALSE(r.ReportHas("no convergence"));
    EXPECT_LE(trials, 10);
}

// Pumps (the caller's) lift from the well W (-20 m), or from S behind the suction pipe PS,
// into M, which feeds C (20 m3/h) through the check valve CVP and the pipe PN; the pipe PT
// (pt_length m) joins C to the tank T at `level`. Hazen-Williams.
NetBuilder BehindACheckValve(double level, double pt_length, bool suction) {
    NetBuilder b;
    b.Junction("M", 0).Junction("N", 0).Junction("C", 0, 20).Reservoir("W", -20).Reservoir("T", level);
    if (suction) b.Junction("S", 0).Pipe("PS", "W", "S", 300, 20, 120);
    b.Pipe("CVP", "M", "N", 200, 1, 120, LinkKind::kCheckValvePipe);
    b.Pipe("PN", "N", "C", 300, 500, 120).Pipe("PT", "C", "T", 300, pt_length, 120);
    b.Formula(Formula::kHazenWilliams);
    return b;
}

// Three pumps from `from` into M, shut-off heads 60, 50 and 40 m, the curves flat at no flow.
void ThreePumpSizes(NetBuilder& b, const std::string& from) {
    b.Pump("P0", from, "M", 1).Pump("P1", from, "M", 2).Pump("P2", from, "M", 3);
    b.PumpCurve(1, {{0, 66, -0.02, 0, 60}}).PumpCurve(2, {{0, 134, -0.004, 0, 50}});
    b.PumpCurve(3, {{0, 54, -0.02, 0, 40}});
}

// Three pumps in parallel from a well W (-20 m) into M, shut-off heads 60, 50 and 40 m, the
// curves flat at no flow; M feeds C (20 m3/h) through the check valve CVP, and C is joined
// to the tank T. Those that cannot lift to the head M needs shut and are named; the others
// run, forward. With T at 45.9 m none can lift: the check valve shuts, P0 stands at its
// shut-off head delivering nothing and T feeds C. Taken from a curve flat at no flow, the
// slope once made P0 and P1 circulate over 15,000 m3/h between them, and the step ended
// unbalanced.
TEST(EngineLinkStates, ParallelPumpsSettleWithoutCirculatingAndThoseShutAreNamed) {
    struct Row {
        double level;
        std::vector<std::string> shut;
    };
    for (const Row& row : {Row{45.9, {"P1", "P2"}}, Row{30, {"P1", "P2"}}, Row{20, {"P2"}}, Row{0, {}}}) {
        SCOPED_TRACE(row.level);
        NetBuilder b = BehindACheckValve(row.level, 500, false);
        ThreePumpSizes(b, "W");
        EngineSettings s = Period(0);
        s.status = 1;
        MemoryRun r = RunInMemory(b.Build(), s);
        ASSERT_TRUE(r.ok) << r.report.Text(0);
        EXPECT_TRUE(r.ReportHas("balanced after")) << r.report.Text(0);
        EXPECT_FALSE(r.ReportHas("not balanced")) << r.report.Text(0);
        double pumped = 0;
        for (const char* pump : {"P0", "P1", "P2"}) {
            const bool shut = std::find(row.shut.begin(), row.shut.end(), pump) != row.shut.end();
            EXPECT_EQ(r.Link(0, 6, pump), shut ? 2.0f : 3.0f) << pump;
            EXPECT_EQ(r.ReportHas(std::string("pump ") + pump + " cannot deliver the head and is closed"),
                      shut)
                << pump;
            EXPECT_GE(r.Link(0, 2, pump), -1e-3f) << pump;
            pumped += r.Link(0, 2, pump);
        }
        EXPECT_NEAR(pumped, r.Link(0, 2, "CVP"), 1e-3);
        EXPECT_NEAR(r.Link(0, 2, "PT"), r.Link(0, 2, "CVP") - 20, 1e-3);
        if (!row.shut.empty()) {
            std::string names;
            for (const std::string& p : row.shut)
                names += (names.empty() ? "" : ", ") + p + " (1 time, first at 00:00)";
            EXPECT_TRUE(r.ReportHas("Pumps shut because they could not deliver the head: " + names))
                << r.report.Text(0);
        }
        if (row.level > 40) {
            EXPECT_EQ(r.Link(0, 6, "CVP"), 2.0f);
            EXPECT_NEAR(r.Link(0, 2, "PT"), -20, 1e-3);
            EXPECT_NEAR(r.Node(0, 13, "M"), 40, 0.01);
            EXPECT_TRUE(r.ReportHas("pump P0 stands at its shut-off head and delivers nothing"));
        }
    }
}

// Four well pumps in parallel lift from the well W (-20 m) through the suction pipe PS and a
// check valve CVP towards C (20 m3/h), which the long pipe PT joins to the tank T. With T
// higher than the pumps can lift, the check valve shuts and no water runs back into the
// well: the pumps stand at their shut-off head (like the reference with one pump). With one
// pump weaker than the rest, that one is shut and named, whether or not the others run. The
// four alike once sent 280 m3/h back into the well, the check valve and each pump open.
TEST(EngineLinkStates, WellPumpsBehindACheckValveSendNoWaterBackIntoTheWell) {
    struct Row {
        double level, p3_shutoff;
        bool delivers;  // the three alike lift to T
    };
    for (const Row& row :
         {Row{53.2, 60, false}, Row{35, 60, true}, Row{53.2, 45, false}, Row{35, 45, true}}) {
        SCOPED_TRACE(std::to_string(row.level) + " " + std::to_string(row.p3_shutoff));
        NetBuilder b = BehindACheckValve(row.level, 2000, true);
        for (const char* pump : {"P0", "P1", "P2"}) b.Pump(pump, "S", "M", 1);
        b.Pump("P3", "S", "M", 2);
        b.PumpCurve(1, {{0, 147, -0.004, 0, 60}}).PumpCurve(2, {{0, 147, -0.004, 0, row.p3_shutoff}});
        EngineSettings s = Period(0);
        s.status = 1;
        MemoryRun r = RunInMemory(b.Build(), s);
        ASSERT_TRUE(r.ok) << r.report.Text(0);
        EXPECT_FALSE(r.ReportHas("not balanced")) << r.report.Text(0);
        EXPECT_GE(r.Link(0, 2, "PS"), -1e-3f);
        EXPECT_EQ(r.Link(0, 6, "CVP"), row.delivers ? 3.0f : 2.0f);
        const bool weak = row.p3_shutoff < 60;
        for (const char* pump : {"P0", "P1", "P2", "P3"}) {
            const bool shut = weak && std::string(pump) == "P3";
            EXPECT_EQ(r.Link(0, 6, pump), shut ? 2.0f : 3.0f) << pump;
            EXPECT_GE(r.Link(0, 2, pump), -1e-3f) << pump;
            EXPECT_EQ(r.ReportHas(std::string("pump ") + pump + " cannot deliver the head"), shut) << pump;
            if (!row.delivers && !shut) {
                EXPECT_TRUE(r.ReportHas(std::string("pump ") + pump + " stands at its shut-off head"));
            }
        }
        EXPECT_EQ(r.ReportHas("Pumps shut because they could not deliver the head: P3"), weak);
        if (row.delivers) {
            EXPECT_GT(r.Link(0, 2, "P0"), 10.0f);
        }
    }
}

// Whatever the trial limit, a step never ends with a pump, or the check valve, open against
// its flow (the invariants watch every solve); given trials enough, the steps of the two
// cases above balance.
TEST(EngineLinkStates, NoTrialLimitLeavesAPumpOpenAgainstItsFlow) {
    NetBuilder b = BehindACheckValve(53.2, 2000, true);
    ThreePumpSizes(b, "S");
    const Network net = b.Build();
    for (int trials = 1; trials <= 40; ++trials) {
        SCOPED_TRACE(trials);
        EngineSettings s = Period(0);
        s.trials = trials;
        MemoryRun r = RunInMemory(net, s);
        ASSERT_TRUE(r.ok);
        for (const char* link : {"CVP", "P0", "P1", "P2"}) {
            if (r.Link(0, 6, link) == 3.0f) {
                EXPECT_GE(r.Link(0, 2, link), -1e-3f) << link;
            }
        }
        if (trials >= 20) {
            EXPECT_FALSE(r.ReportHas("no convergence")) << r.report.Text(0);
        }
    }
}

// A stub S behind a pressure-reducing valve V (S to A, setting 120 m) whose other pipe, to
// R3 (80 m), is shut. No water can reach S. Asking none, it stands at the head beyond the
// open valve, at no flow, and is not told as cut off. With a demand it is cut off: the
// valve shuts, the stub is told, and its head lies between those around it (the trickle of
// shut links), not near zero.
TEST(EngineLinkStates, StubBehindAPressureValveStandsAtTheHeadBeyondItOrIsCutOff) {
    for (double demand : {0.0, 5.0}) {
        SCOPED_TRACE(demand);
        NetBuilder b;
        b.Junction("A", 0, 10).Junction("S", 0, demand).Reservoir("R", 100).Reservoir("R3", 80);
        b.Pipe("P1", "R", "A", 300, 1000, 120).Pipe("PC", "R3", "S", 150, 100, 120).Close("PC");
        b.Valve("V", "S", "A", LinkKind::kPrv, 150, 120);
        b.Formula(Formula::kHazenWilliams);
        MemoryRun r = RunInMemory(b.Build(), Period(0));
        ASSERT_TRUE(r.ok) << r.report.Text(0);
        EXPECT_NEAR(r.Link(0, 2, "V"), 0, 1e-4);  // at most what the shut pipe lets through
        EXPECT_FALSE(r.ReportHas("no convergence"));
        const float a = r.Node(0, 13, "A"), s = r.Node(0, 13, "S");
        if (demand == 0) {
            EXPECT_EQ(r.Link(0, 6, "V"), 3.0f);
            EXPECT_NEAR(s, a, 1e-4);
            EXPECT_FALSE(r.ReportHas("cut off")) << r.report.Text(0);
        } else {
            EXPECT_EQ(r.Link(0, 6, "V"), 2.0f);
            EXPECT_NEAR(r.Node(0, 7, "S"), 0, 1e-6);
            EXPECT_TRUE(r.ReportHas("(first: S)")) << r.report.Text(0);
            EXPECT_GT(s, 80.0f);
            EXPECT_LT(s, a);
        }
    }
}

// Pressure-reducing valves drawn 25.4 m wide (as a converted network draws a valve with no
// size of its own) between 300 mm mains, each feeding a zone of its own from a main that a
// pump lifts from a low reservoir. A valve starts with no more flow than the mains beside it
// carry, so the many valves do not flood the first trial and shut the pump; the run settles
// with every zone at its valve's setting.
TEST(EngineLinkStates, ManyWideValvesSettleWithEveryZoneAtItsSetting) {
    for (int valves : {8, 80}) {
        SCOPED_TRACE(valves);
        NetBuilder b;
        b.Reservoir("R", 10)
            .Junction("P", 0)
            .Pump("PU", "R", "P", 1)
            .PumpCurve(1, {{0, 2000, -0.00001, 0, 110}});
        for (int i = 0; i < valves; ++i) {
            const std::string n = std::to_string(i);
            b.Junction("A" + n, 0).Junction("Z" + n, 0, 2);
            b.Pipe("M" + n, i == 0 ? "P" : "A" + std::to_string(i - 1), "A" + n, 300, 200, 120);
            b.Valve("V" + n, "A" + n, "Z" + n, LinkKind::kPrv, 25400, 60 + (i % 7));
        }
        b.Formula(Formula::kHazenWilliams);
        int trials = 0;
        MemoryRun r =
            RunInMemory(b.Build(), Period(0), [&](const Simulation& s) { trials = s.Iterations(); });
        ASSERT_TRUE(r.ok) << r.report.Text(0);
        EXPECT_FALSE(r.ReportHas("no convergence")) << r.report.Text(0);
        EXPECT_LE(trials, 15);
        EXPECT_NEAR(r.Link(0, 2, "PU"), 2 * valves, 0.01);
        for (int i = 0; i < valves; ++i) {
            const std::string n = std::to_string(i);
            EXPECT_NEAR(r.Node(0, 13, "Z" + n), 60 + (i % 7), 0.001) << n;
            EXPECT_NEAR(r.Link(0, 2, "V" + n), 2, 1e-3) << n;
        }
    }
}

// Two wide pressure-reducing valves, set to 50 and 48.5 m, feed junction J through short
// pipes from a 100 m reservoir; J also hangs on a low reservoir through a long thin pipe.
// While a pipe from a 60 m reservoir feeds J both valves stand shut; once a rule shuts that
// pipe at 1 h, the heads of the first trial call for both to regulate. Held at once, their
// settings would drive a flow from one to the other that the short pipes, taken at no flow,
// make absurd, and the valves would draw it from their upstream sides. The one set higher
// regulates, the other stays shut under the head it gives, and the solve settles.
TEST(EngineLinkStates, TwoShutPressureValvesOntoOneJunctionStartToRegulateOneAtATime) {
    NetBuilder b;
    b.Reservoir("R", 100).Reservoir("RL", 30).Reservoir("RH", 60);
    b.Junction("A1", 0).Junction("A2", 0).Junction("O1", 0).Junction("O2", 0).Junction("J", 0, 20);
    b.Pipe("P1", "R", "A1", 150, 2000, 100).Pipe("P2", "R", "A2", 150, 1000, 100);
    b.Valve("V1", "A1", "O1", LinkKind::kPrv, 25400, 50).Valve("V2", "A2", "O2", LinkKind::kPrv, 25400, 48.5);
    b.Pipe("PA", "O1", "J", 152.4, 82, 150).Pipe("PB", "O2", "J", 152.4, 126, 150);
    b.Pipe("PL", "RL", "J", 50, 5000, 100).Pipe("PH", "RH", "J", 300, 100, 120);
    b.Formula(Formula::kHazenWilliams).Rule("LINK PH CLOSED AT TIME 1 HOURS");
    int trials = 0;
    MemoryRun r = RunInMemory(b.Build(), Period(2), [&](const Simulation& s) { trials = s.Iterations(); });
    ASSERT_TRUE(r.ok) << r.report.Text(0);
    EXPECT_FALSE(r.ReportHas("no convergence")) << r.report.Text(0);
    EXPECT_EQ(r.Link(0, 6, "V1"), 2.0f);
    EXPECT_EQ(r.Link(0, 6, "V2"), 2.0f);
    for (int k : {1, 2}) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(r.Node(k, 13, "O1"), 50, 0.001);
        EXPECT_GT(r.Node(k, 13, "O2"), 48.5f);
        EXPECT_EQ(r.Link(k, 6, "V2"), 2.0f);
        EXPECT_GT(r.Link(k, 2, "V1"), 0.0f);
    }
    EXPECT_LE(trials, 24) << r.report.Text(0);  // over the three solves
}

// A condition on a level holds once the level has passed the value or stands within a
// tenth of a millimetre of it: a level is a head less a ground level, each read rounded, and
// so close it cannot be told from the value. 2.40014 m above ground is not "BELOW 2.4";
// 2.40009 and 2.3999 m are, and likewise mirrored for "ABOVE" (a tank standing 0.14 mm
// below a rule's level, as the data give it, does not stop its pump).
TEST(EngineRules, ConditionHoldsPastItsValueOrWithinTheLevelTolerance) {
    struct Case {
        double level;
        const char* rule;
        bool holds;
    };
    for (const Case& c :
         {Case{2.40014, "BELOW", false}, Case{2.40009, "BELOW", true}, Case{2.3999, "BELOW", true},
          Case{2.39986, "ABOVE", false}, Case{2.39991, "ABOVE", true}, Case{2.4001, "ABOVE", true}}) {
        NetBuilder b;
        b.Junction("J", 0, 1).Reservoir("R", 50).Reservoir("T", c.level);
        b.Pipe("P1", "R", "J", 100, 100, 0.1).Pipe("P2", "J", "T", 100, 100, 0.1);
        b.Rule(std::string("LINK P2 CLOSED IF NODE T ") + c.rule + " 2.4");
        MemoryRun r = RunInMemory(b.Build(), Period(0));
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.Link(0, 6, "P2"), c.holds ? 2.0f : 3.0f) << c.level << " " << c.rule;
    }
}

// A tank taken out of service by a rule and put back: its links act as shut meanwhile. R2
// feeds B with R1 through A, and alone feeds C. From 1 h to 2 h R1 feeds A and B alone, C is
// cut off and told; from 2 h on the flows are those of the start again.
TEST(EngineRules, TankOutOfServiceAndBack) {
    NetBuilder b;
    b.Junction("A", 0, 10).Junction("B", 0, 5).Junction("C", 0, 2).Reservoir("R1", 50).Reservoir("R2", 60);
    b.Pipe("P1", "R1", "A", 150, 500, 120).Pipe("P2", "A", "B", 150, 500, 120);
    b.Pipe("P3", "B", "R2", 150, 500, 120).Pipe("P4", "R2", "C", 100, 200, 120);
    b.Rule("TANK R2 CLOSED AT TIME 1").Rule("TANK R2 OPEN AT TIME 2").Formula(Formula::kHazenWilliams);
    MemoryRun r = RunInMemory(b.Build(), Period(3));
    ASSERT_TRUE(r.ok) << r.report.Text(0);
    ASSERT_EQ(r.records.size(), 4u);
    for (int k : {0, 2, 3}) {
        SCOPED_TRACE(k);
        EXPECT_EQ(r.Link(k, 6, "P3"), 3.0f);
        EXPECT_LT(r.Link(k, 2, "P3"), -5.0f);  // R2 gives to B and on to A
        EXPECT_NEAR(r.Link(k, 2, "P4"), 2, 1e-3);
        EXPECT_NEAR(r.Node(k, 7, "C"), 2, 1e-3);
    }
    EXPECT_EQ(r.Link(1, 6, "P3"), 2.0f);
    EXPECT_EQ(r.Link(1, 6, "P4"), 2.0f);
    EXPECT_NEAR(r.Link(1, 2, "P1"), 15, 1e-3);
    EXPECT_NEAR(r.Link(1, 2, "P2"), 5, 1e-3);
    EXPECT_NEAR(r.Node(1, 7, "C"), 0, 1e-6);
    EXPECT_TRUE(r.ReportHas("cut off from every known head and get no water (first: C)")) << r.report.Text(0);
    EXPECT_NEAR(r.Link(3, 2, "P1"), r.Link(0, 2, "P1"), 1e-3);
}

// A tank T1 at a limit (20 m) and a wide tank T2 a twentieth of a millimetre beyond it,
// joined by a short wide pipe P1 (300 mm, 10 m, C 120). Empty: T1 is at its lowest level,
// T2 below it feeds J (10 m3/h) through P2 and sinks 10 / (pi/4 1000^2) = 1.27e-5 m an
// hour. Full (`full`): T1 is at its highest level, T2 above it, and J feeds 10 m3/h into
// T2, which rises as much. Open, P1 would carry some 25 m3/h across the limit on that
// head, so the limit shuts it; shut, the heads drive no water the way T1 allows, so it
// stays shut: every solve settles, T1 holds its level and J's water goes to or from T2
// alone. The head tolerance is 0.15 mm, more than the head across P1.
// `refill_at` > 0 (empty only): a rule lifts T2 to 20.01 m then, which drives water into T1.
MemoryRun RunTankAtALimitBesideAnother(bool full, int refill_at = 0) {
    NetBuilder b;
    b.Junction("J", 0, full ? -10 : 10)
        .Pipe("P1", "T1", "T2", 300, 10, 120)
        .Pipe("P2", "T2", "J", 200, 100, 120);
    if (full)
        b.Cylinder("T1", 0, 20, 10, 20, 10).Cylinder("T2", 0, 20.00005, 10, 30, 1000);
    else
        b.Cylinder("T1", 0, 20, 20, 30, 10).Cylinder("T2", 0, 19.99995, 10, 30, 1000);
    b.Formula(Formula::kHazenWilliams);
    if (refill_at > 0) b.Rule("TANK T2 20.01 AT TIME " + std::to_string(refill_at) + " HOURS");
    EngineSettings s = Period(4);
    s.status = 1;
    return RunInMemory(b.Build(), s);
}

TEST(EngineLinkStates, LinkShutAtATankLimitStaysShutWhileTheHeadsGiveItNoWaterToPass) {
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "full" : "empty");
        MemoryRun r = RunTankAtALimitBesideAnother(full);
        ASSERT_TRUE(r.ok);
        ASSERT_EQ(r.records.size(), 5u);
        const double into_t2 = full ? 10 : -10, rise = into_t2 / (kPi / 4 * 1000 * 1000);
        for (int k = 0; k <= 4; ++k) {
            EXPECT_EQ(r.Link(k, 6, "P1"), 2.0f) << k;
            EXPECT_EQ(r.Link(k, 2, "P1"), 0.0f) << k;
            EXPECT_NEAR(r.Link(k, 2, "P2"), -into_t2, 1e-3) << k;
            EXPECT_NEAR(r.Node(k, 13, "T1"), 20, 1e-6) << k;
            EXPECT_NEAR(r.Node(k, 13, "T2"), (full ? 20.00005 : 19.99995) + k * rise, 2e-6) << k;
            EXPECT_NEAR(r.Node(k, 7, "T2"), into_t2, 1e-3) << k;
        }
        EXPECT_TRUE(r.ReportHas(full ? "tank T1 is full" : "tank T1 is empty"));
        EXPECT_TRUE(r.ReportHas("balanced after"));
        EXPECT_FALSE(r.ReportHas("not balanced")) << r.report.Text(0);
        EXPECT_FALSE(r.ReportHas("no convergence"));
    }
}

// The empty case, T2 lifted to 20.01 m at 2 h: P1 opens again and T1 fills from T2, at the
// flow the 1 cm across P1 drives (Hazen-Williams, r = 10.67 L / (C^1.852 D^4.87)), about
// 420 m3/h, which raises T1 by q / (pi/4 10^2) in the hour after.
TEST(EngineLinkStates, LinkShutAtAnEmptyTankOpensWhenTheHeadsDriveWaterIn) {
    MemoryRun r = RunTankAtALimitBesideAnother(false, 2);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.records.size(), 5u);
    EXPECT_EQ(r.Link(1, 6, "P1"), 2.0f);
    EXPECT_NEAR(r.Node(1, 13, "T1"), 20, 1e-6);
    const double res = 10.67 * 10 / (std::pow(120.0, 1.852) * std::pow(0.3, 4.87));
    const double q = std::pow(0.01 / res, 1 / 1.852) * 3600;  // m3/h from T2 into T1
    EXPECT_EQ(r.Link(2, 6, "P1"), 3.0f);
    EXPECT_NEAR(r.Link(2, 2, "P1"), -q, 0.01 * q);
    EXPECT_NEAR(r.Node(2, 7, "T1"), q, 0.01 * q);
    EXPECT_NEAR(r.Node(3, 13, "T1"), 20 + r.Node(2, 7, "T1") / (kPi / 4 * 100), 1e-3);
    EXPECT_EQ(r.Link(3, 6, "P1"), 3.0f);
    EXPECT_FALSE(r.ReportHas("not balanced")) << r.report.Text(0);
}

// A zone cut off from every known head, joined to the rest only by shut links: R feeds A,
// and the shut link `tie` (a pipe, or a pump a rule stopped) is all that joins A to the zone
// B-C, whose pipe BC is ordinary or short and wide (30 cm, 2.5 m across: a conductance some
// 1e17 times a shut link's trickle). The zone stands outside the system of heads: every
// step is solved, C gets no water and is told, the zone's pipe carries nothing, and the
// zone's head is taken from around it, R's.
TEST(EngineLinkStates, ZoneJoinedOnlyByShutLinksIsSolvedWhateverItsOwnPipes) {
    for (const bool pump : {false, true})
        for (const double bc_mm : {200.0, 2500.0}) {
            SCOPED_TRACE(std::string(pump ? "pump" : "pipe") + " " + std::to_string(bc_mm));
            NetBuilder b;
            b.Junction("A", 0, 5).Junction("B", 0).Junction("C", 0, 10).Reservoir("R", 50);
            b.Pipe("RA", "R", "A", 200, 100, 120).Pipe("BC", "B", "C", bc_mm, bc_mm > 1000 ? 0.3 : 100, 120);
            if (pump)
                b.Pump("TIE", "A", "B", 1)
                    .PumpCurve(1, {{0, 100, -0.001, 0, 30}})
                    .Rule("LINK TIE CLOSED AT TIME 1");
            else
                b.Pipe("TIE", "A", "B", 200, 100, 120).Close("TIE");
            b.Formula(Formula::kHazenWilliams);
            MemoryRun r = RunInMemory(b.Build(), Period(2));
            ASSERT_TRUE(r.ok) << r.report.Text(0);
            ASSERT_EQ(r.records.size(), 3u);
            for (int k = pump ? 1 : 0; k <= 2; ++k) {
                SCOPED_TRACE(k);
                EXPECT_EQ(r.Link(k, 6, "TIE"), 2.0f);
                EXPECT_EQ(r.Link(k, 2, "BC"), 0.0f);
                EXPECT_EQ(r.Node(k, 7, "C"), 0.0f);
                EXPECT_NEAR(r.Node(k, 13, "B"), 50, 0.01);
                EXPECT_EQ(r.Node(k, 13, "C"), r.Node(k, 13, "B"));
            }
            EXPECT_TRUE(
                r.ReportHas("1 junction(s) are cut off from every known head and get no water (first: C)"))
                << r.report.Text(0);
            EXPECT_FALSE(r.ReportHas("could not be solved"));
            EXPECT_FALSE(r.ReportHas("not balanced")) << r.report.Text(0);
        }
}

// The pump PU lifts from R (20 m) into A, which fills the tank T (20 m across, levels 60 to
// 62 m, 62 m its top) through TA and feeds, through the pressure-reducing valve V (45 m), the zone B-C
// with its short wide pipe BC; C draws 10 m3/h. A pipe HA, shut, joins A to the reservoir
// H (150 m). A rule stops PU when T stands at its top: T fills and the rule acts in the same
// instant as the limit shuts TA. The zone then has no source but T, which may give water
// though it may take none, and no head of its own (none that H or R might lend it holds TA
// shut): TA opens again, T feeds the zone through V at its setting, and every step
// balances.
TEST(EngineLinkStates, TankFullAsARuleStopsItsFillingPumpFeedsTheZoneBeyond) {
    NetBuilder b;
    b.Junction("A", 0)
        .Junction("B", 0)
        .Junction("C", 0, 10)
        .Reservoir("R", 20)
        .Cylinder("T", 0, 61.9, 60, 62, 20);
    b.Reservoir("H", 150).Pipe("HA", "H", "A", 100, 100, 120).Close("HA");
    b.Pump("PU", "R", "A", 1).PumpCurve(1, {{0, 200, -0.0005, 0, 50}});
    b.Pipe("TA", "T", "A", 200, 100, 120).Valve("V", "A", "B", LinkKind::kPrv, 150, 45);
    b.Pipe("BC", "B", "C", 2500, 0.3, 120);
    b.Rule("LINK PU CLOSED IF NODE T ABOVE 62").Formula(Formula::kHazenWilliams);
    EngineSettings s = Period(3);
    s.status = 1;
    MemoryRun r = RunInMemory(b.Build(), s);
    ASSERT_TRUE(r.ok) << r.report.Text(0);
    ASSERT_EQ(r.records.size(), 4u);
    EXPECT_GT(r.Link(0, 2, "PU"), 10.0f);
    EXPECT_LT(r.Link(0, 2, "TA"), 0.0f);  // T fills
    EXPECT_TRUE(r.ReportHas("tank T is full"));
    EXPECT_TRUE(r.ReportHas("rule 1 acts: LINK PU CLOSED IF NODE T ABOVE 62"));  // its own text
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(r.Link(k, 6, "PU"), 2.0f);
        EXPECT_EQ(r.Link(k, 6, "TA"), 3.0f);
        EXPECT_NEAR(r.Link(k, 2, "TA"), 10, 1e-3);  // T feeds the zone
        EXPECT_NEAR(r.Node(k, 7, "C"), 10, 1e-3);
        EXPECT_NEAR(r.Node(k, 13, "C"), 45, 0.01);
        EXPECT_LT(r.Node(k, 13, "T"), 62.0f);
    }
    EXPECT_FALSE(r.ReportHas("cut off")) << r.report.Text(0);
    EXPECT_FALSE(r.ReportHas("could not be solved"));
    EXPECT_FALSE(r.ReportHas("not balanced")) << r.report.Text(0);
}

// A network at rest, asking no water: a reservoir and a ring of three 300 mm mains at the
// usual accuracies. The flows the method starts from fall to a trickle round the ring, which
// the slope floor lets shrink only slowly (where their changes still sum to more than the
// accuracy once no head drives water across a link, the flows start again from nothing,
// where they stay): every step is balanced, and no head is brought back within the sources'
// range (tests/engine/test_networks_at_rest.cpp for large networks).
TEST(EngineHydraulicsAtRest, NetworkWithoutDemandIsBalanced) {
    for (const Formula f : {Formula::kHazenWilliams, Formula::kChezyManning}) {
        SCOPED_TRACE(int(f));
        const double rough = f == Formula::kHazenWilliams ? 120 : 0.012;
        NetBuilder b;
        b.Junction("A", 10).Junction("B", 12).Junction("C", 8).Reservoir("R", 60);
        b.Pipe("P0", "R", "A", 300, 500, rough).Pipe("P1", "A", "B", 300, 400, rough);
        b.Pipe("P2", "B", "C", 300, 400, rough).Pipe("P3", "C", "A", 300, 400, rough);
        b.Formula(f);
        EngineSettings s = Period(2);
        s.qacc = 0.01, s.hacc = 0.01, s.trials = 40;
        s.status = 1;
        MemoryRun r = RunInMemory(b.Build(), s);
        ASSERT_TRUE(r.ok) << r.report.Text(0);
        for (int k = 0; k <= 2; ++k)
            for (const char* n : {"A", "B", "C"}) EXPECT_NEAR(r.Node(k, 13, n), 60, 0.01) << n;
        EXPECT_TRUE(r.ReportHas("balanced after"));
        EXPECT_FALSE(r.ReportHas("not balanced")) << r.report.Text(0);
        EXPECT_FALSE(r.ReportHas("no convergence"));
        EXPECT_FALSE(r.ReportHas("brought back"));
    }
}

// A rule that closes a pump already closed changes no flow: it is not told as acting and
// cuts no step where the tank it watches passes its level.
TEST(EngineRules, ClosingAClosedPumpIsNoAction) {
    NetBuilder b;
    b.Junction("J", 0, 50).Reservoir("R", 10).Cylinder("T", 0, 5, 0, 10, 10);
    b.Pipe("P1", "T", "J", 200, 100, 0.1).Pump("PU", "R", "J", 1).PumpCurve(1, {{0, 100, -0.001, 0, 20}});
    b.Close("PU").Rule("LINK PU CLOSED IF NODE T BELOW 4.5");
    EngineSettings s = Period(4);
    s.status = 1;
    int solves = 0;
    MemoryRun r = RunInMemory(b.Build(), s, [&](const Simulation& sim) { solves = sim.Solves(); });
    ASSERT_TRUE(r.ok);
    EXPECT_LT(r.Node(4, 13, "T"), 4.5f);
    EXPECT_EQ(solves, 5);
    EXPECT_FALSE(r.ReportHas("acts"));
}

// A rule on a tank's level finds that level before the solve of its time, which does not move
// it: it acts before that solve, which is then the only one of its time. A rule on a
// junction's pressure is known only from a solve: the time is solved again after it acts.
// Either way the rule holds in the record of its time. R (10 m) feeds J through PU; T (5 m
// of water, 0 to 10 m) hangs on J; each rule shuts PU at the start.
TEST(EngineRules, ATankLevelRuleActsBeforeItsSolveAPressureRuleAfter) {
    const struct {
        const char* rule;
        int solves;  // over the five times of four hours
    } kCases[] = {
        {"LINK PU CLOSED IF NODE T ABOVE 4.5", 5},
        {"LINK PU CLOSED IF NODE J ABOVE 1", 6},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.rule);
        NetBuilder b;
        b.Junction("J", 0, 5).Reservoir("R", 10).Cylinder("T", 0, 5, 0, 10, 10);
        b.Pipe("P1", "T", "J", 200, 100, 0.1).Pump("PU", "R", "J", 1).PumpCurve(1, {{0, 100, -0.001, 0, 20}});
        b.Rule(c.rule);
        EngineSettings s = Period(4);
        s.status = 1;
        int solves = 0;
        MemoryRun r = RunInMemory(b.Build(), s, [&](const Simulation& sim) { solves = sim.Solves(); });
        ASSERT_TRUE(r.ok) << r.report.Text(0);
        EXPECT_TRUE(r.ReportHas("rule 1 acts"));
        for (int k = 0; k <= 4; ++k) EXPECT_EQ(r.Link(k, 6, "PU"), 2.0f) << k;
        EXPECT_EQ(solves, c.solves) << r.report.Text(0);
    }
}

}  // namespace

// A chain R - J0 - J1 - ... of n junctions, each asking water, with the pipe into J(shut)
// shut: every junction from J(shut) on is cut off, and the run tells how many and names the
// first, wherever they stand among the junctions (chains across several sixteens, the shut
// pipe at a chain's first, last and inner places); the counts are the chain's, not the code's.
TEST(EngineLinkStates, JunctionsCutOffAreCountedWhereverTheyStand) {
    for (const int n : {3, 15, 16, 17, 31, 33, 48, 50})
        for (const int shut : {0, 1, n / 2, n - 17, n - 16, n - 15, n - 2, n - 1}) {
            if (shut < 0 || shut >= n) continue;
            SCOPED_TRACE(std::to_string(n) + " " + std::to_string(shut));
            NetBuilder b;
            b.Reservoir("R", 50);
            for (int j = 0; j < n; ++j) {
                const std::string name = "J" + std::to_string(j);
                b.Junction(name, 0, 1).Pipe("P" + std::to_string(j), j ? "J" + std::to_string(j - 1) : "R", name,
                                            200, 100, 120);
            }
            b.Close("P" + std::to_string(shut));
            b.Formula(Formula::kHazenWilliams);
            MemoryRun r = RunInMemory(b.Build(), Period(0));
            ASSERT_TRUE(r.ok) << r.report.Text(0);
            EXPECT_TRUE(r.ReportHas(std::to_string(n - shut) +
                                    " junction(s) are cut off from every known head and get no water (first: J" +
                                    std::to_string(shut) + ")"))
                << r.report.Text(0);
        }
}


// A chain R - J0 - J1 - ... of n junctions asking a trickle, J(j)'s ground at j + 0.5 m and
// R's level at `level` m: every junction from J(level) on stands above the head it gets, and
// the run counts them as negative pressures and names the first, whatever the chain's length
// against the junctions counted four or two at a time.
TEST(EngineLinkStates, NegativePressuresAreCountedWhereverTheyStand) {
    for (const int n : {1, 3, 4, 5, 7, 8, 9, 18, 33})
        for (const int level : {0, 1, n / 2, n - 5, n - 4, n - 3, n - 1}) {
            if (level < 0 || level >= n) continue;
            SCOPED_TRACE(std::to_string(n) + " " + std::to_string(level));
            NetBuilder b;
            b.Reservoir("R", level);
            for (int j = 0; j < n; ++j) {
                const std::string name = "J" + std::to_string(j);
                b.Junction(name, j + 0.5, 0.01)
                    .Pipe("P" + std::to_string(j), j ? "J" + std::to_string(j - 1) : "R", name, 300, 10, 120);
            }
            b.Formula(Formula::kHazenWilliams);
            MemoryRun r = RunInMemory(b.Build(), Period(0));
            ASSERT_TRUE(r.ok) << r.report.Text(0);
            EXPECT_TRUE(r.ReportHas(std::to_string(n - level) +
                                    " junction(s) with demand have a negative pressure (first: J" +
                                    std::to_string(level) + ")"))
                << r.report.Text(0);
        }
}

}  // namespace qorsim::test
