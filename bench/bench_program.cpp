// The qorsim program on copies of the shared networks, as a user runs it: CPU time of the
// whole process and its peak memory (counters cpu_s and peak_MB), the figures to set beside
// another engine's on the same machine. Besides the networks as they come, two long runs at
// short steps: Net3 and ky9 over a week at five minutes, results every five minutes.
#include "bench_program.h"

#include <benchmark/benchmark.h>

#include "bench_network.h"

namespace {

using namespace qorsim::bench;

struct Case {
    const char* folder;
    const char* project;
    bool week_at_five_minutes;
};

const Case kCases[] = {
    {"Net1", "NET1.PRO", false},
    {"BWSN_Network_2", "BWSN2.PRO", false},
    {"PacificCity", "PACIFICCITY.PRO", false},
    {"Net3", "NET3.PRO", true},
    {"ky9", "KY9.PRO", true},
};

void BM_Program(benchmark::State& state) {
    const Case& c = kCases[state.range(0)];
    const std::string key = std::string(c.folder) + (c.week_at_five_minutes ? " 168 h at 5 min" : "");
    state.SetLabel(key);
    const fs::path from = pelmo::bench::NetworksDir() / c.folder, program = EngineProgram();
    if (!fs::exists(from / c.project) || !fs::exists(program)) {
        state.SkipWithError(fs::exists(program) ? "the network is not available"
                                                : "qorsim is not built beside the benchmark");
        return;
    }
    const fs::path dir = CopyToTemporaryFolder(from);
    if (dir.empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    if (c.week_at_five_minutes) {
        const fs::path ini = dir / "QORSIM.INI";
        SetIniLine(ini, "STOP", "    168 HOURS");
        SetIniLine(ini, "TIMESTEP", " 5 MIN");
        SetIniLine(ini, "REPORT TIMESTEP", " 5 MIN");
    }
    TimeProgramRuns(state, program, dir / c.project, key);
    fs::remove_all(dir);
}
BENCHMARK(BM_Program)->DenseRange(0, int(std::size(kCases)) - 1)->Apply(ProgramRunSettings);

}  // namespace
