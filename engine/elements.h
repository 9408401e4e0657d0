#pragma once
// Head-loss laws of the link kinds, curve evaluation and tank geometry. Everything here
// works in SI: flow in m3/s, heads and lengths in m, diameters in m.
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/network.h"

namespace qorsim {

inline constexpr double kGravity = 9.81;
inline constexpr double kSecondsPerHour = 3600.0;

// Head loss h(Q) and its slope dh/dQ (> 0 for a resistance).
struct LossSlope {
    double h = 0, g = 0;
};

// The ten first binomial coefficients of (1 + e)^a: c[i] multiplies e^i.
constexpr std::array<double, 10> BinomialCoefficients(double a) {
    std::array<double, 10> c{};
    c[0] = 1.0;
    for (size_t i = 1; i < c.size(); ++i) c[i] = c[i - 1] * (a - double(i - 1)) / double(i);
    return c;
}
// Of (1 + e)^0.852 for Hazen-Williams, and of (1 + e)^-0.9 for Swamee-Jain's 5.74 / Re^0.9.
inline constexpr auto kHw = BinomialCoefficients(0.852);
inline constexpr auto kSj = BinomialCoefficients(-0.9);

// (1 + e)^a from its ten first binomial coefficients c (kHw, kSj). In pairs, then by e^2, e^4
// and e^8 (Estrin's scheme): a chain of four steps, not nine, ahead of a link's division.
inline double BinomialSeries(const std::array<double, 10>& c, double e) {
    const double e2 = e * e, e4 = e2 * e2, e8 = e4 * e4;
    const double a0 = c[0] + c[1] * e, a1 = c[2] + c[3] * e, a2 = c[4] + c[5] * e, a3 = c[6] + c[7] * e,
                 a4 = c[8] + c[9] * e;
    return ((a0 + a1 * e2) + (a2 + a3 * e2) * e4) + a4 * e8;
}
// The flows a remembered power reaches by WidePower: within this factor either way.
inline constexpr double kWidePowerRange = 3.0;
// x^a for x within kWidePowerRange of 1 either way, from the series of the binomial
// coefficients c of a: x^(1/32) by five square roots lies within 3.5 % of 1, where the series
// leaves below 1e-15, and five squarings give the power back; relative error below 1e-13
// (the roots' and squarings' roundings, 32 times over). A tenth of exp and log together.
inline double WidePower(const std::array<double, 10>& c, double x) {
    const double r = std::sqrt(std::sqrt(std::sqrt(std::sqrt(std::sqrt(x)))));
    double p = BinomialSeries(c, r - 1.0);
    for (int i = 0; i < 5; ++i) p *= p;
    return p;
}

// The natural logarithm of a finite x above the least normal number, within an ulp (others
// go to std::log): x = 2^k m with m between sqrt(1/2) and sqrt(2), ln m = 2 atanh(s) with
// s = (m - 1) / (m + 1), |s| < 0.172, from the odd series of atanh in s^2 (the minimax
// coefficients of the classic freely distributed libm's log). In line, without the library's
// call and its checks: a friction factor takes one in every trial.
inline double NaturalLog(double x) {
    if (!(x >= 0x1p-1022 && x <= 0x1.fffffffffffffp1023)) return std::log(x);
    constexpr double kLg1 = 6.666666666666735130e-01, kLg2 = 3.999999999940941908e-01,
                     kLg3 = 2.857142874366239149e-01, kLg4 = 2.222219843214978396e-01,
                     kLg5 = 1.818357216161805012e-01, kLg6 = 1.531383769920937332e-01,
                     kLg7 = 1.479819860511658591e-01;
    constexpr double kLn2Hi = 6.93147180369123816490e-01, kLn2Lo = 1.90821492927058770002e-10;
    // The bits of sqrt(1/2): below them the exponent counts one less.
    constexpr uint64_t kRootHalf = 0x3fe6a09e667f3bcdULL;
    const uint64_t bits = std::bit_cast<uint64_t>(x);
    const int64_t k = int64_t(bits - kRootHalf) >> 52;
    const double m = std::bit_cast<double>(bits - (uint64_t(k) << 52));
    const double f = m - 1.0, s = f / (2.0 + f), z = s * s, w = z * z;
    const double t1 = w * (kLg2 + w * (kLg4 + w * kLg6)),
                 t2 = z * (kLg1 + w * (kLg3 + w * (kLg5 + w * kLg7)));
    const double hfsq = 0.5 * f * f, dk = double(k);
    return dk * kLn2Hi - ((hfsq - (s * (hfsq + t1 + t2) + dk * kLn2Lo)) - f);
}

// The parts of the Darcy-Weisbach law that a trial evaluates nearly every time, here to be
// taken in line (PipeFriction::EvalNearDarcy).
namespace darcy {
inline constexpr double kLn10 = 2.302585092994046;
// Swamee-Jain in natural logarithms: f = kSwamee / ln(a + b)^2, b = 5.74 / Re^0.9.
inline constexpr double kSwamee = 0.25 * kLn10 * kLn10;
inline constexpr double kF2000 = 64.0 / 2000.0;  // laminar at 2000; its slope per unit of t is -kF2000
// Swamee-Jain's factor f and Re df/dRe from b = 5.74 / Re^0.9; a = relative roughness / 3.7.
inline void SwameeJainOf(double b, double a, double* f, double* ref) {
    const double s = a + b, iz = 1.0 / NaturalLog(s);
    *f = kSwamee * iz * iz;
    // Re df/dRe = -2 f / ln(s) * Re dln(s)/dRe, with Re dln(s)/dRe = -0.9 b / s.
    *ref = 1.8 * *f * iz * b / s;
}
// The transition's cubic at Re (TransitionCubic gives c2 and c3): f and Re df/dRe.
inline void TransitionAt(double re, double c2, double c3, double* f, double* ref) {
    const double t = (re - 2000.0) / 2000.0;
    *f = kF2000 + t * (-kF2000 + t * (c2 + t * c3));
    *ref = re * (-kF2000 + t * (2 * c2 + 3 * c3 * t)) / 2000.0;
}
// Head loss and slope at flow q (|q| = aq) of the factor f and Re df/dRe; t = r |Q|.
inline LossSlope Loss(double hw_r, double q, double aq, double f, double ref) {
    const double t = hw_r * aq;
    LossSlope r{t * f * q, t * (2.0 * f + ref)};  // t f q = f r Q|Q|
    if (r.g <= 0) r.g = t * f;
    return r;
}
}  // namespace darcy

// Friction of a pipe: h = r(Q) with the formula's law; roughness in mm (D-W), C (H-W)
// or n (C-M). The slope is the true derivative (0 at Q = 0 for the power laws). What the law
// needs of the pipe is made once (MakeFriction): no power of the diameter in a trial.
struct PipeFriction {
    // H-W, C-M: the resistance of the power law (first: read in every trial). D-W: the
    // factor of f Q|Q|, 8 L / (g pi2 D5).
    double hw_r = 0;
    Formula formula = Formula::kColebrook;
    double re_per_q = 0;       // D-W: the Reynolds number of 1 m3/s, 4 / (pi D nu)
    double rough37 = 0;        // D-W: the relative roughness k / D over 3.7
    double laminar_slope = 0;  // dh/dQ of laminar flow (Hagen-Poiseuille)
    double x4000 = 0;          // D-W: 1/sqrt(f) at Re 4000, where the transition ends
    LossSlope Eval(double q) const;
    // Eval for a flow close to one evaluated before: the Hazen-Williams power is expanded
    // around the remembered 1/|Q| (*inv_aq_ref) and its r|Q|^0.852 (*t_ref) when the flow
    // moved by at most 10 %, which the iteration's later trials nearly always do; otherwise
    // it is computed and remembered. Darcy-Weisbach: laminar flow here, linear; Swamee-Jain
    // expands 5.74 / Re^0.9 around the remembered one (*t_ref) in the same way, up to 5 %;
    // Colebrook-White starts from the remembered 1/sqrt(f) (*t_ref) of a flow within 10 %.
    // In the transition between Re 2000 and 4000 the two hold the pipe's own coefficients of
    // the cubic instead.
    // Relative error below 1e-12.
    LossSlope EvalNear(double q, double* inv_aq_ref, double* t_ref) const {
        if (formula == Formula::kHazenWilliams) return EvalNearHazenWilliams(q, inv_aq_ref, t_ref);
        if (formula == Formula::kChezyManning) return Eval(q);
        return EvalNearDarcy(q, inv_aq_ref, t_ref);
    }
    // EvalNear of a Darcy-Weisbach pipe.
    // The cubic already made, and Swamee-Jain near the remembered flow, in line; the rest
    // (EvalDarcy) out of it.
    LossSlope EvalNearDarcy(double q, double* inv_aq_ref, double* v_ref) const {
        const double aq = std::fabs(q), re = re_per_q * aq;
        if (re < 2000.0) return {laminar_slope * q, laminar_slope};
        double f, ref;
        if (re <= 4000.0) {
            if (!(*inv_aq_ref < 0)) return EvalDarcy(q, inv_aq_ref, v_ref);
            darcy::TransitionAt(re, *v_ref, *inv_aq_ref, &f, &ref);
        } else {
            const double e = aq * *inv_aq_ref - 1.0;
            if (formula != Formula::kSwameeJain || !(e >= 1 / kWidePowerRange - 1 && e <= kWidePowerRange - 1))
                return EvalDarcy(q, inv_aq_ref, v_ref);
            double b = *v_ref;
            if (std::fabs(e) <= 0.05) {
                b *= BinomialSeries(kSj, e);
            } else {
                // Further, by the wide power, and remembered anew.
                b *= WidePower(kSj, e + 1.0);
                *inv_aq_ref = 1.0 / aq;
                *v_ref = b;
            }
            darcy::SwameeJainOf(b, rough37, &f, &ref);
        }
        return darcy::Loss(hw_r, q, aq, f, ref);
    }
    // EvalNear of a Hazen-Williams pipe: hw_r is read only when the flow moved too far.
    LossSlope EvalNearHazenWilliams(double q, double* inv_aq_ref, double* t_ref) const {
        const double aq = std::fabs(q), inv = *inv_aq_ref;
        double t;
        // The remembered reciprocal spares a division in every trial.
        const double e = inv > 0 ? aq * inv - 1.0 : 1.0, ae = std::fabs(e);
        if (ae <= 0.1) {
            // (1 + e)^0.852 by its binomial series; the first term left out stays below 1e-12
            // up to 10 %. One form for every step, so that no branch depends on its size.
            t = *t_ref * BinomialSeries(kHw, e);
        } else {
            // Within a few times the remembered flow, from it (no flow is remembered as 0).
            const double x = e + 1.0;
            t = inv > 0 && x >= 1 / kWidePowerRange && x <= kWidePowerRange ? *t_ref * WidePower(kHw, x)
                : aq > 0 ? hw_r * std::exp(0.852 * std::log(aq))
                         : 0.0;
            *inv_aq_ref = aq > 0 ? 1.0 / aq : 0.0;
            *t_ref = t;
        }
        return {std::copysign(t, q) * aq, 1.852 * t};
    }
    // dh/dQ of laminar flow, the least slope the pipe has at any flow.
    double LaminarSlope() const { return laminar_slope; }

private:
    // Darcy-Weisbach, from the remembered values when they are near (EvalNear).
    LossSlope EvalDarcy(double q, double* inv_aq_ref, double* v_ref) const;
};
PipeFriction MakeFriction(Formula formula, double length_m, double diameter_m, double roughness,
                          double viscosity);

// Darcy friction factor and its derivative with respect to the Reynolds number:
// laminar below 2000, Colebrook-White (iterated) or Swamee-Jain above 4000, a cubic in
// between that matches both values and slopes.
void FrictionFactor(Formula formula, double re, double relative_roughness, double* f, double* dfdre);

// Coefficient m of a local loss h = m Q|Q| for K v2/2g in a pipe of diameter d (m).
double LocalLossCoefficient(double k, double d);

// A curve as a function of flow in SI units: value H(Q) and slope dH/dQ; rows are in
// m3/h and m. Outside the rows the nearest row (or the last segment of a point table) is
// extended; `outside` tells when that happened.
struct CurveValue {
    double h = 0, dh = 0;
    bool outside = false;
};
CurveValue EvalCurve(const Curve& curve, double q_si);
// The flow range of a curve in m3/s (from the first to the last row).
double CurveMaxFlow(const Curve& curve);
// The number of pieces of a curve: its rows, or the segments between its points.
inline size_t CurvePieces(const Curve& curve) {
    const size_t n = curve.rows.size();
    return curve.points ? (n > 1 ? n - 1 : 0) : n;
}
// The piece (row, or segment from point i to point i + 1) whose law EvalCurve takes at q_si.
size_t CurvePiece(const Curve& curve, double q_si);
// The flow (m3/h) where piece i ends and the next begins, and the slope dH/dQ (m per m3/h)
// of piece i at flow q (m3/h).
double PieceEnd(const Curve& curve, size_t i);
double PieceSlope(const Curve& curve, size_t i, double q);

// Why a pump's curve (a hydrant's, `pump` false) cannot be solved with, "" when it can: a
// row whose head, within its flows, goes beyond `most` m either way, or a curve whose head
// at its last flow stands above the one at its first (a hydrant's loss below it), so that
// more flow asks less of it and no flow balances it. Rows in m3/h and m.
std::string CurveShapeFault(const Curve& curve, bool pump, double most);

// Tank geometry.
struct TankGeometry {
    int type = 1;  // 1 fixed head, 2 cylindrical, 3 volume curve
    double min_level = 0, max_level = 0;
    double area = 0, min_volume = 0;            // cylindrical
    std::vector<std::pair<double, double>> vh;  // volume curve (volume, level), by level
    double Volume(double level) const;
    double Level(double volume) const;
    bool Storage() const { return type == 2 || type == 3; }
};

}  // namespace qorsim
