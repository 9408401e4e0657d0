#pragma once
// What makes a pump's or hydrant's curve one no flow balances, though each of its values lies
// within its row: a row whose head, within its flows, goes beyond what a curve may give
// (model/value_limits.h), or a curve whose head at its last flow stands above the one at its
// first (a pump: more flow would ask less of it) or, for a hydrant's loss, below it. The
// curve editor refuses such a curve at OK; the engine refuses the run.
#include <cstdint>
#include <vector>

namespace pelmo {

// A row of a formula curve (H = a Q^2 + b Q + c from qmin to qmax), or a point (qmin, c).
struct CurveShapeRow {
    double qmin = 0, qmax = 0, a = 0, b = 0, c = 0;
};

struct CurveShapeFault {
    enum Kind { kNone, kBeyond, kWrongWay } kind = kNone;
    int32_t row = 0;        // kBeyond: the row (1 ..) whose head goes too far
    double q = 0, h = 0;    // kBeyond: the flow (m3/h) and head (m) furthest from 0
    double q0 = 0, h0 = 0;  // kWrongWay: the curve's first flow and its head
    double q1 = 0, h1 = 0;  // kWrongWay: its last flow and head
};
// `rising` for a hydrant's loss; `most` the largest head in size a curve may give.
CurveShapeFault FindCurveShapeFault(const std::vector<CurveShapeRow>& rows, bool points, bool rising,
                                    double most);

}  // namespace pelmo
