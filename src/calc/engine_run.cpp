#include "calc/engine_run.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "calc/engine_settings.h"
#include "calc/periodic_controls.h"
#include "calc/results_file.h"
#include "files/file_paths.h"
#include "files/project.h"
#include "files/section_io.h"
#include "model/app_objects.h"
#include "model/console.h"
#include "model/fixed_string.h"
#include "model/model_state.h"
#include "platform/app_info.h"
#include "platform/common_dialog.h"
#include "platform/end_guard.h"
#include "platform/fs.h"
#include "platform/partial_file.h"
#include "platform/process.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/own_files.h"
#include "shell/project_commands.h"
#include "shell/run_mark.h"
#include "shell/unfinished_run.h"

namespace pelmo {

namespace fs = std::filesystem;

bool ExpandedControlsWritten = false;

CalculationServices& CalcServices() {
    static CalculationServices services;
    return services;
}

std::string ProgramFolder() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : FromOsPath(exe.parent_path().string());
}

namespace {

// The file of that name in the project folder as it is on disk; "" when there is none.
std::string ProjectFile(const std::string& name) {
    const std::string bare = BareFileName(name);
    return bare.empty() ? std::string() : FindFileNoCase(AppObject().Files().Path(), bare);
}

// Deletes the project-folder file of the run's when it is there: noted as the program's, or
// of the form `programsForm` gives; false when the system refused. A file of the user's under
// the name stays as it is.
bool DeleteProjectFile(const std::string& name, ProgramsForm programsForm = nullptr) {
    const std::string path = ProjectFile(name);
    return path.empty() || RemoveOwnFile(path, programsForm) != Removal::kFailed;
}

// What a file looked like before the run, so that the run can tell a file it wrote from one
// an earlier run left.
FileStamp StampOfProjectFile(const std::string& name) {
    const std::string path = ProjectFile(name);
    return path.empty() || !IsRegularFile(path) ? FileStamp{} : StampOf(path);
}
bool WrittenSince(const std::string& name, const FileStamp& before) {
    const FileStamp now = StampOfProjectFile(name);
    return now.exists && now != before;
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// The last run of this session: how it ended, its folder, and its report as it left it (a
// report replaced since is another run's, and the outcome no longer tells of it).
struct SessionRun {
    bool made = false;
    std::string folder;
    FileStamp report;
    RunOutcome outcome;
};
SessionRun& LastSessionRun() {
    static SessionRun run;
    return run;
}

// Kept for Report > Summary Output: why the run gave no results ("" when it gave them), as its
// message said it, and the line of the results of before kept.
void RecordOutcome(const std::string& why, const std::string& keptLine, bool reportWritten) {
    const clsFiles& files = AppObject().Files();
    SessionRun& run = LastSessionRun();
    run.made = true;
    run.folder = files.Path();
    run.report = StampOfProjectFile(files.RPTfile);
    const std::string kept = keptLine.rfind("\r\n", 0) == 0 ? keptLine.substr(2) : keptLine;
    run.outcome = RunOutcome{true, !why.empty(), why, kept, reportWritten, BareFileName(files.RPTfile)};
}

// Set while the engine runs once the user asked to stop it.
bool stopAsked = false;

// Starts the engine and lets the windows run while it works; the main window is disabled by
// the caller. Gives the process id, 0 when it could not be started.
int32_t RunEngine(const EngineCommand& command) {
    int32_t tick = -1, ticksStopping = 0;
    stopAsked = false;
    struct StopShown {
        StopShown() {
            if (CalcServices().showStop) CalcServices().showStop(true);
        }
        ~StopShown() {
            AtEnd([] {
                if (CalcServices().showStop) CalcServices().showStop(false);
            });
        }
    } stopShown;
    return Console().SuperShell(command.program, command.args, vbNormalFocus, true, [&] {
        if (tick < 0) SetProgressVisible(true, Str(1449));
        // The engine tells nothing of its progress: the indicator only shows it is alive.
        tick = (tick + 1) % 100;
        Ui().ShowProgress(true, tick);
        // An engine asked to stop that has not ended two seconds later is made to.
        if (stopAsked && ++ticksStopping == 40) Console().StopWaitedProgram(true);
        if (CalcServices().letWindowsPaint)
            CalcServices().letWindowsPaint();
        else
            DoEvents();
    });
}

// The first of the files the run reads or writes in the project folder that is there but no
// regular file (a folder, FIFO or device), by its name on disk; "" when there is none. The
// engine would wait on a FIFO for ever, and so would copying the summary.
std::string NotRegularRunFile() {
    const clsFiles& files = AppObject().Files();
    for (const std::string& name :
         {std::string("$"), BareFileName(files.RPTfile), std::string("$$"), files.OUTfile,
          files.OUTfile + ".part", files.HBIfile, files.HBIfile + ".part"}) {
        if (BareFileName(name).empty()) continue;
        const std::string path = ProjectFile(name);
        if (!path.empty() && !IsRegularFile(path)) return BareFileName(path);
    }
    return "";
}

// A run refused before the engine starts: the status line no longer says a simulation is
// carried out while the reason shows.
void TellNotStarted(const std::string& why) {
    SetStatusText(Str(1440), 0);
    MsgBox(why, vbOKOnly | vbExclamation, DisplayName());
}

// The files of the run before that this run writes again (its results file, and the
// hydraulics file when hydraulics are calculated), kept under another name while the engine
// runs: the engine takes the names of the files it writes as soon as it begins them, and a
// run that is stopped or fails must leave the results of before as they were.
class PreviousRunFiles {
public:
    ~PreviousRunFiles() {
        AtEnd([this] { PutBack(); });
    }

    // Each file that is there moved aside; false (told, and the ones moved put back) when one
    // could not be. Another user's file, or one begun under the name the run writes first,
    // would be removed and made anew as this user's: nothing is moved and the run does not start.
    bool SetAside(const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            if (const std::string others = OtherUsersRunFile(name); !others.empty()) {
                TellNotStarted(others + "\r\n" + Str(2564));
                return false;
            }
        }
        for (const std::string& name : names) {
            const std::string path = ProjectFile(name);
            if (path.empty() || !IsRegularFile(path)) continue;
            const std::string aside = path + kSetAsideSuffix;
            std::error_code ec;
            fs::rename(OsPath(path), OsPath(aside), ec);
            if (ec) {
                PutBack();
                TellNotStarted(StrFilled(2419, {BareFileName(path), ec.message()}) + "\r\n" + Str(2564));
                return false;
            }
            moved_.push_back({path, aside, StampOf(aside)});
        }
        return true;
    }
    // Back under their own names, over what the run left there; one that cannot be is told.
    void PutBack() {
        for (const Moved& m : moved_) {
            std::error_code ec;
            fs::rename(OsPath(m.aside), OsPath(m.path), ec);
            if (ec)
                MsgBox(StrFilled(2418, {BareFileName(m.path), ec.message(), BareFileName(m.aside)}),
                       vbOKOnly | vbExclamation, DisplayName());
        }
        moved_.clear();
    }
    // The run succeeded: the files of before go.
    void Discard() {
        for (const Moved& m : moved_) RemoveOwnFile(m.aside, nullptr, &m.stamp);
        moved_.clear();
    }
    // The line that says the results of before are kept ("" when there were none).
    std::string KeptLine(const std::string& resultsName) const {
        for (const Moved& m : moved_)
            if (EqualsNoCase(BareFileName(m.path), BareFileName(resultsName)))
                return "\r\n" + StrFilled(2417, {BareFileName(m.path)});
        return "";
    }

private:
    struct Moved {
        std::string path, aside;
        FileStamp stamp;  // the file of before as set aside: only that goes
    };
    std::vector<Moved> moved_;
};

// The files a run writes under names of the program's picking: its report ("$") and status
// file ("$$"), and the names it gives the results' and hydraulics' unfinished and set-aside
// files. A file of the user's under one of them is kept under a free name before the run
// touches it; what the engine wrote there is the program's own once it has run.
// The engine's report begins with its name, its status file with the command it ran and
// the folder: whoever ran it, such a file is the engine's.
bool EnginesForm(const std::string& bytes) {
    const std::size_t line = bytes.find('\n');
    return bytes.rfind("QORSIM ", 0) == 0 || (bytes.rfind("\"", 0) == 0 && line != std::string::npos &&
                                              bytes.compare(line + 1, 7, "folder ") == 0);
}

class RunOwnFiles {
public:
    ~RunOwnFiles() {
        if (ran)
            for (const std::string& name : {report_.empty() ? std::string("$") : report_, std::string("$$")})
                NoteOwnFile(ProjectFile(name));
    }
    // False, told (the run does not start), when one could not be kept.
    bool KeepUsersFiles(const std::vector<std::string>& rewritten) {
        report_ = BareFileName(AppObject().Files().RPTfile);
        std::vector<std::string> names = {"$", report_, "$$"};
        for (const std::string& name : rewritten)
            if (!BareFileName(name).empty())
                for (const char* ending : {".part", kSetAsideSuffix}) names.push_back(name + ending);
        for (const std::string& name : names) {
            const std::string path = ProjectFile(name);
            if (path.empty() || KeepUsersFileAt(path, EnginesForm)) continue;
            TellNotStarted(StrFilled(2419, {BareFileName(path), std::strerror(errno)}) + "\r\n" + Str(2564));
            return false;
        }
        return true;
    }
    bool ran = false;

private:
    std::string report_;
};

// What the engine began and did not finish (".part" files it wrote) goes.
void RemoveHalfWritten(const std::vector<std::pair<std::string, FileStamp>>& partsBefore) {
    for (const auto& [name, before] : partsBefore)
        if (WrittenSince(name, before) && OtherUsersFile(ProjectFile(name)).empty())
            DeleteProjectFile(name, RunPartForm);
}

// After a stopped run: what the engine left half-written goes, the files of before are put
// back and the user is told; the project stays open as it was.
void EndStoppedRun(const std::vector<std::pair<std::string, FileStamp>>& partsBefore,
                   PreviousRunFiles& previous, bool reportWritten) {
    RemoveHalfWritten(partsBefore);
    SetProgressVisible(false, "");
    const std::string kept = previous.KeptLine(AppObject().Files().OUTfile);
    previous.PutBack();
    RecordOutcome(StrFilled(2565, {Str(2566)}), kept, reportWritten);
    // Stopped to exit: the user knows, and the exit follows.
    if (!ExitAfterCalculation)
        MsgBox(StrFilled(2565, {Str(2566)}) + "\r\n" + Str(2567) + kept, vbOKOnly | vbInformation,
               DisplayName());
}

// Why the run cannot start, before anything of the folder's is touched ("$" and "$$" go
// first); "" when it can, the folder's run mark then held. A file of the run that is no
// regular file would hold the engine for ever; a run of another window holds the mark.
std::string RunStartRefusal() {
    if (const std::string blocked = NotRegularRunFile(); !blocked.empty()) return blocked + " " + Str(2470);
    const clsFiles& files = AppObject().Files();
    return CalculationMark().Take(files.Path(), files.PROfile);
}

// The expanded controls file the settings wrote for this run, and the temporary project file.
void RemoveRunTemporaries() {
    const clsFiles& files = AppObject().Files();
    if (ExpandedControlsWritten && UCase(GetFileExtension(files.STFfile)) == "STT")
        DeleteProjectFile(files.STFfile);
    ExpandedControlsWritten = false;
    DeleteProjectFile(kTempProjectFile);
}

// What the engine said on its standard error of why it failed: its lines, each once, the last
// one (which names the report the user is pointed to anyway) left out when others come before
// it; at most ten lines, each cut to a line of a message. "" when it said nothing.
std::string EngineSaid() {
    std::vector<std::string> lines;
    for (const std::string& line : SplitTextLines(FromOsPath(Console().LastEnding().errorText)))
        if (!TrimBlanks(line).empty() && std::find(lines.begin(), lines.end(), line) == lines.end())
            lines.push_back(line);
    if (lines.size() > 1 && lines.back().find("the report is") != std::string::npos) lines.pop_back();
    std::string said;
    // The engine's lines are its own sentences (what they quote of a file it has bounded
    // already), so they keep more room than a quote of outside text: a full disk's is long.
    constexpr std::size_t kEngineLineChars = 200;
    for (std::size_t i = 0; i < lines.size() && i < 10; ++i) {
        const std::string& l = lines[i];
        said +=
            (i ? "\r\n" : "") + (l.size() <= kEngineLineChars ? l : l.substr(0, kEngineLineChars) + "...");
    }
    if (lines.size() > 10) said += "\r\n...";
    return said;
}

// A text that says the disk or the user's quota was full, in the words of the system.
bool SaysDiskFull(const std::string& text) {
    return text.find("No space left on device") != std::string::npos ||
           text.find("Disk quota exceeded") != std::string::npos;
}

// Why a run has no report of its own: the engine could not be started, a signal ended it,
// or it ended with an exit status before it wrote one; with what it said of why.
std::string NoReportText(int32_t taskId, const std::string& program) {
    if (taskId == 0) return Str(1671);
    const clsConsole::Ending& ending = Console().LastEnding();
    const std::string name = BareFileName(program);
    const std::string said = EngineSaid();
    std::string text = ending.signal != 0 ? StrFilled(2440, {name, SignalText(ending.signal)})
                                          : StrFilled(2441, {name, std::to_string(ending.exitCode)});
    if (SaysDiskFull(said)) text = StrFilled(2843, {FolderShown(AppObject().Files().Path())}) + "\r\n" + text;
    return said.empty() ? text : text + "\r\n" + said;
}

// The record of a running calculation in the project's settings file, for as long as the run
// may have files of the run before set aside.
class RunRecord {
public:
    explicit RunRecord(const std::vector<std::string>& names) : path_(NoteRunStarted(names)) {}
    ~RunRecord() {
        AtEnd([this] { NoteRunEnded(path_); });
    }
    RunRecord(const RunRecord&) = delete;
    RunRecord& operator=(const RunRecord&) = delete;

private:
    std::string path_;
};

// The first error of a report, whole: its "*** ERROR" line and the indented lines that carry
// it on. Empty when the report holds none or cannot be read.
std::string FirstReportError(const std::string& path) {
    std::ifstream in(OsPath(path), std::ios::binary);
    std::string line, error;
    int continued = 0;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (error.empty()) {
            if (line.rfind("*** ERROR", 0) == 0) error = line;
        } else if (line.rfind("    ", 0) == 0 && ++continued <= 10) {
            error += "\r\n" + line;
        } else {
            break;
        }
    }
    return error;
}

