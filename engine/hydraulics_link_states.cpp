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

// Whether another active pressure valve holds the node that l holds (valves side by side
// onto one node, set apart: the node stands at one setting only).
bool HeldByAnother(const HydraulicModel& m, const LinkRt& l) {
    const int node = l.kind == LinkKind::kPrv ? l.to : l.from;
    for (int p = m.inc_start[size_t(node)]; p < m.inc_start[size_t(node) + 1]; ++p) {
        const LinkRt& o = m.links[size_t(m.inc_link[size_t(p)])];
        if (&o == &l || o.state != LinkState::kActive) continue;
        if ((o.kind == LinkKind::kPrv && o.to == node) || (o.kind == LinkKind::kPsv && o.from == node))
            return true;
    }
    return false;
}

// Whether another active reducing valve holds the node that pressure valve l holds at a
// setting above l's: the node stands there, above l's setting, once both are solved. A
// reducing valve l then passes nothing (held at once, the two drive floods of water between
// their settings); a sustaining valve l has more than its setting before it and stands open
// (held at once, the node takes one setting only, and neither valve's rule moves it). So
// does a sustaining valve where a breaker active into its node holds that node above its
// setting: at the head before the breaker less the breaker's setting, whatever water passes.
bool HeldHigher(const HydraulicModel& m, const LinkRt& l) {
    const int node = l.kind == LinkKind::kPrv ? l.to : l.from;
    for (int p = m.inc_start[size_t(node)]; p < m.inc_start[size_t(node) + 1]; ++p) {
        const LinkRt& o = m.links[size_t(m.inc_link[size_t(p)])];
        if (&o != &l && o.state == LinkState::kActive && o.kind == LinkKind::kPrv && o.to == node &&
            o.setting > l.setting + kHtol)
            return true;
    }
    return false;
}

bool BreakerHoldsHigher(const HydraulicModel& m, const LinkRt& l) {
    for (int p = m.inc_start[size_t(l.from)]; p < m.inc_start[size_t(l.from) + 1]; ++p) {
        const LinkRt& o = m.links[size_t(m.inc_link[size_t(p)])];
        if (o.kind == LinkKind::kPbv && o.state == LinkState::kActive && o.to == l.from && o.setting > 0 &&
            m.head[size_t(o.from)] - o.setting > l.setting + kHtol)
            return true;
    }
    return false;
}

// The state a control valve's own rule gives it at the heads and flow it has now, from
// state s (pressure valves by the usual head comparisons, PBV and FCV by their settings).
// A reducing valve set beyond the heads the sources can give (`beyond`, asked only where the
// answer matters) never holds its setting: it does not start to (it stands open where water
// passes it, as onto a known head); a sustaining valve so set never has its setting before
// it, and stays shut.
LinkState ValveRule(const HydraulicModel& m, const LinkRt& l, LinkState s, bool fed_besides = true,
                    const std::function<bool(const LinkRt&)>* beyond = nullptr) {
    auto set_beyond = [&] { return beyond && (*beyond)(l); };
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
                // Its node held above its setting by another valve, it passes nothing.
                if (q < -kQtol || (hj > hs + kHtol && HeldByAnother(m, l)) || HeldHigher(m, l))
                    s = LinkState::kClosed;
                else if (hi < hs - kHtol)
                    s = LinkState::kOpen;
            } else if (s == LinkState::kOpen) {
                if (q < -kQtol)
                    s = LinkState::kClosed;
                else if (hj > hs + kHtol && !set_beyond())
                    s = LinkState::kActive;
            } else if (hi > hj + kHtol && hj < hs - kHtol) {
                // Water would pass down to below the setting: held there where the head before
                // it allows, else standing open (also with that head at the setting itself).
                s = hi >= hs + kHtol && !set_beyond() ? LinkState::kActive : LinkState::kOpen;
            }
            break;
        case LinkKind::kPsv:
            if (m.Fixed(l.from)) {
                s = at_fixed_head();
            } else if ((s != LinkState::kClosed || (hi > hj + kHtol && hi >= hs + kHtol)) && set_beyond()) {
                s = LinkState::kClosed;
            } else if (s == LinkState::kActive) {
                // Holding the head before it, it passes on what that node leaves over and keeps
                // a shut valve's conductance; where that trickle carries more than the valve
                // passes, what lies beyond hangs on it: nothing to pass on, the valve is shut.
                // So it is where another valve holds its node below its setting.
                if (q < -kQtol || l.p * (hi - hj) > q || (hi < hs - kHtol && HeldByAnother(m, l)))
                    s = LinkState::kClosed;
                else if (hj > hs + kHtol || HeldHigher(m, l) || BreakerHoldsHigher(m, l))
                    s = LinkState::kOpen;
            } else if (s == LinkState::kOpen) {
                if (q < -kQtol)
                    s = LinkState::kClosed;
                else if (hi < hs - kHtol)
                    s = LinkState::kActive;
            } else if (hi > hj + kHtol && hi >= hs + kHtol) {
                // Water would pass from above the setting: holding the head before it, unless
                // the head beyond is above the setting too (also with that head at the setting
                // itself), or another valve holds the head before it above the setting.
                s = hj >= hs + kHtol || HeldHigher(m, l) || BreakerHoldsHigher(m, l) ? LinkState::kOpen
                                                                                     : LinkState::kActive;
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
            // reverse head it stands open. Active, its flow is its conductance (as large as
            // an open valve's) times the heads' difference less the setting: far from the
            // answer the heads' rounding alone makes that flow, which turns it back no more
            // than rounding does. Active with no flow beyond that rounding and the flow
            // tolerance (a dead end without demand behind it), it would hold the head before
            // it its setting above the head beyond, which no water made: it shuts.
            if (l.setting <= 0)
                s = LinkState::kOpen;
            else if (const double noise = 4 * DBL_EPSILON * l.p * (std::fabs(hi) + std::fabs(hj));
                     s == LinkState::kActive &&
                     (q < -kQtol - noise || std::fabs(q) <= std::max(noise, kQtol)))
                s = LinkState::kClosed;
            else if (s == LinkState::kOpen && q > kQtol)
                // Turned forward: it breaks its setting where the head across it gives that, or
                // where no other open way brings water beyond it (the head across it open says
                // nothing then: shut, it would leave that side dry); else it cannot pass water.
                s = hi - hj > hs - kHtol || !fed_besides ? LinkState::kActive : LinkState::kClosed;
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

// Whether a pressure valve or breaker between two nodes with heads of their own keeps its
// law in the state it stands in, at the heads and flow it has now: a breaker passing
// forward flow with its drop (at no flow its rule shuts it: it would hold a head no water
// made), back flow standing open, nothing shut with no more than its setting across it and
// no reverse head; a
// reducing or sustaining valve passing water forward open short of its setting, active at
// it with the head on its other side short of it, nothing shut where the head cannot drive
// water through it below (above) its setting. An active sustaining valve that passes water
// keeps its law though its shut conductance lets by more beside it: the heads beyond run
// away where a zone there asks more than the valve at its setting lets through, which no
// state balances. A reducing (sustaining) valve onto (from) a
// known head follows the heads alone, a flow control its flow alone: their rules hold
// nothing else.
bool KeepsItsLaw(const HydraulicModel& m, const LinkRt& l) {
    if ((l.kind == LinkKind::kPrv && m.Fixed(l.to)) || (l.kind == LinkKind::kPsv && m.Fixed(l.from)))
        return false;
    const double hi = m.head[size_t(l.from)], hj = m.head[size_t(l.to)], q = l.q, hs = l.setting;
    const LinkState s = l.state;
    switch (l.kind) {
        case LinkKind::kPbv: {
            if (hs <= 0) return false;
            const double noise = 4 * DBL_EPSILON * l.p * (std::fabs(hi) + std::fabs(hj));
            if (s == LinkState::kActive) return q > std::max(noise, kQtol);
            if (s == LinkState::kOpen) return q <= kQtol;
            return hi - hj <= hs + kHtol && hi - hj >= -kHtol;
        }
        case LinkKind::kPrv:
            if (s == LinkState::kOpen) return q >= -kQtol && hj <= hs + kHtol;
            if (s == LinkState::kActive)
                return q >= -kQtol && hi >= hs - kHtol && !(hj > hs + kHtol && HeldByAnother(m, l)) &&
                       !HeldHigher(m, l);
            return !(hi > hj + kHtol && hj < hs - kHtol);
        case LinkKind::kPsv:
            if (s == LinkState::kOpen) return q >= -kQtol && hi >= hs - kHtol;
            if (s == LinkState::kActive)
                return q >= -kQtol && (l.p * (hi - hj) <= q || q > kQtol) && hj <= hs + kHtol &&
                       !(hi < hs - kHtol && HeldByAnother(m, l)) && !HeldHigher(m, l) &&
                       !BreakerHoldsHigher(m, l);
            return !(hi > hj + kHtol && hi > hs + kHtol);
        default:
            return false;
    }
}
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

// Whether water brought into the zone cut off around `node` (the junctions zone_mark gives
// `id`) at no more than head `top` could pass on through shut links and the zones beyond them
// to a junction cut off that asks water: each junction reached at the highest head the links
// on the way let through (an open link within a zone taken at no loss).
bool PassesOnToDemand(const HydraulicModel& m, const std::vector<char>& closed_seen,
                      const std::vector<int>& zone_mark, int id, int node, double top) {
    std::vector<double> best(size_t(m.nj), -HUGE_VAL);
    std::vector<int> todo{node};
    best[size_t(node)] = top;
    while (!todo.empty()) {
        const int n = todo.back();
        todo.pop_back();
        for (int p = m.inc_start[size_t(n)]; p < m.inc_start[size_t(n) + 1]; ++p) {
            const int k = m.inc_link[size_t(p)];
            const LinkRt& l = m.links[size_t(k)];
            const int o = l.from == n ? l.to : l.from;
            if (m.Fixed(o) || !m.cut_off[size_t(o)]) continue;
            const double h = closed_seen[size_t(k)] ? HeadPassedOn(m, l, n, best[size_t(n)]) : best[size_t(n)];
            if (h == -HUGE_VAL || !(h > best[size_t(o)] + kHtol)) continue;
            if (zone_mark[size_t(o)] != id && m.demand[size_t(o)] > 0) return true;
            best[size_t(o)] = h;
            todo.push_back(o);
        }
    }
    return false;
}
}  // namespace

