/*
 * Settles an axis before drawing; NiceScale's rounded limits replace the axis's own, so a second
 * call starts from limits already rounded.
 */
#include "graphs/axis_scale.h"

#include <cmath>

#include "model/nice_scale.h"

namespace pelmo {

void AutoScaleAxis(CGraphAxis& axis) {
    double lower = axis.Min, upper = axis.Max, interval = axis.Interval;
    NiceScale(lower, upper, interval);
    axis.Min = lower;
    axis.Max = upper;
    axis.Interval = interval;
}

void SetAxisScale(CGraphAxis& axis) {
    if (axis.AxisType == 0) {
        axis.Min = 0;
        axis.Max = 1000;
        axis.Interval = 0;
    } else if (axis.AutomaticScale) {
        AutoScaleAxis(axis);
    }
}

float RoundedInterval(float minimum, float maximum) {
    const float r = std::fabs(maximum - minimum);
    if (!(r > 0) || !std::isfinite(r)) return 0;
    float i = float(std::pow(10.0, std::floor(std::log(double(r)) / 2.302585)));
    // For 0 .. 35 the power of ten is 10 and a fifth of the width is 7, so 10 is halved to 5.
    if (float(r * 0.2f) < i) i = i * 0.5f;
    return i;
}

}  // namespace pelmo
