// Solves that must settle in a few trials however the iteration starts: links whose law is a
// curve of several rows end on the row that holds the answer, and valves whose setting cannot
// be met settle in one state instead of switching on every trial.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/elements.h"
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

// Seven points whose rows alternate flat and steep (m3/h, m), as measured or digitised curves
// often do: a trial on a flat row points far past the steep row beside it, and from there
// back past it again.
const std::vector<std::pair<double, double>> kStepPoints = {{0, 20},   {500, 19.5}, {1000, 15}, {1500, 14.2},
                                                            {2000, 8}, {2500, 7.5}, {3000, 0.5}};
// The same curve as rows of a formula curve (a = 0) or as points.
Curve StepCurve(int number, bool points, bool rising) {
    Curve c{number, points, {}, ""};
    const double top = kStepPoints.front().second;
    auto head = [&](size_t i) { return rising ? top - kStepPoints[i].second : kStepPoints[i].second; };
    for (size_t i = 0; i < kStepPoints.size(); ++i) {
        if (points) {
            c.rows.push_back({kStepPoints[i].first, 0, 0, 0, head(i)});
        } else if (i > 0) {
            const double q0 = kStepPoints[i - 1].first, q1 = kStepPoints[i].first;
            const double b = (head(i) - head(i - 1)) / (q1 - q0);
            c.rows.push_back({q0, q1, 0, b, head(i - 1) - b * q0});
        }
    }
    return c;
}

// A pump from a reservoir at 0 m to one at the lift (at full speed and at 0.8 of it, its curve
// then scaled by the affinity law), and a hydrant between reservoirs the mirrored drop apart,
// the curve given as rows and as points, with no pipe and with a 10 m pipe before the link:
// the flow is the curve's own answer where nothing else takes a share of the head, on the
// curve at the head across the link where a pipe does, and the step balances in a few trials
// with the link open, however often the trials' lines point past the row that holds it.
TEST(EngineCurvePieces, CurveWhoseRowsAlternateFlatAndSteepSettlesOnTheRowThatHoldsTheAnswer) {
    struct Lift {
        double lift, flow;  // m, and the flow (m3/h) the curve gives for it: the row's own line
    };
    const std::vector<Lift> lifts = {
        {1.0, 2500 + (7.5 - 1.0) / 7.0 * 500},     // sixth row: 2,964.286
        {7.8, 2000 + (8 - 7.8) / 0.5 * 500},       // fifth row: 2,200
        {9.4, 1500 + (14.2 - 9.4) / 6.2 * 500},    // fourth row: 1,887.097
        {11.0, 1500 + (14.2 - 11.0) / 6.2 * 500},  // 1,758.065
        {11.8, 1500 + (14.2 - 11.8) / 6.2 * 500},  // 1,693.548
        {12.6, 1500 + (14.2 - 12.6) / 6.2 * 500},  // 1,629.032
        {16.6, 500 + (19.5 - 16.6) / 4.5 * 500},   // second row: 822.222
    };
    for (const bool pump : {true, false})
        for (const double speed : pump ? std::vector<double>{1.0, 0.8} : std::vector<double>{1.0})
            for (const bool points : {false, true})
                for (const bool pipe : {false, true})
                    for (const Lift& c : lifts) {
                        SCOPED_TRACE(std::string(pump ? "pump" : "hydrant") + " at speed " +
                                     std::to_string(speed) + (points ? ", points" : ", rows") +
                                     (pipe ? ", pipe before" : "") + ", lift " + std::to_string(c.lift));
                        const double lift = c.lift * speed * speed, top = kStepPoints.front().second;
                        NetBuilder b;
                        b.Reservoir("A", pump ? 0 : top - lift).Reservoir("B", pump ? lift : 0);
                        b.Formula(Formula::kHazenWilliams);
                        std::string in = "A";
                        if (pipe) b.Junction("J", 0).Pipe("P", "A", "J", 600, 10, 120), in = "J";
                        if (pump) {
                            b.Pump("L", in, "B", 1).Raw().pump_curves.push_back(StepCurve(1, points, false));
                            if (speed != 1.0) b.Rule("LINK L " + std::to_string(speed) + " AT TIME 0 HOURS");
                        } else {
                            b.Hydrant("L", in, "B", 1)
                                .Raw()
                                .hydrant_curves.push_back(StepCurve(1, points, true));
                        }
                        int trials = 0;
                        MemoryRun r = RunInMemory(b.Build(), Period(0),
                                                  [&](const Simulation& s) { trials = s.Iterations(); });
                        ASSERT_TRUE(r.ok) << r.report.Text(0);
                        EXPECT_FALSE(r.ReportHas("not balanced")) << r.report.Text(0);
                        EXPECT_FALSE(r.ReportHas("WARNING")) << r.report.Text(0);
                        EXPECT_LE(trials, 8) << r.report.Text(0);
                        EXPECT_EQ(r.Link(0, 6, "L"), 3.0f);
                        const double q = r.Link(0, 2, "L");
                        if (!pipe) {
                            EXPECT_NEAR(q, speed * c.flow, 0.01);
                        } else {
                            // The pipe takes a little of the head: the flow a little less, on the
                            // curve at the head left across the link.
                            const double across = r.Node(0, 13, "B") - r.Node(0, 13, in);
                            const CurveValue v = EvalCurve(StepCurve(1, points, !pump), q / speed / 3600);
                            EXPECT_NEAR(pump ? speed * speed * v.h : v.h, pump ? across : -across, 1e-3) << q;
                            EXPECT_LT(q, speed * c.flow);
                            EXPECT_GT(q, speed * c.flow - 100);
                        }
                    }
}

