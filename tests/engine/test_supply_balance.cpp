// What the junctions take and what the links bring them: a pressure-driven junction above its
// threshold takes its demand and no more, below it the law's share, below its ground nothing,
// and every junction balances in the results within the flow accuracy; a zone cut off from
// every known head whose inflows and demands balance carries its own water.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "engine_test_util.h"

namespace qorsim::test {
namespace {

// The hour pattern 1 of these tests: a day of factors, from half to one and a half.
void DayPattern(Network& net) {
    net.patterns.hour = {{1, {}}};
    for (int h = 0; h < 24; ++h) net.patterns.hour[0].second.push_back(1 + 0.5 * std::sin(h * 0.7));
}
double Factor(const Network& net, int h) {
    return net.patterns.hour[0].second[size_t(h % 24)];
}

// R (120 m) feeds 50 junctions of 1 m3/h x the day's pattern at ground 0, one after the other
// along pipes of 500 mm (the last stands some centimetres below R), threshold 20 m: each stands
// 100 m above it and takes its demand exactly. What R gives out is what they consume, within
// the flow accuracy, at every step, at the workbench's accuracy and at a hundredth of it.
TEST(EngineSupply, JunctionsAboveTheirThresholdTakeTheirDemandExactly) {
    for (const double acc : {0.01, 0.0001}) {
        SCOPED_TRACE("accuracy " + std::to_string(acc));
        NetBuilder b;
        b.Reservoir("R", 120).Formula(Formula::kHazenWilliams);
        std::string before = "R";
        for (int i = 1; i <= 50; ++i) {
            const std::string j = "J" + std::to_string(i);
            b.Junction(j, 0).Category(j, {1, 1}).Threshold(j, 20);
            b.Pipe("P" + std::to_string(i), before, j, 500, 100, 120);
            before = j;
        }
        Network net = b.Build();
        DayPattern(net);
        EngineSettings st = Period(23);
        st.qacc = st.hacc = acc;
        MemoryRun r = RunInMemory(net, st);
        ASSERT_TRUE(r.ok) << r.report.Text(0);
        ASSERT_EQ(r.records.size(), 24u);
        EXPECT_FALSE(r.ReportHas("not balanced")) << r.report.Text(0);
        EXPECT_FALSE(r.ReportHas("supplied below")) << r.report.Text(0);
        for (int k = 0; k < 24; ++k) {
            SCOPED_TRACE("hour " + std::to_string(k));
            const double asked = 50 * Factor(net, k);
            double consumed = 0;
            for (int i = 1; i <= 50; ++i) {
                const std::string j = "J" + std::to_string(i);
                EXPECT_NEAR(r.Node(k, 7, j), Factor(net, k), acc) << j;
                EXPECT_GT(r.Node(k, 12, j), 99.9) << j;
                consumed += r.Node(k, 7, j);
            }
            EXPECT_NEAR(r.Link(k, 2, "P1"), asked, acc);
            EXPECT_NEAR(r.Link(k, 2, "P1"), consumed, acc);
        }
        ExpectRecordsBalance(net, r, acc);
    }
}

// A supply law's value at pressure p (m) for demand d and threshold pt.
double Law(double d, double pt, double p) {
    return p <= 0 ? 0.0 : p >= pt ? d : d * std::sqrt(p / pt);
}

// Networks drawn at random (a fixed seed): 3 to 30 junctions on a tree from one or two
// reservoirs, some loops closed, ground levels and reservoir heads such that the junctions
// stand from below their ground to far above their thresholds, pressure thresholds on most
// (some junctions driven by their demand alone, some asking nothing, some a few litres an hour,
// whose law is steeper at its demand than a wall of a common slope), pipes narrow enough to
// starve some; 12 hours of the day's pattern, at the workbench's accuracy and at a tenth of
// it. Every step balances; every junction balances in the results; each pressure-driven
// junction takes what its law gives at its pressure, its whole demand from its threshold on,
// nothing at or below its ground.
TEST(EngineSupply, PressureDrivenJunctionsFollowTheirLawAndBalanceEverywhere) {
    std::mt19937 rng(2024);
    std::uniform_real_distribution<double> u(0, 1);
    int below = 0, between = 0, above = 0;  // junction-times in each part of the law
    int cases = 1000;
    for (int i = 0; i < cases; ++i) {
        const double acc = i % 2 ? 0.01 : 0.001;
        const int n = 3 + int(u(rng) * 28);
        NetBuilder b;
        b.Formula(Formula::kHazenWilliams);
        const double top = 20 + 60 * u(rng);
        b.Reservoir("R1", top);
        const bool two = u(rng) < 0.4;
        if (two) b.Reservoir("R2", top * (0.5 + 0.5 * u(rng)));
        const size_t count = static_cast<size_t>(n);
        std::vector<double> demand(count), threshold(count, -1.0), ground(count);
        for (int j = 0; j < n; ++j) {
            const std::string name = "J" + std::to_string(j);
            ground[size_t(j)] = top * (u(rng) * 1.1 - 0.1);
            // Nothing, a few litres an hour, or up to 60 m3/h.
            const double kind = u(rng);
            demand[size_t(j)] = kind < 0.15  ? 0.0
                                : kind < 0.3 ? 1e-4 * std::pow(100, u(rng))
                                             : 1 + 60 * u(rng);
            b.Junction(name, ground[size_t(j)]);
            if (demand[size_t(j)] > 0) b.Category(name, {demand[size_t(j)], 1});
            if (u(rng) < 0.8) threshold[size_t(j)] = 2 + 25 * u(rng), b.Threshold(name, threshold[size_t(j)]);
            // A tree: each junction hangs on an earlier one or on a reservoir.
            const int up = int(u(rng) * j) - (j == 0 || u(rng) < 0.15 ? 1 : 0);
            const std::string from = up < 0 ? (two && u(rng) < 0.5 ? "R2" : "R1") : "J" + std::to_string(up);
            b.Pipe("P" + std::to_string(j), from, name, 50 + 250 * u(rng), 50 + 950 * u(rng), 100);
        }
        for (int l = 0; l < n / 4; ++l) {
            const int a = int(u(rng) * n), z = (a + 1 + int(u(rng) * (n - 1))) % n;
            b.Pipe("L" + std::to_string(l), "J" + std::to_string(a), "J" + std::to_string(z),
                   50 + 150 * u(rng), 100 + 900 * u(rng), 100);
        }
        Network net = b.Build();
        DayPattern(net);
        EngineSettings st = Period(11);
        st.qacc = st.hacc = acc;
        SCOPED_TRACE("case " + std::to_string(i) + ", " + std::to_string(n) + " junctions");
        MemoryRun r = RunInMemory(net, st);
        ASSERT_TRUE(r.ok) << r.report.Text(0);
        ASSERT_FALSE(r.ReportHas("not balanced")) << r.report.Text(0);
        ExpectRecordsBalance(net, r, acc);
        for (int k = 0; k < int(r.records.size()); ++k)
            for (int j = 0; j < n; ++j) {
                const std::string name = "J" + std::to_string(j);
                const double d = demand[size_t(j)] * Factor(net, k), pt = threshold[size_t(j)];
                const double q = r.Node(k, 7, name), p = r.Node(k, 12, name);
                if (pt < 0 || d == 0) {
                    EXPECT_NEAR(q, d, 1e-4 * d) << name << " at " << k << " h";
                    continue;
                }
                // Within the flow accuracy of the law, at a pressure within the head accuracy.
                const double lo = Law(d, pt, p - acc), hi = Law(d, pt, p + acc);
                EXPECT_GE(q, lo - acc - 1e-5 * d) << name << " at " << k << " h, " << p << " m";
                EXPECT_LE(q, hi + acc + 1e-5 * d) << name << " at " << k << " h, " << p << " m";
                EXPECT_LE(q, d * (1 + 1e-6)) << name;
                below += p <= 0, between += p > 0 && p < pt, above += p >= pt;
            }
    }
    // The draw reaches each part of the law often.
    EXPECT_GT(below, 100);
    EXPECT_GT(between, 1000);
    EXPECT_GT(above, 1000);
}

// A zone cut off from every known head (its one pipe to T closed) holds a borehole B1 and a
// consumer B2 on the same pattern, joined by P. The zone balances by itself: P carries B1's
// inflow to B2 at every step; the report tells that its heads are undetermined, and nothing
// of junctions getting no water nor of an inflow that cannot leave. Where the two nearly
// balance, the larger side is taken down to the other: B2 asking 30.5 gets 30 (told, part of
// its demand); B1 feeding 30.5 feeds 30 (told, the rest cannot leave); such a zone is told as
// one that does not balance, never as one that does. With P a check valve
// it carries the same where it points from B1 to B2; pointing the other way it shuts, B2 gets
// no water and B1's inflow cannot leave. B2 with a pressure threshold is supplied all the
// same: its pressure has no reference.
TEST(EngineSupply, ZoneThatBalancesByItselfCarriesItsOwnWater) {
    struct Case {
        const char* what;
        double inflow, asked;  // m3/h at factor 1
        LinkKind kind;
        bool reversed, threshold;
        double carried;  // in P, m3/h at factor 1
        std::vector<const char*> told, not_told;
    };
    const char* balances =
        "2 junction(s) lie in a zone cut off from every known head that balances by itself";
    const char* unbalanced =
        "2 junction(s) lie in a zone cut off from every known head whose inflows and demands do not balance";
    const char* no_water = "get no water";
    const char* cannot_leave = "cannot leave the zone";
    const char* part = "1 junction(s) in a zone cut off from every known head get only part of their demand";
    const std::vector<Case> cases = {
        {"balanced",
         30,
         30,
         LinkKind::kPipe,
         false,
         false,
         30,
         {balances},
         {unbalanced, no_water, cannot_leave, part}},
        {"asking more",
         30,
         30.5,
         LinkKind::kPipe,
         false,
         false,
         30,
         {unbalanced, part},
         {balances, no_water, cannot_leave}},
        {"feeding more",
         30.5,
         30,
         LinkKind::kPipe,
         false,
         false,
         30,
         {unbalanced, cannot_leave},
         {balances, no_water, part}},
        {"a check valve along",
         30,
         30,
         LinkKind::kCheckValvePipe,
         false,
         false,
         30,
         {balances},
         {no_water, cannot_leave}},
        {"a check valve against",
         30,
         30,
         LinkKind::kCheckValvePipe,
         true,
         false,
         0,
         {no_water, cannot_leave},
         {balances}},
        {"B2 pressure-driven",
         30,
         30,
         LinkKind::kPipe,
         false,
         true,
         30,
         {balances},
         {no_water, cannot_leave, part}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NetBuilder b;
        b.Junction("B1", 10).Category("B1", {-c.inflow, 1}).Junction("B2", 5).Category("B2", {c.asked, 1});
        b.Cylinder("T", 20, 30, 25, 40, 10).Formula(Formula::kHazenWilliams);
        b.Pipe("P", c.reversed ? "B2" : "B1", c.reversed ? "B1" : "B2", 150, 400, 120, c.kind);
        b.Pipe("PT", "B2", "T", 150, 300, 120).Close("PT");
        if (c.threshold) b.Threshold("B2", 15);
        Network net = b.Build();
        DayPattern(net);
        MemoryRun r = RunInMemory(net, Period(23));
        ASSERT_TRUE(r.ok) << r.report.Text(0);
        EXPECT_FALSE(r.ReportHas("not balanced")) << r.report.Text(0);
        for (const char* text : c.told) EXPECT_TRUE(r.ReportHas(text)) << text << "\n" << r.report.Text(0);
        for (const char* text : c.not_told)
            EXPECT_FALSE(r.ReportHas(text)) << text << "\n" << r.report.Text(0);
        for (int k = 0; k < 24; ++k) {
            SCOPED_TRACE("hour " + std::to_string(k));
            const double f = Factor(net, k), q = c.carried * f;
            EXPECT_NEAR(std::fabs(r.Link(k, 2, "P")), q, 1e-3);
            EXPECT_NEAR(r.Node(k, 7, "B2"), q, 1e-3);
            EXPECT_NEAR(r.Node(k, 7, "B1"), -q, 1e-3);
            EXPECT_EQ(r.Link(k, 2, "PT"), 0.0f);
            if (q > 0) {
                EXPECT_GT(r.Node(k, 13, "B1"), r.Node(k, 13, "B2"));  // the water runs downhill
            }
        }
        ExpectRecordsBalance(net, r, 0.0001);
    }
}

}  // namespace
}  // namespace qorsim::test
