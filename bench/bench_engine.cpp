// The engine on a large synthetic street grid (12,544 junctions), over 48 hours with hourly
// steps, demand patterns, a storage tank and a pump: the time a whole period takes. Also the
// public BWSN2 network (12,523 junctions, 1,164 rules) over its full 48 hours, read once
// from the shared networks folder (skipped when absent), its reading alone, and the
// conversion of its model into the engine's network alone.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench_grid.h"
#include "engine/sparse.h"
#include "files/bas_file.h"
#include "files/pat_file.h"
#include "files/section_io.h"
#include "files/stf_file.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "platform/regional.h"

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

// BWSN2's model as the workbench's readers leave it (basic data with coordinates, patterns,
// controls), kept in the model globals.
bool ReadBwsn2Model(std::string* why) {
    const std::filesystem::path dir = std::filesystem::path(PELMO_NETWORKS_DIR) / "BWSN_Network_2";
    if (!std::filesystem::exists(dir / "BWSN2.BAS")) {
        *why = "shared networks absent";
        return false;
    }
    pelmo::ResetModelState();
    pelmo::ResetAppObject();
    pelmo::SetRegional(pelmo::RegionalSymbols{});
    pelmo::clsFiles& files = pelmo::AppObject().Files();
    files.SetPath(dir.string());
    files.BASfile = "BWSN2.BAS";
    files.XYfile = "BWSN2.XY";
    files.PATfile = "BWSN2.PAT";
    files.STFfile = "BWSN2.STF";
    std::vector<std::string> pat, stf;
    int32_t err = 0;
    if (pelmo::ReadBasFile(files.BASfile) != pelmo::kBasReadOk ||
        !pelmo::ReadSectionLines((dir / files.PATfile).string(), pat, &err) || !pelmo::CountPatterns(pat) ||
        !pelmo::ReadPatFile(pat) || !pelmo::ReadSectionLines((dir / files.STFfile).string(), stf, &err) ||
        !pelmo::ReadStfFile(stf)) {
        *why = "BWSN2 could not be read";
        return false;
    }
    return true;
}

// The engine's own part of reading a project: the network built from the model.
void BM_EngineBwsn2Convert(benchmark::State& state) {
    std::string why;
    if (!ReadBwsn2Model(&why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    for (auto _ : state) {
        Network net;
        ModelInputIssues issues;
        if (!NetworkFromModel(&net, &issues)) {
            state.SkipWithError("BWSN2's model has errors");
            break;
        }
        benchmark::DoNotOptimize(net.nodes.data());
    }
    pelmo::ResetModelState();
}

// The head equations alone: one factorization and solve per iteration, on a diagonally
// dominant matrix of the network's junction pattern. Argument 1 makes the factor row by row
// whatever the network (no update places kept), to set beside the way Analyze chooses.
void TimeFactorSolve(benchmark::State& state, const Network& net) {
    std::vector<std::pair<int, int>> pairs;
    for (const Link& l : net.links)
        if (l.from < net.junctions && l.to < net.junctions && l.from != l.to) pairs.push_back({l.from, l.to});
    SparseLdl ldl;
    const std::vector<int> slots =
        ldl.Analyze(net.junctions, pairs, state.range(0) == 1 ? 0 : SparseLdl::kPlacesPerEntry);
    std::vector<double> diag(size_t(net.junctions), 1.0), off(size_t(ldl.Slots()), 0.0), b;
    for (size_t k = 0; k < pairs.size(); ++k) {
        off[size_t(slots[k])] -= 1.0;
        diag[size_t(pairs[k].first)] += 1.0;
        diag[size_t(pairs[k].second)] += 1.0;
    }
    // As the solver does: the values into the factor's own storage, the factor made with the
    // forward half of the right side, then the backward half.
    const std::vector<double> ones(size_t(net.junctions), 1.0);
    std::vector<double> y(size_t(net.junctions));
    for (auto _ : state) {
        for (size_t s = 0; s < off.size(); ++s) ldl.OffValues()[ldl.OffPosition(int(s))] = off[s];
        if (!ldl.FactorOffValues(diag.data(), ones.data(), y.data()))
            state.SkipWithError("not positive definite");
        b.assign(size_t(net.junctions), 0.0);
        ldl.Backward(y.data(), b.data());
        benchmark::DoNotOptimize(b.data());
    }
    state.counters["unknowns"] = net.junctions;
    state.counters["nnzL"] = double(ldl.FactorNonzeros());
    state.counters["aux"] = double(ldl.AuxiliaryEntries());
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

BENCHMARK(BM_SparseBwsn2FactorSolve)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SparseGridFactorSolve)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngineBwsn2Period)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EngineBwsn2Read)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_EngineBwsn2Convert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineGridFull)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_EngineGridStreets)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
