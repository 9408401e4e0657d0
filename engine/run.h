#pragma once
// One engine run on a network already read: checks, the period's hydraulics, the results
// file, the hydraulics file when asked, and the report, which is always written.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/network.h"
#include "engine/report.h"
#include "engine/settings.h"

namespace qorsim {

inline constexpr const char* kEngineName = "QORSIM";
inline constexpr const char* kEngineVersion = "1.0";

// Exit status of the program: 0 success, 1 an input error, 2 a failure during the run.
enum RunStatus { kRunOk = 0, kRunInputError = 1, kRunFailed = 2 };

struct RunFiles {
    std::string directory;     // the project directory; every other name is inside it
    std::string project_file;  // bare name of the project file (results header)
    std::string report_path;   // where the report goes
    std::string xy_file;       // as the results header names it
    std::string con_file, phf_file;
    std::vector<std::string> inputs;  // section files read, for the heading
    int input_warnings = 0;           // warnings of the reading, already in the report
    // Writes the status file for the run as it ends with `status` (RunStatus): "" once written,
    // else the error that says why not. Unset: the run writes none.
    std::function<std::string(int status)> write_status;
};

// The results file's name: BFILE, else the project file's base name with ".OUT".
std::string ResultsFileName(const EngineSettings& s, const std::string& project_file);

// The heading of the report for a run. `period_known` false: the period was to come from a
// hydraulics file that was not read, and the heading says so in its place.
std::vector<std::string> ReportHeading(const Network& net, const EngineSettings& s, const RunFiles& files,
                                       bool period_known = true);

// Runs and writes the results; the caller has put any input errors of its own into
// report (a report with errors is not run). Without a period (no [GENERAL]) the hydraulics
// come from the hydraulics file HYDRAULICS USE names, with its clock. Writes the report and
// the status file, and gives the exit status. A file of the run that cannot be written whole
// (the results, hydraulics, report or status file) fails the run (kRunFailed), with the file
// and the system's reason in the report where it can still be written; the results and
// hydraulics files take their names only after the report and the status file are written. The network is
// taken over: a run without a water-quality analysis lets its nodes, links and rules go once it has read
// them.
int RunEngine(Network net, const EngineSettings& s, const RunFiles& files, Report* report);

// A line of the report as the console and the status file show it, which are read as UTF-8:
// the ellipsis by which a message cuts a line it quotes (0x85 in the program's code page,
// which the report keeps) is no UTF-8 text, and becomes "...". A 0x85 that is part of a
// UTF-8 character (of a name the system gave) stays as it is.
std::string ConsoleText(std::string_view line);

// The status file's text: the arguments, the folder, the counts of errors and warnings, the
// status and the seconds the run took; after a failure the first error, and "disk full" when a
// file could not be written for want of room on the disk (or in the user's share of it).
std::string StatusFileText(const std::vector<std::string>& args, const std::string& dir, const Report& report,
                           int warnings, int status, double seconds);

// The program: qorsim PROJECT [REPORT [LOG]], as the workbench starts it with the project
// file, "$" and "$$". REPORT and LOG without a folder are taken in the project file's folder
// (any folder part of a relative name is dropped); a relative project file is taken in the
// current folder. Reads the project, runs it and writes the report;
// LOG (the status file) gets a few lines on the run: "status N" with the exit status, and after
// a failure "error" with the first error and "disk full" when a file could not be written for
// want of room; its room is taken as the run begins, and it stays empty until the run ends. Gives the exit
// status (RunStatus). "--help" and
// "--version" print the usage or the version and write no file; any other word that
// begins with "-" is refused with the short usage and nothing is written. A report that is
// no regular file the user may write (or a project folder that is gone) is refused on the
// console before anything is read, and the status file, where it can be written, says so
// ("status 1" and the error), so that no earlier run's "status 0" stays; a log that cannot be
// written is refused in the report.
int RunProgram(const std::vector<std::string>& args);

// Whether RunProgram gives the heap's freed pages back to the system once the project is read
// (the program alone does: the reading's holes then never add to its peak, wherever they
// happened to lie; a process that runs the engine many times over keeps them for its next
// run). Off unless set.
void GiveBackPagesAfterReading(bool give);

}  // namespace qorsim
