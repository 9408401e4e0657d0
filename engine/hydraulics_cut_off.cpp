// Which junctions no open link joins to a known head, nor to a way out for the water that
// junctions with a negative demand feed in, kept up as the solver's links open and shut and
// as those junctions change, and the one head each zone of them stands at.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/hydraulics.h"
#include "engine/state_tolerances.h"

namespace qorsim {

namespace {
// Narrows [*lo, *hi], the heads the junction at end `at` of the shut link l may stand at with
// the node at its other end at head h, by the law that keeps l shut: below what l would let
// water fill it to from h (a breaker forward less its setting, a reducing valve no more than
// its setting, a sustaining valve only from above its setting, a pump lifting its shut-off
// head), above what it would let water run off to h by (a breaker forward its setting more,
// a reducing valve only where h is below its setting, a sustaining valve above its setting).
// A link shut by its status or a tank's limit holds nothing.
void NarrowByShutLaw(const HydraulicModel& m, const LinkRt& l, int at, double h, double* lo, double* hi) {
    if (l.user_closed || l.tank_blocked || l.forced || m.isolated[size_t(l.from)] || m.isolated[size_t(l.to)])
        return;
    const bool into = l.to == at;  // water would come in forward
    const double s = l.setting;
    double fill = -HUGE_VAL, runoff = HUGE_VAL;
    switch (l.kind) {
        case LinkKind::kPbv:
            fill = into && s > 0 ? h - s : h;
            runoff = into || !(s > 0) ? h : h + s;
            break;
        case LinkKind::kPrv:
            if (into)
                fill = std::min(h, s);
            else if (h < s)
                runoff = h;
            break;
        case LinkKind::kPsv:
            // At its setting it passes nothing: a zone held there fills none beyond.
            if (into && h > s + kHtol) fill = h;
            if (!into) runoff = std::max(h, s);
            break;
        case LinkKind::kCheckValvePipe:
            (into ? fill : runoff) = h;
            break;
        case LinkKind::kPump:
        case LinkKind::kHydrant: {
            // The head a pump lifts at no flow, that a hydrant takes (a pump stopped holds
            // nothing).
            if (l.kind == LinkKind::kPump && !(l.speed > 0 && l.curve)) return;
            const double c0 = l.curve ? EvalCurve(*l.curve, 0).h : 0.0;
            const double lift = l.kind == LinkKind::kPump ? l.speed * l.speed * c0 : -c0;
            (into ? fill : runoff) = into ? h + lift : h - lift;
            break;
        }
        default:
            break;
    }
    *lo = std::max(*lo, fill);
    *hi = std::min(*hi, runoff);
}
}  // namespace

bool HydraulicSolver::UpdateCutOff(bool every_link) {
    HydraulicModel& m = *m_;
    bool same = searched_;
    bool links_same = true;
    const bool reseed = reseed_;
    reseed_ = false;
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
        if (open_pipe[k]) links_rw[k].special = 0, links_rw[k].shut = false;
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
            const double speed = SpeedOf(l), setting = SettingOf(l);  // a check valve is a pipe
            if (ruled_seen_[2 * i] != speed || ruled_seen_[2 * i + 1] != setting) {
                ruled_seen_[2 * i] = speed, ruled_seen_[2 * i + 1] = setting;
                links_same = false;
            }
        }
    } else {
        // Within a solve only the state checks change links, and they name the ones.
        for (const int k : changed_) take(size_t(k));
    }
    changed_.clear();
    links_same_ = links_same && same;
    if (same && !reseed) return false;
    // Those searches follow the water from the known heads only: where the last full search
    // found water that only junctions feeding it in bring, or they leave such a junction
    // without water, the full search decides.
    bool part_changed = false;
    if (!every && !inflow_zones_ && !reseed) {
        // A link shut with a way round it for the water changes nothing; with only gains or
        // only losses the zones change around the links concerned.
        std::erase_if(shut_between_, [&](int k) { return PassesAround(k); });
        int part = -1;
        if (shut_between_.empty())
            part = opened_into_.empty() ? 0 : GainWater();
        else if (opened_into_.empty())
            part = LoseWater();
        if (part >= 0) {
            part_changed = part > 0;
            if (!part_changed ||
                std::none_of(inflows_.begin(), inflows_.end(), [&](int n) { return m.cut_off[size_t(n)]; }))
                return part_changed;
        }
    }
    return FullSearch() || part_changed;
}

