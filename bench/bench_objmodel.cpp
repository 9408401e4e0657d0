// Building the object model and determining the supply sections must stay linear in the
// size of the network. The networks are synthetic grids with every tenth pipe closable,
// from a few thousand elements to beyond the size of the largest public network we keep,
// and that network itself (BWSN2: about 12,500 junctions and 14,800 pipes, read with the
// project's readers; skipped when the shared networks are not there).
//
// Counted with callgrind, both steps are linear: from the 100 to the 200 to the 300 grid
// (4x, then 2.25x the elements) BuildModel took 142M, 575M, 1306M instructions (408M on the
// 200 grid since it joins links to nodes by number, not by name) and DetermineSections
// 170M, 689M, 1563M. Wall-clock times grow faster on the larger grids
// once the model no longer fits the caches, and a single cold iteration also pays for
// fresh memory from the system; each benchmark therefore runs one untimed warm-up first.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "files/project.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "model/network_edit.h"
#include "model/object_model.h"
#include "model/sections.h"
#include "platform/recording_ui.h"
#include "support/open_project.h"

namespace pelmo {
namespace {

// A side x side grid of junctions, joined to the right and downwards; every tenth pipe is
// closable (the grid stays one section, but every closable pipe becomes a connection).
void MakeGrid(int32_t side) {
    ResetModelState();
    const int32_t n = side * side;
    NodeCount = JunctionCount = n;
    ResizeNodeArrays(n);
    for (int32_t i = 1; i <= n; ++i) {
        NodeNames(i) = "J" + std::to_string(i);
        NodeX(i) = (i - 1) % side;
        NodeY(i) = (i - 1) / side;
    }
    int32_t links = 0;
    ResizeLinkArrays(2 * n);
    auto join = [&](int32_t a, int32_t b) {
        ++links;
        LinkNames(links) = "P" + std::to_string(links);
        LinkKinds(links) = links % 10 == 0 ? kLinkClosablePipe : kLinkPipe;
        LinkNode1(links) = a;
        LinkNode2(links) = b;
    };
    for (int32_t r = 0; r < side; ++r)
        for (int32_t c = 0; c < side; ++c) {
            int32_t i = r * side + c + 1;
            if (c + 1 < side) join(i, i + 1);
            if (r + 1 < side) join(i, i + side);
        }
    LinkCount = links;
}

void BM_BuildModel(benchmark::State& state) {
    RecordingUi quiet;
    InstallUi(&quiet);
    MakeGrid(int32_t(state.range(0)));
    BuildModel();  // warm-up
    for (auto _ : state) {
        state.PauseTiming();
        Model.reset();  // releasing the previous model is not part of the build
        state.ResumeTiming();
        BuildModel();
        benchmark::DoNotOptimize(Model->Links().Count());
    }
    state.SetComplexityN(NodeCount + LinkCount);
    Model.reset();
    InstallUi(nullptr);
}
BENCHMARK(BM_BuildModel)
    ->Arg(50)
    ->Arg(100)
    ->Arg(200)
    ->Arg(300)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

void BM_DetermineSections(benchmark::State& state) {
    RecordingUi quiet;
    InstallUi(&quiet);
    MakeGrid(int32_t(state.range(0)));
    BuildModel();
    DetermineSections();  // warm-up
    for (auto _ : state) {
        DetermineSections();
        benchmark::DoNotOptimize(Model->Sections().Count());
    }
    state.SetComplexityN(NodeCount + LinkCount);
    state.counters["sections"] = Model->Sections().Count();
    Model.reset();
    InstallUi(nullptr);
}
BENCHMARK(BM_DetermineSections)
    ->Arg(50)
    ->Arg(100)
    ->Arg(200)
    ->Arg(300)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

const std::string kLargest = std::string(PELMO_NETWORKS_DIR) + "/BWSN_Network_2/BWSN2.PRO";

// Opens BWSN2 with the project's own open operation; with closableEvery > 0 every so many
// ordinary pipe becomes closable, which cuts the real network into many sections. False
// (the benchmark skipped) when the network is absent or does not open cleanly.
bool OpenLargest(benchmark::State& state, RecordingUi& ui, int32_t closableEvery) {
    if (!std::filesystem::exists(kLargest)) {
        state.SkipWithError("shared networks not found");
        return false;
    }
    ResetModelState();
    ResetAppObject();
    if (!OpenProjectFile(kLargest) || !ui.messages.empty()) {
        state.SkipWithError(("open failed: " + ui.AllPrompts()).c_str());
        return false;
    }
    for (int32_t l = 1, pipes = 0; closableEvery > 0 && l <= LinkCount; ++l)
        if (LinkKinds(l) == kLinkPipe && ++pipes % closableEvery == 0) LinkKinds(l) = kLinkClosablePipe;
    return true;
}

// Argument: every how many pipes one is made closable (0: the network as read).
void BM_BuildModelLargest(benchmark::State& state) {
    RecordingUi quiet;
    InstallUi(&quiet);
    if (OpenLargest(state, quiet, int32_t(state.range(0)))) {
        BuildModel();  // warm-up
        for (auto _ : state) {
            state.PauseTiming();
            Model.reset();
            state.ResumeTiming();
            BuildModel();
            benchmark::DoNotOptimize(Model->Links().Count());
        }
        state.counters["nodes"] = NodeCount;
        state.counters["links"] = LinkCount;
    }
    Model.reset();
    InstallUi(nullptr);
}
BENCHMARK(BM_BuildModelLargest)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_DetermineSectionsLargest(benchmark::State& state) {
    RecordingUi quiet;
    InstallUi(&quiet);
    if (OpenLargest(state, quiet, int32_t(state.range(0)))) {
        BuildModel();
        DetermineSections();  // warm-up
        for (auto _ : state) {
            DetermineSections();
            benchmark::DoNotOptimize(Model->Sections().Count());
        }
        state.counters["sections"] = Model->Sections().Count();
        state.counters["connections"] = Model->Connections().Count();
        if (!quiet.messages.empty()) state.SkipWithError(("sections failed: " + quiet.AllPrompts()).c_str());
    }
    Model.reset();
    InstallUi(nullptr);
}
BENCHMARK(BM_DetermineSectionsLargest)->Arg(0)->Arg(10)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelmo
