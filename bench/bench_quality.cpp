// What water quality adds to a period's run: the hydraulics alone, then with a chemical
// (bulk and wall decay, a source on a pattern), the water age and a trace, on the
// 12,544-junction synthetic grid over 48 hours and on BWSN2 (about 12,500 junctions) when
// the shared networks are present. Quality step 5 minutes, at most 100 segments a pipe.
// BM_Bwsn2QualityProgram runs the qorsim program itself on a copy of BWSN2 with a
// water-quality file, as a user does, and gives the process's CPU time (user and system)
// and peak private memory (bench_program.h).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "bench_grid.h"
#include "bench_program.h"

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

namespace fs = std::filesystem;

// The water-quality file of analysis `kind` for BWSN2, whose first two reservoirs are the
// sources: the chemical as in WithQuality; age; a trace from the first reservoir.
std::string Bwsn2Wqi(const Network& net, int kind) {
    const std::string r1 = net.nodes[size_t(net.junctions)].name,
                      r2 = net.nodes[size_t(net.junctions) + 1].name;
    if (kind == 2) return "[QOPTIONS]\r\nAGE\r\n\r\n[END]\r\n";
    if (kind == 3) return "[QOPTIONS]\r\nTRACE " + r1 + "\r\n\r\n[END]\r\n";
    return "[QOPTIONS]\r\nCHLORINE\r\n\r\n[QUALITY]\r\n" + r1 + " 0.5\r\n" + r2 +
           " 0.5\r\n\r\n[REACTIONS]\r\nDIFFUSITY 1.21E-09\r\nGLOBAL BULK -0.5\r\nGLOBAL WALL -0.1\r\n\r\n"
           "[SOURCES]\r\n" +
           r1 + " 1.0 1\r\n" + r2 + " 0.8\r\n\r\n[QPATTERNS]\r\n1 1.0 0.8 1.2 1.0\r\n\r\n[END]\r\n";
}

void BM_Bwsn2QualityProgram(benchmark::State& state) {
    const ProjectInput* in = Bwsn2();
    const fs::path from = fs::path(PELMO_NETWORKS_DIR) / "BWSN_Network_2";
    const fs::path program = bench::EngineProgram();
    if (!in || !fs::exists(program)) {
        state.SkipWithError(in ? "qorsim is not built beside the benchmark" : "BWSN2 is not available");
        return;
    }
    const int kind = int(state.range(0));
    const fs::path dir = bench::CopyToTemporaryFolder(from);
    if (dir.empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    if (kind > 0) {  // the project's fifth line names the water-quality file
        bench::SetFileLine(dir / "BWSN2.PRO", 5, "BWSN2.WQI");
        std::ofstream(dir / "BWSN2.WQI", std::ios::binary) << Bwsn2Wqi(in->net, kind);
    }
    const std::string project = (dir / "BWSN2.PRO").string();
    // The chemical is not bench_program's (a source of 1 mg/l at each reservoir and bulk
    // decay alone): its figures go by another name.
    static const char* const kKinds[] = {"", " chemical, wall and pattern", " age", " trace"};
    const std::string key = std::string("BWSN_Network_2") + kKinds[kind];
    state.SetLabel(key);
    bench::TimeProgramRuns(state, program, project, key);
    fs::remove_all(dir);
}
BENCHMARK(BM_Bwsn2QualityProgram)->DenseRange(0, 3)->Apply(bench::ProgramRunSettings);

}  // namespace