bool HydraulicSolver::FullSearch() {
    HydraulicModel& m = *m_;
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
    inflow_zones_ = !inflows_.empty() && SpreadInflows();
    FindBalancingZones();
    bool changed = false;
    cut_list_.clear();
    for (int n = 0; n < m.nj; ++n) {
        const char c = seen_[size_t(n)] ? 0 : m.zone[size_t(n)] >= 0 ? HydraulicModel::kBalancing : 1;
        if (c == 1) cut_list_.push_back(n);
        if (c == m.cut_off[size_t(n)]) continue;
        changed = true;
        MarkCutOff(n, c);
    }
    // A zone's number may be new where its junctions' marks are not.
    for (const int n : balancing_) RenewShortWays(n);
    // With the links as they were, the factor holds no more.
    if (changed) links_same_ = false;
    return changed;
}

bool HydraulicSolver::TakeInflows() {
    // Demands change only at a pattern's step: most solves have nothing to look at.
    if (!demands_changed_) return false;
    demands_changed_ = false;
    const HydraulicModel& m = *m_;
    const double* demand = m.demand.data();
    const int nj = m.nj;
    // As many as before, and those still below zero: the same. Counted two at a time, each
    // true comparison a lane of all ones, that is -1.
    int n = 0;
    int64_t count = 0;
#if defined(__SSE2__)
    const __m128d zero = _mm_setzero_pd();
    __m128i lanes = _mm_setzero_si128();
    for (; n + 2 <= nj; n += 2)
        lanes = _mm_sub_epi64(lanes, _mm_castpd_si128(_mm_cmplt_pd(_mm_loadu_pd(demand + n), zero)));
    int64_t sums[2];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sums), lanes);
    count = sums[0] + sums[1];
#endif
    for (; n < nj; ++n) count += int64_t(demand[n] < 0);
    if (size_t(count) == inflows_.size() &&
        std::all_of(inflows_.begin(), inflows_.end(), [&](int n) { return demand[n] < 0; }))
        return false;
    inflows_.clear();
    for (n = 0; n < nj; ++n)
        if (demand[n] < 0) inflows_.push_back(n);
    // Where water from the known heads reaches every one of them, and reached every one before,
    // their water goes where it goes: the zones stand.
    reseed_ = inflow_zones_ ||
              std::any_of(inflows_.begin(), inflows_.end(), [&](int j) { return m.cut_off[size_t(j)] != 0; });
    return reseed_;
}

