// The network data overview on BWSN2 (about 14,800 pipes): loading the pipes into a record
// set, a filter of two clauses, an adjustment of every shown row, and the write-back of every
// pipe changed. Each should stay well under 100 ms. Skipped when the shared networks are not
// there.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "files/project.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "platform/recording_ui.h"
#include "bench_network.h"
#include "tables/data_overview.h"

namespace pelmo {
namespace {

// Times the data overview's own load, filter, adjust and store functions on a project that the
// benchmarks share, opened by whichever of them runs first. Network() has to succeed before
// LoadPipes() is called, as the load takes no project and works on what is open. The load
// benchmark builds a record set in every iteration; the other three build one before the timed
// loop and use it again throughout.
const std::string kProject = bench::SharedNetwork("BWSN_Network_2/BWSN2.PRO");

// The static has three states: -1 not tried, 0 failed, 1 open. It is set to 0 before the attempt,
// so a failed open is remembered and later benchmarks skip without trying again.
bool Network() {
    static int opened = -1;
    if (opened >= 0) return opened == 1;
    opened = 0;
    if (!bench::OpenQuietly(kProject)) return false;
    opened = 1;
    return true;
}

DataRecords LoadPipes() {
    clsRsInMem builder;
    return LoadNetworkRecordset(kDataPipes, builder);
}

void BM_LoadPipes(benchmark::State& state) {
    if (!Network()) return state.SkipWithError("BWSN2 is not in the shared networks");
    for (auto _ : state) benchmark::DoNotOptimize(LoadPipes().records->RecordCount());
    state.counters["pipes"] = double(LoadPipes().records->RecordCount());
}

void BM_FilterPipes(benchmark::State& state) {
    if (!Network()) return state.SkipWithError("BWSN2 is not in the shared networks");
    DataRecords d = LoadPipes();
    const std::string criteria = JoinFilterClause(BuildFilterClause(kDataPipes, kPipeDiameter, ">", "100").clause,
                                                  BuildFilterClause(kDataPipes, kPipeName, "=", "*1*").clause);
    for (auto _ : state) {
        d.records->SetFilter(criteria);
        benchmark::DoNotOptimize(d.records->RecordCount());
        // Resetting the filter is inside the timed loop, so its cost counts together with that of
        // setting it.
        d.records->SetFilter("");
    }
    // Set once more because each iteration ends by replacing the filter; the counter needs the
    // rows that match.
    d.records->SetFilter(criteria);
    state.counters["shown"] = double(d.records->RecordCount());
}

void BM_AdjustEveryPipe(benchmark::State& state) {
    if (!Network()) return state.SkipWithError("BWSN2 is not in the shared networks");
    DataRecords d = LoadPipes();
    d.records->SetFilter("lengte > 0");
    bool up = true;
    for (auto _ : state) {
        // Multiplying and dividing take turns, so a roughness of 110 goes to 220 and back to 110.
        // With "*" alone it would double in every iteration.
        benchmark::DoNotOptimize(ApplyGlobalAdjustment(d, kPipeRoughness, up ? "*" : "/", "2").changed);
        up = !up;
    }
}

void BM_WriteBackEveryPipe(benchmark::State& state) {
    if (!Network()) return state.SkipWithError("BWSN2 is not in the shared networks");
    DataRecords d = LoadPipes();
    bool up = true;
    for (auto _ : state) {
        // The lengths are changed with the clock stopped, so only the store is measured. Adding 1
        // and then taking it off gives each store fresh changes without letting the lengths drift.
        state.PauseTiming();
        ApplyGlobalAdjustment(d, kPipeLength, up ? "+" : "-", "1");
        up = !up;
        state.ResumeTiming();
        benchmark::DoNotOptimize(StoreNetworkRecordset({&d}).written);
    }
}

BENCHMARK(BM_LoadPipes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterPipes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdjustEveryPipe)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteBackEveryPipe)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelmo
