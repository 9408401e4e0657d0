#pragma once
// Whether the links of a small network can stand in states that keep every law at once: each
// combination of the states each link's law knows is tried (a pressure valve open, active or
// shut, a breaker breaking, open or shut, a flow control at its setting or open, a check
// valve or pump open or shut), the network's heads and flows are solved with the links so,
// and the answer is judged by the conditions of each state. Written apart from the engine:
// its own solver (Newton's method over every head and flow at once, dense), its own laws,
// its own tolerances. Hazen-Williams pipes, valves, check valves and pumps of one curve row;
// demand-driven junctions asking what the record asked; known heads as the record gives them.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/network.h"

namespace qorsim::test {

// What the search found: whether it could judge the network at all (small enough, of links
// it knows), and whether some states keep every law.
struct LawfulSearch {
    bool judged = false;
    bool exists = false;
    int states_tried = 0;
    std::vector<uint8_t> states;  // where some exist: the first found, link by link (lawful::kOpen..)
};

namespace lawful {

enum : uint8_t { kOpen = 0, kActive = 1, kShut = 2 };
constexpr double kG = 9.81;
constexpr double kSmallR = 1e-4;  // m per m3/s: the resistance no open valve is without
constexpr double kHTol = 1e-3;    // m
constexpr double kQTol = 1e-3;    // m3/h

inline double Area(const Link& k) {
    return M_PI / 4 * (k.diameter / 1000) * (k.diameter / 1000);
}
// A valve's loss open (m) at flow q (m3/h), K v2/2g and its small resistance, and its slope.
inline double ValveLoss(const Link& k, double kk, double q, double* slope) {
    const double qs = q / 3600, m = kk / (2 * kG * Area(k) * Area(k));
    *slope = (2 * m * std::fabs(qs) + kSmallR) / 3600;
    return m * qs * std::fabs(qs) + kSmallR * qs;
}
inline const CurveRow& PumpRow(const Network& net, const Link& k) {
    for (const Curve& cv : net.pump_curves)
        if (cv.number == k.curve) return cv.rows.front();
    return net.pump_curves.front().rows.front();
}
// The head a link loses at flow q (m3/h) by its open law, and its slope (m per m3/h).
inline double OpenLoss(const Network& net, const Link& k, double q, double* slope) {
    switch (k.kind) {
        case LinkKind::kPipe:
        case LinkKind::kClosablePipe:
        case LinkKind::kCheckValvePipe: {
            const double d = k.diameter / 1000;
            const double r = 10.667 * k.length / (std::pow(k.roughness, 1.852) * std::pow(d, 4.871));
            const double qs = std::fabs(q) / 3600;
            *slope = 1.852 * r * std::pow(qs, 0.852) / 3600 + 1e-9;
            return std::copysign(r * std::pow(qs, 1.852), q);
        }
        case LinkKind::kPump: {
            // Its curve's first row, H = a Q2 + b Q + c; against its flow the line through c.
            const CurveRow& row = PumpRow(net, k);
            if (q < 0) {
                *slope = std::max(-row.b, 1e-3);
                return -row.c + *slope * q;
            }
            *slope = std::max(-(2 * row.a * q + row.b), 1e-6);
            return -((row.a * q + row.b) * q + row.c);
        }
        case LinkKind::kTcv:
            return ValveLoss(k, std::max(k.local_loss, 0.0) + std::max(k.setting, 0.0), q, slope);
        default:
            return ValveLoss(k, std::max(k.local_loss, 0.0), q, slope);
    }
}
// A pump's head at no flow (m).
inline double ShutOff(const Network& net, const Link& k) {
    return PumpRow(net, k).c;
}

// The states a link's law knows.
inline std::vector<uint8_t> StatesOf(const Link& k) {
    if (k.closed) return {kShut};
    switch (k.kind) {
        case LinkKind::kPrv:
        case LinkKind::kPsv:
            return {kOpen, kActive, kShut};
        case LinkKind::kPbv:
            return k.setting > 0 ? std::vector<uint8_t>{kOpen, kActive, kShut} : std::vector<uint8_t>{kOpen};
        case LinkKind::kFcv:
            return {kOpen, kActive};
        case LinkKind::kCheckValvePipe:
        case LinkKind::kPump:
            return {kOpen, kShut};
        default:
            return {kOpen};
    }
}

// Solves the network with the links in `state`: heads of the junctions joined to a known head by
// links not shut (`joined`), flows of those links. False where Newton's method does not settle
// or the system is singular (no answer in these states).
inline bool SolveStates(const Network& net, const std::vector<uint8_t>& state,
                        const std::vector<double>& known, const std::vector<double>& asked,
                        const std::vector<char>& joined, std::vector<double>* head,
                        std::vector<double>* flow) {
    const int nj = net.junctions, nl = int(net.links.size());
    std::vector<int> hi(size_t(nj), -1), qi(size_t(nl), -1);
    int n = 0;
    for (int j = 0; j < nj; ++j)
        if (joined[size_t(j)]) hi[size_t(j)] = n++;
    for (int l = 0; l < nl; ++l) {
        const Link& k = net.links[size_t(l)];
        if (state[size_t(l)] == kShut) continue;
        if ((k.from < nj && !joined[size_t(k.from)]) || (k.to < nj && !joined[size_t(k.to)])) continue;
        qi[size_t(l)] = n++;
    }
    std::vector<double> x(size_t(n), 0.0);
    double mean = 0;
    for (int f = nj; f < int(net.nodes.size()); ++f) mean += known[size_t(f)] / (int(net.nodes.size()) - nj);
    for (int j = 0; j < nj; ++j)
        if (hi[size_t(j)] >= 0) x[size_t(hi[size_t(j)])] = mean;
    for (int l = 0; l < nl; ++l)
        if (qi[size_t(l)] >= 0) x[size_t(qi[size_t(l)])] = 1;
    auto h = [&](const std::vector<double>& v, int node) {
        return node >= nj ? known[size_t(node)] : v[size_t(hi[size_t(node)])];
    };
    // The residuals (balances in m3/h, link laws in m) and, with `jac`, their Jacobian.
    auto residual = [&](const std::vector<double>& v, std::vector<double>* r, std::vector<double>* jac) {
        r->assign(size_t(n), 0.0);
        if (jac) jac->assign(size_t(n * n), 0.0);
        auto J = [&](int row, int col, double a) {
            if (jac && col >= 0) (*jac)[size_t(row * n + col)] += a;
        };
        for (int j = 0; j < nj; ++j)
            if (hi[size_t(j)] >= 0) (*r)[size_t(hi[size_t(j)])] = -asked[size_t(j)];
        for (int l = 0; l < nl; ++l) {
            const int c = qi[size_t(l)];
            if (c < 0) continue;
            const Link& k = net.links[size_t(l)];
            const double q = v[size_t(c)];
            const int a = k.from < nj ? hi[size_t(k.from)] : -1, b = k.to < nj ? hi[size_t(k.to)] : -1;
            if (a >= 0) (*r)[size_t(a)] -= q, J(a, c, -1);
            if (b >= 0) (*r)[size_t(b)] += q, J(b, c, 1);
            const double dh = h(v, k.from) - h(v, k.to);
            const uint8_t s = state[size_t(l)];
            if (s == kActive && k.kind == LinkKind::kPrv) {
                (*r)[size_t(c)] = h(v, k.to) - k.setting, J(c, b, 1);
            } else if (s == kActive && k.kind == LinkKind::kPsv) {
                (*r)[size_t(c)] = h(v, k.from) - k.setting, J(c, a, 1);
            } else if (s == kActive && k.kind == LinkKind::kFcv) {
                (*r)[size_t(c)] = q - k.setting, J(c, c, 1);
            } else if (s == kActive && k.kind == LinkKind::kPbv) {
                (*r)[size_t(c)] = dh - k.setting - kSmallR * q / 3600, J(c, a, 1), J(c, b, -1),
                J(c, c, -kSmallR / 3600);
            } else {
                double slope;
                (*r)[size_t(c)] = dh - OpenLoss(net, k, q, &slope);
                J(c, a, 1), J(c, b, -1), J(c, c, -slope);
            }
        }
    };
    auto norm = [](const std::vector<double>& r) {
        double most = 0;
        for (const double v : r) most = std::max(most, std::fabs(v));
        return most;
    };
    std::vector<double> r, jac, trial, rt;
    residual(x, &r, &jac);
    for (int it = 0; it < 200; ++it) {
        if (norm(r) < 1e-9) {
            head->assign(net.nodes.size(), NAN);
            flow->assign(size_t(nl), 0.0);
            for (int j = 0; j < int(net.nodes.size()); ++j)
                if (j >= nj || hi[size_t(j)] >= 0) (*head)[size_t(j)] = h(x, j);
            for (int l = 0; l < nl; ++l)
                if (qi[size_t(l)] >= 0) (*flow)[size_t(l)] = x[size_t(qi[size_t(l)])];
            return true;
        }
        // The step: J d = -r by elimination with the largest pivot of each column.
        std::vector<double> a(jac), d(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) d[size_t(i)] = -r[size_t(i)];
        for (int c = 0; c < n; ++c) {
            int best = c;
            for (int row = c + 1; row < n; ++row)
                if (std::fabs(a[size_t(row * n + c)]) > std::fabs(a[size_t(best * n + c)])) best = row;
            if (!(std::fabs(a[size_t(best * n + c)]) > 1e-14)) return false;
            for (int col = 0; col < n; ++col) std::swap(a[size_t(c * n + col)], a[size_t(best * n + col)]);
            std::swap(d[size_t(c)], d[size_t(best)]);
            for (int row = c + 1; row < n; ++row) {
                const double f = a[size_t(row * n + c)] / a[size_t(c * n + c)];
                if (f == 0) continue;
                for (int col = c; col < n; ++col) a[size_t(row * n + col)] -= f * a[size_t(c * n + col)];
                d[size_t(row)] -= f * d[size_t(c)];
            }
        }
        for (int c = n; c-- > 0;) {
            double v = d[size_t(c)];
            for (int col = c + 1; col < n; ++col) v -= a[size_t(c * n + col)] * d[size_t(col)];
            d[size_t(c)] = v / a[size_t(c * n + c)];
        }
        // Halved while the residual does not fall.
        double t = 1;
        const double now = norm(r);
        for (;;) {
            trial = x;
            for (int i = 0; i < n; ++i) trial[size_t(i)] += t * d[size_t(i)];
            residual(trial, &rt, nullptr);
            if (norm(rt) < now || t < 1e-6) break;
            t /= 2;
        }
        x.swap(trial);
        residual(x, &r, &jac);
    }
    return false;
}

// Whether each link keeps the conditions of its state at the heads and flows found.
inline bool StatesHold(const Network& net, const std::vector<uint8_t>& state, const std::vector<double>& head,
                       const std::vector<double>& flow) {
    for (int l = 0; l < int(net.links.size()); ++l) {
        const Link& k = net.links[size_t(l)];
        const double hi = head[size_t(k.from)], hj = head[size_t(k.to)], q = flow[size_t(l)], s = k.setting;
        if (std::isnan(hi) || std::isnan(hj)) continue;  // a zone without water: judged apart
        const double dh = hi - hj;
        const uint8_t st = state[size_t(l)];
        double slope;
        const bool valve = IsValve(k.kind);
        const double open_loss = valve ? ValveLoss(k, std::max(k.local_loss, 0.0), q, &slope) : 0.0;
        const double local_loss = valve ? open_loss - ValveLoss(k, 0.0, q, &slope) : 0.0;
        bool ok = true;
        switch (k.kind) {
            // A pressure valve held at its setting loses at least what it loses open at its
            // flow; a breaker forward loses its setting or that, whichever is more.
            case LinkKind::kPrv:
                ok = st == kOpen     ? q >= -kQTol && hj <= s + kHTol
                     : st == kActive ? q >= -kQTol && hi >= s - kHTol && dh >= open_loss - kHTol
                                     : !(dh > kHTol && hj < s - kHTol);
                break;
            case LinkKind::kPsv:
                ok = st == kOpen     ? q >= -kQTol && hi >= s - kHTol
                     : st == kActive ? q >= -kQTol && hj <= s + kHTol && dh >= open_loss - kHTol
                                     : !(dh > kHTol && hi > s + kHTol);
                break;
            case LinkKind::kPbv:
                ok = st == kOpen || s <= 0 ? q <= kQTol || s <= 0 || local_loss >= s - kHTol
                     : st == kActive       ? q >= -kQTol && local_loss <= s + kHTol
                                           : dh >= -kHTol && dh <= s + kHTol;
                break;
            case LinkKind::kFcv:
                ok = st == kOpen ? q <= s + kQTol
                                 : dh >= ValveLoss(k, std::max(k.local_loss, 0.0), s, &slope) - kHTol;
                break;
            case LinkKind::kCheckValvePipe:
                ok = st == kOpen ? q >= -kQTol : dh <= kHTol;
                break;
            case LinkKind::kPump:
                ok = st == kOpen ? q >= -kQTol : -dh >= ShutOff(net, k) - kHTol;
                break;
            default:
                break;
        }
        if (!ok) return false;
    }
    return true;
}

// Whether the zones of junctions no link but shut ones joins to a known head keep the laws
// of those links: a zone that asks water gets none, so that no shut link may be one that
// would bring it some (its heads would fall as low as that takes); a zone that asks nothing
// stands still at one head, which the shut links around it must allow (their bounds
// narrowed round after round, zones beside zones too).
inline bool ZonesHold(const Network& net, const std::vector<uint8_t>& state, const std::vector<double>& asked,
                      const std::vector<int>& zone, int zones, const std::vector<double>& head) {
    const int nj = net.junctions;
    std::vector<double> ask(size_t(zones), 0.0), lo(size_t(zones), -HUGE_VAL), hi(size_t(zones), HUGE_VAL);
    for (int j = 0; j < nj; ++j)
        if (zone[size_t(j)] >= 0) ask[size_t(zone[size_t(j)])] += asked[size_t(j)];
    auto z_of = [&](int node) { return node < nj ? zone[size_t(node)] : -1; };
    for (int round = 0; round < 4 * zones + 4; ++round) {
        bool narrowed = false;
        auto at_least = [&](int z, double v) {
            if (z >= 0 && v > lo[size_t(z)] + 1e-12) lo[size_t(z)] = v, narrowed = true;
        };
        auto at_most = [&](int z, double v) {
            if (z >= 0 && v < hi[size_t(z)] - 1e-12) hi[size_t(z)] = v, narrowed = true;
        };
        for (int l = 0; l < int(net.links.size()); ++l) {
            const Link& k = net.links[size_t(l)];
            const int za = z_of(k.from), zb = z_of(k.to);
            if (za >= 0 && za == zb && state[size_t(l)] == kOpen) {
                // Open in a zone at no flow and no loss: a reducing valve not above its
                // setting, a sustaining valve not below.
                if (k.kind == LinkKind::kPrv) at_most(za, k.setting);
                if (k.kind == LinkKind::kPsv) at_least(za, k.setting);
            }
            if ((za < 0 && zb < 0) || za == zb) continue;
            // The bounds of each end: a node with water at its head, a zone within its bounds.
            const double a_lo = za >= 0 ? lo[size_t(za)] : head[size_t(k.from)];
            const double a_hi = za >= 0 ? hi[size_t(za)] : head[size_t(k.from)];
            const double b_lo = zb >= 0 ? lo[size_t(zb)] : head[size_t(k.to)];
            const double b_hi = zb >= 0 ? hi[size_t(zb)] : head[size_t(k.to)];
            if (state[size_t(l)] != kShut || k.closed) continue;
            const double s = k.setting;
            switch (k.kind) {
                case LinkKind::kPbv:  // 0 <= ha - hb <= s
                    at_least(zb, a_lo - s), at_most(zb, a_hi), at_least(za, b_lo), at_most(za, b_hi + s);
                    break;
                case LinkKind::kPrv:  // hb >= min(s, ha)
                    at_least(zb, std::min(s, a_lo));
                    if (b_hi < s - kHTol) at_most(za, b_hi);
                    break;
                case LinkKind::kPsv:  // ha <= max(s, hb)
                    at_most(za, std::max(s, b_hi));
                    if (a_lo > s + kHTol) at_least(zb, a_lo);
                    break;
                case LinkKind::kCheckValvePipe:
                    at_least(zb, a_lo), at_most(za, b_hi);
                    break;
                case LinkKind::kPump:
                    at_least(zb, a_lo + ShutOff(net, k)), at_most(za, b_hi - ShutOff(net, k));
                    break;
                default:
                    break;
            }
        }
        if (!narrowed) break;
    }
    for (int z = 0; z < zones; ++z) {
        // Asking water, it has a floor only where a shut link could bring it some.
        if (ask[size_t(z)] > kQTol ? lo[size_t(z)] > -HUGE_VAL : lo[size_t(z)] > hi[size_t(z)] + kHTol)
            return false;
    }
    return true;
}

}  // namespace lawful

// Tries every combination of the links' states (at most `most` of them): known[n] is each known
// head's head (the rest unread), asked[j] what each junction asks (m3/h). Pipes by Hazen-Williams
// only; a network of another formula, or of other links, is not judged.
inline LawfulSearch FindLawfulStates(const Network& net, const std::vector<double>& known,
                                     const std::vector<double>& asked, int most = 3000) {
    using namespace lawful;
    LawfulSearch out;
    const int nj = net.junctions, nl = int(net.links.size());
    if (net.options.formula != Formula::kHazenWilliams) return out;
    std::vector<std::vector<uint8_t>> choices(static_cast<size_t>(nl));
    double count = 1;
    for (int l = 0; l < nl; ++l) {
        const Link& k = net.links[size_t(l)];
        if (k.kind == LinkKind::kHydrant || (k.kind == LinkKind::kPump && net.pump_curves.empty()))
            return out;
        choices[size_t(l)] = StatesOf(k);
        count *= double(choices[size_t(l)].size());
    }
    if (count > most) return out;
    out.judged = true;
    std::vector<size_t> pick(size_t(nl), 0);
    std::vector<uint8_t> state(static_cast<size_t>(nl));
    std::vector<double> head, flow;
    for (;;) {
        for (int l = 0; l < nl; ++l) state[size_t(l)] = choices[size_t(l)][pick[size_t(l)]];
        ++out.states_tried;
        // The junctions links not shut join to a known head, and the zones of the others.
        std::vector<int> zone(size_t(nj), -1);
        std::vector<char> joined(size_t(nj), 0);
        std::vector<int> stack;
        for (int f = nj; f < int(net.nodes.size()); ++f) stack.push_back(f);
        while (!stack.empty()) {
            const int node = stack.back();
            stack.pop_back();
            for (const Link& k : net.links) {
                if (state[size_t(&k - net.links.data())] == kShut || (k.from != node && k.to != node))
                    continue;
                const int o = k.from == node ? k.to : k.from;
                if (o < nj && !joined[size_t(o)]) joined[size_t(o)] = 1, stack.push_back(o);
            }
        }
        int zones = 0;
        bool still_active = false;
        for (int j = 0; j < nj; ++j) {
            if (joined[size_t(j)] || zone[size_t(j)] >= 0) continue;
            zone[size_t(j)] = zones;
            stack.assign(1, j);
            while (!stack.empty()) {
                const int node = stack.back();
                stack.pop_back();
                for (const Link& k : net.links) {
                    const uint8_t s = state[size_t(&k - net.links.data())];
                    if (s == kShut || (k.from != node && k.to != node)) continue;
                    // A valve active in a zone without water holds what no water made: those
                    // states are the shut ones at the same heads.
                    still_active = still_active || s == kActive;
                    const int o = k.from == node ? k.to : k.from;
                    if (zone[size_t(o)] < 0) zone[size_t(o)] = zones, stack.push_back(o);
                }
            }
            ++zones;
        }
        if (!still_active && SolveStates(net, state, known, asked, joined, &head, &flow) &&
            StatesHold(net, state, head, flow) && ZonesHold(net, state, asked, zone, zones, head)) {
            out.exists = true;
            out.states = state;
            return out;
        }
        int l = 0;
        while (l < nl && ++pick[size_t(l)] == choices[size_t(l)].size()) pick[size_t(l)] = 0, ++l;
        if (l == nl) return out;
    }
}

}  // namespace qorsim::test
