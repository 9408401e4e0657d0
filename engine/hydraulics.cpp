// Steady-state hydraulics by the global gradient method: each link's law linearised, the
// head equations assembled and factored, the trials and the solve that runs them.
#include "engine/hydraulics.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/link_laws.h"
#include "engine/packed.h"
#include "engine/state_tolerances.h"

namespace qorsim {

using namespace link_laws;

namespace {
constexpr double kClosedP = 1e-10;  // conductance of a closed link (m3/s per m)
// Floors of the slope dh/dQ of a linearisation (m per m3/s). A pipe's never exceeds the
// slope it has in laminar flow, so short wide pipes keep their own (tiny) slope; open valves
// have their own resistance as the floor.
constexpr double kMinSlope = 1e-3;
constexpr double kLeastSlope = 1e-7;
constexpr double kBig = 1e12;  // weight that holds a node at a valve's head
// Link states are checked every kCheckEvery trials up to trial kCheckUntil, and again once
// the solution has settled; a solve that reaches its trial limit gets kSettleTrials more
// with the states its last heads call for.
constexpr int kCheckEvery = 2;
constexpr int kCheckUntil = 10;
constexpr int kSettleTrials = 10;
constexpr int kForcedRounds = 3;
// Active pressure valves up to this many get flows that agree with the heads in each trial;
// beyond, each costs more than the trials it saves, and their flows lag a trial behind.
constexpr int kMaxHeldSolved = 64;
// A trial keeps the factor of the trial before when that one's flows moved by at most this
// many flow accuracies: the matrix then differs too little to slow the last steps.
constexpr double kKeepFactorSteps = 30;
// ... as long as every link's slope is within kKeepMismatch (link_laws.h) of the one in the
// factor, or it is one of the pipes and throttle valves whose own slopes the factor takes in
// (a change along their paths in it), while those changes cost at most this part of a factor
// made anew.
constexpr int64_t kUpdatesPerFactor = 2;
}  // namespace

void HydraulicModel::BuildIncidence() {
    inc_start.assign(size_t(nn) + 1, 0);
    for (const auto& l : links) inc_start[size_t(l.from) + 1]++, inc_start[size_t(l.to) + 1]++;
    for (int i = 0; i < nn; ++i) inc_start[size_t(i) + 1] += inc_start[size_t(i)];
    inc_link.assign(size_t(inc_start[size_t(nn)]), 0);
    std::vector<int> fill(inc_start.begin(), inc_start.end() - 1);
    for (size_t k = 0; k < links.size(); ++k) {
        inc_link[size_t(fill[size_t(links[k].from)]++)] = int(k);
        inc_link[size_t(fill[size_t(links[k].to)]++)] = int(k);
    }
}

double HydraulicModel::NetInflow(int node) const {
    double s = 0;
    for (int p = inc_start[size_t(node)]; p < inc_start[size_t(node) + 1]; ++p) {
        const LinkRt& l = links[size_t(inc_link[size_t(p)])];
        if (Closed(l)) continue;
        if (l.to == node) s += l.q;
        if (l.from == node) s -= l.q;
    }
    return s;
}

namespace {
// Gives a vector's room back.
template <class Vector>
void let_go(Vector& a) {
    a = Vector();
}
}  // namespace

void HydraulicSolver::Setup(HydraulicModel* model) {
    m_ = model;
    m_->BuildIncidence();
    // The node each incidence leads to, for the cut-off search without the link records.
    inc_other_.resize(m_->inc_link.size());
    for (int n = 0; n < m_->nn; ++n)
        for (int p = m_->inc_start[size_t(n)]; p < m_->inc_start[size_t(n) + 1]; ++p) {
            const LinkRt& l = m_->links[size_t(m_->inc_link[size_t(p)])];
            inc_other_[size_t(p)] = OneWay(l.kind) && l.from != n ? -1 : l.from == n ? l.to : l.from;
        }
    if (m_->isolated.size() != size_t(m_->nn)) m_->isolated.assign(size_t(m_->nn), 0);
    if (m_->full.size() != size_t(m_->nn)) m_->full.assign(size_t(m_->nn), 0);
    if (m_->empty.size() != size_t(m_->nn)) m_->empty.assign(size_t(m_->nn), 0);
    if (m_->cut_off.size() != size_t(m_->nj)) m_->cut_off.assign(size_t(m_->nj), 0);
    if (m_->zone.size() != size_t(m_->nj)) m_->zone.assign(size_t(m_->nj), -1);
    balancing_.clear();
    balancing_start_.assign(1, 0);
    if (m_->supply.size() != size_t(m_->nj)) m_->supply = m_->demand;
    std::vector<std::pair<int, int>> pairs;
    std::vector<size_t> who;
    for (size_t k = 0; k < m_->links.size(); ++k) {
        const LinkRt& l = m_->links[k];
        if (!m_->Fixed(l.from) && !m_->Fixed(l.to) && l.from != l.to) {
            pairs.push_back({l.from, l.to});
            who.push_back(k);
        }
    }
    std::vector<int> slots = ldl_.Analyze(m_->nj, pairs);
    lanes_ = lanes::Usable(m_->links.size());
    if (lanes_) rows_.Build(*m_);
    for (LinkRt& l : m_->links) l.slot = -1;
    for (size_t i = 0; i < who.size(); ++i) m_->links[who[i]].slot = ldl_.OffPosition(slots[i]);
    // The links each slot sums, counted where the pairs were (at least as many as the slots).
    ordered_slots_ = false;
    for (auto& pair : pairs) pair.first = 0;
    for (const int slot : slots) ordered_slots_ = ordered_slots_ || ++pairs[size_t(slot)].first >= 3;
    start_q_.assign(m_->links.size(), 0.0);
    diag_.assign(size_t(m_->nn), 0);
    rhs_.assign(size_t(m_->nj), 0);
    // Made by the first solve with pressure-driven junctions, or the first trial with an
    // active pressure valve (most networks have neither).
    let_go(qpdd_p_), let_go(qpdd_c_), let_go(supply_state_), let_go(supply_flips_);
    supply_flipped_.clear();
    let_go(big_);
    seen_.assign(size_t(m_->nn), 0);
    zone_mark_.assign(size_t(m_->nj), 0);
    zone_floods_ = zone_base_ = 0;
    closed_seen_.assign(m_->links.size(), 2);
    let_go(fixed_from_);  // made for the first link held at a flow of its own (FixedFrom)
    shut_check_.assign(m_->links.size(), -2);
    turns_.assign(m_->links.size(), 0);
    valve_check_ = link_check_ = 0;
    form_seen_.assign(m_->links.size(), -1);
    factor_current_ = false;
    ++factor_made_;
    paths_held_.clear();
    let_go(fed_row_);  // made by the first held valves (HeldPaths)
    fed_rows_.clear();
    suspects_.fill(-1);
    open_pipe_.assign(m_->links.size(), 0);
    // The links each state check looks at.
    valves_.clear(), checked_.clear(), at_tanks_.clear(), ruled_.clear(), stateful_.clear();
    for (size_t k = 0; k < m_->links.size(); ++k) {
        const LinkRt& l = m_->links[k];
        // A throttle valve has no state of its own to check: a network may hold thousands.
        if (IsValve(l.kind) && l.kind != LinkKind::kTcv) valves_.push_back(int(k));
        if (l.kind == LinkKind::kCheckValvePipe || l.kind == LinkKind::kPump || l.kind == LinkKind::kHydrant)
            checked_.push_back(int(k));
        if (m_->Fixed(l.from) || m_->Fixed(l.to)) at_tanks_.push_back(int(k));
        if (IsValve(l.kind) || l.kind == LinkKind::kCheckValvePipe || l.kind == LinkKind::kPump ||
            l.kind == LinkKind::kHydrant) {
            ruled_.push_back(int(k));
            if (l.kind != LinkKind::kTcv) stateful_.push_back(int(k));
        }
    }
    searched_ = false;
    demands_changed_ = true;
    ruled_seen_.assign(2 * ruled_.size(), NAN);
    for (LinkRt& l : m_->links) {
        if (l.kind == LinkKind::kTcv) l.law_inv_aq = NAN;
        l.min_slope = IsPipe(l.kind)    ? std::clamp(l.friction.LaminarSlope(), kLeastSlope, kMinSlope)
                      : IsValve(l.kind) ? kSmallR
                                        : kMinSlope;
        if (l.kind == LinkKind::kPump && l.curve) {
            const double q1 = kPumpLowFlow * CurveMaxFlow(*l.curve);
            // The mean slope over the curve's lowest flows, but never above its own slope at
            // their end: a curve steep there (falling with the flow like a constant power)
            // needs no floor and gets none in effect.
            if (q1 > 0) {
                const CurveValue end = EvalCurve(*l.curve, q1);
                l.low_slope = std::max(0.0, std::min((EvalCurve(*l.curve, 0).h - end.h) / q1, -end.dh));
            }
        }
    }
    ldl_.ForgetSlots();  // each link holds its own
}

void HydraulicSolver::LetScratchGo() {
    let_go(forward_), let_go(start_head_), let_go(start_supply_);
    // The matrix's diagonal (and the balance in its room) and right side, the flows at a
    // trial's start: each written whole within a solve before it is read (BeginSolve makes
    // them again).
    let_go(diag_), let_go(rhs_), let_go(start_q_);
    // The held nodes' flags and the searches' marks, the factor's work array and marks:
    // each made again, cleared, where next wanted.
    let_go(big_), let_go(reach_mark_);
    ldl_.LetScratchGo();
}

void HydraulicSolver::InitialFlows() {
    HydraulicModel& m = *m_;
    // The flow of one foot per second, the usual start of the method; a valve carries no
    // more than the largest main beside it, so that one drawn far wider than its pipes
    // does not start with a flood.
    auto main_flow = [&](int n) {
        double q = 0;
        for (int p = m.inc_start[size_t(n)]; p < m.inc_start[size_t(n) + 1]; ++p) {
            const size_t o = size_t(m.inc_link[size_t(p)]);
            if (IsPipe(m.links[o].kind)) q = std::max(q, m.area[o] * 0.3048);
        }
        return q;
    };
    laws_fresh_ = false;
    for (LinkRt& l : m.links) {
        if (l.kind == LinkKind::kPump && l.curve) {
            l.q = 0.5 * CurveMaxFlow(*l.curve) * std::max(l.speed, 0.0);
        } else if (l.kind == LinkKind::kHydrant) {
            l.q = 1e-4;
        } else {
            l.q = m.area[size_t(&l - m.links.data())] * 0.3048;  // one foot per second
            if (IsValve(l.kind)) {
                const double beside = std::max(main_flow(l.from), main_flow(l.to));
                if (beside > 0) l.q = std::min(l.q, beside);
            }
        }
        if (l.kind == LinkKind::kPrv || l.kind == LinkKind::kPsv || l.kind == LinkKind::kFcv)
            l.state = LinkState::kActive;
        if (l.kind == LinkKind::kPbv) l.state = l.setting > 0 ? LinkState::kActive : LinkState::kOpen;
        if (m_->Closed(l)) l.q = 0;
    }
}

namespace {
// Whether any of the n values is above `limit`, two at a time.
bool AnyAbove(const double* v, int n, double limit) {
    int i = 0;
    bool any = false;
#if defined(__SSE2__)
    const __m128d lim = _mm_set1_pd(limit);
    __m128d acc = _mm_setzero_pd();
    for (; i + 2 <= n; i += 2) acc = _mm_or_pd(acc, _mm_cmpgt_pd(_mm_loadu_pd(v + i), lim));
    any = _mm_movemask_pd(acc) != 0;
#endif
    for (; i < n; ++i) any = any || v[i] > limit;
    return any;
}
}  // namespace

namespace {
// supply = demand, or nothing where a junction is cut off or isolated, for the first
// count / 4 * 4 junctions: four at a time where none of them is (nearly everywhere).
QORSIM_PACKED_INLINE void SuppliesOrNoneBody(const char* cut_off, const char* isolated, const double* demand,
                                             double* supply, size_t count) {
    for (size_t n = 0; n + 4 <= count; n += 4) {
        uint32_t a, b;
        std::memcpy(&a, cut_off + n, sizeof a);
        std::memcpy(&b, isolated + n, sizeof b);
        if ((a | b) == 0) {
            packed::D4 d;
            packed::Get(d, demand + n);
            std::memcpy(supply + n, &d, sizeof d);
        } else {
            for (size_t i = n; i < n + 4; ++i) supply[i] = (cut_off[i] | isolated[i]) ? 0.0 : demand[i];
        }
    }
}
QORSIM_PACKED(SuppliesOrNone, SuppliesOrNoneBody,
              (const char* cut_off, const char* isolated, const double* demand, double* supply, size_t count),
              (cut_off, isolated, demand, supply, count))
}  // namespace

bool HydraulicSolver::Pdd(int n) const {
    return m_->threshold[size_t(n)] > 1e-4 && m_->demand[size_t(n)] > 0;
}

void HydraulicSolver::Coefficients(LinkRt& l) {
    l.special = 0;
    l.shut = m_->Closed(l);
    if (m_->CutAt(l, l.from) || m_->CutAt(l, l.to)) {
        // No water reaches it: it stands outside the system and carries nothing.
        l.p = 0;
        l.c = 0;
        return;
    }
    if (l.shut) {
        l.p = kClosedP;
        l.c = 0;
        return;
    }
    if (l.forced) {
        l.p = kClosedP;
        const size_t k = size_t(&l - m_->links.data());
        l.c = m_->forced_q[k] - kClosedP * FixedFrom(k);
        l.special = 3;
        return;
    }
    switch (l.kind) {
        case LinkKind::kPrv:
        case LinkKind::kPsv:
            if (l.state == LinkState::kActive) {
                const bool prv = l.kind == LinkKind::kPrv;
                if (!m_->Fixed(prv ? l.to : l.from)) {
                    // A reducing valve's inlet passes only the flow its held outlet leaves
                    // over: the closed conductance's trickle across a setting far below the
                    // inlet would carry water the valve does not. A sustaining valve keeps it,
                    // its outlet side may hang on it alone.
                    l.p = prv ? 0.0 : kClosedP;
                    l.c = l.q;
                    l.special = prv ? 1 : 2;
                    return;
                }
            }
            break;
        case LinkKind::kFcv:
            if (l.state == LinkState::kActive) {
                l.p = kClosedP;
                l.c = l.setting - kClosedP * FixedFrom(size_t(&l - m_->links.data()));
                l.special = 3;
                return;
            }
            break;
        case LinkKind::kPbv:
            if (l.state == LinkState::kActive && l.setting > 0) {
                l.p = 1.0 / kSmallR;
                l.c = -l.p * l.setting;
                return;
            }
            break;
        default:
            break;
    }
    const double q = l.q;
    double h, g;
    OpenLaw(l, q, restart_, &h, &g);
    // The slope only sets the step; the law itself stays in h, so the floor changes the
    // path to the solution, not the solution.
    if (!(g > l.min_slope)) g = l.min_slope;
    if (keep_p_)
        keep_mismatch_ = std::max(keep_mismatch_, std::fabs(g * l.p - 1.0));
    else
        l.p = 1.0 / g;
    l.c = q - l.p * h;
}

bool HydraulicSolver::FlowsBalance(double qacc) const {
    const HydraulicModel& m = *m_;
    for (int n = 0; n < m.nj; ++n) {
        if (m.cut_off[size_t(n)] == 1 || m.isolated[size_t(n)]) continue;
        double rounding = qacc;
        for (int p = m.inc_start[size_t(n)]; p < m.inc_start[size_t(n) + 1]; ++p) {
            const LinkRt& l = m.links[size_t(m.inc_link[size_t(p)])];
            rounding +=
                4 * DBL_EPSILON * l.p * (std::fabs(m.head[size_t(l.from)]) + std::fabs(m.head[size_t(l.to)]));
        }
        if (!(std::fabs(m.NetInflow(n) - m.supply[size_t(n)]) <= rounding)) return false;
    }
    return true;
}

bool HydraulicSolver::SustainingValveStarved() const {
    const HydraulicModel& m = *m_;
    for (const int k : held_) {
        const LinkRt& l = m.links[size_t(k)];
        if (l.special == 2 && l.p * (m.head[size_t(l.from)] - m.head[size_t(l.to)]) > l.q) return true;
    }
    return false;
}

void HydraulicSolver::Suspect(int link) {
    if (std::find(suspects_.begin(), suspects_.end(), link) != suspects_.end()) return;
    suspects_[next_suspect_] = link;
    next_suspect_ = (next_suspect_ + 1) % suspects_.size();
}

void HydraulicSolver::Assemble() {
    HydraulicModel& m = *m_;
    // Every value of the matrix is set below, the diagonal here and the slots, cleared first,
    // by their links. With keep_p_ the factor is not made again: the conductances stay those
    // it was made with and only the right side counts.
    const bool matrix = !keep_p_;
    // The laws LawsHold made at these flows, where this trial keeps the factor they are for.
    const bool fresh = laws_fresh_ && !matrix;
    laws_fresh_ = false;
    if (!matrix && SuspectOffSlope()) return;
    AssembleSupplies(matrix);
    held_.clear();
    leaky_.clear(), fixed_.clear();
    curve_steps_.clear();
    double* diag = diag_.data();
    double* rhs = rhs_.data();
    double* off = matrix ? ldl_.ClearOffValues() : ldl_.OffValues();
    const char* open_pipe = open_pipe_.data();
    // Held in locals: the stores into the links' one-byte fields could alias anything.
    LinkRt* links = m.links.data();
    const size_t nl = m.links.size();
    if (fresh)
        for (const int k : off_slope_)
            if (!OwnSlope(k, open_pipe[k])) return;
    if (lanes_) {
        if (!AssembleInLanes(matrix, fresh)) return;
        HoldValveNodes();
        HoldZoneRows();
        return;
    }
    for (size_t k = 0; k < nl; ++k) {
        LinkRt& l = links[k];
        // Open pipes (and open throttle valves) between two junctions are nearly every
        // link: their law and their place in the matrix without the general path's checks.
        if (const char form = open_pipe[k]) {
            if (!matrix) {
                if (!fresh && LawKeepingSlope(form, l, settled_flow_) > kKeepMismatch &&
                    !OwnSlope(int(k), form))
                    return;
                if (l.slot >= 0) {
                    rhs[l.from] -= l.c;
                    rhs[l.to] += l.c;
                    continue;
                }
            } else {
                FormCoefficients(form, l);
                if (l.slot >= 0) {
                    const int f = l.from, t = l.to;
                    const double p = l.p, c = l.c;
                    diag[f] += p;
                    diag[t] += p;
                    rhs[f] -= c;
                    rhs[t] += c;
                    off[l.slot] -= p;
                    continue;
                }
            }
        } else {
            Coefficients(l);
            if (!matrix && keep_mismatch_ > kKeepMismatch) {
                Suspect(int(k));
                return;
            }
            if (HasCurve(l)) NoteCurveLink(int(k), l);
        }
        const bool ff = m.Fixed(l.from), ft = m.Fixed(l.to);
        if (!ff) {
            diag[l.from] += l.p;
            rhs[l.from] -= l.c;
        }
        if (!ft) {
            diag[l.to] += l.p;
            rhs[l.to] += l.c;
        }
        if (!ff && !ft) {
            // The kept factor holds L where the matrix's values were: left alone.
            if (matrix && l.slot >= 0) off[l.slot] -= l.p;
        } else if (ff && !ft) {
            rhs[l.to] += l.p * m.head[size_t(l.from)];
        } else if (!ff && ft) {
            rhs[l.from] += l.p * m.head[size_t(l.to)];
        }
        ListLink(int(k), l);
    }
    HoldValveNodes();
    HoldZoneRows();
}

void HydraulicSolver::ListLink(int k, const LinkRt& l) {
    if (l.special == 1 || l.special == 2) held_.push_back(k);
    if (l.shut || l.special == 3) (l.shut ? leaky_ : fixed_).push_back(k);
    if ((l.special == 1 || l.special == 2) && big_.empty()) big_.assign(size_t(m_->nj), 0);
    if (l.special == 1)
        big_[size_t(l.to)] = 1;
    else if (l.special == 2)
        big_[size_t(l.from)] = 1;
}

bool HydraulicSolver::OwnSlope(int k, char form) {
    LinkRt& l = m_->links[size_t(k)];
    update_work_ += ldl_.UpdateWork(m_->Fixed(l.from) ? -1 : l.from, m_->Fixed(l.to) ? -1 : l.to);
    if (update_work_ > update_budget_) {
        keep_mismatch_ = kKeepMismatch + 1;
        return false;
    }
    updates_.push_back({k, l.p});
    FormCoefficients(form, l);
    return true;
}

void HydraulicSolver::HoldZoneRows() {
    const HydraulicModel& m = *m_;
    // A junction cut off has no head of its own, and its links carry nothing: an equation
    // of its own keeps its head, and the heads around it give it one after the solve. In
    // the system, such a zone would hang on the trickle of its shut links alone, a pivot
    // lost in the rounding of its own conductances. Every other junction has a link with
    // water (or a shut one's trickle to a known head): no value of the diagonal is zero.
    for (const int n : cut_list_) {
        diag_[size_t(n)] = 1;
        rhs_[size_t(n)] = m.head[size_t(n)];
    }
    // A zone that balances by itself has heads only relative to one of its junctions.
    for (size_t b = 0; b + 1 < balancing_start_.size(); ++b) {
        const int n = balancing_[size_t(balancing_start_[b])];
        diag_[size_t(n)] += kBig;
        rhs_[size_t(n)] += kBig * m.head[size_t(n)];
    }
}

bool HydraulicSolver::SuspectOffSlope() {
    HydraulicModel& m = *m_;
    for (const int k : suspects_) {
        if (k < 0 || size_t(k) >= m.links.size() || open_pipe_[size_t(k)]) continue;
        Coefficients(m.links[size_t(k)]);
        if (keep_mismatch_ > kKeepMismatch) {
            keep_mismatch_ = kKeepMismatch + 1;
            return true;
        }
    }
    return false;
}

void HydraulicSolver::HoldValveNodes() {
    const HydraulicModel& m = *m_;
    // A node two valves hold stands at the setting of the one listed last: from the last
    // back, the first valve at each node.
    for (auto k = held_.rbegin(); k != held_.rend(); ++k) {
        const LinkRt& l = m.links[size_t(*k)];
        const int n = l.special == 1 ? l.to : l.from;
        if (big_[size_t(n)]) {
            diag_[size_t(n)] += kBig;
            rhs_[size_t(n)] += kBig * l.setting;
            big_[size_t(n)] = 0;  // left clear for the next trial
        }
    }
}

char HydraulicSolver::ShortWay(const LinkRt& l, bool closed) const {
    return closed || l.forced || m_->CutAt(l, l.from) || m_->CutAt(l, l.to) ? 0 : ShortForm(l);
}

void HydraulicSolver::NodeChanged(int node) {
    laws_fresh_ = false;
    for (int p = m_->inc_start[size_t(node)]; p < m_->inc_start[size_t(node) + 1]; ++p)
        outside_.push_back(m_->inc_link[size_t(p)]);
}

void HydraulicSolver::ResetSupply() {
    HydraulicModel& m = *m_;
    factor_current_ = false;
    for (int n = 0; n < m.nj; ++n)
        if (m.cut_off[size_t(n)] || m.isolated[size_t(n)])
            m.supply[size_t(n)] = 0;
        else if (!Pdd(n))
            m.supply[size_t(n)] = m.demand[size_t(n)];
    BalancingSupplies();
}

bool HydraulicSolver::Iterate(TrialChange* change) {
    if (!SolveHeads()) return NoteFailure(true);
    const bool shorten = (!curve_steps_.empty() || !pdd_nodes_.empty()) && CurveStepOvershoots();
    if (shorten || trace_) KeepTrialStart();
    if (!TakeHeads(change)) return NoteFailure(false);
    TakeFlows(change);
    shortened_ = shorten;
    if (shorten) ShortenStep();
    if (trace_) NoteLargestMoves();
    return true;
}

bool HydraulicSolver::SolveHeads() {
    HydraulicModel& m = *m_;
    // Once the flows barely move, the matrix of an earlier trial still points the way: the
    // factor is kept and only the right side made anew (the law itself is always new, so
    // the solution is the same; only the step differs a little).
    keep_p_ = factor_current_ && !factor_kept_ && last_dq_ <= reuse_dq_;
    keep_mismatch_ = 0;
    updates_.clear();
    update_work_ = 0;
    update_budget_ = ldl_.FactorWork() / kUpdatesPerFactor;
    Assemble();
    // A link whose slope has moved off the kept one would take too short a step and could
    // pass for settled: then this trial is a full one after all, unless the few such links
    // take their own slopes into the factor.
    if (keep_p_ && keep_mismatch_ > kKeepMismatch) {
        keep_p_ = false;
        Assemble();
    }
    if (keep_p_ && !updates_.empty()) {
        ++factor_made_;
        bool updated = true;
        for (const auto& [k, kept] : updates_) {
            const LinkRt& l = m.links[size_t(k)];
            updated =
                ldl_.Update(m.Fixed(l.from) ? -1 : l.from, m.Fixed(l.to) ? -1 : l.to, l.p - kept) && updated;
        }
        if (!updated) {
            // A pivot would not stay positive: the factor is made anew.
            factor_current_ = false;
            keep_p_ = false;
            Assemble();
        }
    }
    std::vector<double>& x = rhs_;
    // A new factor takes the forward half of the solve along: forward_ holds it then.
    const bool forwarded = !keep_p_;
    forward_.resize(size_t(m.nj));
    if (!keep_p_) {
        factor_current_ = false;
        ++factor_made_;
        if (!ldl_.FactorOffValues(diag_.data(), x.data(), forward_.data())) return false;
        factor_current_ = true;
    }
    factor_kept_ = keep_p_;
    keep_p_ = false;
    restart_ = false;
    // Active pressure valves' flows are solved with the heads (SolveHeld); up to a limit.
    const size_t nh = held_.size();
    if (nh == 0 || nh > size_t(kMaxHeldSolved)) {
        // With the factor kept, its forward half goes through forward_ too: the same
        // operations as SparseLdl::Solve, without its own work array.
        if (!forwarded) ldl_.Forward(x.data(), forward_.data());
        ldl_.Backward(forward_.data(), x.data());
    } else {
        SolveHeld(forwarded);
    }
    if (!cut_list_.empty() || !balancing_.empty()) StandInHeads(x.data());
    return true;
}

namespace {
// Heads for a solve that did not settle: within the sources' range less a drop below the
// lowest as deep as that range, so that a failed step writes no absurd values.
bool HeadBounds(const HydraulicModel& m, double* lo, double* hi) {
    if (!HeadRange(m, lo, hi)) return false;
    *lo -= *hi - *lo + kHeadDropAllowance;
    return true;
}
}  // namespace

double KnownLeak(const HydraulicModel& m, const LinkRt& l, bool in_range, double lo, double hi) {
    if (!in_range || !l.shut) return 0;
    const double floor = lo - (hi - lo) - kHeadDropAllowance;
    const double hf = m.head[size_t(l.from)], ht = m.head[size_t(l.to)];
    if (!(hf >= floor && hf <= hi + kHeadDropAllowance && ht >= floor && ht <= hi + kHeadDropAllowance))
        return 0;
    return std::fabs(l.p * (hf - ht));
}

bool HydraulicSolver::StartFromRest(const TrialChange& c, const SolverSettings& st) {
    HydraulicModel& m = *m_;
    if (rest_started_ || c.max_dh > st.hacc || c.sum_dq <= st.relative * c.sum_q + st.qacc) return false;
    for (int n = 0; n < m.nj; ++n)
        if (m.supply[size_t(n)] != 0) return false;
    for (const LinkRt& l : m.links)
        if (!l.shut && !m.CutAt(l, l.from) && !m.CutAt(l, l.to) &&
            std::fabs(m.head[size_t(l.from)] - m.head[size_t(l.to)]) > st.hacc)
            return false;
    rest_started_ = true;
    for (LinkRt& l : m.links) l.q = 0;
    factor_current_ = false;
    return true;
}

bool HydraulicSolver::Settled(const TrialChange& c, const TrialChange* before, const SolverSettings& st) {
    // A trial's change tells how far the trial before it was from the solution. Near the
    // solution each trial of the method about squares what remains: with the changes
    // shrinking by a factor r a trial, what the present trial leaves is about r^2 / (1 - r)
    // of its change. Without two trials of the same link states, or while the changes
    // shrink slowly, the change itself stands for what remains.
    auto part = [&](double now, double prev) {
        if (!before || !(prev > 0)) return 1.0;
        const double r = now / prev;
        return r < 0.5 ? r * r / (1 - r) : 1.0;
    };
    const double dh = c.max_dh * part(c.max_dh, before ? before->max_dh : 0);
    const double dq = c.excess * part(c.max_dq, before ? before->max_dq : 0);
    // The flows as a whole by the usual test, taken as it stands; changes that sum to no
    // more than the flow accuracy settle it whatever the flows (a network at rest).
    return dh <= st.hacc && dq <= st.qacc && c.sum_dq <= st.relative * c.sum_q + st.qacc;
}

double HydraulicSolver::Trickle(std::pair<int, int>* ends) const {
    const HydraulicModel& m = *m_;
    auto live = [&](int n) { return m.Fixed(n) || (!m.cut_off[size_t(n)] && !m.isolated[size_t(n)]); };
    double worst = 0, lo = 0, hi = 0;
    const bool in_range = HeadRange(m, &lo, &hi);
    auto take = [&](int k, double from) {
        const LinkRt& l = m.links[size_t(k)];
        if (!live(l.from) || !live(l.to) || KnownLeak(m, l, in_range, lo, hi) > 0) return;
        const double q = l.p * (m.head[size_t(l.from)] - m.head[size_t(l.to)] - from);
        if (std::fabs(q) <= worst) return;
        worst = std::fabs(q);
        if (ends) *ends = q > 0 ? std::pair(l.from, l.to) : std::pair(l.to, l.from);
    };
    for (const int k : leaky_) take(k, 0.0);
    for (const int k : fixed_) take(k, fixed_from_[size_t(k)]);
    for (const int k : held_)
        if (m.links[size_t(k)].special == 2) take(k, 0.0);
    return worst;
}

bool HydraulicSolver::MeasureFixedFlowsFromHere(double most) {
    const HydraulicModel& m = *m_;
    bool moved = false;
    for (const int k : fixed_) {
        const LinkRt& l = m.links[size_t(k)];
        const double dh = m.head[size_t(l.from)] - m.head[size_t(l.to)];
        if (l.p * std::fabs(dh - fixed_from_[size_t(k)]) > most) fixed_from_[size_t(k)] = dh, moved = true;
    }
    return moved;
}

SolveOutcome HydraulicSolver::Solve(const SolverSettings& st) {
    SolveOutcome out = SolveOnce(st);
    if (!out.converged && !out.failed && !valves_frozen_) SearchLawfulStates(st, &out);
    return out;
}

SolveOutcome HydraulicSolver::SolveOnce(const SolverSettings& st) {
    SolveOutcome out;
    BeginSolve(st);
    const int trials = std::max(1, st.trials);
    int forced_rounds = 0;
    bool changed_after_trial = false;  // the flows no longer match the states
    TrialChange change, last;
    bool plain = false;  // the trial before this one changed no link state
    bool remeasured = false;
    Balance balance = Balance::kOff;
    for (int it = 1; it <= trials; ++it) {
        out.iterations = it;
        last = change;
        trace_ = it == trials;  // the last trial may leave the solve unsettled
        if (!Iterate(&change)) {
            Traced(&out, true);
            return out;
        }
        if (it == 1) first_kept_ = factor_kept_;
        Take(change, &out);
        // States are checked while the solution settles, not only at its end: a pump
        // facing more than its shut-off head drives the iteration away otherwise.
        bool changed = false;
        // Later, the valves are looked at where an active sustaining valve passes on less
        // than it lets by shut: the heads beyond it run away without ever settling; and where
        // an active breaker carries water back: the head it holds is not the one the valves
        // around it give, and the flows between the two settle only slowly.
        if (it <= kCheckUntil)
            changed = CheckStates(&out.changes, it % kCheckEvery == 0, false);
        else if (SustainingValveStarved() || BreakerTurnedBack())
            changed = CheckStates(&out.changes, false, false);
        changed_after_trial = changed;
        const bool compare = plain && it > 1;
        plain = !changed && !change.supply_switched;
        if (plain && StartFromRest(change, st)) {
            plain = false;
            continue;
        }
        if (plain && Settled(change, compare ? &last : nullptr, st)) {
            // A link held after flipping too often still gets the state its rule asks at the
            // settled heads, a few times over; it must not stay in a state that breaks it.
            const bool force = forced_rounds < kForcedRounds;
            if (!CheckStates(&out.changes, true, force)) {
                // A link held at its flow across heads far apart lets by more than its share
                // of the accuracy: measured from those heads, it lets by nothing where they
                // balance, and again all a zone behind it lacks where they cannot.
                if (!remeasured && MeasureFixedFlowsFromHere(0.01 * st.qacc)) {
                    remeasured = true;
                    plain = false;
                    continue;
                }
                // A pressure-driven supply settled at a wall of its law (above its demand, or
                // below nothing where it was left free) is fixed there, and the trials go on:
                // the wall lets it by a little.
                if (FixSupplies()) {
                    plain = false;
                    continue;
                }
                // Nor while a link's law does not hold, or a junction's balance is off.
                if (!LawsAndBalance(st, &out, &balance) || balance == Balance::kOff) continue;
                out.converged = balance != Balance::kRounding;
                break;
            }
            changed_after_trial = true;
            plain = false;
            if (!states_moved_) continue;  // a link kept shut: the heads move on first
            if (force) {
                ++forced_rounds;
                ClearFlips();
            }
            ResetSupply();
        }
    }
    // Settled heads that leave a junction's balance to the trickle the solver lets through
    // shut links, or through a link held at a flow of its own, beside that flow (a zone
    // asking more than its open links can bring: behind a flow-control valve set below its
    // demand, say) are no balance, however still they stand.
    if (out.converged) {
        std::pair<int, int> ends{-1, -1};
        if (Trickle(&ends) > std::max(10 * st.qacc, 1e-6 * change.sum_q) || balance == Balance::kLetBy)
            NoBalance(ends, &out);
    }
    // Heads that settled too far apart for the accuracy are the answer as far as one goes:
    // kept as they are.
    const bool rounding = out.rounding_off.first >= 0;
    trace_ = !out.converged && !out.no_balance && !rounding;
    if (!out.converged && !rounding && !EndUnsettled(st, changed_after_trial, &change, &out)) {
        Traced(&out, true);
        return out;
    }
    Traced(&out, false);
    if (!cut_list_.empty()) LawfulZoneHeads();
    TellContradictions(st, &out);
    return out;
}

void HydraulicSolver::NoBalance(std::pair<int, int> ends, SolveOutcome* out) {
    out->converged = false;
    out->no_balance = true;
    out->trickle = ends;
    // The next solve starts from heads brought within the sources' range.
    for (const int k : fixed_) fixed_from_[size_t(k)] = 0;
}

void HydraulicSolver::TellContradictions(const SolverSettings& st, SolveOutcome* out) {
    const HydraulicModel& m = *m_;
    const double htol = std::max(st.hacc, 0.001), qtol = std::max(st.qacc, kQtol);
    NewZoneCheck();
    // A zone cut off that neither asks nor gives water stands at rest, at the head its links'
    // laws allow where they can: the links around it are judged at that head.
    auto at_rest = [&](const LinkRt& l, int n) {
        return m.CutAt(l, n) && !(zone_open_[ZoneOf(n)] & (kZoneAsks | kZoneGives));
    };
    for (const int k : stateful_) {
        const LinkRt& l = m.links[size_t(k)];
        const bool cut_to = m.CutAt(l, l.to);
        const char zone = cut_to ? zone_open_[ZoneOf(l.to)] : 0;
        if (const char* why = StateContradiction(
                m, l, htol, qtol, zone & kZoneGives,
                cut_to && !(zone & (kZoneGives | kZoneAsks | kZoneOnward)), at_rest(l, l.from),
                at_rest(l, l.to), m.CutAt(l, l.from) && (zone_open_[ZoneOf(l.from)] & kZoneAsks)))
            out->contradictions.push_back(m.link_names[size_t(k)] + ": " + why);
    }
    // Settled with a link its guard held in a state its own rule forbids (its state and the
    // heads it leads to asking each other's opposite), the solve is no answer.
    if (out->converged && !out->contradictions.empty()) {
        out->converged = false;
        out->states_unsettled = true;
    }
}

void HydraulicSolver::BeginSolve(const SolverSettings& st) {
    HydraulicModel& m = *m_;
    ClearFlips();
    for (const int k : turned_) turns_[size_t(k)] = 0;
    known_top_ = sources_top_ = NAN;
    rest_started_ = false;
    turned_.clear();
    pdd_before_.swap(pdd_nodes_);
    pdd_nodes_.clear();
    // The diagonal with room for every node's balance (LawsHold sums it there).
    diag_.resize(size_t(m.nn));
    rhs_.resize(size_t(m.nj));
    start_q_.resize(m.links.size());
    // Held in locals: the vector's growth could otherwise be taken to change the arrays.
    const int nj = m.nj;
    const double* threshold = m.threshold.data();
    const double* demand = m.demand.data();
    // Most networks have no pressure thresholds, nor junctions cut off: a packed pass over
    // the thresholds (and one over the marks) tells, before a pass that sorts them.
    if (AnyAbove(threshold, nj, 1e-4))
        for (int n = 0; n < nj; ++n)
            if (threshold[n] > 1e-4 && demand[n] > 0) pdd_nodes_.push_back(n);
    if (!pdd_nodes_.empty() && qpdd_p_.empty()) {
        qpdd_p_.assign(size_t(nj), 0);
        qpdd_c_.assign(size_t(nj), 0);
        supply_state_.assign(size_t(nj), kSupplyLaw);
        supply_flips_.assign(size_t(nj), 0);
    }
    // Links change their form between solves only by the caller, who names them; within the
    // last solve every change was taken. A setting or speed the caller changed alters the
    // link's linearisation whatever its form.
    const bool reseed = TakeInflows();
    if (!searched_) {
        outside_.clear();
        UpdateCutOff(true);
    } else if (!outside_.empty()) {
        changed_.insert(changed_.end(), outside_.begin(), outside_.end());
        outside_.clear();
        UpdateCutOff(false);
        links_same_ = false;
    } else if (reseed) {
        UpdateCutOff(false);
    } else {
        links_same_ = true;
    }
    // The factor the last solve ended with still serves the first trial when every link
    // and pressure-driven junction keeps the form it had (demands and known heads only
    // change the right side): the heads start from where they settled.
    factor_current_ = factor_current_ && links_same_ && pdd_before_ == pdd_nodes_;
    restart_ = !links_same_;
    factor_kept_ = false;
    last_dq_ = 0;
    reuse_dq_ = kKeepFactorSteps * st.qacc;
    rel_acc_ = st.relative;
    settled_flow_ = st.qacc;
    // A junction's supply is its demand, or nothing where no water reaches it; a
    // pressure-driven one keeps what the last solve gave it unless it is cut off.
    double* supply = m.supply.data();
    const char* cut_off = m.cut_off.data();
    const char* isolated = m.isolated.data();
    char any_out = 0;
    for (int n = 0; n < nj; ++n) any_out |= char(cut_off[n] | isolated[n]);
    if (pdd_nodes_.empty() && !any_out) {
        for (int n = 0; n < nj; ++n) supply[n] = demand[n];
    } else if (pdd_nodes_.empty()) {
        SuppliesOrNone(cut_off, isolated, demand, supply, size_t(nj));
        for (int n = nj / 4 * 4; n < nj; ++n) supply[n] = (cut_off[n] | isolated[n]) ? 0.0 : demand[n];
    } else {
        for (int n = 0; n < nj; ++n)
            if (!(threshold[n] > 1e-4 && demand[n] > 0))
                supply[n] = (cut_off[n] | isolated[n]) ? 0.0 : demand[n];
            else if (cut_off[n])
                supply[n] = 0;
    }
    BalancingSupplies();
    // The checks of this solve are numbered after those of the last: no closing of that
    // one counts as the check before. Control valves are looked at in every check, the
    // other links in every other one early on.
    valve_check_ += 2;
    link_check_ += 2;
}

bool HydraulicSolver::CheckStates(std::vector<std::string>* log, bool links, bool force) {
    NewZoneCheck();
    ++valve_check_;
    link_check_ += links;
    held_shut_ = false;
    bool changed = ValveStatus(log, force);
    if (links) {
        changed = LinkStatus(log, force) || changed;
        changed = TankStatus(log) || changed;
    }
    if (changed) factor_current_ = false, restart_ = true;
    if (changed && UpdateCutOff(false)) ResetSupply();
    states_moved_ = changed;
    return changed || held_shut_;
}

void HydraulicSolver::Take(const TrialChange& c, SolveOutcome* out) {
    out->max_dh = c.max_dh;
    out->max_dq = c.max_dq;
    out->sum_dq = c.sum_dq;
    out->sum_q = c.sum_q;
}

bool HydraulicSolver::EndUnsettled(const SolverSettings& st, bool changed_after_trial, TrialChange* change,
                                   SolveOutcome* out) {
    HydraulicModel& m = *m_;
    // At the trial limit: give every link the state its rule asks at the last heads, and
    // let the flows follow those states.
    if (!out->no_balance && (CheckStates(&out->changes, true, true) || changed_after_trial)) {
        for (int it = 0; it < kSettleTrials; ++it) {
            if (!Iterate(change)) return false;
            Take(*change, out);
            if (!change->supply_switched && Settled(*change, nullptr, st)) break;
        }
    }
    // Nor does a link held at its flow across heads far apart leave the water's balance to
    // what it lets by.
    if (!out->no_balance && MeasureFixedFlowsFromHere(0.01 * st.qacc)) {
        if (!Iterate(change)) return false;
        Take(*change, out);
    }
    // Whatever the trials reached, no link that passes water one way only stands open
    // carrying it backwards (two pumps circulating water between them, a source filled
    // back through its pumps): those links shut and the flows follow, until none does.
    // Each round shuts at least one link for good, so the rounds are few.
    for (size_t round = 0; round < checked_.size() + valves_.size() && ShutReversed(&out->changes); ++round) {
        if (!Iterate(change)) return false;
        Take(*change, out);
    }
    // Unsettled where junctions balance only through what links let by beside their flows
    // (a zone asking more than a valve at its limit lets through, whose heads never settle),
    // no heads balance it either.
    std::pair<int, int> ends{-1, -1};
    if (!out->no_balance &&
        (Trickle(&ends) > std::max(10 * st.qacc, 1e-6 * change->sum_q) || !FlowsBalance(st.qacc)))
        NoBalance(ends, out);
    // An unsettled solve keeps its heads within what the sources can give.
    double lo, hi;
    if (HeadBounds(m, &lo, &hi)) {
        for (int n = 0; n < m.nj; ++n) {
            double& h = m.head[size_t(n)];
            if (h < lo - st.hacc || h > hi + st.hacc || !std::isfinite(h)) {
                h = std::isfinite(h) ? std::clamp(h, lo, hi) : hi;
                out->heads_bounded = true;
            }
        }
    }
    return true;
}

bool HeadRange(const HydraulicModel& m, double* lo, double* hi) {
    for (int n = 0; n < m.nj; ++n)
        if (m.demand[size_t(n)] < 0) return false;
    bool any = false;
    double low = 0, high = 0, lift = 0;
    for (int n = m.nj; n < m.nn; ++n) {
        if (m.isolated[size_t(n)]) continue;
        const double h = m.head[size_t(n)];
        low = any ? std::min(low, h) : h;
        high = any ? std::max(high, h) : h;
        any = true;
    }
    for (const LinkRt& l : m.links)
        if (l.kind == LinkKind::kPump && l.curve && l.speed > 0)
            lift += l.speed * l.speed * std::max(0.0, EvalCurve(*l.curve, 0).h);
    for (const LinkRt& l : m.links)  // a pressure valve may hold a setting above its sources
        if ((l.kind == LinkKind::kPrv || l.kind == LinkKind::kPsv) && !m.Closed(l))
            low = std::min(low, l.setting), high = std::max(high, l.setting);
    *lo = low;
    *hi = high + lift;
    return any;
}

}  // namespace qorsim
