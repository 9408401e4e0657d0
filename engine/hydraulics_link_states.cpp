// The hydraulic solver's link state checks: control valves, check valves, pumps and
// hydrants by their own rules, links at full or empty tanks, zones cut off, and the guards
// that keep a link from flipping between trials.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/hydraulics.h"
#include "engine/link_laws.h"
#include "engine/state_tolerances.h"

namespace qorsim {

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

// Whether water brought into the zone cut off around `node` (the junctions zone_mark gives
// `id`) at no more than head `top` could pass on through shut links and the zones beyond them
// to a junction cut off that asks water, or out to a node with water standing lower: each
// junction reached at the highest head the links on the way let through (an open link within
// a zone taken at no loss, one out of it to water by its law). `best` holds a head for each
// junction, all -HUGE_VAL, and is left so.
bool PassesOnToDemand(const HydraulicModel& m, const std::vector<char>& closed_seen,
                      const std::vector<int>& zone_mark, int id, int node, double top,
                      std::vector<double>* best) {
    std::vector<double>& at = *best;
    std::vector<int> todo{node}, reached{node};
    at[size_t(node)] = top;
    bool passes = false;
    while (!todo.empty() && !passes) {
        const int n = todo.back();
        todo.pop_back();
        for (int p = m.inc_start[size_t(n)]; p < m.inc_start[size_t(n) + 1] && !passes; ++p) {
            const int k = m.inc_link[size_t(p)];
            const LinkRt& l = m.links[size_t(k)];
            const int o = l.from == n ? l.to : l.from;
            const bool wet = m.Fixed(o) ? !m.isolated[size_t(o)] : !m.cut_off[size_t(o)];
            if (m.Fixed(o) && !wet) continue;
            const double h =
                closed_seen[size_t(k)] || wet ? HeadPassedOn(m, l, n, at[size_t(n)]) : at[size_t(n)];
            if (wet) {
                passes = h > m.head[size_t(o)] + kHtol;
                continue;
            }
            if (h == -HUGE_VAL || !(h > at[size_t(o)] + kHtol)) continue;
            passes = zone_mark[size_t(o)] != id && m.demand[size_t(o)] > 0;
            if (at[size_t(o)] == -HUGE_VAL) reached.push_back(o);
            at[size_t(o)] = h;
            todo.push_back(o);
        }
    }
    for (const int n : reached) at[size_t(n)] = -HUGE_VAL;
    return passes;
}
}  // namespace

// The highest head at which the shut link l, open, could bring water from the node at its
// end `from`, standing at head h, to its other end: none where it is shut for reasons other
// than its own rule or passes water only the other way, a sustaining valve none from below
// its setting; a breaker forward breaks its setting, a reducing valve holds no more than its
// setting, a pump lifts it without a bound.
double HeadPassedOn(const HydraulicModel& m, const LinkRt& l, int from, double h) {
    if (l.user_closed || l.tank_blocked || l.forced || m.isolated[size_t(l.from)] || m.isolated[size_t(l.to)])
        return -HUGE_VAL;
    if (OneWay(l.kind) && l.from != from) return -HUGE_VAL;
    switch (l.kind) {
        case LinkKind::kPbv:
            return l.from == from && l.setting > 0 ? h - l.setting : h;
        case LinkKind::kPrv:
            return std::min(h, l.setting);
        case LinkKind::kPsv:
            return h >= l.setting - kHtol ? h : -HUGE_VAL;
        case LinkKind::kPump:
            return l.speed > 0 && l.curve ? HUGE_VAL : -HUGE_VAL;
        default:
            return h;
    }
}

// Whether a link that passes water one way only carries it backwards while it stands open.
bool Reversed(const LinkRt& l) {
    return l.state != LinkState::kClosed && l.q < -kQtol &&
           (l.kind == LinkKind::kCheckValvePipe || l.kind == LinkKind::kPump ||
            l.kind == LinkKind::kHydrant || l.kind == LinkKind::kPrv || l.kind == LinkKind::kPsv);
}

bool HydraulicSolver::Turned(const LinkRt& l) const {
    return turns_[size_t(&l - m_->links.data())] >= kFreeTurns;
}

void HydraulicSolver::ClearFlips() {
    for (const int k : flipped_) m_->links[size_t(k)].flips = 0;
    flipped_.clear();
    for (const int n : supply_flipped_) supply_flips_[size_t(n)] = 0;
    supply_flipped_.clear();
}

bool HydraulicSolver::Feeds(const LinkRt& l, int node) const {
    const HydraulicModel& m = *m_;
    if (l.user_closed || l.tank_blocked || l.forced) return false;
    if (m.isolated[size_t(l.from)] || m.isolated[size_t(l.to)]) return false;
    // A pressure breaker passes water either way: forward with its drop, back standing open.
    const int other = l.to == node ? l.from : l.to;
    if (l.kind == LinkKind::kPbv) return m.Fixed(other) || !m.cut_off[size_t(other)];
    if (l.to != node) return false;
    if (!m.Fixed(l.from) && m.cut_off[size_t(l.from)]) return false;
    switch (l.kind) {
        case LinkKind::kCheckValvePipe:
        case LinkKind::kHydrant:
        case LinkKind::kPrv:
        case LinkKind::kPsv:
            return true;
        case LinkKind::kPump:
            return l.speed > 0 && l.curve;
        default:
            return false;
    }
}

size_t HydraulicSolver::ZoneOf(int node) {
    HydraulicModel& m = *m_;
    int& mark = zone_mark_[size_t(node)];
    if (mark <= zone_base_) {
        // The zone: the junctions cut off with this one that its open links join. Unless its
        // demands sum below zero (it gives water), it keeps its links out shut when it asks
        // water, or when a one-way link into it opens in this check (the zone cut off, nothing
        // holds that one shut): the zone then takes its head from that link, and the links
        // out of it are judged by that head.
        // It leads on where the water it takes could pass on, through shut links and the zones
        // beyond them, to a junction cut off that asks water or out to water standing lower
        // (a tank or a pipe below it, which would take it): at no more than the highest head
        // a link into it gives the water it passes on (a breaker forward less its setting),
        // which a sustaining valve on the way must exceed.
        const int id = ++zone_floods_;
        bool asks = false, onward = false;
        double sum = 0, entry = -HUGE_VAL;
        stack_.clear();
        stack_.push_back(node);
        mark = id;
        while (!stack_.empty()) {
            const int n = stack_.back();
            stack_.pop_back();
            asks = asks || m.demand[size_t(n)] != 0;
            sum += m.demand[size_t(n)];
            for (int p = m.inc_start[size_t(n)]; p < m.inc_start[size_t(n) + 1]; ++p) {
                const int k = m.inc_link[size_t(p)];
                const LinkRt& l = m.links[size_t(k)];
                const int o = l.from == n ? l.to : l.from;
                if (closed_seen_[size_t(k)]) {
                    if (Feeds(l, n)) {
                        asks = true;
                        entry = std::max(entry, HeadPassedOn(m, l, o, m.head[size_t(o)]));
                    }
                    onward = onward || m.Fixed(o) || zone_mark_[size_t(o)] != id;
                    continue;
                }
                // Open out of the zone: a one-way link to water, which may take what comes.
                if (m.Fixed(o) || !m.cut_off[size_t(o)]) onward = true;
                if (m.Fixed(o) || !m.cut_off[size_t(o)] || zone_mark_[size_t(o)] == id) continue;
                zone_mark_[size_t(o)] = id;
                stack_.push_back(o);
            }
        }
        if (onward && entry > -HUGE_VAL && pass_best_.size() != size_t(m.nj))
            pass_best_.assign(size_t(m.nj), -HUGE_VAL);
        onward = onward && entry > -HUGE_VAL &&
                 PassesOnToDemand(m, closed_seen_, zone_mark_, id, node, entry, &pass_best_);
        zone_open_.push_back(char((sum < 0 ? kZoneGives
                                   : asks  ? kZoneShut
                                           : 0) |
                                  (sum > 0 ? kZoneAsks : 0) | (onward ? kZoneOnward : 0)));
    }
    return size_t(mark - zone_base_ - 1);
}

