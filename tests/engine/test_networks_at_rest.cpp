// A network in which no junction asks water and one reservoir holds every head is at rest:
// every head is the reservoir's, nothing flows, and the step is balanced at once, whatever
// the size of the network, its head-loss formula and the accuracy.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "engine_test_util.h"
#include "support/test_env.h"
#include "valve_oracle.h"

namespace qorsim::test {
namespace {

constexpr double kReservoir = 50;

// Pipes of drawn diameters (100 to 600 mm) and lengths (5 to 1000 m), in the roughness of the
// formula.
struct PipeDraw {
    std::mt19937 rng{5};
    Formula formula;
    int count = 0;
    void operator()(NetBuilder& b, const std::string& a, const std::string& z) {
        const double diameters[] = {100, 150, 200, 300, 600};
        const double d = diameters[std::uniform_int_distribution<int>(0, 4)(rng)];
        const double len = std::uniform_int_distribution<int>(5, 1000)(rng);
        const double rough = formula == Formula::kHazenWilliams  ? 120
                             : formula == Formula::kChezyManning ? 0.011
                                                                 : 0.1;
        b.Pipe("P" + std::to_string(count++), a, z, d, len, rough);
    }
};

// A grid of n x n nodes, R1 at one corner; `branched`: only the first column's links run
// down, the rows hang on it.
Network Grid(int n, bool branched, Formula formula) {
    NetBuilder b;
    b.Formula(formula).Reservoir("R1", kReservoir);
    auto name = [](int i, int j) { return i == 0 && j == 0 ? std::string("R1") : "J" + std::to_string(i) + "_" + std::to_string(j); };
    std::mt19937 rng(3);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            if (i || j) b.Junction(name(i, j), std::uniform_int_distribution<int>(0, 20)(rng));
    PipeDraw pipe{std::mt19937(5), formula};
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            if (i + 1 < n && (!branched || j == 0)) pipe(b, name(i, j), name(i + 1, j));
            if (j + 1 < n) pipe(b, name(i, j), name(i, j + 1));
        }
    return b.Build();
}

// n junctions on a random tree from R1, with n / 3 links closing loops.
Network RandomNetwork(int n, Formula formula) {
    NetBuilder b;
    b.Formula(formula).Reservoir("R1", kReservoir);
    std::mt19937 rng(11);
    PipeDraw pipe{std::mt19937(5), formula};
    for (int j = 0; j < n; ++j) {
        b.Junction("J" + std::to_string(j), std::uniform_int_distribution<int>(0, 20)(rng));
        pipe(b, j == 0 ? "R1" : "J" + std::to_string(std::uniform_int_distribution<int>(0, j - 1)(rng)),
             "J" + std::to_string(j));
    }
    for (int l = 0; l < n / 3; ++l) {
        const int a = std::uniform_int_distribution<int>(0, n - 1)(rng);
        const int z = (a + 1 + std::uniform_int_distribution<int>(0, n - 2)(rng)) % n;
        pipe(b, "J" + std::to_string(a), "J" + std::to_string(z));
    }
    return b.Build();
}

// The three networks at rest x the three head-loss formulas x the workbench's accuracy, a
// tenth and a hundredth of it, 40 trials: each step told balanced with no warning, every head
// the reservoir's, no link carrying more than the flow accuracy, and the record judged by the
// laws (every junction's balance, no water round a loop that no pump drives).
TEST(EngineNetworksAtRest, ANetworkWithNothingToCarryIsBalancedWithEveryHeadTheReservoirs) {
    struct Shape {
        const char* name;
        std::function<Network(Formula)> make;
    };
    const Shape shapes[] = {{"30 x 30 grid", [](Formula f) { return Grid(30, false, f); }},
                            {"20 x 20 branched grid", [](Formula f) { return Grid(20, true, f); }},
                            {"random 99 junctions", [](Formula f) { return RandomNetwork(99, f); }}};
    const auto dir = pelmo::test::MakeTempDir("atrest");
    int faulty = 0;
    for (const Shape& shape : shapes)
        for (const Formula f : {Formula::kHazenWilliams, Formula::kColebrook, Formula::kChezyManning})
            for (const double acc : {0.01, 0.001, 0.0001}) {
                const Network net = shape.make(f);
                EngineSettings s = Period(0);
                s.qacc = s.hacc = acc;
                s.trials = 40;
                const FileRun r = RunToFile(net, s, dir);
                const std::string what = std::string(shape.name) + ", formula " + std::to_string(int(f)) +
                                         ", accuracy " + std::to_string(acc);
                ASSERT_EQ(r.status, kRunOk) << what << "\n" << r.report;
                std::vector<std::string> faults;
                if (!r.Balanced(0)) faults.push_back("not told balanced");
                if (r.out.WarningFlag() != 0 || r.report.find("***") != std::string::npos)
                    faults.push_back("warned");
                const RecordView rec = ViewOf(r.out, 0);
                for (int n = 0; n < int(net.nodes.size()); ++n)
                    if (std::fabs(rec.node(13, n) - kReservoir) > acc)
                        faults.push_back(net.nodes[size_t(n)].name + " at " + std::to_string(rec.node(13, n)) + " m");
                for (int l = 0; l < int(net.links.size()); ++l)
                    if (std::fabs(rec.link(2, l)) > acc)
                        faults.push_back(net.links[size_t(l)].name + " carries " + std::to_string(rec.link(2, l)) +
                                         " m3/h");
                const OracleTolerances tol{std::max(acc, 0.001), std::max(acc, 0.001) * 5};
                for (const std::string& f : JudgeRecord(net, rec, tol, r.Balanced(0), acc)) faults.push_back(f);
                for (const std::string& f : faults) ADD_FAILURE() << what << ": " << f;
                if (!faults.empty() && ++faulty <= 2) std::cout << what << "\n" << r.report;
            }
    EXPECT_EQ(faulty, 0);
}

}  // namespace
}  // namespace qorsim::test
