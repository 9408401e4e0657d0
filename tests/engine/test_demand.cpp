// Demand formation on its own: the formula with its patterns, days and growth, each
// junction's own categories, values made where asked against held ones, and a junction's list
// of categories through copies and moves.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/demand.h"
#include "engine_test_util.h"

namespace qorsim::test {
namespace {

// Demand: Q = A * M(t) * F(day) * C * (1 + L/100) * G(year).
TEST(EngineDemand, FormulaPatternsDaysAndGrowth) {
    Growth g;
    g.years = {2000, 2010, 0, 0, 0};
    g.percentages = {1, .5, 0, 0, 0};
    EXPECT_DOUBLE_EQ(DemandModel::Growth(g, 1999), 1.0);
    EXPECT_NEAR(DemandModel::Growth(g, 2005), std::pow(1.01, 5), 1e-12);
    EXPECT_NEAR(DemandModel::Growth(g, 2012), std::pow(1.01, 10) * std::pow(1.005, 2), 1e-12);
    // "2 % a year from 1990 to 2000 and 3 % after 2000", pairs in any order.
    g.years = {2000, 1990, 0, 0, 0};
    g.percentages = {3, 2, 0, 0, 0};
    EXPECT_NEAR(DemandModel::Growth(g, 2003), std::pow(1.02, 10) * std::pow(1.03, 3), 1e-12);

    NetBuilder b;
    b.Junction("J1", 0).Reservoir("R1", 10);
    b.Category("J1", {10, 1, 1, 1, 1, 0}).Category("J1", {4, 9, 0, 0, 0, 0});
    Network& raw = b.Raw();
    raw.patterns.step_seconds = 2 * 3600;
    raw.patterns.hour = {{1, {1, 2, 3}}};
    raw.patterns.day = {{1, {1, -99, .5}}};
    raw.patterns.leakage = {{1, 10}};
    raw.patterns.correction = {{1, -99}};
    std::vector<std::string> missing;
    DemandModel dm(b.Build(), 2005, &missing);
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_NE(missing[0].find("Hour pattern 9"), std::string::npos);
    // A correction of -99 reads as 0: category 1 gives nothing.
    EXPECT_EQ(dm.Category(0, 0, 0), 0.0);
    EXPECT_EQ(dm.Category(0, 1, 0), 4.0);
    raw.patterns.correction = {{1, 1.5}};
    DemandModel dm2(b.Build(), 2005, nullptr);
    // 10 * 1.5 * 1.1 = 16.5 times the hour and day factors.
    EXPECT_NEAR(dm2.Category(0, 0, 0), 16.5, 1e-12);
    EXPECT_NEAR(dm2.Category(0, 0, 2 * 3600), 33.0, 1e-12);
    EXPECT_NEAR(dm2.Category(0, 0, 5 * 3600), 49.5, 1e-12);
    EXPECT_NEAR(dm2.Category(0, 0, 6 * 3600), 16.5, 1e-12);        // the pattern cycles
    EXPECT_EQ(dm2.Category(0, 0, 86400), 0.0);                     // day 2: -99 reads as 0
    EXPECT_NEAR(dm2.Category(0, 0, 2 * 86400), 16.5 * .5, 1e-12);  // day 3
    EXPECT_NEAR(dm2.Category(0, 0, 3 * 86400), 16.5, 1e-12);       // day 4: past the list, 1
    EXPECT_NEAR(dm2.Category(0, 0, 7 * 86400), 16.5, 1e-12);       // a week later, day 1
    double sum = 0;
    dm2.Sum(0, 5, 0, 1, &sum);
    EXPECT_NEAR(sum, 20.5, 1e-12);
    EXPECT_EQ(dm2.NextChange(0), 2 * 3600);
    EXPECT_EQ(dm2.NextChange(86400 - 1), 86400);
}

// Every junction's categories in one table: each junction reads its own, whatever the
// counts of its neighbours (two, none, one), a reservoir has none, and the sums add a
// junction's first categories in their order.
TEST(EngineDemand, EachJunctionReadsItsOwnCategories) {
    NetBuilder b;
    b.Junction("J1", 0).Junction("J2", 0).Junction("J3", 0).Junction("J4", 0).Reservoir("R1", 10);
    b.Category("J1", {10, 0, 0, 0, 0, 0}).Category("J1", {4, 0, 0, 0, 0, 0});
    b.Category("J3", {7, 0, 0, 0, 0, 0});
    b.Category("J4", {.1, 0, 0, 0, 0, 0})
        .Category("J4", {.2, 0, 0, 0, 0, 0})
        .Category("J4", {.4, 0, 0, 0, 0, 0});
    const DemandModel dm(b.Build(), 2005, nullptr);
    struct Row {
        int node;
        double first, second, third, sum_two, sum;
    } rows[] = {{0, 10, 4, 0, 14, 14}, {1, 0, 0, 0, 0, 0},
                {2, 7, 0, 0, 7, 7},    {3, .1, .2, .4, .1 + .2, (.1 + .2) + .4},
                {4, 0, 0, 0, 0, 0},    {-1, 0, 0, 0, 0, 0}};
    double sum[4], sum_two[4];
    dm.Sum(0, 99, 0, 4, sum);
    dm.Sum(0, 2, 0, 4, sum_two);
    double from_third[2];
    dm.Sum(0, 99, 2, 2, from_third);
    EXPECT_EQ(from_third[0], 7.0);
    EXPECT_EQ(from_third[1], (.1 + .2) + .4);
    float column[3][4];
    for (int c = 0; c < 3; ++c) dm.Column(c, 0, 0, 4, column[c]);
    float tail[2];
    dm.Column(1, 0, 2, 2, tail);  // from the third junction on
    EXPECT_EQ(tail[0], 0.0f);
    EXPECT_EQ(tail[1], 0.2f);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.node);
        EXPECT_EQ(dm.Category(r.node, 0, 0), r.first);
        EXPECT_EQ(dm.Category(r.node, 1, 0), r.second);
        EXPECT_EQ(dm.Category(r.node, 2, 0), r.third);
        EXPECT_EQ(dm.Category(r.node, 3, 0), 0.0);
        if (r.node >= 0 && r.node < 4) {
            EXPECT_EQ(sum[r.node], r.sum);
            EXPECT_EQ(sum_two[r.node], r.sum_two);
            EXPECT_EQ(column[0][r.node], float(r.first));
            EXPECT_EQ(column[1][r.node], float(r.second));
            EXPECT_EQ(column[2][r.node], float(r.third));
        }
    }
}

// A model that holds no values between the asks (a large water quality run) gives every
// sum and column bit for bit as one that holds them: swept over generated networks (junctions
// with none to seven categories, hour and day patterns), times across pattern steps and
// days, stretches of junctions and ranks; each against the sum of its categories one by one.
TEST(EngineDemand, ValuesMadeWhereAskedEqualHeldOnes) {
    std::mt19937 rng(20261217);
    for (int net_no = 0; net_no < 12; ++net_no) {
        NetBuilder b;
        const int nj = 1 + int(rng() % 40);
        for (int n = 0; n < nj; ++n) b.Junction("J" + std::to_string(n), 0);
        b.Reservoir("R", 10);
        for (int n = 0; n < nj; ++n)
            for (int c = int(rng() % 8); c > 0; --c)
                b.Category("J" + std::to_string(n),
                           {double(rng() % 1000) / 7.0, int(rng() % 3), int(rng() % 2), 0, 0, 0});
        Network& raw = b.Raw();
        raw.patterns.step_seconds = 3600 * (1 + int(rng() % 3));
        raw.patterns.hour = {{1, {.6, 1.2, 1.4, .8}}, {2, {1.0 / 3, 2.5}}};
        raw.patterns.day = {{1, {1, .5, 1.25}}};
        const Network net = b.Build();
        const DemandModel held(net, 2005, nullptr);
        DemandModel made(net, 2005, nullptr);
        made.HoldValues(false);
        for (int ask = 0; ask < 40; ++ask) {
            const int64_t t = int64_t(rng() % (4 * 86400));
            const int first = int(rng() % uint32_t(nj));
            const int count = ask % 4 == 0 ? nj : int(rng() % uint32_t(nj - first + 1));
            const int ranks = int(rng() % 10) - 1;
            SCOPED_TRACE(testing::Message() << "network " << net_no << " t " << t << " first " << first
                                            << " count " << count << " ranks " << ranks);
            std::vector<double> a(size_t(count) + 1, -1), m(size_t(count) + 1, -1),
                own(size_t(count) + 1, -1);
            held.Sum(t, ranks, first, count, a.data());
            made.Sum(t, ranks, first, count, m.data());
            for (int i = 0; i < count; ++i) {
                double s = 0;
                for (int c = 0; c < ranks; ++c) s += held.Category(first + i, c, t);
                own[size_t(i)] = s;
            }
            EXPECT_EQ(0, std::memcmp(a.data(), m.data(), a.size() * sizeof(double)));
            EXPECT_EQ(0, std::memcmp(a.data(), own.data(), a.size() * sizeof(double)));
            std::vector<float> ca(size_t(count) + 1, -1), cm(size_t(count) + 1, -1);
            held.Column(ranks, t, first, count, ca.data());
            made.Column(ranks, t, first, count, cm.data());
            EXPECT_EQ(0, std::memcmp(ca.data(), cm.data(), ca.size() * sizeof(float)));
            for (int i = 0; i < count; ++i)
                EXPECT_EQ(ca[size_t(i)], float(held.Category(first + i, ranks, t)));
        }
    }
}

// A junction's categories: one is held in place, more move to the heap; copies and moves
// keep every category in its order whatever the count.
TEST(EngineDemand, CategoryListKeepsItsOrderThroughCopiesAndMoves) {
    for (int count = 0; count <= 5; ++count) {
        Node n;
        for (int c = 0; c < count; ++c) n.demands.push_back({1.5 * c, c, c + 1, c + 2, c + 3, c + 4});
        Node copy = n;
        Node moved = std::move(copy);
        Node assigned;
        assigned.demands.push_back({99, 9, 9, 9, 9, 9});
        assigned = moved;
        for (const Node* m : {&n, &moved, &assigned}) {
            ASSERT_EQ(m->demands.size(), size_t(count));
            EXPECT_EQ(m->demands.empty(), count == 0);
            int c = 0;
            for (const DemandCategory& d : m->demands) {
                EXPECT_EQ(d.average, 1.5 * c);
                EXPECT_EQ(d.hour, c);
                EXPECT_EQ(d.growth, c + 4);
                EXPECT_EQ(&d, &m->demands[size_t(c)]);
                ++c;
            }
            EXPECT_EQ(c, count);
        }
    }
}

}  // namespace
}  // namespace qorsim::test