// A falling curve drawn at random: 2 to 40 points from no flow on, each drop between two
// points either slight or steep, the points `spacing` m3/h apart give or take.
std::vector<std::pair<double, double>> RandomFallingPoints(std::mt19937& rng, double spacing) {
    std::uniform_real_distribution<double> u(0, 1);
    const int n = 2 + int(u(rng) * 39);
    const double top = 5 + 100 * u(rng);
    std::vector<std::pair<double, double>> pts = {{0, top}};
    for (int k = 1; k < n; ++k) {
        const double drop = (u(rng) < 0.5 ? 0.01 : 1.0) * u(rng) * top / n * 2;
        pts.push_back({pts.back().first + spacing * (0.2 + u(rng)), pts.back().second - drop});
    }
    return pts;
}

// Those points as a pump's curve, or mirrored (top less each head) as a hydrant's rising loss,
// given as points or as the rows of a formula curve between them.
Curve CurveThrough(const std::vector<std::pair<double, double>>& pts, bool points, bool pump) {
    Curve c{1, points, {}, ""};
    const double top = pts.front().second;
    auto head = [&](size_t k) { return pump ? pts[k].second : top - pts[k].second; };
    for (size_t k = 0; k < pts.size(); ++k) {
        if (points) {
            c.rows.push_back({pts[k].first, 0, 0, 0, head(k)});
        } else if (k > 0) {
            const double b = (head(k) - head(k - 1)) / (pts[k].first - pts[k - 1].first);
            c.rows.push_back({pts[k - 1].first, pts[k].first, 0, b, head(k - 1) - b * pts[k - 1].first});
        }
    }
    return c;
}

// A flow (m3/h) just before a join where the falling points get steeper, on the flatter side
// within a twentieth of its piece; -1 when they never do.
double FlowBeforeSteeperJoin(const std::vector<std::pair<double, double>>& pts, std::mt19937& rng) {
    std::uniform_real_distribution<double> u(0, 1);
    auto fall = [&](size_t k) {
        return (pts[k - 1].second - pts[k].second) / (pts[k].first - pts[k - 1].first);
    };
    std::vector<size_t> joins;
    for (size_t k = 1; k + 1 < pts.size(); ++k)
        if (fall(k + 1) > 1.5 * fall(k)) joins.push_back(k);
    if (joins.empty()) return -1;
    const size_t k = joins[size_t(u(rng) * double(joins.size())) % joins.size()];
    return pts[k].first - (0.001 + 0.05 * u(rng)) * (pts[k].first - pts[k - 1].first);
}

// Every open link's head difference against its own law (OwnLaw), within the head accuracy
// at a flow within the flow accuracy (m3/h) of the link's own.
void ExpectEveryLawHolds(const HydraulicModel& m, double qacc, double hacc) {
    for (size_t k = 0; k < m.links.size(); ++k) {
        const LinkRt& l = m.links[k];
        LossSlope law;
        if (HydraulicModel::ClosedByItself(l) || !OwnLaw(l, &law)) continue;
        const double across = m.head[size_t(l.from)] - m.head[size_t(l.to)];
        EXPECT_NEAR(law.h, across, hacc + std::fabs(law.g) * qacc / 3600)
            << m.link_names[k] << " at " << l.q * 3600 << " m3/h";
    }
}

// Falling curves drawn at random (a fixed seed), as rows or as points, for a pump (at full
// speed or below it) and as a hydrant's mirrored loss, with no pipe, a short or a long wide
// pipe, or a short narrow one (100-300 mm, the curve's flows made to suit it) before the link,
// at the workbench's accuracy and at a tenth of it. The heads at the link's ends give an answer
// anywhere within the curve's heads, or one on a flatter piece just before a join to a steeper
// one, where a large flow error moves the head by millimetres. Each step balances with the link
// open and every link's law holding within the head accuracy, within far fewer trials than
// the limit.
TEST(EngineCurvePieces, AnyFallingCurveSettlesOnTheCurve) {
    std::mt19937 rng(777);
    std::uniform_real_distribution<double> u(0, 1);
    for (const double acc : {0.01, 0.001})
        for (int i = 0; i < 900; ++i) {
            const int pipe = int(u(rng) * 4);  // none, 10 m, 1000 m wide; 50-300 m narrow
            const bool narrow = pipe == 3;
            const auto pts = RandomFallingPoints(rng, narrow ? 1 + 30 * u(rng) : 10 + 1000 * u(rng));
            const bool points = u(rng) < 0.5, pump = u(rng) < 0.5;
            const double speed = pump && u(rng) < 0.5 ? 0.5 + 0.5 * u(rng) : 1.0;
            const double diameter = narrow ? 100 + 200 * u(rng) : 300 + 600 * u(rng);
            const double length = pipe == 1 ? 10 : pipe == 2 ? 1000 : 50 + 250 * u(rng);
            const double top = pts.front().second, low = std::max(pts.back().second, 0.0);
            const double before_join = u(rng) < 0.5 ? FlowBeforeSteeperJoin(pts, rng) : -1;
            const Curve c = CurveThrough(pts, points, pump);
            if (top - low < 0.01) continue;
            // The head the link takes at its answer: a drawn lift, or the curve's at the flow
            // before the join, less what the pipe takes of it there.
            double lift = (low + (top - low) * (0.02 + 0.96 * u(rng))) * speed * speed;
            if (before_join > 0) {
                const double q = before_join * speed / 3600;
                const double loss =
                    pipe ? MakeFriction(Formula::kHazenWilliams, length, diameter / 1000, 120, 0).Eval(q).h
                         : 0.0;
                const double own = EvalCurve(c, before_join / 3600).h * speed * speed;
                lift = pump ? own - loss : top - own - loss;
            }
            SCOPED_TRACE("accuracy " + std::to_string(acc) + ", case " + std::to_string(i) +
                         (pump ? ": pump at " + std::to_string(speed) + ", " : ": hydrant, ") +
                         std::to_string(pts.size()) + (points ? " points" : " points as rows") + ", pipe " +
                         std::to_string(pipe) + " (" + std::to_string(diameter) + " mm, " +
                         std::to_string(length) + " m), lift " + std::to_string(lift) +
                         (before_join > 0 ? ", before a join at " + std::to_string(before_join) : ""));
            NetBuilder b;
            b.Reservoir("A", pump ? 0 : top - lift).Reservoir("B", pump ? lift : 0);
            b.Formula(Formula::kHazenWilliams);
            std::string in = "A";
            if (pipe) b.Junction("J", 0).Pipe("P", "A", "J", diameter, length, 120), in = "J";
            if (pump) {
                b.Pump("L", in, "B", 1).Raw().pump_curves.push_back(c);
                if (speed != 1.0) b.Rule("LINK L " + std::to_string(speed) + " AT TIME 0 HOURS");
            } else {
                b.Hydrant("L", in, "B", 1).Raw().hydrant_curves.push_back(c);
            }
            EngineSettings st = Period(0);
            st.qacc = st.hacc = acc;
            int trials = 0;
            MemoryRun r = RunInMemory(b.Build(), st, [&](const Simulation& s) {
                trials = s.Iterations();
                ExpectEveryLawHolds(s.Model(), acc, acc);
            });
            ASSERT_TRUE(r.ok) << r.report.Text(0);
            ASSERT_FALSE(r.ReportHas("not balanced")) << r.report.Text(0);
            EXPECT_LE(trials, 25) << r.report.Text(0);
            EXPECT_EQ(r.Link(0, 6, "L"), 3.0f);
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
