// The hydraulic solver's trial, after the heads are solved: the heads taken into the model
// and the links' flows and the pressure-driven supplies made from them, with the changes
// the tests of the solution's settling read.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/hydraulics.h"
#include "engine/link_lanes.h"
#include "engine/packed.h"

namespace qorsim {

namespace {
constexpr int kMaxSupplyFlips = 4;  // a supply's changes of state in a solve before it stays free

using packed::D4;
// The solved heads xs over the first count / 4 * 4 heads, four at a time: their largest
// change into *most and, into *nan, the sum of their products with 0, which a value that is
// not finite makes a NaN.
QORSIM_PACKED_INLINE void TakeHeadsBody(const double* xs, double* heads, size_t count, double* most,
                                        double* nan) {
    D4 vmost{}, vnan{};
    for (size_t n = 0; n + 4 <= count; n += 4) {
        D4 x, h, d;
        packed::Get(x, xs + n);
        packed::Get(h, heads + n);
        packed::Magnitude(d, x - h);
        packed::Pick(vmost, d > vmost, d, vmost);
        vnan += x * 0.0;
        std::memcpy(heads + n, &x, sizeof x);
    }
    *most = std::max(std::max(vmost[0], vmost[1]), std::max(vmost[2], vmost[3]));
    *nan = (vnan[0] + vnan[1]) + (vnan[2] + vnan[3]);
}
QORSIM_PACKED(TakeHeadsPacked, TakeHeadsBody,
              (const double* xs, double* heads, size_t count, double* most, double* nan),
              (xs, heads, count, most, nan))
}  // namespace

bool HydraulicSolver::TakeHeads(TrialChange* change) {
    HydraulicModel& m = *m_;
    const double* xs = rhs_.data();
    double* heads = m.head.data();
    const size_t nj = size_t(m.nj);
    double dh = 0, nan = 0;
    // The heads are taken on the way (a solve that fails ends the run): a copy apart costs
    // a pass more.
    TakeHeadsPacked(xs, heads, nj, &dh, &nan);
    bool finite = nan == 0;
    for (size_t n = nj / 4 * 4; n < nj; ++n) {
        finite = finite && std::isfinite(xs[n]);
        dh = std::max(dh, std::fabs(xs[n] - heads[n]));
        heads[n] = xs[n];
    }
    if (!finite) return false;
    change->max_dh = dh;
    return true;
}

void HydraulicSolver::TakeFlows(TrialChange* change) {
    HydraulicModel& m = *m_;
    double dq = 0, sum_dq = 0, sum_q = 0, excess = 0;
    const double rel = rel_acc_;
    // Each flow's change against the accuracy of its own size; the sums as the usual test.
    struct Lane {
        double dq = 0, sum_dq = 0, sum_q = 0, excess = 0;
    };
    auto count = [rel](Lane& lane, double qn, double qo) {
        const double d = std::fabs(qn - qo), a = std::fabs(qn);
        lane.dq = std::max(lane.dq, d);
        lane.sum_dq += d;
        lane.sum_q += a;
        lane.excess = std::max(lane.excess, d - rel * a);
    };
    {
        const lanes::FlowChanges c = lanes::LinkFlows(m.links.data(), m.links.size(), m.head.data(), rel,
                                                      start_q_.data(), m.forced_q.data(), lanes_);
        dq = c.dq, sum_dq = c.sum_dq, sum_q = c.sum_q, excess = c.excess;
    }
    Lane rest;
    // A free supply that would fall below nothing is fixed there at once: below, its law has
    // only a wall, and it flattens from the wall into its square, which turns Newton's steps
    // back and forth. A fixed supply is freed where the law at the new pressure leaves it by
    // more than the flow accuracy, onto the law at that pressure. The trial after a change is
    // not the last. A supply that changed state too often in a solve is left free, on the
    // wall too: its steps across no supply are shortened as a curve's across a flatter row.
    bool switched = false;
    auto flip = [&](int n) {
        if (supply_flips_[size_t(n)]++ == 0) supply_flipped_.push_back(n);
        switched = true;
    };
    for (const int n : pdd_nodes_) {
        if (m.cut_off[size_t(n)] || m.isolated[size_t(n)]) continue;
        const double qn = qpdd_c_[size_t(n)] + qpdd_p_[size_t(n)] * (m.head[size_t(n)] - m.ground[size_t(n)]);
        double& supply = m.supply[size_t(n)];
        count(rest, qn, supply);
        supply = qn;
        char& state = supply_state_[size_t(n)];
        if (state == kSupplyLaw) {
            if (qn < 0 && supply_flips_[size_t(n)] < kMaxSupplyFlips) {
                state = kSupplyNone, supply = 0;
                flip(n);
            }
            continue;
        }
        const double law = SupplyLaw(n, m.head[size_t(n)] - m.ground[size_t(n)]);
        if (state == kSupplyAll ? law < qn - settled_flow_ : law > settled_flow_) {
            state = kSupplyLaw;
            supply = law;
            flip(n);
        }
    }
    change->supply_switched = switched;
    // Flows of active pressure valves follow from continuity at the node they hold. One
    // valve's node may be joined to another's (valves in a row): each takes the other's flow
    // as it stands, so they are taken again until none moves, which a row of n takes in n.
    bool moved = true;
    for (size_t pass = 0; moved && pass < held_.size(); ++pass) {
        moved = pass == 0 && held_.size() > 1;
        for (const int k : held_) {
            LinkRt& l = m.links[size_t(k)];
            const double qn = HeldFlow(l, m.head.data(), false);
            moved = moved || qn != l.q;
            l.q = qn;
        }
    }
    for (const int k : held_) count(rest, m.links[size_t(k)].q, start_q_[size_t(k)]);
    change->max_dq = dq = std::max(dq, rest.dq);
    change->sum_dq = sum_dq + rest.sum_dq;
    change->sum_q = sum_q + rest.sum_q;
    change->excess = std::max(excess, rest.excess);
    last_dq_ = dq;
}

bool HydraulicSolver::LawsAndBalance(const SolverSettings& st, SolveOutcome* out, Balance* balance) {
    // The balance is summed in the diagonal's room, which the next trial's assembly makes
    // anew: one array of the solve fewer.
    balance_.swap(diag_);
    // On a nearly flat piece of a curve the flows may be far off though the last trial moved
    // them little: the laws first.
    const bool laws = LawsHold(st.qacc, st.hacc);
    // Then whether a junction's balance is off by more than the flow accuracy.
    if (laws) *balance = BalanceHolds(st.qacc, &out->rounding_off);
    // Flows that carry their heads' rounding are made to balance, where they can.
    if (laws && *balance == Balance::kRounding && RoundOffFlows(st.qacc, st.hacc)) {
        out->rounding_off = {-1, 0.0};
        *balance = Balance::kHolds;
    }
    balance_.swap(diag_);
    return laws;
}

}  // namespace qorsim
