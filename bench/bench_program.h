#pragma once
// Runs the qorsim program itself on a copy of a shared network, as the workbench does, and
// measures the whole process: CPU time (user and system) and peak private memory, the
// figures to set beside another engine's. The peak is that of the anonymous pages the program
// holds (RssAnon), read from its own status every millisecond while it runs: the pages of its
// code are the file's, kept in the system's cache whether it runs or not, and the usage wait4
// returns would hold the peak of this process, whose memory the spawned program shares until
// it starts. A peak that lasts less than a millisecond may be missed: scripts/peak_private
// gives the exact one.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace qorsim::bench {

namespace fs = std::filesystem;

// The private memory (kB) a running process holds now; 0 once it has ended.
inline long PrivateKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, 8, "RssAnon:") == 0) return std::atol(line.c_str() + 8);
    return 0;
}

// qorsim beside the running benchmark.
inline fs::path EngineProgram() {
    return fs::read_symlink("/proc/self/exe").parent_path() / "qorsim";
}

// A fresh temporary folder holding writable copies of the files of `from` (none when `from`
// is empty); empty on failure.
inline fs::path CopyToTemporaryFolder(const fs::path& from) {
    std::string dir_template = (fs::temp_directory_path() / "pelmo-bench-program-XXXXXX").string();
    if (!mkdtemp(dir_template.data())) return {};
    const fs::path dir = dir_template;
    if (from.empty()) return dir;
    for (const auto& e : fs::directory_iterator(from)) {
        if (!e.is_regular_file()) continue;
        fs::copy_file(e.path(), dir / e.path().filename());
        fs::permissions(dir / e.path().filename(), fs::perms::owner_write, fs::perm_options::add);
    }
    return dir;
}

// Replaces the line of an ini-style file that begins with `key` (followed by a blank) with
// `key` and `value`; false when no line has the key.
inline bool SetIniLine(const fs::path& file, const std::string& key, const std::string& value) {
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {}), out;
    bool found = false;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = std::min(text.find('\n', at), text.size());
        std::string line = text.substr(at, end - at);
        const bool cr = !line.empty() && line.back() == '\r';
        if (line.compare(0, key.size() + 1, key + " ") == 0)
            line = key + " " + value + (cr ? "\r" : ""), found = true;
        out += line + (end < text.size() ? "\n" : "");
        at = end + 1;
    }
    std::ofstream(file, std::ios::binary | std::ios::trunc) << out;
    return found;
}

// Replaces line `number` (from 1) of a text file, keeping its line end; false when the file
// has fewer lines.
inline bool SetFileLine(const fs::path& file, size_t number, const std::string& text) {
    std::ifstream in(file, std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), {}), out;
    size_t line = 0, at = 0;
    bool found = false;
    while (at <= all.size()) {
        const size_t end = std::min(all.find('\n', at), all.size());
        std::string current = all.substr(at, end - at);
        const bool cr = !current.empty() && current.back() == '\r';
        if (++line == number) current = text + (cr ? "\r" : ""), found = true;
        out += current + (end < all.size() ? "\n" : "");
        at = end + 1;
    }
    std::ofstream(file, std::ios::binary | std::ios::trunc) << out;
    return found;
}

// The fixed-head reservoirs of a basic-data file: the names on the two-word lines of its
// tanks section.
inline std::vector<std::string> Reservoirs(const fs::path& bas) {
    std::ifstream in(bas, std::ios::binary);
    std::vector<std::string> names;
    std::string line;
    bool tanks = false;
    while (std::getline(in, line)) {
        line = line.substr(0, line.find(';'));
        std::vector<std::string> words;
        for (size_t at = 0; (at = line.find_first_not_of(" \t\r,", at)) != std::string::npos;) {
            const size_t end = std::min(line.find_first_of(" \t\r,", at), line.size());
            words.push_back(line.substr(at, end - at));
            at = end;
        }
        if (!words.empty() && words[0].find('[') != std::string::npos)
            tanks = words[0].compare(0, 5, "[TANK") == 0;
        else if (tanks && words.size() == 2)
            names.push_back(words[0]);
    }
    return names;
}

// Makes the project in `dir` (basic data `bas`) a chemical run as the workbench writes
// one: every fixed-head reservoir a source of 1 mg/l, a bulk decay of 0.5 a day, the water
// quality file named on the project's fifth line and a quality step of five minutes;
// false when the files could not be changed.
inline bool MakeChemicalRun(const fs::path& dir, const std::string& project, const std::string& bas) {
    const std::string wqi = fs::path(project).stem().string() + ".WQI";
    std::string text =
        "[QOPTIONS]\r\nCHEMICAL\r\n\r\n[REACTIONS]\r\nDIFFUSITY 1.21E-09\r\nGLOBAL BULK "
        "-.5\r\n\r\n[SOURCES]\r\n";
    const std::vector<std::string> reservoirs = Reservoirs(dir / bas);
    for (const std::string& r : reservoirs) text += r + "   1\r\n";
    text += "\r\n[END]\r\n";
    std::ofstream(dir / wqi, std::ios::binary | std::ios::trunc) << text;
    return !reservoirs.empty() && SetFileLine(dir / project, 5, wqi) &&
           SetIniLine(dir / "QORSIM.INI", "QUALITY TIMESTEP", "   5 MIN");
}

