// A flow control with a link beside it: below its setting it stands open, and no water goes
// round the pair that no head drives, whatever the link beside it is and whichever way it
// points.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_test_util.h"
#include "support/test_env.h"
#include "valve_law_judge.h"

namespace qorsim::test {
namespace {

// R1 (60 m) - P1 - A; the flow control V1 A -> N1 (its setting, local loss k) and `bypass`
// beside it; N1 - P2 - J, J asking `asks`.
template <class Bypass>
Network Pair(double setting, double k, double asks, Bypass bypass) {
    NetBuilder b;
    b.Formula(Formula::kHazenWilliams).Reservoir("R1", 60);
    b.Junction("A", 0).Junction("N1", 0).Junction("J", 0, asks);
    b.Pipe("P1", "R1", "A", 150, 100, 120);
    b.Valve("V1", "A", "N1", LinkKind::kFcv, 150, setting, k);
    bypass(b);
    b.Pipe("P2", "N1", "J", 150, 100, 120);
    return b.Build();
}

// A throttle valve set to 0 beside the flow control set to 43.128 m3/h: with J asking nothing
// nothing moves; with J asking 10 m3/h (the flow control's local loss 4.52) the throttle, which
// loses nothing, carries nearly all of it forwards and the flow control stands open.
TEST(EngineValveBypass, FlowControlBesideAThrottleThatLosesNothingStandsOpen) {
    const auto dir = pelmo::test::MakeTempDir("fcvtcv");
    int faulty = 0;
    for (const double asks : {0.0, 10.0}) {
        const Network net =
            Pair(43.128, 4.52, asks, [](NetBuilder& b) { b.Valve("V2", "A", "N1", LinkKind::kTcv, 150, 0); });
        const EngineSettings s = Steady();
        const FileRun r = RunToFile(net, s, dir);
        const std::string what = "J asks " + std::to_string(asks);
        ExpectLawful(net, r, s, what, &faulty);
        EXPECT_TRUE(r.Balanced(0)) << what << "\n" << r.report;
        EXPECT_EQ(r.out.LinkQ(0, 6, 2), 3.0f) << what;
        EXPECT_NEAR(r.out.LinkQ(0, 2, 2), 0.0f, 0.1f) << what << ": V1";
        EXPECT_NEAR(r.out.LinkQ(0, 2, 3), asks, 0.1f) << what << ": V2 carries the rest, forwards";
    }
    EXPECT_EQ(faulty, 0);
}

struct Beside {
    const char* name;
    LinkKind kind;
    double setting;  // a valve's; a pipe's none
};

// Every kind of link beside a flow control, pointing with it and against it: a short wide pipe
// and a check valve, throttles that lose nothing and a little, reducing and sustaining valves
// set below and above the heads there, breakers, and another flow control; the flow control
// set below and above what J asks, with and without a local loss; J asking nothing, some and
// more than the setting.
TEST(EngineValveBypass, EveryKindBesideAFlowControlEitherWayKeepsEveryLaw) {
    const Beside kinds[] = {{"pipe", LinkKind::kPipe, 0},     {"check valve", LinkKind::kCheckValvePipe, 0},
                            {"TCV 0", LinkKind::kTcv, 0},     {"TCV 5", LinkKind::kTcv, 5},
                            {"PRV 40", LinkKind::kPrv, 40},   {"PRV 70", LinkKind::kPrv, 70},
                            {"PSV 40", LinkKind::kPsv, 40},   {"PSV 70", LinkKind::kPsv, 70},
                            {"PBV 0.5", LinkKind::kPbv, 0.5}, {"PBV 8", LinkKind::kPbv, 8},
                            {"FCV 20", LinkKind::kFcv, 20},   {"FCV 0", LinkKind::kFcv, 0}};
    const auto dir = pelmo::test::MakeTempDir("fcvbypass");
    int cases = 0, faulty = 0;
    for (const Beside& kind : kinds)
        for (const bool against : {false, true})
            for (const double setting : {5.0, 43.128})
                for (const double k : {0.0, 4.52})
                    for (const double asks : {0.0, 10.0, 60.0}) {
                        const std::string a = against ? "N1" : "A", z = against ? "A" : "N1";
                        const Network net = Pair(setting, k, asks, [&](NetBuilder& b) {
                            if (kind.kind == LinkKind::kPipe || kind.kind == LinkKind::kCheckValvePipe)
                                b.Pipe("V2", a, z, 200, 1, 140, kind.kind);
                            else
                                b.Valve("V2", a, z, kind.kind, 150, kind.setting);
                        });
                        const EngineSettings s = Steady();
                        const std::string what = std::string(kind.name) + (against ? " against" : " with") +
                                                 " V1 at " + std::to_string(setting) + ", k " +
                                                 std::to_string(k) + ", J asks " + std::to_string(asks);
                        ExpectLawful(net, RunToFile(net, s, dir), s, what, &faulty);
                        ++cases;
                    }
    EXPECT_EQ(faulty, 0) << "of " << cases;
}

}  // namespace
}  // namespace qorsim::test