bool HydraulicSolver::SpreadInflows() {
    // In seen_: 1 reached from a known head, 2 reached only from a junction that feeds water
    // in, following the way water can pass each link. Such water keeps its head only where it
    // can leave: a zone of those junctions (joined by open links either way) with no open link
    // out of it to a junction reached from a known head, or to the head itself, is cut off.
    const HydraulicModel& m = *m_;
    std::vector<int>& z = inflow_reach_;
    z.clear();
    for (const int n : inflows_)
        if (!seen_[size_t(n)]) seen_[size_t(n)] = 2, z.push_back(n);
    for (size_t i = 0; i < z.size(); ++i) {
        const int n = z[i];
        for (int p = m.inc_start[size_t(n)]; p < m.inc_start[size_t(n) + 1]; ++p) {
            const int o = inc_other_[size_t(p)];
            if (o < 0 || closed_seen_[size_t(m.inc_link[size_t(p)])] || seen_[size_t(o)]) continue;
            seen_[size_t(o)] = 2;
            z.push_back(o);
        }
    }
    // Any open link between such a zone and a junction reached from a known head leads out of
    // the zone: water from the head would have passed it the other way.
    std::vector<int>& zone = stack_;
    for (const int start : z) {
        if (seen_[size_t(start)] != 2) continue;
        zone.clear();
        zone.push_back(start);
        seen_[size_t(start)] = 3;
        bool out = false;
        for (size_t i = 0; i < zone.size(); ++i) {
            const int n = zone[i];
            for (int p = m.inc_start[size_t(n)]; p < m.inc_start[size_t(n) + 1]; ++p) {
                const int k = m.inc_link[size_t(p)];
                if (closed_seen_[size_t(k)]) continue;
                const LinkRt& l = m.links[size_t(k)];
                const int o = l.from == n ? l.to : l.from;
                out = out || seen_[size_t(o)] == 1;
                if (seen_[size_t(o)] != 2) continue;
                seen_[size_t(o)] = 3;
                zone.push_back(o);
            }
        }
        for (const int n : zone) seen_[size_t(n)] = out ? 1 : 0;
    }
    return !z.empty();
}

void HydraulicSolver::FindBalancingZones() {
    HydraulicModel& m = *m_;
    for (const int n : balancing_) m.zone[size_t(n)] = -1;
    balancing_.clear();
    balancing_start_.assign(1, 0);
    // Only a zone with a junction that feeds water in can balance; each is looked at once
    // (its junctions numbered -2 while the search lasts).
    // The queue is shared with the other searches: what they left in it is none of these.
    std::vector<int>& z = reach_queue_;
    z.clear();
    size_t looked = 0;
    for (const int start : inflows_) {
        if (seen_[size_t(start)] || m.zone[size_t(start)] != -1) continue;
        z.resize(looked);
        z.push_back(start);
        m.zone[size_t(start)] = -2;
        double asks = 0, gives = 0;
        bool valve = false;
        for (size_t i = looked; i < z.size(); ++i) {
            const int n = z[i];
            const double d = m.demand[size_t(n)];
            (d > 0 ? asks : gives) += std::fabs(d);
            for (int p = m.inc_start[size_t(n)]; p < m.inc_start[size_t(n) + 1]; ++p) {
                const int k = m.inc_link[size_t(p)];
                const LinkRt& l = m.links[size_t(k)];
                const int o = l.from == n ? l.to : l.from;
                if (closed_seen_[size_t(k)] || m.Fixed(o) || seen_[size_t(o)]) continue;
                valve = valve || l.kind == LinkKind::kPrv || l.kind == LinkKind::kPsv;
                if (m.zone[size_t(o)] != -1) continue;
                m.zone[size_t(o)] = -2;
                z.push_back(o);
            }
        }
        if (asks > 0 && gives > 0 && !valve) {
            const int number = int(balancing_start_.size()) - 1;
            for (size_t i = looked; i < z.size(); ++i) {
                m.zone[size_t(z[i])] = number;
                balancing_.push_back(z[i]);
            }
            balancing_start_.push_back(int(balancing_.size()));
        }
        looked = z.size();
    }
    for (const int n : z)
        if (m.zone[size_t(n)] == -2) m.zone[size_t(n)] = -1;
}

void HydraulicSolver::BalancingSupplies() {
    HydraulicModel& m = *m_;
    for (size_t b = 0; b + 1 < balancing_start_.size(); ++b) {
        const auto first = balancing_.begin() + balancing_start_[b],
                   last = balancing_.begin() + balancing_start_[b + 1];
        double asks = 0, gives = 0;
        for (auto it = first; it != last; ++it) {
            const double d = m.demand[size_t(*it)];
            (d > 0 ? asks : gives) += std::fabs(d);
        }
        const double ask_share = asks > gives ? gives / asks : 1.0,
                     give_share = gives > asks ? asks / gives : 1.0;
        for (auto it = first; it != last; ++it) {
            const double d = m.demand[size_t(*it)];
            m.supply[size_t(*it)] = m.isolated[size_t(*it)] ? 0.0 : d * (d > 0 ? ask_share : give_share);
        }
    }
}

