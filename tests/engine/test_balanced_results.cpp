// "Balanced" keeps its promise in the results file: in every step told balanced, every junction
// balances there within the flow accuracy, however little the network can give its demands.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "engine_test_util.h"
#include "support/test_env.h"
#include "valve_oracle.h"

namespace qorsim::test {
namespace {

// Networks drawn at random (a fixed seed) that often cannot feed their fixed demands: 3 to 25
// junctions on a tree from one or two reservoirs with loops closed, long narrow pipes, demands up
// to 200 m3/h, a pipe in seven shut (some zones then hang on shut pipes alone, their heads
// thousands of metres below the sources), check valves, flow controls set low and sustaining
// valves; 3 hours of a day's pattern, at the workbench's accuracy and at a tenth of it. Read back
// from the results file, every junction of every step told balanced balances within the flow
// accuracy; each junction water reaches gets what it asks.
TEST(EngineBalancedResults, EveryJunctionBalancesInTheResultsWheneverTheStepIsToldBalanced) {
    std::mt19937 rng(880);
    std::uniform_real_distribution<double> u(0, 1);
    const auto dir = pelmo::test::MakeTempDir("extreme");
    const int cases = 800;
    int faulty = 0, balanced = 0, unbalanced = 0;
    for (int i = 0; i < cases; ++i) {
        const int n = 3 + int(u(rng) * 23);
        NetBuilder b;
        b.Formula(Formula::kHazenWilliams);
        const double top = 10 + 90 * u(rng);
        b.Reservoir("R1", top);
        const bool two = u(rng) < 0.3;
        if (two) b.Reservoir("R2", top * u(rng));
        int links = 0;
        auto link = [&](const std::string& a, const std::string& z) {
            const std::string name = "L" + std::to_string(links++);
            const double r = u(rng);
            if (r < 0.06)
                b.Valve(name, a, z, LinkKind::kFcv, 100, 0.5 + 20 * u(rng));
            else if (r < 0.10)
                b.Valve(name, a, z, LinkKind::kPsv, 100, top * (0.5 + 0.6 * u(rng)));
            else
                b.Pipe(name, a, z, 20 + 280 * u(rng), 100 + 4900 * u(rng), 100,
                       u(rng) < 0.08 ? LinkKind::kCheckValvePipe : LinkKind::kPipe);
            if (r >= 0.10 && u(rng) < 0.14) b.Close(name);
        };
        DrawTree(
            rng, b, {n, two, top * 0.5, 0.8, 0.1, 3}, [&] { return std::pow(10, -1 + 3.3 * u(rng)); }, link);
        Network net = b.Build();
        net.patterns.hour = {{1, {1.0, 1.4, 0.6}}};
        EngineSettings s = Period(2);
        s.qacc = s.hacc = i % 2 ? 0.01 : 0.001;
        const FileRun r = RunToFile(net, s, dir);
        ASSERT_EQ(r.status, kRunOk) << "case " << i << "\n" << r.report;
        bool any = false;
        for (int k = 0; k < 3; ++k) {
            const int64_t t = k * 3600;
            (r.Balanced(t) ? balanced : unbalanced)++;
            for (const std::string& f : JudgeRecord(net, ViewOf(r.out, k), {std::max(s.qacc, 0.001), 0.005},
                                                    r.Balanced(t), s.qacc)) {
                ADD_FAILURE() << "case " << i << " at " << ClockText(t) << ": " << f;
                any = true;
            }
        }
        if (any) ++faulty, std::cout << r.report;
    }
    EXPECT_EQ(faulty, 0) << "of " << cases;
    // The draw reaches both verdicts often.
    EXPECT_GT(balanced, 800);
    EXPECT_GT(unbalanced, 200);
}

}  // namespace
}  // namespace qorsim::test
