// The node editor's OK on BWSN2 (about 12,500 nodes, 15,000 links and 1,164 control rules):
// a junction turned reservoir and back (every node behind it moves, every link end is looked
// at once), a rename carried into the links and the rules, and a new junction inserted before
// the reservoirs, against a bare pass over the link ends. Skipped when the shared networks
// are not there.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "editors/node_edit.h"
#include "files/project.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "model/ranges.h"
#include "platform/recording_ui.h"
#include "bench_network.h"

namespace pelmo {
namespace {

const std::string kProject = bench::SharedNetwork("BWSN_Network_2/BWSN2.PRO");

bool Network() {
    static int opened = -1;
    if (opened >= 0) return opened == 1;
    opened = 0;
    if (!bench::OpenQuietly(kProject)) return false;
    UpdateNodeExtents();
    opened = 1;
    return true;
}

const NodeQuestion kYes = [](int32_t) { return true; };

void BM_KindChangeThereAndBack(benchmark::State& state) {
    if (!Network()) return state.SkipWithError("BWSN2 is not in the shared networks");
    const int32_t node = JunctionCount / 3;
    const std::string name = NodeNames(node);
    for (auto _ : state) {
        NodeFields f = NodeFieldsOf(FindNodeIndex(name));
        f.kind = NodeKindNames(1);
        benchmark::DoNotOptimize(StoreModifiedNode(FindNodeIndex(name), f, kYes).node);
        f = NodeFieldsOf(FindNodeIndex(name));
        f.kind = NodeKindNames(0);
        benchmark::DoNotOptimize(StoreModifiedNode(FindNodeIndex(name), f, kYes).node);
    }
    state.counters["nodes"] = double(NodeCount);
}

void BM_RenameIntoLinksAndRules(benchmark::State& state) {
    if (!Network()) return state.SkipWithError("BWSN2 is not in the shared networks");
    int64_t i = 0;
    std::string name = NodeNames(JunctionCount / 2);
    for (auto _ : state) {
        NodeFields f = NodeFieldsOf(FindNodeIndex(name));
        f.name = "RENAMED" + std::to_string(++i);
        benchmark::DoNotOptimize(StoreModifiedNode(FindNodeIndex(name), f, kYes).node);
        name = f.name;
    }
    state.counters["rules"] = double(ControlRules.UBound());
}

void BM_NewJunction(benchmark::State& state) {
    if (!Network()) return state.SkipWithError("BWSN2 is not in the shared networks");
    for (auto _ : state) {
        NodeFields f = NewNodeFields(MapXMin, MapYMin);
        benchmark::DoNotOptimize(StoreNewNode(f).node);
    }
    state.counters["nodes"] = double(NodeCount);
}

// The floor: one pass over every link end.
void BM_BareLinkEndPass(benchmark::State& state) {
    if (!Network()) return state.SkipWithError("BWSN2 is not in the shared networks");
    for (auto _ : state) {
        int64_t sum = 0;
        for (int32_t l = 1; l <= LinkCount; ++l) sum += LinkNode1(l) + LinkNode2(l);
        benchmark::DoNotOptimize(sum);
    }
}

BENCHMARK(BM_KindChangeThereAndBack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenameIntoLinksAndRules)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NewJunction)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareLinkEndPass)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pelmo
