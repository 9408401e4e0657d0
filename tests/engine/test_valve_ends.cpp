// A valve keeps its law whatever its ends are: a reservoir or a tank at either end, or at both,
// a tank's level moving over the run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_test_util.h"
#include "support/test_env.h"
#include "valve_law_judge.h"

namespace qorsim::test {
namespace {

// Six hours at an hour's step, at the workbench's accuracy.
EngineSettings SixHours() {
    EngineSettings s = Period(6);
    s.qacc = s.hacc = 0.01;
    return s;
}

// A sustaining valve on a tank's outlet (T1: bottom 50 m, level 3 m, 10 m across), set to
// hold T1's side at 52.5 m, J0 asking 20 m3/h: open while T1 stands above 52.5 m, shut once
// it has fallen to it, J0 then told cut off.
TEST(EngineValveEnds, SustainingValveOnATanksOutletShutsOnceTheTankFallsToItsSetting) {
    NetBuilder b;
    b.Formula(Formula::kHazenWilliams).Cylinder("T1", 50, 53, 50, 60, 10);
    b.Junction("J0", 0, 20);
    b.Valve("V1", "T1", "J0", LinkKind::kPsv, 150, 52.5);
    const Network net = b.Build();
    const EngineSettings s = SixHours();
    const FileRun r = RunToFile(net, s, pelmo::test::MakeTempDir("psvtank"));
    int faulty = 0;
    ExpectLawful(net, r, s, "PSV on T1", &faulty);
    EXPECT_EQ(faulty, 0);
    bool shut = false;
    for (int k = 0; k < StepsOf(s); ++k) {
        const float t1 = r.out.NodeQ(k, 13, 2), q = r.out.LinkQ(k, 2, 1);
        if (t1 < 52.5f + 0.001f) shut = true;
        EXPECT_EQ(r.out.LinkQ(k, 6, 1), shut ? 2.0f : 3.0f) << "step " << k << ", T1 at " << t1;
        EXPECT_NEAR(q, shut ? 0.0f : 20.0f, 0.01f) << "step " << k;
        EXPECT_GE(t1, 52.5f - 0.001f) << "step " << k << ": T1 keeps what lies below the setting";
    }
    EXPECT_TRUE(shut);
    EXPECT_NE(r.report.find("cut off from every known head and get no water (first: J0)"), std::string::npos)
        << r.report;
}

// A sustaining valve from a reservoir below its setting passes nothing; a reducing valve into a
// reservoir above its setting passes nothing, a pump behind it; a reducing valve into a tank
// that stands above its setting passes nothing while the tank stays there.
TEST(EngineValveEnds, PressureValvesAtAKnownHeadBeyondTheirSettingPassNothing) {
    struct Case {
        const char* what;
        Network net;
        int valve;  // link number, from 1
    };
    std::vector<Case> cases;
    {
        NetBuilder b;
        b.Formula(Formula::kHazenWilliams).Reservoir("R1", 52.5 - 0.4);
        b.Junction("J0", 0, 3.74);
        b.Valve("V1", "R1", "J0", LinkKind::kPsv, 150, 52.5);
        cases.push_back({"PSV from a reservoir below its setting", b.Build(), 1});
    }
    {
        NetBuilder b;
        b.Formula(Formula::kHazenWilliams).Reservoir("R1", 40).Reservoir("R2", 50);
        b.Junction("J0", 0);
        b.PumpCurve(1, {{0, 100, -0.001, 0, 40}});
        b.Pump("PU", "R1", "J0", 1);
        b.Valve("V1", "J0", "R2", LinkKind::kPrv, 150, 50 - 13.65);
        cases.push_back({"PRV into a reservoir above its setting", b.Build(), 2});
    }
    {
        NetBuilder b;
        b.Formula(Formula::kHazenWilliams).Reservoir("R1", 60).Cylinder("T1", 15, 22.7, 15, 30, 8);
        b.Junction("J0", 0, 5);
        b.Pipe("P1", "R1", "J0", 200, 300, 120);
        b.Valve("V1", "J0", "T1", LinkKind::kPrv, 150, 22.3);
        cases.push_back({"PRV into a tank above its setting", b.Build(), 2});
    }
    const auto dir = pelmo::test::MakeTempDir("valveends");
    int faulty = 0;
    for (const Case& c : cases) {
        const EngineSettings s = SixHours();
        const FileRun r = RunToFile(c.net, s, dir);
        ExpectLawful(c.net, r, s, c.what, &faulty);
        for (int k = 0; k < StepsOf(s); ++k) {
            EXPECT_EQ(r.out.LinkQ(k, 2, c.valve), 0.0f) << c.what << ", step " << k;
            EXPECT_EQ(r.out.LinkQ(k, 6, c.valve), 2.0f) << c.what << ", step " << k;
        }
    }
    EXPECT_EQ(faulty, 0);
}

struct Kind {
    LinkKind kind;
    const char* name;
};
constexpr Kind kKinds[] = {{LinkKind::kPrv, "PRV"},
                           {LinkKind::kPsv, "PSV"},
                           {LinkKind::kPbv, "PBV"},
                           {LinkKind::kFcv, "FCV"},
                           {LinkKind::kTcv, "TCV"}};

// A setting of the kind around head h of the known end: pressure valves from 3 m below to 3 m
// above it, breakers of a few metres, flow controls below and above what the junction asks,
// throttles nearly open to nearly shut.
double SettingOf(LinkKind kind, double h, int i) {
    static const double heads[] = {-3, -0.4, 0.4, 3}, drops[] = {0.5, 2, 6, 15}, flows[] = {2, 6, 14, 40},
                        throttles[] = {0, 2, 50, 5000};
    switch (kind) {
        case LinkKind::kPrv:
        case LinkKind::kPsv:
            return h + heads[i];
        case LinkKind::kPbv:
            return drops[i];
        case LinkKind::kFcv:
            return flows[i];
        default:
            return throttles[i];
    }
}

// Every kind of valve with a known head at its start, its end or both: a reservoir F (50 m) or
// a tank F (bottom 44 m, level 50 m, 4 m across, whose level moves over the run), J asking
// 8 m3/h, fed also by a pipe from R0 (56 m) or only through the valve; between F and J either
// way, or between F and R0. Each setting of the kind's four around F's head, six hours.
TEST(EngineValveEnds, EveryKindWithAKnownHeadAtEitherEndOrBothKeepsItsLaw) {
    const auto dir = pelmo::test::MakeTempDir("valveendsweep");
    int cases = 0, faulty = 0;
    for (const Kind& kind : kKinds)
        for (const char* ends : {"F-J", "J-F", "F-R0", "R0-F"})
            for (const bool tank : {false, true})
                for (const bool piped : {false, true})
                    for (int i = 0; i < 4; ++i) {
                        NetBuilder b;
                        b.Formula(Formula::kHazenWilliams).Reservoir("R0", 56);
                        if (tank)
                            b.Cylinder("F", 44, 50, 44, 58, 4);
                        else
                            b.Reservoir("F", 50);
                        b.Junction("J", 10, 8);
                        const std::string e = ends;
                        const std::string a = e.substr(0, e.find('-')), z = e.substr(e.find('-') + 1);
                        b.Valve("V", a, z, kind.kind, 100, SettingOf(kind.kind, 50, i));
                        if (piped || e.find('J') == std::string::npos) b.Pipe("P", "R0", "J", 100, 400, 120);
                        if (e.find('J') == std::string::npos) b.Pipe("Q", "J", "F", 80, 300, 120);
                        const Network net = b.Build();
                        const EngineSettings s = SixHours();
                        const std::string what = std::string(kind.name) + " " + ends +
                                                 (tank ? " tank" : " reservoir") +
                                                 (piped ? ", J piped" : "") + ", setting " +
                                                 std::to_string(SettingOf(kind.kind, 50, i));
                        ExpectLawful(net, RunToFile(net, s, dir), s, what, &faulty);
                        ++cases;
                    }
    EXPECT_EQ(faulty, 0) << "of " << cases;
}

}  // namespace
}  // namespace qorsim::test
