// The hydraulic solver's state checks of the control valves: each valve by its own rule at
// the heads of the last trial, the valves at zones cut off from every known head, and the order
// in which valves that would open or start to hold a head take their new states.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/hydraulics.h"
#include "engine/link_laws.h"
#include "engine/state_tolerances.h"

namespace qorsim {

namespace {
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

// A breaker's rule (ValveRule), `fed_besides` whether water reaches beyond it another way.
LinkState BreakerRule(const HydraulicModel& m, const LinkRt& l, LinkState s, bool fed_besides) {
    const double hi = m.head[size_t(l.from)], hj = m.head[size_t(l.to)];
    const double q = l.q, hs = l.setting;
    // It breaks the head while the flow runs forward. With less head across it
    // than its setting it cannot pass water forward and shuts; against a
    // reverse head it stands open. Active, its flow is its conductance (as large as
    // an open valve's) times the heads' difference less the setting: far from the
    // answer the heads' rounding alone makes that flow, which turns it back no more
    // than rounding does. Active with no flow beyond that rounding and the flow
    // tolerance (a dead end without demand behind it), it would hold the head before
    // it its setting above the head beyond, which no water made: it shuts.
    // Its drop forward is its setting or its local loss at the flow it passes, whichever is
    // more: where that loss is more, it stands open (active, it would pass more water than
    // it lets through open).
    const double lost = link_laws::ValveLocalLoss(l, q);
    const bool loses_setting = lost > 0 && lost >= hs - kHtol;
    if (l.setting <= 0)
        s = LinkState::kOpen;
    else if (const double noise = 4 * DBL_EPSILON * l.p * (std::fabs(hi) + std::fabs(hj));
             s == LinkState::kActive && (q < -kQtol - noise || std::fabs(q) <= std::max(noise, kQtol)))
        s = LinkState::kClosed;
    else if (s == LinkState::kActive && lost > hs + kHtol)
        s = LinkState::kOpen;
    else if (s == LinkState::kOpen && q > kQtol && !loses_setting)
        // Turned forward: it breaks its setting where the head across it gives that, or
        // where no other open way brings water beyond it (the head across it open says
        // nothing then: shut, it would leave that side dry); else it cannot pass water.
        s = hi - hj > hs - kHtol || !fed_besides ? LinkState::kActive : LinkState::kClosed;
    else if (s == LinkState::kClosed && hi - hj > hs + kHtol)
        s = LinkState::kActive;
    else if (s == LinkState::kClosed && hi - hj < -kHtol)
        s = LinkState::kOpen;
    return s;
}

// With a reservoir or tank at the end it would hold, a pressure valve cannot hold that end:
// it is shut where the known head stands beyond its setting (a reducing valve into a head
// above it, a sustaining valve from one below it), else it passes water forward as the heads
// across it drive.
LinkState AtKnownHead(const HydraulicModel& m, const LinkRt& l, LinkState s) {
    const double hi = m.head[size_t(l.from)], hj = m.head[size_t(l.to)], hs = l.setting;
    const bool beyond = l.kind == LinkKind::kPrv ? hj > hs + kHtol : hi < hs - kHtol;
    const LinkState r = (beyond || l.q < -kQtol || hi < hj - kHtol) ? LinkState::kClosed
                        : hi > hj + kHtol                           ? LinkState::kOpen
                                                                    : s;
    return r == LinkState::kActive ? LinkState::kOpen : r;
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
    switch (l.kind) {
        case LinkKind::kPrv:
            if (m.Fixed(l.to)) {
                s = AtKnownHead(m, l, s);
            } else if (s == LinkState::kActive) {
                // Its node held above its setting by another valve, it passes nothing. Held at
                // its setting it loses at least its local loss at the flow it passes: with less
                // head than that above the setting before it, it stands open (and passes less).
                if (q < -kQtol || (hj > hs + kHtol && HeldByAnother(m, l)) || HeldHigher(m, l))
                    s = LinkState::kClosed;
                else if (hi - hs < link_laws::ValveLocalLoss(l, q) - kHtol)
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
                s = AtKnownHead(m, l, s);
            } else if ((s != LinkState::kClosed || (hi > hj + kHtol && hi >= hs + kHtol)) && set_beyond()) {
                s = LinkState::kClosed;
            } else if (s == LinkState::kActive) {
                // Holding the head before it, it passes on what that node leaves over and keeps
                // a shut valve's conductance; where that trickle carries more than the valve
                // passes, what lies beyond hangs on it: nothing to pass on, the valve is shut.
                // So it is where another valve holds its node below its setting. With less than
                // its local loss at that flow between its setting and the head beyond, it
                // stands open.
                if (q < -kQtol || l.p * (hi - hj) > q || (hi < hs - kHtol && HeldByAnother(m, l)))
                    s = LinkState::kClosed;
                else if (hs - hj < link_laws::ValveLocalLoss(l, q) - kHtol || HeldHigher(m, l) ||
                         BreakerHoldsHigher(m, l))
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
            // Held at its setting only where, open, it would pass more at the head across it: a
            // valve beside it that loses nothing holds the head across it at nothing, and the
            // water it held would go round the pair.
            if (q < -kQtol ||
                (s == LinkState::kActive && link_laws::OpenValveFlow(l, l.m_local, hi - hj) < hs - kQtol))
                s = LinkState::kOpen;
            else if (s != LinkState::kActive && q >= hs)
                s = LinkState::kActive;
            break;
        case LinkKind::kPbv:
            s = BreakerRule(m, l, s, fed_besides);
            break;
        default:
            break;
    }
    return s;
}

// Whether a pressure valve or breaker between two nodes with heads of their own keeps its
// law in the state it stands in, at the heads and flow it has now: a breaker passing
// forward flow with its drop (at no flow its rule shuts it: it would hold a head no water
// made) unless its local loss is more, forward open where that loss is at least its drop,
// back flow standing open, nothing shut with no more than its setting across it and no
// reverse head; a reducing or sustaining valve passing water forward open short of its
// setting, active at it with the head on its other side short of it by at least its local
// loss at the flow it passes, nothing shut where the head cannot drive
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
            const double lost = link_laws::ValveLocalLoss(l, q);
            if (s == LinkState::kActive) return q > std::max(noise, kQtol) && lost <= hs + kHtol;
            if (s == LinkState::kOpen) return q <= kQtol || (lost > 0 && lost >= hs - kHtol);
            return hi - hj <= hs + kHtol && hi - hj >= -kHtol;
        }
        case LinkKind::kPrv:
            if (s == LinkState::kOpen) return q >= -kQtol && hj <= hs + kHtol;
            if (s == LinkState::kActive)
                return q >= -kQtol && hi - hs >= link_laws::ValveLocalLoss(l, q) - kHtol &&
                       !(hj > hs + kHtol && HeldByAnother(m, l)) && !HeldHigher(m, l);
            return !(hi > hj + kHtol && hj < hs - kHtol);
        case LinkKind::kPsv:
            if (s == LinkState::kOpen) return q >= -kQtol && hi >= hs - kHtol;
            if (s == LinkState::kActive)
                return q >= -kQtol && (l.p * (hi - hj) <= q || q > kQtol) &&
                       hs - hj >= link_laws::ValveLocalLoss(l, q) - kHtol &&
                       !(hi < hs - kHtol && HeldByAnother(m, l)) && !HeldHigher(m, l) &&
                       !BreakerHoldsHigher(m, l);
            return !(hi > hj + kHtol && hi > hs + kHtol);
        default:
            return false;
    }
}
// A shut reducing valve into a zone cut off holds it at its setting where the head before it
// is above that, else it stands open; a sustaining valve, the head before it above its
// setting, passes the zone's water standing open, held to its setting only once that head
// falls there. (Held at a setting the head before it does not give, a valve draws floods of
// water one way or the other for a trial.) False where it stays shut.
bool IntoZone(const HydraulicModel& m, const LinkRt& l, LinkState* to) {
    const bool prv = l.kind == LinkKind::kPrv;
    const bool above = m.head[size_t(l.from)] >= l.setting + kHtol;
    *to = prv && above ? LinkState::kActive : LinkState::kOpen;
    return prv || above;
}
}  // namespace

bool ValveKeepsItsLaw(const HydraulicModel& m, const LinkRt& l) {
    const bool by_rule = l.kind == LinkKind::kTcv || (l.kind == LinkKind::kPbv && !(l.setting > 0)) ||
                         (l.kind == LinkKind::kPrv && m.Fixed(l.to)) ||
                         (l.kind == LinkKind::kPsv && m.Fixed(l.from));
    // Open within water cut off from every known head, a valve passes nothing and holds
    // nothing: the heads there are stand-ins that its law does not read. (Active there, it
    // would hold what no water made; shut, it still keeps the zones on its sides apart.)
    if (m.CutOff(l.from) && m.CutOff(l.to) && m.cut_off[size_t(l.from)] == 1 &&
        m.cut_off[size_t(l.to)] == 1 && l.state != LinkState::kClosed)
        return l.state == LinkState::kOpen;
    const double dh = m.head[size_t(l.from)] - m.head[size_t(l.to)];
    // A flow control held at its setting has the head across it to pass that much open (else
    // the water it holds goes round a loop no head drives); open, it passes no more.
    if (l.kind == LinkKind::kFcv)
        return l.state == LinkState::kActive
                   ? l.q >= -kQtol && link_laws::OpenValveFlow(l, l.m_local, dh) >= l.setting - kQtol
                   : l.q <= l.setting + kQtol;
    // A breaker that holds its drop where no water passes holds what a shut one may.
    if (l.kind == LinkKind::kPbv && l.state == LinkState::kActive && std::fabs(l.q) <= kQtol)
        return dh >= -kHtol && dh <= l.setting + kHtol;
    // A reducing (sustaining) valve held at its setting holds its node there; one open where no
    // water passes has no head across it.
    if ((l.kind == LinkKind::kPrv || l.kind == LinkKind::kPsv) && !by_rule) {
        const double held = m.head[size_t(l.kind == LinkKind::kPrv ? l.to : l.from)];
        if (l.state == LinkState::kActive && std::fabs(held - l.setting) > kHtol) return false;
        if (l.state == LinkState::kOpen && std::fabs(l.q) <= kQtol && std::fabs(dh) > kHtol) return false;
    }
    return by_rule || KeepsItsLaw(m, l);
}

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

bool HydraulicSolver::BreakerIntoZone(const LinkRt& l, int* zone) const {
    const HydraulicModel& m = *m_;
    if (l.state != LinkState::kClosed) return false;
    const bool cut_from = m.CutAt(l, l.from), cut_to = m.CutAt(l, l.to);
    if (cut_from == cut_to) return false;
    *zone = cut_to ? l.to : l.from;
    return true;
}

bool HydraulicSolver::LookedAt(const LinkRt& l, bool force) const {
    if (l.user_closed || l.tank_blocked || l.forced) return false;
    if (m_->isolated[size_t(l.from)] || m_->isolated[size_t(l.to)]) return false;
    // A valve held after flipping too often still shuts against a reverse flow.
    return force || l.flips <= kMaxFlips || Reversed(l);
}

bool HydraulicSolver::StaysShut(const LinkRt& l, char zone) const {
    return !(zone & (kZoneAsks | kZoneOnward)) && Turned(l);
}

void HydraulicSolver::FirstValvesAtZones(bool force) {
    const HydraulicModel& m = *m_;
    // Into each zone cut off that takes water, the valve that opens first: the one that gives
    // it the highest head (a breaker forward with its drop into a zone that asks water, open
    // into one that asks none, open back where the zone lies before it; a reducing valve at
    // its setting or open, a sustaining valve open). Out of each zone that asks nothing, the
    // pressure valve that may stand open at no flow: the one to the lowest head it lets the
    // zone stand at, which the others' laws allow too.
    first_into_.clear();
    onward_.clear();
    first_out_.clear();
    for (const int k : valves_) {
        const LinkRt& l = m.links[size_t(k)];
        if (!LookedAt(l, force)) continue;
        const bool pressure = l.kind == LinkKind::kPrv || l.kind == LinkKind::kPsv;
        if (pressure && m.CutAt(l, l.from) && !m.CutAt(l, l.to) && !GivingZone(l.from) && LetsOutOfZone(l)) {
            const size_t z = ZoneOf(l.from);
            if (first_out_.size() <= z) first_out_.resize(z + 1, {HUGE_VAL, -1});
            if (m.head[size_t(l.to)] < first_out_[z].first) first_out_[z] = {m.head[size_t(l.to)], k};
            continue;
        }
        int zone = -1;
        LinkState to;
        double given;
        if (l.kind == LinkKind::kPbv && l.setting > 0 && BreakerIntoZone(l, &zone)) {
            const char flags = zone_open_[ZoneOf(zone)];
            if ((flags & kZoneGives) || StaysShut(l, flags)) continue;
            given = zone == l.from        ? m.head[size_t(l.to)]
                    : (flags & kZoneAsks) ? m.head[size_t(l.from)] - l.setting
                                          : m.head[size_t(l.from)];
        } else if (pressure && l.state == LinkState::kClosed && !m.CutAt(l, l.from) && m.CutAt(l, l.to) &&
                   IntoZone(m, l, &to)) {
            zone = l.to;
            const char flags = zone_open_[ZoneOf(zone)];
            if ((flags & kZoneGives) || StaysShut(l, flags)) continue;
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
    if (first_into_.size() > 1) WaitForHigherZones(force);
}

void HydraulicSolver::WaitForHigherZones(bool force) {
    // A zone that asks water waits where a valve from another such zone, opened in the same
    // check, could give it a higher head than its own first valve: opened first from lower, it
    // would hold the water the other zone then brings at a head no valve's law gives (two
    // valves holding it at once, the water driven round between them).
    const HydraulicModel& m = *m_;
    const size_t zones = first_into_.size();
    auto gives = [&](int node, bool onward) {
        const size_t z = ZoneOf(node);
        if (z >= zones || first_into_[z].second < 0 || !(zone_open_[z] & kZoneAsks)) return -HUGE_VAL;
        return onward ? onward_[z] : first_into_[z].first;
    };
    waiting_.assign(zones, 0);
    for (const int k : valves_) {
        const LinkRt& l = m.links[size_t(k)];
        if (!LookedAt(l, force) || !m.CutAt(l, l.from) || !m.CutAt(l, l.to) || ZoneOf(l.from) == ZoneOf(l.to))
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

int HydraulicSolver::FirstInto(size_t zone) const {
    return zone < first_into_.size() ? first_into_[zone].second : -1;
}

bool HydraulicSolver::LetsOutOfZone(const LinkRt& l) {
    const double hj = m_->head[size_t(l.to)], hs = l.setting;
    return l.kind == LinkKind::kPrv ? hj <= hs + kHtol : (hj >= hs - kHtol || GivingZone(l.from));
}

bool HydraulicSolver::BreakerAtZone(LinkRt& l) {
    // Between two zones cut off it carries nothing whatever its state, and their heads are
    // stand-ins that hold it to none: as it stands.
    const HydraulicModel& m = *m_;
    if (m.CutAt(l, l.from) && m.CutAt(l, l.to)) return true;
    int zone = -1;
    if (!BreakerIntoZone(l, &zone)) return false;
    // Shut, with a zone cut off at one end and water at the other: its law holds it shut only
    // against heads, and the zone has none but a stand-in. It opens into a zone that asks
    // water (forward with its drop where the zone lies beyond it, back standing open where
    // before), or, where the zone gives water, the other way to carry that away, one link out
    // of the zone at a time; a zone that asks nothing stands at the head beyond it open.
    const int k = int(&l - m.links.data());
    const LinkState s = l.state;
    char& z = zone_open_[ZoneOf(zone)];
    const bool gives = z & kZoneGives, beyond = zone == l.to;
    // Into a zone one breaker opens at a time: two open from either side would pass water
    // through it unbroken, two breaking into it hold it at two heads at once (the others then
    // open by their law, at the head the first one gives).
    if (!gives) {
        if (StaysShut(l, z)) return true;
        if ((z & kZoneOpened) || FirstInto(ZoneOf(zone)) != k) {
            held_shut_ = true;
            return true;
        }
        z |= kZoneOpened;
    }
    const LinkState to =
        (gives || (z & kZoneAsks)) && beyond != gives ? LinkState::kActive : LinkState::kOpen;
    if (!gives && !(z & kZoneAsks)) {
        if (Reopens(l, to, ValveRule(m, l, s))) quiet_.push_back({k, to});
        return true;
    }
    if ((!gives || OpenOutOfZone(zone, true)) && Reopens(l, to, ValveRule(m, l, s)))
        opening_.push_back({k, to});
    return true;
}

bool HydraulicSolver::PressureValveAtZone(std::vector<std::string>* log, LinkRt& l, bool* changed) {
    const HydraulicModel& m = *m_;
    const bool cut_from = m.CutAt(l, l.from), cut_to = m.CutAt(l, l.to);
    const int k = int(&l - m.links.data());
    const LinkState s = l.state;
    // Between two zones cut off it carries nothing whatever its state: as it stands, unless
    // it stands open where the heads the zones stand at put it beyond its setting (a sustaining
    // valve below it, a reducing valve above), which it would not pass water at.
    if (cut_from && cut_to) {
        const bool beyond = l.kind == LinkKind::kPrv ? m.head[size_t(l.to)] > l.setting + kHtol
                                                     : m.head[size_t(l.from)] < l.setting - kHtol;
        if (s != LinkState::kClosed && beyond && SetState(log, l, LinkState::kClosed)) *changed = true;
        return true;
    }
    if (cut_from) {
        // Out of a zone without water that gives none it carries nothing either way: it may
        // stand open at no flow where the head beyond leaves it so and it is the zone's way out
        // to the lowest such head (the zone stands there, which every law around must allow);
        // one that has turned a few times keeps its state while that holds.
        const bool lets = LetsOutOfZone(l), giving = GivingZone(l.from);
        const size_t z = ZoneOf(l.from);
        const bool lowest = giving || (z < first_out_.size() && first_out_[z].second == k);
        if (Turned(l) && !giving && (s == LinkState::kClosed || (lets && lowest))) return true;
        const bool open = lets && lowest && Reopens(l, LinkState::kOpen, ValveRule(m, l, s)) &&
                          OpenOutOfZone(l.from, false);
        if (SetState(log, l, open ? LinkState::kOpen : LinkState::kClosed)) *changed = true;
        return true;
    }
    if (!cut_to || s != LinkState::kClosed) return false;
    if (GivingZone(l.to)) return true;
    char& z = zone_open_[ZoneOf(l.to)];
    if (StaysShut(l, z)) return true;
    LinkState to;
    if (!IntoZone(m, l, &to)) return true;
    // One link into the zone at a time, as for breakers.
    if ((z & kZoneOpened) || FirstInto(ZoneOf(l.to)) != k) {
        held_shut_ = true;
        return true;
    }
    z |= kZoneOpened;
    if (!Reopens(l, to, ValveRule(m, l, s))) return true;
    (z & kZoneAsks ? opening_ : quiet_).push_back({k, to});
    return true;
}

bool HydraulicSolver::ValveStatus(std::vector<std::string>* log, bool force) {
    if (valves_frozen_) return false;
    HydraulicModel& m = *m_;
    ValveCheck check;
    opening_.clear();   // the other shut valves that open in it
    quiet_.clear();     // those that open into a zone that asks nothing
    released_.clear();  // the nodes valves that open from their settings held in it
    // Whether a pressure valve's setting lies beyond the heads the sources can give.
    const std::function<bool(const LinkRt&)> beyond = [&](const LinkRt& l) {
        return AboveSources(l.setting);
    };
    FirstValvesAtZones(force);
    for (const int k : valves_) {
        LinkRt& l = m.links[size_t(k)];
        if (!LookedAt(l, force)) continue;
        const LinkState s = l.state;
        // Pressure valves pass water only forward. Out of a zone cut off from every source
        // they carry nothing: shut, or open on a zone that asks nothing, whose water then
        // stands at the head beyond the valve, as long as that head leaves it open. Out of a
        // zone that gives water they open to carry it away (a reducing valve where the head
        // beyond it lets it). Into a zone cut off they open, the zone having no head of its
        // own to hold them shut, unless it gives water; a sustaining valve only where the
        // head before it, with the valve shut, is above its setting: else it could sustain
        // that head only by shutting again. A valve the check before shut opens so only when
        // the heads solved since agree.
        if (l.kind == LinkKind::kPbv && l.setting > 0 && BreakerAtZone(l)) continue;
        if ((l.kind == LinkKind::kPrv || l.kind == LinkKind::kPsv) &&
            PressureValveAtZone(log, l, &check.changed))
            continue;
        // An open breaker turned forward asks whether water reaches beyond it another way.
        const bool turned = l.kind == LinkKind::kPbv && s == LinkState::kOpen && l.q > kQtol;
        const LinkState to = ValveRule(m, l, s, !turned || FedBesides(k), &beyond);
        if (to != s && Turned(l) && KeepsItsLaw(m, l)) continue;
        TakeValveRule(log, l, to, &check);
    }
    return TakeOpenings(log, force, check);
}

void HydraulicSolver::TakeValveRule(std::vector<std::string>* log, LinkRt& l, LinkState to,
                                    ValveCheck* check) {
    const HydraulicModel& m = *m_;
    const int k = int(&l - m.links.data());
    const LinkState s = l.state;
    // A shut pressure valve starts to regulate one at a time, the one the heads call for most:
    // two set to different heads on one network would, held at once, drive a flow between
    // their settings that the pipes' slopes at no flow make absurd, and the valves would feed
    // it from their upstream sides. The others wait for the heads the first one gives.
    if (s == LinkState::kClosed && to == LinkState::kActive &&
        (l.kind == LinkKind::kPrv || l.kind == LinkKind::kPsv)) {
        const double hi = m.head[size_t(l.from)], hj = m.head[size_t(l.to)];
        const double call = l.kind == LinkKind::kPrv ? l.setting - hj : hi - l.setting;
        if (check->starting >= 0) held_shut_ = true;
        if (check->starting < 0 || call > check->starting_call)
            check->starting = k, check->starting_call = call;
        return;
    }
    // A breaker that starts to break its setting lowers the heads beyond it, which it passed
    // unbroken: a shut valve that those heads would open (also into a zone cut off) waits for
    // the heads it gives (opened at once, it would carry the water the breaker no longer lets
    // by).
    if (s == LinkState::kClosed && to != LinkState::kClosed) {
        opening_.push_back({k, to});
        return;
    }
    check->breaking =
        check->breaking || (l.kind == LinkKind::kPbv && s == LinkState::kOpen && to == LinkState::kActive);
    // A pressure valve that opens from its setting held its node at a head the heads around it
    // do not give: a shut valve at that node waits for the head the node takes now (opened on
    // the head held, it would pass water that no longer comes there).
    if (s == LinkState::kActive && to == LinkState::kOpen &&
        (l.kind == LinkKind::kPrv || l.kind == LinkKind::kPsv))
        released_.push_back(l.kind == LinkKind::kPrv ? l.to : l.from);
    if (SetState(log, l, to)) check->changed = true;
}

bool HydraulicSolver::TakeOpenings(std::vector<std::string>* log, bool force, ValveCheck check) {
    HydraulicModel& m = *m_;
    bool changed = check.changed;
    if (check.breaking && (check.starting >= 0 || !opening_.empty())) {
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
    const int starting = check.starting;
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
                    o.setting > 0 && LookedAt(o, force) &&
                    m.head[size_t(o.from)] - o.setting < v.setting - kHtol)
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

}  // namespace qorsim
