#include "engine/hydraulics.h"

#include <algorithm>
#include <cmath>

namespace qorsim {

namespace {
constexpr double kClosedP = 1e-10;  // conductance of a closed link (m3/s per m)
constexpr double kSmallR = 1e-4;    // resistance of a fully open valve without a local loss
// Floors of the slope dh/dQ of a linearisation (m per m3/s). A pipe's never exceeds the
// slope it has in laminar flow, so short wide pipes keep their own (tiny) slope; open valves
// have their own resistance as the floor.
constexpr double kMinSlope = 1e-3;
constexpr double kLeastSlope = 1e-7;
constexpr double kBig = 1e12;                 // weight that holds a node at a valve's head
constexpr double kPenalty = 1e8;              // slope of the supply law outside 0 .. demand
constexpr double kHtol = 0.00015;             // m, head tolerance of the state checks
constexpr double kQtol = 0.0001 * 0.0283168;  // m3/s, flow tolerance of the state checks
// Link states are checked every kCheckEvery trials up to trial kCheckUntil, and again once
// the solution has settled; a solve that reaches its trial limit gets kSettleTrials more
// with the states its last heads call for.
constexpr int kCheckEvery = 2;
constexpr int kCheckUntil = 10;
constexpr int kSettleTrials = 10;
constexpr int kMaxFlips = 6;  // state changes of one link before its state is held
// The part of a pump curve's flows, from no flow on, where the pump's slope has a floor.
constexpr double kPumpLowFlow = 0.05;
constexpr int kForcedRounds = 3;
// Active pressure valves up to this many get flows that agree with the heads in each trial;
// beyond, each costs more than the trials it saves, and their flows lag a trial behind.
constexpr int kMaxHeldSolved = 64;
// A trial keeps the factor of the trial before when that one's flows moved by at most this
// many flow accuracies: the matrix then differs too little to slow the last steps.
constexpr double kKeepFactorSteps = 30;
// ... as long as every link's slope is within this fraction of the one in the factor, or it
// is one of at most kMostUpdates pipes and throttle valves whose own slopes the factor takes
// in (a change along their paths in it, far cheaper than a factor made anew).
constexpr double kKeepMismatch = 0.05;
constexpr int kMostUpdates = 16;

// Gaussian elimination with partial pivoting on an n x (n+1) augmented row-major matrix;
// the solution replaces the last column. False when the matrix is singular.
bool SolveDense(size_t n, double* a) {
    const size_t w = n + 1;
    for (size_t c = 0; c < n; ++c) {
        size_t piv = c;
        for (size_t r = c + 1; r < n; ++r)
            if (std::fabs(a[r * w + c]) > std::fabs(a[piv * w + c])) piv = r;
        if (!(std::fabs(a[piv * w + c]) > 1e-12)) return false;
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
constexpr double kHeadDropAllowance = 100;  // m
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

const char* LinkStateText(const HydraulicModel& m, const LinkRt& l) {
    if (l.user_closed || (l.kind == LinkKind::kPump && l.speed <= 0)) return "closed";
    if (m.isolated[size_t(l.from)] || m.isolated[size_t(l.to)]) return "closed (tank out of service)";
    if (l.tank_blocked) return "closed (tank full or empty)";
    if (l.state == LinkState::kClosed) {
        if (l.kind == LinkKind::kPump) return "closed (cannot deliver the head)";
        return "closed";
    }
    if (l.state == LinkState::kActive) return "active";
    return "open";
}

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
    std::vector<char> slot_seen(size_t(ldl_.FactorNonzeros()), 0);  // by position in the factor
    for (LinkRt& l : m_->links) l.slot = -1, l.slot_first = false;
    for (size_t i = 0; i < who.size(); ++i) {
        LinkRt& l = m_->links[who[i]];
        l.slot = ldl_.OffPosition(slots[i]);
        l.slot_first = !slot_seen[size_t(l.slot)];
        slot_seen[size_t(l.slot)] = 1;
    }
    diag_.assign(size_t(m_->nj), 0);
    rhs_.assign(size_t(m_->nj), 0);
    qpdd_p_.assign(size_t(m_->nj), 0);
    qpdd_c_.assign(size_t(m_->nj), 0);
    big_.assign(size_t(m_->nj), 0);
    big_head_.assign(size_t(m_->nj), 0);
    seen_.assign(size_t(m_->nn), 0);
    zone_mark_.assign(size_t(m_->nj), 0);
    zone_floods_ = zone_base_ = 0;
    closed_seen_.assign(m_->links.size(), 2);
    shut_check_.assign(m_->links.size(), -2);
    valve_check_ = link_check_ = 0;
    form_seen_.assign(m_->links.size(), -1);
    factor_current_ = false;
    paths_held_.clear();
    fed_row_.assign(size_t(m_->nj), -1);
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
}

void HydraulicSolver::InitialFlows() {
    HydraulicModel& m = *m_;
    // The flow of one foot per second, the usual start of the method; a valve carries no
    // more than the largest main beside it, so that one drawn far wider than its pipes
    // does not start with a flood.
    auto main_flow = [&](int n) {
        double q = 0;
        for (int p = m.inc_start[size_t(n)]; p < m.inc_start[size_t(n) + 1]; ++p) {
            const LinkRt& o = m.links[size_t(m.inc_link[size_t(p)])];
            if (IsPipe(o.kind)) q = std::max(q, o.area * 0.3048);
        }
        return q;
    };
    for (LinkRt& l : m.links) {
        if (l.kind == LinkKind::kPump && l.curve) {
            l.q = 0.5 * CurveMaxFlow(*l.curve) * std::max(l.speed, 0.0);
        } else if (l.kind == LinkKind::kHydrant) {
            l.q = 1e-4;
        } else {
            l.q = l.area * 0.3048;  // one foot per second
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

bool HydraulicSolver::Pdd(int n) const {
    return m_->threshold[size_t(n)] > 1e-4 && m_->demand[size_t(n)] > 0;
}

namespace {
// An open pipe's head loss h and its slope g at flow q (|q| = aq), its local loss included.
template <bool kPlain>
inline void PipeLaw(LinkRt& l, double q, double aq, double* h, double* g) {
    if constexpr (kPlain) {
        const LossSlope f = l.friction.EvalNearHazenWilliams(q, &l.law_inv_aq, &l.law_t);
        *h = f.h;
        *g = f.g;
    } else {
        const LossSlope f = l.friction.EvalNear(q, &l.law_inv_aq, &l.law_t);
        *h = f.h + l.m_local * q * aq;
        *g = f.g + 2 * l.m_local * aq;
    }
}
// Coefficients of an open pipe; the slope floor only sets the step, not the solution. A
// Hazen-Williams pipe without a local loss (kPlain) reads only the first line of its record:
// the terms left out are exact zeros there.
template <bool kPlain = false>
inline void PipeCoefficients(LinkRt& l) {
    l.special = 0;
    l.shut = false;
    const double q = l.q, aq = std::fabs(q);
    double h, g;
    PipeLaw<kPlain>(l, q, aq, &h, &g);
    if (!(g > l.min_slope)) g = l.min_slope;
    l.p = 1.0 / g;
    l.c = q - l.p * h;
}
// The same with the conductance p of the factored matrix kept: only the law is new. Returns
// how far the slope the law has now is from the kept one (relative); nothing for a flow
// within `settled` of zero, whose slope is not known to the flow accuracy anyway.
template <bool kPlain = false>
inline double PipeLawKeepingSlope(LinkRt& l, double settled) {
    const double q = l.q, aq = std::fabs(q);
    double h, g;
    PipeLaw<kPlain>(l, q, aq, &h, &g);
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
inline void ThrottleCoefficients(LinkRt& l) {
    l.special = 0;
    l.shut = false;
    const double q = l.q, aq = std::fabs(q), m = ThrottleCoefficient(l);
    double g = 2 * m * aq + kSmallR;
    if (!(g > l.min_slope)) g = l.min_slope;
    l.p = 1.0 / g;
    l.c = q - l.p * (m * q * aq + kSmallR * q);
}
inline double ThrottleLawKeepingSlope(LinkRt& l, double settled) {
    const double q = l.q, aq = std::fabs(q), m = ThrottleCoefficient(l);
    l.c = q - l.p * (m * q * aq + kSmallR * q);
    double g = 2 * m * aq + kSmallR;
    if (!(g > l.min_slope)) g = l.min_slope;
    return aq > settled ? std::fabs(g * l.p - 1.0) : 0.0;
}

// The forms of the links that Assemble takes by the short way (HydraulicSolver::open_pipe_).
constexpr char kPipe = 1, kThrottle = 2, kPlainPipe = 3;
// The form of a link that is open and carries no forced flow; 0 for the general way.
inline char ShortForm(const LinkRt& l) {
    if (IsPipe(l.kind))
        return l.friction.formula == Formula::kHazenWilliams && l.m_local == 0 ? kPlainPipe : kPipe;
    return l.kind == LinkKind::kTcv ? kThrottle : 0;
}
inline double LawKeepingSlope(char form, LinkRt& l, double settled) {
    return form == kPlainPipe ? PipeLawKeepingSlope<true>(l, settled)
           : form == kPipe    ? PipeLawKeepingSlope(l, settled)
                              : ThrottleLawKeepingSlope(l, settled);
}
inline void FormCoefficients(char form, LinkRt& l) {
    if (form == kPlainPipe)
        PipeCoefficients<true>(l);
    else if (form == kPipe)
        PipeCoefficients(l);
    else
        ThrottleCoefficients(l);
}
}  // namespace

void HydraulicSolver::Coefficients(LinkRt& l) {
    l.special = 0;
    l.shut = m_->Closed(l);
    if (m_->CutOff(l.from) || m_->CutOff(l.to)) {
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
        l.c = l.forced_q;
        l.special = 3;
        return;
    }
    double h = 0, g = 0;
    const double q = l.q, aq = std::fabs(q);
    auto open_valve = [&](double k) {
        // K v2/2g with v = Q/A; the valve's diameter is above 0 (checked when read).
        const double m = k > 0 ? k / (2 * kGravity * l.area * l.area) : 0.0;
        h = m * q * aq + kSmallR * q;
        g = 2 * m * aq + kSmallR;
    };
    switch (l.kind) {
        case LinkKind::kPipe:
        case LinkKind::kCheckValvePipe:
        case LinkKind::kClosablePipe: {
            LossSlope f = l.friction.EvalNear(q, &l.law_inv_aq, &l.law_t);
            h = f.h + l.m_local * q * aq;
            g = f.g + 2 * l.m_local * aq;
            break;
        }
        case LinkKind::kPump: {
            const double s = l.speed;
            if (!l.curve) break;
            // A curve flat at no flow would make the pump, near it, a source of any flow at
            // its shut-off head: a pump at no flow would flood the network in the trial after
            // a link opened, and two in parallel circulate without bound. In that trial, and
            // against the flow, the slope below the first twentieth of its flows is at least
            // the curve's mean slope over that part.
            const double low = s * l.low_slope;
            if (q < 0) {
                // Below zero flow the curve is not extended (a quadratic would turn over and
                // its slope change sign): the line through the shut-off head instead, never
                // rising, so that the iteration heads for the state check that shuts it.
                const CurveValue c0 = EvalCurve(*l.curve, 0);
                g = std::max({-s * c0.dh, low, l.min_slope});
                h = -s * s * c0.h + g * q;
                break;
            }
            const CurveValue cv = EvalCurve(*l.curve, q / s);
            h = -s * s * cv.h;
            g = -s * cv.dh;
            if (restart_ && q < kPumpLowFlow * s * CurveMaxFlow(*l.curve)) g = std::max(g, low);
            break;
        }
        case LinkKind::kHydrant: {
            CurveValue cv = l.curve ? EvalCurve(*l.curve, q) : CurveValue{};
            h = cv.h;
            g = cv.dh;
            break;
        }
        case LinkKind::kPrv:
        case LinkKind::kPsv:
            if (l.state == LinkState::kActive) {
                const bool prv = l.kind == LinkKind::kPrv;
                if (!m_->Fixed(prv ? l.to : l.from)) {
                    l.p = kClosedP;
                    l.c = l.q;
                    l.special = prv ? 1 : 2;
                    return;
                }
            }
            open_valve(l.m_local);
            break;
        case LinkKind::kFcv:
            if (l.state == LinkState::kActive) {
                l.p = kClosedP;
                l.c = l.setting;
                l.special = 3;
                return;
            }
            open_valve(l.m_local);
            break;
        case LinkKind::kPbv:
            if (l.state == LinkState::kActive && l.setting > 0) {
                l.p = 1.0 / kSmallR;
                l.c = -l.p * l.setting;
                return;
            }
            open_valve(l.m_local);
            break;
        case LinkKind::kTcv:
            open_valve(l.m_local + std::max(0.0, l.setting));
            break;
    }
    // The slope only sets the step; the law itself stays in h, so the floor changes the
    // path to the solution, not the solution.
    if (!(g > l.min_slope)) g = l.min_slope;
    if (keep_p_)
        keep_mismatch_ = std::max(keep_mismatch_, std::fabs(g * l.p - 1.0));
    else
        l.p = 1.0 / g;
    l.c = q - l.p * h;
}

void HydraulicSolver::Suspect(int link) {
    if (std::find(suspects_.begin(), suspects_.end(), link) != suspects_.end()) return;
    suspects_[next_suspect_] = link;
    next_suspect_ = (next_suspect_ + 1) % suspects_.size();
}

void HydraulicSolver::Assemble() {
    HydraulicModel& m = *m_;
    // Every value of the matrix is set below, the diagonal here and each slot by its first
    // link. With keep_p_ the factor is not made again: the conductances stay those it was
    // made with and only the right side counts.
    const bool matrix = !keep_p_;
    // The links whose slopes last stopped trials from keeping the factor are looked at
    // first: on most networks the same few links (pumps, valves) do so trial after trial,
    // and the trial is then known to need a new factor before the rest is assembled. Pipes
    // and throttle valves off their slopes are taken into the kept factor below.
    if (!matrix) {
        for (const int k : suspects_) {
            if (k < 0 || size_t(k) >= m.links.size() || open_pipe_[size_t(k)]) continue;
            LinkRt& l = m.links[size_t(k)];
            Coefficients(l);
            if (keep_mismatch_ > kKeepMismatch) {
                keep_mismatch_ = kKeepMismatch + 1;
                return;
            }
        }
    }
    {
        // A junction's supply is its demand, or nothing when it is cut off or isolated (the
        // pressure-driven ones are made below).
        double* diag = diag_.data();
        double* rhs = rhs_.data();
        const double* supply = m.supply.data();
        std::fill(diag, diag + m.nj, 0.0);
        for (int n = 0, nj = m.nj; n < nj; ++n) rhs[n] = -supply[n];
    }
    for (const int n : pdd_nodes_) {
        if (m.cut_off[size_t(n)] || m.isolated[size_t(n)]) continue;
        rhs_[size_t(n)] = 0;
        // Supply below the threshold: a virtual link to the ground level with
        // h(q) = Pt (q/D)^2 on 0 .. D and steep walls outside.
        const double d = m.demand[size_t(n)], pt = m.threshold[size_t(n)], q = m.supply[size_t(n)];
        double h, g;
        if (q > d) {
            h = pt + kPenalty * (q - d);
            g = kPenalty;
        } else if (q < 0) {
            h = kPenalty * q;
            g = kPenalty;
        } else {
            h = pt * (q / d) * (q / d);
            g = std::max(2 * pt * q / (d * d), 2e-3 * pt / d);
        }
        const double p = matrix ? 1.0 / g : qpdd_p_[size_t(n)], c = q - p * h;
        if (!matrix) keep_mismatch_ = std::max(keep_mismatch_, std::fabs(g * p - 1.0));
        qpdd_p_[size_t(n)] = p;
        qpdd_c_[size_t(n)] = c;
        diag_[size_t(n)] = p;
        rhs_[size_t(n)] += -c + p * m.ground[size_t(n)];
    }
    held_.clear();
    leaky_.clear();
    double* diag = diag_.data();
    double* rhs = rhs_.data();
    double* off = ldl_.OffValues();
    const char* open_pipe = open_pipe_.data();
    // Held in locals: the stores into the links' one-byte fields could alias anything.
    LinkRt* links = m.links.data();
    const size_t nl = m.links.size();
    for (size_t k = 0; k < nl; ++k) {
        LinkRt& l = links[k];
        // Open pipes (and open throttle valves) between two junctions are nearly every
        // link: their law and their place in the matrix without the general path's checks.
        if (const char form = open_pipe[k]) {
            if (!matrix) {
                if (LawKeepingSlope(form, l, settled_flow_) > kKeepMismatch) {
                    // Its own slope goes into the kept factor; past the limit the trial is
                    // made again in full: no use going on.
                    if (updates_.size() >= size_t(kMostUpdates)) {
                        keep_mismatch_ = kKeepMismatch + 1;
                        return;
                    }
                    updates_.push_back({int(k), l.p});
                    FormCoefficients(form, l);
                }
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
                    off[l.slot] = (l.slot_first ? 0.0 : off[l.slot]) - p;
                    continue;
                }
            }
        } else {
            Coefficients(l);
            if (!matrix && keep_mismatch_ > kKeepMismatch) {
                Suspect(int(k));
                return;
            }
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
            if (matrix && l.slot >= 0) off[l.slot] = (l.slot_first ? 0.0 : off[l.slot]) - l.p;
        } else if (ff && !ft) {
            rhs[l.to] += l.p * m.head[size_t(l.from)];
        } else if (!ff && ft) {
            rhs[l.from] += l.p * m.head[size_t(l.to)];
        }
        if (l.special == 1 || l.special == 2) held_.push_back(int(k));
        if (l.shut || l.special == 3) leaky_.push_back(int(k));
        if (l.special == 1) {
            big_[size_t(l.to)] = 1;
            big_head_[size_t(l.to)] = l.setting;
        } else if (l.special == 2) {
            big_[size_t(l.from)] = 1;
            big_head_[size_t(l.from)] = l.setting;
        }
    }
    for (const int k : held_) {
        const LinkRt& l = m.links[size_t(k)];
        const int n = l.special == 1 ? l.to : l.from;
        if (big_[size_t(n)]) {
            diag[n] += kBig;
            rhs[n] += kBig * big_head_[size_t(n)];
            big_[size_t(n)] = 0;  // left clear for the next trial
        }
    }
    // A junction cut off has no head of its own, and its links carry nothing: an equation
    // of its own keeps its head, and the heads around it give it one after the solve. In
    // the system, such a zone would hang on the trickle of its shut links alone, a pivot
    // lost in the rounding of its own conductances. Every other junction has a link with
    // water (or a shut one's trickle to a known head): no value of the diagonal is zero.
    for (const int n : cut_list_) {
        diag[n] = 1;
        rhs[n] = m.head[size_t(n)];
    }
}

bool HydraulicSolver::UpdateCutOff(bool every_link) {
    HydraulicModel& m = *m_;
    bool same = searched_;
    bool links_same = true;
    // In locals: the one-byte stores below could alias anything.
    const LinkRt* links = m.links.data();
    LinkRt* links_rw = m.links.data();
    char* closed_seen = closed_seen_.data();
    char* open_pipe = open_pipe_.data();
    char* form_seen = form_seen_.data();
    // Within a solve the zones change by what the links that opened or shut did: a link that
    // opened between two junctions with water, or shut at a junction without, changes none
    // (the usual case of a pump or valve opening again); one that shut between two with
    // water, or opened at one without, may.
    const bool every = every_link || !searched_;
    auto cut = [&](int n) { return !m.Fixed(n) && m.cut_off[size_t(n)]; };
    shut_between_.clear();
    opened_into_.clear();
    auto take = [&](size_t k) {
        const LinkRt& l = links[k];
        const char c = m.Closed(l) ? 1 : 0;
        if (closed_seen[k] != c) {
            closed_seen[k] = c, same = false;
            const bool cut_end = cut(l.from) || cut(l.to);
            if (c && !cut_end) shut_between_.push_back(int(k));
            if (!c && cut_end) opened_into_.push_back(int(k));
        }
        open_pipe[k] = ShortWay(l, c);
        // Its setting may have changed too.
        if (l.kind == LinkKind::kTcv) links_rw[k].law_inv_aq = NAN;
        const char form = char(c | (l.forced ? 2 : 0) | (int(l.state) << 2));
        if (form_seen[k] != form) form_seen[k] = form, links_same = false;
    };
    if (every) {
        for (size_t k = 0, nl = m.links.size(); k < nl; ++k) take(k);
        // Pump speeds and valve settings change the linearisation of those links too.
        for (size_t i = 0; i < ruled_.size(); ++i) {
            const LinkRt& l = m.links[size_t(ruled_[i])];
            if (ruled_seen_[2 * i] != l.speed || ruled_seen_[2 * i + 1] != l.setting) {
                ruled_seen_[2 * i] = l.speed, ruled_seen_[2 * i + 1] = l.setting;
                links_same = false;
            }
        }
    } else {
        // Within a solve only the state checks change links, and they name the ones.
        for (const int k : changed_) take(size_t(k));
    }
    changed_.clear();
    links_same_ = links_same && same;
    if (same) return false;
    if (!every) {
        // A link shut with a way round it for the water changes nothing; with only gains or
        // only losses the zones change around the links concerned.
        std::erase_if(shut_between_, [&](int k) { return PassesAround(k); });
        if (shut_between_.empty()) return opened_into_.empty() ? false : GainWater();
        if (opened_into_.empty())
            if (const int lost = LoseWater(); lost >= 0) return lost > 0;
    }
    searched_ = true;
    std::fill(seen_.begin(), seen_.end(), 0);
    stack_.clear();
    for (int n = m.nj; n < m.nn; ++n)
        if (!m.isolated[size_t(n)]) {
            seen_[size_t(n)] = 1;
            stack_.push_back(n);
        }
    while (!stack_.empty()) {
        int n = stack_.back();
        stack_.pop_back();
        for (int p = m.inc_start[size_t(n)]; p < m.inc_start[size_t(n) + 1]; ++p) {
            // Closed() of every link, just taken; water passes a one-way link only from its
            // start (inc_other_ is -1 then from its end).
            const int o = inc_other_[size_t(p)];
            if (o < 0 || closed_seen_[size_t(m.inc_link[size_t(p)])]) continue;
            if (!seen_[size_t(o)]) {
                seen_[size_t(o)] = 1;
                stack_.push_back(o);
            }
        }
    }
    bool changed = false;
    cut_list_.clear();
    for (int n = 0; n < m.nj; ++n) {
        const char c = seen_[size_t(n)] ? 0 : 1;
        if (c) cut_list_.push_back(n);
        if (c == m.cut_off[size_t(n)]) continue;
        changed = true;
        MarkCutOff(n, c);
    }
    return changed;
}

char HydraulicSolver::ShortWay(const LinkRt& l, bool closed) const {
    return closed || l.forced || m_->CutOff(l.from) || m_->CutOff(l.to) ? 0 : ShortForm(l);
}

void HydraulicSolver::MarkCutOff(int node, char cut) {
    HydraulicModel& m = *m_;
    m.cut_off[size_t(node)] = cut;
    for (int p = m.inc_start[size_t(node)]; p < m.inc_start[size_t(node) + 1]; ++p) {
        const int k = m.inc_link[size_t(p)];
        open_pipe_[size_t(k)] = ShortWay(m.links[size_t(k)], closed_seen_[size_t(k)]);
    }
}

int HydraulicSolver::NewMarks(int count) {
    if (reach_mark_.size() != size_t(m_->nn) || reach_id_ > INT32_MAX - count) {
        reach_mark_.assign(size_t(m_->nn), 0);
        reach_id_ = 0;
    }
    const int first = reach_id_ + 1;
    reach_id_ += count;
    return first;
}

bool HydraulicSolver::GainWater() {
    // Water enters each zone cut off through the links opened into it, and spreads over its
    // open links.
    HydraulicModel& m = *m_;
    bool changed = false;
    stack_.clear();
    auto enter = [&](int from, int to) {
        const bool wet = m.Fixed(from) ? !m.isolated[size_t(from)] : !m.cut_off[size_t(from)];
        if (!wet || m.Fixed(to) || !m.cut_off[size_t(to)]) return;
        MarkCutOff(to, 0);
        stack_.push_back(to);
        changed = true;
    };
    for (const int k : opened_into_) {
        const LinkRt& l = m.links[size_t(k)];
        enter(l.from, l.to);
        if (!OneWay(l.kind)) enter(l.to, l.from);
    }
    while (!stack_.empty()) {
        const int n = stack_.back();
        stack_.pop_back();
        for (int p = m.inc_start[size_t(n)]; p < m.inc_start[size_t(n) + 1]; ++p) {
            const int o = inc_other_[size_t(p)];
            if (o < 0 || closed_seen_[size_t(m.inc_link[size_t(p)])] || m.Fixed(o) || !m.cut_off[size_t(o)])
                continue;
            MarkCutOff(o, 0);
            stack_.push_back(o);
        }
    }
    if (changed) std::erase_if(cut_list_, [&](int n) { return !m.cut_off[size_t(n)]; });
    return changed;
}

int HydraulicSolver::LoseWater() {
    HydraulicModel& m = *m_;
    const size_t most = std::max(size_t(64), size_t(m.nn) / 4);
    const int zone = NewMarks(2), fed = zone + 1;
    // Only junctions downstream of the shut links over the open ones can have lost water: that
    // zone, unless it grows so large that the full search is as quick.
    std::vector<int>& z = reach_queue_;
    z.clear();
    auto add = [&](int n) {
        if (m.Fixed(n) || m.cut_off[size_t(n)] || reach_mark_[size_t(n)] == zone) return;
        reach_mark_[size_t(n)] = zone;
        z.push_back(n);
    };
    for (const int k : shut_between_) {
        const LinkRt& l = m.links[size_t(k)];
        add(l.to);
        if (!OneWay(l.kind)) add(l.from);
    }
    for (size_t i = 0; i < z.size(); ++i) {
        if (z.size() > most) return -1;
        const int n = z[i];
        for (int p = m.inc_start[size_t(n)]; p < m.inc_start[size_t(n) + 1]; ++p) {
            const int o = inc_other_[size_t(p)];
            if (o >= 0 && !closed_seen_[size_t(m.inc_link[size_t(p)])]) add(o);
        }
    }
    // Water still comes into the zone where an open link brings it from a junction outside,
    // which kept its water, or from a known head; it spreads over the zone's open links.
    stack_.clear();
    for (const int n : z)
        for (int p = m.inc_start[size_t(n)]; p < m.inc_start[size_t(n) + 1]; ++p) {
            const LinkRt& l = m.links[size_t(m.inc_link[size_t(p)])];
            const int o = l.from == n ? l.to : l.from;
            if (closed_seen_[size_t(m.inc_link[size_t(p)])] || (OneWay(l.kind) && l.to != n)) continue;
            if (reach_mark_[size_t(o)] == zone || reach_mark_[size_t(o)] == fed) continue;
            if (m.Fixed(o) ? m.isolated[size_t(o)] : m.cut_off[size_t(o)]) continue;
            reach_mark_[size_t(n)] = fed;
            stack_.push_back(n);
            break;
        }
    while (!stack_.empty()) {
        const int n = stack_.back();
        stack_.pop_back();
        for (int p = m.inc_start[size_t(n)]; p < m.inc_start[size_t(n) + 1]; ++p) {
            const int o = inc_other_[size_t(p)];
            if (o < 0 || closed_seen_[size_t(m.inc_link[size_t(p)])] || reach_mark_[size_t(o)] != zone)
                continue;
            reach_mark_[size_t(o)] = fed;
            stack_.push_back(o);
        }
    }
    bool changed = false;
    for (const int n : z)
        if (reach_mark_[size_t(n)] != fed) {
            MarkCutOff(n, 1);
            cut_list_.push_back(n);
            changed = true;
        }
    return changed ? 1 : 0;
}

void HydraulicSolver::StandInHeads(double* x) {
    // Each zone of junctions cut off (joined by open links) stands at one head: the mean of
    // the nodes with water it touches through open links (a valve standing open at no flow
    // out of it), else through its shut links; a zone that touches only other zones takes
    // the mean of theirs, once they have one.
    const HydraulicModel& m = *m_;
    const int first = NewMarks(int(cut_list_.size()));
    zone_members_.clear();
    zone_start_.clear();
    for (const int n : cut_list_) {
        if (reach_mark_[size_t(n)] >= first) continue;
        const int zone = first + int(zone_start_.size());
        zone_start_.push_back(int(zone_members_.size()));
        reach_mark_[size_t(n)] = zone;
        zone_members_.push_back(n);
        for (size_t i = size_t(zone_start_.back()); i < zone_members_.size(); ++i) {
            const int j = zone_members_[i];
            for (int p = m.inc_start[size_t(j)]; p < m.inc_start[size_t(j) + 1]; ++p) {
                const int k = m.inc_link[size_t(p)];
                const LinkRt& l = m.links[size_t(k)];
                const int o = l.from == j ? l.to : l.from;
                if (closed_seen_[size_t(k)] || !m.CutOff(o) || reach_mark_[size_t(o)] >= first) continue;
                reach_mark_[size_t(o)] = zone;
                zone_members_.push_back(o);
            }
        }
    }
    const size_t zones = zone_start_.size();
    zone_start_.push_back(int(zone_members_.size()));
    zone_head_.assign(zones, NAN);
    // The mean head of the nodes around zone z: through open links (open true) or shut ones
    // to nodes with water, or (around_zones) to zones that have a head; NaN without any.
    auto around = [&](size_t z, bool open, bool around_zones) {
        double sum = 0;
        int count = 0;
        for (int i = zone_start_[z]; i < zone_start_[z + 1]; ++i) {
            const int j = zone_members_[size_t(i)];
            for (int p = m.inc_start[size_t(j)]; p < m.inc_start[size_t(j) + 1]; ++p) {
                const int k = m.inc_link[size_t(p)];
                const LinkRt& l = m.links[size_t(k)];
                const int o = l.from == j ? l.to : l.from;
                double h;
                if (m.CutOff(o)) {
                    if (!around_zones) continue;
                    h = zone_head_[size_t(reach_mark_[size_t(o)] - first)];
                    if (std::isnan(h)) continue;
                } else {
                    if (around_zones || open == bool(closed_seen_[size_t(k)])) continue;
                    h = m.Fixed(o) ? m.head[size_t(o)] : x[o];
                }
                sum += h;
                ++count;
            }
        }
        return count > 0 ? sum / count : NAN;
    };
    size_t pending = 0;
    for (size_t z = 0; z < zones; ++z) {
        double h = around(z, true, false);
        if (std::isnan(h)) h = around(z, false, false);
        zone_head_[z] = h;
        pending += std::isnan(h);
    }
    // Every junction has a path to a known head: each round gives at least one zone a head.
    while (pending > 0) {
        size_t given = 0;
        for (size_t z = 0; z < zones; ++z) {
            if (!std::isnan(zone_head_[z])) continue;
            zone_head_[z] = around(z, false, true);
            given += !std::isnan(zone_head_[z]);
        }
        if (given == 0) break;
        pending -= given;
    }
    for (size_t z = 0; z < zones; ++z) {
        if (std::isnan(zone_head_[z])) continue;  // keeps the head it had
        for (int i = zone_start_[z]; i < zone_start_[z + 1]; ++i) x[zone_members_[size_t(i)]] = zone_head_[z];
    }
}

bool HydraulicSolver::Reaches(int from, int to) {
    // Breadth first, so that the short way round a loop turns up before the search strays;
    // one that takes in many junctions gives up, and the full search decides.
    constexpr size_t kMostNodes = 128;
    const HydraulicModel& m = *m_;
    if (from == to) return true;
    const int id = NewMarks(1);
    reach_queue_.clear();
    reach_queue_.push_back(from);
    reach_mark_[size_t(from)] = id;
    for (size_t next = 0; next < reach_queue_.size() && reach_queue_.size() <= kMostNodes; ++next) {
        const int n = reach_queue_[next];
        for (int p = m.inc_start[size_t(n)]; p < m.inc_start[size_t(n) + 1]; ++p) {
            const int o = inc_other_[size_t(p)];
            if (o < 0 || closed_seen_[size_t(m.inc_link[size_t(p)])] || reach_mark_[size_t(o)] == id)
                continue;
            if (o == to) return true;
            reach_mark_[size_t(o)] = id;
            reach_queue_.push_back(o);
        }
    }
    return false;
}

bool HydraulicSolver::PassesAround(int link) {
    // Water that went through the link, either way it could, finds a way round it: every
    // junction that had water keeps it. A known head needs none brought to it.
    const LinkRt& l = m_->links[size_t(link)];
    if (!m_->Fixed(l.to) && !Reaches(l.from, l.to)) return false;
    return OneWay(l.kind) || m_->Fixed(l.from) || Reaches(l.to, l.from);
}

namespace {
void Note(std::vector<std::string>* log, const HydraulicModel& m, const LinkRt& l, const char* before) {
    if (!log) return;
    const char* after = LinkStateText(m, l);
    if (std::string(before) != after)
        log->push_back(m.link_names[size_t(&l - m.links.data())] + " " + before + " -> " + after);
}

// The forward head at which a shut check valve opens: the head that drives ten times the
// flow tolerance through the open pipe, when that is below the head tolerance. A short
// wide pipe carries real flow on heads far below the tolerance.
double CheckValveOpeningHead(const LinkRt& l, double htol, double qtol) {
    const double q = 10 * qtol;
    const double h = l.friction.Eval(q).h + l.m_local * q * q;
    return std::min(htol, std::max(h, 1e-9));
}

// A pump or hydrant by the head its curve can overcome: margin is that head less the head
// across the link against the flow. Short of it the link shuts; with room to spare it opens
// again; an open link whose flow turns back shuts.
LinkState CurveLinkState(LinkState s, double margin, double q) {
    if (margin < -kHtol) return LinkState::kClosed;
    if (s == LinkState::kOpen && q < -kQtol) return LinkState::kClosed;
    if (s == LinkState::kClosed && margin > kHtol) return LinkState::kOpen;
    return s;
}

// Counts a change of link k's state for the oscillation guard, which holds a link that
// flips too often.
void CountFlip(LinkRt& l, int k, std::vector<int>* flipped) {
    if (l.flips == 0) flipped->push_back(k);
    if (l.flips < UINT8_MAX) ++l.flips;
}

// Moves a link to the state its check found, counting the flip; false when the state stays.
bool ChangeState(std::vector<std::string>* log, const HydraulicModel& m, LinkRt& l, LinkState s,
                 std::vector<int>* changed, std::vector<int>* flipped) {
    if (s == l.state) return false;
    const char* before = LinkStateText(m, l);
    l.state = s;
    const int k = int(&l - m.links.data());
    CountFlip(l, k, flipped);
    Note(log, m, l, before);
    changed->push_back(k);
    return true;
}

// The state a control valve's own rule gives it at the heads and flow it has now, from
// state s (pressure valves by the usual head comparisons, PBV and FCV by their settings).
LinkState ValveRule(const HydraulicModel& m, const LinkRt& l, LinkState s) {
    const double hi = m.head[size_t(l.from)], hj = m.head[size_t(l.to)];
    const double q = l.q, hs = l.setting;
    // With a reservoir or tank at the end it would hold, a pressure valve only opens or shuts
    // by the heads across it.
    auto at_fixed_head = [&] {
        const LinkState r =
            (q < -kQtol || hi < hj - kHtol) ? LinkState::kClosed : (hi > hj + kHtol ? LinkState::kOpen : s);
        return r == LinkState::kActive ? LinkState::kOpen : r;
    };
    switch (l.kind) {
        case LinkKind::kPrv:
            if (m.Fixed(l.to)) {
                s = at_fixed_head();
            } else if (s == LinkState::kActive) {
                if (q < -kQtol)
                    s = LinkState::kClosed;
                else if (hi < hs - kHtol)
                    s = LinkState::kOpen;
            } else if (s == LinkState::kOpen) {
                if (q < -kQtol)
                    s = LinkState::kClosed;
                else if (hj > hs + kHtol)
                    s = LinkState::kActive;
            } else {
                if (hi >= hs + kHtol && hj < hs - kHtol)
                    s = LinkState::kActive;
                else if (hi < hs - kHtol && hi > hj + kHtol)
                    s = LinkState::kOpen;
            }
            break;
        case LinkKind::kPsv:
            if (m.Fixed(l.from)) {
                s = at_fixed_head();
            } else if (s == LinkState::kActive) {
                if (q < -kQtol)
                    s = LinkState::kClosed;
                else if (hj > hs + kHtol)
                    s = LinkState::kOpen;
            } else if (s == LinkState::kOpen) {
                if (q < -kQtol)
                    s = LinkState::kClosed;
                else if (hi < hs - kHtol)
                    s = LinkState::kActive;
            } else {
                if (hj >= hs + kHtol && hi > hj + kHtol)
                    s = LinkState::kOpen;
                else if (hi >= hs + kHtol && hj < hs - kHtol)
                    s = LinkState::kActive;
            }
            break;
        case LinkKind::kFcv:
            if (hi - hj < -kHtol || q < -kQtol)
                s = LinkState::kOpen;
            else if (s != LinkState::kActive && q >= hs)
                s = LinkState::kActive;
            break;
        case LinkKind::kPbv:
            // It breaks the head while the flow runs forward. With less head across it
            // than its setting it cannot pass water forward and shuts; against a
            // reverse head it stands open.
            if (l.setting <= 0)
                s = LinkState::kOpen;
            else if (s == LinkState::kActive && q < -kQtol)
                s = LinkState::kClosed;
            else if (s == LinkState::kOpen && q > kQtol)
                s = LinkState::kActive;
            else if (s == LinkState::kClosed && hi - hj > hs + kHtol)
                s = LinkState::kActive;
            else if (s == LinkState::kClosed && hi - hj < -kHtol)
                s = LinkState::kOpen;
            break;
        default:
            break;
    }
    return s;
}

// The state a check valve, pump or hydrant's own rule gives it from state s, with hj the
// head seen at its end.
LinkState OneWayRule(const HydraulicModel& m, const LinkRt& l, LinkState s, double hj) {
    const double hi = m.head[size_t(l.from)];
    switch (l.kind) {
        case LinkKind::kCheckValvePipe:
            if (s == LinkState::kClosed)
                return hi - hj > CheckValveOpeningHead(l, kHtol, kQtol) ? LinkState::kOpen : s;
            return hi - hj < -kHtol || l.q < -kQtol ? LinkState::kClosed : s;
        case LinkKind::kPump:
            return CurveLinkState(s, l.speed * l.speed * EvalCurve(*l.curve, 0).h - (hj - hi), l.q);
        case LinkKind::kHydrant:
            return CurveLinkState(s, (hi - hj) - (l.curve ? EvalCurve(*l.curve, 0).h : 0.0), l.q);
        default:
            return s;
    }
}

// Whether a link that passes water one way only carries it backwards while it stands open.
bool Reversed(const LinkRt& l) {
    return l.state != LinkState::kClosed && l.q < -kQtol &&
           (l.kind == LinkKind::kCheckValvePipe || l.kind == LinkKind::kPump ||
            l.kind == LinkKind::kHydrant || l.kind == LinkKind::kPrv || l.kind == LinkKind::kPsv);
}
}  // namespace

void HydraulicSolver::NodeChanged(int node) {
    for (int p = m_->inc_start[size_t(node)]; p < m_->inc_start[size_t(node) + 1]; ++p)
        outside_.push_back(m_->inc_link[size_t(p)]);
}

void HydraulicSolver::ClearFlips() {
    for (const int k : flipped_) m_->links[size_t(k)].flips = 0;
    flipped_.clear();
}

bool HydraulicSolver::Feeds(const LinkRt& l, int node) const {
    const HydraulicModel& m = *m_;
    if (l.to != node || l.user_closed || l.tank_blocked || l.forced) return false;
    if (m.isolated[size_t(l.from)] || m.isolated[size_t(l.to)]) return false;
    if (!m.Fixed(l.from) && m.cut_off[size_t(l.from)]) return false;
    switch (l.kind) {
        case LinkKind::kCheckValvePipe:
        case LinkKind::kPrv:
        case LinkKind::kPsv:
            return true;
        case LinkKind::kPump:
            return l.speed > 0 && l.curve;
        default:
            return false;
    }
}

bool HydraulicSolver::OpenOutOfZone(int node) {
    HydraulicModel& m = *m_;
    int& mark = zone_mark_[size_t(node)];
    if (mark <= zone_base_) {
        // The zone: the junctions cut off with this one that its open links join. It keeps
        // its links out shut when it asks water, or when a one-way link into it opens in
        // this check (the zone cut off, nothing holds that one shut): the zone then takes
        // its head from that link, and the links out of it are judged by that head.
        const int id = ++zone_floods_;
        bool keep_shut = false;
        stack_.clear();
        stack_.push_back(node);
        mark = id;
        while (!stack_.empty()) {
            const int n = stack_.back();
            stack_.pop_back();
            keep_shut = keep_shut || m.demand[size_t(n)] != 0;
            for (int p = m.inc_start[size_t(n)]; p < m.inc_start[size_t(n) + 1]; ++p) {
                const int k = m.inc_link[size_t(p)];
                const LinkRt& l = m.links[size_t(k)];
                if (closed_seen_[size_t(k)]) {
                    keep_shut = keep_shut || Feeds(l, n);
                    continue;
                }
                const int o = l.from == n ? l.to : l.from;
                if (m.Fixed(o) || !m.cut_off[size_t(o)] || zone_mark_[size_t(o)] == id) continue;
                zone_mark_[size_t(o)] = id;
                stack_.push_back(o);
            }
        }
        zone_open_.push_back(keep_shut ? 1 : 0);
    }
    // One link out of a zone at a time: through two, water could pass from one to the other.
    char& z = zone_open_[size_t(mark - zone_base_ - 1)];
    if (z) return false;
    z = 1;
    return true;
}

bool HydraulicSolver::SetState(std::vector<std::string>* log, LinkRt& l, LinkState s) {
    if (!ChangeState(log, *m_, l, s, &changed_, &flipped_)) return false;
    if (s == LinkState::kClosed) shut_check_[size_t(&l - m_->links.data())] = CheckOf(l);
    return true;
}

bool HydraulicSolver::Reopens(const LinkRt& l, LinkState s, LinkState by_heads) {
    if (l.state != LinkState::kClosed || s == LinkState::kClosed) return true;
    if (shut_check_[size_t(&l - m_->links.data())] != CheckOf(l) - 1) return true;
    if (by_heads != LinkState::kClosed) return true;
    held_shut_ = true;
    return false;
}

bool HydraulicSolver::ValveStatus(std::vector<std::string>* log, bool force) {
    HydraulicModel& m = *m_;
    bool changed = false;
    int starting = -1;  // the shut pressure valve that starts to regulate in this check
    double starting_call = 0;
    for (const int k : valves_) {
        LinkRt& l = m.links[size_t(k)];
        if (l.user_closed || l.tank_blocked || l.forced) continue;
        if (m.isolated[size_t(l.from)] || m.isolated[size_t(l.to)]) continue;
        // A valve held after flipping too often still shuts against a reverse flow.
        if (!force && l.flips > kMaxFlips && !Reversed(l)) continue;
        LinkState s = l.state;
        // Pressure valves pass water only forward. Out of a zone cut off from every source
        // they carry nothing: shut, or open on a zone that asks nothing, whose water then
        // stands at the head beyond the valve, as long as that head leaves it open. Into a
        // zone cut off they open, the zone having no head of its own to hold them shut.
        // A valve the check before shut opens so only when the heads solved since agree.
        if (l.kind == LinkKind::kPrv || l.kind == LinkKind::kPsv) {
            const bool cut_from = m.CutOff(l.from), cut_to = m.CutOff(l.to);
            const double hj = m.head[size_t(l.to)], hs = l.setting;
            // Between two zones cut off it carries nothing whatever its state: as it stands.
            if (cut_from && cut_to) continue;
            if (cut_from) {
                const bool open = (l.kind == LinkKind::kPrv ? hj <= hs + kHtol : hj >= hs - kHtol) &&
                                  Reopens(l, LinkState::kOpen, ValveRule(m, l, s)) && OpenOutOfZone(l.from);
                if (SetState(log, l, open ? LinkState::kOpen : LinkState::kClosed)) changed = true;
                continue;
            }
            if (cut_to && s == LinkState::kClosed) {
                if (Reopens(l, LinkState::kActive, ValveRule(m, l, s)) &&
                    SetState(log, l, LinkState::kActive))
                    changed = true;
                continue;
            }
        }
        const LinkState to = ValveRule(m, l, s);
        // A shut pressure valve starts to regulate one at a time, the one the heads call for
        // most: two set to different heads on one network would, held at once, drive a flow
        // between their settings that the pipes' slopes at no flow make absurd, and the
        // valves would feed it from their upstream sides. The others wait for the heads the
        // first one gives.
        if (s == LinkState::kClosed && to == LinkState::kActive &&
            (l.kind == LinkKind::kPrv || l.kind == LinkKind::kPsv)) {
            const double hi = m.head[size_t(l.from)], hj = m.head[size_t(l.to)];
            const double call = l.kind == LinkKind::kPrv ? l.setting - hj : hi - l.setting;
            if (starting >= 0) held_shut_ = true;
            if (starting < 0 || call > starting_call) starting = k, starting_call = call;
            continue;
        }
        if (SetState(log, l, to)) changed = true;
    }
    if (starting >= 0 && SetState(log, m.links[size_t(starting)], LinkState::kActive)) changed = true;
    return changed;
}

bool HydraulicSolver::LinkStatus(std::vector<std::string>* log, bool force) {
    HydraulicModel& m = *m_;
    bool changed = false;
    auto cut = [&](int n) { return !m.Fixed(n) && m.cut_off[size_t(n)]; };
    for (const int k : checked_) {
        LinkRt& l = m.links[size_t(k)];
        if (l.user_closed || l.tank_blocked || l.forced) continue;
        if (m.isolated[size_t(l.from)] || m.isolated[size_t(l.to)]) continue;
        if (l.kind == LinkKind::kPump && (l.speed <= 0 || !l.curve)) continue;
        // A link held after flipping too often still shuts against a reverse flow.
        if (!force && l.flips > kMaxFlips && !Reversed(l)) continue;
        const double hi = m.head[size_t(l.from)], hj = m.head[size_t(l.to)];
        // A zone that only closed links join to the rest has no head of its own: seen from
        // a link into it, it stands at the head on the link's other side. A link the check
        // before shut (which may have cut the zone off) opens so only when the heads solved
        // since agree: a closing is undone by the heads, not by the zone's stand-in.
        const bool cut_from = cut(l.from), cut_to = cut(l.to);
        if (cut_from && cut_to) continue;
        const LinkState by_heads = OneWayRule(m, l, l.state, hj);
        LinkState s;
        if (cut_from) {
            // These links pass water only from their start: out of a zone without water they
            // carry nothing and shut; a check valve may stand open on a zone that asks nothing.
            s = l.kind == LinkKind::kCheckValvePipe && Reopens(l, LinkState::kOpen, by_heads) &&
                        OpenOutOfZone(l.from)
                    ? LinkState::kOpen
                    : LinkState::kClosed;
        } else if (cut_to && l.kind == LinkKind::kCheckValvePipe && l.state == LinkState::kClosed) {
            s = LinkState::kOpen;
        } else {
            s = OneWayRule(m, l, l.state, cut_to ? hi : hj);
        }
        if (!Reopens(l, s, by_heads)) continue;
        if (SetState(log, l, s)) changed = true;
    }
    return changed;
}

bool HydraulicSolver::ShutReversed(std::vector<std::string>* log) {
    bool any = false;
    for (const std::vector<int>* list : {&checked_, &valves_})
        for (const int k : *list) {
            LinkRt& l = m_->links[size_t(k)];
            if (l.forced || m_->Closed(l) || !Reversed(l)) continue;
            any = SetState(log, l, LinkState::kClosed) || any;
        }
    if (any) {
        factor_current_ = false;
        restart_ = true;
        if (UpdateCutOff(false)) ResetSupply();
    }
    return any;
}

bool HydraulicSolver::TankStatus(std::vector<std::string>* log) {
    HydraulicModel& m = *m_;
    bool changed = false;
    for (const int k : at_tanks_) {
        LinkRt& l = m.links[size_t(k)];
        if (l.user_closed) continue;
        // Shut at its tank after flipping too often, it stays shut: the step balances without
        // it (a link still open may yet be shut, as the tank's limit asks).
        if (l.tank_blocked && l.flips > kMaxFlips) continue;
        bool block = false;
        for (int end = 0; end < 2; ++end) {
            const int t = end == 0 ? l.from : l.to, o = end == 0 ? l.to : l.from;
            if (!m.Fixed(t) || (!m.full[size_t(t)] && !m.empty[size_t(t)])) continue;
            bool into, out;
            if (l.kind == LinkKind::kPump) {
                into = t == l.to;
                out = t == l.from;
            } else if (!m.Closed(l)) {
                const double toward = t == l.to ? l.q : -l.q;
                into = toward > kQtol;
                out = toward < -kQtol;
            } else if (l.tank_blocked && m.CutOff(o)) {
                // Beyond it a zone cut off, whose head is only a stand-in: a full tank gives
                // it water where the link lets water out of the tank; an empty one gets none.
                into = OneWay(l.kind) && t == l.to;
                out = true;
            } else if (l.tank_blocked) {
                // Shut by the limit, it opens again only when the heads drive water the way
                // the tank allows by more than the head that carries a flow worth noting:
                // between the flow test that shut it and this head test no state breaks
                // its own rule, so heads level with the tank keep it as it stands.
                const double open = IsPipe(l.kind) ? CheckValveOpeningHead(l, kHtol, kQtol) : kHtol;
                const double drive = m.head[size_t(o)] - m.head[size_t(t)];  // into the tank
                const bool cv = l.kind == LinkKind::kCheckValvePipe;
                out = !(drive > open && (!cv || t == l.to));
                into = !(drive < -open && (!cv || t == l.from));
            } else {
                into = m.head[size_t(o)] > m.head[size_t(t)] + kHtol;
                out = m.head[size_t(o)] < m.head[size_t(t)] - kHtol;
                // A check valve only ever lets water from its start to its end.
                if (l.kind == LinkKind::kCheckValvePipe) {
                    into = into && t == l.to;
                    out = out && t == l.from;
                }
            }
            if ((m.full[size_t(t)] && into) || (m.empty[size_t(t)] && out)) block = true;
        }
        if (block != l.tank_blocked) {
            const char* before = LinkStateText(m, l);
            l.tank_blocked = block;
            CountFlip(l, k, &flipped_);  // with the link's other state changes
            changed_.push_back(k);
            changed = true;
            Note(log, m, l, before);
        }
    }
    return changed;
}

void HydraulicSolver::ResetSupply() {
    HydraulicModel& m = *m_;
    factor_current_ = false;
    for (int n = 0; n < m.nj; ++n)
        if (m.cut_off[size_t(n)] || m.isolated[size_t(n)])
            m.supply[size_t(n)] = 0;
        else if (!Pdd(n))
            m.supply[size_t(n)] = m.demand[size_t(n)];
}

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
        const double q = o.special == 3 ? (linear ? 0.0 : o.c)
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
    auto add = [&](int n, double a) {
        if (!m.Fixed(n)) work_[size_t(ldl_.FactorIndex(n))] += a;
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

bool HydraulicSolver::Iterate(TrialChange* change) {
    HydraulicModel& m = *m_;
    // Once the flows barely move, the matrix of an earlier trial still points the way: the
    // factor is kept and only the right side made anew (the law itself is always new, so
    // the solution is the same; only the step differs a little).
    keep_p_ = factor_current_ && !factor_kept_ && last_dq_ <= reuse_dq_;
    keep_mismatch_ = 0;
    updates_.clear();
    Assemble();
    // A link whose slope has moved off the kept one would take too short a step and could
    // pass for settled: then this trial is a full one after all, unless the few such links
    // take their own slopes into the factor.
    if (keep_p_ && keep_mismatch_ > kKeepMismatch) {
        keep_p_ = false;
        Assemble();
    }
    if (keep_p_ && !updates_.empty()) {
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
        if (!ldl_.FactorOffValues(diag_.data(), x.data(), forward_.data())) return false;
        factor_current_ = true;
    }
    factor_kept_ = keep_p_;
    keep_p_ = false;
    restart_ = false;
    // An active pressure valve feeds the flow its held node leaves over into its other end,
    // a flow known only with the heads. The heads are linear in the flows the valves feed,
    // so the valve flows that agree with the heads they give come from a small dense system.
    // A valve in a loop would otherwise lag a trial behind and slow the iteration to a crawl.
    // Those flows need the heads only around the held nodes, and a fed flow enters at two
    // nodes: both halves of the solve run on short paths of the elimination tree there, and
    // the whole backward half runs once, with the valve flows in.
    const size_t nh = held_.size();
    if (nh == 0 || nh > size_t(kMaxHeldSolved)) {
        if (forwarded)
            ldl_.Backward(forward_.data(), x.data());
        else
            ldl_.Solve(x.data());
    } else {
        const size_t nj = size_t(m.nj);
        if (!forwarded) ldl_.Forward(x.data(), forward_.data());
        if (work_.size() != nj) work_.assign(nj, 0.0);  // zero between uses
        if (near_.size() != nj) near_.assign(nj, 0.0);
        // The tree paths below depend only on which valves are held: kept while the same
        // ones are, as they nearly always are from one trial to the next.
        if (held_ != paths_held_) {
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
        // Heads at those junctions from a forward half y, into near_ (original numbering,
        // valid there only); work_ is left zero.
        auto heads_near = [&](const double* y) {
            ldl_.BackwardOn(need_set_, y, work_.data());
            for (const int j : need_set_) {
                near_[size_t(ldl_.OriginalIndex(j))] = work_[size_t(j)];
                work_[size_t(j)] = 0.0;
            }
        };
        // (I - B) s = a - q0: s the change of each valve's fed flow from the one assembled.
        // Fed flow w enters at two junctions: the forward half of that right side lives on
        // their tree paths.
        dense_.assign(nh * (nh + 1), 0.0);
        fed_values_.resize(nh);
        for (size_t w = 0; w < nh; ++w) {
            const LinkRt& l = m.links[size_t(held_[w])];
            const std::vector<int>& set = fed_sets_[w];
            if (!m.Fixed(l.from)) work_[size_t(ldl_.FactorIndex(l.from))] -= 1;
            if (!m.Fixed(l.to)) work_[size_t(ldl_.FactorIndex(l.to))] += 1;
            ldl_.ForwardOn(set, work_.data());
            std::vector<double>& values = fed_values_[w];
            values.resize(set.size());
            for (size_t i = 0; i < set.size(); ++i) {
                values[i] = work_[size_t(set[i])];
                work_[size_t(set[i])] = 0.0;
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
            ldl_.ForwardOn(row_sets_[v], work_.data(), false);
            double* entries = dense_.data() + v * (nh + 1);
            for (const int j : row_sets_[v]) {
                const int r = fed_row_[size_t(j)];
                const double g = work_[size_t(j)];
                work_[size_t(j)] = 0.0;
                if (r < 0 || g == 0) continue;
                const double* fed = fed_matrix_.data() + size_t(r) * nh;
                for (size_t w = 0; w < nh; ++w) entries[w] -= g * fed[w];
            }
            entries[v] += 1.0;
        }
        heads_near(forward_.data());
        for (size_t v = 0; v < nh; ++v) {
            const LinkRt& l = m.links[size_t(held_[v])];
            dense_[v * (nh + 1) + nh] = HeldFlow(l, near_.data(), false) - l.q;
        }
        if (SolveDense(nh, dense_.data()))
            for (size_t w = 0; w < nh; ++w) {
                const double sw = dense_[w * (nh + 1) + nh];
                for (size_t i = 0; i < fed_sets_[w].size(); ++i)
                    forward_[size_t(fed_sets_[w][i])] += sw * fed_values_[w][i];
            }
        ldl_.Backward(forward_.data(), x.data());
    }
    if (!cut_list_.empty()) StandInHeads(x.data());
    // The largest changes and the sums in two lanes, every other link in each: each running
    // maximum and sum waits on the one before it, and one lane would leave the loops waiting.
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
        const double* xs = x.data();
        double* heads = m.head.data();
        const size_t nj = size_t(m.nj);
        double dh0 = 0, dh1 = 0;
        bool finite = true;
        size_t n = 0;
        for (; n + 1 < nj; n += 2) {
            finite = finite && std::isfinite(xs[n]) && std::isfinite(xs[n + 1]);
            dh0 = std::max(dh0, std::fabs(xs[n] - heads[n]));
            dh1 = std::max(dh1, std::fabs(xs[n + 1] - heads[n + 1]));
        }
        if (n < nj) {
            finite = finite && std::isfinite(xs[n]);
            dh0 = std::max(dh0, std::fabs(xs[n] - heads[n]));
        }
        if (!finite) return false;
        std::copy(xs, xs + nj, heads);
        change->max_dh = std::max(dh0, dh1);
    }
    {
        const double* head = m.head.data();
        LinkRt* links = m.links.data();
        const size_t nl = m.links.size();
        Lane lanes[2];
        auto flow = [&](LinkRt& l, Lane& lane) {
            if (l.special == 1 || l.special == 2) return;
            const double qn = l.special == 3 ? l.c : l.c + l.p * (head[l.from] - head[l.to]);
            if (!l.shut) count(lane, qn, l.q);
            l.q = qn;
        };
        size_t k = 0;
        for (; k + 1 < nl; k += 2) {
            flow(links[k], lanes[0]);
            flow(links[k + 1], lanes[1]);
        }
        if (k < nl) flow(links[k], lanes[0]);
        dq = std::max(lanes[0].dq, lanes[1].dq);
        sum_dq = lanes[0].sum_dq + lanes[1].sum_dq;
        sum_q = lanes[0].sum_q + lanes[1].sum_q;
        excess = std::max(lanes[0].excess, lanes[1].excess);
    }
    Lane rest;
    for (const int n : pdd_nodes_) {
        if (m.cut_off[size_t(n)]) continue;
        double qn = qpdd_c_[size_t(n)] + qpdd_p_[size_t(n)] * (m.head[size_t(n)] - m.ground[size_t(n)]);
        count(rest, qn, m.supply[size_t(n)]);
        m.supply[size_t(n)] = qn;
    }
    // Flows of active pressure valves follow from continuity at the node they hold.
    for (const int k : held_) {
        LinkRt& l = m.links[size_t(k)];
        const double qn = HeldFlow(l, m.head.data(), false);
        count(rest, qn, l.q);
        l.q = qn;
    }
    change->max_dq = dq = std::max(dq, rest.dq);
    change->sum_dq = sum_dq + rest.sum_dq;
    change->sum_q = sum_q + rest.sum_q;
    change->excess = std::max(excess, rest.excess);
    last_dq_ = dq;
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

double HydraulicSolver::Trickle() const {
    const HydraulicModel& m = *m_;
    auto live = [&](int n) { return m.Fixed(n) || (!m.cut_off[size_t(n)] && !m.isolated[size_t(n)]); };
    double worst = 0;
    for (const int k : leaky_) {
        const LinkRt& l = m.links[size_t(k)];
        if (live(l.from) && live(l.to))
            worst = std::max(worst, l.p * std::fabs(m.head[size_t(l.from)] - m.head[size_t(l.to)]));
    }
    return worst;
}

SolveOutcome HydraulicSolver::Solve(const SolverSettings& st) {
    HydraulicModel& m = *m_;
    SolveOutcome out;
    ClearFlips();
    pdd_before_.swap(pdd_nodes_);
    pdd_nodes_.clear();
    for (int n = 0; n < m.nj; ++n)
        if (Pdd(n)) pdd_nodes_.push_back(n);
    // Links change their form between solves only by the caller, who names them; within the
    // last solve every change was taken. A setting or speed the caller changed alters the
    // link's linearisation whatever its form.
    if (!searched_) {
        outside_.clear();
        UpdateCutOff(true);
    } else if (!outside_.empty()) {
        changed_.insert(changed_.end(), outside_.begin(), outside_.end());
        outside_.clear();
        UpdateCutOff(false);
        links_same_ = false;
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
    std::vector<std::string>* log = &out.changes;
    for (int n = 0; n < m.nj; ++n)
        if (!Pdd(n))
            m.supply[size_t(n)] = (m.cut_off[size_t(n)] || m.isolated[size_t(n)]) ? 0.0 : m.demand[size_t(n)];
        else if (m.cut_off[size_t(n)])
            m.supply[size_t(n)] = 0;
    // The checks of this solve are numbered after those of the last: no closing of that
    // one counts as the check before. Control valves are looked at in every check, the
    // other links in every other one early on.
    valve_check_ += 2;
    link_check_ += 2;
    bool moved = false;  // the last check changed a link's state (not only kept one shut)
    auto states_changed = [&](bool links, bool force) {
        zone_base_ = zone_floods_;
        zone_open_.clear();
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
        moved = changed;
        return changed || held_shut_;
    };
    auto take = [&](const TrialChange& c) {
        out.max_dh = c.max_dh;
        out.max_dq = c.max_dq;
        out.sum_dq = c.sum_dq;
        out.sum_q = c.sum_q;
    };
    const int trials = std::max(1, st.trials);
    int forced_rounds = 0;
    bool changed_after_trial = false;  // the flows no longer match the states
    TrialChange change, last;
    bool plain = false;  // the trial before this one changed no link state
    for (int it = 1; it <= trials; ++it) {
        out.iterations = it;
        last = change;
        if (!Iterate(&change)) {
            out.failed = true;
            return out;
        }
        take(change);
        // States are checked while the solution settles, not only at its end: a pump
        // facing more than its shut-off head drives the iteration away otherwise.
        bool changed = false;
        if (it <= kCheckUntil) changed = states_changed(it % kCheckEvery == 0, false);
        changed_after_trial = changed;
        const bool compare = plain && it > 1;
        plain = !changed;
        if (!changed && Settled(change, compare ? &last : nullptr, st)) {
            // A link held after flipping too often still gets the state its rule asks at the
            // settled heads, a few times over; it must not stay in a state that breaks it.
            const bool force = forced_rounds < kForcedRounds;
            if (!states_changed(true, force)) {
                out.converged = true;
                break;
            }
            changed_after_trial = true;
            plain = false;
            if (!moved) continue;  // a link kept shut: the heads move on first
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
    if (out.converged && Trickle() > std::max(10 * st.qacc, 1e-6 * change.sum_q)) {
        out.converged = false;
        out.no_balance = true;
    }
    if (!out.converged) {
        // At the trial limit: give every link the state its rule asks at the last heads, and
        // let the flows follow those states.
        if (!out.no_balance && (states_changed(true, true) || changed_after_trial)) {
            for (int it = 0; it < kSettleTrials; ++it) {
                if (!Iterate(&change)) {
                    out.failed = true;
                    return out;
                }
                take(change);
                if (Settled(change, nullptr, st)) break;
            }
        }
        // Whatever the trials reached, no link that passes water one way only stands open
        // carrying it backwards (two pumps circulating water between them, a source filled
        // back through its pumps): those links shut and the flows follow, until none does.
        // Each round shuts at least one link for good, so the rounds are few.
        for (size_t round = 0; round < checked_.size() + valves_.size() && ShutReversed(log); ++round) {
            if (!Iterate(&change)) {
                out.failed = true;
                return out;
            }
            take(change);
        }
        // An unsettled solve keeps its heads within what the sources can give.
        double lo, hi;
        if (HeadBounds(m, &lo, &hi)) {
            for (int n = 0; n < m.nj; ++n) {
                double& h = m.head[size_t(n)];
                if (h < lo - st.hacc || h > hi + st.hacc || !std::isfinite(h)) {
                    h = std::isfinite(h) ? std::clamp(h, lo, hi) : hi;
                    out.heads_bounded = true;
                }
            }
        }
    }
    const double htol = std::max(st.hacc, 0.001), qtol = std::max(st.qacc, kQtol);
    for (const int k : stateful_)
        if (const char* why = StateContradiction(m, m.links[size_t(k)], htol, qtol))
            out.contradictions.push_back(m.link_names[size_t(k)] + ": " + why);
    return out;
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

const char* StateContradiction(const HydraulicModel& m, const LinkRt& l, double htol, double qtol) {
    if (l.user_closed || l.tank_blocked || l.forced) return nullptr;
    if (m.isolated[size_t(l.from)] || m.isolated[size_t(l.to)]) return nullptr;
    auto cut = [&](int n) { return !m.Fixed(n) && m.cut_off[size_t(n)]; };
    const bool cut_from = cut(l.from), cut_to = cut(l.to);
    if (cut_from) return nullptr;  // nothing reaches it from that side
    const double hi = m.head[size_t(l.from)], hj = cut_to ? hi : m.head[size_t(l.to)], q = l.q;
    const LinkState s = l.state;
    switch (l.kind) {
        case LinkKind::kCheckValvePipe:
            if (s != LinkState::kClosed && q < -qtol) return "a check valve carries reverse flow";
            if (s == LinkState::kClosed && (cut_to || hi - hj > CheckValveOpeningHead(l, htol, qtol)))
                return "a check valve stays shut against a forward head";
            break;
        case LinkKind::kPump: {
            if (!l.curve || l.speed <= 0) break;
            const double shutoff = l.speed * l.speed * EvalCurve(*l.curve, 0).h;
            if (s != LinkState::kClosed && q < -qtol) return "a pump carries reverse flow";
            if (s != LinkState::kClosed && hj - hi > shutoff + htol)
                return "a pump runs against more than its shut-off head";
            if (s == LinkState::kClosed && (cut_to || hj - hi < shutoff - htol))
                return "a pump stays shut though it can deliver the head";
            break;
        }
        case LinkKind::kHydrant: {
            const double c0 = l.curve ? EvalCurve(*l.curve, 0).h : 0.0;
            if (s != LinkState::kClosed && q < -qtol) return "a hydrant carries reverse flow";
            if (s == LinkState::kClosed && !cut_to && hi - hj > c0 + htol)
                return "a hydrant stays shut though the head would drive it";
            break;
        }
        case LinkKind::kPrv:
            if (s != LinkState::kClosed && q < -qtol) return "a pressure-reducing valve carries reverse flow";
            if (s == LinkState::kOpen && !m.Fixed(l.to) && hj > l.setting + htol)
                return "a pressure-reducing valve stands open above its setting";
            if (s == LinkState::kActive && !m.Fixed(l.to) && hi < l.setting - htol)
                return "a pressure-reducing valve regulates above its upstream head";
            if (s == LinkState::kClosed && hi > hj + htol && hj < l.setting - htol)
                return "a pressure-reducing valve stays shut though the head falls across it";
            break;
        case LinkKind::kPsv:
            if (s != LinkState::kClosed && q < -qtol)
                return "a pressure-sustaining valve carries reverse flow";
            if (s == LinkState::kOpen && !m.Fixed(l.from) && hi < l.setting - htol)
                return "a pressure-sustaining valve stands open below its setting";
            if (s == LinkState::kActive && !m.Fixed(l.from) && hj > l.setting + htol)
                return "a pressure-sustaining valve regulates below its downstream head";
            if (s == LinkState::kClosed && hi > hj + htol && hi > l.setting + htol)
                return "a pressure-sustaining valve stays shut though the head falls across it";
            break;
        case LinkKind::kFcv:
            if (s == LinkState::kOpen && q > l.setting + qtol)
                return "a flow-control valve passes more than its setting";
            break;
        case LinkKind::kPbv:
            if (l.setting <= 0) break;
            if (s == LinkState::kActive && q < -qtol) return "a pressure-breaker valve carries reverse flow";
            if (s == LinkState::kOpen && q > qtol)
                return "a pressure-breaker valve passes forward flow unbroken";
            if (s == LinkState::kClosed && hi - hj > l.setting + htol)
                return "a pressure-breaker valve stays shut though the head exceeds its setting";
            break;
        default:
            break;
    }
    return nullptr;
}

}  // namespace qorsim
