#pragma once
// BWSN2's results for the benchmarks: calculated once by the engine built beside the
// benchmark into a temporary copy of the network, and opened into the model.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_network.h"
#include "calc/results_file.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "platform/process.h"

namespace pelmo::bench {

// The folder of the calculated copy; empty when the network or the engine is missing.
inline const std::filesystem::path& Bwsn2ResultsFolder() {
    namespace fs = std::filesystem;
    static const fs::path folder = [] {
        const fs::path from = NetworksDir() / "BWSN_Network_2";
        const fs::path engine = fs::read_symlink("/proc/self/exe").parent_path() / "qorsim";
        if (!fs::is_directory(from) || !fs::exists(engine)) return fs::path();
        const fs::path to = fs::temp_directory_path() / ("pelmo-bench-results-" + std::to_string(getpid()));
        fs::create_directories(to);
        for (const auto& e : fs::directory_iterator(from)) {
            fs::copy_file(e.path(), to / e.path().filename(), fs::copy_options::overwrite_existing);
            fs::permissions(to / e.path().filename(), fs::perms::owner_write, fs::perm_options::add);
        }
        int status = -1;
        StartProcess(engine.string(), {(to / "BWSN2.PRO").string(), "$", "$$"}, true, &status);
        if (status != 0 || !fs::exists(to / "BWSN2.OUT")) return fs::path();
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(Bwsn2ResultsFolder(), ec);
        });
        return to;
    }();
    return folder;
}

// Opens BWSN2's results into the model; false (with the benchmark skipped) when absent.
inline bool OpenBwsn2Results(benchmark::State& state) {
    if (Bwsn2ResultsFolder().empty()) {
        state.SkipWithError("shared networks or engine not found");
        return false;
    }
    ResetModelState();
    ResetAppObject();
    AppObject().Files().SetPath(Bwsn2ResultsFolder().string());
    AppObject().Files().OUTfile = "BWSN2.OUT";
    if (ReadSimulationFiles("BWSN2.OUT") != kResultsRead) {
        state.SkipWithError("results not read");
        return false;
    }
    AppObject().Status = 2;
    return true;
}

}  // namespace pelmo::bench
