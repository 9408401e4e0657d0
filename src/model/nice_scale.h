#pragma once
// Rounding a value range outward to round numbers with a tick interval that gives an axis
// a handful of ticks. Shared by the graph axes and the automatic class limits of the map
// legends. No windows here.

namespace pelmo {

// Rounds lower and upper outward to whole multiples of a round interval and sets the
// interval; (0, 0) becomes (-1, 1, 1) and a range narrower than 0.01 is first widened by
// half of each bound's magnitude. The upper bound always gains at least part of an interval
// (100 becomes 150 with interval 50). Reversed bounds are rounded as they come. When the
// arithmetic fails (a bound far from zero compared with the width of the range), the bounds
// keep the values passed in and the interval becomes upper - lower.
void NiceScale(double& lower, double& upper, double& interval);

}  // namespace pelmo
