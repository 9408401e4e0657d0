// What water quality adds to a period's run: the hydraulics alone, then with a chemical
// (bulk and wall decay, a source on a pattern), the water age and a trace, on the
// 12,544-junction synthetic grid over 48 hours and on BWSN2 (about 12,500 junctions) when
// the shared networks are present. Quality step 5 minutes, at most 100 segments a pipe.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench_grid.h"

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

void BM_GridQuality(benchmark::State& state) {
    static const Network grid = BenchGrid(112, 1);
    TimePeriod(state, WithQuality(grid, int(state.range(0))), GridSettings());
}
BENCHMARK(BM_GridQuality)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(1);

// BWSN2 read once through the engine's own project reader; nullptr when absent.
const ProjectInput* Bwsn2() {
    static std::unique_ptr<ProjectInput> input = [] {
        auto in = std::make_unique<ProjectInput>();
        std::string why;
        if (!ReadBwsn2(in.get(), &why)) in.reset();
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
    TimePeriod(state, WithQuality(in->net, int(state.range(0))), s);
}
BENCHMARK(BM_Bwsn2Quality)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
