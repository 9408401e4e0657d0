// The junctions' supplies in the hydraulic solver: the pressure-driven ones on their law,
// fixed at all of their demand or at nothing where the law leaves them there, and every
// junction's balance as the results give it.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "engine/hydraulics.h"
#include "engine/link_laws.h"
#include "engine/packed.h"
#include "engine/state_tolerances.h"

namespace qorsim {

namespace {
constexpr double kPenalty = 1e8;  // slope of the supply law outside 0 .. demand, while it is free
// Above the demand the wall is steeper than the law at the demand, 2 Pt / D, which a demand
// of a few litres an hour makes steeper than kPenalty: a wall flatter than the law before it
// sends Newton's steps from one side of the answer to the other for ever.
double WallSlope(double d, double pt) {
    return std::max(kPenalty, 4 * pt / d);
}

using packed::D4;
// The first count / 4 * 4 junctions, four at a time: no conductance yet, and the supply
// taken out of the right side.
QORSIM_PACKED_INLINE void StartRowsBody(const double* supply, double* diag, double* rhs, size_t count) {
    const D4 zero{};
    for (size_t n = 0; n + 4 <= count; n += 4) {
        D4 s;
        packed::Get(s, supply + n);
        s = -s;
        std::memcpy(diag + n, &zero, sizeof zero);
        std::memcpy(rhs + n, &s, sizeof s);
    }
}
QORSIM_PACKED(StartRows, StartRowsBody, (const double* supply, double* diag, double* rhs, size_t count),
              (supply, diag, rhs, count))
// The largest |net - supply| of the first count / 4 * 4 junctions, four at a time, as
// std::max takes it (a NaN passed over).
QORSIM_PACKED_INLINE void WorstBalanceBody(const double* net, const double* supply, size_t count,
                                           double* worst) {
    D4 most{};
    for (size_t n = 0; n + 4 <= count; n += 4) {
        D4 a, b, d;
        packed::Get(a, net + n);
        packed::Get(b, supply + n);
        packed::Magnitude(d, a - b);
        packed::Pick(most, most < d, d, most);
    }
    *worst = std::max(std::max(most[0], most[1]), std::max(most[2], most[3]));
}
QORSIM_PACKED(WorstBalance, WorstBalanceBody,
              (const double* net, const double* supply, size_t count, double* worst),
              (net, supply, count, worst))
}  // namespace

void HydraulicSolver::AssembleSupplies(bool matrix) {
    HydraulicModel& m = *m_;
    {
        // A junction's supply is its demand, or nothing when it is cut off or isolated (the
        // pressure-driven ones are made below).
        double* diag = diag_.data();
        double* rhs = rhs_.data();
        const double* supply = m.supply.data();
        const size_t nj = size_t(m.nj);
        StartRows(supply, diag, rhs, nj);
        for (size_t n = nj / 4 * 4; n < nj; ++n) {
            diag[n] = 0;
            rhs[n] = -supply[n];
        }
    }
    for (const int n : pdd_nodes_) {
        if (m.cut_off[size_t(n)] || m.isolated[size_t(n)]) continue;
        // Supply below the threshold: a virtual link to the ground level with
        // h(q) = Pt (q/D)^2 on 0 .. D and steep walls outside, while the supply is free. Once
        // a solve settled with it at a wall, it is fixed there (FixSupplies): all of the
        // demand above the threshold, nothing below the ground.
        const double d = m.demand[size_t(n)], pt = m.threshold[size_t(n)], q = m.supply[size_t(n)];
        const char state = supply_state_[size_t(n)];
        double p = 0, c = state == kSupplyAll ? d : 0.0;
        if (state == kSupplyLaw) {
            const double h = SupplyLoss(n, q);
            const double g = q > d   ? WallSlope(d, pt)
                             : q < 0 ? kPenalty
                                     : std::max(2 * pt * q / (d * d), 2e-3 * pt / d);
            p = matrix ? 1.0 / g : qpdd_p_[size_t(n)];
            if (!matrix) keep_mismatch_ = std::max(keep_mismatch_, std::fabs(g * p - 1.0));
            c = q - p * h;
        }
        // A kept factor holds the conductance of the state it was made with.
        if (!matrix && (state == kSupplyLaw) != (qpdd_p_[size_t(n)] > 0)) keep_mismatch_ = INFINITY;
        qpdd_p_[size_t(n)] = p;
        qpdd_c_[size_t(n)] = c;
        diag_[size_t(n)] = p;
        rhs_[size_t(n)] = -c + p * m.ground[size_t(n)];
    }
}

double HydraulicSolver::SupplyLoss(int n, double q) const {
    const double d = m_->demand[size_t(n)], pt = m_->threshold[size_t(n)];
    return q > d ? pt + WallSlope(d, pt) * (q - d) : q < 0 ? kPenalty * q : pt * (q / d) * (q / d);
}

double HydraulicSolver::SupplyLaw(int n, double pressure) const {
    const double d = m_->demand[size_t(n)], pt = m_->threshold[size_t(n)];
    return pressure <= 0 ? 0.0 : pressure >= pt ? d : d * std::sqrt(pressure / pt);
}

bool HydraulicSolver::FixSupplies() {
    HydraulicModel& m = *m_;
    bool fixed = false;
    for (const int n : pdd_nodes_) {
        if (m.cut_off[size_t(n)] || m.isolated[size_t(n)] || supply_state_[size_t(n)] != kSupplyLaw) continue;
        const double q = m.supply[size_t(n)], d = m.demand[size_t(n)];
        if (q < d && q > 0) continue;
        supply_state_[size_t(n)] = q >= d ? kSupplyAll : kSupplyNone;
        m.supply[size_t(n)] = q >= d ? d : 0.0;
        fixed = true;
    }
    if (fixed) factor_current_ = false;
    return fixed;
}

HydraulicSolver::Balance HydraulicSolver::BalanceHolds(double qacc, std::pair<int, double>* worst_off) const {
    const HydraulicModel& m = *m_;
    const int nj = m.nj;
    const double* net = balance_.data();
    const double* supply = m.supply.data();
    // A junction cut off or isolated has no supply and its links carry nothing: all are
    // looked at, in one pass the compiler packs; only where one is off, the reasons.
    double worst = 0;
    WorstBalance(net, supply, size_t(nj), &worst);
    for (int n = nj / 4 * 4; n < nj; ++n) worst = std::max(worst, std::fabs(net[n] - supply[n]));
    if (worst <= qacc) return Balance::kHolds;
    const double* head = m.head.data();
    double lo = 0, hi = 0;
    const bool in_range = HeadRange(m, &lo, &hi);
    Balance balance = Balance::kHolds;
    for (int n = 0; n < nj; ++n) {
        const double off = std::fabs(net[n] - supply[n]);
        if (off <= qacc) continue;
        // A flow made from heads, c + p (H1 - H2), carries their rounding times p: where the
        // junction is off by no more, the heads lie too far apart for the accuracy, and no
        // trial brings it closer. What shut links, links held at a flow of their own and
        // active sustaining valves let by beside their flows (which the results give) is no
        // rounding: where the heads settled with it, they cannot balance the junction.
        // The known trickle of shut links within the sources' reach is no fault at all.
        double rounding = qacc, let_by = 0, known = 0;
        for (int p = m.inc_start[size_t(n)]; p < m.inc_start[size_t(n) + 1]; ++p) {
            const int k = m.inc_link[size_t(p)];
            const LinkRt& l = m.links[size_t(k)];
            const double dh = head[l.from] - head[l.to];
            rounding += 4 * DBL_EPSILON * l.p * (std::fabs(head[l.from]) + std::fabs(head[l.to]));
            if (l.shut || l.special == 2) let_by += std::fabs(l.p * dh);
            if (!l.shut && l.special == 3) let_by += std::fabs(l.p * (dh - fixed_from_[size_t(k)]));
            known += KnownLeak(m, l, in_range, lo, hi);
        }
        if (off <= qacc + known) continue;
        if (!(off <= rounding + let_by)) return Balance::kOff;
        // Heads that ran away beyond the sources' reach to the rounding of such flows were
        // drawn there by a demand that nothing lets through (a zone behind a flow control at
        // its setting): no heads balance it.
        const double floor = lo - (hi - lo) - kHeadDropAllowance;
        const bool away = in_range && !(head[n] >= floor && head[n] <= hi + kHeadDropAllowance);
        if (off > rounding || away) {
            balance = Balance::kLetBy;
        } else if (balance == Balance::kHolds) {
            balance = Balance::kRounding;
            if (worst_off) *worst_off = {n, off};
        }
    }
    return balance;
}

bool HydraulicSolver::RoundOffFlows(double qacc, double hacc) {
    HydraulicModel& m = *m_;
    // Every junction off only by the rounding of flows made from heads (short wide pipes,
    // open valves between heads far apart): over trees of open links grown from the known
    // heads, each junction's flows are made to balance it from the leaves in, the flow of the
    // link to its parent taking up what it is off, and the known head the rest. Every link so
    // changed keeps its law within the accuracies (an active pressure valve's flow is free:
    // continuity gives it).
    std::vector<int>& order = reach_queue_;
    std::vector<int>& up = stack_;  // per node, the link to its parent (-1 for a known head)
    up.assign(size_t(m.nn), -2);
    order.clear();
    for (int n = m.nj; n < m.nn; ++n)
        if (!m.isolated[size_t(n)]) up[size_t(n)] = -1, order.push_back(n);
    for (size_t i = 0; i < order.size(); ++i) {
        const int n = order[i];
        for (int p = m.inc_start[size_t(n)]; p < m.inc_start[size_t(n) + 1]; ++p) {
            const int k = m.inc_link[size_t(p)];
            const LinkRt& l = m.links[size_t(k)];
            const int o = l.from == n ? l.to : l.from;
            if (up[size_t(o)] != -2 || l.shut || l.special == 3 || m.CutOff(o) || !(l.p > 0 || l.special))
                continue;
            up[size_t(o)] = k;
            order.push_back(o);
        }
    }
    rounded_.clear();
    bool within = true;
    for (size_t i = order.size(); i-- > 0;) {
        const int n = order[i];
        if (up[size_t(n)] < 0) continue;
        LinkRt& l = m.links[size_t(up[size_t(n)])];
        const double off = balance_[size_t(n)] - m.supply[size_t(n)];
        const double d = l.to == n ? -off : off;  // the change of l's flow that balances n
        if (d == 0) continue;
        rounded_.push_back({up[size_t(n)], d});
        l.q += d;
        balance_[size_t(l.to)] += d;
        balance_[size_t(l.from)] -= d;
        if (within && l.special != 1 && l.special != 2) {
            double h, g;
            link_laws::OpenLaw(l, l.q, false, &h, &g);
            within =
                std::fabs(h - (m.head[size_t(l.from)] - m.head[size_t(l.to)])) <= hacc + std::fabs(g) * qacc;
        }
    }
    if (rounded_.empty() || (within && BalanceHolds(qacc) == Balance::kHolds)) return !rounded_.empty();
    // Where a changed link's law would leave the accuracies, or a junction stays off, the flows stay as the
    // heads give them.
    for (const auto& [k, d] : rounded_) {
        LinkRt& l = m.links[size_t(k)];
        l.q -= d;
        balance_[size_t(l.to)] -= d;
        balance_[size_t(l.from)] += d;
    }
    return false;
}

}  // namespace qorsim
