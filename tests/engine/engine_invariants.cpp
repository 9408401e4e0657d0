// Invariants that every solve of every simulation in these tests must keep, checked through
// the engine's solve watcher: continuity at each junction, each open pipe's, pump's and
// hydrant's head difference equal to its law, no link in a state its own rule forbids, no
// junction told cut off but those no water reaches or none can leave (and among them those of
// a zone that balances by itself told so), no pressure-driven supply beyond its demand or
// below nothing once settled, and no junction head above what the sources and pumps can give.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "engine/hydraulics.h"
#include "engine/report.h"
#include "engine/simulation.h"
#include "engine_test_util.h"

namespace qorsim::test {
namespace {

constexpr double kHeadTol = 0.01;  // m

std::string At(int64_t t, const HydraulicModel& m, int index, bool node) {
    return "t=" + ClockText(t) + " " +
           (node ? "node " + m.node_names[size_t(index)] : "link " + m.link_names[size_t(index)]);
}

void CheckSolve(int64_t t, const HydraulicModel& m, const SolveOutcome& o, const SolverSettings& s) {
    // Continuity holds after every trial of the method, settled or not, save where the solve
    // says that no heads can balance a zone's demand: the flows as the results give them, but
    // for what shut links (and a sustaining valve's shut conductance beside its flow) let by at
    // the heads, which a settled solve keeps within the flow accuracy at every junction.
    if (o.no_balance) return;
    double through = 0;
    for (const LinkRt& l : m.links)
        if (!m.Closed(l)) through += std::fabs(l.q);
    const double qtol = 1e-7 + 1e-7 * through;
    double src_lo = 0, src_hi = 0;
    const bool in_range = HeadRange(m, &src_lo, &src_hi);
    for (int n = 0; n < m.nj; ++n) {
        if (m.cut_off[size_t(n)] == 1 || m.isolated[size_t(n)]) continue;
        const double imbalance = m.NetInflow(n) - m.supply[size_t(n)];
        // A flow made from heads, c + p (H1 - H2), carries their rounding times p: a pipe of
        // next to no length (or of a 100 m bore) has a conductance of 1E7 m3/s per m.
        // What a shut link lets by with the heads at its ends within the sources' reach is its
        // known trickle: no flow, and no fault of a settled balance either.
        double rounding = 0, let_by = 0, known = 0;
        for (int p = m.inc_start[size_t(n)]; p < m.inc_start[size_t(n) + 1]; ++p) {
            const LinkRt& l = m.links[size_t(m.inc_link[size_t(p)])];
            const double hi = m.head[size_t(l.from)], hj = m.head[size_t(l.to)];
            rounding += 4 * DBL_EPSILON * l.p * (std::fabs(hi) + std::fabs(hj));
            if (l.shut || l.special == 2) let_by += std::fabs(l.p * (hi - hj));
            known += KnownLeak(m, l, in_range, src_lo, src_hi);
        }
        EXPECT_LE(std::fabs(imbalance), qtol + rounding + let_by)
            << At(t, m, n, true) << ": water is not conserved";
        if (o.converged) {
            EXPECT_LE(std::fabs(imbalance), s.qacc + rounding + known)
                << At(t, m, n, true) << ": balanced only by what shut links let by";
        }
    }
    double lo, hi;
    if (HeadRange(m, &lo, &hi))
        for (int n = 0; n < m.nj; ++n) {
            if (m.cut_off[size_t(n)] || m.isolated[size_t(n)]) continue;
            EXPECT_TRUE(std::isfinite(m.head[size_t(n)])) << At(t, m, n, true);
            EXPECT_LE(m.head[size_t(n)], hi + kHeadTol) << At(t, m, n, true) << ": above every source";
        }
    // The junctions told cut off are exactly those that no open link joins to a known head,
    // water passing one-way links from their start only; nor, for the water that junctions
    // with a negative demand feed in, to a way out: a zone that water reaches only from them
    // keeps it where an open link joins the zone to a junction with water or a known head.
    std::vector<double> zone_sum(size_t(m.nj), 0.0);  // per junction cut off, its zone's demand
    {
        std::vector<char> reached(size_t(m.nn), 0);
        auto spread = [&](std::vector<int> stack, char mark) {
            while (!stack.empty()) {
                const int n = stack.back();
                stack.pop_back();
                for (int p = m.inc_start[size_t(n)]; p < m.inc_start[size_t(n) + 1]; ++p) {
                    const LinkRt& l = m.links[size_t(m.inc_link[size_t(p)])];
                    if (m.Closed(l) || (OneWay(l.kind) && l.from != n)) continue;
                    const int o = l.from == n ? l.to : l.from;
                    if (!reached[size_t(o)]) reached[size_t(o)] = mark, stack.push_back(o);
                }
            }
        };
        std::vector<int> from;
        for (int n = m.nj; n < m.nn; ++n)
            if (!m.isolated[size_t(n)]) reached[size_t(n)] = 1, from.push_back(n);
        spread(from, 1);
        from.clear();
        for (int n = 0; n < m.nj; ++n)
            if (m.demand[size_t(n)] < 0 && !reached[size_t(n)]) reached[size_t(n)] = 2, from.push_back(n);
        spread(from, 2);
        // The zones of junctions joined by open links among those marked `mark`: each one's
        // members, and whether an open link leads from it to a node marked 1.
        auto zones = [&](char mark, auto&& each) {
            std::vector<char> done(size_t(m.nj), 0);
            for (int s = 0; s < m.nj; ++s) {
                if (reached[size_t(s)] != mark || done[size_t(s)]) continue;
                std::vector<int> zone{s};
                done[size_t(s)] = 1;
                bool out = false;
                for (size_t i = 0; i < zone.size(); ++i)
                    for (int p = m.inc_start[size_t(zone[i])]; p < m.inc_start[size_t(zone[i]) + 1]; ++p) {
                        const LinkRt& l = m.links[size_t(m.inc_link[size_t(p)])];
                        const int o = l.from == zone[i] ? l.to : l.from;
                        if (m.Closed(l)) continue;
                        out = out || reached[size_t(o)] == 1;
                        if (o < m.nj && reached[size_t(o)] == mark && !done[size_t(o)])
                            done[size_t(o)] = 1, zone.push_back(o);
                    }
                each(zone, out);
            }
        };
        zones(2, [&](const std::vector<int>& zone, bool out) {
            for (const int n : zone) reached[size_t(n)] = out ? 3 : 0;
        });
        for (int n = 0; n < m.nj; ++n)
            EXPECT_EQ(m.cut_off[size_t(n)] != 0, !reached[size_t(n)])
                << At(t, m, n, true) << ": cut off or not";
        zones(0, [&](const std::vector<int>& zone, bool) {
            double sum = 0;
            bool asks = false, gives = false, valve = false;
            for (const int n : zone) {
                sum += m.demand[size_t(n)];
                asks = asks || m.demand[size_t(n)] > 0;
                gives = gives || m.demand[size_t(n)] < 0;
                for (int p = m.inc_start[size_t(n)]; p < m.inc_start[size_t(n) + 1]; ++p) {
                    const LinkRt& l = m.links[size_t(m.inc_link[size_t(p)])];
                    const int o = l.from == n ? l.to : l.from;
                    const bool inside = o < m.nj && !reached[size_t(o)];
                    valve = valve || ((l.kind == LinkKind::kPrv || l.kind == LinkKind::kPsv) &&
                                      !m.Closed(l) && inside);
                }
            }
            // A zone fed by its own inflows that asks water balances by itself, its heads
            // referred to one of its junctions, unless a pressure valve stands open in it.
            const char mark = asks && gives && !valve ? HydraulicModel::kBalancing : 1;
            for (const int n : zone) {
                zone_sum[size_t(n)] = sum;
                EXPECT_EQ(int(m.cut_off[size_t(n)]), int(mark)) << At(t, m, n, true) << ": balancing or not";
            }
        });
    }
    // Settled or not, no link that passes water one way only stands open carrying it
    // backwards: no pumps circulating water between them, no source filled back through its
    // pumps.
    for (size_t k = 0; k < m.links.size(); ++k) {
        const LinkRt& l = m.links[k];
        const bool one_way = l.kind == LinkKind::kCheckValvePipe || l.kind == LinkKind::kPump ||
                             l.kind == LinkKind::kHydrant || l.kind == LinkKind::kPrv ||
                             l.kind == LinkKind::kPsv;
        if (one_way && !m.Closed(l) && !l.forced) {
            EXPECT_GE(l.q, -3e-6) << At(t, m, int(k), false) << ": open against its flow";
        }
    }
    if (!o.converged) {
        // An unsettled solve must say so; it may leave links in a state it then warns about.
        return;
    }
    // A settled pressure-driven supply lies within nothing and its demand: above its threshold
    // a junction takes its demand, no more.
    for (int n = 0; n < m.nj; ++n)
        if (m.threshold[size_t(n)] > 1e-4 && m.demand[size_t(n)] > 0 && !m.cut_off[size_t(n)]) {
            EXPECT_GE(m.supply[size_t(n)], 0.0) << At(t, m, n, true);
            EXPECT_LE(m.supply[size_t(n)], m.demand[size_t(n)]) << At(t, m, n, true);
        }
    // A settled solve meets the usual flow test at least: its last trial changed the flows
    // by no more than the accuracy's part of them, or by no more than the flow accuracy.
    EXPECT_LE(o.sum_dq, s.relative * o.sum_q + s.qacc) << "t=" << ClockText(t) << ": flows still moving";
    for (size_t k = 0; k < m.links.size(); ++k) {
        const LinkRt& l = m.links[k];
        const bool into_giving = m.CutOff(l.to) && zone_sum[size_t(l.to)] < 0;
        const bool into_quiet = m.CutOff(l.to) && zone_sum[size_t(l.to)] == 0;
        if (const char* why =
                StateContradiction(m, l, kHeadTol, std::max(s.qacc, 1e-7), into_giving, into_quiet))
            ADD_FAILURE() << At(t, m, int(k), false) << ": " << why;
        // Every open pipe, pump and hydrant keeps its own law within the head accuracy, at a
        // flow within the flow accuracy, whatever the last trial's flow change (on a nearly
        // flat piece of a curve a large flow error moves the head by millimetres). A link that
        // a percentage rule drives carries its share, whatever its law; one at a junction cut
        // off carries nothing.
        LossSlope law;
        if (m.Closed(l) || l.forced || m.CutOff(l.from) || m.CutOff(l.to) || !OwnLaw(l, &law)) continue;
        const double dh = m.head[size_t(l.from)] - m.head[size_t(l.to)];
        const double tol = s.hacc + std::fabs(law.g) * s.qacc + 1e-9 * std::fabs(dh);
        EXPECT_NEAR(law.h, dh, tol) << At(t, m, int(k), false) << ": head loss off its law";
    }
}

// Installed before any test runs.
const bool installed = [] {
    SetSolveWatcher(CheckSolve);
    return true;
}();

}  // namespace
}  // namespace qorsim::test
