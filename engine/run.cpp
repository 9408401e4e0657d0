#include "engine/run.h"

#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/demand.h"
#include "engine/file_access.h"
#include "engine/model_input.h"
#include "engine/quality.h"
#include "engine/results_file.h"
#include "engine/simulation.h"
#include "platform/fs.h"

namespace qorsim {

namespace {
std::string Now() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[64];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &tm);
    return buf;
}
const char* FormulaName(Formula f) {
    switch (f) {
        case Formula::kHazenWilliams:
            return "Hazen-Williams (C value)";
        case Formula::kColebrook:
            return "Darcy-Weisbach, Colebrook-White (roughness in mm)";
        case Formula::kSwameeJain:
            return "Darcy-Weisbach, Swamee-Jain (roughness in mm)";
        case Formula::kChezyManning:
            return "Chezy-Manning (n value)";
    }
    return "";
}
std::string Base(const std::string& name) {
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}
}  // namespace

std::string ResultsFileName(const EngineSettings& s, const std::string& project_file) {
    std::string name = pelmo::BareFileName(s.bfile);
    if (!name.empty()) return name;
    return Base(pelmo::BareFileName(project_file)) + ".OUT";
}

std::vector<std::string> ReportHeading(const Network& net, const EngineSettings& s, const RunFiles& files,
                                       bool period_known) {
    std::vector<std::string> h;
    h.push_back(std::string(kEngineName) + " " + kEngineVersion +
                "  hydraulic calculation engine of Pelmo        run " + Now());
    h.push_back(std::string(78, '='));
    for (const auto& t : net.title)
        if (t.find_first_not_of(' ') != std::string::npos) h.push_back(t);
    if (!net.project_title.empty()) h.push_back("Project: " + net.project_title);
    h.push_back("Project file ......: " + files.project_file);
    for (const auto& f : files.inputs) h.push_back("Input file ........: " + f);
    h.push_back("Results file ......: " + ResultsFileName(s, files.project_file));
    if (!s.calculate_hydraulics)
        h.push_back("Hydraulics from ..: " + s.hbi_use);
    else if (!s.hbi_save.empty())
        h.push_back("Hydraulics file ...: " + s.hbi_save);
    int pumps = net.CountKind(LinkKind::kPump), hydrants = net.CountKind(LinkKind::kHydrant), valves = 0;
    for (const Link& l : net.links) valves += IsValve(l.kind);
    h.push_back("Nodes .............: " + std::to_string(net.nodes.size()) + " (" +
                std::to_string(net.junctions) + " junctions, " + std::to_string(net.tanks.size()) +
                " reservoirs and tanks)");
    h.push_back("Links .............: " + std::to_string(net.links.size()) + " (" +
                std::to_string(net.links.size() - size_t(pumps + hydrants + valves)) + " pipes, " +
                std::to_string(pumps) + " pumps, " + std::to_string(hydrants) + " hydrants, " +
                std::to_string(valves) + " valves)");
    h.push_back("Head loss .........: " + std::string(FormulaName(net.options.formula)));
    h.push_back("Specific gravity ..: " + NumberText(net.options.density) +
                (float(net.options.density) == 9.81f ? "  (heads shown in kPa)" : ""));
    h.push_back("Viscosity .........: " + NumberText(net.options.viscosity) + " m2/s");
    const int64_t stop = std::max(s.stop, s.start);
    const ReportTimes rt = MakeReportTimes(s);
    if (!period_known) {
        h.push_back("Period ............: none (the hydraulics file was not read)");
    } else if (stop == s.start) {
        // One time: no step is taken, whatever the file gives.
        h.push_back("Period ............: " + ClockText(s.start) + " only (a steady state)");
        h.push_back("Report times ......: " + ClockText(rt.start) + " (1)");
    } else {
        h.push_back("Period ............: " + ClockText(s.start) + " to " + ClockText(stop) +
                    ", hydraulic step " + ClockText(s.hydraulic_step));
        h.push_back("Report times ......: from " + ClockText(rt.start) + " every " + ClockText(rt.step) +
                    " (" + std::to_string(rt.count) + ")");
    }
    h.push_back("Trials, accuracy ..: " + std::to_string(s.trials) + ", " + NumberText(s.qacc) + " m3/h, " +
                NumberText(s.hacc) + " m");
    h.push_back("Pressure threshold : " + NumberText(net.options.global_threshold) +
                " (nodes without their own)");
    const char* q[] = {"none", "chemical", "age", "trace"};
    h.push_back("Water quality .....: " + std::string(q[std::clamp(net.quality.kind, 0, 3)]) + ", segments " +
                std::to_string(s.segments));
    if (net.quality.kind >= 1 && net.quality.kind <= 3)
        h.push_back("Inflowing water ...: " + QualityModel::InflowText(net.quality.kind));
    h.push_back("Demand ............: " + std::string(kDemandFormulaText));
    h.push_back("Page length .......: " + (s.page_size >= kLeastPageSize
                                               ? std::to_string(s.page_size) + " lines"
                                               : std::string("no page breaks")));
    h.push_back(std::string(78, '='));
    return h;
}