bool HydraulicSolver::AboveSources(double setting) {
    // None where a junction feeds water in: its inflow raises the heads around it without a
    // bound.
    const HydraulicModel& m = *m_;
    if (std::isnan(known_top_)) {
        known_top_ = inflows_.empty() ? -HUGE_VAL : HUGE_VAL;
        for (int n = m.nj; n < m.nn && known_top_ < HUGE_VAL; ++n)
            if (!m.isolated[size_t(n)]) known_top_ = std::max(known_top_, m.head[size_t(n)]);
    }
    if (!(setting > known_top_ + kHtol)) return false;
    if (std::isnan(sources_top_)) {
        sources_top_ = known_top_;
        for (const int k : checked_) {
            const LinkRt& l = m.links[size_t(k)];
            if (l.kind == LinkKind::kPump && l.curve && l.speed > 0)
                sources_top_ += l.speed * l.speed * std::max(0.0, EvalCurve(*l.curve, 0).h);
        }
    }
    return setting > sources_top_ + kHtol;
}

bool HydraulicSolver::BreakerTurnedBack() const {
    const HydraulicModel& m = *m_;
    for (const int k : valves_) {
        const LinkRt& l = m.links[size_t(k)];
        if (l.kind != LinkKind::kPbv || l.state != LinkState::kActive || m.Closed(l) || !(l.setting > 0))
            continue;
        const double hi = m.head[size_t(l.from)], hj = m.head[size_t(l.to)];
        if (l.q < -kQtol - 4 * DBL_EPSILON * l.p * (std::fabs(hi) + std::fabs(hj))) return true;
    }
    return false;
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
        // beyond them, to a junction cut off that asks water: at no more than the highest head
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
                    onward = onward || (!m.Fixed(o) && m.cut_off[size_t(o)] && zone_mark_[size_t(o)] != id);
                    continue;
                }
                if (m.Fixed(o) || !m.cut_off[size_t(o)] || zone_mark_[size_t(o)] == id) continue;
                zone_mark_[size_t(o)] = id;
                stack_.push_back(o);
            }
        }
        onward = onward && entry > -HUGE_VAL && PassesOnToDemand(m, closed_seen_, zone_mark_, id, node, entry);
        zone_open_.push_back(char((sum < 0 ? kZoneGives
                                   : asks  ? kZoneShut
                                           : 0) |
                                  (sum > 0 ? kZoneAsks : 0) | (onward ? kZoneOnward : 0)));
    }
    return size_t(mark - zone_base_ - 1);
}

bool HydraulicSolver::BreakerIntoZone(const LinkRt& l, int* zone) const {
    const HydraulicModel& m = *m_;
    if (l.state != LinkState::kClosed) return false;
    const bool cut_from = m.CutAt(l, l.from), cut_to = m.CutAt(l, l.to);
    if (cut_from == cut_to) return false;
    *zone = cut_to ? l.to : l.from;
    return true;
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

bool HydraulicSolver::ValveStatus(std::vector<std::string>* log, bool force) {
    HydraulicModel& m = *m_;
    bool changed = false;
    int starting = -1;  // the shut pressure valve that starts to regulate in this check
    double starting_call = 0;
    bool breaking = false;  // a breaker starts to break its setting in this check
    opening_.clear();       // the other shut valves that open in it
    quiet_.clear();         // those that open into a zone that asks nothing
    released_.clear();      // the nodes valves that open from their settings held in it
    // Whether a pressure valve's setting lies beyond the heads the sources can give.
    const std::function<bool(const LinkRt&)> beyond = [&](const LinkRt& l) { return AboveSources(l.setting); };
    auto looked_at = [&](const LinkRt& l) {
        if (l.user_closed || l.tank_blocked || l.forced) return false;
        if (m.isolated[size_t(l.from)] || m.isolated[size_t(l.to)]) return false;
        // A valve held after flipping too often still shuts against a reverse flow.
        return force || l.flips <= kMaxFlips || Reversed(l);
    };
    // Shut before a zone that asks nothing, a valve keeps its law too, where no shut link leads
    // on from the zone to others without water: one that has turned a few times stays so.
    auto stays_shut = [&](const LinkRt& l, char z) { return !(z & (kZoneAsks | kZoneOnward)) && Turned(l); };
    // A shut reducing valve into a zone cut off holds it at its setting where the head before
    // it is above that, else it stands open; a sustaining valve, the head before it above its
    // setting, passes the zone's water standing open, held to its setting only once that head
    // falls there. (Held at a setting the head before it does not give, a valve draws floods
    // of water one way or the other for a trial.) False where it stays shut.
    auto IntoZone = [&](const LinkRt& l, LinkState* to) {
        const bool prv = l.kind == LinkKind::kPrv;
        const bool above = m.head[size_t(l.from)] >= l.setting + kHtol;
        *to = prv && above ? LinkState::kActive : LinkState::kOpen;
        return prv || m.Fixed(l.from) || above;
    };
    // Into each zone cut off that takes water, the valve that opens first: the one that gives
    // it the highest head (a breaker forward with its drop into a zone that asks water, open
    // into one that asks none, open back where the zone lies before it; a reducing valve at
    // its setting or open, a sustaining valve open).
    first_into_.clear();
    onward_.clear();
    for (const int k : valves_) {
        const LinkRt& l = m.links[size_t(k)];
        if (!looked_at(l)) continue;
        int zone = -1;
        LinkState to;
        double given;
        if (l.kind == LinkKind::kPbv && l.setting > 0 && BreakerIntoZone(l, &zone)) {
            const char flags = zone_open_[ZoneOf(zone)];
            if ((flags & kZoneGives) || stays_shut(l, flags)) continue;
            given = zone == l.from        ? m.head[size_t(l.to)]
                    : (flags & kZoneAsks) ? m.head[size_t(l.from)] - l.setting
                                          : m.head[size_t(l.from)];
        } else if ((l.kind == LinkKind::kPrv || l.kind == LinkKind::kPsv) && l.state == LinkState::kClosed &&
                   !m.CutAt(l, l.from) && m.CutAt(l, l.to) && IntoZone(l, &to)) {
            zone = l.to;
            const char flags = zone_open_[ZoneOf(zone)];
            if ((flags & kZoneGives) || stays_shut(l, flags)) continue;
            given = to == LinkState::kActive ? l.setting : m.head[size_t(l.from)];
        } else {
            continue;
        }
        // What it gives the water it passes on: a breaker forward drops its setting then.
        const double onward =
            l.kind == LinkKind::kPbv && zone == l.to ? m.head[size_t(l.from)] - l.setting : given;
        const size_t z = ZoneOf(zone);
        if (first_into_.size() <= z) first_into_.resize(z + 1, {-HUGE_VAL, -1}), onward_.resize(z + 1);
        if (given > first_into_[z].first) first_into_[z] = {given, k}, onward_[z] = onward;
    }
    // A zone that asks water waits where a valve from another such zone, opened in the same
    // check, could give it a higher head than its own first valve: opened first from lower, it
    // would hold the water the other zone then brings at a head no valve's law gives (two
    // valves holding it at once, the water driven round between them).
    if (const size_t zones = first_into_.size(); zones > 1) {
        auto gives = [&](int node, bool onward) {
            const size_t z = ZoneOf(node);
            if (z >= zones || first_into_[z].second < 0 || !(zone_open_[z] & kZoneAsks)) return -HUGE_VAL;
            return onward ? onward_[z] : first_into_[z].first;
        };
        waiting_.assign(zones, 0);
        for (const int k : valves_) {
            const LinkRt& l = m.links[size_t(k)];
            if (!looked_at(l) || !m.CutAt(l, l.from) || !m.CutAt(l, l.to) || ZoneOf(l.from) == ZoneOf(l.to))
                continue;
            const double at_from = gives(l.from, false), at_to = gives(l.to, false);
            if (at_from == -HUGE_VAL || at_to == -HUGE_VAL) continue;
            const double from_on = gives(l.from, true);
            const bool one_way = l.kind == LinkKind::kPrv || l.kind == LinkKind::kPsv;
            const double forward = l.kind == LinkKind::kPbv   ? from_on - l.setting
                                   : l.kind == LinkKind::kPrv ? std::min(from_on, l.setting)
                                   : l.kind == LinkKind::kPsv && from_on < l.setting + kHtol ? -HUGE_VAL
                                                                                             : from_on;
            const double back = one_way ? -HUGE_VAL : gives(l.to, true);
            if (forward > at_to + kHtol) waiting_[ZoneOf(l.to)] = 1;
            if (back > at_from + kHtol) waiting_[ZoneOf(l.from)] = 1;
        }
        for (size_t z = 0; z < zones; ++z)
            if (waiting_[z]) first_into_[z].second = -1;
    }
    auto FirstInto = [&](size_t z) { return z < first_into_.size() ? first_into_[z].second : -1; };
    for (const int k : valves_) {
        LinkRt& l = m.links[size_t(k)];
        if (!looked_at(l)) continue;
        LinkState s = l.state;
        // Pressure valves pass water only forward. Out of a zone cut off from every source
        // they carry nothing: shut, or open on a zone that asks nothing, whose water then
        // stands at the head beyond the valve, as long as that head leaves it open. Out of a
        // zone that gives water they open to carry it away (a reducing valve where the head
        // beyond it lets it). Into a zone cut off they open, the zone having no head of its
        // own to hold them shut, unless it gives water; a sustaining valve only where the
        // head before it, with the valve shut, is above its setting: else it could sustain
        // that head only by shutting again. A valve the check before shut opens so only when
        // the heads solved since agree.
        if (l.kind == LinkKind::kPbv && l.setting > 0) {
            // Between two zones cut off it carries nothing whatever its state, and their
            // heads are stand-ins that hold it to none: as it stands.
            if (m.CutAt(l, l.from) && m.CutAt(l, l.to)) continue;
            int zone = -1;
            if (BreakerIntoZone(l, &zone)) {
                // Shut, with a zone cut off at one end and water at the other: its law holds it
                // shut only against heads, and the zone has none but a stand-in. It opens into
                // a zone that asks water (forward with its drop where the zone lies beyond it,
                // back standing open where before), or, where the zone gives water, the other
                // way to carry that away, one link out of the zone at a time; a zone that asks
                // nothing stands at the head beyond it open.
                char& z = zone_open_[ZoneOf(zone)];
                const bool gives = z & kZoneGives, beyond = zone == l.to;
                // Into a zone one breaker opens at a time: two open from either side would pass
                // water through it unbroken, two breaking into it hold it at two heads at once
                // (the others then open by their law, at the head the first one gives).
                if (!gives) {
                    if (stays_shut(l, z)) continue;
                    if ((z & kZoneOpened) || FirstInto(ZoneOf(zone)) != k) {
                        held_shut_ = true;
                        continue;
                    }
                    z |= kZoneOpened;
                }
                const LinkState to =
                    (gives || (z & kZoneAsks)) && beyond != gives ? LinkState::kActive : LinkState::kOpen;
                if (!gives && !(z & kZoneAsks)) {
                    if (Reopens(l, to, ValveRule(m, l, s))) quiet_.push_back({k, to});
                    continue;
                }
                if ((!gives || OpenOutOfZone(zone, true)) && Reopens(l, to, ValveRule(m, l, s)))
                    opening_.push_back({k, to});
                continue;
            }
        }
        if (l.kind == LinkKind::kPrv || l.kind == LinkKind::kPsv) {
            const bool cut_from = m.CutAt(l, l.from), cut_to = m.CutAt(l, l.to);
            const double hj = m.head[size_t(l.to)], hs = l.setting;
            // Between two zones cut off it carries nothing whatever its state: as it stands.
            if (cut_from && cut_to) continue;
            if (cut_from) {
                // Out of a zone without water that gives none it carries nothing either way.
                if (Turned(l) && !GivingZone(l.from)) continue;
                const bool lets =
                    l.kind == LinkKind::kPrv ? hj <= hs + kHtol : (hj >= hs - kHtol || GivingZone(l.from));
                const bool open =
                    lets && Reopens(l, LinkState::kOpen, ValveRule(m, l, s)) && OpenOutOfZone(l.from, false);
                if (SetState(log, l, open ? LinkState::kOpen : LinkState::kClosed)) changed = true;
                continue;
            }
            if (cut_to && s == LinkState::kClosed) {
                if (GivingZone(l.to)) continue;
                char& z = zone_open_[ZoneOf(l.to)];
                if (stays_shut(l, z)) continue;
                LinkState to;
                if (!IntoZone(l, &to)) continue;
                // One link into the zone at a time, as for breakers.
                if ((z & kZoneOpened) || FirstInto(ZoneOf(l.to)) != k) {
                    held_shut_ = true;
                    continue;
                }
                z |= kZoneOpened;
                if (!Reopens(l, to, ValveRule(m, l, s))) continue;
                (z & kZoneAsks ? opening_ : quiet_).push_back({k, to});
                continue;
            }
        }
        // An open breaker turned forward asks whether water reaches beyond it another way.
        const bool turned = l.kind == LinkKind::kPbv && s == LinkState::kOpen && l.q > kQtol;
        const LinkState to = ValveRule(m, l, s, !turned || FedBesides(k), &beyond);
        if (to != s && Turned(l) && KeepsItsLaw(m, l)) continue;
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
        // A breaker that starts to break its setting lowers the heads beyond it, which it
        // passed unbroken: a shut valve that those heads would open (also into a zone cut
        // off) waits for the heads it gives (opened at once, it would carry the water the
        // breaker no longer lets by).
        if (s == LinkState::kClosed && to != LinkState::kClosed) {
            opening_.push_back({k, to});
            continue;
        }
        breaking =
            breaking || (l.kind == LinkKind::kPbv && s == LinkState::kOpen && to == LinkState::kActive);
        // A pressure valve that opens from its setting held its node at a head the heads around
        // it do not give: a shut valve at that node waits for the head the node takes now
        // (opened on the head held, it would pass water that no longer comes there).
        if (s == LinkState::kActive && to == LinkState::kOpen &&
            (l.kind == LinkKind::kPrv || l.kind == LinkKind::kPsv))
            released_.push_back(l.kind == LinkKind::kPrv ? l.to : l.from);
        if (SetState(log, l, to)) changed = true;
    }
    if (breaking && (starting >= 0 || !opening_.empty())) {
        held_shut_ = true;
        return changed;
    }
    auto waits = [&](int k) {
        const LinkRt& l = m.links[size_t(k)];
        const bool at = std::find(released_.begin(), released_.end(), l.from) != released_.end() ||
                        std::find(released_.begin(), released_.end(), l.to) != released_.end();
        held_shut_ = held_shut_ || at;
        return at;
    };
    for (const auto& [k, to] : opening_)
        if (!waits(k) && SetState(log, m.links[size_t(k)], to)) changed = true;
    if (starting >= 0 && !waits(starting) && SetState(log, m.links[size_t(starting)], LinkState::kActive)) {
        changed = true;
        // A reducing valve stands the node it starts to hold at its setting, the head before it
        // being above that: a breaker active into the node that would hold it lower has less
        // than its setting across it there and passes nothing forward (held at once, the two
        // drive a flood round between them, on whose heads every valve near them turns). A
        // sustaining valve holds its node only while water comes there at its setting: it
        // overrules nothing.
        const LinkRt& v = m.links[size_t(starting)];
        const int node = v.to;
        if (v.kind == LinkKind::kPrv)
            for (int p = m.inc_start[size_t(node)]; p < m.inc_start[size_t(node) + 1]; ++p) {
                LinkRt& o = m.links[size_t(m.inc_link[size_t(p)])];
                if (o.kind == LinkKind::kPbv && o.to == node && o.state == LinkState::kActive &&
                    o.setting > 0 && looked_at(o) && m.head[size_t(o.from)] - o.setting < v.setting - kHtol)
                    SetState(log, o, LinkState::kClosed);
            }
    }
    // A zone that asks nothing takes water only once nothing else changes: whether it leads
    // on to a zone that asks, and the heads the valves out of it see, hang on the others.
    if (changed && !quiet_.empty()) {
        held_shut_ = true;
        return changed;
    }
    for (const auto& [k, to] : quiet_)
        if (SetState(log, m.links[size_t(k)], to)) changed = true;
    return changed;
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

const char* StateContradiction(const HydraulicModel& m, const LinkRt& l, double htol, double qtol,
                               bool into_giving, bool into_quiet) {
    if (l.user_closed || l.tank_blocked || l.forced || into_giving) return nullptr;
    if (m.isolated[size_t(l.from)] || m.isolated[size_t(l.to)]) return nullptr;
    const bool cut_from = m.CutAt(l, l.from), cut_to = m.CutAt(l, l.to);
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
            if (s == LinkState::kClosed && (cut_to || hi - hj > c0 + htol))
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
            if (s == LinkState::kClosed && cut_to && !into_quiet)
                return "a pressure-reducing valve stays shut before a zone without water";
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
            if (s == LinkState::kClosed && cut_to && !into_quiet &&
                (m.Fixed(l.from) || hi > l.setting + htol))
                return "a pressure-sustaining valve stays shut before a zone without water";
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
            if (s == LinkState::kClosed && cut_to && !into_quiet)
                return "a pressure-breaker valve stays shut before a zone without water";
            break;
        default:
            break;
    }
    return nullptr;
}

}  // namespace qorsim