void HydraulicSolver::MarkCutOff(int node, char cut) {
    m_->cut_off[size_t(node)] = cut;
    RenewShortWays(node);
}

void HydraulicSolver::RenewShortWays(int node) {
    HydraulicModel& m = *m_;
    for (int p = m.inc_start[size_t(node)]; p < m.inc_start[size_t(node) + 1]; ++p) {
        const int k = m.inc_link[size_t(p)];
        LinkRt& l = m.links[size_t(k)];
        open_pipe_[size_t(k)] = ShortWay(l, closed_seen_[size_t(k)]);
        if (open_pipe_[size_t(k)]) l.special = 0, l.shut = false;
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

void HydraulicSolver::ShiftBalancingZones(double* x) {
    // The mean head of the nodes with water around each zone through its shut links: its
    // datum's head, so that the zone's heads look like its surroundings' (they are no more).
    const HydraulicModel& m = *m_;
    for (size_t b = 0; b + 1 < balancing_start_.size(); ++b) {
        double sum = 0;
        int count = 0;
        for (int i = balancing_start_[b]; i < balancing_start_[b + 1]; ++i) {
            const int j = balancing_[size_t(i)];
            for (int p = m.inc_start[size_t(j)]; p < m.inc_start[size_t(j) + 1]; ++p) {
                const LinkRt& l = m.links[size_t(m.inc_link[size_t(p)])];
                const int o = l.from == j ? l.to : l.from;
                if (m.Fixed(o) ? m.isolated[size_t(o)] : m.cut_off[size_t(o)] != 0) continue;
                sum += m.Fixed(o) ? m.head[size_t(o)] : x[o];
                ++count;
            }
        }
        if (count == 0) continue;
        const double shift = sum / count - x[balancing_[size_t(balancing_start_[b])]];
        for (int i = balancing_start_[b]; i < balancing_start_[b + 1]; ++i) x[balancing_[size_t(i)]] += shift;
    }
}

int HydraulicSolver::FindZones() {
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
                if (closed_seen_[size_t(k)] || m.Fixed(o) || m.cut_off[size_t(o)] != 1 ||
                    reach_mark_[size_t(o)] >= first)
                    continue;
                reach_mark_[size_t(o)] = zone;
                zone_members_.push_back(o);
            }
        }
    }
    zone_start_.push_back(int(zone_members_.size()));
    return first;
}

