#pragma once
// Helpers of the engine tests: networks built in code by name, a run that keeps every
// results record, and a small reader of the results file.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/elements.h"
#include "engine/hydraulics.h"
#include "engine/network.h"
#include "engine/report.h"
#include "engine/results_file.h"
#include "engine/settings.h"
#include "engine/simulation.h"
#include "engine/sparse.h"

namespace qorsim::test {

class NetBuilder {
public:
    NetBuilder& Junction(const std::string& name, double ground, double demand = 0) {
        Node n;
        n.name = name;
        n.ground = ground;
        if (demand != 0) n.demands.push_back({demand, 0, 0, 0, 0, 0});
        junctions_.push_back(n);
        return *this;
    }
    NetBuilder& Category(const std::string& node, DemandCategory c) {
        for (auto& j : junctions_)
            if (j.name == node) j.demands.push_back(c);
        return *this;
    }
    NetBuilder& Threshold(const std::string& node, double t) {
        for (auto& j : junctions_)
            if (j.name == node) j.threshold = t;
        return *this;
    }
    NetBuilder& Reservoir(const std::string& name, double level, double ground = 0) {
        Tank t;
        t.type = 1;
        t.initial_level = level;
        tanks_.push_back({name, ground, t});
        return *this;
    }
    NetBuilder& Cylinder(const std::string& name, double ground, double init, double min, double max,
                         double d, double min_volume = 0) {
        Tank t;
        t.type = 2;
        t.initial_level = init, t.min_level = min, t.max_level = max, t.diameter = d,
        t.min_volume = min_volume;
        tanks_.push_back({name, ground, t});
        return *this;
    }
    NetBuilder& Pipe(const std::string& name, const std::string& a, const std::string& b, double d_mm,
                     double len, double rough, LinkKind kind = LinkKind::kPipe, double local = 0) {
        Link l;
        l.name = name, l.kind = kind, l.diameter = d_mm, l.length = len, l.roughness = rough,
        l.local_loss = local;
        links_.push_back({l, a, b});
        return *this;
    }
    NetBuilder& Pump(const std::string& name, const std::string& a, const std::string& b, int curve) {
        Link l;
        l.name = name, l.kind = LinkKind::kPump, l.curve = curve;
        links_.push_back({l, a, b});
        return *this;
    }
    NetBuilder& Valve(const std::string& name, const std::string& a, const std::string& b, LinkKind kind,
                      double d_mm, double setting, double local = 0) {
        Link l;
        l.name = name, l.kind = kind, l.diameter = d_mm, l.setting = setting, l.local_loss = local;
        links_.push_back({l, a, b});
        return *this;
    }
    NetBuilder& PumpCurve(int number, std::vector<CurveRow> rows) {
        net_.pump_curves.push_back({number, false, std::move(rows), ""});
        return *this;
    }
    NetBuilder& Hydrant(const std::string& name, const std::string& a, const std::string& b, int curve) {
        Link l;
        l.name = name, l.kind = LinkKind::kHydrant, l.curve = curve;
        links_.push_back({l, a, b});
        return *this;
    }
    NetBuilder& HydrantCurve(int number, std::vector<CurveRow> rows) {
        net_.hydrant_curves.push_back({number, false, std::move(rows), ""});
        return *this;
    }
    NetBuilder& Rule(const std::string& text) {
        net_.rules.push_back(text);
        return *this;
    }
    NetBuilder& Formula(qorsim::Formula f) {
        net_.options.formula = f;
        return *this;
    }
    NetBuilder& Close(const std::string& link) {
        for (auto& l : links_)
            if (l.link.name == link) l.link.closed = true;
        return *this;
    }
    Network Build() const {
        Network net = net_;
        std::map<std::string, int> index;
        for (const auto& j : junctions_) {
            index[j.name] = int(net.nodes.size());
            net.nodes.push_back(j);
        }
        net.junctions = int(net.nodes.size());
        for (const auto& t : tanks_) {
            Node n;
            n.name = t.name;
            n.ground = t.ground;
            index[t.name] = int(net.nodes.size());
            Tank tank = t.tank;
            tank.node = int(net.nodes.size());
            net.nodes.push_back(n);
            net.tanks.push_back(tank);
        }
        for (const auto& l : links_) {
            Link link = l.link;
            link.from = index.count(l.a) ? index[l.a] : -1;
            link.to = index.count(l.b) ? index[l.b] : -1;
            net.links.push_back(link);
        }
        return net;
    }
    Network& Raw() { return net_; }

private:
    struct TankIn {
        std::string name;
        double ground;
        Tank tank;
    };
    struct LinkIn {
        Link link;
        std::string a, b;
    };
    Network net_;
    std::vector<Node> junctions_;
    std::vector<TankIn> tanks_;
    std::vector<LinkIn> links_;
};

// The factor of n unknowns' matrix with diagonal diag and a value off[s] for each slot s
// that SparseLdl::Analyze gave, made as the solver makes it: the values written into the
// factor's own storage, the forward half of a right side of zeros taken along.
inline bool FactorWith(SparseLdl& ldl, int n, const double* diag, const double* off) {
    for (int s = 0; s < ldl.Slots(); ++s) ldl.OffValues()[ldl.OffPosition(s)] = off[s];
    std::vector<double> zeros(size_t(n), 0.0), forward(size_t(n), 0.0);
    return ldl.FactorOffValues(diag, zeros.data(), forward.data());
}

inline EngineSettings Period(int64_t hours, int64_t step = 3600) {
    EngineSettings s;
    s.calculate_hydraulics = true;
    s.start = 0;
    s.stop = hours * 3600;
    s.hydraulic_step = step;
    s.report_step = step;
    s.qacc = 0.0001;
    s.hacc = 0.0001;
    s.year = 2005;
    return s;
}

// An open link's own law at its flow, for checking a result apart from the solver's own
// code: a pipe's friction and local loss, a pump's curve at its speed (the affinity laws), a
// hydrant's loss; head loss h (m) and slope g (m per m3/s). False for other links.
inline bool OwnLaw(const LinkRt& l, LossSlope* law) {
    const double q = l.q;
    if (IsPipe(l.kind)) {
        *law = l.friction.Eval(q);
        law->h += l.m_local * q * std::fabs(q);
        law->g += 2 * l.m_local * std::fabs(q);
    } else if (l.kind == LinkKind::kPump && l.curve && l.speed > 0) {
        const CurveValue v = EvalCurve(*l.curve, q / l.speed);
        *law = {-l.speed * l.speed * v.h, -l.speed * v.dh};
    } else if (l.kind == LinkKind::kHydrant && l.curve) {
        const CurveValue v = EvalCurve(*l.curve, q);
        *law = {v.h, v.dh};
    } else {
        return false;
    }
    return true;
}

// A run kept in memory: one record per report time.
struct MemoryRun {
    bool prepared = false, ok = false;
    Report report;
    std::vector<std::vector<float>> records;
    std::vector<int64_t> times;
    int nodes = 0, links = 0;
    std::map<std::string, int> node_index, link_index;

    float Node(int k, int block, const std::string& name) const {
        return records[size_t(k)][NodeValue(nodes, block, node_index.at(name))];
    }
    float Link(int k, int block, const std::string& name) const {
        return records[size_t(k)][LinkValue(nodes, links, block, link_index.at(name))];
    }
    bool ReportHas(const std::string& text) const {
        for (const auto& l : report.Body())
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
};

// Every junction's balance in every record, as the results give it: the flows of its links
// (block 2) less what it consumes (block 7) within the flow accuracy `qacc` (m3/h), and its
// balance error (block 9) as well; the float the record holds each flow in adds its rounding.
// And what the reservoirs and tanks give out is what the junctions consume, within the flow
// accuracy for each junction.
inline void ExpectRecordsBalance(const Network& net, const MemoryRun& r, double qacc) {
    for (size_t k = 0; k < r.records.size(); ++k) {
        const std::vector<float>& rec = r.records[k];
        std::vector<double> in(net.nodes.size(), 0.0), through(net.nodes.size(), 0.0);
        for (size_t l = 0; l < net.links.size(); ++l) {
            const double q = rec[LinkValue(r.nodes, r.links, 2, int(l))];
            in[size_t(net.links[l].from)] -= q, in[size_t(net.links[l].to)] += q;
            through[size_t(net.links[l].from)] += std::fabs(q),
                through[size_t(net.links[l].to)] += std::fabs(q);
        }
        double given = 0, consumed = 0, all = 0;
        for (int n = 0; n < int(net.nodes.size()); ++n) {
            const double used = rec[NodeValue(r.nodes, 7, n)];
            if (n >= net.junctions) {
                given -= in[size_t(n)];
                continue;
            }
            consumed += used;
            all += through[size_t(n)];
            const double tol = qacc + 4e-7 * (through[size_t(n)] + std::fabs(used));
            EXPECT_NEAR(in[size_t(n)] - used, 0.0, tol)
                << "junction " << net.nodes[size_t(n)].name << " at " << r.times[k] / 3600.0 << " h";
            EXPECT_NEAR(rec[NodeValue(r.nodes, 9, n)], 0.0, tol)
                << "balance error of " << net.nodes[size_t(n)].name << " at " << r.times[k] / 3600.0 << " h";
        }
        EXPECT_NEAR(given, consumed, qacc * net.junctions + 4e-7 * all)
            << "at " << r.times[k] / 3600.0 << " h";
    }
}

// Widens [*lo, *hi] to the lowest and highest of a whole block x[0 .. count-1], as the
// results file's statistics take them.
inline void BlockRange(const float* x, size_t count, float* lo, float* hi) {
    RangeLanes lanes;
    lanes.Start(*lo, *hi);
    lanes.Take(x, 0, count, count);
    lanes.Finish(lo, hi);
}

// `after`, when given, sees the simulation once the period has run; `states`, each
// hydraulic interval as the hydraulics file would take it.
inline MemoryRun RunInMemory(const Network& net, const EngineSettings& s,
                             const std::function<void(const Simulation&)>& after = nullptr,
                             const Simulation::StateSink& states = nullptr) {
    MemoryRun r;
    r.nodes = int(net.nodes.size());
    r.links = int(net.links.size());
    for (size_t i = 0; i < net.nodes.size(); ++i) r.node_index[net.nodes[i].name] = int(i);
    for (size_t i = 0; i < net.links.size(); ++i) r.link_index[net.links[i].name] = int(i);
    Simulation sim(net, s, &r.report);
    r.prepared = sim.Prepare();
    if (!r.prepared) return r;
    r.ok = sim.Run(
        [&](int, int64_t t, const std::vector<float>& rec) {
            r.records.push_back(rec);
            r.times.push_back(t);
            return true;
        },
        states);
    if (after) after(sim);
    return r;
}

// Reads a results file field by field, as the workbench does.
struct OutFile {
    std::string bytes;
    int32_t Long(size_t off) const {
        int32_t v;
        std::memcpy(&v, bytes.data() + off, 4);
        return v;
    }
    float Single(size_t off) const {
        float v;
        std::memcpy(&v, bytes.data() + off, 4);
        return v;
    }
    std::string Text(size_t off, size_t n) const { return bytes.substr(off, n); }
    int32_t N() const { return Long(8); }
    int32_t T() const { return Long(12); }
    int32_t L() const { return Long(16); }
    int32_t P() const { return Long(20); }
    int32_t H() const { return Long(24); }
    size_t Elements() const { return 1324; }
    size_t Steps() const { return 1324 + 16 * size_t(N() + L() + P() + H()) + 4 * size_t(9 * L() + 6 * T()); }
    size_t RecordSize() const { return 4 * size_t(14 * N() + 7 * L()); }
    float NodeQ(int k, int q, int n) const {
        return Single(Steps() + size_t(k) * RecordSize() + 4 * size_t((q - 1) * N() + n - 1));
    }
    float LinkQ(int k, int q, int l) const {
        return Single(Steps() + size_t(k) * RecordSize() + 4 * size_t(14 * N() + (q - 1) * L() + l - 1));
    }
    float Stat(int i) const { return Single(bytes.size() - 160 + 4 * size_t(i - 1)); }
    int32_t WarningFlag() const { return Long(bytes.size() - 8); }
    int32_t TrailerSignature() const { return Long(bytes.size() - 4); }
};

}  // namespace qorsim::test