// What the engine's status file ("$$") says of the run: its exit status (-1 when the file is
// empty, cannot be read or has no status line), its first error, and whether a file could not
// be written for want of room on the disk.
struct StatusFileLines {
    int status = -1;
    std::string error;
    bool diskFull = false;
};
StatusFileLines ReadStatusFile() {
    StatusFileLines read;
    const std::string path = ProjectFile("$$");
    std::string text;
    if (path.empty() || !ReadFileContents(path, text)) return read;
    for (const std::string& line : SplitTextLines(text)) {
        if (line.rfind("status ", 0) == 0) read.status = std::atoi(line.c_str() + 7);
        if (line.rfind("error ", 0) == 0 && read.error.empty()) read.error = "*** ERROR " + line.substr(6);
        read.diskFull = read.diskFull || line == "disk full";
    }
    return read;
}

// Why a run that wrote its report failed, as the message tells it; no text when it succeeded:
// the engine ended with exit code 0 and its status file says so. The engine's own words for a
// full disk (its messages are English whatever the language) count as well where its status
// file could not say it.
struct RunFailed {
    std::string text;         // "" for a run that succeeded
    std::string reportError;  // the report's first error line, "" for none
    std::string reason;       // the text without its pointer to the summary, for the summary
};
RunFailed RunFailure(int32_t exitCode, const std::string& reportPath) {
    const StatusFileLines status = ReadStatusFile();
    if (exitCode == 0 && status.status == 0) return {};
    RunFailed failed{"", FirstReportError(reportPath), ""};
    // Where neither the report nor the status file could say it (a disk full from the start),
    // the engine's own words on its standard error.
    std::string error = failed.reportError.empty() ? status.error : failed.reportError;
    if (error.empty()) error = EngineSaid();
    const bool diskFull = status.diskFull || SaysDiskFull(error);
    // The summary is pointed to only where it holds the error.
    const std::string head = diskFull ? StrFilled(2843, {FolderShown(AppObject().Files().Path())})
                             : failed.reportError.empty() ? Str(2278)
                                                          : Str(1673);
    const std::string detail = !error.empty()      ? error
                               : status.status < 0 ? Str(2844)
                                                   : StrFilled(2845, {std::to_string(exitCode)});
    failed.text = head + "\r\n" + detail;
    failed.reason = (head == Str(1673) ? Str(2278) : head) + "\r\n" + detail;
    return failed;
}

// After an engine that wrote its report: a run that failed (a file it could not write, bad
// input) or whose results file cannot be read leaves no results of its own. What it began
// goes, the results of before are put back, as after a stopped run, and the user is told
// why. True when the run left no results.
bool TellRunWithoutResults(const std::vector<std::pair<std::string, FileStamp>>& partsBefore,
                           const FileStamp& outBefore, const std::string& reportPath,
                           PreviousRunFiles& previous) {
    clsFiles& files = AppObject().Files();
    const RunFailed failed = RunFailure(Console().LastEnding().exitCode, reportPath);
    const std::string& failure = failed.text;
    int32_t result = 1;  // results an earlier run left are not this run's
    if (failure.empty() && WrittenSince(files.OUTfile, outBefore))
        result = CalcServices().readSimulationFiles ? CalcServices().readSimulationFiles(files.OUTfile)
                                                    : ReadSimulationFiles(files.OUTfile);
    if (failure.empty() && result == 0) return false;
    AppObject().Runflag = false;
    if (!failure.empty()) RemoveHalfWritten(partsBefore);
    // What this run wrote is no result: the results of before take its place again.
    const std::string kept = previous.KeptLine(files.OUTfile);
    previous.PutBack();
    SetProgressVisible(false, "");
    if (!failure.empty()) {
        RecordOutcome(failed.reason, kept, true);
        MsgBox(failure + kept, vbOKOnly | vbExclamation, DisplayName());
        // The report opens at its first error; one cut short before any has nothing to show.
        if (CalcServices().showSummaryWindow && !failed.reportError.empty())
            CalcServices().showSummaryWindow(reportPath);
    } else if (result == 2) {
        RecordOutcome(Str(1674), kept, true);
        MsgBox(Str(1674) + kept, vbOKOnly | vbExclamation, DisplayName());
        files.RPTfile.clear();
        SetStatusText(Str(1440), 0);
    } else {
        // The reason stands in the message itself, not only somewhere in the summary.
        const std::string error = FirstReportError(reportPath);
        RecordOutcome(StrFilled(2296, {files.OUTfile}) + (error.empty() ? "" : "\r\n" + error), kept, true);
        MsgBox(Str(1673) + (error.empty() ? "" : "\r\n" + error) + kept, vbOKOnly | vbExclamation,
               DisplayName());
        if (CalcServices().showSummaryWindow) CalcServices().showSummaryWindow(reportPath);
    }
    return true;
}

}  // namespace

RunOutcome LastRunOutcome() {
    const SessionRun& run = LastSessionRun();
    if (run.made && run.folder == AppObject().Files().Path() &&
        StampOfProjectFile(run.outcome.report) == run.report)
        return run.outcome;
    // A run of another session (or program) in this folder: its status file, as the engine
    // left it.
    const std::string path = ProjectFile("$$");
    if (path.empty() || !IsRegularFile(path)) return {};
    const StatusFileLines status = ReadStatusFile();
    RunOutcome outcome;
    outcome.known = true;
    outcome.report = "$";
    if (status.status == 0) return outcome;
    outcome.failed = true;
    const std::string error = !status.error.empty() ? status.error
                              : status.status < 0
                                  ? Str(2844)
                                  : StrFilled(2295, {BareFileName(path), std::to_string(status.status)});
    outcome.why = status.diskFull
                      ? StrFilled(2843, {FolderShown(AppObject().Files().Path())}) + "\r\n" + error
                      : Str(2278) + "\r\n" + error;
    return outcome;
}

void StopCalculation() {
    if (stopAsked) {
        // Asked again: at once.
        Console().StopWaitedProgram(true);
        return;
    }
    if (!Console().StopWaitedProgram()) return;
    stopAsked = true;
    SetStatusText(Str(2569), 0);
}

