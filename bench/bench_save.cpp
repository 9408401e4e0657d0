// File > Save with nothing changed on the city networks: benchmark25k (about 25,000 nodes) and
// the benchmarks' street grid of 200 x 200 junctions, each opened from a writable copy and
// saved again and again. Besides the time, the memory the save takes above what the open
// project holds (counter save_peak_MiB: the peak resident memory while saving, less the
// resident memory before). For the instructions of one save, run it under
//   valgrind --tool=callgrind --toggle-collect='pelmo::SaveProject()'
// with --benchmark_filter=Grid (or Benchmark25k): a save takes one iteration.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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

// The file with `count` comment lines a hand added, spread evenly after its data lines (none
// after a head, a blank or the end mark). False when it cannot be read or written.
bool AddHandComments(const fs::path& file, int count) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    in.close();
    auto data = [](const std::string& l) { return !l.empty() && l[0] != '[' && l[0] != ';'; };
    const auto dataLines = std::count_if(lines.begin(), lines.end(), data);
    if (count <= 0 || dataLines == 0) return true;
    std::string out;
    long seen = 0, added = 0;
    for (const std::string& l : lines) {
        out += l + "\r\n";
        if (!data(l)) continue;
        // The comment after data line k when k * count / dataLines steps past a whole number.
        const long before = seen * count / dataLines, after = (seen + 1) * count / dataLines;
        ++seen;
        if (after > before && added < count) out += "; note " + std::to_string(++added) + " on " + l.substr(0, l.find(' ')) + "\r\n";
    }
    std::ofstream(file, std::ios::binary | std::ios::trunc) << out;
    return true;
}

// The grid with comment lines a hand added to its basic data (first argument) and its
// coordinates (second): every save puts them back after their elements' lines.
void BM_SaveGridComments(benchmark::State& state) {
    const fs::path dir = qorsim::bench::CopyToTemporaryFolder({});
    if (dir.empty() || !qorsim::WriteGridProject(dir, 200) ||
        !AddHandComments(dir / "GRID.BAS", int(state.range(0))) || !AddHandComments(dir / "GRID.XY", int(state.range(1)))) {
        state.SkipWithError("no temporary folder");
        return;
    }
    SaveUnchanged(state, dir, "GRID.PRO");
}
BENCHMARK(BM_SaveGridComments)->Args({5980, 2000})->Args({23920, 8000})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelmo
