// The hydraulic solver's trials across the pieces of a curve: a step that takes a pump or
// hydrant past a join where its law gets flatter is shortened, with every other link's, to
// where the network's content is least along it; and a settled trial is taken as the answer
// only when every link's law holds, since a flow on a flat piece can be far off by millimetres.
#include <algorithm>
#include <cmath>

#include "engine/hydraulics.h"
#include "engine/link_lanes.h"
#include "engine/link_laws.h"

namespace qorsim {

namespace {
// The head loss of a pump or hydrant by its own law at flow q.
double OwnLoss(const LinkRt& l, double q) {
    double h, g;
    if (l.kind == LinkKind::kPump) {
        link_laws::PumpLaw(l, q, false, &h, &g);
        return h;
    }
    return EvalCurve(*l.curve, q).h;
}

// The piece of its curve that gives the link's law at flow q; a pump against its flow has
// a law of its own (PumpLaw).
long LawPiece(const LinkRt& l, double q) {
    if (l.kind != LinkKind::kPump) return long(CurvePiece(*l.curve, q));
    return q < 0 ? -1 : long(CurvePiece(*l.curve, q / l.speed));
}

// Whether the link's law gets flatter somewhere between flows qa and qb: its slope falls
// where two pieces meet. Across pieces that only get steeper (a pump's curve falling ever
// faster, as most do) the line of the piece a trial starts from leads from below straight
// past the answer and then back down to it, as Newton's method does on any convex law;
// where the law flattens again, the line of each side can point past the other for ever.
bool LawFlattens(const LinkRt& l, double qa, double qb) {
    const bool pump = l.kind == LinkKind::kPump;
    const double s = pump ? l.speed : 1.0;
    double a = std::min(qa, qb), b = std::max(qa, qb);
    if (pump && a < 0) {
        // Against the flow a pump has a line of its own, which meets the curve at no flow.
        double h, below, above;
        link_laws::PumpLaw(l, -1e-12, false, &h, &below);
        link_laws::PumpLaw(l, 0, false, &h, &above);
        if (b > 0 && below > above) return true;
        a = 0;
    }
    if (!(b > a)) return false;
    const Curve& c = *l.curve;
    const size_t last = CurvePiece(c, b / s);
    for (size_t i = CurvePiece(c, a / s); i < last; ++i) {
        const double join = PieceEnd(c, i), before = PieceSlope(c, i, join),
                     after = PieceSlope(c, i + 1, join);
        // The law's slope is the curve's for a hydrant (its loss), the negative of it for a
        // pump (its gain).
        const double fall = pump ? after - before : before - after;
        if (fall > 1e-9 * (std::fabs(before) + std::fabs(after))) return true;
    }
    return false;
}
}  // namespace

void HydraulicSolver::NoteCurveLink(int k, const LinkRt& l) {
    if (l.shut || l.special != 0 || !(l.p > 0) || CurvePieces(*l.curve) < 2) return;
    if (l.kind == LinkKind::kPump && !(l.speed > 0)) return;
    curve_steps_.push_back(k);
}

bool HydraulicSolver::CurveStepOvershoots() {
    const HydraulicModel& m = *m_;
    // The heads just solved, not yet taken into the model.
    auto head = [&](int n) { return m.Fixed(n) ? m.head[size_t(n)] : rhs_[size_t(n)]; };
    auto step_end = [&](const LinkRt& l) { return l.c + l.p * (head(l.from) - head(l.to)); };
    bool flattens = false;
    for (size_t i = 0; i < curve_steps_.size() && !flattens; ++i) {
        const LinkRt& l = m.links[size_t(curve_steps_[i])];
        const double q = step_end(l);
        flattens = LawPiece(l, q) != LawPiece(l, l.q) && LawFlattens(l, l.q, q);
    }
    // The free pressure-driven supplies whose step passes no supply, where their law flattens
    // from the wall below it.
    supply_steps_.clear();
    for (const int n : pdd_nodes_) {
        if (m.cut_off[size_t(n)] || m.isolated[size_t(n)] || supply_state_[size_t(n)] != kSupplyLaw) continue;
        const double q0 = m.supply[size_t(n)];
        const double q = qpdd_c_[size_t(n)] + qpdd_p_[size_t(n)] * (head(n) - m.ground[size_t(n)]);
        if ((q0 < 0) == (q < 0)) continue;
        supply_steps_.push_back(n);
        flattens = true;
    }
    if (!flattens) return false;
    // The content's slope at the step's end (ShortenStep): the other links' lines add none.
    double end_slope = 0;
    for (const int k : curve_steps_) {
        const LinkRt& l = m.links[size_t(k)];
        const double q = step_end(l), d = q - l.q;
        end_slope += (OwnLoss(l, q) - OwnLoss(l, l.q) - d / l.p) * d;
    }
    for (const int n : supply_steps_) {
        const double q0 = m.supply[size_t(n)];
        const double q = qpdd_c_[size_t(n)] + qpdd_p_[size_t(n)] * (head(n) - m.ground[size_t(n)]),
                     d = q - q0;
        end_slope += (SupplyLoss(n, q) - SupplyLoss(n, q0) - d / qpdd_p_[size_t(n)]) * d;
    }
    return end_slope > 0;
}

bool HydraulicSolver::LawsHold(double qacc, double hacc) {
    HydraulicModel& m = *m_;
    const double* head = m.head.data();
    const double* before = start_q_.data();
    const char* open_pipe = open_pipe_.data();
    LinkRt* links = m.links.data();
    const size_t nl = m.links.size();
    // A short-way link's law (ShortForm: a pipe's, a throttle valve's) rises with the flow,
    // its slope within 1 % of most flows below kSlopeGrowth times the slope there
    // (SlopeGrowthBounded). Its line in the last trial passed through its law at the trial's
    // start with the law's (floored) slope there, or one within kKeepMismatch of it; unless
    // that trial was shortened, or kept the factor where the flow was within the flow accuracy
    // (where the slope kept is not compared). After a step d of at most 1 % of the flow the
    // head across it is then off its law by at most (1 + kKeepMismatch) kSlopeGrowth |d| / p:
    // most links need no evaluation.
    const double least = shortened_ ? INFINITY : factor_kept_ ? settled_flow_ : 0.0;
    const double steps = (1 + link_laws::kKeepMismatch) * link_laws::kSlopeGrowth / hacc;
    // Every law made here for the next trial (laws_fresh_), or most passed over by that bound.
    const bool make = first_kept_;
    laws_fresh_ = false;
    off_slope_.clear();
    // On the way, each node's net inflow as the results give it (a shut link none), for the
    // balance (BalanceHolds).
    double* net = balance_.data();
    std::fill(balance_.begin(), balance_.end(), 0.0);
    lanes::LawPass pass;
    pass.links = links, pass.forms = open_pipe, pass.nl = nl, pass.head = head, pass.net = net;
    pass.off_slope = &off_slope_, pass.settled = settled_flow_, pass.qacc = qacc, pass.hacc = hacc;
    for (size_t k = 0; k < nl; ++k) {
        if (lanes_ && make && open_pipe[k]) {
            // The short-way links form by form (lanes::LawRun, to the same values).
            bool failed;
            if ((k = lanes::LawRun(pass, k, &failed)) >= nl) break;
            if (failed) return false;
        }
        LinkRt& l = links[k];
        double h, g;
        if (!l.shut) net[l.from] -= l.q, net[l.to] += l.q;
        if (const char form = open_pipe[k]) {
            if (make) {
                if (link_laws::FormLawKeepingSlope(form, l, settled_flow_, &h, &g) > link_laws::kKeepMismatch)
                    off_slope_.push_back(int(k));
            } else {
                const double d = std::fabs(l.q - before[k]), start = std::fabs(before[k]);
                if (d <= 0.01 * start && start > least && d * steps <= l.p &&
                    link_laws::SlopeGrowthBounded(form, l, start))
                    continue;
                link_laws::FormLaw(form, l, &h, &g);
            }
        } else if (l.special == 1 || l.special == 2) {
            const int held = l.special == 1 ? l.to : l.from;
            if (!(std::fabs(head[held] - l.setting) <= hacc)) return false;
            continue;
        } else if (l.shut || l.special == 3 || !(l.p > 0)) {
            continue;  // shut, held at a flow of its own, or cut off (no conductance): no head law
        } else {
            link_laws::OpenLaw(l, l.q, false, &h, &g);
        }
        // Within the head accuracy at a flow within the flow accuracy: along the law's own slope.
        if (!(std::fabs(h - (head[l.from] - head[l.to])) <= hacc + std::fabs(g) * qacc)) return false;
    }
    // So does each free pressure-driven supply: within the flow accuracy of its law at a
    // pressure within the head accuracy. (Along the law's slope would not do: its curvature
    // on a demand of a few litres an hour lets a flow off by more pass.)
    for (const int n : pdd_nodes_) {
        if (m.cut_off[size_t(n)] || m.isolated[size_t(n)] || supply_state_[size_t(n)] != kSupplyLaw) continue;
        const double q = m.supply[size_t(n)], pressure = head[n] - m.ground[size_t(n)];
        if (!(q >= SupplyLaw(n, pressure - hacc) - qacc && q <= SupplyLaw(n, pressure + hacc) + qacc))
            return false;
    }
    laws_fresh_ = make;
    return true;
}

void HydraulicSolver::KeepTrialStart() {
    const HydraulicModel& m = *m_;
    // The flows are kept by TakeFlows. Loops, not copies of the whole arrays (see
    // engine/CMakeLists.txt).
    start_head_.resize(size_t(m.nj));
    start_supply_.resize(size_t(m.nj));
    for (size_t n = 0; n < size_t(m.nj); ++n) start_head_[n] = m.head[n], start_supply_[n] = m.supply[n];
}

void HydraulicSolver::ShortenStep() {
    HydraulicModel& m = *m_;
    // Along the step d from the flows q0, the content's slope is, with the links' lines
    // (slopes 1/p) in place of their laws, kappa (t - 1): the step ends where the lines'
    // content is least. The curves' own laws add what they differ from their lines.
    double kappa = 0;
    for (size_t k = 0; k < m.links.size(); ++k) {
        const LinkRt& l = m.links[k];
        // The flows of active pressure valves and of links held at a flow have no law.
        if (l.special != 0 || !(l.p > 0)) continue;
        const double d = l.q - start_q_[k];
        kappa += d * d / l.p;
    }
    for (const int n : pdd_nodes_) {
        if (m.cut_off[size_t(n)] || !(qpdd_p_[size_t(n)] > 0)) continue;
        const double d = m.supply[size_t(n)] - start_supply_[size_t(n)];
        kappa += d * d / qpdd_p_[size_t(n)];
    }
    auto slope = [&](double t) {
        double f = kappa * (t - 1);
        for (const int k : curve_steps_) {
            const LinkRt& l = m.links[size_t(k)];
            const double q0 = start_q_[size_t(k)], d = l.q - q0;
            f += (OwnLoss(l, q0 + t * d) - OwnLoss(l, q0) - t * d / l.p) * d;
        }
        for (const int n : supply_steps_) {
            const double q0 = start_supply_[size_t(n)], d = m.supply[size_t(n)] - q0;
            f += (SupplyLoss(n, q0 + t * d) - SupplyLoss(n, q0) - t * d / qpdd_p_[size_t(n)]) * d;
        }
        return f;
    };
    if (!(kappa > 0) || !(slope(1) > 0)) return;
    // The content is convex along the step where the curves fall with the flow: its slope
    // rises from -kappa at the start to above 0 at the end, through pieces along which it is
    // linear (rows of a formula curve: nearly). Regula falsi, the end kept twice running
    // weighed half (Illinois), finds where it passes 0 in a few evaluations.
    double lo = 0, hi = 1, flo = -kappa, fhi = slope(1), t = 1;
    int kept = 0;
    for (int i = 0; i < 40; ++i) {
        t = std::clamp((lo * fhi - hi * flo) / (fhi - flo), lo, hi);
        const double f = slope(t);
        if (std::fabs(f) <= 1e-9 * kappa || hi - lo < 1e-10) break;
        if (f > 0) {
            hi = t, fhi = f;
            if (kept < 0) flo *= 0.5;
            kept = kept < 0 ? kept - 1 : -1;
        } else {
            lo = t, flo = f;
            if (kept > 0) fhi *= 0.5;
            kept = kept > 0 ? kept + 1 : 1;
        }
    }
    for (size_t k = 0; k < m.links.size(); ++k) {
        LinkRt& l = m.links[k];
        l.q = start_q_[k] + t * (l.q - start_q_[k]);
    }
    for (int n = 0; n < m.nj; ++n) {
        m.head[size_t(n)] = start_head_[size_t(n)] + t * (m.head[size_t(n)] - start_head_[size_t(n)]);
        m.supply[size_t(n)] = start_supply_[size_t(n)] + t * (m.supply[size_t(n)] - start_supply_[size_t(n)]);
    }
}

}  // namespace qorsim
