// Opening and saving a whole project on the largest shared network (BWSN2: about 12,500
// junctions and 14,800 pipes): the first open in a fresh process and the repeated open.
// Skipped when the shared networks are not there.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "bench_network.h"
#include "files/bas_file.h"
#include "files/project.h"
#include "files/xy_file.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "model/network_edit.h"
#include "platform/recording_ui.h"
#include "support/open_project.h"

namespace pelmo {
namespace {

const std::string kProject = bench::SharedNetwork("BWSN_Network_2/BWSN2.PRO");

// Bytes the model's element arrays hold (entries and the text they own on the heap): the
// yardstick of the engine's peak memory.
template <class T>
size_t ArrayBytes(const std::vector<T>& v) {
    size_t bytes = v.size() * sizeof(T);
    if constexpr (std::is_same_v<T, std::string>)
        for (const std::string& s : v) bytes += s.capacity() > 15 ? s.capacity() + 1 : 0;
    return bytes;
}
double ModelArrayMegabytes() {
    size_t bytes = 0;
    ForEachNodeArray([&](auto& a) { bytes += ArrayBytes(a.Storage()); });
    ForEachLinkArray([&](auto& a) { bytes += ArrayBytes(a.Storage()); });
    for (int32_t n = 1; n <= NodeCount; ++n)
        for (int32_t c = 1; c <= 5; ++c) bytes += sizeof(NodeDemand) + NodeDemands(c, n).Comment.HeapBytes();
    for (int32_t l = 1; l <= LinkCount; ++l) {
        const LinkRecord& r = LinkRecords(l);
        bytes += r.Comment.HeapBytes() + r.Node1Name.HeapBytes() + r.Node2Name.HeapBytes();
    }
    return double(bytes) / (1024.0 * 1024.0);
}

// The open a user meets: the first in a fresh program. Each measurement is made in a child
// process forked from this one before it has opened anything, so that the model's arrays
// start from memory never touched (the repeated open below reuses what the last one left).
void BM_OpenLargestProjectFirstTime(benchmark::State& state) {
    if (!std::filesystem::exists(kProject)) {
        state.SkipWithError("shared networks not found");
        return;
    }
    for (auto _ : state) {
        int fds[2];
        if (::pipe(fds) != 0) {
            state.SkipWithError("no pipe");
            break;
        }
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(fds[0]);
            RecordingUi quiet;
            InstallUi(&quiet);
            ResetModelState();
            ResetAppObject();
            const auto start = std::chrono::steady_clock::now();
            const bool opened = OpenProjectFile(kProject) && quiet.messages.empty();
            double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (!opened) seconds = -1;
            const ssize_t written = ::write(fds[1], &seconds, sizeof seconds);
            ::_exit(written == sizeof seconds ? 0 : 1);
        }
        ::close(fds[1]);
        double seconds = -1;
        const ssize_t got = child > 0 ? ::read(fds[0], &seconds, sizeof seconds) : 0;
        ::close(fds[0]);
        if (child > 0) ::waitpid(child, nullptr, 0);
        if (got != sizeof seconds || seconds < 0) {
            state.SkipWithError("the open in a fresh process failed");
            break;
        }
        state.SetIterationTime(seconds);
    }
}
// First, while this process has opened nothing yet.
BENCHMARK(BM_OpenLargestProjectFirstTime)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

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
    state.counters["model_MiB"] = ModelArrayMegabytes();
    InstallUi(nullptr);
}
BENCHMARK(BM_OpenLargestProject)->Unit(benchmark::kMillisecond);

// The floor for reading BWSN2: the same section files' bytes read and every line split into
// words (blanks, tabs and commas; the text after ";" left out), nothing interpreted. Reading
// the project, in the workbench or in the engine, is measured against this.
void BM_ReadBaselineLargestProject(benchmark::State& state) {
    if (!std::filesystem::exists(kProject)) {
        state.SkipWithError("shared networks not found");
        return;
    }
    const std::filesystem::path dir = std::filesystem::path(kProject).parent_path();
    size_t words = 0, bytes = 0;
    for (auto _ : state) {
        words = bytes = 0;
        std::vector<std::string> line_words;
        for (const char* name :
             {"BWSN2.PRO", "BWSN2.BAS", "BWSN2.XY", "BWSN2.PAT", "BWSN2.STF", "BWSN2.PHF"}) {
            std::ifstream in(dir / name, std::ios::binary | std::ios::ate);
            std::string text(size_t(in.tellg()), '\0');
            in.seekg(0);
            in.read(text.data(), std::streamsize(text.size()));
            bytes += text.size();
            size_t i = 0;
            while (i < text.size()) {
                size_t end = text.find('\n', i);
                if (end == std::string::npos) end = text.size();
                const size_t semicolon = std::string_view(text).substr(i, end - i).find(';');
                const size_t stop = semicolon == std::string_view::npos ? end : i + semicolon;
                line_words.clear();
                size_t w = i;
                while (w < stop) {
                    while (w < stop &&
                           (text[w] == ' ' || text[w] == '\t' || text[w] == ',' || text[w] == '\r'))
                        ++w;
                    size_t e = w;
                    while (e < stop && text[e] != ' ' && text[e] != '\t' && text[e] != ',' && text[e] != '\r')
                        ++e;
                    if (e > w) line_words.emplace_back(text, w, e - w);
                    w = e;
                }
                words += line_words.size();
                benchmark::DoNotOptimize(line_words.data());
                i = end + 1;
            }
        }
    }
    state.counters["words"] = double(words);
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_ReadBaselineLargestProject)->Unit(benchmark::kMillisecond);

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
