// Opening and saving a whole project on the largest shared network (BWSN2: about 12,500
// junctions and 14,800 pipes). Skipped when the shared networks are not there.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "files/bas_file.h"
#include "files/project.h"
#include "files/xy_file.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "platform/recording_ui.h"

namespace pelmo {
namespace {

const std::string kProject = std::string(PELMO_NETWORKS_DIR) + "/BWSN_Network_2/BWSN2.PRO";

void BM_OpenLargestProject(benchmark::State& state) {
    if (!std::filesystem::exists(kProject)) {
        state.SkipWithError("shared networks not found");
        return;
    }
    RecordingUi quiet;
    InstallUi(&quiet);
    for (auto _ : state) {
        ResetModelState();
        ResetAppObject();
        if (!OpenProjectFile(kProject) || !quiet.messages.empty()) {
            state.SkipWithError(("open failed: " + quiet.AllPrompts()).c_str());
            break;
        }
        benchmark::DoNotOptimize(LinkCount);
    }
    state.counters["nodes"] = NodeCount;
    state.counters["links"] = LinkCount;
    InstallUi(nullptr);
}
BENCHMARK(BM_OpenLargestProject)->Unit(benchmark::kMillisecond);

void BM_WriteBasicDataAndCoordinates(benchmark::State& state) {
    if (!std::filesystem::exists(kProject)) {
        state.SkipWithError("shared networks not found");
        return;
    }
    RecordingUi quiet;
    InstallUi(&quiet);
    ResetModelState();
    ResetAppObject();
    OpenProjectFile(kProject);
    for (auto _ : state) {
        std::string bas = BasFileText();
        std::string xy = XYFileText();
        benchmark::DoNotOptimize(bas.data());
        benchmark::DoNotOptimize(xy.data());
    }
    InstallUi(nullptr);
}
BENCHMARK(BM_WriteBasicDataAndCoordinates)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelmo
