// A pump's or hydrant's curve no flow balances, though its values lie within their rows: a
// table of curves at the edges of the shape test.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "model/curve_shape.h"
#include "model/growth.h"

namespace pelmo::test {
namespace {

TEST(CurveShape, CurvesNoFlowBalancesAreFoundAtTheirRow) {
    using R = CurveShapeRow;
    using K = CurveShapeFault::Kind;
    constexpr double kMost = 1e6;
    // What is expected: the kind, and for kBeyond the row and where its head goes furthest.
    struct Expect {
        K kind = K::kNone;
        int32_t row = 0;
        double q = 0, h = 0;
    };
    const Expect none, wrongWay{K::kWrongWay};
    struct Case {
        const char* what;
        std::vector<R> rows;
        bool points, rising;
        Expect expect;
    };
    const Case cases[] = {
        {"the sample's river pump", {{0, 150, -0.002, 0, 60}}, false, false, none},
        {"a flat pump: a fixed head", {{0, 150, 0, 0, 60}}, false, false, none},
        {"a pump rising at first, falling overall", {{0, 100, -0.01, 0.5, 50}}, false, false, none},
        {"a = 1E6", {{0, 150, 1e6, 0, 60}}, false, false, {K::kBeyond, 1, 150, 2.25e10 + 60}},
        // The parabola's top between its ends at the limit, and just beyond it.
        {"a vertex at the limit", {{0, 2000, -1, 2000, 0}, {2000, 3000, 0, -1, 2000}}, false, false, none},
        {"a vertex just beyond", {{0, 2000, -1, 2000, 1}}, false, false, {K::kBeyond, 1, 1000, 1e6 + 1}},
        {"the second row beyond",
         {{0, 10, 0, -1, 100}, {10, 20, 0, -1e5, 3e6}},
         false,
         false,
         {K::kBeyond, 2, 10, 2e6}},
        {"a = 1", {{0, 150, 1, 0, 60}}, false, false, wrongWay},
        {"points rising", {{0, 0, 0, 0, 60}, {100, 0, 0, 0, 70}}, true, false, wrongWay},
        {"a hydrant's rising loss", {{0, 0, 0, 0, 0}, {100, 0, 0, 0, 5}}, true, true, none},
        {"a hydrant's falling loss", {{0, 100, 0, -0.1, 20}}, false, true, wrongWay},
        {"a head that is no number", {{0, 150, NAN, 0, 60}}, false, false, {K::kBeyond, 1, 150, NAN}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CurveShapeFault f = FindCurveShapeFault(c.rows, c.points, c.rising, kMost);
        EXPECT_EQ(f.kind, c.expect.kind);
        if (c.expect.kind != K::kBeyond) continue;
        EXPECT_EQ(f.row, c.expect.row);
        EXPECT_DOUBLE_EQ(f.q, c.expect.q);
        if (std::isnan(c.expect.h))
            EXPECT_TRUE(std::isnan(f.h));
        else
            EXPECT_DOUBLE_EQ(f.h, c.expect.h);
    }
}

// A growth compounded as the calculation does: each percentage from its year up to the next
// pattern year, the last up to the year asked; years of 0 take no part; 1 before the first.
TEST(CurveShape, GrowthIsCompoundedFromEachYearToTheNext) {
    struct Case {
        std::vector<std::pair<int, double>> pairs;
        int year;
        double factor;
    };
    const Case cases[] = {
        {{{2000, 2}}, 2000, 1.0},
        {{{2000, 2}}, 1990, 1.0},
        {{{2000, 2}}, 2010, std::pow(1.02, 10)},
        {{{2010, 3}, {0, 50}, {2000, 2}}, 2015, std::pow(1.02, 10) * std::pow(1.03, 5)},
        {{{1900, 25}}, 2026, std::pow(1.25, 126)},
        {{{1900, -100}}, 1901, 0.0},
        {{}, 2026, 1.0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(CompoundedGrowth(c.pairs, c.year), c.factor) << c.year;
}

}  // namespace
}  // namespace pelmo::test
