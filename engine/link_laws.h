#pragma once
// The laws of the links as the solver linearises them at a flow: an open pipe's, an open
// throttle valve's and a running pump's head loss and slope, and the coefficients of the
// links that the assembly takes by the short way. SI units: m3/s, m.
#include <algorithm>
#include <cmath>

#include "engine/elements.h"
#include "engine/hydraulics.h"

namespace qorsim::link_laws {

constexpr double kSmallR = 1e-4;  // resistance of a fully open valve without a local loss
// A trial may keep the factor of an earlier one while each link's slope (floored, at a flow
// above the flow accuracy) is within this fraction of the one the factor holds for it; a pipe
// or throttle valve further off takes its own slope into the factor.
constexpr double kKeepMismatch = 0.05;
// The part of a pump curve's flows, from no flow on, where the pump's slope has a floor.
constexpr double kPumpLowFlow = 0.05;

// The forms of the links that Assemble takes by the short way (HydraulicSolver::open_pipe_);
// such a link's `special` and `shut` are cleared when it is given its form. A Hazen-Williams
// or Darcy-Weisbach pipe without a local loss is a plain pipe of its own form.
constexpr char kPipe = 1, kThrottle = 2, kPlainPipe = 3, kDarcyPipe = 4;

// An open pipe's head loss h and its slope g at flow q (|q| = aq), its local loss included.
template <char kForm>
inline void PipeLaw(LinkRt& l, double q, double aq, double* h, double* g) {
    if constexpr (kForm == kPlainPipe || kForm == kDarcyPipe) {
        const LossSlope f = kForm == kPlainPipe ? l.friction.EvalNearHazenWilliams(q, &l.law_inv_aq, &l.law_t)
                                                : l.friction.EvalNearDarcy(q, &l.law_inv_aq, &l.law_t);
        *h = f.h;
        *g = f.g;
    } else {
        const LossSlope f = l.friction.EvalNear(q, &l.law_inv_aq, &l.law_t);
        *h = f.h + l.m_local * q * aq;
        *g = f.g + 2 * l.m_local * aq;
    }
}
// Coefficients of an open pipe; the slope floor only sets the step, not the solution. A plain
// Hazen-Williams pipe reads only the first line of its record: the terms left out are exact
// zeros there.
template <char kForm = kPipe>
inline void PipeCoefficients(LinkRt& l) {
    const double q = l.q, aq = std::fabs(q);
    double h, g;
    PipeLaw<kForm>(l, q, aq, &h, &g);
    if (!(g > l.min_slope)) g = l.min_slope;
    l.p = 1.0 / g;
    l.c = q - l.p * h;
}
// The same with the conductance p of the factored matrix kept: only the law is new. Returns
// how far the slope the law has now is from the kept one (relative); nothing for a flow
// within `settled` of zero, whose slope is not known to the flow accuracy anyway.
template <char kForm = kPipe>
inline double PipeLawKeepingSlope(LinkRt& l, double settled) {
    const double q = l.q, aq = std::fabs(q);
    double h, g;
    PipeLaw<kForm>(l, q, aq, &h, &g);
    l.c = q - l.p * h;
    if (!(g > l.min_slope)) g = l.min_slope;
    return aq > settled ? std::fabs(g * l.p - 1.0) : 0.0;
}
// An open throttle valve: its setting and local loss as K v2/2g with v = Q/A (the valve's
// diameter is above 0, checked when read), and a small resistance of its own.
inline double ThrottleCoefficient(LinkRt& l) {
    // Made again only when the link may have changed (Setup and UpdateCutOff mark that with
    // no number): a division less in every trial, and the record's first line alone read.
    if (std::isnan(l.law_inv_aq)) {
        const double k = l.m_local + std::max(0.0, l.setting);
        l.law_t = k > 0 ? k / (2 * kGravity * l.area * l.area) : 0.0;
        l.law_inv_aq = 0;
    }
    return l.law_t;
}
// Its head loss h and slope g at flow q (|q| = aq).
inline void ThrottleLaw(LinkRt& l, double q, double aq, double* h, double* g) {
    const double m = ThrottleCoefficient(l);
    *h = m * q * aq + kSmallR * q;
    *g = 2 * m * aq + kSmallR;
}
inline void ThrottleCoefficients(LinkRt& l) {
    const double q = l.q, aq = std::fabs(q);
    double h, g;
    ThrottleLaw(l, q, aq, &h, &g);
    if (!(g > l.min_slope)) g = l.min_slope;
    l.p = 1.0 / g;
    l.c = q - l.p * h;
}
inline double ThrottleLawKeepingSlope(LinkRt& l, double settled) {
    const double q = l.q, aq = std::fabs(q);
    double h, g;
    ThrottleLaw(l, q, aq, &h, &g);
    l.c = q - l.p * h;
    if (!(g > l.min_slope)) g = l.min_slope;
    return aq > settled ? std::fabs(g * l.p - 1.0) : 0.0;
}

// A running pump's head loss h (the negative of its gain) and slope g at flow q. A curve
// flat at no flow would make the pump, near it, a source of any flow at its shut-off head: a
// pump at no flow would flood the network in the trial after a link opened (`restart`), and
// two in parallel circulate without bound. In that trial, and against the flow, the slope
// below the first twentieth of its flows is at least the curve's mean slope over that part.
inline void PumpLaw(const LinkRt& l, double q, bool restart, double* h, double* g) {
    const double s = l.speed;
    const double low = s * l.low_slope;
    if (q < 0) {
        // Below zero flow the curve is not extended (a quadratic would turn over and its
        // slope change sign): the line through the shut-off head instead, never rising, so
        // that the iteration heads for the state check that shuts it.
        const CurveValue c0 = EvalCurve(*l.curve, 0);
        *g = std::max({-s * c0.dh, low, l.min_slope});
        *h = -s * s * c0.h + *g * q;
        return;
    }
    const CurveValue cv = EvalCurve(*l.curve, q / s);
    *h = -s * s * cv.h;
    *g = -s * cv.dh;
    if (restart && q < kPumpLowFlow * s * CurveMaxFlow(*l.curve)) *g = std::max(*g, low);
}

// An open valve's loss K v2/2g with v = Q/A (the valve's diameter is above 0, checked when
// read), and a small resistance of its own: head loss h and slope g at flow q (|q| = aq).
inline void OpenValveLaw(const LinkRt& l, double k, double q, double aq, double* h, double* g) {
    const double m = k > 0 ? k / (2 * kGravity * l.area * l.area) : 0.0;
    *h = m * q * aq + kSmallR * q;
    *g = 2 * m * aq + kSmallR;
}

// A valve's local loss K v2/2g at flow q (signed with it): the least a pressure valve loses
// while it passes q, held at its setting or open. The small resistance each valve keeps is
// left out: it only bounds the flow between heads the valves alone join.
inline double ValveLocalLoss(const LinkRt& l, double q) {
    const double k = l.m_local;
    return k > 0 ? k / (2 * kGravity * l.area * l.area) * q * std::fabs(q) : 0.0;
}

// The flow an open valve of loss coefficient k passes at head dh across it: OpenValveLaw
// solved for the flow.
inline double OpenValveFlow(const LinkRt& l, double k, double dh) {
    const double m = k > 0 ? k / (2 * kGravity * l.area * l.area) : 0.0, a = std::fabs(dh);
    const double q = m > 0 ? 2 * a / (kSmallR + std::sqrt(kSmallR * kSmallR + 4 * m * a)) : a / kSmallR;
    return std::copysign(q, dh);
}

// The law of a link that stands open and holds no value of its own (no forced flow, no
// junction held at a valve's setting): its head loss h and slope g at flow q. An active
// pressure-breaker valve's law is its setting's drop.
inline void OpenLaw(LinkRt& l, double q, bool restart, double* h, double* g) {
    const double aq = std::fabs(q);
    *h = *g = 0;
    switch (l.kind) {
        case LinkKind::kPipe:
        case LinkKind::kCheckValvePipe:
        case LinkKind::kClosablePipe:
            return PipeLaw<kPipe>(l, q, aq, h, g);
        case LinkKind::kPump:
            if (l.curve) PumpLaw(l, q, restart, h, g);
            return;
        case LinkKind::kHydrant:
            if (l.curve) {
                // Below zero flow, as a pump's, the line through its loss at no flow, never
                // falling: the curve extended would turn over, and the iteration run away.
                const CurveValue cv = EvalCurve(*l.curve, std::max(q, 0.0));
                *g = q < 0 ? std::max(cv.dh, l.min_slope) : cv.dh;
                *h = q < 0 ? cv.h + *g * q : cv.h;
            }
            return;
        case LinkKind::kPbv:
            if (l.state == LinkState::kActive && l.setting > 0) {
                *h = l.setting + kSmallR * q;
                *g = kSmallR;
                return;
            }
            return OpenValveLaw(l, l.m_local, q, aq, h, g);
        case LinkKind::kTcv:
            return OpenValveLaw(l, l.m_local + std::max(0.0, l.setting), q, aq, h, g);
        default:
            return OpenValveLaw(l, l.m_local, q, aq, h, g);
    }
}

// The form of a link that is open and carries no forced flow; 0 for the general way.
inline char ShortForm(const LinkRt& l) {
    if (IsPipe(l.kind)) {
        if (l.m_local != 0) return kPipe;
        const Formula f = l.friction.formula;
        return f == Formula::kHazenWilliams                            ? kPlainPipe
               : f == Formula::kColebrook || f == Formula::kSwameeJain ? kDarcyPipe
                                                                       : kPipe;
    }
    return l.kind == LinkKind::kTcv ? kThrottle : 0;
}
inline double LawKeepingSlope(char form, LinkRt& l, double settled) {
    switch (form) {
        case kPlainPipe:
            return PipeLawKeepingSlope<kPlainPipe>(l, settled);
        case kDarcyPipe:
            return PipeLawKeepingSlope<kDarcyPipe>(l, settled);
        case kPipe:
            return PipeLawKeepingSlope(l, settled);
        default:
            return ThrottleLawKeepingSlope(l, settled);
    }
}
// The most a short-way link's slope grows within 1 % of a flow, as a factor of its slope
// there, for flows within 1 % of one where SlopeGrowthBounded holds.
constexpr double kSlopeGrowth = 1.02;
// Whether, within 2 % of flow aq, the law of a link of that form rises and its slope within
// 1 % of any flow stays below kSlopeGrowth times the slope there: a throttle valve's and a
// Hazen-Williams or Chezy-Manning pipe's always (powers of the flow of at most 2), a
// Darcy-Weisbach pipe's outside the transition between Reynolds numbers 2000 and 4000, which
// is steep, and for a roughness below 1.85 diameters (where its turbulent law holds).
inline bool SlopeGrowthBounded(char form, const LinkRt& l, double aq) {
    if (form == kPlainPipe || form == kThrottle) return true;
    const PipeFriction& f = l.friction;
    if (f.formula == Formula::kHazenWilliams || f.formula == Formula::kChezyManning) return true;
    const double re = f.re_per_q * aq;
    return f.rough37 <= 0.5 && (re * 1.0305 < 2000 || re * 0.9695 > 4000);
}

// The law of a link of such a form at its flow (head loss h, slope g) with the conductance p
// of the factored matrix kept: LawKeepingSlope, the law given too.
template <char kForm>
inline double KeepingSlope(LinkRt& l, double settled, double* h, double* g) {
    const double q = l.q, aq = std::fabs(q);
    if constexpr (kForm == kThrottle)
        ThrottleLaw(l, q, aq, h, g);
    else
        PipeLaw<kForm>(l, q, aq, h, g);
    l.c = q - l.p * *h;
    const double floored = *g > l.min_slope ? *g : l.min_slope;
    return aq > settled ? std::fabs(floored * l.p - 1.0) : 0.0;
}
inline double FormLawKeepingSlope(char form, LinkRt& l, double settled, double* h, double* g) {
    switch (form) {
        case kPlainPipe:
            return KeepingSlope<kPlainPipe>(l, settled, h, g);
        case kDarcyPipe:
            return KeepingSlope<kDarcyPipe>(l, settled, h, g);
        case kPipe:
            return KeepingSlope<kPipe>(l, settled, h, g);
        default:
            return KeepingSlope<kThrottle>(l, settled, h, g);
    }
}
// The law of a link of such a form at its flow: head loss h and slope g.
inline void FormLaw(char form, LinkRt& l, double* h, double* g) {
    const double q = l.q, aq = std::fabs(q);
    switch (form) {
        case kPlainPipe:
            return PipeLaw<kPlainPipe>(l, q, aq, h, g);
        case kDarcyPipe:
            return PipeLaw<kDarcyPipe>(l, q, aq, h, g);
        case kPipe:
            return PipeLaw<kPipe>(l, q, aq, h, g);
        default:
            return ThrottleLaw(l, q, aq, h, g);
    }
}
inline void FormCoefficients(char form, LinkRt& l) {
    switch (form) {
        case kPlainPipe:
            return PipeCoefficients<kPlainPipe>(l);
        case kDarcyPipe:
            return PipeCoefficients<kDarcyPipe>(l);
        case kPipe:
            return PipeCoefficients(l);
        default:
            return ThrottleCoefficients(l);
    }
}

}  // namespace qorsim::link_laws
