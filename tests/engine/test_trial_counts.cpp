// The trials a report tells are those the settings bound: a solve's own at most TRIALS, and a
// search of the valves' states told apart, each set it solves within TRIALS; the run's total
// is the sum of what its steps tell.
#include <gtest/gtest.h>

#include <iostream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine_test_util.h"
#include "support/test_env.h"
#include "valve_law_judge.h"

namespace qorsim::test {
namespace {

// Six valves in a row from R1 (60 to 100 m) through N0 .. N5, of drawn kinds, settings and
// local losses, the junctions asking water or not, N5 led on to a lower reservoir or not.
Network DrawChain(std::mt19937& rng) {
    std::uniform_real_distribution<double> u(0, 1);
    const LinkKind kinds[] = {LinkKind::kPrv, LinkKind::kPsv, LinkKind::kPbv, LinkKind::kFcv};
    NetBuilder b;
    b.Formula(Formula::kHazenWilliams).Reservoir("R1", 60 + 40 * u(rng));
    const bool lower = u(rng) < 0.5;
    if (lower) b.Reservoir("R2", 20 + 40 * u(rng));
    std::string before = "R1";
    for (int j = 0; j < 6; ++j) {
        const std::string node = "N" + std::to_string(j);
        b.Junction(node, 0, u(rng) < 0.5 ? 10 * u(rng) : 0);
        const LinkKind k = kinds[int(u(rng) * 4)];
        const double setting = k == LinkKind::kFcv ? 20 * u(rng) : k == LinkKind::kPbv ? 10 * u(rng) : 30 + 60 * u(rng);
        b.Valve("V" + std::to_string(j), before, node, k, 150, setting, u(rng) < 0.5 ? 0 : 5);
        before = node;
    }
    if (lower) b.Pipe("P", "N5", "R2", 150, 100, 120);
    return b.Build();
}

TEST(EngineTrialCounts, EveryStepTellsTrialsItsLimitExplains) {
    const std::regex step(R"(^\d\d:\d\d  (?:not )?balanced after (\d+) trials(?:, and (\d+) more searching (\d+) sets? of the valves' states)?\r?$)");
    const std::regex total(R"(^Solves: (\d+), trials: (\d+)(?:, and (\d+) searching the valves' states)?\r?$)");
    std::mt19937 rng(7);
    const auto dir = pelmo::test::MakeTempDir("trials");
    int searched = 0, faulty = 0;
    for (int c = 0; c < 40; ++c) {
        const Network net = DrawChain(rng);
        for (const int limit : {200, 6}) {
            EngineSettings s = Steady();
            s.trials = limit;
            const FileRun r = RunToFile(net, s, dir);
            const std::string what = "chain " + std::to_string(c) + ", TRIALS " + std::to_string(limit);
            ASSERT_EQ(r.status, kRunOk) << what << "\n" << r.report;
            long own = 0, search = 0, steps = 0;
            bool totalled = false;
            std::istringstream lines(r.report);
            std::string line;
            std::vector<std::string> faults;
            while (std::getline(lines, line)) {
                std::smatch m;
                if (std::regex_match(line, m, step)) {
                    ++steps;
                    const long n = std::stol(m[1]), more = m[2].matched ? std::stol(m[2]) : 0,
                               sets = m[3].matched ? std::stol(m[3]) : 0;
                    own += n, search += more;
                    searched += sets > 0;
                    if (n < 1 || n > limit) faults.push_back("a solve tells " + line.substr(7));
                    if (more > sets * limit) faults.push_back("a search tells more than its sets' limits: " + line);
                } else if (std::regex_match(line, m, total)) {
                    totalled = true;
                    if (std::stol(m[1]) != steps || std::stol(m[2]) != own ||
                        (m[3].matched ? std::stol(m[3]) : 0) != search)
                        faults.push_back("the total is not the steps' sum: " + line);
                } else if (line.find("balanced after") != std::string::npos) {
                    faults.push_back("a step's line of another form: " + line);
                }
            }
            if (steps != 1 || !totalled) faults.push_back("one step and a total asked");
            for (const std::string& f : faults) ADD_FAILURE() << what << ": " << f;
            if (!faults.empty() && ++faulty <= 2) std::cout << what << "\n" << r.report;
        }
    }
    EXPECT_GT(searched, 5) << "few chains searched the valves' states: the rule went untried";
    EXPECT_EQ(faulty, 0);
}

}  // namespace
}  // namespace qorsim::test
