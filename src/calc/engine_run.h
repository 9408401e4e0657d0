#pragma once
// The run of the calculation engine `qorsim` after the calculation settings dialog: offers
// to keep the previous summary, starts the engine beside the workbench's own program with
// the project file, waits for it (the user may stop it), tests its report and results file,
// removes the temporary files and opens the results, or tells why not and shows the
// engine's report.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pelmo {

inline constexpr const char* kEngineProgram = "qorsim";
inline constexpr int32_t kMaxCommandLine = 1024;

// What the run needs from the windows and from the results reader; an unset entry falls back
// as each says.
struct CalculationServices {
    // Tests the results file clsFiles.Path + outFile: 0 valid, 1 invalid, 2 incompatible, 3
    // from an older release. Unset: ReadSimulationFiles.
    std::function<int32_t(const std::string& outFile)> readSimulationFiles;
    // Shows the engine's report (full path) in a new report window with its first "***"
    // selected. Unset: not shown.
    std::function<void(const std::string& reportPath)> showSummaryWindow;
    // The folder of the engine program. Unset: the folder of the running program.
    std::function<std::string()> programFolder;
    // Lets the windows repaint while the engine runs, without taking the user's input.
    // Unset: DoEvents.
    std::function<void()> letWindowsPaint;
    // While the engine runs: the ways to stop it offered (Escape, a Stop button, calling
    // StopCalculation), and taken away again. Unset: none.
    std::function<void(bool running)> showStop;
};
CalculationServices& CalcServices();

// The folder of the running program (no closing "/").
std::string ProgramFolder();

// Set by the settings dialog when it wrote the expanded controls file and P96TMP.PRO for this
// run: only then does the engine get P96TMP.PRO, and the run remove both afterwards.
extern bool ExpandedControlsWritten;

struct EngineCommand {
    std::string program;
    std::vector<std::string> args;  // project file, report name, "$$"
    // The four parts in double quotes with one blank between: what the length limit counts.
    std::string CommandLine() const;
};
// The command of the run for the names in clsFiles (the report name as given).
EngineCommand BuildEngineCommand(const std::string& reportName);

// Why the run may not write the file `name` of the project folder again: it, or the file the
// engine begins under its name + ".part", is another user's, which the run would remove and
// make anew as its own ("X belongs to another user (Y): ..."); "" when neither is.
std::string OtherUsersRunFile(const std::string& name);

// 1 when copying or deleting the previous summary failed (the run stops), else 0.
int32_t AskSaveSummary();
// Deletes the hydraulics file unless it is kept (or was this run's input); 0 or the error.
int32_t DeleteHbiFile();
// The run itself (after the dialog's OK). A file of the run that is there but no regular file
// ("$", the results or hydraulics file ...) is refused by name before anything starts.
void RunCalculation();
// How the last calculation in the project folder ended, for Report > Summary Output.
struct RunOutcome {
    bool known = false;         // a run of this session, or the engine's status file, tells it
    bool failed = false;        // it gave no results of its own (failed, stopped, not finished)
    std::string why;            // why, as the run's message said it ("" when it succeeded)
    std::string kept;           // the line that says the results of before are kept, "" for none
    bool reportWritten = true;  // the run wrote the report named (not one an earlier run left)
    std::string report;         // the report's bare name in the folder
};
// The run of this session in the folder of the project at hand, while its report is as that
// run left it; else what the engine's status file "$$" there says (the engine writes it with
// every run: a failure's first error, or nothing when the engine did not finish); else
// nothing known.
RunOutcome LastRunOutcome();

// Asks the running engine to end (made to two seconds later, or at once when asked again):
// the run then ends without results, what the engine left half-written removed, the project
// open as it was, and the user told why. Nothing when no engine runs.
void StopCalculation();

}  // namespace pelmo