bool HydraulicSolver::OpenOutOfZone(int node, bool giving_only) {
    char& z = zone_open_[ZoneOf(node)];
    if ((z & (kZoneShut | kZoneOpened)) || (giving_only && !(z & kZoneGives))) return false;
    // One link out of a zone at a time: through two, water could pass from one to the other;
    // the heads the first one gives judge the others.
    z |= kZoneOpened;
    return true;
}

bool HydraulicSolver::SetState(std::vector<std::string>* log, LinkRt& l, LinkState s) {
    if (!ChangeState(log, *m_, l, s, &changed_, &flipped_)) return false;
    const size_t k = size_t(&l - m_->links.data());
    if (turns_[k] == 0) turned_.push_back(int(k));
    if (turns_[k] < UINT8_MAX) ++turns_[k];
    if (s == LinkState::kClosed) shut_check_[k] = CheckOf(l);
    return true;
}

bool HydraulicSolver::Reopens(const LinkRt& l, LinkState s, LinkState by_heads) {
    if (l.state != LinkState::kClosed || s == LinkState::kClosed) return true;
    if (shut_check_[size_t(&l - m_->links.data())] != CheckOf(l) - 1) return true;
    if (by_heads != LinkState::kClosed) return true;
    held_shut_ = true;
    return false;
}

bool HydraulicSolver::LinkStatus(std::vector<std::string>* log, bool force) {
    HydraulicModel& m = *m_;
    bool changed = false;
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
        const bool cut_from = m.CutAt(l, l.from), cut_to = m.CutAt(l, l.to);
        if (cut_from && cut_to) continue;
        const LinkState by_heads = OneWayRule(m, l, l.state, hj);
        LinkState s;
        if (cut_from) {
            // These links pass water only from their start: out of a zone without water they
            // carry nothing and shut; a check valve may stand open on a zone that asks nothing;
            // out of a zone that gives water each opens to carry it away.
            const bool cv = l.kind == LinkKind::kCheckValvePipe;
            s = (cv || GivingZone(l.from)) && Reopens(l, LinkState::kOpen, by_heads) &&
                        OpenOutOfZone(l.from, !cv)
                    ? LinkState::kOpen
                    : LinkState::kClosed;
        } else if (cut_to && GivingZone(l.to)) {
            // Water fed into the zone beyond has no way out through it: it stays shut.
            s = LinkState::kClosed;
        } else if (cut_to && l.state == LinkState::kClosed &&
                   (l.kind == LinkKind::kCheckValvePipe || l.kind == LinkKind::kHydrant)) {
            // Into a zone without a head of its own: the zone's demand draws the water on.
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
            } else if (l.tank_blocked && m.CutAt(l, o)) {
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

namespace {

// The laws a reducing or sustaining valve keeps in the state it stands in (`s`, as the check
// reads it), with the heads at its ends.
const char* PressureValveContradiction(const HydraulicModel& m, const LinkRt& l, LinkState s, double hi,
                                       double hj, double htol, double qtol, bool cut_to, bool into_quiet) {
    const double q = l.q;
    switch (l.kind) {
        case LinkKind::kPrv:
            if (s != LinkState::kClosed && q < -qtol) return "a pressure-reducing valve carries reverse flow";
            if (s == LinkState::kActive && m.Fixed(l.to))
                return "a pressure-reducing valve holds a known head";
            if (s == LinkState::kOpen && hj > l.setting + htol)
                return "a pressure-reducing valve stands open above its setting";
            if (s == LinkState::kActive && !m.Fixed(l.to) && hi < l.setting - htol)
                return "a pressure-reducing valve regulates above its upstream head";
            if (s == LinkState::kActive && !m.Fixed(l.to) &&
                hi - l.setting < link_laws::ValveLocalLoss(l, q) - htol)
                return "a pressure-reducing valve regulates on less head than it loses open";
            if (s == LinkState::kClosed && hi > hj + htol && hj < l.setting - htol)
                return "a pressure-reducing valve stays shut though the head falls across it";
            if (s == LinkState::kClosed && cut_to && !into_quiet)
                return "a pressure-reducing valve stays shut before a zone without water";
            return nullptr;
        case LinkKind::kPsv:
            if (s != LinkState::kClosed && q < -qtol)
                return "a pressure-sustaining valve carries reverse flow";
            if (s == LinkState::kActive && m.Fixed(l.from))
                return "a pressure-sustaining valve holds a known head";
            if (s == LinkState::kOpen && hi < l.setting - htol)
                return "a pressure-sustaining valve stands open below its setting";
            if (s == LinkState::kActive && !m.Fixed(l.from) && hj > l.setting + htol)
                return "a pressure-sustaining valve regulates below its downstream head";
            if (s == LinkState::kActive && !m.Fixed(l.from) &&
                l.setting - hj < link_laws::ValveLocalLoss(l, q) - htol)
                return "a pressure-sustaining valve regulates on less head than it loses open";
            if (s == LinkState::kClosed && hi > hj + htol && hi > l.setting + htol)
                return "a pressure-sustaining valve stays shut though the head falls across it";
            if (s == LinkState::kClosed && cut_to && !into_quiet && hi > l.setting + htol)
                return "a pressure-sustaining valve stays shut before a zone without water";
            return nullptr;
        default:
            return nullptr;
    }
}

}  // namespace

const char* StateContradiction(const HydraulicModel& m, const LinkRt& l, double htol, double qtol,
                               bool into_giving, bool into_quiet, bool rest_from, bool rest_to,
                               bool asks_from) {
    auto s_closed = [](const LinkRt& v) { return v.state == LinkState::kClosed; };
    if (l.user_closed || l.tank_blocked || l.forced || into_giving) return nullptr;
    if (m.isolated[size_t(l.from)] || m.isolated[size_t(l.to)]) return nullptr;
    const bool cut_from = m.CutAt(l, l.from) && !rest_from, cut_to = m.CutAt(l, l.to) && !rest_to;
    // Nothing reaches it from that side; but a breaker passes water back, standing open, into a
    // zone without water that asks some.
    if (cut_from) {
        const bool back = l.kind == LinkKind::kPbv && l.setting > 0 && s_closed(l) && !cut_to && asks_from;
        return back ? "a pressure-breaker valve stays shut before a zone without water" : nullptr;
    }
    const double hi = m.head[size_t(l.from)], hj = cut_to ? hi : m.head[size_t(l.to)], q = l.q;
    // Within water at rest a pressure valve set beyond the heads there holds nothing: it stands
    // as an open one does.
    const bool at_rest = rest_from && rest_to && std::fabs(q) <= qtol;
    const LinkState s =
        at_rest && l.state == LinkState::kActive && (l.kind == LinkKind::kPrv || l.kind == LinkKind::kPsv)
            ? LinkState::kOpen
            : l.state;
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
            if (s == LinkState::kClosed && (cut_to || hi - hj > c0 + htol))
                return "a hydrant stays shut though the head would drive it";
            break;
        }
        case LinkKind::kPrv:
        case LinkKind::kPsv:
            return PressureValveContradiction(m, l, s, hi, hj, htol, qtol, cut_to, into_quiet);
        case LinkKind::kFcv:
            if (s == LinkState::kOpen && q > l.setting + qtol)
                return "a flow-control valve passes more than its setting";
            if (s == LinkState::kActive &&
                link_laws::OpenValveFlow(l, l.m_local, hi - hj + htol) < l.setting - qtol)
                return "a flow-control valve holds its setting on less head than that takes";
            break;
        case LinkKind::kPbv:
            if (l.setting <= 0) break;
            if (s == LinkState::kActive && q < -qtol) return "a pressure-breaker valve carries reverse flow";
            if (s == LinkState::kOpen && q > qtol && !(link_laws::ValveLocalLoss(l, q) >= l.setting - htol))
                return "a pressure-breaker valve passes forward flow unbroken";
            if (s == LinkState::kActive && link_laws::ValveLocalLoss(l, q) > l.setting + htol)
                return "a pressure-breaker valve breaks less head than it loses open";
            if (s == LinkState::kClosed && hi - hj > l.setting + htol)
                return "a pressure-breaker valve stays shut though the head exceeds its setting";
            if (s == LinkState::kClosed && hj - hi > htol)
                return "a pressure-breaker valve stays shut against a reverse head";
            if (s == LinkState::kClosed && cut_to && !into_quiet)
                return "a pressure-breaker valve stays shut before a zone without water";
            break;
        default:
            break;
    }
    return nullptr;
}

}  // namespace qorsim
