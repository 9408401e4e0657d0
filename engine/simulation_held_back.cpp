// What a simulation's report says of a solve that did not settle or could not be solved:
// the junctions and links that held it back, so that a user finds the value to change.
#include <cmath>
#include <string>
#include <vector>

#include "engine/simulation.h"

namespace qorsim {

std::vector<std::string> Simulation::HeldBack(int64_t t, const SolveOutcome& o) const {
    std::vector<std::string> lines;
    if (o.moved_nodes.empty() && o.moved_links.empty()) return lines;
    lines.push_back(o.failed ? "where the heads were lost:" : "where the last trial moved most:");
    for (const auto& [n, change] : o.moved_nodes) {
        std::string line = "node " + model_.node_names[size_t(n)] + ": " +
                           (std::isnan(change) ? "its head could not be solved"
                                               : "head change " + NumberText(std::fabs(change)) + " m");
        const double demand = model_.demand[size_t(n)] * kSecondsPerHour;
        if (demand != 0) line += "; demand " + NumberText(demand) + " m3/h = " + demand_->FactorsText(n, &t);
        lines.push_back(line);
    }
    for (const auto& [k, change] : o.moved_links) {
        const LinkRt& l = model_.links[size_t(k)];
        const bool curve = l.curve && (l.kind == LinkKind::kPump || l.kind == LinkKind::kHydrant);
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

}  // namespace qorsim
