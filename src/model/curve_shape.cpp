#include "model/curve_shape.h"

#include <cmath>

namespace pelmo {

CurveShapeFault FindCurveShapeFault(const std::vector<CurveShapeRow>& rows, bool points, bool rising,
                                    double most) {
    CurveShapeFault fault;
    if (rows.empty()) return fault;
    auto value = [&](const CurveShapeRow& r, double q) { return points ? r.c : (r.a * q + r.b) * q + r.c; };
    for (size_t i = 0; i < rows.size(); ++i) {
        const CurveShapeRow& r = rows[i];
        // A row's head within its flows lies between those at its ends and, for a parabola
        // that turns between them, its vertex: the one furthest from 0 (one that is no
        // number first).
        double q = r.qmin, h = value(r, q);
        auto take = [&](double at) {
            const double v = value(r, at);
            if (!(std::fabs(v) <= std::fabs(h))) q = at, h = v;
        };
        if (!points) {
            take(r.qmax);
            const double vertex = r.a != 0 ? -r.b / (2 * r.a) : r.qmin;
            if (vertex > r.qmin && vertex < r.qmax) take(vertex);
        }
        if (!(std::fabs(h) <= most)) {
            fault.kind = CurveShapeFault::kBeyond;
            fault.row = int32_t(i + 1);
            fault.q = q, fault.h = h;
            return fault;
        }
    }
    const CurveShapeRow &first = rows.front(), &last = rows.back();
    fault.q0 = first.qmin, fault.h0 = value(first, first.qmin);
    fault.q1 = points ? last.qmin : last.qmax, fault.h1 = value(last, fault.q1);
    if (rising ? fault.h1 < fault.h0 : fault.h1 > fault.h0) fault.kind = CurveShapeFault::kWrongWay;
    return fault;
}

}  // namespace pelmo
