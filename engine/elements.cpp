#include "engine/elements.h"

#include <algorithm>
#include <cmath>

namespace qorsim {

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kLn10 = 2.302585092994046;

// Turbulent friction factor by Colebrook-White (iterated on x = 1/sqrt(f)) or Swamee-Jain,
// with df/dRe.
void TurbulentFactor(Formula formula, double re, double rr, double* f, double* dfdre) {
    const double a = rr / 3.7;
    if (formula == Formula::kSwameeJain) {
        const double b = 5.74 / std::pow(re, 0.9);
        const double l = std::log10(a + b);
        *f = 0.25 / (l * l);
        // df/dRe = -0.5 / l^3 * dl/dRe, dl/dRe = (-0.9 b / Re) / ((a + b) ln10)
        const double dl = (-0.9 * b / re) / ((a + b) * kLn10);
        *dfdre = -0.5 / (l * l * l) * dl;
        return;
    }
    // Start from Swamee-Jain and refine with the fixed point of Colebrook-White.
    double x = -2.0 * std::log10(a + 5.74 / std::pow(re, 0.9));
    for (int it = 0; it < 50; ++it) {
        double nx = -2.0 * std::log10(a + 2.51 * x / re);
        if (std::fabs(nx - x) < 1e-12 * std::fabs(nx)) {
            x = nx;
            break;
        }
        x = nx;
    }
    *f = 1.0 / (x * x);
    // Implicit derivative: x = -c ln(u) with u = a + b x, b = 2.51/Re, c = 2/ln10.
    const double b = 2.51 / re, u = a + b * x, c = 2.0 / kLn10;
    const double dxdre = c * x * b / (u * re) / (1.0 + c * b / u);
    *dfdre = -2.0 / (x * x * x) * dxdre;
}
}  // namespace

void FrictionFactor(Formula formula, double re, double rr, double* f, double* dfdre) {
    if (re < 2000.0) {
        if (re < 1e-9) re = 1e-9;
        *f = 64.0 / re;
        *dfdre = -64.0 / (re * re);
        return;
    }
    if (re > 4000.0) {
        TurbulentFactor(formula, re, rr, f, dfdre);
        return;
    }
    // Hermite cubic between the laminar value at 2000 and the turbulent one at 4000.
    double f1 = 64.0 / 2000.0, d1 = -64.0 / (2000.0 * 2000.0), f2, d2;
    TurbulentFactor(formula, 4000.0, rr, &f2, &d2);
    const double h = 2000.0, t = (re - 2000.0) / h;
    const double t2 = t * t, t3 = t2 * t;
    const double h00 = 2 * t3 - 3 * t2 + 1, h10 = t3 - 2 * t2 + t, h01 = -2 * t3 + 3 * t2, h11 = t3 - t2;
    *f = h00 * f1 + h10 * h * d1 + h01 * f2 + h11 * h * d2;
    const double dh00 = 6 * t2 - 6 * t, dh10 = 3 * t2 - 4 * t + 1, dh01 = -6 * t2 + 6 * t,
                 dh11 = 3 * t2 - 2 * t;
    *dfdre = (dh00 * f1 + dh10 * h * d1 + dh01 * f2 + dh11 * h * d2) / h;
}

PipeFriction MakeFriction(Formula formula, double length, double d, double roughness, double viscosity) {
    PipeFriction p;
    p.formula = formula;
    p.length = length;
    p.diameter = d;
    p.roughness = roughness;
    p.viscosity = viscosity > 0 ? viscosity : 1.31e-6;
    if (formula == Formula::kHazenWilliams)
        p.hw_r = 10.667 * length / (std::pow(roughness, 1.852) * std::pow(d, 4.871));
    else if (formula == Formula::kChezyManning)
        p.hw_r = 10.294 * roughness * roughness * length / std::pow(d, 16.0 / 3.0);
    return p;
}

LossSlope PipeFriction::Eval(double q) const {
    const double aq = std::fabs(q), s = q < 0 ? -1.0 : 1.0;
    LossSlope r;
    if (formula == Formula::kHazenWilliams) {
        // exp(log) costs a third of pow with a fixed exponent, well within the accuracy
        // the iteration needs.
        double t = aq > 0 ? hw_r * std::exp(0.852 * std::log(aq)) : 0.0;
        r.h = s * t * aq;
        r.g = 1.852 * t;
        return r;
    }
    if (formula == Formula::kChezyManning) {
        r.h = hw_r * q * aq;
        r.g = 2.0 * hw_r * aq;
        return r;
    }
    // Darcy-Weisbach: h = f(Re) 8 L Q|Q| / (g pi2 D5), Re = 4|Q| / (pi D nu).
    const double d = diameter;
    const double kre = 4.0 / (kPi * d * viscosity);
    const double re = kre * aq;
    const double rf = 8.0 * length / (kGravity * kPi * kPi * std::pow(d, 5));
    if (re < 2000.0) {
        // Laminar: linear in Q (f = 64/Re), finite slope at zero flow.
        const double rl = rf * 64.0 / kre;
        r.h = rl * q;
        r.g = rl;
        return r;
    }
    double f, df;
    FrictionFactor(formula, re, roughness / 1000.0 / d, &f, &df);
    r.h = s * rf * f * aq * aq;
    r.g = rf * aq * (2.0 * f + re * df);
    if (r.g <= 0) r.g = rf * aq * f;
    return r;
}

double PipeFriction::LaminarSlope() const {
    if (diameter <= 0) return 0;
    return 128.0 * viscosity * length / (kGravity * kPi * std::pow(diameter, 4));
}

double LocalLossCoefficient(double k, double d) {
    if (k <= 0 || d <= 0) return 0;
    return k * 8.0 / (kGravity * kPi * kPi * std::pow(d, 4));
}

CurveValue EvalCurve(const Curve& curve, double q_si) {
    CurveValue v;
    if (curve.rows.empty()) return v;
    const double q = q_si * kSecondsPerHour;  // rows are in m3/h
    if (curve.points) {
        const auto& r = curve.rows;
        size_t i = 1;
        while (i + 1 < r.size() && q > r[i].qmin) ++i;
        const double q1 = r[i - 1].qmin, h1 = r[i - 1].c, q2 = r[i].qmin, h2 = r[i].c;
        const double slope = q2 != q1 ? (h2 - h1) / (q2 - q1) : 0.0;
        v.h = h1 + slope * (q - q1);
        v.dh = slope * kSecondsPerHour;
        v.outside = q < r.front().qmin - 1e-9 || q > r.back().qmin + 1e-9;
        return v;
    }
    size_t i = 0;
    while (i + 1 < curve.rows.size() && q > curve.rows[i].qmax) ++i;
    const CurveRow& r = curve.rows[i];
    v.h = (r.a * q + r.b) * q + r.c;
    v.dh = (2.0 * r.a * q + r.b) * kSecondsPerHour;
    v.outside = q < curve.rows.front().qmin - 1e-9 || q > curve.rows.back().qmax + 1e-9;
    return v;
}

double CurveMaxFlow(const Curve& curve) {
    if (curve.rows.empty()) return 0;
    return (curve.points ? curve.rows.back().qmin : curve.rows.back().qmax) / kSecondsPerHour;
}

void NeighbourPieces(const Curve& curve, double q_si, double* lo, double* hi) {
    *lo = -HUGE_VAL;
    *hi = HUGE_VAL;
    // Where the pieces meet (m3/h): each row's end, or each point but the first and last;
    // piece p holds the flows above join p-1 up to join p, as EvalCurve picks them.
    const auto& r = curve.rows;
    const size_t joins = curve.points ? (r.size() > 2 ? r.size() - 2 : 0) : (r.empty() ? 0 : r.size() - 1);
    auto join = [&](size_t k) { return curve.points ? r[k + 1].qmin : r[k].qmax; };
    const double q = q_si * kSecondsPerHour;
    size_t p = 0;
    while (p < joins && q > join(p)) ++p;
    if (p + 1 < joins) *hi = join(p + 1) / kSecondsPerHour;
    // A hair inside the piece below: its start itself belongs to the piece before it.
    if (p >= 2) *lo = (join(p - 2) + 1e-6 * (join(p - 1) - join(p - 2))) / kSecondsPerHour;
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