std::string OtherUsersRunFile(const std::string& name) {
    if (BareFileName(name).empty()) return "";
    for (const std::string& path : {ProjectFile(name), ProjectFile(name + ".part")})
        if (const std::string owner = OtherUsersFile(path); !owner.empty())
            return StrFilled(2439, {BareFileName(path), owner});
    return "";
}

std::string EngineCommand::CommandLine() const {
    std::string line = Quoted(program);
    for (const std::string& arg : args) line += " " + Quoted(arg);
    return line;
}

EngineCommand BuildEngineCommand(const std::string& reportName) {
    const clsFiles& files = AppObject().Files();
    const std::string folder =
        CalcServices().programFolder ? CalcServices().programFolder() : ProgramFolder();
    // The temporary project file where the settings wrote it for this run: the periodic rules
    // as saved, not as they may stand in memory.
    const bool temp = ExpandedControlsWritten && HydraulicMode != 0;
    EngineCommand command;
    command.program = JoinPath(folder, kEngineProgram);
    command.args = {files.Path() + (temp ? std::string(kTempProjectFile) : files.PROfile), reportName, "$$"};
    return command;
}

int32_t AskSaveSummary() {
    int32_t result = 0;
    const std::string report = ProjectFile("$");
    if (AppObject().Settings().SaveSummary && !report.empty()) {
        if (MsgBox(Str(55), vbYesNo | vbQuestion, kProductName) == vbYes) {
            CommonDialog& dlg = ComDlg();
            dlg.DialogTitle = Str(1933);
            dlg.FileName = StripPath(AppObject().Files().PROfile, true);
            // The question to replace a file comes after the refusal of the project's own files,
            // and says where the file's contents are kept.
            dlg.Flags = cdlOFNHideReadOnly;
            dlg.Filter = Str(1934) + " (*.sum)|*.sum|";
            dlg.DefaultExt = "sum";
            dlg.CancelError = true;
            // Cancelling the save keeps both files and lets the run go on. A file of the
            // project or of its results (the summary itself among them) is no place for it.
            do {
                if (dlg.ShowSave() == cdlCancel) return 0;
            } while (!ConfirmNamedFiles({dlg.FileName}, 2283));
            std::string bytes;
            if (!ReadFileContents(report, bytes) || !SaveNamedFiles({{dlg.FileName, bytes}})) result = 1;
        }
        if (result == 0 && RemoveOwnFile(report, EnginesForm) == Removal::kFailed) result = 1;
    }
    if (!DeleteProjectFile("$$", EnginesForm)) result = 1;
    return result;
}

