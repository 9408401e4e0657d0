// What the report names when the equations cannot be solved or a step does not converge: the
// input no balance can be found with (a demand formed beyond what a node can ask, a curve whose
// head rises with the flow or leaves what a curve may give, a valve setting no valve holds) is
// refused before the run with the element and the value to change; a step that does not
// converge, or fails, is followed by the junctions and links that held it back.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine_test_util.h"

namespace qorsim::test {
namespace {

// R (60 m) -> pump PU (curve 1) -> J1 (10 m3/h, growth pattern 1: 2 % a year from 2000) -> P1
// -> J2 (5 m3/h, hour pattern 1) -> P2 -> T, a reservoir at 20 m.
NetBuilder Line() {
    NetBuilder b;
    b.Junction("J1", 0)
        .Category("J1", {10, 0, 0, 0, 0, 1})
        .Junction("J2", 0)
        .Category("J2", {5, 1, 0, 0, 0, 0});
    b.Reservoir("R", 60).Reservoir("T", 20);
    b.Pump("PU", "R", "J1", 1).PumpCurve(1, {{0, 150, -0.002, 0, 60}});
    b.Pipe("P1", "J1", "J2", 150, 500, 0.1).Pipe("P2", "J2", "T", 150, 500, 0.1);
    b.Raw().patterns.hour.push_back({1, {1.0, 1.5}});
    b.Raw().patterns.growth.push_back({1, Growth{{2000, 0, 0, 0, 0}, {2, 0, 0, 0, 0}}});
    return b;
}

// Each value that makes the equations unsolvable, though within its own row: the run is
// refused before it starts, the report naming the element and what made the value.
TEST(EngineHeldBack, InputNoBalanceCanBeFoundWithIsNamedBeforeTheRun) {
    struct Case {
        const char* what;
        std::function<void(NetBuilder&)> change;
        std::vector<std::string> named;  // in the error
    };
    const std::vector<Case> cases = {
        {"growth of 25 % a year from 1900, for 2026",
         [](NetBuilder& b) {
             b.Raw().patterns.growth[0].second = Growth{{1900, 0, 0, 0, 0}, {25, 0, 0, 0, 0}};
         },
         {"node J1: its demand can reach 1.62428e+13 m3/h (10 m3/h x growth pattern 1: 1.62428e+12 in 2026 "
          "(25 % "
          "a year from 1900))",
          "beyond what a node's demand can be (at most 1000000 m3/h)"}},
        {"an inflow grown by 25 % a year from 1900, for 2026",
         [](NetBuilder& b) {
             b.Category("J1", {-20, 0, 0, 0, 0, 1});
             b.Raw().patterns.growth[0].second = Growth{{1900, 0, 0, 0, 0}, {25, 0, 0, 0, 0}};
         },
         {"node J1: its demand can reach -4.87285e+13 m3/h (",
          "beyond what a node's demand can be (at least -1000000 m3/h)"}},
        {"an hour multiplier of 1E10",
         [](NetBuilder& b) { b.Raw().patterns.hour[0].second[1] = 1e10; },
         {"node J2: its demand can reach 5e+10 m3/h (5 m3/h x hour pattern 1 up to 1e+10)"}},
        {"a pump curve's a of 1E6",
         [](NetBuilder& b) { b.Raw().pump_curves[0].rows[0].a = 1e6; },
         {"link PU: pump curve 1, row 1: its head reaches 2.25e+10 m at 150 m3/h, beyond what a curve may "
          "give (at most 1000000 m)"}},
        {"a pump curve's heads below what a curve may give",
         [](NetBuilder& b) { b.Raw().pump_curves[0].rows[0].a = -1e6; },
         {"link PU: pump curve 1, row 1: its head reaches -2.25e+10 m at 150 m3/h, beyond what a curve may "
          "give (at least -1000000 m)"}},
        {"a pump curve rising within what a curve may give",
         [](NetBuilder& b) { b.Raw().pump_curves[0].rows[0].a = 1; },
         {"link PU: pump curve 1: its head rises from 60 m at 0 m3/h to 22560 m at 150 m3/h"}},
        {"a pump curve of points rising",
         [](NetBuilder& b) {
             b.Raw().pump_curves[0] = Curve{1, true, {{0, 0, 0, 0, 60}, {100, 0, 0, 0, 70}}, ""};
         },
         {"link PU: pump curve 1: its head rises from 60 m at 0 m3/h to 70 m at 100 m3/h"}},
        {"a hydrant curve falling",
         [](NetBuilder& b) {
             b.Hydrant("H", "J2", "T", 2).HydrantCurve(2, {{0, 100, 0, -0.1, 20}});
         },
         {"link H: hydrant curve 2: its loss falls from 20 m at 0 m3/h to 10 m at 100 m3/h"}},
        {"a reducing valve set far below every level",
         [](NetBuilder& b) { b.Valve("V", "J2", "T", LinkKind::kPrv, 100, -1e10); },
         {"link V: its setting -1e+10 m lies beyond every head the levels can have"}},
        {"a sustaining valve set far above every level",
         [](NetBuilder& b) { b.Valve("V", "J2", "T", LinkKind::kPsv, 100, 1e10); },
         {"link V: its setting 1e+10 m lies beyond every head"}},
        {"a breaker valve breaking more than any head",
         [](NetBuilder& b) { b.Valve("V", "J2", "T", LinkKind::kPbv, 100, 1e10); },
         {"link V: its setting 1e+10 m lies beyond every head"}},
        {"a flow-control valve set beyond any flow",
         [](NetBuilder& b) { b.Valve("V", "J2", "T", LinkKind::kFcv, 100, 1e10); },
         {"link V: its setting 1e+10 m3/h lies beyond every flow a node can ask"}},
        {"a flow-control valve set to drive water back",
         [](NetBuilder& b) { b.Valve("V", "J2", "T", LinkKind::kFcv, 100, -1e10); },
         {"link V: its setting -1e+10 m3/h would drive water back: the valve only limits the flow forward"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NetBuilder b = Line();
        c.change(b);
        EngineSettings s = Period(0);
        s.year = 2026;
        MemoryRun r = RunInMemory(b.Build(), s);
        EXPECT_FALSE(r.prepared) << r.report.Text(0);
        for (const std::string& named : c.named) EXPECT_TRUE(r.ReportHas(named)) << r.report.Text(0);
    }
    // At the ends of what a valve may hold, the run is made.
    for (const auto& [kind, setting] : std::vector<std::pair<LinkKind, double>>{
             {LinkKind::kPrv, -1e5}, {LinkKind::kPsv, 1e5}, {LinkKind::kFcv, 1e6}, {LinkKind::kFcv, 0}}) {
        NetBuilder b = Line();
        b.Valve("V", "J2", "T", kind, 100, setting);
        MemoryRun r = RunInMemory(b.Build(), Period(0));
        EXPECT_TRUE(r.ok) << r.report.Text(0);
    }
}

// Two trials are too few for the line's heads: the warning is followed by the junctions and
// links the last trial moved most, each junction with its demand and the factors that made
// it, the pump with the row of its curve it stands on.
TEST(EngineHeldBack, StepThatDoesNotConvergeNamesWhereItsLastTrialMovedMost) {
    NetBuilder b = Line();
    b.Raw().pump_curves[0] = Curve{1, false, {{0, 75, -0.001, 0, 60}, {75, 150, -0.003, 0.3, 48.75}}, ""};
    EngineSettings s = Period(0);
    s.trials = 2;
    s.year = 2026;
    MemoryRun r = RunInMemory(b.Build(), s);
    ASSERT_TRUE(r.ok) << r.report.Text(0);
    const std::vector<std::string> body = r.report.Body();
    size_t at = 0;
    while (at < body.size() && body[at].find("no convergence after 2 trials") == std::string::npos) ++at;
    ASSERT_LT(at + 1, body.size()) << r.report.Text(0);
    EXPECT_EQ(body[at + 1], "    where the last trial moved most:");
    std::string named;
    for (size_t i = at + 2; i < body.size() && body[i].rfind("    ", 0) == 0; ++i) named += body[i] + "\n";
    EXPECT_NE(named.find("    node J1: head change "), std::string::npos) << named;
    EXPECT_NE(
        named.find("; demand 16.7342 m3/h = 10 m3/h x growth pattern 1: 1.67342 in 2026 (2 % a year from "
                   "2000)"),
        std::string::npos)
        << named;
    EXPECT_NE(named.find("    node J2: head change "), std::string::npos) << named;
    EXPECT_NE(named.find("; demand 5 m3/h = 5 m3/h x hour pattern 1: 1"), std::string::npos) << named;
    EXPECT_NE(named.find("    pump PU: flow change "), std::string::npos) << named;
    EXPECT_NE(named.find(" on curve 1, row "), std::string::npos) << named;
    EXPECT_NE(named.find("    link P1: flow change "), std::string::npos) << named;
}

// What made a junction's demand is told from the demand model alone, the network gone: each
// category's average as it was given, whatever its factors make of it (a correction of -99,
// a leakage of -100 %, a growth beyond every number) and whether or not a float holds it, its
// patterns and other factors by number, and junctions that share their factors each with
// their own average.
TEST(EngineHeldBack, DemandFactorsAreToldAsGivenWhateverTheyMakeOfTheAverage) {
    NetBuilder b;
    b.Junction("J1", 0).Junction("J2", 0).Junction("J3", 0).Junction("J4", 0).Junction("J5", 0);
    b.Reservoir("R", 10);
    // {average, hour, day, leakage, correction, growth}; the files give an average as a float.
    b.Category("J1", {0.3f, 1, 1, 1, 1, 1}).Category("J1", {4, 9, 0, 0, 5, 0});
    b.Category("J2", {7.25, 0, 0, 0, 2, 0});
    b.Category("J3", {3.3, 1, 0, 2, 0, 0});
    b.Category("J4", {2.2, 0, 0, 0, 0, 2});
    b.Category("J5", {123456.7, 1, 1, 1, 1, 1});
    Network& raw = b.Raw();
    raw.patterns.hour = {{1, {1, 2.5}}};
    raw.patterns.day = {{1, {0.5, -99}}};
    raw.patterns.leakage = {{1, 10}, {2, -100}};
    raw.patterns.correction = {{1, 1.5}, {2, -99}};
    raw.patterns.growth = {{1, Growth{{2000, 0, 0, 0, 0}, {2, 0, 0, 0, 0}}},
                           {2, Growth{{1000, 0, 0, 0, 0}, {1000, 0, 0, 0, 0}}}};
    std::vector<std::string> missing;
    const DemandModel dm(b.Build(), 2005, &missing);
    EXPECT_EQ(missing, (std::vector<std::string>{"Correction entry 5 is not defined; factor 1 used",
                                                 "Hour pattern 9 is not defined; factor 1 used"}));
    const int64_t t = 3600;
    const std::vector<std::pair<int, std::string>> at_t = {
        {0,
         "category 1: 0.3 m3/h x hour pattern 1: 2.5 x day pattern 1: 0.5 x correction 1: 1.5 x leakage 1: "
         "1 + 10 % x growth pattern 1: 1.10408 in 2005 (2 % a year from 2000); category 2: 4 m3/h"},
        {1, "7.25 m3/h x correction 2: 0"},
        {2, "3.3 m3/h x hour pattern 1: 2.5 x leakage 2: 1 + -100 %"},
        {3, "2.2 m3/h x growth pattern 2: inf in 2005 (1000 % a year from 1000)"},
        {4,
         "123457 m3/h x hour pattern 1: 2.5 x day pattern 1: 0.5 x correction 1: 1.5 x leakage 1: 1 + 10 % "
         "x growth pattern 1: 1.10408 in 2005 (2 % a year from 2000)"},
    };
    for (const auto& [node, text] : at_t) EXPECT_EQ(dm.FactorsText(node, &t), text);
    EXPECT_EQ(
        dm.FactorsText(0, nullptr),
        "category 1: 0.3 m3/h x hour pattern 1 up to 2.5 x day pattern 1 up to 1 x correction 1: 1.5 x "
        "leakage 1: 1 + 10 % x growth pattern 1: 1.10408 in 2005 (2 % a year from 2000); category 2: 4 m3/h");
    EXPECT_EQ(dm.FactorsText(5, &t), "");  // the reservoir
}

// A pipe whose roughness is no number makes the equations unsolvable: the error is followed
// by the junction whose head could not be solved and the links that carried most.
TEST(EngineHeldBack, EquationsThatCannotBeSolvedNameWhereTheHeadsWereLost) {
    Network net = Line().Build();
    for (Link& l : net.links)
        if (l.name == "P1") l.roughness = NAN;
    MemoryRun r = RunInMemory(net, Period(0));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.ReportHas("the hydraulic equations could not be solved")) << r.report.Text(0);
    EXPECT_TRUE(r.ReportHas("    where the heads were lost:")) << r.report.Text(0);
    EXPECT_TRUE(r.ReportHas(": its head could not be solved")) << r.report.Text(0);
    EXPECT_TRUE(r.ReportHas("    pump PU: flow ")) << r.report.Text(0);
}

// A zone whose demand is more than its open links can bring (J2 .. J7 behind the flow-control
// valve V, set to 5 m3/h, from R): the warning names the zone's largest demands, largest first
// and at most five, each with the factors that made it; J1, outside the zone, asks more than
// most of them and is not named. The same zone fed by B1 and B2 instead (negative demands)
// gives more than V lets out: the warning says so, naming its largest inflows.
TEST(EngineHeldBack, NoBalanceNamesTheZonesLargestDemandsWithTheirFactors) {
    auto zone = [](bool gives) {
        NetBuilder b;
        b.Junction("J1", 0, 50).Junction("J2", 0).Reservoir("R", 60);
        b.Pipe("P1", "R", "J1", 300, 100, 0.1);
        if (gives) {
            b.Junction("B1", 0, -20).Junction("B2", 0, -5);
            b.Pipe("PB1", "B1", "J2", 150, 100, 0.1).Pipe("PB2", "B2", "J2", 150, 100, 0.1);
            b.Valve("V", "J2", "J1", LinkKind::kFcv, 150, 5);
            return b;
        }
        b.Valve("V", "J1", "J2", LinkKind::kFcv, 150, 5);
        b.Category("J2", {10, 0, 0, 0, 0, 1});
        b.Raw().patterns.growth.push_back({1, Growth{{2000, 0, 0, 0, 0}, {2, 0, 0, 0, 0}}});
        for (int i = 3; i <= 7; ++i) {
            const std::string j = "J" + std::to_string(i);
            b.Junction(j, 0).Category(j, {double(i - 2), 1, 0, 0, 0, 0});
            b.Pipe("P" + std::to_string(i), "J" + std::to_string(i - 1), j, 150, 100, 0.1);
        }
        b.Raw().patterns.hour.push_back({1, {1.0}});
        return b;
    };
    struct Case {
        bool gives;
        std::vector<std::string> lines;  // the warning, then its lines in order
    };
    const std::vector<Case> cases = {
        {false,
         {"no balance: the demand of a zone is more than its open links can bring to it (6 junction(s), "
          "31.7342 m3/h asked)",
          "    its largest demands:",
          "    node J2: demand 16.7342 m3/h = 10 m3/h x growth pattern 1: 1.67342 in 2026 (2 % a year from "
          "2000)",
          "    node J7: demand 5 m3/h = 5 m3/h x hour pattern 1: 1",
          "    node J6: demand 4 m3/h = 4 m3/h x hour pattern 1: 1",
          "    node J5: demand 3 m3/h = 3 m3/h x hour pattern 1: 1",
          "    node J4: demand 2 m3/h = 2 m3/h x hour pattern 1: 1"}},
        {true,
         {"no balance: the inflow of a zone is more than its open links can carry away (3 junction(s), 25 "
          "m3/h "
          "fed in)",
          "    its largest inflows:", "    node B1: demand -20 m3/h = -20 m3/h",
          "    node B2: demand -5 m3/h = -5 m3/h"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gives ? "gives" : "asks");
        EngineSettings s = Period(0);
        s.year = 2026;
        MemoryRun r = RunInMemory(zone(c.gives).Build(), s);
        ASSERT_TRUE(r.ok) << r.report.Text(0);
        const std::vector<std::string> body = r.report.Body();
        size_t at = 0;
        while (at < body.size() && body[at].find("no balance") == std::string::npos) ++at;
        ASSERT_LT(at + c.lines.size(), body.size() + 1) << r.report.Text(0);
        EXPECT_NE(body[at].find(c.lines[0]), std::string::npos) << body[at];
        for (size_t i = 1; i < c.lines.size(); ++i) EXPECT_EQ(body[at + i], c.lines[i]);
        EXPECT_EQ(body[at + c.lines.size()].rfind("    node", 0), std::string::npos) << r.report.Text(0);
    }
}

}  // namespace
}  // namespace qorsim::test