namespace {
// Without a period the hydraulics come from a saved hydraulics file, whose clock the run
// takes over; nothing is saved then. Gives why the file cannot be used, or "".
std::string UseSavedHydraulics(const Network& net, const RunFiles& files, EngineSettings* s, HbiReader* used,
                               std::string* used_name) {
    std::string used_error;
    *used_name = pelmo::BareFileName(s->hbi_use);
    const std::string found = used_name->empty() ? "" : pelmo::FindFileNoCase(files.directory, *used_name);
    if (used_name->empty())
        used_error = "QORSIM.INI gives neither a period ([GENERAL]) nor a hydraulics file (HYDRAULICS USE)";
    else if (found.empty())
        used_error = "the hydraulics file " + *used_name + " does not exist";
    else if (const std::string outside = LinkOutsideText(found); !outside.empty())
        used_error = "the hydraulics file " + outside;
    else if (!used->Open(found, net, &used_error))
        used_error = "the hydraulics file " + *used_name + " " + used_error;
    if (used_error.empty()) {
        s->start = used->Start();
        s->stop = used->Stop();
        s->hydraulic_step = used->Step();
    }
    s->hbi_save.clear();
    return used_error;
}

// The report written, ended by the run's outcome. A report that cannot be written whole
// (a full disk) is written again with its errors and warnings alone, the room of the part
// written given back first, so that it still says why the run failed. False when the whole
// could not be written.
bool WriteReport(Report& rep, const RunFiles& files, int page_size, int status) {
    rep.SetClosing(status == kRunOk ? "Run completed" : "Run failed");
    std::string why;
    if (rep.Write(files.report_path, page_size, &why)) return true;
    rep.Error("cannot write the report " + files.report_path + ": it " + why +
              "; it holds its errors and warnings alone");
    rep.SetClosing("Run failed");
    rep.Write(files.report_path, page_size, nullptr, true);
    return false;
}

// The end of every run: the report, the status file, and for a run that succeeded so far,
// `commit` (the results and hydraulics files given their names, or why not). A file that
// cannot be written fails the run, and the report and the status file are written again to
// say so; the files of a failed run never take their names. Gives the status.
int EndRun(Report& rep, const RunFiles& files, int page_size, int status,
           const std::function<std::string()>& commit = nullptr) {
    rep.CountUnlisted();
    if (!WriteReport(rep, files, page_size, status)) status = kRunFailed;
    if (files.write_status) {
        if (const std::string why = files.write_status(status); !why.empty()) {
            rep.Error(why);
            if (status == kRunOk) status = kRunFailed;
            WriteReport(rep, files, page_size, status);
        }
    }
    if (status != kRunOk || !commit) return status;
    if (const std::string why = commit(); !why.empty()) {
        rep.Error(why);
        status = kRunFailed;
        WriteReport(rep, files, page_size, status);
        if (files.write_status) files.write_status(status);
    }
    return status;
}

// A folder, a link or anything else that is not a regular file under the name of a file
// the run writes is refused and left as it is, and so is a file the user may not write or
// replace (another user's, or where the folder forbids it). False, with the error in the
// report, when one is.
bool OutputsWritable(Report& rep, const RunFiles& files, const std::string& out_name,
                     const std::string& hbi_name) {
    for (const auto& [name, what, key] : {std::tuple{out_name, "results file", "BFILE"},
                                          std::tuple{hbi_name, "hydraulics file", "HYDRAULICS SAVE"}}) {
        if (name.empty()) continue;
        const std::string why = CannotWrite(pelmo::OsPath(pelmo::JoinPath(files.directory, name)), true);
        if (!why.empty()) {
            rep.Error(std::string("QORSIM.INI ") + key + ": " + name + " " + why +
                      "; the run leaves it as it is and writes no " + what + " there: name another file");
            return false;
        }
    }
    return true;
}

// The results file's header for the run; `used_name` is the hydraulics file used, if any.
OutHeader MakeOutHeader(const Network& net, const EngineSettings& s, const RunFiles& files,
                        const std::string& used_name) {
    OutHeader h;
    h.formula = int32_t(net.options.formula);
    h.trials = s.trials;
    h.segments = s.segments;
    const ReportTimes rt = MakeReportTimes(s);
    double unit = 3600;
    ChooseTimeUnit(rt.step, &h.time_unit, &unit);
    h.start = float(double(rt.start) / unit);
    h.step = float(double(rt.step) / unit);
    h.duration = float(double(rt.count - 1) * double(rt.step) / unit);
    h.hydraulic_step = float(double(s.hydraulic_step) / unit);
    h.accuracy = float(s.qacc);
    h.minimum_travel = float(s.minimum_travel);
    h.density = float(net.options.density);
    h.viscosity = float(net.options.viscosity);
    h.diffusivity = float(net.quality.diffusivity);
    h.title0 = std::string(kEngineName) + " " + kEngineVersion + "  " + Now();
    h.project_title = net.project_title;
    h.project_file = files.project_file;
    h.xy_file = files.xy_file;
    h.con_file = files.con_file;
    h.phf_file = files.phf_file;
    h.hbi_file = s.calculate_hydraulics ? pelmo::BareFileName(s.hbi_save) : used_name;
    h.head_factor = float(net.options.density) == 9.81f ? 9.81 : 1.0;
    return h;
}

std::string InParentheses(const std::string& failure) {
    return failure.empty() ? "" : " (" + failure + ")";
}

// The end of a run whose files were begun: a write that failed (a full disk, a limit on
// the file size) ends the run with its reason, and neither file is left behind; else the
// results file is written to its end, still under its temporary name. Gives the status.
int CompleteFiles(Report& rep, const RunFiles& files, const std::string& out_path,
                  const std::string& hbi_path, OutWriter& out, HbiWriter& hbi, bool ok, int solves,
                  int iterations, int search_trials) {
    if (!ok) {
        if (!out.Failure().empty())
            rep.Error("cannot write the results file " + out_path + InParentheses(out.Failure()));
        else if (!hbi.Failure().empty() && rep.Errors() == 0)
            rep.Error("cannot write the hydraulics file " + hbi_path + InParentheses(hbi.Failure()));
        out.Abort();
        hbi.Abort();
        if (rep.Errors() == 0) rep.Error("the results file could not be written");
        return kRunFailed;
    }
    rep.Line("Solves: " + std::to_string(solves) + ", trials: " + std::to_string(iterations) +
             (search_trials > 0 ? ", and " + std::to_string(search_trials) + " searching the valves' states"
                                : std::string()));
    if (!out.Finish(rep.Warnings() + files.input_warnings > 0)) {
        rep.Error("cannot complete the results file " + out_path + InParentheses(out.Failure()));
        hbi.Abort();
        return kRunFailed;
    }
    return kRunOk;
}
}  // namespace

int RunEngine(Network net, const EngineSettings& settings, const RunFiles& files, Report* report) {
    Report& rep = *report;
    EngineSettings s = settings;
    HbiReader used;
    std::string used_name, used_error;
    if (!s.calculate_hydraulics && rep.Errors() == 0)
        used_error = UseSavedHydraulics(net, files, &s, &used, &used_name);
    rep.SetHeading(ReportHeading(net, s, files, used_error.empty()));
    // An old results file must not outlive a failed run: the workbench would take it as
    // this run's outcome.
    const std::string out_name = ResultsFileName(s, files.project_file);
    const std::string out_path = pelmo::JoinPath(files.directory, out_name);
    const std::string hbi_name = s.calculate_hydraulics ? pelmo::BareFileName(s.hbi_save) : "";
    if (!OutputsWritable(rep, files, out_name, hbi_name))
        return EndRun(rep, files, s.page_size, kRunInputError);
    // A run that ends here removes the old results file; otherwise OutWriter::Open takes it
    // away (and writes the new one over it).
    if (rep.Errors() > 0 || !used_error.empty()) {
        std::error_code ec;
        std::filesystem::remove(pelmo::OsPath(out_path), ec);
        if (rep.Errors() == 0) rep.Error(used_error);
        return EndRun(rep, files, s.page_size, kRunInputError);
    }
    const OutHeader h = MakeOutHeader(net, s, files, used_name);

    // The files are begun (under their temporary names) before the simulation is prepared,
    // which may then let the network's elements go as soon as it has read them. A file that
    // cannot be written is told only after the network's own errors, as a run failure.
    OutWriter out;
    const bool out_open = out.Open(out_path, net, h);
    HbiWriter hbi;
    const bool save = s.calculate_hydraulics && !h.hbi_file.empty();
    const std::string hbi_path = save ? pelmo::JoinPath(files.directory, h.hbi_file) : "";
    const bool hbi_open = !out_open || !save || hbi.Open(hbi_path, net, s);
    Simulation sim(net, s, &rep);
    if (!s.calculate_hydraulics) sim.UseHydraulics(&used);
    if (!sim.Prepare(out_open && hbi_open ? &net : nullptr))
        return EndRun(rep, files, s.page_size, kRunInputError);
    if (!out_open) {
        rep.Error("cannot write the results file " + out_path + InParentheses(out.Failure()));
        return EndRun(rep, files, s.page_size, kRunFailed);
    }
    if (!hbi_open) {
        // The results file begun goes first: what it holds is let go before the report is written.
        out.Abort();
        rep.Error("cannot write the hydraulics file " + hbi_path + InParentheses(hbi.Failure()));
        return EndRun(rep, files, s.page_size, kRunFailed);
    }
    // From here on the report goes to its file as it is made: a long run's status lines are
    // never held whole. Where it cannot be opened now, it is held, and its end tells why.
    rep.Stream(files.report_path, s.page_size);
    bool ok =
        sim.Run(out, save ? Simulation::StateSink([&](const HydraulicState& st) { return hbi.State(st); })
                          : Simulation::StateSink());
    if (ok && save && !hbi.Finish()) {
        rep.Error("cannot write the hydraulics file " + hbi_path + InParentheses(hbi.Failure()));
        ok = false;
    }
    const int status =
        CompleteFiles(rep, files, out_path, hbi_path, out, hbi, ok, sim.Solves(), sim.Iterations(),
                      sim.SearchTrials());
    // The hydraulics file first: the results file is what tells a run that succeeded.
    auto commit = [&]() -> std::string {
        if (save && !hbi.Commit())
            return "cannot write the hydraulics file " + hbi_path + InParentheses(hbi.Failure());
        if (out.Commit()) return "";
        std::error_code ec;
        if (save) std::filesystem::remove(pelmo::OsPath(hbi_path), ec);
        return "cannot write the results file " + out_path + InParentheses(out.Failure());
    };
    return EndRun(rep, files, s.page_size, status, commit);
}

namespace {
const char* const kUsage =
    "usage: qorsim PROJECTFILE [REPORTFILE [LOGFILE]]\n"
    "       qorsim --help | --version\n"
    "\n"
    "Runs the hydraulic (and water-quality) calculation of a Pelmo project, as the\n"
    "workbench does for Calculate > Start: qorsim PROJECT.PRO \"$\" \"$$\".\n"
    "\n"
    "Arguments:\n"
    "  PROJECTFILE  the project file (.PRO, or P96TMP.PRO of a periodic run); a\n"
    "               relative name is taken in the current folder\n"
    "  REPORTFILE   the report, \"$\" when left out; a name without a folder is\n"
    "               taken in the project's folder\n"
    "  LOGFILE      a short log of the run, \"$$\" when left out; likewise\n"
    "  A word that begins with \"-\" is taken as an option: name a file that\n"
    "  begins so with its folder (./-A.PRO).\n"
    "\n"
    "Files read, in the project's folder:\n"
    "  QORSIM.INI   the run's settings: period, steps, trials and accuracy, report,\n"
    "               results and hydraulics file names, water-quality times\n"
    "  the section files the project file names: .BAS and .XY (both needed),\n"
    "  .PAT, .STF (.STT in a periodic run), .WQI and .PHF; with HYDRAULICS USE in\n"
    "  QORSIM.INI, the hydraulics file (.HBI) it names instead of a calculation\n"
    "\n"
    "Files written, in the project's folder:\n"
    "  the report and the log, always; the results file (BFILE in QORSIM.INI, else\n"
    "  the project's name with .OUT) only when the run completes, and the\n"
    "  hydraulics file of HYDRAULICS SAVE. A results or hydraulics file of an\n"
    "  earlier run is removed first (written over when it can be). Under the name\n"
    "  of a file the run writes, a folder, a link, a FIFO or anything else that\n"
    "  is not a regular file is refused and left as it is, as is a file you may\n"
    "  not write (or, in a folder where only a file's owner may remove it,\n"
    "  replace); a FIFO or a device is not read either. The run is then not\n"
    "  made.\n"
    "\n"
    "Exit status:\n"
    "  0  the run completed (the report may hold warnings, lines with ***)\n"
    "  1  the input was refused: the project, its section files or QORSIM.INI\n"
    "     (the report says why, on lines that begin with *** ERROR), or the\n"
    "     arguments (no file is written)\n"
    "  2  the run failed: a file could not be written or the calculation stopped\n";

namespace fs = std::filesystem;

// The options a person types: they write no file. A word that begins with "-" is an
// option: one the program does not know is refused wherever it stands, before any file is
// read or written (a file whose name begins so is named with its folder: ./-A.PRO). True,
// with the status, when the program has answered so (or refused the arguments).
bool AnsweredOptions(const std::vector<std::string>& args, int* status) {
    if (args.size() >= 2 && (args[1] == "--help" || args[1] == "-h")) {
        std::fputs(kUsage, stdout);
        *status = kRunOk;
        return true;
    }
    if (args.size() >= 2 && args[1] == "--version") {
        std::printf("%s %s, the hydraulic calculation engine of Pelmo\n", kEngineName, kEngineVersion);
        *status = kRunOk;
        return true;
    }
    const auto unknown = std::find_if(args.begin() + std::min<size_t>(args.size(), 1), args.end(),
                                      [](const std::string& a) { return !a.empty() && a[0] == '-'; });
    if (args.size() < 2 || args[1].empty() || unknown != args.end()) {
        if (unknown != args.end()) std::fprintf(stderr, "qorsim: unknown option %s\n", unknown->c_str());
        std::fprintf(stderr,
                     "usage: qorsim PROJECTFILE [REPORTFILE [LOGFILE]]\n"
                     "       qorsim --help | --version\n");
        *status = kRunInputError;
        return true;
    }
    return false;
}

// Argument i, the report or the log, `standard` when it is not given. A name with its
// folder is taken as it stands (the workbench may pass one); a relative name is reduced to
// its bare name, so nothing lands outside the project folder `dir`.
std::string InProjectFolder(const std::vector<std::string>& args, size_t i, const char* standard,
                            const fs::path& dir) {
    const std::string name = args.size() > i ? args[i] : std::string();
    if (!name.empty() && fs::path(name).is_absolute()) return name;
    const std::string bare = pelmo::BareFileName(name);
    return (dir / (bare.empty() ? standard : bare)).string();
}

bool& GivesBackPages() {
    static bool give = false;
    return give;
}

// The reading has let go of the model it read the network from: pages of the heap that only
// freed blocks hold go back to the system. Else what the run makes next may or may not find
// room among them, by how the reading's blocks happened to lie (Net6 in a folder on tmpfs
// peaked 150 kB above the same run on ext4, its links' array mapped beside the holes).
void GiveBackFreedPages() {
#if defined(__GLIBC__)
    if (GivesBackPages()) malloc_trim(0);
#endif
}

// Reads the project and runs it; whatever went wrong, the workbench must find a report
// that says so. `files` holds the report and what writes the status file. Gives the status.
int RunProject(const fs::path& project, const RunFiles& files, const std::string& log_path,
               const std::string& log_refused, Report* report, ProjectInput* input) {
    input->files = files;
    try {
        // The names the project holds are the program's text; the system's are UTF-8.
        ReadProject(pelmo::FromOsPath(project.string()), input, report);
        GiveBackFreedPages();
        if (!log_refused.empty())
            report->Error("the log file " + log_path + " " + log_refused +
                          "; the run is not made: name another log file");
        return RunEngine(std::move(input->net), input->settings, input->files, report);
    } catch (const std::exception& e) {
        report->Error(std::string("the run stopped: ") + e.what());
        const fs::path out =
            project.parent_path() / ResultsFileName(input->settings, project.filename().string());
        std::error_code ec;
        if (CannotWrite(out.string(), true).empty()) fs::remove(out, ec);
        return EndRun(*report, input->files, input->settings.page_size, kRunFailed);
    }
}

// The room the status file takes as the run begins: its lines, with a long first error.
constexpr size_t kStatusRoom = 8192;

// The report's errors, each with the lines that carry it on ("    ..."), without the
// "*** ERROR " before it: a reader's message spans lines (the line it is about, then why).
std::vector<std::vector<std::string>> ReportErrors(const Report& report) {
    const std::string star = "*** ERROR ", on = "    ";
    std::vector<std::vector<std::string>> errors;
    bool in_error = false;
    for (const std::string& line : report.Notes()) {
        if (line.compare(0, star.size(), star) == 0) {
            errors.push_back({line.substr(star.size())});
            in_error = true;
        } else if (in_error && line.compare(0, on.size(), on) == 0) {
            errors.back().push_back(line);
        } else {
            in_error = false;
        }
    }
    return errors;
}

// The length of the whole, shortest-form UTF-8 character at text[i] (no surrogate, none past
// U+10FFFF); 0 when there is none.
size_t Utf8CharAt(std::string_view text, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b = byte(i);
    const size_t len = b < 0x80                 ? 1
                       : b >= 0xC2 && b <= 0xDF ? 2
                       : b >= 0xE0 && b <= 0xEF ? 3
                       : b >= 0xF0 && b <= 0xF4 ? 4
                                                : 0;
    if (len == 0 || i + len > text.size()) return 0;
    for (size_t k = i + 1; k < i + len; ++k)
        if ((byte(k) & 0xC0) != 0x80) return 0;
    // The second byte's range rules out the overlong forms, the surrogates and the code
    // points past U+10FFFF.
    if (len == 3 && ((b == 0xE0 && byte(i + 1) < 0xA0) || (b == 0xED && byte(i + 1) >= 0xA0))) return 0;
    if (len == 4 && ((b == 0xF0 && byte(i + 1) < 0x90) || (b == 0xF4 && byte(i + 1) >= 0x90))) return 0;
    return len;
}
}  // namespace

std::string ConsoleText(std::string_view line) {
    std::string shown;
    shown.reserve(line.size());
    for (size_t i = 0; i < line.size();) {
        // A character is taken whole: a 0x85 within one is never looked at on its own.
        const size_t n = std::max<size_t>(Utf8CharAt(line, i), 1);
        if (line[i] == '\x85')
            shown += "...";
        else
            shown.append(line, i, n);
        i += n;
    }
    return shown;
}

std::string StatusFileText(const std::vector<std::string>& args, const std::string& dir, const Report& report,
                           int warnings, int status, double seconds) {
    std::string text;
    for (const std::string& a : args) text += (text.empty() ? "" : " ") + ("\"" + a + "\"");
    text += "\r\nfolder " + dir + "\r\nerrors " + std::to_string(report.Errors()) + ", warnings " +
            std::to_string(warnings) + "\r\nstatus " + std::to_string(status) + ", " + NumberText(seconds) +
            " s\r\n";
    if (status == kRunOk) return text;
    const std::string full = std::strerror(ENOSPC), quota = std::strerror(EDQUOT);
    const std::vector<std::vector<std::string>> errors = ReportErrors(report);
    bool disk_full = false;
    for (const auto& lines : errors)
        for (const std::string& line : lines)
            disk_full =
                disk_full || line.find(full) != std::string::npos || line.find(quota) != std::string::npos;
    if (disk_full) text += "disk full\r\n";
    // The first error whole, its lines joined: a message spans lines (where, then why).
    if (!errors.empty()) {
        std::string first;
        for (const std::string& line : errors.front()) {
            const size_t begin = line.find_first_not_of(' '), end = line.find_last_not_of(' ');
            if (begin != std::string::npos)
                first += (first.empty() ? "" : " ") + line.substr(begin, end - begin + 1);
        }
        text += "error " + ConsoleText(first).substr(0, kStatusRoom / 2) + "\r\n";
    }
    return text;
}

