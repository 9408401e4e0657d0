// Reading the results of the largest shared network (BWSN2: about 12,500 nodes and 14,800
// links, 49 hourly steps, a 56 MB results file made by the engine at the first run):
// opening (header and element section only), one step of every node and link through the
// readers beside a bare fread of the same bytes, and the scans over all steps. Skipped
// when the shared networks are not there.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bwsn2_results.h"
#include "calc/results_file.h"
#include "calc/results_readers.h"
#include "calc/results_scans.h"
#include "calc/results_stream.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "platform/recording_ui.h"

namespace pelmo {
namespace {

bool OpenBwsn2(benchmark::State& state) {
    return bench::OpenBwsn2Results(state);
}

void BM_OpenResults(benchmark::State& state) {
    RecordingUi quiet;
    InstallUi(&quiet);
    if (!OpenBwsn2(state)) return InstallUi(nullptr);
    for (auto _ : state) benchmark::DoNotOptimize(ReadSimulationFiles("BWSN2.OUT"));
    state.counters["nodes"] = NodeCount;
    state.counters["links"] = LinkCount;
    InstallUi(nullptr);
}
BENCHMARK(BM_OpenResults)->Unit(benchmark::kMillisecond);

// What the time bar reads for a step: flow directions, the node and the link quantity.
void BM_TimeBarStepReaders(benchmark::State& state) {
    RecordingUi quiet;
    InstallUi(&quiet);
    if (!OpenBwsn2(state)) return InstallUi(nullptr);
    const int32_t last = LastResultStep(SimulationDuration, TimeStepLength);
    int32_t k = 0;
    for (auto _ : state) {
        LoadFlowDirections(k);
        ReadNodeStepValues(13, k, NodeMapValues);
        ReadLinkStepValues(2, k, LinkMapValues);
        k = k == last ? 0 : k + 1;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 4 * (NodeCount + 2 * LinkCount));
    InstallUi(nullptr);
}
BENCHMARK(BM_TimeBarStepReaders)->Unit(benchmark::kMicrosecond);

// One block read with fopen, fseek, fread and fclose, as a yardstick for the readers.
void BareRead(const std::string& path, int64_t offset, std::vector<float>& v) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    std::fseek(f, long(offset), SEEK_SET);
    benchmark::DoNotOptimize(std::fread(v.data(), 4, v.size(), f));
    std::fclose(f);
}

// The same three blocks with fopen, fseek, fread and fclose each.
void BM_TimeBarStepBareFread(benchmark::State& state) {
    RecordingUi quiet;
    InstallUi(&quiet);
    if (!OpenBwsn2(state)) return InstallUi(nullptr);
    const std::string path = ResultsFilePath();
    const int32_t last = LastResultStep(SimulationDuration, TimeStepLength);
    std::vector<float> nodes(static_cast<size_t>(NodeCount)), links(static_cast<size_t>(LinkCount));
    auto read = [&path](int64_t offset, std::vector<float>& v) { BareRead(path, offset, v); };
    int32_t k = 0;
    for (auto _ : state) {
        read(LinkValueOffset(2, 1, k), links);
        read(NodeValueOffset(13, 1, k), nodes);
        read(LinkValueOffset(2, 1, k), links);
        k = k == last ? 0 : k + 1;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 4 * (NodeCount + 2 * LinkCount));
    InstallUi(nullptr);
}
BENCHMARK(BM_TimeBarStepBareFread)->Unit(benchmark::kMicrosecond);

// Every quantity of every node and link at one step: 21 block reads.
void BM_WholeStepReaders(benchmark::State& state) {
    RecordingUi quiet;
    InstallUi(&quiet);
    if (!OpenBwsn2(state)) return InstallUi(nullptr);
    const int32_t last = LastResultStep(SimulationDuration, TimeStepLength);
    VArray<float> nodes(1, NodeCount), links(1, LinkCount);
    int32_t k = 0;
    for (auto _ : state) {
        for (int q = 1; q <= 14; ++q) ReadNodeStepValues(q, k, nodes);
        for (int q = 1; q <= 7; ++q) ReadLinkStepValues(q, k, links);
        k = k == last ? 0 : k + 1;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * ResultsRecordSize());
    InstallUi(nullptr);
}
BENCHMARK(BM_WholeStepReaders)->Unit(benchmark::kMicrosecond);

void BM_WholeStepBareFread(benchmark::State& state) {
    RecordingUi quiet;
    InstallUi(&quiet);
    if (!OpenBwsn2(state)) return InstallUi(nullptr);
    const std::string path = ResultsFilePath();
    const int32_t last = LastResultStep(SimulationDuration, TimeStepLength);
    std::vector<float> nodes(static_cast<size_t>(NodeCount)), links(static_cast<size_t>(LinkCount));
    auto read = [&path](int64_t offset, std::vector<float>& v) { BareRead(path, offset, v); };
    int32_t k = 0;
    for (auto _ : state) {
        for (int q = 1; q <= 14; ++q) read(NodeValueOffset(q, 1, k), nodes);
        for (int q = 1; q <= 7; ++q) read(LinkValueOffset(q, 1, k), links);
        k = k == last ? 0 : k + 1;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * ResultsRecordSize());
    InstallUi(nullptr);
}
BENCHMARK(BM_WholeStepBareFread)->Unit(benchmark::kMicrosecond);

void BM_ReverseFlowScan(benchmark::State& state) {
    RecordingUi quiet;
    InstallUi(&quiet);
    if (!OpenBwsn2(state)) return InstallUi(nullptr);
    for (auto _ : state) {
        quiet.msgBoxAnswers = {vbYes};
        FindReverseFlows();
    }
    InstallUi(nullptr);
}
BENCHMARK(BM_ReverseFlowScan)->Unit(benchmark::kMillisecond);

void BM_TimeStatistics(benchmark::State& state) {
    RecordingUi quiet;
    InstallUi(&quiet);
    if (!OpenBwsn2(state)) return InstallUi(nullptr);
    NodeMapParameter = 13;
    LinkMapParameter = 2;
    for (auto _ : state) ComputeTimeStatistics(3);
    InstallUi(nullptr);
}
BENCHMARK(BM_TimeStatistics)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelmo
