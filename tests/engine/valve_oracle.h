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
#include <tuple>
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

// A run's files in `dir`: the project NET.PRO, its report "$".
inline RunFiles FilesIn(const std::filesystem::path& dir) {
    RunFiles f;
    f.directory = dir.string();
    f.project_file = "NET.PRO";
    f.report_path = (dir / "$").string();
    f.xy_file = "NET.XY";
    return f;
}

inline FileRun RunToFile(const Network& net, EngineSettings s, const std::filesystem::path& dir) {
    s.bfile = "NET.OUT";
    s.status = 1;
    Report rep;
    FileRun r;
    r.status = RunEngine(net, s, FilesIn(dir), &rep);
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

// The head a link lets water reach at its end v from top, the highest head at its start u,
// by what its law allows: a pipe or throttle either way at no loss (a pipe's friction is
// reckoned apart), a check valve, pump or hydrant forward, a breaker forward less its setting
// and back open, a reducing valve forward to no more than its setting, a sustaining valve
// forward only from above its setting, a flow control forward where its setting passes water
// and back open. -HUGE_VAL where it lets none that way.
inline double HeadLetThrough(const Link& k, bool forward, double top) {
    if (top == -HUGE_VAL) return -HUGE_VAL;
    switch (k.kind) {
        case LinkKind::kCheckValvePipe:
        case LinkKind::kHydrant:
            return forward ? top : -HUGE_VAL;
        case LinkKind::kPump:
            return forward ? HUGE_VAL : -HUGE_VAL;
        case LinkKind::kPbv:
            return forward && k.setting > 0 ? top - k.setting : top;
        case LinkKind::kPrv:
            return forward ? std::min(top, k.setting) : -HUGE_VAL;
        case LinkKind::kPsv:
            return forward && top > k.setting ? top : -HUGE_VAL;
        case LinkKind::kFcv:
            return !forward || k.setting > 0 ? top : -HUGE_VAL;
        default:
            return top;
    }
}

// A pipe's friction loss at flow q (m3/h) by Hazen-Williams, taken 5 % low so that what it
// bounds stays a bound whatever the constant a solver rounds it to; nothing where the network
// reckons by another formula (no loss: a bound still). A throttle valve's loss, its setting
// and local loss K v2/2g, taken as low, whatever the formula.
inline double FrictionLoss(const Network& net, const Link& k, double q) {
    if (k.kind == LinkKind::kTcv) {
        const double area = M_PI / 4 * (k.diameter / 1000) * (k.diameter / 1000);
        const double v = q / 3600 / area;
        return 0.95 * (std::max(k.setting, 0.0) + std::max(k.local_loss, 0.0)) * v * std::fabs(v) /
               (2 * 9.81);
    }
    if (net.options.formula != Formula::kHazenWilliams || !(k.roughness > 0) || !(k.diameter > 0)) return 0;
    const double r =
        0.95 * 10.67 * k.length /
        (std::pow(k.roughness, 1.852) * std::pow(k.diameter / 1000, 4.871) * std::pow(3600, 1.852));
    return r * std::pow(std::fabs(q), 1.852) * (q < 0 ? -1 : 1);
}

// The highest heads the junctions of one group joined by open pipes (and throttle valves, a
// pipe here) can stand at while water reaches them: all of them then take what they ask, `asked` together,
// brought by their pipes from the known heads they join and by the other links into them, each a source at
// the head it lets through (`cap`, at most one per junction: the highest), which gives water and takes none.
// Sources given no less, more water asked or taken out elsewhere only lower the heads (the pipes' law rises
// with the flow): each source at its cap, the heads the pipes' law gives are the highest. Solved by Newton's
// method on the pipes' flows and the heads at once, a source that would take water let go, one given back
// where its junction falls below its cap. A junction with a drain (`drain`, below HUGE_VAL: a known head some
// link lets water run off to from it, losing no more than that allows, whatever the flow) stands no higher
// than it: held there while water runs off, let go where it would take water in. False
// where it does not settle (the heads then stay as bounded before).
inline bool HighestHeads(const Network& net, const std::vector<int>& group, const std::vector<int>& pipes,
                         const std::vector<double>& fixed_head, const std::vector<double>& cap,
                         const std::vector<double>& drain, const std::vector<double>& asked,
                         std::vector<double>* head) {
    const int nj = net.junctions, gs = int(group.size());
    std::vector<int> at(size_t(nj), -1);
    for (int i = 0; i < gs; ++i) at[size_t(group[size_t(i)])] = i;
    std::vector<char> source(static_cast<size_t>(gs), 0);
    for (int i = 0; i < gs; ++i) source[size_t(i)] = cap[size_t(group[size_t(i)])] > -HUGE_VAL;
    std::vector<char> draining(static_cast<size_t>(gs), 0);
    std::vector<double> q(pipes.size(), 1.0), h(size_t(gs), 0.0);
    for (int round = 0; round < 4 * gs + 4; ++round) {
        bool any = false;
        for (int i = 0; i < gs; ++i) any = any || source[size_t(i)] || draining[size_t(i)];
        bool known = false;
        for (const int k : pipes)
            known = known || net.links[size_t(k)].from >= nj || net.links[size_t(k)].to >= nj;
        if (!any && !known) return false;
        bool settled = false;
        for (int it = 0; it < 200 && !settled; ++it) {
            // Each pipe's flow made from the heads at its ends: q - (loss(q) - dh) / loss'(q).
            std::vector<double> a(size_t(gs * gs), 0.0), b(size_t(gs), 0.0), p(pipes.size()), y(pipes.size());
            for (int i = 0; i < gs; ++i) b[size_t(i)] = -asked[size_t(group[size_t(i)])];
            auto slot = [&](int n) { return n >= nj ? -1 : at[size_t(n)]; };
            for (size_t e = 0; e < pipes.size(); ++e) {
                const Link& k = net.links[size_t(pipes[e])];
                const double power = k.kind == LinkKind::kTcv ? 2.0 : 1.852;
                const double g = std::max(
                    power * FrictionLoss(net, k, std::fabs(q[e])) / std::max(std::fabs(q[e]), 1e-9), 1e-8);
                p[e] = 1 / g;
                y[e] = q[e] - p[e] * FrictionLoss(net, k, q[e]);
                const int f = slot(k.from), t = slot(k.to);
                // Water into t, out of f: y + p (h_f - h_t).
                for (const auto& [me, other, sign] : {std::tuple{f, t, -1.0}, std::tuple{t, f, 1.0}}) {
                    if (me < 0) continue;
                    const int other_node = sign < 0 ? k.to : k.from;
                    b[size_t(me)] += sign * y[e];
                    a[size_t(me * gs + me)] += p[e];
                    if (other >= 0)
                        a[size_t(me * gs + other)] -= p[e];
                    else
                        b[size_t(me)] += p[e] * fixed_head[size_t(other_node)];
                }
            }
            for (int i = 0; i < gs; ++i)
                if (source[size_t(i)] || draining[size_t(i)]) {
                    std::fill(a.begin() + i * gs, a.begin() + (i + 1) * gs, 0.0);
                    a[size_t(i * gs + i)] = 1;
                    b[size_t(i)] =
                        source[size_t(i)] ? cap[size_t(group[size_t(i)])] : drain[size_t(group[size_t(i)])];
                }
            // Gaussian elimination with the largest pivot of each column.
            for (int c = 0; c < gs; ++c) {
                int best = c;
                for (int r = c + 1; r < gs; ++r)
                    if (std::fabs(a[size_t(r * gs + c)]) > std::fabs(a[size_t(best * gs + c)])) best = r;
                if (!(std::fabs(a[size_t(best * gs + c)]) > 0)) return false;
                for (int x = 0; x < gs; ++x) std::swap(a[size_t(c * gs + x)], a[size_t(best * gs + x)]);
                std::swap(b[size_t(c)], b[size_t(best)]);
                for (int r = c + 1; r < gs; ++r) {
                    const double f = a[size_t(r * gs + c)] / a[size_t(c * gs + c)];
                    for (int x = c; x < gs; ++x) a[size_t(r * gs + x)] -= f * a[size_t(c * gs + x)];
                    b[size_t(r)] -= f * b[size_t(c)];
                }
            }
            for (int c = gs; c-- > 0;) {
                double v = b[size_t(c)];
                for (int x = c + 1; x < gs; ++x) v -= a[size_t(c * gs + x)] * h[size_t(x)];
                h[size_t(c)] = v / a[size_t(c * gs + c)];
            }
            double moved = 0;
            for (size_t e = 0; e < pipes.size(); ++e) {
                const Link& k = net.links[size_t(pipes[e])];
                auto hd = [&](int n) { return n >= nj ? fixed_head[size_t(n)] : h[size_t(at[size_t(n)])]; };
                const double nq = y[e] + p[e] * (hd(k.from) - hd(k.to));
                moved = std::max(moved, std::fabs(nq - q[e]));
                q[e] = nq;
            }
            settled = moved < 1e-7;
        }
        if (!settled) return false;
        // What each source gives: what its junction asks and passes on less what reaches it.
        std::vector<double> gives(size_t(gs), 0.0);
        for (int i = 0; i < gs; ++i) gives[size_t(i)] = asked[size_t(group[size_t(i)])];
        for (size_t e = 0; e < pipes.size(); ++e) {
            const Link& k = net.links[size_t(pipes[e])];
            if (k.from < nj) gives[size_t(at[size_t(k.from)])] += q[e];
            if (k.to < nj) gives[size_t(at[size_t(k.to)])] -= q[e];
        }
        int worst = -1;
        for (int i = 0; i < gs; ++i)
            if (source[size_t(i)] && gives[size_t(i)] < -1e-6 &&
                (worst < 0 || gives[size_t(i)] < gives[size_t(worst)]))
                worst = i;
        if (worst < 0)
            for (int i = 0; i < gs; ++i) {
                const double c = cap[size_t(group[size_t(i)])];
                if (!source[size_t(i)] && c > -HUGE_VAL && h[size_t(i)] < c - 1e-6 &&
                    (worst < 0 || c - h[size_t(i)] > cap[size_t(group[size_t(worst)])] - h[size_t(worst)]))
                    worst = i;
            }
        // A source at its cap outranks a drain (the head it gives is the higher bound).
        int off = -1;
        if (worst < 0)
            for (int i = 0; i < gs; ++i) {
                const double d = drain[size_t(group[size_t(i)])];
                if (source[size_t(i)] || !(d < HUGE_VAL)) continue;
                if ((draining[size_t(i)] && gives[size_t(i)] > 1e-6) ||
                    (!draining[size_t(i)] && h[size_t(i)] > d + 1e-6)) {
                    off = i;
                    break;
                }
            }
        if (worst < 0 && off < 0) {
            for (int i = 0; i < gs; ++i) (*head)[size_t(group[size_t(i)])] = h[size_t(i)];
            return true;
        }
        if (worst >= 0) {
            source[size_t(worst)] = !source[size_t(worst)];
            if (source[size_t(worst)]) draining[size_t(worst)] = 0;
        } else {
            draining[size_t(off)] = !draining[size_t(off)];
        }
    }
    return false;
}

// The junctions a network of demand-driven junctions can feed, whatever the states its
// valves take, where junction n asks asked[n]: each junction's highest head water could
// stand at, spread from the known heads link by link by what each link's law allows
// (`HeadLetThrough`); then, for each group of junctions joined by open pipes and throttles,
// the highest heads the water they all take leaves them once it has come through their pipes
// (`HighestHeads`), the links into the group giving at most what the heads bounded so far
// let through, and each junction drawing besides what it asks all that the groups water
// reaches only through it ask (every junction the network can feed gets its water: the
// judge asks no less); again until no bound falls. A junction reached so can be fed at some head; one
// not reached has no answer that feeds it. User-shut links pass nothing. The known heads are the
// tanks' starting levels, or `known` (by node) where given: a record's, as its tanks stand.
inline std::vector<char> Feedable(const Network& net, const std::vector<double>& asked,
                                  const std::vector<double>* known = nullptr) {
    const int nn = int(net.nodes.size()), nj = net.junctions;
    // The pipes' friction, where every junction asks water and the links' laws are those
    // the bound reckons by (a pump's head has no bound).
    bool friction = true;
    for (int n = 0; n < nj; ++n) friction = friction && asked[size_t(n)] >= 0;
    for (const Link& k : net.links) friction = friction && (k.closed || k.kind != LinkKind::kPump);
    auto plain = [](const Link& k) {
        return !k.closed &&
               (k.kind == LinkKind::kPipe || k.kind == LinkKind::kClosablePipe || k.kind == LinkKind::kTcv);
    };
    std::vector<int> group_of(size_t(nj), -1);
    std::vector<std::vector<int>> groups;
    for (int s = 0; friction && s < nj; ++s) {
        if (group_of[size_t(s)] >= 0) continue;
        groups.push_back({s});
        group_of[size_t(s)] = int(groups.size()) - 1;
        for (size_t i = 0; i < groups.back().size(); ++i) {
            const int n = groups.back()[i];
            for (const Link& k : net.links) {
                if (!plain(k) || (k.from != n && k.to != n)) continue;
                const int o = k.from == n ? k.to : k.from;
                if (o < nj && group_of[size_t(o)] < 0)
                    group_of[size_t(o)] = group_of[size_t(s)], groups.back().push_back(o);
            }
        }
    }
    // bound: the highest head each junction's pipes leave it, top: the highest head water
    // reaches it at, spread anew from the known heads in each pass (a loop of links that
    // only feed each other brings no water), within the bounds.
    std::vector<double> bound(size_t(nn), HUGE_VAL), top(bound.size());
    for (int pass = 0;; ++pass) {
        std::fill(top.begin(), top.end(), -HUGE_VAL);
        for (int n = nj; n < nn; ++n)
            for (const Tank& t : net.tanks)
                if (t.node == n) top[size_t(n)] = known ? (*known)[size_t(n)] : t.initial_level;
        // Each round can only raise a junction's highest head; a round that raises none ends it.
        for (bool raised = true; raised;) {
            raised = false;
            for (const Link& k : net.links) {
                if (k.closed) continue;
                for (const bool forward : {true, false}) {
                    const int u = forward ? k.from : k.to, v = forward ? k.to : k.from;
                    if (v >= nj) continue;
                    const double hv = std::min(bound[size_t(v)], HeadLetThrough(k, forward, top[size_t(u)]));
                    if (hv > top[size_t(v)]) top[size_t(v)] = hv, raised = true;
                }
            }
        }
        if (!friction || pass == 100) break;
        // What must pass each junction besides what it asks: all that a group water reaches
        // asks, where every link that could bring it water comes from that one junction (a
        // group fed only so from another fed only so is reckoned first; no two feed only each
        // other, for water reaches neither then).
        std::vector<int> sole(groups.size(), -1);  // the one junction a group's water comes from
        for (size_t g = 0; g < groups.size(); ++g) {
            if (!(top[size_t(groups[g][0])] > -HUGE_VAL)) continue;
            int from = -1;
            bool one = true;
            for (const Link& k : net.links) {
                if (k.closed) continue;
                for (const bool forward : {true, false}) {
                    const int u = forward ? k.from : k.to, v = forward ? k.to : k.from;
                    if (v >= nj || group_of[size_t(v)] != int(g) || (u < nj && group_of[size_t(u)] == int(g)))
                        continue;
                    if (HeadLetThrough(k, forward, top[size_t(u)]) == -HUGE_VAL) continue;
                    one = one && u < nj && (from < 0 || from == u);
                    from = u;
                }
            }
            if (one && from >= 0) sole[g] = from;
        }
        std::vector<double> carries(size_t(nj), 0.0);
        std::vector<char> reckoned(groups.size(), 0);
        for (size_t round = 0; round < groups.size(); ++round)
            for (size_t g = 0; g < groups.size(); ++g) {
                if (sole[g] < 0 || reckoned[g]) continue;
                // Reckoned once every group hanging on it so is.
                bool ready = true;
                for (size_t h = 0; h < groups.size(); ++h)
                    ready = ready && !(sole[h] >= 0 && !reckoned[h] && group_of[size_t(sole[h])] == int(g));
                if (!ready) continue;
                double all = 0;
                for (const int n : groups[g]) all += asked[size_t(n)] + carries[size_t(n)];
                carries[size_t(sole[g])] += all;
                reckoned[g] = 1;
            }
        std::vector<double> draws(asked);
        for (int n = 0; n < nj; ++n) draws[size_t(n)] += carries[size_t(n)];
        bool fell = false;
        for (size_t g = 0; g < groups.size(); ++g) {
            std::vector<double> cap(size_t(nj), -HUGE_VAL), drain(size_t(nj), HUGE_VAL);
            std::vector<int> pipes;
            bool known = false;
            for (int l = 0; l < int(net.links.size()); ++l) {
                const Link& k = net.links[size_t(l)];
                if (k.closed) continue;
                const bool in_from = k.from < nj && group_of[size_t(k.from)] == int(g);
                const bool in_to = k.to < nj && group_of[size_t(k.to)] == int(g);
                if (!in_from && !in_to) continue;
                if (plain(k)) {
                    // Within the group, or from a known head.
                    if ((in_from || k.from >= nj) && (in_to || k.to >= nj)) pipes.push_back(l);
                    known = known || k.from >= nj || k.to >= nj;
                    continue;
                }
                for (const bool forward : {true, false}) {
                    const int u = forward ? k.from : k.to, v = forward ? k.to : k.from;
                    if (v >= nj || group_of[size_t(v)] != int(g)) continue;
                    cap[size_t(v)] = std::max(cap[size_t(v)], HeadLetThrough(k, forward, top[size_t(u)]));
                    // Water runs from v to a known head u back through the link: a breaker
                    // forward at its drop or back open, a flow control back open, all it takes.
                    if (u < nj || !(k.setting > 0)) continue;
                    if (k.kind == LinkKind::kPbv)
                        drain[size_t(v)] =
                            std::min(drain[size_t(v)], top[size_t(u)] + (forward ? 0.0 : k.setting));
                    if (k.kind == LinkKind::kFcv && forward)
                        drain[size_t(v)] = std::min(drain[size_t(v)], top[size_t(u)]);
                }
            }
            bool any = known;
            for (const int n : groups[g]) any = any || cap[size_t(n)] > -HUGE_VAL;
            if (!any) continue;  // no water reaches the group: top says so
            std::vector<double> head(size_t(nj), HUGE_VAL);
            if (!HighestHeads(net, groups[g], pipes, top, cap, drain, draws, &head)) continue;
            for (const int n : groups[g])
                if (head[size_t(n)] < bound[size_t(n)] - 1e-9)
                    bound[size_t(n)] = head[size_t(n)], fell = true;
        }
        if (!fell) break;
    }
    std::vector<char> fed(size_t(nj), 0);
    for (int n = 0; n < nj; ++n) fed[size_t(n)] = top[size_t(n)] > -HUGE_VAL;
    return fed;
}

// A loop of links, pumps left out, that water passes round all one way by the record's flows
// beyond `qtol` (m3/h): its links in order; none where the flows make no loop.
inline std::vector<int> FlowLoop(const Network& net, const RecordView& rec, double qtol) {
    const int nn = int(net.nodes.size()), nl = int(net.links.size());
    std::vector<std::vector<std::pair<int, int>>> out(static_cast<size_t>(nn));  // (link, node it leads to)
    for (int l = 0; l < nl; ++l) {
        const Link& k = net.links[size_t(l)];
        const double q = rec.link(2, l);
        if (k.kind == LinkKind::kPump || !(std::fabs(q) > qtol)) continue;
        if (q > 0)
            out[size_t(k.from)].push_back({l, k.to});
        else
            out[size_t(k.to)].push_back({l, k.from});
    }
    // Depth first: a node met again while it is on the path closes a loop.
    std::vector<char> mark(size_t(nn), 0);  // 1 on the path, 2 done
    std::vector<std::pair<int, size_t>> path;
    std::vector<int> via;
    for (int s = 0; s < nn; ++s) {
        if (mark[size_t(s)]) continue;
        path.assign(1, {s, 0});
        via.clear();
        mark[size_t(s)] = 1;
        while (!path.empty()) {
            auto& [n, next] = path.back();
            if (next == out[size_t(n)].size()) {
                mark[size_t(n)] = 2;
                path.pop_back();
                if (!via.empty()) via.pop_back();
                continue;
            }
            const auto [l, o] = out[size_t(n)][next++];
            if (mark[size_t(o)] == 1) {
                std::vector<int> loop{l};
                for (size_t i = path.size(); i-- > 1 && path[i].first != o;)
                    loop.insert(loop.begin(), via[i - 1]);
                return loop;
            }
            if (mark[size_t(o)] == 0) {
                mark[size_t(o)] = 1;
                via.push_back(l);
                path.push_back({o, 0});
            }
        }
    }
    return {};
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
    // Each valve between two nodes with heads, by its law at the record's heads and flow: nodes
    // with water, and junctions of a zone without water that asks none, where water stands
    // still at a head the links around it allow (a reservoir or tank at either end too).
    auto still = [&](int n) {
        return n < nj && !wet[size_t(n)] && !(zone_asks[size_t(zone[size_t(n)])] > tol.q);
    };
    const double g2 = 2 * 9.81;
    for (int l = 0; l < nl; ++l) {
        const Link& k = net.links[size_t(l)];
        if (!IsValve(k.kind) || k.closed) continue;
        if (!(wet[size_t(k.from)] || still(k.from)) || !(wet[size_t(k.to)] || still(k.to))) continue;
        const double hi = head(k.from), hj = head(k.to), dh = hi - hj, q = rec.link(2, l), s = k.setting;
        const bool shut = !open(l);
        // An open valve's own loss, K v2/2g, at the flow shown (m), and the small resistance
        // of its own (1E-4 m per m3/s) that no valve is without: it is lost at every flow a
        // network carries, and it alone bounds the flow where valves, open or breaking, join
        // two heads further apart than their settings hold.
        const double area = M_PI / 4 * (k.diameter / 1000) * (k.diameter / 1000);
        auto loss = [&](double kk, double flow) {
            const double v = flow / 3600 / area;
            return kk * v * std::fabs(v) / g2 + 1e-4 * flow / 3600;
        };
        const double open_loss = loss(k.local_loss, q);
        const bool fully_open = std::fabs(dh - open_loss) <= tol.h;
        std::string why;
        switch (k.kind) {
            case LinkKind::kPrv:
                if (shut && dh > tol.h && hj < s - tol.h)
                    why = "shut though the head falls across it below its setting";
                if (!shut && q < -tol.q) why = "open against its flow";
                if (!shut && hj > s + tol.h) why = "open above its setting";
                if (!shut && hj < s - tol.h && !fully_open) why = "below its setting but not fully open";
                if (!shut && std::fabs(hj - s) <= tol.h && hi < s - tol.h)
                    why = "holding its setting above the head before it";
                else if (!shut && std::fabs(hj - s) <= tol.h && dh < open_loss - tol.h)
                    why = "holding its setting on less head across it than it loses open";
                break;
            case LinkKind::kPsv:
                if (shut && dh > tol.h && hi > s + tol.h)
                    why = "shut though the head falls across it above its setting";
                if (!shut && q < -tol.q) why = "open against its flow";
                if (!shut && hi < s - tol.h) why = "open below its setting";
                if (!shut && hi > s + tol.h && !fully_open) why = "above its setting but not fully open";
                if (!shut && std::fabs(hi - s) <= tol.h && hj > s + tol.h)
                    why = "holding its setting below the head beyond it";
                else if (!shut && std::fabs(hi - s) <= tol.h && dh < open_loss - tol.h)
                    why = "holding its setting on less head across it than it loses open";
                break;
            case LinkKind::kPbv:
                if (s <= 0) break;
                if (shut && dh > s + tol.h) why = "shut though the head across it exceeds its setting";
                if (shut && dh < -tol.h) why = "shut against a reverse head";
                // Forward its drop is its setting, or its open loss where that is more.
                if (!shut && q > tol.q && std::fabs(dh - std::max(s + loss(0, q), open_loss)) > tol.h)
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
    // No water goes round a loop that no pump drives: every other link loses head in the way
    // its water goes (a valve at least its small resistance), so that the heads would have to
    // fall all the way round. A loop of flows beyond the accuracy, pumps left out, is one: each
    // beyond the part of all the flows the solve's relative accuracy (its flow accuracy's
    // number) leaves them, which a loop of wide pipes at rest takes up, and beyond three times
    // the flow accuracy (near no flow a pipe's flow settles by a like part each trial, not by
    // its square, and the stop leaves it up to about twice the accuracy off).
    double all = 0;
    for (int l = 0; l < nl; ++l) all += std::fabs(rec.link(2, l));
    if (const std::vector<int> loop = FlowLoop(net, rec, 3 * tol.q + qacc * all); !loop.empty()) {
        std::string names;
        for (const int l : loop) {
            const Link& k = net.links[size_t(l)];
            names += (names.empty() ? "" : ", ") + k.name + " (" + std::to_string(rec.link(2, l)) +
                     " m3/h, " + std::to_string(head(k.from)) + " m to " + std::to_string(head(k.to)) + " m)";
        }
        faults.push_back("water goes round a loop that no pump drives: " + names);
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
