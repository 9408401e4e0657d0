// Rules that act at the same moment: what a link holds after them is what the last that
// holds asks, and the moment is solved again only when that differs from what the link held.
// A pump shut because it cannot deliver the head is not a change that a rule opening it must
// undo, and two rules that close and open one pump do not make the moment solve over and over.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine_test_util.h"

namespace qorsim::test {
namespace {

// Counts the solves at each moment of the runs while it stands.
class SolveCounter {
public:
    SolveCounter() {
        SetSolveWatcher([this](int64_t t, const HydraulicModel&, const SolveOutcome&, const SolverSettings&) {
            ++solves[t];
        });
    }
    ~SolveCounter() { SetSolveWatcher(nullptr); }
    std::map<int64_t, int> solves;
};

struct LevelRule {
    bool open;   // OPEN, else CLOSED
    bool holds;  // the tank's level lies on the side the rule names
};

// R (10 m) -> P1 -> S -> pump PU (40 m at no flow) -> C (asks 20 m3/h) -> P2 -> tank T, whose
// level stands at 5 m over its bottom, 20 m up (the pump can lift to it) or 60 m up (it cannot:
// it shuts for the head). T is wide: its level moves by centimetres over the run, so a rule
// that holds at the start holds to the end.
NetBuilder PumpToTank(bool pump_can_lift, bool shut_at_start) {
    NetBuilder b;
    b.Junction("S", 0).Junction("C", 0, 20).Reservoir("R", 10);
    const double bottom = pump_can_lift ? 20 : 60;
    b.Cylinder("T", bottom, bottom + 5, bottom, bottom + 10, 200);
    b.Pipe("P1", "R", "S", 300, 100, .1).Pipe("P2", "C", "T", 200, 500, .1);
    b.Pump("PU", "S", "C", 1).PumpCurve(1, {{0, 300, -0.0004, 0, 40}});
    if (shut_at_start) b.Close("PU");
    return b;
}

// A rule on T's level that holds or not: BELOW 8 and ABOVE 3 hold at 5 m, BELOW 2 and ABOVE 9
// do not.
std::string RuleText(const LevelRule& r) {
    const std::string setting = r.open ? "OPEN" : "CLOSED";
    const std::string side = r.open == r.holds ? "BELOW" : "ABOVE";
    const std::string level = side == "BELOW" ? (r.holds ? "8" : "2") : (r.holds ? "3" : "9");
    return "LINK PU " + setting + " IF NODE T " + side + " " + level;
}

// Every value of two runs' records within the accuracy's reach.
void ExpectSameRecords(const MemoryRun& got, const MemoryRun& want, const std::string& what) {
    ASSERT_EQ(got.records.size(), want.records.size()) << what;
    for (size_t k = 0; k < got.records.size(); ++k)
        for (size_t i = 0; i < got.records[k].size(); ++i) {
            const double a = got.records[k][i], b = want.records[k][i];
            ASSERT_NEAR(a, b, 2e-3 * std::max(1.0, std::fabs(b)))
                << what << ": record " << k << ", value " << i << " of " << got.records[k].size();
        }
}

// Every pair of level rules on one pump, in both orders, each holding or not, OPEN or CLOSED,
// with the pump shut or open at the start and able to lift to the tank or not: the run ends
// as the same network without rules, with the pump as the last rule that holds leaves it, and
// each moment is solved once (the levels, and so the rules, do not move within a moment).
TEST(EngineRuleRounds, TheLastRuleThatHoldsDecidesAndEachMomentIsSolvedOnce) {
    int cases = 0, shut_for_head = 0;
    for (const bool can_lift : {true, false})
        for (const bool shut : {false, true})
            for (int first = 0; first < 4; ++first)
                for (int second = 0; second < 4; ++second) {
                    const LevelRule rules[2] = {{first / 2 == 0, first % 2 == 0},
                                                {second / 2 == 0, second % 2 == 0}};
                    // The oracle: the rules taken in their order, the last that holds wins.
                    bool last_shut = shut;
                    for (const LevelRule& r : rules)
                        if (r.holds) last_shut = !r.open;
                    const std::string what = std::string(can_lift ? "pump can lift" : "pump cannot lift") +
                                             (shut ? ", shut at start; " : ", open at start; ") +
                                             RuleText(rules[0]) + "; " + RuleText(rules[1]);
                    SCOPED_TRACE(what);
                    NetBuilder ruled = PumpToTank(can_lift, shut);
                    for (const LevelRule& r : rules) ruled.Rule(RuleText(r));
                    const Network net = ruled.Build();
                    const EngineSettings s = Period(2, 900);
                    SolveCounter counter;
                    const MemoryRun run = RunInMemory(net, s);
                    ASSERT_TRUE(run.ok);
                    const std::map<int64_t, int> solves = counter.solves;
                    const MemoryRun plain = RunInMemory(PumpToTank(can_lift, last_shut).Build(), s);
                    ASSERT_TRUE(plain.ok);
                    ExpectSameRecords(run, plain, what);
                    ASSERT_FALSE(solves.empty());
                    for (const auto& [t, n] : solves) EXPECT_EQ(n, 1) << "solves at t=" << t << " s";
                    ++cases;
                    shut_for_head += !can_lift && !last_shut;
                }
    EXPECT_EQ(cases, 64);
    EXPECT_EQ(shut_for_head, 16);  // the pump left open by the rules, to be shut for the head
}

}  // namespace
}  // namespace qorsim::test
