#include "engine/elements.h"

#include <algorithm>
#include <cmath>

#include "engine/report.h"
#include "model/curve_shape.h"
#include "model/value_limits.h"

namespace qorsim {

namespace {
constexpr double kPi = 3.14159265358979323846;
using darcy::kLn10;
using darcy::kSwamee;
using darcy::SwameeJainOf;
// Colebrook-White on x = 1/sqrt(f): x = -kColebrook ln(a + 2.51 x / Re).
constexpr double kColebrook = 2.0 / kLn10;
// Newton's steps on x stop at a step this small relative to x: what is left is of the
// order of its square.
constexpr double kNewtonStep = 1e-7;

// 5.74 / Re^0.9: the power by exp and log, a third of the work of pow, to the same digits.
inline double SwameeJainB(double re) {
    return 5.74 * std::exp(-0.9 * std::log(re));
}
inline void SwameeJain(double re, double a, double* f, double* ref) {
    SwameeJainOf(SwameeJainB(re), a, f, ref);
}

// 1/sqrt(f) by Swamee-Jain, the start of Colebrook-White.
inline double SwameeJainRoot(double re, double a) {
    return -kColebrook * std::log(a + SwameeJainB(re));
}

// Colebrook-White's factor f and Re df/dRe from a start *x near 1/sqrt(f) (Swamee-Jain's,
// or the solution of a flow nearby); *x becomes the solution. Newton's method on
// F(x) = x + c ln(a + b x), b = 2.51/Re, which rises and is concave: from a start within a
// few per cent, three or four steps.
void Colebrook(double re, double a, double* xio, double* f, double* ref) {
    const double b = 2.51 / re;
    double x = *xio;
    bool done = false;
    for (int it = 0; it < 50 && !done; ++it) {
        const double u = a + b * x;
        if (!(u > 0) || !(x > 0)) break;  // a start far off: the fixed point below instead
        const double dx = (x + kColebrook * std::log(u)) / (1.0 + kColebrook * b / u);
        x -= dx;
        done = std::fabs(dx) <= kNewtonStep * std::fabs(x);
    }
    if (!done || !(x > 0)) {
        x = SwameeJainRoot(re, a);
        for (int it = 0; it < 100; ++it) {
            const double nx = -kColebrook * std::log(a + b * x);
            const bool still = std::fabs(nx - x) < 1e-12 * std::fabs(nx);
            x = nx;
            if (still) break;
        }
    }
    *xio = x;
    *f = 1.0 / (x * x);
    // Implicit derivative: x = -c ln(u), u = a + b x, so Re dx/dRe = (c b / u) x / (1 + c b / u).
    const double cbu = kColebrook * b / (a + b * x);
    *ref = -2.0 / (x * x * x) * (cbu * x / (1.0 + cbu));
}

// The turbulent factor and Re df/dRe; *x as Colebrook's start (0: none).
inline void TurbulentFactor(Formula formula, double re, double a, double* x, double* f, double* ref) {
    if (formula == Formula::kSwameeJain) return SwameeJain(re, a, f, ref);
    if (!(*x > 0)) *x = SwameeJainRoot(re, a);
    Colebrook(re, a, x, f, ref);
}

// The turbulent factor's 1/sqrt(f) at Re 4000, where the transition ends.
double RootAt4000(Formula formula, double a) {
    double x = 0, f, ref;
    TurbulentFactor(formula, 4000.0, a, &x, &f, &ref);
    return 1.0 / std::sqrt(f);
}

// 5.74 / Re^0.9 at Re 4000, where the transition ends.
const double kSwameeB4000 = SwameeJainB(4000.0);
// Between Re 2000 and 4000, a Hermite cubic that matches the laminar value and slope at 2000
// and the turbulent ones at 4000, given there by x4 = 1/sqrt(f): in powers of
// t = (Re - 2000) / 2000, with the end slopes per unit of t. Its two highest coefficients
// depend on the pipe alone (TransitionCubic), the others on nothing.
using darcy::kF2000;
void TransitionCubic(Formula formula, double a, double x4, double* c2, double* c3) {
    const double f2 = 1.0 / (x4 * x4);
    double ref2;  // Re df/dRe at 4000
    if (formula == Formula::kSwameeJain) {
        // ln(a + b) = -x4 sqrt(kSwamee) = -x4 ln(10) / 2.
        ref2 = -1.8 * f2 * kSwameeB4000 / (0.5 * kLn10 * x4 * (a + kSwameeB4000));
    } else {
        const double b = 2.51 / 4000.0, cbu = kColebrook * b / (a + b * x4);
        ref2 = -2.0 / (x4 * x4 * x4) * (cbu * x4 / (1.0 + cbu));
    }
    constexpr double f1 = kF2000, s1 = -kF2000;
    const double s2 = 0.5 * ref2;
    *c2 = 3 * (f2 - f1) - 2 * s1 - s2;
    *c3 = 2 * (f1 - f2) + s1 + s2;
}
using darcy::TransitionAt;
}  // namespace

// KEEP-UNUSED: the friction tests check each formula's factor by it, apart from a pipe.
void FrictionFactor(Formula formula, double re, double rr, double* f, double* dfdre) {
    if (re < 2000.0) {
        if (re < 1e-9) re = 1e-9;
        *f = 64.0 / re;
        *dfdre = -64.0 / (re * re);
        return;
    }
    double x = 0, ref;
    if (re > 4000.0)
        TurbulentFactor(formula, re, rr / 3.7, &x, f, &ref);
    else {
        double c2, c3;
        TransitionCubic(formula, rr / 3.7, RootAt4000(formula, rr / 3.7), &c2, &c3);
        TransitionAt(re, c2, c3, f, &ref);
    }
    *dfdre = ref / re;
}

PipeFriction MakeFriction(Formula formula, double length, double d, double roughness, double viscosity) {
    PipeFriction p;
    p.formula = formula;
    const double nu = viscosity > 0 ? viscosity : 1.31e-6;
    p.laminar_slope = d > 0 ? 128.0 * nu * length / (kGravity * kPi * std::pow(d, 4)) : 0.0;
    if (formula == Formula::kHazenWilliams) {
        p.hw_r = 10.667 * length / (std::pow(roughness, 1.852) * std::pow(d, 4.871));
    } else if (formula == Formula::kChezyManning) {
        p.hw_r = 10.294 * roughness * roughness * length / std::pow(d, 16.0 / 3.0);
    } else {
        // h = f(Re) 8 L Q|Q| / (g pi2 D5), Re = 4|Q| / (pi D nu).
        p.hw_r = 8.0 * length / (kGravity * kPi * kPi * std::pow(d, 5));
        p.re_per_q = 4.0 / (kPi * d * nu);
        p.rough37 = roughness / 1000.0 / d / 3.7;
        p.x4000 = RootAt4000(formula, p.rough37);
    }
    return p;
}

LossSlope PipeFriction::Eval(double q) const {
    if (formula == Formula::kHazenWilliams) {
        const double aq = std::fabs(q);
        // exp(log) costs a third of pow with a fixed exponent, well within the accuracy
        // the iteration needs.
        const double t = aq > 0 ? hw_r * std::exp(0.852 * std::log(aq)) : 0.0;
        return {std::copysign(t, q) * aq, 1.852 * t};
    }
    if (formula == Formula::kChezyManning) {
        const double aq = std::fabs(q);
        return {hw_r * q * aq, 2.0 * hw_r * aq};
    }
    double inv_aq = 0, x = 0;
    return EvalDarcy(q, &inv_aq, &x);
}

LossSlope PipeFriction::EvalDarcy(double q, double* inv_aq_ref, double* v_ref) const {
    const double aq = std::fabs(q), re = re_per_q * aq;
    // Laminar: linear in Q (f = 64/Re), the slope finite at no flow.
    if (re < 2000.0) return {laminar_slope * q, laminar_slope};
    double f, ref;
    const double e = aq * *inv_aq_ref - 1.0;
    if (re <= 4000.0) {
        // The cubic's own coefficients are remembered in place of the turbulent values, its
        // highest (below 0) where 1/|Q| was: a turbulent flow then finds no value near it.
        double c2 = *v_ref, c3 = *inv_aq_ref;
        if (!(c3 < 0)) {
            TransitionCubic(formula, rough37, x4000, &c2, &c3);
            if (c3 < 0) *inv_aq_ref = c3, *v_ref = c2;
        }
        TransitionAt(re, c2, c3, &f, &ref);
    } else if (formula == Formula::kSwameeJain) {
        double b;
        if (std::fabs(e) <= 0.05) {
            // (1 + e)^-0.9 by its binomial series; the first term left out stays below 1e-13
            // up to 5 %.
            b = *v_ref * BinomialSeries(kSj, e);
        } else {
            // Within a few times the remembered flow (none is remembered at 0, nor where the
            // cubic's coefficients stand: below 0), from it; then remembered anew.
            const double x = e + 1.0;
            b = x >= 1 / kWidePowerRange && x <= kWidePowerRange ? *v_ref * WidePower(kSj, x)
                                                                 : SwameeJainB(re);
            *inv_aq_ref = 1.0 / aq;
            *v_ref = b;
        }
        SwameeJainOf(b, rough37, &f, &ref);
    } else {
        // Colebrook-White from the last solution when the flow moved by at most 10 %.
        double x = std::fabs(e) <= 0.1 ? *v_ref : SwameeJainRoot(re, rough37);
        Colebrook(re, rough37, &x, &f, &ref);
        *inv_aq_ref = 1.0 / aq;
        *v_ref = x;
    }
    return darcy::Loss(hw_r, q, aq, f, ref);
}

double LocalLossCoefficient(double k, double d) {
    if (k <= 0 || d <= 0) return 0;
    return k * 8.0 / (kGravity * kPi * kPi * std::pow(d, 4));
}

CurveValue EvalCurve(const Curve& curve, double q_si) {
    CurveValue v;
    if (curve.rows.empty()) return v;
    const double q = q_si * kSecondsPerHour;  // rows are in m3/h
    const size_t piece = CurvePiece(curve, q_si);
    if (curve.points) {
        const auto& r = curve.rows;
        const size_t i = piece + 1;
        const double q1 = r[i - 1].qmin, h1 = r[i - 1].c, q2 = r[i].qmin, h2 = r[i].c;
        const double slope = q2 != q1 ? (h2 - h1) / (q2 - q1) : 0.0;
        v.h = h1 + slope * (q - q1);
        v.dh = slope * kSecondsPerHour;
        v.outside = q < r.front().qmin - 1e-9 || q > r.back().qmin + 1e-9;
        return v;
    }
    const CurveRow& r = curve.rows[piece];
    v.h = (r.a * q + r.b) * q + r.c;
    v.dh = (2.0 * r.a * q + r.b) * kSecondsPerHour;
    v.outside = q < curve.rows.front().qmin - 1e-9 || q > curve.rows.back().qmax + 1e-9;
    return v;
}

double CurveMaxFlow(const Curve& curve) {
    if (curve.rows.empty()) return 0;
    return (curve.points ? curve.rows.back().qmin : curve.rows.back().qmax) / kSecondsPerHour;
}

size_t CurvePiece(const Curve& curve, double q_si) {
    // The first piece that does not end below q, whatever the order of the rows.
    const double q = q_si * kSecondsPerHour;
    const size_t pieces = CurvePieces(curve);
    size_t i = 0;
    while (i + 1 < pieces && q > PieceEnd(curve, i)) ++i;
    return i;
}

double PieceEnd(const Curve& curve, size_t i) {
    return curve.points ? curve.rows[i + 1].qmin : curve.rows[i].qmax;
}

double PieceSlope(const Curve& curve, size_t i, double q) {
    const auto& r = curve.rows;
    if (!curve.points) return 2.0 * r[i].a * q + r[i].b;
    return r[i + 1].qmin != r[i].qmin ? (r[i + 1].c - r[i].c) / (r[i + 1].qmin - r[i].qmin) : 0.0;
}

std::string CurveShapeFault(const Curve& curve, bool pump, double most) {
    std::vector<pelmo::CurveShapeRow> rows;
    for (const CurveRow& r : curve.rows) rows.push_back({r.qmin, r.qmax, r.a, r.b, r.c});
    const pelmo::CurveShapeFault f = pelmo::FindCurveShapeFault(rows, curve.points, !pump, most);
    auto flow = [](double q) { return NumberText(q) + " m3/h"; };
    if (f.kind == pelmo::CurveShapeFault::kBeyond)
        return ", " + std::string(curve.points ? "point " : "row ") + std::to_string(f.row) + ": its " +
               (pump ? "head" : "loss") + " reaches " + NumberText(f.h) + " m at " + flow(f.q) +
               ", beyond what a curve may give (" +
               pelmo::CrossedLimitWords(pelmo::ValueField::kCurveValue, f.h) + " m)";
    if (f.kind == pelmo::CurveShapeFault::kWrongWay)
        return ": its " + std::string(pump ? "head rises" : "loss falls") + " from " + NumberText(f.h0) +
               " m at " + flow(f.q0) + " to " + NumberText(f.h1) + " m at " + flow(f.q1) +
               (pump ? ": a pump's head falls as it delivers more"
                     : ": a hydrant loses more head as it passes more");
    return "";
}

double TankGeometry::Volume(double level) const {
    if (type == 2) return min_volume + area * (level - min_level);
    if (type == 3 && vh.size() >= 2) {
        size_t i = 1;
        while (i + 1 < vh.size() && level > vh[i].second) ++i;
        const auto [v1, h1] = vh[i - 1];
        const auto [v2, h2] = vh[i];
        return h2 != h1 ? v1 + (v2 - v1) * (level - h1) / (h2 - h1) : v1;
    }
    return 0;
}

double TankGeometry::Level(double volume) const {
    if (type == 2) return area > 0 ? min_level + (volume - min_volume) / area : min_level;
    if (type == 3 && vh.size() >= 2) {
        size_t i = 1;
        while (i + 1 < vh.size() && volume > vh[i].first) ++i;
        const auto [v1, h1] = vh[i - 1];
        const auto [v2, h2] = vh[i];
        return v2 != v1 ? h1 + (h2 - h1) * (volume - v1) / (v2 - v1) : h1;
    }
    return min_level;
}

}  // namespace qorsim
