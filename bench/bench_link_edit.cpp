// The link editors' OK on BWSN2 (about 14,800 links): a pipe from the middle of the pipe
// group made a pump and back (every link between its places moves once, the name index is
// built again), a new pipe drawn between two nodes, and the name index built alone, the floor
// of every commit. Skipped when the shared networks are not there.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "editors/link_edit.h"
#include "files/project.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "model/network_edit.h"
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
    // A pump curve, so that a pipe can become a pump.
    if (PumpCurves.UBound() < 1) {
        PumpCurves.ReDim(0, 1);
        PumpCurves(1).CurveNumber = 1;
    }
    AppObject().Files().PHFfile = "BWSN2.PHF";
    opened = 1;
    return true;
}

const LinkQuestion kYes = [](int32_t) { return true; };

void BM_PipeToPumpAndBack(benchmark::State& state) {
    if (!Network()) return state.SkipWithError("BWSN2 is not in the shared networks");
    const std::string name = LinkNames(PipeBlockCount() / 2);
    for (auto _ : state) {
        int32_t l = FindLinkIndex(name);
        LinkFields f = LinkFieldsOf(l);
        ApplyLinkType(l, kLinkPump, f);
        f.curve = CurveItemText(PumpCurves(1).CurveNumber);
        l = StoreModifiedLink(l, f, kYes).link;
        f = LinkFieldsOf(l);
        ApplyLinkType(l, kLinkPipe, f);
        benchmark::DoNotOptimize(StoreModifiedLink(l, f, kYes).link);
    }
    state.counters["links"] = double(LinkCount);
}

void BM_NewPipe(benchmark::State& state) {
    if (!Network()) return state.SkipWithError("BWSN2 is not in the shared networks");
    for (auto _ : state) {
        ++LinkCount;
        ResizeLinkArrays(LinkCount);
        LinkNode1Names(LinkCount) = NodeNames(1);
        LinkNode2Names(LinkCount) = NodeNames(2);
        LinkNode1(LinkCount) = 1;
        LinkNode2(LinkCount) = 2;
        benchmark::DoNotOptimize(StoreNewLink(NewLinkFields()).link);
    }
    state.counters["links"] = double(LinkCount);
}

// The floor: the link-name index that every commit builds again.
void BM_LinkIndexBuild(benchmark::State& state) {
    if (!Network()) return state.SkipWithError("BWSN2 is not in the shared networks");
    for (auto _ : state) BuildLinkIndex();
    state.counters["links"] = double(LinkCount);
}

BENCHMARK(BM_PipeToPumpAndBack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NewPipe)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinkIndexBuild)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelmo
