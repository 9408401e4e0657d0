// The engine on a large synthetic street grid (12,544 junctions), over 48 hours with hourly
// steps, demand patterns, a storage tank and a pump: the time a whole period takes. Also the
// public BWSN2 network (12,523 junctions, 1,164 rules) over its full 48 hours, read once
// from the shared networks folder (skipped when absent), and its reading alone.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_grid.h"
#include "engine/sparse.h"

namespace {

using namespace qorsim;

void RunPeriod(benchmark::State& state, int cross_every) {
    TimePeriod(state, BenchGrid(112, cross_every), BenchGridSettings());
}

void BM_EngineGridFull(benchmark::State& state) {
    RunPeriod(state, 1);
}
void BM_EngineGridStreets(benchmark::State& state) {
    RunPeriod(state, 6);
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

// The head equations alone: one factorization and solve per iteration, on a diagonally
// dominant matrix of the network's junction pattern.
void TimeFactorSolve(benchmark::State& state, const Network& net) {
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

void BM_SparseBwsn2FactorSolve(benchmark::State& state) {
    ProjectInput input;
    std::string why;
    if (!ReadBwsn2(&input, &why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    TimeFactorSolve(state, input.net);
}

void BM_SparseGridFactorSolve(benchmark::State& state) {
    TimeFactorSolve(state, BenchGrid(112, 1));
}

BENCHMARK(BM_SparseBwsn2FactorSolve)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SparseGridFactorSolve)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngineBwsn2Period)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EngineBwsn2Read)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_EngineGridFull)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_EngineGridStreets)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
