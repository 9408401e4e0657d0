// What a simulation's report says of a solve that did not settle or could not be solved:
// the junctions and links that held it back, so that a user finds the value to change.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/simulation.h"

namespace qorsim {

std::string Simulation::DemandText(int n, int64_t t) const {
    return "demand " + NumberText(model_.demand[size_t(n)] * kSecondsPerHour) +
           " m3/h = " + demand_->FactorsText(n, &t);
}

std::vector<std::string> Simulation::HeldBack(int64_t t, const SolveOutcome& o) const {
    std::vector<std::string> lines;
    if (o.moved_nodes.empty() && o.moved_links.empty()) return lines;
    lines.push_back(o.failed ? "where the heads were lost:" : "where the last trial moved most:");
    for (const auto& [n, change] : o.moved_nodes) {
        std::string line = "node " + model_.node_names[size_t(n)] + ": " +
                           (std::isnan(change) ? "its head could not be solved"
                                               : "head change " + NumberText(std::fabs(change)) + " m");
        if (model_.demand[size_t(n)] != 0) line += "; " + DemandText(n, t);
        lines.push_back(line);
    }
    for (const auto& [k, change] : o.moved_links) {
        const LinkRt& l = model_.links[size_t(k)];
        const bool curve = (l.kind == LinkKind::kPump || l.kind == LinkKind::kHydrant) && l.curve;
        std::string line = std::string(l.kind == LinkKind::kPump      ? "pump "
                                       : l.kind == LinkKind::kHydrant ? "hydrant "
                                                                      : "link ") +
                           model_.link_names[size_t(k)] + ": " + (o.failed ? "flow " : "flow change ") +
                           NumberText(std::fabs(change) * kSecondsPerHour) + " m3/h";
        if (curve) {
            // The row of the curve its flow stands on (a pump's curve is one of flow over speed).
            const double s = l.kind == LinkKind::kPump && l.speed > 0 ? l.speed : 1.0;
            const Curve& c = *l.curve;
            const size_t piece = CurvePiece(c, l.q / s);
            const double from = piece == 0 ? c.rows.front().qmin : PieceEnd(c, piece - 1);
            line += ", at " + NumberText(l.q * kSecondsPerHour) + " m3/h on curve " +
                    std::to_string(c.number) + (c.points ? ", segment " : ", row ") +
                    std::to_string(piece + 1) + " (" + NumberText(from) + " to " +
                    NumberText(PieceEnd(c, piece)) + " m3/h" +
                    (s != 1.0 ? " at speed " + NumberText(s) : "") + ")";
        }
        lines.push_back(line);
    }
    return lines;
}

std::string Simulation::ShortZone(int64_t t, const SolveOutcome& o, std::vector<std::string>* lines) const {
    const HydraulicModel& m = model_;
    // The junctions joined to junction `start` by open links, with their demands' sum (m3/s),
    // and whether one of those links joins them to a known head that gives or takes what the
    // heads ask (not a pump or hydrant, whose curve limits it). A link held at a flow of its own
    // (special 3) brings no more than that flow.
    std::vector<int> zone;
    struct Zone {
        double sum = 0;
        bool held = false;
    };
    auto find_zone = [&](int start) {
        Zone z;
        zone.clear();
        if (start < 0 || m.Fixed(start) || m.cut_off[size_t(start)]) return z;
        std::vector<char> seen(size_t(m.nj), 0);
        zone.push_back(start);
        seen[size_t(start)] = 1;
        for (size_t i = 0; i < zone.size(); ++i) {
            const int n = zone[i];
            z.sum += m.demand[size_t(n)];
            for (int p = m.inc_start[size_t(n)]; p < m.inc_start[size_t(n) + 1]; ++p) {
                const LinkRt& l = m.links[size_t(m.inc_link[size_t(p)])];
                const int other = l.from == n ? l.to : l.from;
                if (m.Closed(l) || l.special == 3) continue;
                if (m.Fixed(other)) {
                    z.held = z.held || (l.kind != LinkKind::kPump && l.kind != LinkKind::kHydrant);
                    continue;
                }
                if (m.cut_off[size_t(other)] || seen[size_t(other)]) continue;
                seen[size_t(other)] = 1;
                zone.push_back(other);
            }
        }
        return z;
    };
    // The zone the water was let into asks more than it gets, or the one it was let out of
    // gives more than can leave; one that no known head holds first.
    const Zone into = find_zone(o.trickle.second), out_of = find_zone(o.trickle.first);
    const bool asks = into.sum > 0, gives = out_of.sum < 0 && (!asks || (into.held && !out_of.held));
    if (!gives) find_zone(o.trickle.second);
    // A few of its largest demands (or inflows), largest first.
    constexpr size_t kListed = 5;
    std::vector<std::pair<double, int>> largest;  // (demand, node), m3/s
    double sum = 0;
    for (const int n : zone) {
        const double q = gives ? -m.demand[size_t(n)] : m.demand[size_t(n)];
        sum += q;
        if (!(q > 0) || (largest.size() == kListed && q <= largest.back().first)) continue;
        if (largest.size() == kListed) largest.pop_back();
        largest.insert(std::upper_bound(largest.begin(), largest.end(), std::pair(q, n),
                                        [](const auto& a, const auto& b) { return a.first > b.first; }),
                       {q, n});
    }
    std::string why = gives ? "the inflow of a zone is more than its open links can carry away"
                            : "the demand of a zone is more than its open links can bring to it";
    if (largest.empty()) return why;
    why += " (" + std::to_string(zone.size()) + " junction(s), " + NumberText(sum * kSecondsPerHour) +
           " m3/h " + (gives ? "fed in" : "asked") + ")";
    lines->push_back(gives ? "its largest inflows:" : "its largest demands:");
    for (const auto& [q, n] : largest)
        lines->push_back("node " + m.node_names[size_t(n)] + ": " + DemandText(n, t));
    return why;
}

}  // namespace qorsim
