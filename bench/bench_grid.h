#pragma once
// What the engine's benchmarks share: a large synthetic street grid, the public BWSN2
// project as the program reads it, and the timed run of a whole period.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/model_input.h"
#include "engine/network.h"
#include "engine/settings.h"
#include "engine/simulation.h"

namespace qorsim {

// side x side junctions on a 100 m grid: every row joined, of the cross links every
// `cross_every`-th present (1: a full grid); two reservoirs, a tank on a pump, demands on
// two hour patterns, a pump switched by time and by the tank's level.
inline Network BenchGrid(int side, int cross_every) {
    Network net;
    auto id = [side](int r, int c) { return r * side + c; };
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c) {
            Node n;
            n.name = "J" + std::to_string(id(r, c));
            n.ground = 10 + 5 * std::sin(r * 0.05) + 3 * std::cos(c * 0.07);
            n.demands.push_back({0.8 + 0.4 * ((r * 7 + c * 3) % 5) / 4.0, 1 + (r + c) % 2, 0, 0, 0, 0});
            net.nodes.push_back(n);
        }
    net.junctions = int(net.nodes.size());
    auto tank = [&](const std::string& name, int type, double level) {
        Node n;
        n.name = name;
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
        l.name = "P" + std::to_string(k++);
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

// The grid's run: 48 hours in hourly steps, accuracies of 0.001, no progress lines.
inline EngineSettings BenchGridSettings() {
    EngineSettings s;
    s.calculate_hydraulics = true;
    s.stop = 48 * 3600;
    s.qacc = 0.001;
    s.hacc = 0.001;
    s.status = 0;
    return s;
}

// The BWSN2 project as the program reads it; false (with the reason) when the shared
// networks folder is absent or the project cannot be read.
inline bool ReadBwsn2(ProjectInput* input, std::string* why) {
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

// The period of a network, timed: records are only counted.
inline void TimePeriod(benchmark::State& state, const Network& net, const EngineSettings& s) {
    for (auto _ : state) {
        Report rep;
        Simulation sim(net, s, &rep);
        if (!sim.Prepare()) {
            state.SkipWithError("prepare failed");
            return;
        }
        size_t records = 0;
        const bool ok = sim.Run([&](int, int64_t, const std::vector<float>& r) {
            records += r.size();
            return true;
        });
        if (!ok) state.SkipWithError("run failed");
        state.counters["solves"] = sim.Solves();
        state.counters["trials"] = sim.Iterations();
        if (const QualityModel* q = sim.WaterQuality()) {
            state.counters["segments"] = double(q->Segments());
            if (net.quality.kind == 1) state.counters["balance_error"] = q->Balance().RelativeError();
        }
        benchmark::DoNotOptimize(records);
    }
    state.counters["junctions"] = net.junctions;
    state.counters["links"] = double(net.links.size());
}

}  // namespace qorsim
