// A pressure valve loses at least its local loss (K v2/2g at the flow it passes): a reducing
// or sustaining valve held at its setting has at least that across it, else it stands open; a
// breaker's drop forward is its setting or that loss, whichever is more. Judged on a line
// R1 - P1 - A - V - B - P2 - E by the line's own laws, solved here apart from the engine, and
// by the valve judge of the results file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "engine_test_util.h"
#include "support/test_env.h"
#include "valve_law_judge.h"

namespace qorsim::test {
namespace {

constexpr double kG = 9.81;
constexpr double kValveMm = 150, kPipeMm = 300, kPipeM = 100, kPipeC = 120;

// Hazen-Williams loss (m) of a pipe of the line at q m3/h.
double PipeLoss(double q) {
    const double qs = std::fabs(q) / 3600, d = kPipeMm / 1000;
    return std::copysign(10.67 * kPipeM * std::pow(qs, 1.852) / (std::pow(kPipeC, 1.852) * std::pow(d, 4.87)), q);
}
// The flow (m3/h) at which a pipe of the line loses h (m).
double PipeFlow(double h) {
    const double d = kPipeMm / 1000;
    return 3600 * std::pow(std::max(h, 0.0) * std::pow(kPipeC, 1.852) * std::pow(d, 4.87) / (10.67 * kPipeM),
                           1 / 1.852);
}
// The valve's local loss (m) at q m3/h.
double LocalLoss(double k, double q) {
    const double area = M_PI / 4 * (kValveMm / 1000) * (kValveMm / 1000), v = q / 3600 / area;
    return k * v * std::fabs(v) / (2 * kG);
}
// The root of a falling f on [0, hi] by halving; 0 where f(0) <= 0.
double FallingRoot(const std::function<double(double)>& f, double hi = 1e5) {
    if (f(0) <= 0) return 0;
    double lo = 0;
    for (int i = 0; i < 200; ++i) {
        const double mid = (lo + hi) / 2;
        (f(mid) > 0 ? lo : hi) = mid;
    }
    return (lo + hi) / 2;
}

enum class End { kDemand, kPipeToHead, kValveToHead };
const char* EndText(End e) {
    return e == End::kDemand ? "demand at E" : e == End::kPipeToHead ? "P2 to a fixed head" : "V onto a fixed head";
}

struct Line {
    LinkKind kind;
    double k = 0, setting = 0, r1 = 80;
    End end = End::kDemand;
    double e = 0;  // the demand at E (m3/h), or the fixed head there (m)
};

// What the laws give on the line: the flow through V, the heads at A, B and E; none where no
// heads balance it (a sustaining valve before a demand it cannot pass at its setting).
struct LineAnswer {
    bool exists = true;
    double q = 0, ha = 0, hb = 0, he = 0;
};

// The head at B with q passing V from A at ha, by the valve's law: a reducing valve holds
// its setting only with its local loss across it, a breaker loses its setting or that loss.
double HeadBeyond(const Line& l, double q, double ha) {
    const double lost = LocalLoss(l.k, q);
    switch (l.kind) {
        case LinkKind::kPrv:
            return std::min(l.setting, ha - lost);
        case LinkKind::kPbv:
            return ha - std::max(l.setting, lost);
        default:
            return ha - lost;  // a sustaining valve open
    }
}

LineAnswer SolveLine(const Line& l) {
    LineAnswer a;
    const bool pipe2 = l.end != End::kValveToHead;
    auto p2 = [&](double q) { return pipe2 ? PipeLoss(q) : 0.0; };
    if (l.end == End::kDemand) {
        a.q = l.e;
        a.ha = l.r1 - PipeLoss(a.q);
        // A sustaining valve passes the demand only from at least its setting.
        if (l.kind == LinkKind::kPsv && a.ha < l.setting - 1e-6) a.exists = false;
        a.hb = HeadBeyond(l, a.q, a.ha);
        a.he = a.hb - p2(a.q);
        return a;
    }
    a.he = l.e;
    // The head the line reaches E with at flow q, which falls as q rises.
    const std::function<double(double)> reach = [&](double q) {
        return HeadBeyond(l, q, l.r1 - PipeLoss(q)) - p2(q) - l.e;
    };
    a.q = FallingRoot(reach);
    if (l.kind == LinkKind::kPrv && !pipe2) {
        // Onto a known head it holds nothing: shut below a head above its setting, else open.
        a.q = l.e > l.setting + 1e-6 ? 0.0 : FallingRoot([&](double q) {
            return l.r1 - PipeLoss(q) - LocalLoss(l.k, q) - l.e;
        });
    }
    if (l.kind == LinkKind::kPsv) {
        // Held at its setting it lets through what P1 brings down to it, no more.
        const double held = PipeFlow(l.r1 - l.setting);
        if (a.q > held) a.q = held;
    }
    a.ha = l.r1 - PipeLoss(a.q);
    a.hb = pipe2 ? l.e + p2(a.q) : l.e;
    return a;
}

Network BuildLine(const Line& l) {
    NetBuilder b;
    b.Formula(Formula::kHazenWilliams).Reservoir("R1", l.r1);
    const bool pipe2 = l.end != End::kValveToHead;
    b.Junction("A", 0);
    if (pipe2) b.Junction("B", 0);
    b.Pipe("P1", "R1", "A", kPipeMm, kPipeM, kPipeC);
    if (l.end == End::kDemand)
        b.Junction("E", 0, l.e);
    else
        b.Reservoir("E", l.e);
    b.Valve("V", "A", pipe2 ? "B" : "E", l.kind, kValveMm, l.setting, l.k);
    if (pipe2) b.Pipe("P2", "B", "E", kPipeMm, kPipeM, kPipeC);
    return b.Build();
}

// The run of one line against the laws: its flow and heads as SolveLine gives them, a step
// balanced exactly where they exist, and every valve law and balance of the record (the judge).
void ExpectAsTheLawsGive(const Line& l, const std::string& what, int* faulty) {
    const Network net = BuildLine(l);
    const EngineSettings s = Steady();
    const FileRun r = RunToFile(net, s, pelmo::test::MakeTempDir("openloss"));
    ASSERT_EQ(r.status, kRunOk) << what << "\n" << r.report;
    const LineAnswer want = SolveLine(l);
    constexpr int kV = 2;  // P1, V, P2, numbered from 1
    const int nodes = int(net.nodes.size());
    auto node = [&](const std::string& name) {
        for (int n = 0; n < nodes; ++n)
            if (net.nodes[size_t(n)].name == name) return n;
        return -1;
    };
    const int before = *faulty;
    auto fault = [&](const std::string& f) {
        ADD_FAILURE() << what << ": " << f;
        ++*faulty;
    };
    if (!want.exists) {
        if (r.Balanced(0)) fault("told balanced, though no heads balance the line");
    } else {
        if (!r.Balanced(0)) fault("not told balanced, though the laws balance the line");
        const double q = r.out.LinkQ(0, 2, kV);
        if (std::fabs(q - want.q) > 0.05 + 2e-3 * want.q)
            fault("V passes " + std::to_string(q) + " m3/h where the laws give " + std::to_string(want.q));
        const std::vector<std::pair<std::string, double>> heads{{"A", want.ha}, {"B", want.hb}, {"E", want.he}};
        for (const auto& [name, h] : heads) {
            const int n = node(name);
            if (n < 0) continue;
            const double got = r.out.NodeQ(0, 13, n + 1);
            if (std::fabs(got - h) > 0.02)
                fault(name + " stands at " + std::to_string(got) + " m where the laws give " + std::to_string(h));
        }
    }
    int judged = 0;
    ExpectLawful(net, r, s, what, &judged);
    *faulty += judged;
    if (*faulty > before && *faulty <= 3) std::cout << what << "\n" << r.report;
}

// The issue's line: a reducing valve set at 78 m below a reservoir at 80 m, K 10, 300 m3/h at
// E. Open it loses 11.33 m at that flow: it cannot hold 78 m and stands open, E at 67.6 m.
// The same with a breaker set to 0.5 m; and with K 0 the reducing valve holds its setting.
TEST(EngineValveOpenLoss, ThePressureValvesOfTheIssueLoseTheirOpenLoss) {
    int faulty = 0;
    ExpectAsTheLawsGive({LinkKind::kPrv, 10, 78, 80, End::kDemand, 300}, "PRV 78 m, K 10, 300 m3/h", &faulty);
    ExpectAsTheLawsGive({LinkKind::kPbv, 10, 0.5, 80, End::kDemand, 300}, "PBV 0.5 m, K 10, 300 m3/h", &faulty);
    ExpectAsTheLawsGive({LinkKind::kPrv, 0, 78, 80, End::kDemand, 300}, "PRV 78 m, K 0, 300 m3/h", &faulty);
    // A breaker at 0.5 m, K 3, between reservoirs at 85 m and 60 m.
    ExpectAsTheLawsGive({LinkKind::kPbv, 3, 0.5, 85, End::kPipeToHead, 60}, "PBV 0.5 m, K 3, 85 m to 60 m",
                        &faulty);
    const LineAnswer prv = SolveLine({LinkKind::kPrv, 10, 78, 80, End::kDemand, 300});
    EXPECT_NEAR(prv.he, 80 - 2 * PipeLoss(300) - LocalLoss(10, 300), 1e-9);
    EXPECT_LT(prv.he, 68.0);
    EXPECT_EQ(faulty, 0);
}

// A sustaining valve (K 3) holding 79 m before it as it fills a tank from 66 m over six hours,
// and a reducing valve (K 3) set at 78 m feeding one from 76.5 m over four, until the tank
// nears its setting: as the tank rises the margin the setting leaves passes the local loss at
// the flow the valve holds (the sustaining valve's shrinks, the reducing valve's grows as the
// flow falls). Every step by the valve judge, which counts the local loss of an active valve.
TEST(EngineValveOpenLoss, PressureValvesFillingATankKeepTheirOpenLossAsItRises) {
    int faulty = 0;
    for (const LinkKind kind : {LinkKind::kPsv, LinkKind::kPrv}) {
        const bool psv = kind == LinkKind::kPsv;
        NetBuilder b;
        b.Formula(Formula::kHazenWilliams).Reservoir("R1", 80).Cylinder("T1", 0, psv ? 66 : 76.5, 0, 79, psv ? 20 : 30);
        b.Junction("A", 0).Junction("B", 0);
        b.Pipe("P1", "R1", "A", kPipeMm, kPipeM, kPipeC);
        b.Valve("V", "A", "B", kind, kValveMm, psv ? 79 : 78, 3);
        b.Pipe("P2", "B", "T1", kPipeMm, kPipeM, kPipeC);
        const Network net = b.Build();
        EngineSettings s = Period(psv ? 6 : 4);
        s.qacc = s.hacc = 0.01;
        const std::string what = psv ? "PSV filling T1" : "PRV filling T1";
        const FileRun r = RunToFile(net, s, pelmo::test::MakeTempDir("tankfill"));
        ExpectLawful(net, r, s, what, &faulty);
        // The valve both holds its setting and stands open over the run.
        bool held = false, open = false;
        for (int k = 0; k < StepsOf(s); ++k) {
            EXPECT_TRUE(r.Balanced(k * 3600)) << what << " step " << k;
            const double setting_side = r.out.NodeQ(k, 13, psv ? 1 : 2);
            (std::fabs(setting_side - (psv ? 79 : 78)) < 0.01 ? held : open) = true;
        }
        EXPECT_TRUE(held && open) << what << "\n" << r.report;
    }
    EXPECT_EQ(faulty, 0);
}

// Each pressure valve kind x K 0, 3, 10 x a flow below, at and above the one at which its local
// loss takes the whole margin the setting leaves (a reducing valve: the head before it above
// the setting; a sustaining valve: its setting above the head beyond; a breaker: its setting)
// x the line ending in a demand, in a pipe to a fixed head or with the valve onto a fixed head.
TEST(EngineValveOpenLoss, EveryPressureValveKeepsItsOpenLossAcrossItsMargin) {
    int faulty = 0, cases = 0;
    for (const LinkKind kind : {LinkKind::kPrv, LinkKind::kPsv, LinkKind::kPbv}) {
        for (const double k : {0.0, 3.0, 10.0}) {
            for (const End end : {End::kDemand, End::kPipeToHead, End::kValveToHead}) {
                const bool pipe2 = end != End::kValveToHead;
                auto p2 = [&](double q) { return pipe2 ? PipeLoss(q) : 0.0; };
                // The flow q* at which the local loss takes the margin; where K 0 leaves no
                // such flow, 300 m3/h.
                std::function<double(double)> margin_left;
                const char* name = "";
                double setting = 0;
                if (kind == LinkKind::kPrv) {
                    name = "PRV", setting = 78;  // 2 m below R1 at no flow
                    margin_left = [&](double q) { return 80 - PipeLoss(q) - setting - LocalLoss(k, q); };
                } else if (kind == LinkKind::kPsv) {
                    name = "PSV", setting = 70;  // 2 m above E's head at no flow
                    margin_left = [&](double q) { return 2 - p2(q) - LocalLoss(k, q); };
                } else {
                    name = "PBV", setting = 2;
                    margin_left = [&](double q) { return setting - LocalLoss(k, q); };
                }
                double q_star = FallingRoot(margin_left);
                if (!(q_star > 0 && q_star < 5e4)) q_star = 300;
                for (const double share : {0.8, 1.0, 1.25}) {
                    const double q = share * q_star;
                    Line l{kind, k, setting, 80, end, 0};
                    if (kind == LinkKind::kPrv) {
                        // Held at its setting the valve would pass q.
                        l.e = end == End::kDemand ? q : end == End::kPipeToHead ? setting - PipeLoss(q) : 80 - PipeLoss(q) - LocalLoss(k, q);
                    } else if (kind == LinkKind::kPsv) {
                        // R1 brings q down to the setting. Before a demand, which it can pass
                        // open only (the heads beyond an active one would hang on nothing), R1
                        // brings the flow halfway from q* to 1.25 q* so: q* and below balance,
                        // above does not.
                        l.r1 = end == End::kDemand ? setting + (PipeLoss(q_star) + PipeLoss(1.25 * q_star)) / 2
                                                   : setting + PipeLoss(q);
                        l.e = end == End::kDemand ? q : setting - 2;
                    } else {
                        l.e = end == End::kDemand ? q : 80 - PipeLoss(q) - setting - p2(q);
                    }
                    const std::string what = std::string(name) + ", K " + std::to_string(int(k)) + ", " +
                                             EndText(end) + ", " + std::to_string(share) + " q* (" +
                                             std::to_string(q) + " m3/h)";
                    ExpectAsTheLawsGive(l, what, &faulty);
                    ++cases;
                }
            }
        }
    }
    EXPECT_EQ(cases, 81);
    EXPECT_EQ(faulty, 0) << "of " << cases << " lines";
}

}  // namespace
}  // namespace qorsim::test