namespace {

// A run started by hand says on the console why it failed: the report's errors, the
// project file that could not be opened among them.
void TellFailure(const Report& report, const std::string& report_path) {
    for (const auto& lines : ReportErrors(report))
        for (const std::string& line : lines) std::fprintf(stderr, "qorsim: %s\n", ConsoleText(line).c_str());
    std::fprintf(stderr, "qorsim: the run failed; the report is %s\n", report_path.c_str());
}

// A run refused before it could write its report still says so in its status file, where one
// can be written: an earlier run's "status 0" left there would tell it succeeded.
void TellRefusedRun(const std::vector<std::string>& args, const std::string& dir, const std::string& log_path,
                    const std::string& why) {
    ReservedFile log;
    if (!log.Open(log_path, 0, nullptr)) return;
    Report report;
    report.Error(why);
    std::string unwritten;
    log.Write(StatusFileText(args, dir, report, 0, kRunInputError, 0), &unwritten);
}

}  // namespace

void GiveBackPagesAfterReading(bool give) {
    GivesBackPages() = give;
}

int RunProgram(const std::vector<std::string>& args) {
    // A limit on the size of the files written makes a write fail, which the run reports,
    // rather than end the program without a report.
    std::signal(SIGXFSZ, SIG_IGN);
    if (int status = kRunOk; AnsweredOptions(args, &status)) return status;
    const auto started = std::chrono::steady_clock::now();
    std::error_code ec;
    fs::path project = fs::absolute(fs::path(args[1]), ec);
    if (ec) project = fs::path(args[1]);
    const fs::path dir = project.parent_path();
    const std::string report_path = InProjectFolder(args, 2, "$", dir);
    const std::string log_path = InProjectFolder(args, 3, "$$", dir);
    // The report and the log are looked at before anything is read: a FIFO or a device under
    // either name would hold the run for ever, and a file the user may not write stays. Without
    // a report the run is not made; a log that cannot be written is an error in the report.
    std::string refused;
    if (!fs::is_directory(dir, ec))
        refused = "the project folder " + dir.string() + " does not exist";
    else if (const std::string why = CannotWrite(report_path, false); !why.empty())
        refused = "the report " + report_path + " " + why + "; the run is not made: name another report file";
    if (!refused.empty()) {
        std::fprintf(stderr, "qorsim: %s\n", refused.c_str());
        TellRefusedRun(args, dir.string(), log_path, refused);
        return kRunInputError;
    }
    // The status file takes its room now: a disk the run fills still lets it say how it ended.
    std::string log_refused;
    ReservedFile log;
    if (!log.Open(log_path, kStatusRoom, &log_refused) && log_refused.empty())
        log_refused = "cannot be written";

    Report report;
    ProjectInput input;
    RunFiles files;
    files.report_path = report_path;
    if (log_refused.empty())
        files.write_status = [&](int status) {
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            std::string why;
            if (log.Write(StatusFileText(args, dir.string(), report,
                                         report.Warnings() + input.files.input_warnings, status, seconds),
                          &why))
                return std::string();
            return "cannot write the status file " + log_path + ": it " + why;
        };
    const int status = RunProject(project, files, log_path, log_refused, &report, &input);
    if (status != kRunOk) TellFailure(report, report_path);
    return status;
}

}  // namespace qorsim
