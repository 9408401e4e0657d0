// Hit testing on BWSN2 (about 15,000 links and 12,500 nodes): the searches one map click
// runs (nearest node, nearest link by segment, by midpoint), each a linear scan, against a
// bare loop over the same coordinates. Then the removals of the map's Delete commands (a node
// with its links and the neighbours they leave alone, a link with its lone ends) beside the
// rebuild of both name indexes alone, which each removal ends with. Skipped when the shared
// networks are not there.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "files/project.h"
#include "map/hit_test.h"
#include "map/map_state.h"
#include "map/map_view.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "model/network_delete.h"
#include "model/ranges.h"
#include "platform/recording_ui.h"
#include "bench_network.h"

namespace pelmo {
namespace {

const std::string kProject = bench::SharedNetwork("BWSN_Network_2/BWSN2.PRO");

int opened = -1;

bool Network() {
    if (opened >= 0) return opened == 1;
    opened = 0;
    if (!bench::OpenQuietly(kProject)) return false;
    UpdateNodeExtents();
    opened = 1;
    return true;
}

// The whole network on a picture of 1600 x 1000 pixels.
MapView Whole() {
    MapView v;
    v.Reset(MapXMin, MapXMax, MapYMin, MapYMax);
    v.Fit(1600 * 15.0, 1000 * 15.0, 1);
    return v;
}

// Clicks spread over the network, one per iteration.
float ClickX(int64_t i) {
    return float(MapXMin + (MapXMax - MapXMin) * double((i * 7919) % 1000) / 1000);
}
float ClickY(int64_t i) {
    return float(MapYMin + (MapYMax - MapYMin) * double((i * 104729) % 1000) / 1000);
}

template <class F>
void Clicks(benchmark::State& state, F&& search) {
    if (!Network()) {
        state.SkipWithError("BWSN2 is not in the shared networks");
        return;
    }
    const MapView w = Whole();
    int64_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(search(w, ClickX(i), ClickY(i)));
        ++i;
    }
    state.counters["links"] = double(LinkCount);
    state.counters["nodes"] = double(NodeCount);
}

void BM_NearestNode(benchmark::State& state) {
    Clicks(state, [](const MapView& w, float x, float y) { return NearestNode(w, x, y).index; });
}
void BM_NearestLink(benchmark::State& state) {
    Clicks(state, [](const MapView& w, float x, float y) { return NearestLink(w, x, y, 0).index; });
}
void BM_NearestLinkMidpoint(benchmark::State& state) {
    Clicks(state, [](const MapView& w, float x, float y) { return NearestLinkMidpoint(w, x, y).index; });
}
// The floor: the squared distance to every link's first end, nothing else.
void BM_BareLinkLoop(benchmark::State& state) {
    Clicks(state, [](const MapView&, float x, float y) {
        double best = 1E300;
        for (int32_t i = 1; i <= LinkCount; ++i) {
            const int32_t a = LinkNode1(i);
            if (a < 1) continue;
            const double dx = NodeX(a) - x, dy = NodeY(a) - y;
            best = std::min(best, dx * dx + dy * dy);
        }
        return best;
    });
}

// One removal per iteration, spread over the network (it shrinks by under 3 % in the run).
template <class F>
void Removals(benchmark::State& state, F&& remove) {
    opened = -1;  // a fresh copy of the network
    if (!Network()) {
        state.SkipWithError("BWSN2 is not in the shared networks");
        return;
    }
    const int32_t nodes = NodeCount, links = LinkCount;
    int64_t i = 0;
    for (auto _ : state) remove(i++);
    state.counters["links"] = double(links);
    state.counters["nodes"] = double(nodes);
    opened = -1;
}
void BM_RemoveNodeAdherents(benchmark::State& state) {
    Removals(state, [](int64_t i) { RemoveNodeAdherents(int32_t(1 + (i * 7919) % NodeCount)); });
}
void BM_RemoveLinkAdherents(benchmark::State& state) {
    Removals(state, [](int64_t i) { RemoveLinkAdherents(int32_t(1 + (i * 7919) % LinkCount)); });
}
void BM_RebuildBothIndexes(benchmark::State& state) {
    Removals(state, [](int64_t) {
        BuildNodeIndex();
        BuildLinkIndex();
    });
}

BENCHMARK(BM_NearestNode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NearestLink)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NearestLinkMidpoint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareLinkLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RemoveNodeAdherents)->Unit(benchmark::kMicrosecond)->Iterations(300);
BENCHMARK(BM_RemoveLinkAdherents)->Unit(benchmark::kMicrosecond)->Iterations(300);
BENCHMARK(BM_RebuildBothIndexes)->Unit(benchmark::kMicrosecond)->Iterations(300);

}  // namespace
}  // namespace pelmo
