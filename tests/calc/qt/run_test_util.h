#pragma once
// For the tests of a calculation that runs while something else happens: the processes of a
// program, and engine settings that keep the real engine busy far longer than a test waits.
#include <gtest/gtest.h>
#include <sys/types.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "calc/results_engine_util.h"
#include "support/test_env.h"

namespace pelmo::test {

// The processes of this host whose parent is `parent` and whose program is `name`; with
// parent 0, every process of that program whose arguments name `folder`. Ended processes
// not yet collected (zombies) are none.
inline std::vector<pid_t> Processes(const std::string& name, pid_t parent,
                                    const std::filesystem::path& folder = {}) {
    std::vector<pid_t> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string id = entry.path().filename().string();
        if (id.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string stat;
        try {
            stat = test::ReadFileBytes(entry.path() / "stat");
        } catch (...) {
            continue;
        }
        const size_t open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close + 4 >= stat.size()) continue;
        if (stat.substr(open + 1, close - open - 1) != name || stat[close + 2] == 'Z') continue;
        const long ppid = std::strtol(stat.c_str() + close + 4, nullptr, 10);
        if (parent != 0 && ppid != parent) continue;
        if (parent == 0) {
            std::string cmdline;
            try {
                cmdline = test::ReadFileBytes(entry.path() / "cmdline");
            } catch (...) {
                continue;
            }
            if (cmdline.find(folder.string()) == std::string::npos) continue;
        }
        found.push_back(pid_t(std::stol(id)));
    }
    return found;
}

// QORSIM.INI of the sample (results TOWN.OUT) at one-second steps for as long as the disk of
// `dir` holds: the calculation dialog refuses a run whose files would not fit, and the
// hydraulics file and the status lines take about 1.6 MB an hour. Half the free room, from
// 100 hours (a few seconds of the engine) to a year (far longer than a test waits).
inline void WriteLongRunAtSecondsSettings(const std::filesystem::path& dir) {
    constexpr double kBytesAnHour = 1.6e6;
    const double free = double(std::filesystem::space(dir).available);
    const long hours = std::clamp(long(free / 2 / kBytesAnHour), 100L, 8760L);
    std::string settings = EngineSettings("TOWN.OUT");
    for (const auto& [from, to] :
         {std::pair<std::string, std::string>{"STOP      24 HOURS", "STOP      " + std::to_string(hours) + " HOURS"},
          {"TIMESTEP  1 HOURS", "TIMESTEP  1 SEC"}}) {
        const size_t at = settings.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        settings.replace(at, from.size(), to);
    }
    WriteFileBytes(dir / "QORSIM.INI", settings);
}

}  // namespace pelmo::test
