// Active pressure valves in the hydraulic solver: the flow each passes by continuity at the
// node it holds, and the small dense system that makes those flows agree with the heads.
#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/hydraulics.h"

namespace qorsim {

namespace {
// Gaussian elimination with partial pivoting on an n x (n+1) augmented row-major matrix;
// the solution replaces the last column. False when the matrix is singular.
bool SolveDense(size_t n, double* a) {
    const size_t w = n + 1;
    for (size_t c = 0; c < n; ++c) {
        size_t piv = c;
        for (size_t r = c + 1; r < n; ++r)
            if (std::fabs(a[r * w + c]) > std::fabs(a[piv * w + c])) piv = r;
        if (!(std::fabs(a[piv * w + c]) > 1e-6)) return false;
        if (piv != c)
            for (size_t k = c; k < w; ++k) std::swap(a[c * w + k], a[piv * w + k]);
        for (size_t r = c + 1; r < n; ++r) {
            const double f = a[r * w + c] / a[c * w + c];
            if (f != 0)
                for (size_t k = c; k < w; ++k) a[r * w + k] -= f * a[c * w + k];
        }
    }
    // Back substitution on the triangle left.
    for (size_t r = n; r-- > 0;) {
        double s = a[r * w + n];
        for (size_t k = r + 1; k < n; ++k) s -= a[r * w + k] * a[k * w + n];
        a[r * w + n] = s / a[r * w + r];
    }
    return true;
}
}  // namespace

// The flow an active pressure valve passes by continuity at the node it holds, for heads h:
// affine in h. Without the constant part (linear = true) it is the response to a head change.
double HydraulicSolver::HeldFlow(const LinkRt& l, const double* h, bool linear) const {
    const HydraulicModel& m = *m_;
    const int node = l.special == 1 ? l.to : l.from;
    auto head = [&](int n) { return m.Fixed(n) ? (linear ? 0.0 : m.head[size_t(n)]) : h[n]; };
    double excess = 0;
    if (Pdd(node) && !m.cut_off[size_t(node)])
        excess -= (linear ? 0.0 : qpdd_c_[size_t(node)] - qpdd_p_[size_t(node)] * m.ground[size_t(node)]) +
                  qpdd_p_[size_t(node)] * head(node);
    else if (!linear)
        excess -= m.supply[size_t(node)];
    int holders = 0;
    for (int p = m.inc_start[size_t(node)]; p < m.inc_start[size_t(node) + 1]; ++p) {
        const LinkRt& o = m.links[size_t(m.inc_link[size_t(p)])];
        if ((o.special == 1 && o.to == node) || (o.special == 2 && o.from == node)) {
            holders++;
            continue;
        }
        if (o.shut) continue;
        const double q = o.special == 3 ? (linear ? 0.0 : m.FixedFlow(o))
                         : o.special    ? (linear ? 0.0 : o.q)
                                        : (linear ? 0.0 : o.c) + o.p * (head(o.from) - head(o.to));
        if (o.to == node) excess += q;
        if (o.from == node) excess -= q;
    }
    return (l.special == 1 ? -excess : excess) / std::max(1, holders);
}

void HydraulicSolver::HeldRow(const LinkRt& l) {
    // HeldFlow's linear part, coefficient by coefficient.
    const HydraulicModel& m = *m_;
    const int node = l.special == 1 ? l.to : l.from;
    auto holds = [&](const LinkRt& o) {
        return (o.special == 1 && o.to == node) || (o.special == 2 && o.from == node);
    };
    int holders = 0;
    for (int p = m.inc_start[size_t(node)]; p < m.inc_start[size_t(node) + 1]; ++p)
        holders += holds(m.links[size_t(m.inc_link[size_t(p)])]);
    const double sign = (l.special == 1 ? -1.0 : 1.0) / std::max(1, holders);
    double* const work = ldl_.ZeroWork();
    auto add = [&](int n, double a) {
        if (!m.Fixed(n)) work[ldl_.FactorIndex(n)] += a;
    };
    if (Pdd(node) && !m.cut_off[size_t(node)]) add(node, -sign * qpdd_p_[size_t(node)]);
    for (int p = m.inc_start[size_t(node)]; p < m.inc_start[size_t(node) + 1]; ++p) {
        const LinkRt& o = m.links[size_t(m.inc_link[size_t(p)])];
        if (holds(o) || o.shut || o.special) continue;
        // Its flow p (H_from - H_to) enters the node's excess as it arrives or leaves.
        const double s = sign * ((o.to == node ? 1.0 : 0.0) - (o.from == node ? 1.0 : 0.0));
        if (s == 0) continue;
        add(o.from, s * o.p);
        add(o.to, -s * o.p);
    }
}

void HydraulicSolver::HeldPaths() {
    const HydraulicModel& m = *m_;
    const size_t nh = held_.size(), nj = size_t(m.nj);
    paths_held_ = held_;
    if (fed_row_.size() != nj) fed_row_.assign(nj, -1);
    for (const int j : fed_rows_) fed_row_[size_t(j)] = -1;
    fed_rows_.clear();
    // The junctions whose heads a valve's flow reads: its node and the ends of the
    // links there; all of them for the heads near.
    auto around = [&](const LinkRt& l, std::vector<int>* nodes) {
        const int node = l.special == 1 ? l.to : l.from;
        nodes->push_back(node);
        for (int p = m.inc_start[size_t(node)]; p < m.inc_start[size_t(node) + 1]; ++p) {
            const LinkRt& o = m.links[size_t(m.inc_link[size_t(p)])];
            if (!m.Fixed(o.from)) nodes->push_back(o.from);
            if (!m.Fixed(o.to)) nodes->push_back(o.to);
        }
    };
    need_.clear();
    for (const int k : held_) around(m.links[size_t(k)], &need_);
    ldl_.Paths(need_, &need_set_);
    fed_sets_.resize(nh);
    row_sets_.resize(nh);
    for (size_t w = 0; w < nh; ++w) {
        const LinkRt& l = m.links[size_t(held_[w])];
        need_.clear();
        if (!m.Fixed(l.from)) need_.push_back(l.from);
        if (!m.Fixed(l.to)) need_.push_back(l.to);
        ldl_.Paths(need_, &fed_sets_[w]);
        need_.clear();
        around(l, &need_);
        ldl_.Paths(need_, &row_sets_[w]);
    }
    // A row for each junction the fed flows reach (factor numbering).
    for (size_t w = 0; w < nh; ++w)
        for (const int j : fed_sets_[w])
            if (fed_row_[size_t(j)] < 0) {
                fed_row_[size_t(j)] = int(fed_rows_.size());
                fed_rows_.push_back(j);
            }
}

void HydraulicSolver::SolveHeld(bool forwarded) {
    // An active pressure valve feeds the flow its held node leaves over into its other end,
    // a flow known only with the heads. The heads are linear in the flows the valves feed,
    // so the valve flows that agree with the heads they give come from a small dense system.
    // A valve in a loop would otherwise lag a trial behind and slow the iteration to a crawl.
    // Those flows need the heads only around the held nodes, and a fed flow enters at two
    // nodes: both halves of the solve run on short paths of the elimination tree there, and
    // the whole backward half runs once, with the valve flows in.
    const HydraulicModel& m = *m_;
    std::vector<double>& x = rhs_;
    const size_t nh = held_.size();
    if (!forwarded) ldl_.Forward(x.data(), forward_.data());
    // The factor's work array, zero between uses.
    double* const work = ldl_.ZeroWork();
    // The tree paths depend only on which valves are held: kept while the same ones are, as
    // they nearly always are from one trial to the next.
    if (held_ != paths_held_) HeldPaths();
    // Heads at those junctions from a forward half y, into `near` (original numbering,
    // valid there only); the work array is left zero. The right side, taken into the forward half
    // and written whole by the backward half at the end, holds them meanwhile.
    double* const near = x.data();
    auto heads_near = [&](const double* y) {
        ldl_.BackwardOn(need_set_, y, work);
        for (const int j : need_set_) {
            near[ldl_.OriginalIndex(j)] = work[j];
            work[j] = 0.0;
        }
    };
    if (held_made_ == factor_made_ && held_for_ == held_) {
        dense_ = held_matrix_;
    } else {
        HeldMatrix();
        held_matrix_ = dense_;
        held_made_ = factor_made_;
        held_for_ = held_;
    }
    heads_near(forward_.data());
    for (size_t v = 0; v < nh; ++v) {
        const LinkRt& l = m.links[size_t(held_[v])];
        dense_[v * (nh + 1) + nh] = HeldFlow(l, near, false) - l.q;
    }
    if (SolveDense(nh, dense_.data()))
        for (size_t w = 0; w < nh; ++w) {
            const double sw = dense_[w * (nh + 1) + nh];
            for (size_t i = 0; i < fed_sets_[w].size(); ++i)
                forward_[size_t(fed_sets_[w][i])] += sw * fed_values_[w][i];
        }
    ldl_.Backward(forward_.data(), x.data());
}

void HydraulicSolver::HeldMatrix() {
    const HydraulicModel& m = *m_;
    const size_t nh = held_.size();
    // (I - B) s = a - q0: s the change of each valve's fed flow from the one assembled.
    // Fed flow w enters at two junctions: the forward half of that right side lives on
    // their tree paths.
    dense_.assign(nh * (nh + 1), 0.0);
    fed_values_.resize(nh);
    double* const work = ldl_.ZeroWork();
    for (size_t w = 0; w < nh; ++w) {
        const LinkRt& l = m.links[size_t(held_[w])];
        const std::vector<int>& set = fed_sets_[w];
        if (!m.Fixed(l.from)) work[ldl_.FactorIndex(l.from)] -= 1;
        if (!m.Fixed(l.to)) work[ldl_.FactorIndex(l.to)] += 1;
        ldl_.ForwardOn(set, work);
        std::vector<double>& values = fed_values_[w];
        values.resize(set.size());
        for (size_t i = 0; i < set.size(); ++i) {
            values[i] = work[set[i]];
            work[set[i]] = 0.0;
        }
    }
    // Valve v's flow is linear in the heads around its node: a row g_v over those
    // junctions, and B's entry (v, w) is g_v A^-1 e_w = (L^-1 g_v)' (D^-1 L^-1 e_w), a sum
    // over the part the two tree paths share. No head needs solving for it. The fed
    // flows' forward halves side by side, a row per junction they reach, make a valve's
    // entries one sum of rows. A valve's row set holds every junction its row may
    // reach: those it does not reach this trial stay zero and add nothing.
    fed_matrix_.assign(fed_rows_.size() * nh, 0.0);
    for (size_t w = 0; w < nh; ++w)
        for (size_t i = 0; i < fed_sets_[w].size(); ++i)
            fed_matrix_[size_t(fed_row_[size_t(fed_sets_[w][i])]) * nh + w] = fed_values_[w][i];
    for (size_t v = 0; v < nh; ++v) {
        HeldRow(m.links[size_t(held_[v])]);
        ldl_.ForwardOn(row_sets_[v], work, false);
        double* entries = dense_.data() + v * (nh + 1);
        for (const int j : row_sets_[v]) {
            const int r = fed_row_[size_t(j)];
            const double g = work[j];
            work[j] = 0.0;
            if (r < 0 || g == 0) continue;
            const double* fed = fed_matrix_.data() + size_t(r) * nh;
            for (size_t w = 0; w < nh; ++w) entries[w] -= g * fed[w];
        }
        entries[v] += 1.0;
    }
    // A valve whose node another valve joins (valves in a row) takes that valve's flow into
    // its own as it arrives or leaves the node, and so its change s_w directly.
    for (size_t v = 0; v < nh; ++v) {
        const LinkRt& l = m.links[size_t(held_[v])];
        const int node = l.special == 1 ? l.to : l.from;
        int holders = 0;
        for (int p = m.inc_start[size_t(node)]; p < m.inc_start[size_t(node) + 1]; ++p) {
            const LinkRt& o = m.links[size_t(m.inc_link[size_t(p)])];
            holders += (o.special == 1 && o.to == node) || (o.special == 2 && o.from == node);
        }
        const double sign = (l.special == 1 ? -1.0 : 1.0) / std::max(1, holders);
        for (size_t w = 0; w < nh; ++w) {
            const LinkRt& o = m.links[size_t(held_[w])];
            if ((o.special == 1 && o.to == node) || (o.special == 2 && o.from == node)) continue;
            const double at = (o.to == node ? 1.0 : 0.0) - (o.from == node ? 1.0 : 0.0);
            dense_[v * (nh + 1) + w] -= sign * at;
        }
    }
}

}  // namespace qorsim
