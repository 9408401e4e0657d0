#pragma once
// The real engine for the results tests: the qorsim program built beside the test program,
// run on a copy of a project folder with its engine settings file.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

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

// The sample's own files, as the repository holds them: its project file, the section files
// that names, the polylines beside the coordinates and the engine settings. What a run of
// the workbench may have left beside them (the project's settings file, results, backups)
// is none of them.
inline std::vector<std::filesystem::path> SampleFiles() {
    namespace fs = std::filesystem;
    const fs::path folder = SampleFolder();
    std::vector<fs::path> files;
    auto add = [&](const fs::path& name) {
        if (fs::is_regular_file(folder / name) &&
            std::find(files.begin(), files.end(), folder / name) == files.end())
            files.push_back(folder / name);
    };
    if (!fs::is_directory(folder)) return files;
    for (const auto& e : fs::directory_iterator(folder)) {
        std::string ext = e.path().extension().string();
        for (char& c : ext) c = char(std::toupper(static_cast<unsigned char>(c)));
        if (ext != ".PRO") continue;
        add(e.path().filename());
        std::istringstream lines(ReadFileBytes(e.path()));
        for (std::string line; std::getline(lines, line);) {
            while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
            if (line.empty() || line[0] == ';') continue;
            add(line);
            if (fs::path(line).extension() == ".XY") add(fs::path(line).replace_extension(".PXY"));
        }
    }
    add("QORSIM.INI");
    return files;
}

// A writable copy of the sample's own files in a new folder named after `hint`.
inline std::filesystem::path CopySample(const std::string& hint) {
    namespace fs = std::filesystem;
    const fs::path to = MakeTempDir(hint);
    for (const fs::path& file : SampleFiles()) {
        fs::copy_file(file, to / file.filename(), fs::copy_options::overwrite_existing);
        fs::permissions(to / file.filename(), fs::perms::owner_write, fs::perm_options::add);
    }
    return to;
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
    const std::filesystem::path dir = CopySample(hint);
    WriteFileBytes(dir / "QORSIM.INI", EngineSettings("TOWN.OUT"));
    RunEngine(dir / "TOWN.PRO");
    return dir;
}

}  // namespace pelmo::test
