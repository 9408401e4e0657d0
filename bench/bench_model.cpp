// The network model on large synthetic networks: building the name indexes, looking names
// up, and growing the element arrays must stay n log n / linear.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "model/model_state.h"
#include "model/name_index.h"
#include "model/network_edit.h"
#include "platform/recording_ui.h"

namespace pelmo {
namespace {

// n junctions and n pipes with shuffled names, filled directly as a reader does.
void MakeNetwork(int32_t n) {
    ResetModelState();
    std::mt19937 random(1);
    NodeCount = JunctionCount = n;
    ResizeNodeArrays(n);
    NodeDemands.ReDimPreserve(5, n);
    for (int32_t i = 1; i <= n; ++i)
        NodeNames(i) = "J" + std::to_string(random() % 10000000) + "_" + std::to_string(i);
    LinkCount = n;
    ResizeLinkArrays(n);
    for (int32_t i = 1; i <= n; ++i) {
        LinkNames(i) = "p" + std::to_string(random() % 10000000) + "_" + std::to_string(i);
        LinkKinds(i) = kLinkPipe;
    }
}

// n junctions and n pipes named as converted networks name them: numbered in turn.
void MakeNumberedNetwork(int32_t n) {
    MakeNetwork(n);
    for (int32_t i = 1; i <= n; ++i) {
        NodeNames(i) = "JUNCTION-" + std::to_string(i - 1);
        LinkNames(i) = "LINK-" + std::to_string(i - 1);
    }
}

void DropIndexes() {
    for (auto* a : {&NodeIndexNames, &LinkIndexNames}) a->ReDim(1, 0);
    for (auto* a : {&NodeIndexNumbers, &LinkIndexNumbers}) a->ReDim(1, 0);
    NodeIndexCount = LinkIndexCount = 0;
}

// Building both indexes over names they have not seen (the rebuild over the same names is
// BM_BuildNodeAndLinkIndex): shuffled names (range 1 = 0) or names numbered in turn (1).
void BM_BuildNodeAndLinkIndexAfresh(benchmark::State& state) {
    RecordingUi quiet;
    InstallUi(&quiet);
    if (state.range(1) == 0)
        MakeNetwork(int32_t(state.range(0)));
    else
        MakeNumberedNetwork(int32_t(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        DropIndexes();
        state.ResumeTiming();
        BuildNodeIndex();
        BuildLinkIndex();
        benchmark::DoNotOptimize(NodeIndexOrder()(1));
        benchmark::DoNotOptimize(LinkIndexOrder()(1));
    }
    InstallUi(nullptr);
}
BENCHMARK(BM_BuildNodeAndLinkIndexAfresh)
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

void BM_BuildNodeAndLinkIndex(benchmark::State& state) {
    RecordingUi quiet;  // status texts go nowhere
    InstallUi(&quiet);
    MakeNetwork(int32_t(state.range(0)));
    for (auto _ : state) {
        BuildNodeIndex();
        BuildLinkIndex();
        benchmark::DoNotOptimize(NodeIndexOrder()(1));
        benchmark::DoNotOptimize(LinkIndexOrder()(1));
    }
    state.SetComplexityN(state.range(0));
    InstallUi(nullptr);
}
BENCHMARK(BM_BuildNodeAndLinkIndex)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Complexity(benchmark::oNLogN)
    ->Unit(benchmark::kMillisecond);

void BM_FindNodeIndex(benchmark::State& state) {
    MakeNetwork(int32_t(state.range(0)));
    BuildNodeIndex();
    int32_t i = 0;
    for (auto _ : state) {
        i = i % NodeCount + 1;
        benchmark::DoNotOptimize(FindNodeIndex(NodeNames(i)));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FindNodeIndex)->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::oLogN);

// Growing the node and link arrays in steps of 510 while reading n elements.
void BM_GrowArraysInSteps(benchmark::State& state) {
    const int32_t n = int32_t(state.range(0));
    for (auto _ : state) {
        ResetModelState();
        for (int32_t count = 1; count <= n; ++count) {
            if (count > NodeCapacity) {
                NodeCapacity += 510;
                ResizeNodeArrays(NodeCapacity);
            }
            if (count > LinkCapacity) {
                LinkCapacity += 510;
                ResizeLinkArrays(LinkCapacity);
            }
            NodeNames(count) = "N";
            LinkNames(count) = "L";
        }
        benchmark::DoNotOptimize(NodeNames(n));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_GrowArraysInSteps)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// Appending valves one at a time (the editors' exact resize) stays linear overall.
void BM_AppendValves(benchmark::State& state) {
    const int32_t n = int32_t(state.range(0));
    for (auto _ : state) {
        ResetModelState();
        for (int32_t i = 1; i <= n; ++i)
            AddLinkRecord(kLinkPRV, false, "V", "A", "B", 100, 0, 0, 0, 0, kStatusOpen, 30, "");
        benchmark::DoNotOptimize(LinkCount);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_AppendValves)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelmo
