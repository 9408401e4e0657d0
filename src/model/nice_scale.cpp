#include "model/nice_scale.h"

#include <cmath>
#include <cstdint>
#include <optional>

namespace pelmo {
namespace {

// A whole value as a 32-bit integer, or nothing when it does not fit.
std::optional<int32_t> ToLong(double whole) {
    if (!(whole >= -2147483648.0 && whole <= 2147483647.0)) return std::nullopt;
    return int32_t(whole);
}

}  // namespace

void NiceScale(double& lower, double& upper, double& interval) {
    const double lowerIn = lower, upperIn = upper;
    auto fail = [&] {
        lower = lowerIn;
        upper = upperIn;
        interval = upperIn - lowerIn;
    };
    double r = std::fabs(upper - lower);
    if (r == 0 && lower == 0) {
        lower = -1;
        upper = 1;
        interval = 1;
        return;
    }
    double lo = lower, hi = upper;
    if (r < 0.01) {
        lo = lo - std::fabs(lo) * 0.5;
        hi = hi + std::fabs(hi) * 0.5;
        r = std::fabs(hi - lo);
    }
    // The divisor is the rounded constant, not ln 10 itself: an exact power of ten below 1
    // gives an exponent one lower.
    double step = std::pow(10.0, std::floor(std::log(r) / 2.302585));
    if (!std::isfinite(step) || step == 0) return fail();
    if (r / 5 < step) step = step / 2;
    std::optional<int32_t> top = ToLong(std::floor(hi / step));
    std::optional<int32_t> bottom = ToLong(std::floor(lo / step));
    if (!top || !bottom || *top == INT32_MAX) return fail();
    hi = double(*top + 1) * step;
    lo = double(*bottom) * step;
    if (lo == hi) hi = lo + step;
    if (std::fabs(lo - hi) / step > 10) step = step * 2;
    lower = lo;
    upper = hi;
    interval = step;
}

}  // namespace pelmo
