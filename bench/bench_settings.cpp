// Settings files with many sections, keys and registry keys: listing a file, reading one
// value from it and reading all its keys one by one, on a file the settings have seen (kept
// parsed) and on one they have not.
// The fitted complexity shows how the time grows with the number of entries.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/profile.h"
#include "platform/registry.h"

namespace pelmo {
namespace {

namespace fs = std::filesystem;

// A folder of its own under the system's temporary folder; the settings folders of the
// registry point into it, never into the real home folder.
const fs::path& Folder() {
    static const fs::path folder = [] {
        fs::path f = fs::temp_directory_path() / ("pelmo-bench-settings-" + std::to_string(::getpid()));
        fs::create_directories(f / "config");
        fs::create_directories(f / "machine");
        setenv("XDG_CONFIG_HOME", (f / "config").c_str(), 1);
        setenv("PELMO_MACHINE_DIR", (f / "machine").c_str(), 1);
        return f;
    }();
    return folder;
}

void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string ManyKeys(int64_t count) {
    std::string text = "[Big]\r\n";
    for (int64_t i = 0; i < count; ++i) text += "Key" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
    return text;
}

std::string ManySections(int64_t count) {
    std::string text;
    for (int64_t i = 0; i < count; ++i)
        text += "[Section " + std::to_string(100000 + i) + "]\r\nkey=" + std::to_string(i) + "\r\n";
    return text;
}

// Listing the keys of a file seen before.
void BM_ProfileKeys(benchmark::State& state) {
    const std::string path = (Folder() / "keys.ini").string();
    Write(path, ManyKeys(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(profile::Keys(path, "big").size());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ProfileKeys)
    ->RangeMultiplier(4)
    ->Range(1000, 64000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// Every key of one section read one by one, as a settings dialog reads its values: after
// the first read of the file each look-up goes by its key alone, so the whole read grows
// with the number of keys, not with its square.
void BM_ProfileKeyByKey(benchmark::State& state) {
    const std::string path = (Folder() / "key-by-key.ini").string();
    Write(path, ManyKeys(state.range(0)));
    std::vector<std::string> keys;
    for (int64_t i = 0; i < state.range(0); ++i) keys.push_back("key" + std::to_string(i));
    for (auto _ : state)
        for (const std::string& key : keys)
            benchmark::DoNotOptimize(profile::GetString(path, "Big", key, ""));
    state.SetComplexityN(state.range(0));
    state.counters["per key"] = benchmark::Counter(
        double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ProfileKeyByKey)
    ->Arg(2000)
    ->Arg(8000)
    ->Arg(32000)
    ->Arg(64000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// Listing the sections of a file not seen before (two contents in turn: each differs from
// the one kept).
void BM_ProfileSectionsFresh(benchmark::State& state) {
    const std::string path = (Folder() / "sections.ini").string();
    const std::string texts[2] = {ManySections(state.range(0)), ManySections(state.range(0)) + "; end\r\n"};
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Write(path, texts[round++ % 2]);
        state.ResumeTiming();
        benchmark::DoNotOptimize(profile::Sections(path).size());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ProfileSectionsFresh)
    ->RangeMultiplier(4)
    ->Range(1000, 64000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// One value from a hive of many keys, seen before.
void BM_RegistryQuery(benchmark::State& state) {
    Folder();
    using registry::Hive;
    std::string hive = "; Pelmo registry hive\n";
    for (int64_t i = 0; i < state.range(0); ++i)
        hive += "\n[Software\\Co\\Key" + std::to_string(100000 + i) + "]\n\"Name\"=sz:\"" +
                std::to_string(i) + "\"\n";
    Write(registry::HiveFile(Hive::CurrentUser), hive);
    const std::string key = "Software\\Co\\Key" + std::to_string(100000 + state.range(0) / 2);
    for (auto _ : state) benchmark::DoNotOptimize(registry::QueryValue(Hive::CurrentUser, key, "Name"));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RegistryQuery)
    ->RangeMultiplier(4)
    ->Range(1000, 64000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelmo
