// The engine on a large synthetic street grid (12,544 junctions), over 48 hours with hourly
// steps, demand patterns, a storage tank and a pump: the time a whole period takes. Also the
// public BWSN2 network (12,523 junctions, 1,164 rules) over its full 48 hours, read once
// from the shared networks folder (skipped when absent), and its reading alone.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "engine/model_input.h"
#include "engine/simulation.h"
#include "engine/sparse.h"

namespace {

using namespace qorsim;

// side x side junctions on a 100 m grid; every row is joined, and of the cross links every
// `cross_every`-th is present (1: a full grid). Two reservoirs, a tank on a pump.
Network Grid(int side, int cross_every) {
    Network net;
    auto id = [side](int r, int c) { return r * side + c; };
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c) {
            Node n;
            n.name = "J";
            n.name += std::to_string(id(r, c));
            n.ground = 10 + 5 * std::sin(r * 0.05) + 3 * std::cos(c * 0.07);
            n.demands.push_back({0.8 + 0.4 * ((r * 7 + c * 3) % 5) / 4.0, 1 + (r + c) % 2, 0, 0, 0, 0});
            net.nodes.push_back(n);
        }
    net.junctions = int(net.nodes.size());
    auto tank = [&](const std::string& name, int type, double level) {
        Node n;
        n.name = name;
        n.ground = 0;
        Tank t;
        t.node = int(net.nodes.size());
        t.type = type;
        t.initial_level = level;
        if (type == 2) t.min_level = 40, t.max_level = 60, t.diameter = 30;
        net.nodes.push_back(n);
        net.tanks.push_back(t);
        return t.node;
    };
    const int r1 = tank("R1", 1, 60), r2 = tank("R2", 1, 58), t1 = tank("T1", 2, 50), r3 = tank("R3", 1, 20);
    int k = 0;
    auto pipe = [&](int a, int b, double d) {
        Link l;
        l.name = "P";
        l.name += std::to_string(k++);
        l.from = a, l.to = b, l.diameter = d, l.length = 100, l.roughness = 110;
        net.links.push_back(l);
    };
    for (int r = 0; r < side; ++r)
        for (int c = 0; c + 1 < side; ++c) pipe(id(r, c), id(r, c + 1), r % 10 == 0 ? 400 : 150);
    for (int r = 0; r + 1 < side; ++r)
        for (int c = 0; c < side; ++c)
            if (c % 10 == 0 || (r * side + c) % cross_every == 0)
                pipe(id(r, c), id(r + 1, c), c % 10 == 0 ? 400 : 150);
    pipe(r1, id(0, 0), 800);
    pipe(r2, id(side - 1, side - 1), 800);
    pipe(t1, id(side / 2, side / 2), 500);
    Link pump;
    pump.name = "PU1", pump.kind = LinkKind::kPump, pump.from = r3, pump.to = id(side - 1, 0), pump.curve = 1;
    net.links.push_back(pump);
    net.pump_curves.push_back({1, false, {{0, 2000, -0.00001, 0, 50}}});
    net.options.formula = Formula::kHazenWilliams;
    net.patterns.step_seconds = 3600;
    std::vector<double> p1, p2;
    for (int h = 0; h < 24; ++h) {
        p1.push_back(1 + 0.5 * std::sin(h * 3.14159 / 12));
        p2.push_back(1 - 0.3 * std::cos(h * 3.14159 / 12));
    }
    net.patterns.hour = {{1, p1}, {2, p2}};
    net.rules = {"LINK PU1 CLOSED AT TIME 6", "LINK PU1 OPEN AT TIME 20",
                 "LINK PU1 CLOSED IF NODE T1 ABOVE 58"};
    return net;
}

// The period of a network, timed: records are only counted.
void TimePeriod(benchmark::State& state, const Network& net, const EngineSettings& s) {
    for (auto _ : state) {
        Report rep;
        Simulation sim(net, s, &rep);
        if (!sim.Prepare()) {
            state.SkipWithError("prepare failed");
            break;
        }
        size_t records = 0;
        bool ok = sim.Run([&](int, int64_t, const std::vector<float>& r) {
            records += r.size();
            return true;
        });
        if (!ok) state.SkipWithError("run failed");
        state.counters["solves"] = sim.Solves();
        state.counters["trials"] = sim.Iterations();
        benchmark::DoNotOptimize(records);
    }
    state.counters["junctions"] = net.junctions;
    state.counters["links"] = double(net.links.size());
}

void RunPeriod(benchmark::State& state, int cross_every) {
    Network net = Grid(112, cross_every);
    EngineSettings s;
    s.calculate_hydraulics = true;
    s.stop = 48 * 3600;
    s.qacc = 0.001;
    s.hacc = 0.001;
    s.status = 0;
    TimePeriod(state, net, s);
}

void BM_EngineGridFull(benchmark::State& state) {
    RunPeriod(state, 1);
}
void BM_EngineGridStreets(benchmark::State& state) {
    RunPeriod(state, 6);
}
// The BWSN2 project as the program reads it; false when the shared folder is absent.
bool ReadBwsn2(ProjectInput* input, std::string* why) {
    const std::filesystem::path pro =
        std::filesystem::path(PELMO_NETWORKS_DIR) / "BWSN_Network_2" / "BWSN2.PRO";
    if (!std::filesystem::exists(pro)) {
        *why = "shared networks absent";
        return false;
    }
    Report rep;
    if (!ReadProject(pro.string(), input, &rep)) {
        *why = "BWSN2 could not be read";
        for (const auto& l : rep.Body()) *why += "\n" + l;
        return false;
    }
    return true;
}

void BM_EngineBwsn2Period(benchmark::State& state) {
    static ProjectInput input;
    static std::string why;
    static const bool read = ReadBwsn2(&input, &why);
    if (!read) {
        state.SkipWithError(why.c_str());
        return;
    }
    EngineSettings s = input.settings;
    s.status = 0;
    TimePeriod(state, input.net, s);
}

void BM_EngineBwsn2Read(benchmark::State& state) {
    for (auto _ : state) {
        ProjectInput input;
        std::string why;
        if (!ReadBwsn2(&input, &why)) {
            state.SkipWithError(why.c_str());
            break;
        }
        benchmark::DoNotOptimize(input.net.nodes.data());
    }
}

// The head equations of BWSN2 alone: one factorization and solve per iteration, on a
// diagonally dominant matrix of the network's junction pattern.
void BM_SparseBwsn2FactorSolve(benchmark::State& state) {
    ProjectInput input;
    std::string why;
    if (!ReadBwsn2(&input, &why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    const Network& net = input.net;
    std::vector<std::pair<int, int>> pairs;
    for (const Link& l : net.links)
        if (l.from < net.junctions && l.to < net.junctions && l.from != l.to) pairs.push_back({l.from, l.to});
    SparseLdl ldl;
    const std::vector<int> slots = ldl.Analyze(net.junctions, pairs);
    std::vector<double> diag(size_t(net.junctions), 1.0), off(size_t(ldl.Slots()), 0.0), b;
    for (size_t k = 0; k < pairs.size(); ++k) {
        off[size_t(slots[k])] -= 1.0;
        diag[size_t(pairs[k].first)] += 1.0;
        diag[size_t(pairs[k].second)] += 1.0;
    }
    for (auto _ : state) {
        if (!ldl.Factor(diag.data(), off.data())) state.SkipWithError("not positive definite");
        b.assign(size_t(net.junctions), 1.0);
        ldl.Solve(b.data());
        benchmark::DoNotOptimize(b.data());
    }
    state.counters["unknowns"] = net.junctions;
    state.counters["nnzL"] = double(ldl.FactorNonzeros());
}

BENCHMARK(BM_SparseBwsn2FactorSolve)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngineBwsn2Period)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EngineBwsn2Read)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_EngineGridFull)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_EngineGridStreets)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
