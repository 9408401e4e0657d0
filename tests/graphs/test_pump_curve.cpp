// The pump and hydrant curve graph from a small library file: the points of both curve
// kinds, the scaling by the relative speed of the current step, captions and titles, and the
// library's errors with their line numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "calc/results_test_util.h"
#include "graphs/graph_data.h"
#include "graphs/pump_curve.h"
#include "model/model_test_util.h"
#include "model/name_index.h"
#include "shell/unit_labels.h"
#include "support/test_env.h"

namespace pelmo {
namespace {

using test::ResultsFixture;
using test::WriteFileBytes;

// Three QH segments for pump 12, a P curve 14, hydrant 3 in both sections (the pump
// section's must not be taken for the hydrant).
const char* const kLibrary =
    "; library\r\n"
    "\r\n"
    "12 QH 3 ; three segments\r\n"
    " 0 100 -0.001 0 50\r\n"
    " 100 200 -0.001 0.05 45\r\n"
    " 200 300 -0.0002 0 23\r\n"
    "[PUMP CURVE]\r\n"
    "14 P 3\r\n"
    " 100 40\r\n"
    " 200 30\r\n"
    " 300 10\r\n"
    "3 P 1\r\n"
    " 1 1\r\n"
    "[HYDRANT CURVE]\r\n"
    "3 P 2\r\n"
    " 0 20\r\n"
    " 60 35\r\n"
    "[END]\r\n";

class PumpCurveTest : public test::ResultsTest {
protected:
    void SetUp() override {
        ResultsTest::SetUp();
        fixture_.links = {"P1", "PU1", "H1"};
        fixture_.pumps = 1;
        fixture_.hydrants = 1;
        fixture_.node1 = {1, 3, 2}, fixture_.node2 = {2, 1, 1}, fixture_.kinds = {1, 2, 3};
        fixture_.lengths = {500, 0, 0}, fixture_.diameters = {200, 0, 0}, fixture_.roughness = {0.1f, 0, 0};
        fixture_.localLosses = {0.5f, 0, 0}, fixture_.bulk = {0, 0, 0}, fixture_.wall = {0, 0, 0};
        fixture_.pumpCurves = {"12"};
        fixture_.hydrantCurves = {"3"};
        Library(kLibrary);
    }
    void TearDown() override {
        GraphKind = 0;
        ResultsTest::TearDown();
    }
    void Library(const std::string& text) { WriteFileBytes(dir_ / "TINY.PHF", text); }
    // The results loaded with the link setting (relative speed) of every link at every step.
    void Load(float speed, int32_t status = 2) {
        fixture_.linkValue = [speed](int k, int q, int l) {
            return q == 7 ? speed : ResultsFixture::LinkCode(k, q, l);
        };
        ASSERT_EQ(Read(fixture_), kResultsRead);
        AppObject().Status = status;
        AppObject().Files().PHFfile = "TINY.PHF";
        CurrentStep = 1;
    }
    // The curve graph of a link, prepared as a new window prepares it.
    GraphData Curve(const char* link, int32_t curve) {
        GraphData g;
        g.GraphSort = kGraphCurve;
        g.SelectedItems = {FindLinkIndex(link)};
        DialogCancelled = false;
        outcome_ = InitPumpCurve2(g, curve);
        return g;
    }
    static float Head(float a, float b, float c, float q) { return a * q * q + b * q + c; }

