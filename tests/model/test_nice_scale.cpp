#include <gtest/gtest.h>

#include <cmath>

#include "model/nice_scale.h"

namespace pelmo {
namespace {

TEST(NiceScaleTest, RoundsRangesOutward) {
    struct Case {
        double lower, upper;
        double newLower, newUpper, interval;
    } cases[] = {
        {0, 0, -1, 1, 1},
        {5, 5, 2, 8, 1},  // first widened to 2.5 .. 7.5
        {0, 37.3, 0, 40, 5},
        {-3.2, 12.7, -5, 15, 5},
        {0, 100, 0, 150, 50},  // an upper bound on a multiple still gains one interval
        {0, 1000, 0, 1500, 500},
        {-40, -2, -40, 0, 5},
        {12, 3, 12, 4, 1},  // reversed bounds are rounded as they come
        // A power of ten below 1 gives an exponent one lower: interval 0.01, 11 ticks, doubled.
        {0, 0.1, 0, 0.11, 0.02},
        {1e10, 1e10 + 1, 1e10, 1e10 + 1, 1},  // failure path: the 32-bit conversion fails
        {0, 23, 0, 25, 5},
        {0, 2, 0, 2.5, 0.5},
    };
    for (const Case& c : cases) {
        double lo = c.lower, hi = c.upper, iv = -99;
        NiceScale(lo, hi, iv);
        SCOPED_TRACE(std::to_string(c.lower) + " .. " + std::to_string(c.upper));
        EXPECT_NEAR(lo, c.newLower, 1e-9 * std::max(1.0, std::fabs(c.newLower)));
        EXPECT_NEAR(hi, c.newUpper, 1e-9 * std::max(1.0, std::fabs(c.newUpper)));
        EXPECT_NEAR(iv, c.interval, 1e-12);
    }
}

TEST(NiceScaleTest, NotANumberRestoresTheRange) {
    double lo = std::nan(""), hi = 4, iv = 0;
    NiceScale(lo, hi, iv);
    EXPECT_TRUE(std::isnan(lo));
    EXPECT_EQ(hi, 4);
}

}  // namespace
}  // namespace pelmo
