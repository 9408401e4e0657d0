// The qorsim program on copies of the shared networks, as a user runs it: CPU time of the
// whole process and its peak private memory (counters cpu_s and peak_MB), the figures to set beside
// another engine's on the same machine (reference_figures.tsv holds the reference engine's
// instructions). Besides the networks as they come (L-TOWN's own run
// is a week at five minutes, every quantity reported every five minutes), two long runs at
// short steps: Net3 and ky9 over a week at five minutes, results every five minutes; BWSN2
// with a chemical (1 mg/l from both reservoirs, a bulk decay of 0.5 a day, quality step five
// minutes) over its own 48 hours; and the benchmarks' street grid at 200 x 200 junctions,
// 48 hours, whose factor is far wider than any shared network's.
#include "bench_program.h"

#include <benchmark/benchmark.h>

#include "bench_grid.h"
#include "bench_network.h"

namespace {

using namespace qorsim::bench;

struct Case {
    const char* folder;  // of the shared networks; for a grid, its label
    const char* project;
    bool week_at_five_minutes;
    int grid_side;    // a grid of this side made in the temporary folder, not a shared network
    const char* bas;  // a chemical run (MakeChemicalRun) with this basic data, else null
};

const Case kCases[] = {
    {"Net1", "NET1.PRO", false, 0, nullptr},
    {"BWSN_Network_2", "BWSN2.PRO", false, 0, nullptr},
    {"PacificCity", "PACIFICCITY.PRO", false, 0, nullptr},
    {"L-TOWN", "LTOWN.PRO", false, 0, nullptr},
    {"Net6", "NET6.PRO", false, 0, nullptr},
    {"benchmark25k", "BENCHRS.PRO", false, 0, nullptr},
    {"Net3", "NET3.PRO", true, 0, nullptr},
    {"ky9", "KY9.PRO", true, 0, nullptr},
    {"grid 200 x 200", "GRID.PRO", false, 200, nullptr},
    {"BWSN_Network_2", "BWSN2.PRO", false, 0, "BWSN2.BAS"},
};

void BM_Program(benchmark::State& state) {
    const Case& c = kCases[state.range(0)];
    const std::string key = std::string(c.folder) + (c.week_at_five_minutes ? " 168 h at 5 min" : "") +
                            (c.bas ? " chemical" : "");
    state.SetLabel(key);
    const fs::path from = pelmo::bench::NetworksDir() / c.folder, program = EngineProgram();
    if ((c.grid_side == 0 && !fs::exists(from / c.project)) || !fs::exists(program)) {
        state.SkipWithError(fs::exists(program) ? "the network is not available"
                                                : "qorsim is not built beside the benchmark");
        return;
    }
    const fs::path dir = c.grid_side > 0 ? CopyToTemporaryFolder({}) : CopyToTemporaryFolder(from);
    if (dir.empty() || (c.grid_side > 0 && !qorsim::WriteGridProject(dir, c.grid_side))) {
        state.SkipWithError("no temporary folder");
        return;
    }
    if (c.bas && !MakeChemicalRun(dir, c.project, c.bas)) {
        state.SkipWithError("the water quality could not be added");
        fs::remove_all(dir);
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