    ResultsFixture fixture_;
    CurveOutcome outcome_ = CurveOutcome::kNotShown;
};

TEST_F(PumpCurveTest, QhCurveGivesFiftyOnePointsPerSegmentOnTheStoredSegments) {
    Load(1, 1);
    const GraphData g = Curve("PU1", 12);
    ASSERT_EQ(outcome_, CurveOutcome::kShown);
    ASSERT_EQ(g.PointCount, 153);
    struct Point {
        int32_t k;
        float q, a, b, c;
    };
    for (const Point& p :
         {Point{1, 0, -0.001f, 0, 50}, Point{51, 100, -0.001f, 0, 50}, Point{52, 100, -0.001f, 0.05f, 45},
          Point{26, 50, -0.001f, 0, 50}, Point{153, 300, -0.0002f, 0, 23}}) {
        EXPECT_FLOAT_EQ(g.XValues(p.k), p.q) << p.k;
        EXPECT_FLOAT_EQ(g.YValues(p.k), Head(p.a, p.b, p.c, p.q)) << p.k;
    }
    // Without results: the caption is the kind and the name, no speed.
    EXPECT_EQ(g.Caption, "Pump PU1");
    EXPECT_EQ(g.Yaxis.Title, "Pressure before pump PU1 (" + UnitLabels(12) + ")");
    EXPECT_EQ(g.Xaxis.Title, "Flow rate (" + LinkUnitLabels(2) + ")");
    EXPECT_EQ(g.XMin, 0);
    EXPECT_EQ(g.XMax, 300);
    EXPECT_FLOAT_EQ(g.YMax, 50);
    EXPECT_FLOAT_EQ(g.YMin, Head(-0.0002f, 0, 23, 300));
    for (const CGraphAxis* a : {&g.Xaxis, &g.Yaxis}) {
        EXPECT_TRUE(a->AutomaticScale);
        EXPECT_EQ(a->NumberFormat, "0.#");
        EXPECT_TRUE(a->ShowGrid);
    }
}

TEST_F(PumpCurveTest, ReadsTheLibraryUnderACommaDecimalSymbol) {
    test::ScopedRegional regional(test::CommaSymbols());
    Load(1, 1);
    const GraphData g = Curve("PU1", 12);
    ASSERT_EQ(outcome_, CurveOutcome::kShown);
    EXPECT_FLOAT_EQ(g.YValues(52), Head(-0.001f, 0.05f, 45, 100));
    EXPECT_EQ(g.Yaxis.Title, "Pressure before pump PU1 (" + UnitLabels(12) + ")");
}

TEST_F(PumpCurveTest, RelativeSpeedScalesFlowsAndHeads) {
    struct Case {
        float speed;
        int32_t curve;
        int32_t k;
        float x, y;
    };
    const Case cases[] = {
        {0.5f, 14, 1, 50, 10},                                 // P (100, 40)
        {0.5f, 12, 51, 50, 0.25f * Head(-0.001f, 0, 50, 50)},  // QH 0 .. 100 becomes 0 .. 50
        {0, 14, 1, 100, 40},                                   // 0 counts as 1
        {0, 12, 51, 100, Head(-0.001f, 0, 50, 100)},
        {-0.5f, 12, 51, 100, Head(-0.001f, 0, 50, 100)},  // QH: below 0 counts as 1
        {-0.5f, 14, 1, -50, 10},                          // P: used as it is
        {1.2f, 14, 3, 360, 14.4f},
    };
    for (const Case& c : cases) {
        Load(c.speed);
        const GraphData g = Curve("PU1", c.curve);
        SCOPED_TRACE(std::to_string(c.speed) + " curve " + std::to_string(c.curve));
        ASSERT_EQ(outcome_, CurveOutcome::kShown);
        EXPECT_FLOAT_EQ(g.XValues(c.k), c.x);
        EXPECT_FLOAT_EQ(g.YValues(c.k), c.y);
        // The axes hold the whole curve as drawn.
        for (int32_t j = 1; j <= g.PointCount; ++j) {
            EXPECT_LE(g.YValues(j), g.YMax);
            EXPECT_GE(g.YValues(j), g.YMin);
            EXPECT_LE(g.XValues(j), g.XMax);
        }
    }
}

TEST_F(PumpCurveTest, CaptionsCarryTheTimeAndASpeedBelowOne) {
    struct Case {
        float speed;
        std::string tail;
    };
    for (const Case& c : {Case{0.85f, " bij een toerental van 85.0%"}, Case{1, ""}, Case{1.3f, ""}}) {
        Load(c.speed);
        const GraphData g = Curve("PU1", 14);
        EXPECT_EQ(g.Caption, "Pump PU1 curve at 01:00" + c.tail) << c.speed;
        EXPECT_EQ(g.Yaxis.Title, "Pressure before pump PU1 (" + UnitLabels(12) + ")" + c.tail) << c.speed;
    }
    // A hydrant never gets the speed text; its curve comes from the hydrant section.
    Load(0.5f);
    const GraphData h = Curve("H1", 3);
    ASSERT_EQ(outcome_, CurveOutcome::kShown);
    EXPECT_EQ(h.Caption, "Hydrant H1 curve at 01:00");
    ASSERT_EQ(h.PointCount, 2);
    EXPECT_FLOAT_EQ(h.XValues(2), 30);
    EXPECT_FLOAT_EQ(h.YValues(2), 35 * 0.25f);
    // Element 0 of a P curve holds no point.
    EXPECT_EQ(h.XValues(0), 0);
    // A rising curve still gets its minimum below its maximum.
    EXPECT_LT(h.YMin, h.YMax);
}

TEST_F(PumpCurveTest, LibraryRefusalsAndLineErrors) {
    struct Case {
        std::string library;
        int32_t curve;
        std::string message;  // "" for none
    };
    const std::string noData = "No data available in pump file";
    const std::string cannotOpen = "Cannot open pump file.\r\nTINY.PHF";
    const Case cases[] = {
        {"70 P 1\r\n 1 2\r\n[END]\r\n", 7, noData},  // matched as a number: 70 is not 7
        {"7 P 0\r\n[END]\r\n", 7, noData},
        {"7 QH 0\r\n", 7, noData},
        {"8 P 1\r\n 1 2\r\n", 7, noData},  // the end of the file without the curve
        {"; one\r\n\r\n8 P 1\r\n 1 2\r\n3 4\r\n", 7,
         "Error in line 5 of data file TINY.PHF:\r\n3 4"},  // blank and comment lines count
        {"8 P 1\r\n 1 2\r\n[TDATA]\r\n1 2 3\r\n", 7, "Error in line 3 of data file TINY.PHF:\r\n[TDATA]"},
        {"7 P 2\r\n 1 x\r\n 2 3\r\n", 7, cannotOpen},  // a pump row that is no number
        {"7 P 3\r\n 1 2\r\n", 7, cannotOpen},          // rows past the end of the file
        // Numbers no graph shows: told with the file, curve and line, nothing drawn.
        {"; absurd\r\n7 P 2\r\n 1 1E30\r\n 2 3\r\n", 7,
         "Pump curve 7 of PU1 in TINY.PHF cannot be drawn: line 3 holds 1E+30, beyond the 1E+09 a graph "
         "can show."},
        {"7 QH 1\r\n 0 100000 -1000000 0 45\r\n", 7,
         "Pump curve 7 of PU1 in TINY.PHF cannot be drawn: its values reach -4E+12, beyond the 1E+09 a "
         "graph can show."},
    };
    for (const Case& c : cases) {
        Library(c.library);
        Load(1, 1);
        ui_.Clear();
        const GraphData g = Curve("PU1", c.curve);
        SCOPED_TRACE(c.library);
        EXPECT_EQ(outcome_, CurveOutcome::kNotShown);
        EXPECT_EQ(g.PointCount, 0);
        ASSERT_EQ(ui_.messages.size(), 1u);
        EXPECT_EQ(ui_.messages[0].prompt, c.message);
        EXPECT_EQ(ui_.messages[0].style, vbExclamation);
        if (c.message == noData || c.message.find("cannot be drawn") != std::string::npos) {
            EXPECT_TRUE(DialogCancelled);
        }
    }
    // A hydrant row that is no number reads as 0.
    Library("[HYDRANT CURVE]\r\n3 P 2\r\n 1 x\r\n 2 3\r\n[END]\r\n");
    Load(1, 1);
    ui_.Clear();
    const GraphData h = Curve("H1", 3);
    EXPECT_EQ(outcome_, CurveOutcome::kShown);
    EXPECT_EQ(h.YValues(1), 0);
    EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(PumpCurveTest, AMissingLibraryKeepsThePreviousCurveAndAPipeIsNoCurve) {
    Load(1, 1);
    GraphData g = Curve("PU1", 14);
    ASSERT_EQ(g.PointCount, 3);
    std::filesystem::remove(dir_ / "TINY.PHF");
    ui_.Clear();
    EXPECT_EQ(InitPumpCurve2(g, 14), CurveOutcome::kNotShown);
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].prompt, "Cannot open pump file.\r\nTINY.PHF");
    EXPECT_EQ(g.PointCount, 3);
    EXPECT_FLOAT_EQ(g.XValues(3), 300);

