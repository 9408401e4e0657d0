// What water quality adds to a period's run: the hydraulics alone, then with a chemical
// (bulk and wall decay, a source on a pattern), the water age and a trace, on the
// 12,544-junction synthetic grid over 48 hours and on BWSN2 (about 12,500 junctions) when
// the shared networks are present. Quality step 5 minutes, at most 100 segments a pipe.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench_grid.h"
#include "engine/model_input.h"
#include "engine/simulation.h"
#include "platform/fs.h"

namespace {

using namespace qorsim;

EngineSettings GridSettings() {
    EngineSettings s = BenchGridSettings();
    s.quality_step = 300;
    s.segments = 100;
    return s;
}

// kind 0 none, 1 chemical, 2 age, 3 trace from the first reservoir.
Network WithQuality(Network net, int kind) {
    Quality& q = net.quality;
    q.kind = kind;
    const int first_tank = net.junctions;
    if (kind == 1) {
        q.chemical = "CHLORINE";
        q.global_bulk = -0.5;
        q.global_wall = -0.1;
        for (Link& l : net.links) l.bulk = q.global_bulk, l.wall = q.global_wall;
        q.patterns = {{1, {1.0, 0.8, 1.2, 1.0}}};
        for (int n = first_tank; n < int(net.nodes.size()); ++n) q.sources.push_back({n, 1.0, 1});
    }
    if (kind == 3) q.trace_node = first_tank;
    return net;
}

void RunPeriod(benchmark::State& state, const Network& net, const EngineSettings& s) {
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
        if (const QualityModel* q = sim.WaterQuality()) {
            state.counters["segments"] = double(q->Segments());
            if (net.quality.kind == 1) state.counters["balance_error"] = q->Balance().RelativeError();
        }
        benchmark::DoNotOptimize(records);
    }
    state.counters["junctions"] = net.junctions;
    state.counters["links"] = double(net.links.size());
}

void BM_GridQuality(benchmark::State& state) {
    static const Network grid = BenchGrid(112, 1);
    RunPeriod(state, WithQuality(grid, int(state.range(0))), GridSettings());
}
BENCHMARK(BM_GridQuality)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(1);

// BWSN2 read through the engine's own project reader, as the program reads it.
const qorsim::ProjectInput* Bwsn2() {
    static std::unique_ptr<ProjectInput> input = [] {
        const std::string path = pelmo::JoinPath(PELMO_NETWORKS_DIR, "BWSN_Network_2/BWSN2.PRO");
        auto in = std::make_unique<ProjectInput>();
        Report rep;
        if (!pelmo::FileExists(path) || !ReadProject(path, in.get(), &rep)) in.reset();
        return in;
    }();
    return input.get();
}

void BM_Bwsn2Quality(benchmark::State& state) {
    const ProjectInput* in = Bwsn2();
    if (!in) {
        state.SkipWithError("BWSN2 is not available");
        return;
    }
    EngineSettings s = in->settings;
    s.status = 0;
    s.hbi_save.clear();
    RunPeriod(state, WithQuality(in->net, int(state.range(0))), s);
}
BENCHMARK(BM_Bwsn2Quality)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