struct ProgramRun {
    bool ok = false;
    double cpu_s = 0, peak_mb = 0;
};

// Runs `program project "$" "$$"` to its end, its output thrown away.
inline ProgramRun RunProgram(const fs::path& program, const fs::path& project) {
    std::vector<std::string> args = {program.string(), project.string(), "$", "$$"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage use{};
    long peak_kb = 0;
    pid_t waited = 0;
    while (started == 0 && (waited = wait4(pid, &status, WNOHANG, &use)) == 0) {
        peak_kb = std::max(peak_kb, PrivateKb(pid));
        usleep(1000);
    }
    ProgramRun run;
    run.ok = started == 0 && waited == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.cpu_s = double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
                1e-6 * double(use.ru_utime.tv_usec + use.ru_stime.tv_usec);
    run.peak_mb = double(peak_kb) / 1024;
    return run;
}

// Another engine's figures for a case: CPU s and peak private MB measured on this machine
// (scripts/peak_private), read from the file that PELMO_REFERENCE_FIGURES names, a line a
// case: the case's name, a tab, the CPU seconds and the peak MB ("BWSN_Network_2\t0.52 13.3");
// and the reference table kept with the benchmarks (PELMO_REFERENCE_TABLE: the name, a tab,
// the instructions in billions with the results file and with the hydraulics alone, and the
// resident peak, which counts the pages of its code and is not set beside the private one).
// Lines beginning with '#' are comments; 0 where not given.
struct ReferenceFigures {
    double cpu_s = 0, peak_mb = 0;
    double instructions_g = 0, hydraulics_instructions_g = 0;  // billions
};
// The numbers after `key` and a tab on its line of `file`; empty when it has none.
inline std::vector<double> ReferenceLine(const char* file, const std::string& key) {
    std::vector<double> values;
    if (!file || !*file) return values;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        const size_t tab = line.find('\t');
        if (line.empty() || line[0] == '#' || tab != key.size() || line.compare(0, tab, key) != 0) continue;
        const char* at = line.c_str() + tab + 1;
        for (char* end = nullptr;; at = end) {
            const double v = std::strtod(at, &end);
            if (end == at) break;
            values.push_back(v);
        }
        break;
    }
    return values;
}
inline ReferenceFigures ReferenceFor(const std::string& key) {
    ReferenceFigures r;
    const std::vector<double> measured = ReferenceLine(std::getenv("PELMO_REFERENCE_FIGURES"), key);
    if (measured.size() >= 2) r.cpu_s = measured[0], r.peak_mb = measured[1];
#if defined(PELMO_REFERENCE_TABLE)
    const std::vector<double> table = ReferenceLine(PELMO_REFERENCE_TABLE, key);
    if (table.size() >= 2) r.instructions_g = table[0], r.hydraulics_instructions_g = table[1];
#endif
    return r;
}

// The timed loop of a benchmark that runs the program: each iteration's time is the run's
// CPU time; counters cpu_s and peak_MB, and, when another engine's figures for `key` are
// given (ReferenceFor), cpu_ratio and memory_ratio, this program's over that engine's, and
// that engine's instructions (ref_Ginstr with its results file, ref_H_Ginstr with its
// hydraulics alone), to set beside callgrind's total of this program's run.
inline void TimeProgramRuns(benchmark::State& state, const fs::path& program, const fs::path& project,
                            const std::string& key) {
    const ReferenceFigures reference = ReferenceFor(key);
    for (auto _ : state) {
        const ProgramRun run = RunProgram(program, project);
        if (!run.ok) {
            state.SkipWithError("the run failed");
            break;
        }
        state.SetIterationTime(run.cpu_s);
        state.counters["cpu_s"] = run.cpu_s;
        state.counters["peak_MB"] = run.peak_mb;
        if (reference.cpu_s > 0) state.counters["cpu_ratio"] = run.cpu_s / reference.cpu_s;
        if (reference.peak_mb > 0) state.counters["memory_ratio"] = run.peak_mb / reference.peak_mb;
        if (reference.instructions_g > 0) state.counters["ref_Ginstr"] = reference.instructions_g;
        if (reference.hydraulics_instructions_g > 0)
            state.counters["ref_H_Ginstr"] = reference.hydraulics_instructions_g;
    }
}

// The settings of a benchmark timed by TimeProgramRuns (pass to Apply): one run an
// iteration, five of them, their aggregates in milliseconds of CPU.
inline void ProgramRunSettings(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(5)
        ->UseManualTime()
        ->ReportAggregatesOnly(true);
}

}  // namespace qorsim::bench