void HydraulicSolver::StandInHeads(double* x) {
    if (!balancing_.empty()) ShiftBalancingZones(x);
    // Each zone of junctions cut off (joined by open links) stands at one head: the mean of
    // the nodes with water it touches through open links (a valve standing open at no flow
    // out of it), else through its shut links; a zone that touches only other zones takes
    // the mean of theirs, once they have one.
    const HydraulicModel& m = *m_;
    const int first = FindZones();
    const size_t zones = zone_start_.size() - 1;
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
                if (!m.Fixed(o) && m.cut_off[size_t(o)] == 1) {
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

void HydraulicSolver::LawfulZoneHeads() {
    // The zones as StandInHeads last found them, each at one head the laws around it allow.
    const HydraulicModel& m = *m_;
    double* x = m_->head.data();
    const int first = FindZones();
    const size_t zones = zone_start_.size() - 1;
    zone_head_.assign(zones, NAN);
    // The mean head of the nodes around zone z that an open link joins it to (open: a one-way
    // link out of it, at no flow and no loss), or of those a shut link joins it to, whose laws
    // then narrow [*lo, *hi] as do pressure valves open within it; a zone at value[its index]
    // (NaN: none yet), any other node at its head. *beside: set where a shut link joins a zone.
    auto around = [&](size_t z, bool open, const std::vector<double>& value, double* lo, double* hi,
                      bool* beside = nullptr) {
        double sum = 0;
        int count = 0;
        for (int i = zone_start_[z]; i < zone_start_[z + 1]; ++i) {
            const int j = zone_members_[size_t(i)];
            for (int p = m.inc_start[size_t(j)]; p < m.inc_start[size_t(j) + 1]; ++p) {
                const int k = m.inc_link[size_t(p)];
                const LinkRt& l = m.links[size_t(k)];
                const int o = l.from == j ? l.to : l.from;
                const bool zone = !m.Fixed(o) && m.cut_off[size_t(o)] == 1, shut = closed_seen_[size_t(k)];
                if (zone && reach_mark_[size_t(o)] == first + int(z)) {
                    // Open within it, at no flow and no loss: a reducing valve holds it no
                    // higher than its setting, a sustaining valve no lower.
                    if (!open && !shut && l.kind == LinkKind::kPrv) *hi = std::min(*hi, l.setting);
                    if (!open && !shut && l.kind == LinkKind::kPsv) *lo = std::max(*lo, l.setting);
                    continue;
                }
                if (beside && zone && shut) *beside = true;
                if (open == shut || (open && zone)) continue;
                const double h = zone ? value[size_t(reach_mark_[size_t(o)] - first)] : x[o];
                if (std::isnan(h)) continue;
                sum += h;
                ++count;
                if (!open) NarrowByShutLaw(m, l, j, h, lo, hi);
            }
        }
        return count > 0 ? sum / count : double(NAN);
    };
    // A zone an open link joins to nodes with water stands at their mean.
    std::vector<char> by_open(zones, 0);
    bool beside = false;  // a zone with no open way to water borders another zone
    for (size_t z = 0; z < zones; ++z) {
        double lo = -HUGE_VAL, hi = HUGE_VAL;
        bool next_to_zone = false;
        zone_head_[z] = around(z, true, zone_head_, &lo, &hi, &next_to_zone);
        by_open[z] = !std::isnan(zone_head_[z]);
        beside = beside || (next_to_zone && !by_open[z]);
    }
    // The others stand still between the heads their shut links bound them to: no lower than
    // any fills them to (at rest, as water passing one last stood), no higher than any lets
    // them stand without passing water on (`top`). A zone bounds a zone beside it by what it
    // may stand at, not where it stands: water that runs off into a zone at rest fills it too
    // (back through a breaker, on through a sustaining valve). The highest heads first, from
    // none, lowered round after round (with no zones side by side, the heads around bound each).
    const size_t most = 2 * zones + 4;
    std::vector<double> top;
    if (beside)
        for (size_t z = 0; z < zones; ++z) top.push_back(by_open[z] ? zone_head_[z] : HUGE_VAL);
    for (size_t round = 0, fell = beside; round < most && fell; ++round) {
        fell = 0;
        for (size_t z = 0; z < zones; ++z) {
            double lo = -HUGE_VAL, hi = HUGE_VAL;
            if (!by_open[z] && (around(z, false, top, &lo, &hi), hi < top[z] - 1e-9)) top[z] = hi, fell = 1;
        }
    }
    // Then each at the highest head a link fills it to, else the mean around it, within its
    // highest: in a few rounds, zones beside zones from the heads of the rounds before.
    const size_t rounds = std::min<size_t>(zones, 8) + 1;
    for (size_t round = 0, moved = 1; round < rounds && moved; ++round) {
        moved = 0;
        for (size_t z = 0; z < zones; ++z) {
            if (by_open[z]) continue;
            double lo = -HUGE_VAL, hi = HUGE_VAL;
            const double mean = around(z, false, zone_head_, &lo, &hi);
            const double h = std::min(lo > -HUGE_VAL ? lo : mean, beside ? top[z] : hi);
            if (std::isnan(h) || h == zone_head_[z]) continue;
            zone_head_[z] = h;
            moved = beside;  // with no zones side by side, one round gives each its head
        }
    }
    // Last, each raised to what the links around it fill it to from the heads now given, round
    // after round (a zone raised may fill the next), within its highest (a loop of zones that
    // lifts its own water, a pump, a bounded number of rounds).
    for (size_t round = 0, rose = beside; round < most && rose; ++round) {
        rose = 0;
        for (size_t z = 0; z < zones; ++z) {
            double lo = -HUGE_VAL, hi = HUGE_VAL;
            if (by_open[z] || std::isnan(zone_head_[z])) continue;
            if (around(z, false, zone_head_, &lo, &hi), lo > zone_head_[z] + 1e-9) zone_head_[z] = lo, rose = 1;
        }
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

bool HydraulicSolver::FedBesides(int k) {
    // Against the water, from the link's end to a known head.
    constexpr size_t kMostNodes = 128;
    const HydraulicModel& m = *m_;
    // 1 where the search from `start` reaches a known head (or gives up), 0 where not: the
    // junctions it met are then in reach_queue_, marked `id`.
    auto search = [&](int start, int id) {
        reach_queue_.assign(1, start);
        reach_mark_[size_t(start)] = id;
        for (size_t next = 0; next < reach_queue_.size(); ++next) {
            if (reach_queue_.size() > kMostNodes) return true;
            const int n = reach_queue_[next];
            for (int p = m.inc_start[size_t(n)]; p < m.inc_start[size_t(n) + 1]; ++p) {
                const int j = m.inc_link[size_t(p)];
                const LinkRt& l = m.links[size_t(j)];
                if (j == k || closed_seen_[size_t(j)] || (OneWay(l.kind) && l.to != n)) continue;
                const int o = l.from == n ? l.to : l.from;
                if (m.Fixed(o)) return true;
                if (reach_mark_[size_t(o)] == id) continue;
                reach_mark_[size_t(o)] = id;
                reach_queue_.push_back(o);
            }
        }
        return false;
    };
    const int start = m.links[size_t(k)].to;
    if (m.Fixed(start)) return true;
    const int id = NewMarks(1);
    if (search(start, id)) return true;
    // Only k brings water to those junctions. Shut, it leaves them dry, which matters where
    // one of them asks water, or where water passes on from them by a one-way link to a
    // junction that nothing else feeds, or to water standing below the head the breaker
    // would hold there (a tank beyond, which takes it); else the water k would carry only
    // passes through.
    const LinkRt& breaker = m.links[size_t(k)];
    const double beyond = m.head[size_t(breaker.from)] - std::max(0.0, breaker.setting);
    std::vector<int> exits;
    for (const int n : reach_queue_) {
        if (m.demand[size_t(n)] != 0) return false;
        for (int p = m.inc_start[size_t(n)]; p < m.inc_start[size_t(n) + 1]; ++p) {
            const int j = m.inc_link[size_t(p)];
            const LinkRt& l = m.links[size_t(j)];
            if (j == k || closed_seen_[size_t(j)] || !OneWay(l.kind) || l.from != n) continue;
            if (!m.Fixed(l.to) && reach_mark_[size_t(l.to)] == id) continue;
            if (HeadPassedOn(m, l, n, beyond) > m.head[size_t(l.to)] + kHtol) return false;
            if (!m.Fixed(l.to)) exits.push_back(l.to);
        }
    }
    for (const int o : exits)
        if (!search(o, NewMarks(1))) return false;
    return true;
}

bool HydraulicSolver::PassesAround(int link) {
    // Water that went through the link, either way it could, finds a way round it: every
    // junction that had water keeps it. A known head needs none brought to it.
    const LinkRt& l = m_->links[size_t(link)];
    if (!m_->Fixed(l.to) && !Reaches(l.from, l.to)) return false;
    return OneWay(l.kind) || m_->Fixed(l.from) || Reaches(l.to, l.from);
}

}  // namespace qorsim
