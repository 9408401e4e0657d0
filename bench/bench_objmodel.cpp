// Building the object model and determining the supply sections must stay linear in the
// size of the network. The networks are synthetic grids with every tenth pipe closable,
// from a few thousand elements to beyond the size of the largest public network we keep
// (about 12,500 junctions).
#include <benchmark/benchmark.h>

#include <string>

#include "calc/sections.h"
#include "model/model_state.h"
#include "model/network_edit.h"
#include "model/object_model.h"
#include "platform/recording_ui.h"

namespace pelmo {
namespace {

// A side x side grid of junctions, joined to the right and downwards; every tenth pipe is
// closable, which cuts the grid into many sections.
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

}  // namespace
}  // namespace pelmo
