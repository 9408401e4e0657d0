// Valves alone between two fixed heads: an open valve keeps only a small resistance that
// stands in for its body, so water driven through valves with nothing else to bound it runs
// at millions of m3/h. The run says so; a chain that a pipe or a flow control bounds is not
// told.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "engine_test_util.h"

namespace qorsim::test {
namespace {

constexpr const char* kTold = "only an open valve's small resistance bounds";

// How a chain between R1 and R2 is drawn, and what the laws say of its flow.
enum class Chain {
    kPiped,    // a pipe among the valves: its friction bounds the flow
    kOpen,     // every valve stands open by its own law at any flow: nothing bounds it
    kLimited,  // a flow control in the driving direction holds it at its setting
};

struct Drawn {
    Network net;
    double dh = 0;        // R1's head above R2's (m)
    double bound = 0;     // kPiped: the pipe's flow at the whole head (m3/h); kLimited: the setting
    std::string bounder;  // the pipe or the flow control
};

// Hazen-Williams, SI: the flow (m3/h) that loses `dh` over the pipe.
double PipeFlowAt(double dh, double length, double d_mm, double c) {
    const double d = d_mm / 1000.0, r = 10.67 * length / (std::pow(c, 1.852) * std::pow(d, 4.87));
    return std::pow(dh / r, 1 / 1.852) * 3600.0;
}

Drawn Draw(std::mt19937& rng, Chain chain) {
    auto uni = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    Drawn d;
    const int n = 1 + pick(3);
    d.dh = uni(0.5, 40.0) * (pick(2) ? 1 : -1);
    const double top = 100, r2 = top - d.dh;
    NetBuilder b;
    b.Reservoir("R1", top).Reservoir("R2", r2);
    std::vector<std::string> nodes{"R1"};
    for (int i = 1; i < n; ++i) {
        nodes.push_back("J" + std::to_string(i));
        b.Junction(nodes.back(), 0);
    }
    nodes.push_back("R2");
    const int special = chain == Chain::kOpen ? -1 : pick(n);
    // Forward breakers may take part of the head, never all of it.
    double breaker_drops = 0;
    for (int i = 0; i < n; ++i) {
        const std::string name = "V" + std::to_string(i + 1);
        // The way the drive pushes water through it (from the higher reservoir), and a way
        // drawn at random for the links whose way does not matter.
        const bool r1_high = d.dh > 0;
        const std::string& from = r1_high ? nodes[size_t(i)] : nodes[size_t(i) + 1];
        const std::string& to = r1_high ? nodes[size_t(i) + 1] : nodes[size_t(i)];
        const bool along = pick(2);
        const std::string& a = along ? from : to;
        const std::string& z = along ? to : from;
        const double dmm = uni(80, 400);
        if (i == special && chain == Chain::kPiped) {
            const double len = uni(20, 2000), c = uni(90, 140);
            b.Pipe(name, a, z, dmm, len, c);
            d.bound = PipeFlowAt(std::fabs(d.dh), len, dmm, c);
            d.bounder = name;
            continue;
        }
        if (i == special && chain == Chain::kLimited) {
            // Its setting drawn along the drive, whichever way it was drawn.
            const double q = uni(10, 500);
            b.Valve(name, from, to, LinkKind::kFcv, dmm, q);
            d.bound = q;
            d.bounder = name;
            continue;
        }
        // Valves that stand open at any flow the drive gives: a breaker against the flow, a
        // throttle valve set to nothing, a reducing valve set above every head, a sustaining
        // valve set below every head, a breaker along the flow dropping little of the head.
        const double lowest = std::min(top, r2) - 1, highest = std::max(top, r2) + 1;
        switch (pick(5)) {
            case 0:
                b.Valve(name, to, from, LinkKind::kPbv, dmm, uni(0.5, 30));
                break;
            case 1:
                b.Valve(name, a, z, LinkKind::kTcv, dmm, 0);
                break;
            case 2:
                b.Valve(name, from, to, LinkKind::kPrv, dmm, highest + uni(1, 50));
                break;
            case 3:
                b.Valve(name, from, to, LinkKind::kPsv, dmm, uni(0, lowest));
                break;
            default: {
                const double drop = (std::fabs(d.dh) - 0.3 - breaker_drops) * uni(0, 0.5);
                breaker_drops += drop;
                b.Valve(name, from, to, LinkKind::kPbv, dmm, drop);
            }
        }
    }
    d.net = b.Build();
    return d;
}

// Drawn chains of one to three links, each of the three kinds, judged by the laws alone: a
// chain nothing bounds is told at its step, with a flow past any main's; a chain a pipe or a
// flow control bounds is not, and carries no more than the bounder lets through.
TEST(EngineUnboundedFlow, ValvesAloneBetweenFixedHeadsAreTold) {
    std::mt19937 rng(614);
    int faults = 0;
    for (int i = 0; i < 450; ++i) {
        const Chain chain = Chain(i % 3);
        const Drawn d = Draw(rng, chain);
        EngineSettings s = Period(0);
        const MemoryRun r = RunInMemory(d.net, s);
        const std::string what = "draw " + std::to_string(i) + " (" +
                                 (chain == Chain::kPiped  ? "piped"
                                  : chain == Chain::kOpen ? "open"
                                                          : "limited") +
                                 ", head " + std::to_string(d.dh) + " m)";
        ASSERT_TRUE(r.ok) << what;
        const bool told = r.ReportHas(kTold);
        double most = 0;
        for (int l = 0; l < r.links; ++l)
            most = std::max(most, double(std::fabs(r.records[0][LinkValue(r.nodes, r.links, 2, l)])));
        bool fault = false;
        if (chain == Chain::kOpen) {
            fault = !told || most < 360000;
        } else {
            const double through = std::fabs(r.Link(0, 2, d.bounder));
            fault = told || through > d.bound * 1.001 + 0.01;
        }
        if (fault && ++faults <= 5) {
            std::string links;
            for (const Link& l : d.net.links)
                links += " " + l.name + " k" + std::to_string(int(l.kind)) + " " +
                         d.net.nodes[size_t(l.from)].name + ">" + d.net.nodes[size_t(l.to)].name + " s" +
                         std::to_string(l.setting);
            ADD_FAILURE() << what << ": told " << told << ", most " << most << " m3/h, bound " << d.bound
                          << links;
        }
    }
    EXPECT_EQ(faults, 0);
}

}  // namespace
}  // namespace qorsim::test
