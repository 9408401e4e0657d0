#pragma once
// A judge of one record of a results file, written apart from the engine from the laws of
// the links alone: which junctions water reaches through the links the record shows open,
// whether each junction gets what it asks, whether a link shown shut could feed a zone that
// asks water and gets none, whether each valve's state agrees with the heads the record
// holds, and whether every junction balances. Network built in code (engine_test_util.h);
// demand-driven junctions, running pumps, no tanks that fill or empty.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/run.h"
#include "engine_test_util.h"

namespace qorsim::test {

// One record as the results file holds it: node block b of node n, link block b of link l
// (blocks numbered from 1, elements from 0).
struct RecordView {
    std::function<double(int block, int n)> node;
    std::function<double(int block, int l)> link;
};

inline RecordView ViewOf(const OutFile& out, int k) {
    return {[&out, k](int b, int n) { return double(out.NodeQ(k, b, n + 1)); },
            [&out, k](int b, int l) { return double(out.LinkQ(k, b, l + 1)); }};
}

// A run through the results file and the report, as the program writes them, in `dir`.
struct FileRun {
    int status = -1;
    OutFile out;
    std::string report;
    // Whether the report tells the step at clock time t "balanced after".
    bool Balanced(int64_t t) const {
        return report.find(ClockText(t) + "  balanced after") != std::string::npos;
    }
    bool NoBalance(int64_t t) const {
        return report.find("t=" + ClockText(t) + ": no balance") != std::string::npos;
    }
};

inline FileRun RunToFile(const Network& net, EngineSettings s, const std::filesystem::path& dir) {
    s.bfile = "NET.OUT";
    s.status = 1;
    RunFiles f;
    f.directory = dir.string();
    f.project_file = "NET.PRO";
    f.report_path = (dir / "$").string();
    f.xy_file = "NET.XY";
    Report rep;
    FileRun r;
    r.status = RunEngine(net, s, f, &rep);
    auto read = [](const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream o;
        o << in.rdbuf();
        return o.str();
    };
    r.report = read(dir / "$");
    if (r.status == kRunOk) r.out.bytes = read(dir / "NET.OUT");
    std::error_code ec;
    std::filesystem::remove(dir / "NET.OUT", ec);
    return r;
}

// Junctions J0 .. Jn-1 drawn on a tree: each at a ground level below `ground`, asking
// demand() with the chance `asks`, and hung by link(from, to) on an earlier one or (the first
// always, the others with the chance `new_source`) on R1, or R2 where there are two; then
// n / loops_per loops closed by link between two of them.
struct TreeDraw {
    int n = 0;
    bool two = false;
    double ground = 0, asks = 0, new_source = 0;
    int loops_per = 4;
};
template <class Demand, class Link>
void DrawTree(std::mt19937& rng, NetBuilder& b, const TreeDraw& d, Demand demand, Link link) {
    std::uniform_real_distribution<double> u(0, 1);
    for (int j = 0; j < d.n; ++j) {
        const std::string name = "J" + std::to_string(j);
        b.Junction(name, d.ground * u(rng));
        if (u(rng) < d.asks) b.Category(name, {demand(), 1});
        const int up = int(u(rng) * j) - (j == 0 || u(rng) < d.new_source ? 1 : 0);
        link(up < 0 ? (d.two && u(rng) < 0.5 ? "R2" : "R1") : "J" + std::to_string(up), name);
    }
    for (int l = 0; l < d.n / d.loops_per; ++l) {
        const int a = int(u(rng) * d.n), z = (a + 1 + int(u(rng) * (d.n - 1))) % d.n;
        link("J" + std::to_string(a), "J" + std::to_string(z));
    }
}

struct OracleTolerances {
    double q = 0.01;  // m3/h
    double h = 0.01;  // m
};

// The faults of one record, each told in a line. `balanced`: the step was told balanced, and
// the links are then judged by its heads, and every junction must balance within the flow
// accuracy. In any step each junction gets what it asks where water reaches it.
// Whether a valve that limits what passes it stands at its limit in the record: a
// flow-control valve at its setting, or a sustaining valve holding the head before it at its
// setting. Only these can leave a network of demand-driven junctions without tanks with no
// balance (a zone that asks more than they let through).
inline bool AnyValveAtItsLimit(const Network& net, const RecordView& rec, const OracleTolerances& tol) {
    for (int l = 0; l < int(net.links.size()); ++l) {
        const Link& k = net.links[size_t(l)];
        if (k.closed || rec.link(6, l) != 3.0) continue;
        if (k.kind == LinkKind::kFcv && std::fabs(rec.link(2, l) - k.setting) <= tol.q) return true;
        if (k.kind == LinkKind::kPsv && k.from < net.junctions &&
            std::fabs(rec.node(13, k.from) - k.setting) <= tol.h)
            return true;
    }
    return false;
}

// The junctions a network of demand-driven junctions can feed, whatever the states its
// valves take: each junction's highest head water could stand at, spread from the known heads
// link by link by what each link's law allows (a pipe or throttle either way at no loss, a
// check valve, pump or hydrant forward, a breaker forward less its setting and back open, a
// reducing valve forward to no more than its setting, a sustaining valve forward only from
// above its setting, a flow control forward where its setting passes water and back open). A
// junction reached so can be fed at some head; one not reached has no answer that feeds it.
// User-shut links pass nothing.
inline std::vector<char> Feedable(const Network& net) {
    const int nn = int(net.nodes.size()), nj = net.junctions;
    std::vector<double> top(size_t(nn), -HUGE_VAL);
    for (int n = nj; n < nn; ++n)
        for (const Tank& t : net.tanks)
            if (t.node == n) top[size_t(n)] = t.initial_level;
    // Each pass can only raise a junction's highest head; a pass that raises none ends it.
    for (bool raised = true; raised;) {
        raised = false;
        for (const Link& k : net.links) {
            if (k.closed) continue;
            for (const bool forward : {true, false}) {
                const int u = forward ? k.from : k.to, v = forward ? k.to : k.from;
                const double hu = top[size_t(u)];
                if (v >= nj || hu == -HUGE_VAL) continue;
                double hv = hu;
                switch (k.kind) {
                    case LinkKind::kCheckValvePipe:
                    case LinkKind::kHydrant:
                        hv = forward ? hu : -HUGE_VAL;
                        break;
                    case LinkKind::kPump:
                        hv = forward ? HUGE_VAL : -HUGE_VAL;
                        break;
                    case LinkKind::kPbv:
                        hv = forward && k.setting > 0 ? hu - k.setting : hu;
                        break;
                    case LinkKind::kPrv:
                        hv = forward ? std::min(hu, k.setting) : -HUGE_VAL;
                        break;
                    case LinkKind::kPsv:
                        hv = forward && hu > k.setting ? hu : -HUGE_VAL;
                        break;
                    case LinkKind::kFcv:
                        hv = !forward || k.setting > 0 ? hu : -HUGE_VAL;
                        break;
                    default:
                        break;
                }
                if (hv > top[size_t(v)]) top[size_t(v)] = hv, raised = true;
            }
        }
    }
    std::vector<char> fed(size_t(nj), 0);
    for (int n = 0; n < nj; ++n) fed[size_t(n)] = top[size_t(n)] > -HUGE_VAL;
    return fed;
}

inline std::vector<std::string> JudgeRecord(const Network& net, const RecordView& rec,
                                            const OracleTolerances& tol, bool balanced, double qacc) {
    std::vector<std::string> faults;
    const int nn = int(net.nodes.size()), nj = net.junctions, nl = int(net.links.size());
    auto name = [&](int n) { return net.nodes[size_t(n)].name; };
    auto kind = [&](int l) { return net.links[size_t(l)].kind; };
    // Links that pass water only from their start to their end.
    auto one_way = [&](int l) {
        const LinkKind k = kind(l);
        return k == LinkKind::kCheckValvePipe || k == LinkKind::kPump || k == LinkKind::kHydrant ||
               k == LinkKind::kPrv || k == LinkKind::kPsv;
    };
    auto open = [&](int l) { return rec.link(6, l) == 3.0; };
    auto head = [&](int n) { return rec.node(13, n); };
    // Water reaches the known heads, and from them every node an open link leads to the way
    // water can pass it.
    std::vector<char> wet(size_t(nn), 0);
    std::vector<int> stack;
    for (int n = nj; n < nn; ++n) wet[size_t(n)] = 1, stack.push_back(n);
    while (!stack.empty()) {
        const int n = stack.back();
        stack.pop_back();
        for (int l = 0; l < nl; ++l) {
            const Link& k = net.links[size_t(l)];
            if (!open(l) || (k.from != n && k.to != n)) continue;
            if (one_way(l) && k.from != n) continue;
            const int o = k.from == n ? k.to : k.from;
            if (!wet[size_t(o)]) wet[size_t(o)] = 1, stack.push_back(o);
        }
    }
    // What each junction gets: its demand where water reaches it, nothing where none does.
    for (int n = 0; n < nj; ++n) {
        const double asked = rec.node(6, n), got = rec.node(7, n);
        const double want = wet[size_t(n)] ? asked : 0.0;
        if (std::fabs(got - want) > tol.q + 1e-6 * std::fabs(asked))
            faults.push_back("junction " + name(n) + " asks " + std::to_string(asked) + " m3/h and gets " +
                             std::to_string(got) + (wet[size_t(n)] ? "" : " with no open way to water"));
    }
    // A step not told balanced holds no heads to judge the links by.
    if (!balanced) return faults;
    // Each zone of junctions without water (joined by open links) that asks water: no link
    // shown shut from a node with water could open into it by its own law. Its heads are no
    // heads: the water its demand draws would pull them as low as it takes.
    std::vector<int> zone(size_t(nn), -1);
    std::vector<double> zone_asks;
    for (int s = 0; s < nj; ++s) {
        if (wet[size_t(s)] || zone[size_t(s)] >= 0) continue;
        const int z = int(zone_asks.size());
        zone_asks.push_back(0);
        zone[size_t(s)] = z;
        stack.assign(1, s);
        while (!stack.empty()) {
            const int n = stack.back();
            stack.pop_back();
            zone_asks[size_t(z)] += rec.node(6, n);
            for (int l = 0; l < nl; ++l) {
                const Link& k = net.links[size_t(l)];
                if (!open(l) || (k.from != n && k.to != n)) continue;
                const int o = k.from == n ? k.to : k.from;
                if (o < nj && !wet[size_t(o)] && zone[size_t(o)] < 0) zone[size_t(o)] = z, stack.push_back(o);
            }
        }
    }
    for (int l = 0; l < nl; ++l) {
        const Link& k = net.links[size_t(l)];
        if (open(l) || k.closed) continue;
        for (const bool forward : {true, false}) {
            const int u = forward ? k.from : k.to, v = forward ? k.to : k.from;
            if (!wet[size_t(u)] || zone[size_t(v)] < 0 || !(zone_asks[size_t(zone[size_t(v)])] > tol.q))
                continue;
            bool could = true;
            switch (k.kind) {
                case LinkKind::kCheckValvePipe:
                case LinkKind::kPump:
                case LinkKind::kHydrant:
                case LinkKind::kPrv:
                    could = forward;
                    break;
                case LinkKind::kPsv:  // only where the head before it is above its setting
                    could = forward && head(u) > k.setting + tol.h;
                    break;
                case LinkKind::kFcv:  // forward up to its setting, back as an open valve
                    could = !forward || k.setting > 0;
                    break;
                default:
                    break;
            }
            if (could)
                faults.push_back("link " + k.name + " stays shut though it could feed " + name(v) +
                                 ", whose zone asks " + std::to_string(zone_asks[size_t(zone[size_t(v)])]) +
                                 " m3/h, from " + name(u) + " at " + std::to_string(head(u)) + " m");
        }
    }
    // Each valve between two nodes with water, by its law at the record's heads and flow.
    const double g2 = 2 * 9.81;
    for (int l = 0; l < nl; ++l) {
        const Link& k = net.links[size_t(l)];
        if (!IsValve(k.kind) || k.closed || !wet[size_t(k.from)] || !wet[size_t(k.to)]) continue;
        const double hi = head(k.from), hj = head(k.to), dh = hi - hj, q = rec.link(2, l), s = k.setting;
        const bool shut = !open(l), fixed_to = k.to >= nj, fixed_from = k.from >= nj;
        // An open valve's own loss, K v2/2g, at the flow shown (m).
        const double area = M_PI / 4 * (k.diameter / 1000) * (k.diameter / 1000);
        auto loss = [&](double kk, double flow) {
            const double v = flow / 3600 / area;
            return kk * v * std::fabs(v) / g2;
        };
        const double open_loss = loss(k.local_loss, q);
        const bool fully_open = std::fabs(dh - open_loss) <= tol.h;
        std::string why;
        switch (k.kind) {
            case LinkKind::kPrv:
                if (shut && dh > tol.h && hj < s - tol.h)
                    why = "shut though the head falls across it below its setting";
                if (!shut && q < -tol.q) why = "open against its flow";
                if (!shut && !fixed_to && hj > s + tol.h) why = "open above its setting";
                if (!shut && !fixed_to && hj < s - tol.h && !fully_open)
                    why = "below its setting but not fully open";
                if (!shut && !fixed_to && std::fabs(hj - s) <= tol.h && hi < s - tol.h)
                    why = "holding its setting above the head before it";
                break;
            case LinkKind::kPsv:
                if (shut && dh > tol.h && hi > s + tol.h)
                    why = "shut though the head falls across it above its setting";
                if (!shut && q < -tol.q) why = "open against its flow";
                if (!shut && !fixed_from && hi < s - tol.h) why = "open below its setting";
                if (!shut && !fixed_from && hi > s + tol.h && !fully_open)
                    why = "above its setting but not fully open";
                if (!shut && !fixed_from && std::fabs(hi - s) <= tol.h && hj > s + tol.h)
                    why = "holding its setting below the head beyond it";
                break;
            case LinkKind::kPbv:
                if (s <= 0) break;
                if (shut && dh > s + tol.h) why = "shut though the head across it exceeds its setting";
                if (shut && dh < -tol.h) why = "shut against a reverse head";
                if (!shut && q > tol.q && std::fabs(dh - s) > tol.h)
                    why = "passing forward flow without its drop";
                if (!shut && q < -tol.q && !fully_open) why = "passing reverse flow but not fully open";
                if (!shut && std::fabs(q) <= tol.q && (dh < -tol.h || dh > s + tol.h))
                    why = "at no flow with a head across it that drives water";
                break;
            case LinkKind::kFcv:
                if (s <= 0) break;
                if (q > s + tol.q) why = "passing more than its setting";
                if (q < s - tol.q && !fully_open) why = "below its setting but not fully open";
                if (std::fabs(q - s) <= tol.q && dh < loss(k.local_loss, s) - tol.h)
                    why = "passing its setting on less head than that takes";
                break;
            case LinkKind::kTcv: {
                const double law = loss(k.local_loss + s, q);
                if (shut || std::fabs(dh - law) > tol.h + std::fabs(law) * 1e-3) why = "off its loss";
                break;
            }
            default:
                break;
        }
        if (!why.empty())
            faults.push_back("valve " + k.name + (shut ? " (shut)" : " (open)") + " " + why + ": " +
                             std::to_string(hi) + " m to " + std::to_string(hj) + " m, " + std::to_string(q) +
                             " m3/h, setting " + std::to_string(s));
    }
    // A step told balanced balances at every junction as the record gives it; the float each
    // flow is held in adds its rounding, and a shut link the trickle the conductance of 1E-10
    // m3/s per m every shut link keeps lets by at the heads across it, which no flow reports
    // (up to 1000 m across, beyond any head these networks give: no demand is met so).
    {
        constexpr double kShutTrickle = 1e-10 * 3600 * 1000;  // m3/h, at most
        std::vector<double> in(size_t(nn), 0.0), through(size_t(nn), 0.0), trickle(size_t(nn), 0.0);
        for (int l = 0; l < nl; ++l) {
            const Link& k = net.links[size_t(l)];
            const double q = rec.link(2, l);
            in[size_t(k.from)] -= q, in[size_t(k.to)] += q;
            through[size_t(k.from)] += std::fabs(q), through[size_t(k.to)] += std::fabs(q);
            if (!open(l)) {
                const double t = kShutTrickle * std::min(1.0, std::fabs(head(k.from) - head(k.to)) / 1000);
                trickle[size_t(k.from)] += t, trickle[size_t(k.to)] += t;
            }
        }
        for (int n = 0; n < nj; ++n) {
            const double off = in[size_t(n)] - rec.node(7, n);
            if (std::fabs(off) >
                qacc + trickle[size_t(n)] + 4e-7 * (through[size_t(n)] + std::fabs(rec.node(7, n))))
                faults.push_back("junction " + name(n) + " is off its balance by " + std::to_string(off) +
                                 " m3/h in a step told balanced");
        }
    }
    return faults;
}

}  // namespace qorsim::test
