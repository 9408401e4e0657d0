// Solves that must settle in a few trials however the iteration starts: links whose law is a
// curve of several rows end on the row that holds the answer, and valves whose setting cannot
// be met settle in one state instead of switching on every trial.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_test_util.h"

namespace qorsim::test {
namespace {

// Three linear rows (m3/h, m): 16.764 m at no flow, 7.62 m at 2,038.8 m3/h, 0.914 m at
// 3,058.2 m3/h. The middle row is the steepest: for a lift the middle row gives, the first
// row's line points into the third row's flows and the third's into the first's.
constexpr double kShutOff = 16.76399881;
const std::vector<CurveRow> kFalling = {{0, 2038.8, 0, -0.00448499, kShutOff},
                                        {2038.8, 3058.2, 0, -0.00657799, 21.03120751},
                                        {3058.2, 3568, 0, -0.00179364, 6.39970868}};

// The same rows rising from 0 m at no flow (kShutOff less the falling ones), as a
// hydrant's loss: a drop d across it gives the flow the falling rows give for a lift
// kShutOff - d.
std::vector<CurveRow> Rising() {
    std::vector<CurveRow> rows = kFalling;
    for (CurveRow& r : rows) r.b = -r.b, r.c = kShutOff - r.c;
    return rows;
}

// The value of rows at flow q (m3/h), and the row that holds q.
double RowsValue(const std::vector<CurveRow>& rows, double q, size_t* row) {
    size_t i = 0;
    while (i + 1 < rows.size() && q > rows[i].qmax) ++i;
    *row = i;
    return (rows[i].a * q + rows[i].b) * q + rows[i].c;
}

// The flow at which the falling rows give `lift`, found row by row.
double FlowForLift(double lift, size_t* row) {
    for (size_t i = 0; i < kFalling.size(); ++i) {
        const CurveRow& r = kFalling[i];
        const double q = (r.c - lift) / -r.b;
        if (q >= r.qmin - 1e-9 && q <= r.qmax + 1e-9) {
            *row = i;
            return q;
        }
    }
    *row = kFalling.size();
    return -1;
}

// A pump from a reservoir at 0 m to one at the lift, and a hydrant between reservoirs the
// mirrored drop apart, with no pipe, a pipe before the link or a pipe after it, for lifts
// across every row (among them those a trial on the first or third row alone overshoots
// into the other, 2.74 to 3.05 m): the flow lies on the curve at the head across the link,
// on the row that gives the lift where nothing else takes a share of the head, and the step
// balances in a few trials.
TEST(EngineCurvePieces, LinkBetweenTwoHeadsSettlesOnTheRowThatHoldsTheAnswer) {
    const std::vector<CurveRow> rising = Rising();
    for (const bool pump : {true, false})
        for (const char* pipe : {"", "before", "after"})
            for (const double lift : {0.3, 0.914, 2.0, 2.74, 2.8, 2.95, 3.048, 3.2, 5.0, 7.62, 10.0, 15.0}) {
                SCOPED_TRACE(std::string(pump ? "pump" : "hydrant") + ", pipe " + pipe + ", lift " +
                             std::to_string(lift));
                NetBuilder b;
                // Water runs from A to B; the link's curve lifts it (pump) or takes its drop.
                b.Reservoir("A", pump ? 0 : kShutOff - lift).Reservoir("B", pump ? lift : 0);
                b.Formula(Formula::kHazenWilliams);
                std::string in = "A", out = "B";
                if (std::string(pipe) == "before")
                    b.Junction("J", 0).Pipe("P", "A", "J", 600, 50, 120), in = "J";
                if (std::string(pipe) == "after")
                    b.Junction("J", 0).Pipe("P", "J", "B", 600, 50, 120), out = "J";
                if (pump)
                    b.Pump("L", in, out, 1).PumpCurve(1, kFalling);
                else
                    b.Hydrant("L", in, out, 1).HydrantCurve(1, rising);
                int trials = 0;
                MemoryRun r =
                    RunInMemory(b.Build(), Period(0), [&](const Simulation& s) { trials = s.Iterations(); });
                ASSERT_TRUE(r.ok) << r.report.Text(0);
                EXPECT_FALSE(r.ReportHas("not balanced")) << r.report.Text(0);
                EXPECT_FALSE(r.ReportHas("WARNING")) << r.report.Text(0);
                EXPECT_LE(trials, 6) << r.report.Text(0);
                EXPECT_EQ(r.Link(0, 6, "L"), 3.0f);
                const double q = r.Link(0, 2, "L");
                const double across = r.Node(0, 13, out) - r.Node(0, 13, in);
                size_t row;
                const double value = RowsValue(pump ? kFalling : rising, q, &row);
                EXPECT_NEAR(value, pump ? across : -across, 1e-3) << "row " << row << ", " << q;
                if (!*pipe) {
                    size_t expect_row;
                    const double expect_q = FlowForLift(lift, &expect_row);
                    EXPECT_NEAR(q, expect_q, 0.01);
                    RowsValue(kFalling, q, &row);
                    EXPECT_EQ(row, expect_row) << q;
                }
            }
}

// Valves whose setting the network cannot meet, downstream of reservoir R (30 m) through
// pipe P1 to J2, each into J3: a sustaining valve set to 50 m shuts once and stays shut,
// with J3 told as cut off where it asks water (a dead end asking none is not told), or fed by
// its other pipe from a 20 m reservoir; a reducing valve set to 50 m stands open; a flow-control valve set to
// more than J3 asks stands open. No valve switches state more than once, and the step balances in a few
// trials.
TEST(EngineValveSettling, ValveWhoseSettingCannotBeMetSettlesInOneState) {
    struct Case {
        const char* what;
        LinkKind kind;
        double setting, demand;
        bool second_source;
        float state;   // 2 closed, 3 open or active
        double flow;   // through V, m3/h
        bool cut_off;  // J3 told as cut off (J3 gets no water at all when V shuts without R2)
    };
    const std::vector<Case> cases = {
        {"PSV above the source, J3 asking water", LinkKind::kPsv, 50, 10, false, 2, 0, true},
        {"PSV above the source, J3 asking none", LinkKind::kPsv, 50, 0, false, 2, 0, false},
        {"PSV above the source, J3 fed by a 20 m reservoir", LinkKind::kPsv, 50, 10, true, 2, 0, false},
        {"PSV below the source, J3 asking water", LinkKind::kPsv, 20, 10, false, 3, 10, false},
        {"PRV above the source", LinkKind::kPrv, 50, 10, false, 3, 10, false},
        {"FCV above what J3 asks", LinkKind::kFcv, 100, 10, false, 3, 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NetBuilder b;
        b.Junction("J2", 0).Junction("J3", 0, c.demand).Reservoir("R", 30);
        b.Pipe("P1", "R", "J2", 300, 10, 120).Valve("V", "J2", "J3", c.kind, 300, c.setting);
        if (c.second_source) b.Reservoir("R2", 20).Pipe("P2", "R2", "J3", 300, 10, 120);
        b.Formula(Formula::kHazenWilliams);
        int trials = 0;
        MemoryRun r =
            RunInMemory(b.Build(), Period(0), [&](const Simulation& s) { trials = s.Iterations(); });
        ASSERT_TRUE(r.ok) << r.report.Text(0);
        const std::string report = r.report.Text(0);
        EXPECT_FALSE(r.ReportHas("not balanced")) << report;
        EXPECT_FALSE(r.ReportHas("no convergence")) << report;
        EXPECT_LE(trials, 6) << report;
        int switches = 0;
        for (const std::string& line : r.report.Body())
            if (line.rfind("    V ", 0) == 0 && line.find(" -> ") != std::string::npos) ++switches;
        EXPECT_LE(switches, 1) << report;
        EXPECT_EQ(r.Link(0, 6, "V"), c.state);
        EXPECT_NEAR(r.Link(0, 2, "V"), c.flow, 1e-3);
        EXPECT_EQ(r.ReportHas("cut off from every known head"), c.cut_off) << report;
        if (c.state == 2 && !c.second_source) {
            EXPECT_EQ(r.Node(0, 7, "J3"), 0.0f);
        }
        if (c.second_source) {
            EXPECT_NEAR(r.Link(0, 2, "P2"), c.demand, 1e-3);
        }
    }
}

}  // namespace
}  // namespace qorsim::test