int32_t DeleteHbiFile() {
    // A hydraulics file chosen as the input of this run is the user's, not the run's.
    if (AppObject().Settings().SaveHBI || HydraulicMode == 0) return 0;
    return DeleteProjectFile(AppObject().Files().HBIfile, HydraulicsForm) ? 0 : 75;
}

void RunCalculation() {
    if (const std::string why = RunStartRefusal(); !why.empty()) {
        TellNotStarted(why + "\r\n" + Str(2564));
        return;
    }
    const CalculationMarkRelease mark;
    const KeptFilesTold told;
    clsFiles& files = AppObject().Files();
    // The results of before (and hydraulics that this run calculates again) stay until this run
    // has succeeded.
    std::vector<std::string> rewritten = {files.OUTfile};
    if (HydraulicMode != 0) rewritten.push_back(files.HBIfile);
    RunOwnFiles own;
    if (!own.KeepUsersFiles(rewritten)) return;
    Ui().SetMousePointer(vbHourglass);
    if (AskSaveSummary() == 1) {
        Ui().SetMousePointer(vbDefault);
        return;
    }
    // The engine writes its report in the project folder: a bare name, whatever the project says.
    files.RPTfile = BareFileName(files.RPTfile);
    if (files.RPTfile.empty()) files.RPTfile = "$";
    const std::string keptOut = files.OUTfile, keptRpt = files.RPTfile, keptPath = files.Path();
    Ui().SetMousePointer(vbDefault);

    const EngineCommand command = BuildEngineCommand(files.RPTfile);
    if (int32_t(command.CommandLine().size()) >= kMaxCommandLine) {
        TellNotStarted(Str(1660));
        return;
    }
    // Noted before anything is set aside, gone once everything is back: a program that ends
    // in between leaves the record for the next open of the project to mend from.
    const RunRecord record(rewritten);
    PreviousRunFiles previous;
    if (!previous.SetAside(rewritten)) return;
    const FileStamp reportBefore = StampOfProjectFile(files.RPTfile);
    const FileStamp outBefore = StampOfProjectFile(files.OUTfile);
    std::vector<std::pair<std::string, FileStamp>> partsBefore;
    for (const std::string& name : {files.OUTfile, files.HBIfile})
        if (!name.empty()) partsBefore.emplace_back(name + ".part", StampOfProjectFile(name + ".part"));
    const int32_t taskId = RunEngine(command);
    own.ran = taskId != 0;
    SetProgressVisible(false, Str(1449));
    if (taskId != 0 && stopAsked) {
        stopAsked = false;
        RemoveRunTemporaries();
        DeleteHbiFile();
        AppObject().Runflag = false;
        EndStoppedRun(partsBefore, previous, WrittenSince(files.RPTfile, reportBefore));
        return;
    }
    // A report an earlier run left is no report of this run; an engine ended by a signal
    // left none that can be trusted.
    if (taskId == 0 || Console().LastEnding().signal != 0 || !WrittenSince(files.RPTfile, reportBefore)) {
        if (taskId != 0) RemoveHalfWritten(partsBefore);
        const std::string kept = previous.KeptLine(files.OUTfile);
        previous.PutBack();
        SetProgressVisible(false, "");
        const std::string why = NoReportText(taskId, command.program);
        RecordOutcome(why, kept, taskId != 0 && WrittenSince(files.RPTfile, reportBefore));
        MsgBox(why + kept, vbOKOnly | vbExclamation, DisplayName());
        return;
    }
    RemoveRunTemporaries();
    const std::string reportPath = JoinPath(files.Path(), files.RPTfile);
    if (TellRunWithoutResults(partsBefore, outBefore, reportPath, previous)) return;
    RecordOutcome("", "", true);
    previous.Discard();
    DeleteHbiFile();
    ClearModel();
    clsFiles& now = AppObject().Files();
    now.OUTfile = keptOut;
    now.RPTfile = keptRpt;
    now.SetPath(keptPath);
    // The results of a run are the project's, not a file the user opened: the recent list
    // keeps the project.
    if (ProjectDialogs().openResults) ProjectDialogs().openResults(false);
    if (AppObject().Warnflag && CalcServices().showSummaryWindow)
        CalcServices().showSummaryWindow(reportPath);
}

}  // namespace pelmo
