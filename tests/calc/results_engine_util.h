#pragma once
// The real engine for the results tests: the qorsim program built beside the test program,
// run on a copy of a project folder with its engine settings file.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/process.h"
#include "support/test_env.h"

namespace pelmo::test {

inline std::filesystem::path EngineProgram() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "qorsim";
}

// A writable copy of a folder; empty when the folder is absent.
inline std::filesystem::path CopyFolder(const std::filesystem::path& from, const std::string& hint) {
    namespace fs = std::filesystem;
    if (!fs::is_directory(from)) return {};
    const fs::path to = MakeTempDir(hint);
    for (const auto& e : fs::directory_iterator(from)) {
        fs::copy_file(e.path(), to / e.path().filename(), fs::copy_options::overwrite_existing);
        fs::permissions(to / e.path().filename(), fs::perms::owner_write, fs::perm_options::add);
    }
    return to;
}

inline std::filesystem::path SampleFolder() {
    return FixturesDir().parent_path().parent_path() / "samples" / "Town";
}

// The engine settings of a 24-hour run in hourly steps writing `outFile`.
inline std::string EngineSettings(const std::string& outFile) {
    std::string t;
    for (const char* line : {";Normal calculation", "[GENERAL]", "START     0 HOURS", "STOP      24 HOURS",
                             "YEAR    2005", "TIMESTEP  1 HOURS", "TRIALS  40", "ACCURACY  .01    .01", "",
                             "[SOLUTION]", "HYDRAULICS SAVE   RUN.HBI", "", "[REPORT]", "STATUS YES"}) {
        t += line;
        t += "\r\n";
    }
    t += "BFILE      " + outFile + "\r\n";
    for (const char* line : {"PAGESIZE   55", "REPORT START     0 HOURS", "REPORT TIMESTEP  1 HOURS", "",
                             "[QTIMES]", "QUALITY TIMESTEP    5 MIN", "SEGMENTS    100"}) {
        t += line;
        t += "\r\n";
    }
    return t;
}

// Runs the engine on the project file; its exit status.
inline int RunEngine(const std::filesystem::path& project) {
    int status = -1;
    if (StartProcess(EngineProgram().string(), {project.string(), "$", "$$"}, true, &status) == 0) return -1;
    return status;
}

// A copy of the sample project calculated by the engine with EngineSettings("TOWN.OUT");
// the folder, which holds TOWN.OUT when the engine ran.
inline std::filesystem::path CalculatedSample(const std::string& hint) {
    const std::filesystem::path dir = CopyFolder(SampleFolder(), hint);
    WriteFileBytes(dir / "QORSIM.INI", EngineSettings("TOWN.OUT"));
    RunEngine(dir / "TOWN.PRO");
    return dir;
}

}  // namespace pelmo::test
