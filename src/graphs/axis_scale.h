#pragma once
// Preparing a graph axis for drawing: its bounds rounded outward to a readable scale when it
// scales itself, the fixed range of an axis without a scale of its own, and the tick
// interval the options dialog gives a range typed without one.
#include "model/graph_series.h"

namespace pelmo {

// Rounds Min and Max of the axis outward with NiceScale and sets its Interval.
void AutoScaleAxis(CGraphAxis& axis);
// Before an axis is drawn: an axis of AxisType 0 becomes 0 .. 1000 without ticks; any
// other axis with AutomaticScale is rounded by AutoScaleAxis; a fixed axis stays as set.
void SetAxisScale(CGraphAxis& axis);
// The tick interval for a range typed without one: the power of ten at or below the width
// (the rounded divisor 2.302585 standing in for ln 10), halved when that gives fewer than five
// ticks. 0 .. 35 gives 5, 0 .. 100 gives 50, -5 .. 5 gives 5, 10 .. 10.5 gives 0.1. A range
// of no width gives 0.
float RoundedInterval(float minimum, float maximum);

}  // namespace pelmo
