// File > Save with nothing changed on the city networks: benchmark25k (about 25,000 nodes) and
// the benchmarks' street grid of 200 x 200 junctions, each opened from a writable copy and
// saved again and again. Besides the time, the memory the save takes above what the open
// project holds (counter save_peak_MiB: the peak resident memory while saving, less the
// resident memory before). For the instructions of one save, run it under
//   valgrind --tool=callgrind --toggle-collect='pelmo::SaveProject()'
// with --benchmark_filter=Grid (or Benchmark25k): a save takes one iteration.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_grid.h"
#include "bench_network.h"
#include "bench_program.h"
#include "files/project.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "platform/recording_ui.h"
#include "support/open_project.h"

namespace pelmo {
namespace {

namespace fs = std::filesystem;

// The resident memory of this process (kB): now, or its peak since the last ResetPeak.
long StatusKb(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::string(key).size());
    return 0;
}
void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

void SaveUnchanged(benchmark::State& state, const fs::path& dir, const std::string& project) {
    RecordingUi quiet;
    InstallUi(&quiet);
    ResetModelState();
    ResetAppObject();
    if (!OpenProjectFile((dir / project).string())) {
        state.SkipWithError(("open failed: " + quiet.AllPrompts()).c_str());
        InstallUi(nullptr);
        return;
    }
    double extraKb = 0;
    for (auto _ : state) {
        ResetPeak();
        const long before = StatusKb("VmRSS:");
        if (!SaveProject()) {
            state.SkipWithError(("save failed: " + quiet.AllPrompts()).c_str());
            break;
        }
        extraKb = std::max(extraKb, double(StatusKb("VmHWM:") - before));
    }
    state.counters["nodes"] = NodeCount;
    state.counters["save_peak_MiB"] = extraKb / 1024.0;
    InstallUi(nullptr);
    fs::remove_all(dir);
}

void BM_SaveBenchmark25k(benchmark::State& state) {
    const fs::path from = bench::NetworksDir() / "benchmark25k";
    if (!fs::exists(from / "BENCHRS.PRO")) {
        state.SkipWithError("shared networks not found");
        return;
    }
    SaveUnchanged(state, qorsim::bench::CopyToTemporaryFolder(from), "BENCHRS.PRO");
}
BENCHMARK(BM_SaveBenchmark25k)->Unit(benchmark::kMillisecond);

void BM_SaveGrid(benchmark::State& state) {
    const fs::path dir = qorsim::bench::CopyToTemporaryFolder({});
    if (dir.empty() || !qorsim::WriteGridProject(dir, 200)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    SaveUnchanged(state, dir, "GRID.PRO");
}
BENCHMARK(BM_SaveGrid)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelmo
