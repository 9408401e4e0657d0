// The series of the time graphs from a results file whose values are coded by step,
// quantity and element: offsets, times, captions and titles, the pump sign rule, tank lines,
// demand totals and the axes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "calc/results_test_util.h"
#include "graphs/graph_data.h"
#include "map/map_logic.h"
#include "model/conversions.h"
#include "model/name_index.h"
#include "shell/main_logic.h"
#include "shell/unit_labels.h"
#include "support/test_env.h"

namespace pelmo {
namespace {

using test::ResultsFixture;
using test::WriteFileBytes;

class TimeSeriesTest : public test::ResultsTest {
protected:
    void TearDown() override {
        GraphKind = 0;
        ResultsTest::TearDown();
    }
    // Reads the fixture as the loaded results, with the quantity names of the map.
    void Load(const ResultsFixture& f) {
        ASSERT_EQ(Read(f), kResultsRead);
        AppObject().Status = 2;
        AppObject().Runflag = true;
        SetTxtParams();
    }
    // A graph of the kind over the names, prepared as a new window prepares it.
    GraphData Graph(int32_t kind, std::initializer_list<const char*> names, int32_t parameter) {
        SelectedNodes.Clear();
        SelectedLinks.Clear();
        for (const char* n : names) (kind == kGraphLinkSeries ? SelectedLinks : SelectedNodes).Add(n, n);
        if (kind == kGraphLinkSeries)
            LinkGraphParameter = parameter;
        else
            NodeGraphParameter = parameter;
        if (kind == kGraphDemand && names.size() == 1) CurrentNodeIndex = FindNodeIndex(*names.begin());
        GraphKind = kind;
        DialogCancelled = false;
        GraphData g;
        InitGraph(g);
        return g;
    }
    static ResultsFixture WithValve() {
        ResultsFixture f;
        f.links = {"P1", "PU1", "V1"};
        f.valves = 1;
        f.node1 = {1, 3, 1}, f.node2 = {2, 1, 2}, f.kinds = {1, 2, 4};
        f.lengths = {500, 0, 0}, f.diameters = {200, 0, 100}, f.roughness = {0.1f, 0, 0};
        f.localLosses = {0.5f, 0, 0}, f.bulk = {0, 0, 0}, f.wall = {0, 0, 0};
        return f;
    }
};

TEST_F(TimeSeriesTest, NodeSeriesReadEveryStepOfEachNodeAtItsOffset) {
    ResultsFixture f;
    f.records = 7;
    f.timeUnit = "SEC";  // a step below 1 stays in seconds only
    f.duration = 3;
    f.step = 0.5f;
    f.start = 2;
    Load(f);
    const GraphData h = Graph(kGraphNodeSeries, {"J2", "nope", "R1"}, 13);
    EXPECT_FALSE(DialogCancelled);
    EXPECT_EQ(h.GraphSort, 3);
    EXPECT_EQ(h.ParamType, 13);
    // A name that names no node is left out.
    ASSERT_EQ(h.SelectedItems, (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(h.ItemNames, (std::vector<std::string>{"J2", "R1"}));
    // Six steps: 3 seconds in half-second steps from the second 2.
    ASSERT_EQ(TimeScrollMaximum(), 6);
    ASSERT_EQ(h.PointCount, 7);
    for (int32_t j = 1; j <= 7; ++j) EXPECT_FLOAT_EQ(h.XValues(j), 2 + 0.5f * float(j - 1)) << j;
    ASSERT_EQ(h.SeriesCount, 2);
    for (int32_t j = 1; j <= 7; ++j) {
        EXPECT_EQ(h.SeriesValues(1, j), ResultsFixture::NodeCode(j - 1, 13, 2)) << j;
        EXPECT_EQ(h.SeriesValues(2, j), ResultsFixture::NodeCode(j - 1, 13, 3)) << j;
    }
    EXPECT_EQ(h.SeriesMin(1), ResultsFixture::NodeCode(0, 13, 2));
    EXPECT_EQ(h.SeriesMax(2), ResultsFixture::NodeCode(6, 13, 3));
    EXPECT_EQ(h.YMin, h.SeriesMin(1));
    EXPECT_EQ(h.YMax, h.SeriesMax(2));
    EXPECT_EQ(h.Caption, "Graph " + NodeVarList[13]);
    EXPECT_EQ(h.Yaxis.Title, NodeVarList[13] + " (" + UnitLabels(13) + ")");
    EXPECT_TRUE(h.Yaxis.AutomaticScale);
    EXPECT_EQ(h.Yaxis.NumberFormat, "Standard");
    EXPECT_EQ(h.Yaxis.AxisType, 2);
    // The time axis: fixed, from the first to the last time, a tick every step (six steps
    // fit twelve intervals), "hr" in the title whatever the unit, "0.##" for a step below 1.
    EXPECT_EQ(h.Xaxis.AxisType, 1);
    EXPECT_FALSE(h.Xaxis.AutomaticScale);
    EXPECT_DOUBLE_EQ(h.Xaxis.Min, 2);
    EXPECT_DOUBLE_EQ(h.Xaxis.Max, 5);
    EXPECT_DOUBLE_EQ(h.Xaxis.Interval, 0.5);
    EXPECT_EQ(h.Xaxis.NumberFormat, "0.##");
    EXPECT_EQ(h.Xaxis.Title, "Time (hr)");
    EXPECT_EQ(h.XMin, 2);
    EXPECT_EQ(h.XMax, 5);
}

TEST_F(TimeSeriesTest, TimeAxisTickIntervalGivesAtMostTwelveIntervals) {
    struct Case {
        float range, step;
        double interval;
    };
    for (const Case& c : {Case{12, 1, 1}, Case{13, 1, 2}, Case{24, 1, 2}, Case{25, 1, 3}, Case{0, 1, 1},
                          Case{24, 0.25f, 2}, Case{0, 0, 1}, Case{10, -1, 1}})
        EXPECT_DOUBLE_EQ(TimeAxisInterval(0, c.range, c.step), c.interval) << c.range << " " << c.step;
}

TEST_F(TimeSeriesTest, PipeCaptionsTitlesAndThePumpSignRule) {
    Load(WithValve());
    const auto unit = [](int32_t q) {
        return LinkUnitLabels(q).empty() ? "" : " (" + LinkUnitLabels(q) + ")";
    };
    const std::string head = " (" + UnitLabels(10) + ")";
    struct Case {
        std::initializer_list<const char*> links;
        int32_t p;
        std::string caption, title;
        bool lastNegated;
    };
    const Case cases[] = {
        {{"PU1"}, 3, "Power graph", "Power (kW)", false},
        {{"PU1"}, 5, "Head loss graph", "Head loss" + unit(5), false},
        {{"PU1", "P1"}, 2, "Graph " + LCase(LinkVarList[2]), LinkVarList[2] + unit(2), false},
        // The caption goes by the first link, the head-loss title by the last.
        {{"P1", "PU1"}, 3, "Graph " + LCase(LinkVarList[3]), LinkVarList[3] + unit(3), false},
        {{"P1", "PU1"}, 4, "Graph " + LCase(LinkVarList[4]), "Pumping head" + head, true},
        {{"PU1"}, 4, "Graph " + LCase(LinkVarList[4]), "Pumping head" + head, true},
        {{"PU1", "V1"}, 4, "Graph " + LCase(LinkVarList[4]), "Head loss V1" + head, false},
        {{"V1", "P1"}, 4, "Graph " + LCase(LinkVarList[4]), LinkVarList[4] + unit(4), false},
    };
    for (const Case& c : cases) {
        const GraphData g = Graph(kGraphLinkSeries, c.links, c.p);
        SCOPED_TRACE(c.caption + " / " + c.title);
        EXPECT_EQ(g.Caption, c.caption);
        EXPECT_EQ(g.Yaxis.Title, c.title);
        ASSERT_EQ(g.SeriesCount, int32_t(c.links.size()));
        for (int32_t s = 1; s <= g.SeriesCount; ++s) {
            const int32_t l = g.SelectedItems[std::size_t(s - 1)];
            const float sign = s == g.SeriesCount && c.lastNegated ? -1.0f : 1.0f;
            for (int32_t j = 1; j <= g.PointCount; ++j)
                EXPECT_EQ(g.SeriesValues(s, j), sign * ResultsFixture::LinkCode(j - 1, c.p, l))
                    << s << "," << j;
        }
    }
}

// A trace names its source apart and its unit, and the other quantities keep theirs.
TEST_F(TimeSeriesTest, TraceResultsShowTheirUnitsInTheNodeTitle) {
    ResultsFixture f;
    f.qualflag = 3;
    f.traceNode = 1;
    Load(f);
    EXPECT_EQ(Graph(kGraphNodeSeries, {"J1"}, 14).Yaxis.Title, "Trace J1 (%)");
    EXPECT_EQ(Graph(kGraphNodeSeries, {"J1"}, 12).Yaxis.Title, NodeVarList[12] + " (" + UnitLabels(12) + ")");
    EXPECT_EQ(Graph(kGraphNodeSeries, {"J1"}, 14).Caption, "Graph Trace J1");
    AppObject().Settings().Qualflag = 0;
    const GraphData g = Graph(kGraphNodeSeries, {"J1"}, 12);
    EXPECT_EQ(g.Yaxis.Title, NodeVarList[12] + " (" + UnitLabels(12) + ")");
}

TEST_F(TimeSeriesTest, TankLinesForOneReservoirThatIsNotAFixedHead) {
    // R1's ground level is 4 at the first step.
    auto ground = [](int k, int q, int n) {
        return q == 10 && n == 3 ? float(4 + k) : ResultsFixture::NodeCode(k, q, n);
    };
    WriteFileBytes(
        dir_ / "TINY.PHF",
        "[PUMP CURVE]\r\n12 P 1\r\n 0 40\r\n[TDATA]\r\n5 100 2\r\n6 50 99\r\n5 200 7.5\r\n[END]\r\n");
    struct Case {
        float diameter;  // > 0 cylindrical, < 0 volume curve -number, 0 fixed head
        std::initializer_list<const char*> nodes;
        int32_t p;
        bool lines;
        float low, high;
    };
    const Case cases[] = {
        {10, {"R1"}, 12, true, 6, 26},  // head above ground: minus the ground level
        {10, {"R1"}, 13, true, 10, 30},  {10, {"R1"}, 14, true, 10, 30},
        {-5, {"R1"}, 13, true, 2, 7.5f}, {-5, {"R1"}, 12, true, -2, 3.5f},
        {-7, {"R1"}, 13, false, 0, 0},  // a curve the library does not hold: no lines
        {0, {"R1"}, 13, false, 0, 0},    {10, {"J1", "R1"}, 13, false, 0, 0},
        {10, {"J1"}, 13, false, 0, 0},
    };
    for (const Case& c : cases) {
        ResultsFixture f;
        f.nodeValue = ground;
        f.tankDiameters = {c.diameter};
        Load(f);
        AppObject().Files().PHFfile = "TINY.PHF";
        const GraphData g = Graph(kGraphNodeSeries, c.nodes, c.p);
        SCOPED_TRACE(std::to_string(c.diameter) + " p " + std::to_string(c.p));
        EXPECT_FALSE(DialogCancelled);
        EXPECT_EQ(g.SingleTank, c.lines);
        ASSERT_EQ(g.SeriesCount, int32_t(c.nodes.size()) + (c.lines ? 2 : 0));
        if (!c.lines) continue;
        for (int32_t j = 1; j <= g.PointCount; ++j) {
            EXPECT_FLOAT_EQ(g.SeriesValues(2, j), c.low);
            EXPECT_FLOAT_EQ(g.SeriesValues(3, j), c.high);
        }
        // The lines take part in the extremes.
        EXPECT_LE(g.YMin, c.low);
    }
}

TEST_F(TimeSeriesTest, DemandTotalsByTimeUnit) {
    struct Case {
        const char* unit;
        float entered, calculated;
        float total1, total2, supplied;
    };
    // Three steps of one unit: the trapezoids sum to two units of each value.
    const Case cases[] = {
        {"HOUR", 2, 1, 4, 2, 50},
        {"MIN", 2, 1, 4.0f / 60, 2.0f / 60, 50},
        {"SEC", 2, 1, 4.0f / 3600, 2.0f / 3600, 50},
        {"DAY", 2, 1, 4, 2, 50},  // days are summed as they are
        {"HOUR", 0, 1, 0, 2, 100},
        {"HOUR", 2, -3, 4, -6, 150},
    };
    for (const Case& c : cases) {
        ResultsFixture f;
        f.timeUnit = c.unit;
        f.step = 1;
        f.duration = 2;
        f.nodeValue = [c](int k, int q, int n) {
            return q == 6 ? c.entered : q == 7 ? c.calculated : ResultsFixture::NodeCode(k, q, n);
        };
        Load(f);
        const GraphData g = Graph(kGraphDemand, {"J1"}, 12);
        SCOPED_TRACE(c.unit);
        ASSERT_EQ(g.SeriesCount, 2);
        EXPECT_EQ(g.Caption, "Consumption node J1");
        EXPECT_EQ(g.Yaxis.Title, "Consumption (" + UnitLabels(6) + ")");
        EXPECT_FLOAT_EQ(g.SeriesTotals(1), c.total1);
        EXPECT_FLOAT_EQ(g.SeriesTotals(2), c.total2);
        EXPECT_FLOAT_EQ(g.SeriesTotals(3), c.supplied);
        EXPECT_EQ(g.SeriesValues(1, 2), c.entered);
        EXPECT_EQ(g.SeriesValues(2, 2), c.calculated);
        EXPECT_EQ(NodeGraphParameter, 7);
    }
}

TEST_F(TimeSeriesTest, SingleStepResults) {
    ResultsFixture f;
    f.duration = 0;
    f.records = 1;
    f.nodeValue = [](int, int q, int) { return q == 6 ? 3.0f : 1.0f; };
    Load(f);
    const GraphData g = Graph(kGraphDemand, {"J2"}, 12);
    EXPECT_EQ(g.PointCount, 1);
    EXPECT_DOUBLE_EQ(g.Xaxis.Interval, 1);
    EXPECT_EQ(g.SeriesTotals(1), 0);
    EXPECT_EQ(g.SeriesTotals(3), 100);
}

TEST_F(TimeSeriesTest, NothingToShowOrNothingToRead) {
    Load(ResultsFixture());
    // No elements: not shown.
    GraphData none = Graph(kGraphNodeSeries, {"nope"}, 13);
    EXPECT_TRUE(DialogCancelled);
    CurrentLinkIndex = 0;
    GraphKind = kGraphCurve;
    DialogCancelled = false;
    GraphData curve;
    EXPECT_FALSE(InitGraph(curve));
    EXPECT_TRUE(DialogCancelled);
    GraphKind = 0;
    DialogCancelled = false;
    GraphData zero;
    EXPECT_FALSE(InitGraph(zero));
    EXPECT_TRUE(DialogCancelled);

    // The results file gone: told, and the graph has no series.
    std::filesystem::remove(dir_ / "TINY.OUT");
    ui_.Clear();
    GraphData gone = Graph(kGraphNodeSeries, {"J1"}, 13);
    EXPECT_EQ(gone.SeriesCount, 0);
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_NE(ui_.messages[0].prompt.find("Hydraulic output file does not exist.: "), std::string::npos);
    EXPECT_EQ(ui_.mousePointer, 0);

    // A quantity outside the file's blocks: the error is reported with the file's path.
    Load(ResultsFixture());
    ui_.Clear();
    GraphData bad = Graph(kGraphNodeSeries, {"J1"}, 15);
    EXPECT_EQ(bad.SeriesCount, 0);
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].style & 0x70, 16);
}

}  // namespace
}  // namespace pelmo
