// The hydraulic solver's steps on links whose law is a curve of several pieces (pumps and
// hydrants): each step brackets the answer, and a step that leaves the bracket is brought
// back inside it at a join of the curve's pieces.
#include <algorithm>
#include <cmath>

#include "engine/hydraulics.h"

namespace qorsim {

namespace {
// A pump's curve is one of flow over speed.
double CurveSpeed(const LinkRt& l) {
    return l.kind == LinkKind::kPump ? l.speed : 1.0;
}
}  // namespace

void HydraulicSolver::ResetBrackets() {
    // Pumps and hydrants pass water forward only: open, with head to spare at no flow (else
    // their state check shuts them), their answer lies above no flow.
    for (const int k : curve_links_) bracket_lo_[size_t(k)] = 0, bracket_hi_[size_t(k)] = HUGE_VAL;
}

void HydraulicSolver::BoundCurveStep(int k, const LinkRt& l) {
    if (CurvePieces(*l.curve) < 2) return;
    // A link that carries nothing by its law (shut, cut off) starts afresh when it opens.
    if (l.shut || l.special != 0 || !(l.p > 0) || !(CurveSpeed(l) > 0)) {
        bracket_lo_[size_t(k)] = 0, bracket_hi_[size_t(k)] = HUGE_VAL;
        return;
    }
    curve_steps_.push_back({k, l.q});
}

void HydraulicSolver::BracketCurveStep(const CurveStep& b) {
    LinkRt& l = m_->links[size_t(b.link)];
    double& lo = bracket_lo_[size_t(b.link)];
    double& hi = bracket_hi_[size_t(b.link)];
    // A step from q' with the law's line through q' gives Q = q' + p (dH - h(q')), p > 0: a
    // step up means the head across the link, at the new flow and so at q' too, exceeds what
    // the law takes at q', so the answer lies above q'. A step away from the bracket from
    // one of its ends finds that end out of date (the heads elsewhere have moved on).
    if (l.q > b.q) {
        if (b.q >= hi) hi = HUGE_VAL;
        lo = std::max(lo, b.q);
    } else if (l.q < b.q) {
        if (b.q <= lo) lo = b.q > 0 ? 0.0 : -HUGE_VAL;
        hi = std::min(hi, b.q);
    } else {
        return;
    }
    if (l.q > lo && l.q < hi) return;
    // Halving the joins inside, the piece that holds the answer is found in as many trials
    // as the curve's pieces take binary digits; within one piece the law's line finds it.
    const double s = CurveSpeed(l);
    const double join = MiddleJoin(*l.curve, lo / s, hi / s);
    if (!std::isnan(join)) l.q = s * join;
}

}  // namespace qorsim