    Library(kLibrary);
    ui_.Clear();
    Curve("P1", 12);
    EXPECT_EQ(outcome_, CurveOutcome::kNotACurve);
    EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(PumpCurveTest, TankLevelRangeFromTheTankSection) {
    Library(
        "[PUMP CURVE]\r\n12 P 1\r\n 1 2\r\n[TDATA]\r\n4 10 3\r\n5 100 2\r\n4 20 9\r\n5 200 7.5\r\n[END]\r\n");
    Load(1, 1);
    GraphData g;
    g.XValues.ReDim(1, 3);
    g.YValues.ReDim(1, 3);
    ReadTankLevelRange(g, 5);
    EXPECT_FLOAT_EQ(g.TankLevelMin, 2);
    EXPECT_FLOAT_EQ(g.TankLevelMax, 7.5f);
    ReadTankLevelRange(g, 6);
    EXPECT_FLOAT_EQ(g.TankLevelMin, 1E10f);
    EXPECT_FLOAT_EQ(g.TankLevelMax, -1E10f);
}

// A curve's number in the library is matched as a number, as its reader and the calculation
// read it: written with leading zeros or a point, it is the pump's curve all the same.
TEST_F(PumpCurveTest, ACurveNumberIsMatchedAsANumber) {
    for (const char* written : {"012", "0012", "12.0"}) {
        SCOPED_TRACE(written);
        std::string library = kLibrary;
        library.replace(library.find("12 QH 3"), 2, written);
        Library(library);
        Load(1, 1);
        const GraphData g = Curve("PU1", 12);
        EXPECT_EQ(outcome_, CurveOutcome::kShown);
        EXPECT_EQ(g.PointCount, 153);
        GraphData tank;
        tank.XValues.ReDim(1, 3);
        tank.YValues.ReDim(1, 3);
        Library("[TDATA]\r\n" + std::string(written) + " 10 3\r\n" + written + " 20 9\r\n[END]\r\n");
        ReadTankLevelRange(tank, 12);
        EXPECT_FLOAT_EQ(tank.TankLevelMin, 3);
        EXPECT_FLOAT_EQ(tank.TankLevelMax, 9);
    }
}

}  // namespace
}  // namespace pelmo
