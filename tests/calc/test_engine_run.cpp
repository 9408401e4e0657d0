// The engine run against a scriptable stand-in engine: the command it receives, each outcome
// of a run (not startable, no report, failed, invalid, incompatible or older results,
// success, warnings), the temporary files, and the question to keep the previous summary.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "calc/calc_test_util.h"
#include "calc/engine_run.h"
#include "calc/periodic_controls.h"
#include "files/section_io.h"
#include "platform/common_dialog.h"
#include "platform/partial_file.h"
#include "platform/recording_ui.h"
#include "tables/summary_source.h"

namespace pelmo::test {
namespace {

namespace fs = std::filesystem;

bool ReadFileBytesIfAny(const std::string& path, std::string& bytes) {
    if (!fs::exists(path)) return false;
    bytes = ReadFileBytes(path);
    return true;
}

// The stand-in engine: does what the file ENGINE_MODE beside the project file says (mode on
// line 1, results file name on line 2) and writes the arguments it received to argv.txt.
const char* const kFakeEngine = R"SH(#!/bin/sh
dir=$(dirname "$1")
for a in "$@"; do printf '%s\n' "$a"; done > "$dir/argv.txt"
mode=$(sed -n 1p "$dir/ENGINE_MODE")
out="$dir/$(sed -n 2p "$dir/ENGINE_MODE")"
report="$dir/$2"
results() { # header signature, version, padding, warning flag, tail signature
  { printf "$1"; printf '\040\003\000\000'; head -c 72 /dev/zero; printf "$2"; printf "$3"; } > "$out"
}
ok='\073\107\002\051'
statusfile="$dir/$3"
status() { printf '"qorsim"\r\nstatus %s, 1 s\r\n%b' "$1" "$2" > "$statusfile"; }
nospace="cannot write the results file $out (No space left on device)"
case "$mode" in
  noreport) exit 3 ;;
  killed) echo "begun" > "$report"; printf '\073\107\002\051half' > "$out.part"; kill -KILL $$ ;;
  failed) echo "*** ERROR node J9 has no coordinates" > "$report"; status 1; exit 1 ;;
  diskfull) printf '00:00  balanced\r\n*** ERROR %s\r\nRun failed\r\n' "$nospace" > "$report"
    printf '\073\107\002\051half' > "$out.part"; status 2 "disk full\r\nerror $nospace\r\n"; exit 2 ;;
  fullnoword) printf '*** ERROR %s\r\n' "$nospace" > "$report"; : > "$statusfile"; exit 2 ;;
  fullatstart) : > "$report"; : > "$statusfile"
    echo "qorsim: the log file $statusfile cannot be written: No space left on device; the run is not made" >&2
    echo "qorsim: the run failed; the report is $report" >&2; exit 2 ;;
  noroom) echo "qorsim: the report $report cannot be written: No space left on device; the run is not made" >&2
    exit 1 ;;
  saidwhy) : > "$report"; echo "qorsim: the run stopped: out of memory" >&2
    echo "qorsim: the run failed; the report is $report" >&2; exit 2 ;;
  cutshort) printf '00:00  balanced\r\n' > "$report"; printf '\073\107\002\051half' > "$out.part"
    status 2 "error cannot write the report $report (File too large)\r\n"; exit 2 ;;
  nostatus) echo "all well" > "$report"; results "$ok" '\000\000\000\000' "$ok" ;;
  exitcode) echo "all well" > "$report"; results "$ok" '\000\000\000\000' "$ok"; status 0; exit 4 ;;
  invalid) echo "*** ERROR" > "$report"; echo "not a results file" > "$out"; status 0 ;;
  incompatible) echo "report" > "$report"; results '\000\000\000\000' '\000\000\000\000' "$ok"; status 0 ;;
  older) echo "report" > "$report"; results "$ok" '\000\000\000\000' '\131\110\303\036'; status 0 ;;
  success) echo "all well" > "$report"; results "$ok" '\000\000\000\000' "$ok"; status 0 ;;
  warning) printf 'line one\n*** WARNING tank T1 full\n' > "$report"; results "$ok" '\001\000\000\000' "$ok"
    status 0 ;;
esac
exit 0
)SH";

// The stand-in's results as a reader would judge them: length and signatures (head and
// tail, version); the warning flag before the tail.
int32_t StandInCheck(const std::string& path, bool* warning = nullptr) {
    std::string bytes;
    if (!ReadFileBytesIfAny(path, bytes) || bytes.size() / 4 < 21) return 1;
    auto longAt = [&bytes](size_t at) {
        uint32_t v = 0;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    const uint32_t tail = longAt(bytes.size() - 4), head = longAt(0);
    if (tail != 0x2902473B) return tail == 0x1EC34859 ? 3 : 1;
    if (head != 0x2902473B) return head == 0x1EC34859 ? 3 : 2;
    if (longAt(4) < 800) return 2;
    if (warning) *warning = longAt(bytes.size() - 8) == 1;
    return 0;
}

class EngineRunTest : public CalcTest {
protected:
    void SetUp() override {
        CalcTest::SetUp();
        engineDir_ = MakeTempDir("engine");
        WriteFileBytes(engineDir_ / "qorsim", kFakeEngine);
        fs::permissions(engineDir_ / "qorsim", fs::perms::owner_all);
        CalcServices().programFolder = [this] { return engineDir_.string(); };
        CalcServices().showSummaryWindow = [this](const std::string& path) { summaries_.push_back(path); };
        // The stand-in's results are judged and opened by their signatures alone.
        CalcServices().readSimulationFiles = [this](const std::string& out) {
            return StandInCheck((dir_ / out).string());
        };
        ProjectDialogs().openResults = [this](bool addToRecent) {
            EXPECT_FALSE(addToRecent);
            ++resultsOpened_;
            bool warning = false;
            StandInCheck((dir_ / "TOWN.OUT").string(), &warning);
            AppObject().Warnflag = warning;
        };
        // A folder name with a blank, quotes and "$" reaches the engine as it is.
        dir_ = CopySampleWithoutEngineSettings("my \"net\" $HOME");
        HydraulicMode = 2;
    }
    // The project as the dialog leaves it before a run (a successful run clears the model).
    void Run(const std::string& rpt = "") {
        UseProject(dir_);
        AppObject().Files().OUTfile = "TOWN.OUT";
        AppObject().Files().HBIfile = "TOWN.HBI";
        AppObject().Files().RPTfile = rpt;
        AppObject().Settings().SaveSummary = false;
        RunCalculation();
    }
    void Mode(const std::string& mode) { WriteFileBytes(dir_ / "ENGINE_MODE", mode + "\nTOWN.OUT\n"); }
    std::vector<std::string> Argv() {
        std::vector<std::string> lines;
        const std::string text = ReadFileBytes(dir_ / "argv.txt");
        size_t at = 0;
        for (size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
            lines.push_back(text.substr(at, nl - at));
        return lines;
    }
    bool ProjectIntact() {
        for (const char* name :
             {"TOWN.PRO", "TOWN.BAS", "TOWN.XY", "TOWN.PAT", "TOWN.STF", "TOWN.WQI", "TOWN.PHF"})
            if (!fs::exists(dir_ / name)) return false;
        return true;
    }

    ScopedRecordingUi ui_;
    fs::path engineDir_, dir_;
    std::vector<std::string> summaries_;
    int resultsOpened_ = 0;
};

TEST_F(EngineRunTest, TheEngineGetsTheProjectAndTheTwoReportNamesLiterally) {
    Mode("success");
    Run();
    EXPECT_EQ(Argv(), (std::vector<std::string>{(dir_ / "TOWN.PRO").string(), "$", "$$"}));

    // With periodic rules expanded for a calculated run, the temporary project file.
    ControlsLoaded = true;
    ExpandedControlsWritten = true;
    Run();
    EXPECT_EQ(Argv()[0], (dir_ / "P96TMP.PRO").string());
    // ... but not when the hydraulics are taken from a file.
    ExpandedControlsWritten = true;
    HydraulicMode = 0;
    Run();
    EXPECT_EQ(Argv()[0], (dir_ / "TOWN.PRO").string());

    // A report name from the project is passed as a bare name in the project folder.
    Run("../elsewhere/TOWN.RPT");
    EXPECT_EQ(Argv()[1], "TOWN.RPT");
    EXPECT_TRUE(fs::exists(dir_ / "TOWN.RPT"));
}

TEST_F(EngineRunTest, OutcomesOfARun) {
    struct Case {
        const char* what;
        const char* mode;     // "" : the engine cannot be started
        std::string message;  // the one message shown, "" for none
        bool summary, opened, runflag;
        std::string rptAfter;
    };
    const std::string exited =
        "The calculation program qorsim ended with exit code 3 before it wrote its report. No results were "
        "written.";
    const std::string killed =
        "The calculation program qorsim was ended by SIGKILL (Killed) before it finished its report: from "
        "outside the workbench (a kill, a system out of memory) or by a fault of the program. No results "
        "were "
        "written.";
    const std::string noSpace = "\r\n*** ERROR cannot write the results file " +
                                (dir_ / "TOWN.OUT").string() + " (No space left on device)";
    const std::string diskFull = StrFilled(2843, {dir_.string()}) + noSpace;
    const Case cases[] = {
        {"engine missing: the results flag stays", "", Str(1671), false, false, true, "$"},
        {"a full disk, as the status file says", "diskfull", diskFull, true, false, false, "$"},
        {"a full disk, as the report says", "fullnoword", diskFull, true, false, false, "$"},
        {"a report cut short, the reason in the status file", "cutshort",
         Str(2278) + "\r\n*** ERROR cannot write the report " + (dir_ / "$").string() + " (File too large)",
         false, false, false, "$"},
        {"results but no status file", "nostatus", Str(2278) + "\r\n" + Str(2844), false, false, false, "$"},
        {"results but an exit code", "exitcode", Str(2278) + "\r\n" + StrFilled(2845, {"4"}), false, false,
         false, "$"},
        // Neither an empty report nor an empty status file can say why: the engine's own words.
        {"a disk full from the start", "fullatstart",
         StrFilled(2843, {dir_.string()}) + "\r\nqorsim: the log file " + (dir_ / "$$").string() +
             " cannot be written: No space left on device; the run is not made",
         false, false, false, "$"},
        {"the engine's reason alone", "saidwhy", Str(2278) + "\r\nqorsim: the run stopped: out of memory",
         false, false, false, "$"},
        {"ends without a report (non-zero exit)", "noreport", exited, false, false, true, "$"},
        {"ended by a signal after it began its report", "killed", killed, false, false, true, "$"},
        {"failed: report, no results", "failed", Str(1673) + "\r\n*** ERROR node J9 has no coordinates", true,
         false, false, "$"},
        {"invalid results file", "invalid", Str(1673) + "\r\n*** ERROR", true, false, false, "$"},
        {"results of an older release", "older", Str(1673), true, false, false, "$"},
        {"incompatible results", "incompatible", Str(1674), false, false, false, ""},
        {"success", "success", "", false, true, false, "$"},
        {"success with warnings", "warning", "", true, true, false, "$"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* stale : {"TOWN.OUT", "$", "$$", "argv.txt"}) fs::remove(dir_ / stale);
        WriteFileBytes(dir_ / "$$", "previous engine file");
        WriteFileBytes(dir_ / "TOWN.HBI", "hydraulics");
        // As the calculation's settings write it: noted as the program's.
        WriteFileBytes(dir_ / "P96TMP.PRO", "temporary");
        NoteOwnFile((dir_ / "P96TMP.PRO").string());
        if (*c.mode)
            Mode(c.mode);
        else
            CalcServices().programFolder = [this] { return (engineDir_ / "none").string(); };
        ui_.Clear();
        summaries_.clear();
        resultsOpened_ = 0;
        AppObject().Runflag = true;
        Run();
        CalcServices().programFolder = [this] { return engineDir_.string(); };

        ASSERT_EQ(ui_.messages.size(), c.message.empty() ? 0u : 1u) << ui_.AllPrompts();
        if (!c.message.empty()) {
            EXPECT_EQ(ui_.messages[0].prompt, c.message);
            // The status line no longer says the simulation is being carried out.
            EXPECT_NE(ui_.statusText, Str(1449));
        }
        EXPECT_EQ(summaries_.size(), c.summary ? 1u : 0u);
        if (c.summary) {
            EXPECT_EQ(summaries_[0], (dir_ / "$").string());
        }
        EXPECT_EQ(resultsOpened_, c.opened ? 1 : 0);
        if (!c.opened) {
            EXPECT_EQ(AppObject().Runflag, c.runflag);
        }
        EXPECT_EQ(AppObject().Files().RPTfile, c.rptAfter);
        EXPECT_TRUE(ProjectIntact());
        // Noted for Report > Summary Output: a run without results with its message's reason,
        // without the pointer to the summary.
        const RunOutcome noted = LastRunOutcome();
        EXPECT_TRUE(noted.known);
        EXPECT_EQ(noted.failed, !c.opened);
        const std::string pointer = Str(1673);
        const bool unreadable = std::string(c.mode) == "invalid" || std::string(c.mode) == "older";
        const std::string why = c.message.rfind(pointer, 0) != 0 ? c.message
                                : unreadable
                                    ? StrFilled(2296, {"TOWN.OUT"}) + c.message.substr(pointer.size())
                                    : Str(2278) + c.message.substr(pointer.size());
        EXPECT_EQ(noted.why, why);
        // The status file of a run before is deleted before every run.
        std::string status;
        EXPECT_FALSE(ReadFileBytesIfAny((dir_ / "$$").string(), status) && status == "previous engine file");
        const bool reported = c.message != Str(1671) && c.message != exited && c.message != killed;
        // What an engine ended by a signal half wrote goes.
        EXPECT_FALSE(fs::exists(dir_ / "TOWN.OUT.part"));
        // The temporary files go once the engine wrote its report; the hydraulics file after success.
        EXPECT_EQ(fs::exists(dir_ / "P96TMP.PRO"), !reported);
        EXPECT_EQ(fs::exists(dir_ / "TOWN.HBI"), !c.opened);
        if (c.opened) {
            // The model was cleared; the run's names are back.
            EXPECT_EQ(AppObject().Files().OUTfile, "TOWN.OUT");
            EXPECT_EQ(AppObject().Files().Path(), dir_.string() + "/");
        }
    }
}

// An engine that could not even begin its report (a full disk) says why on its standard error:
// the message tells it, with the disk named; the engine's words also reach the program's own
// standard error.
// Once the report is not as this session's run left it (a run of another workbench, or of
// another session), how the last run ended is what the engine's status file says; without
// one, nothing is known.
TEST_F(EngineRunTest, TheLastRunOfAnotherSessionIsToldByItsStatusFile) {
    struct Case {
        const char* mode;
        bool failed;
        std::string why;
    };
    const Case cases[] = {
        {"success", false, ""},
        {"diskfull", true,
         StrFilled(2843, {dir_.string()}) + "\r\n*** ERROR cannot write the results file " +
             (dir_ / "TOWN.OUT").string() + " (No space left on device)"},
        {"failed", true, Str(2278) + "\r\n" + StrFilled(2295, {"$$", "1"})},
        {"fullatstart", true, Str(2278) + "\r\n" + Str(2844)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Mode(c.mode);
        Run();
        WriteFileBytes(dir_ / "$", "another run's report\r\n");
        const RunOutcome told = LastRunOutcome();
        EXPECT_TRUE(told.known);
        EXPECT_EQ(told.failed, c.failed);
        EXPECT_EQ(told.why, c.why);
        EXPECT_EQ(told.report, "$");
    }
    fs::remove(dir_ / "$$");
    EXPECT_FALSE(LastRunOutcome().known);
    // A failed run's report under the project's own name is the one the summary looks at.
    Mode("failed");
    Run("TOWN.RPT");
    const SummaryFacts facts = CurrentSummaryFacts();
    EXPECT_EQ(facts.report.name, "TOWN.RPT");
    EXPECT_EQ(facts.report.text, "*** ERROR node J9 has no coordinates\n");
    // This session's run in another folder is not the run of the project at hand.
    const fs::path other = CopySampleWithoutEngineSettings("other");
    UseProject(other);
    EXPECT_FALSE(LastRunOutcome().known);
}

TEST_F(EngineRunTest, TheEnginesReasonIsToldWhenItWroteNoReport) {
    Mode("noroom");
    fs::remove(dir_ / "$");
    testing::internal::CaptureStderr();
    Run();
    const std::string passedOn = testing::internal::GetCapturedStderr();
    const std::string said = "qorsim: the report " + (dir_ / "$").string() +
                             " cannot be written: No space left on device; the run is not made";
    ASSERT_EQ(ui_.messages.size(), 1u) << ui_.AllPrompts();
    EXPECT_EQ(ui_.messages[0].prompt,
              StrFilled(2843, {dir_.string()}) +
                  "\r\nThe calculation program qorsim ended with exit code 1 before it wrote its report. No "
                  "results were written.\r\n" +
                  said);
    EXPECT_NE(passedOn.find(said), std::string::npos) << passedOn;
    EXPECT_TRUE(summaries_.empty());
    EXPECT_EQ(resultsOpened_, 0);
}

TEST_F(EngineRunTest, WhatAnEarlierRunLeftIsNotThisRunsOutcome) {
    // A report and results of an earlier run; this run's engine writes nothing.
    WriteFileBytes(dir_ / "$", "*** old report");
    Mode("success");
    Run();
    ASSERT_EQ(resultsOpened_, 1);
    ui_.Clear();
    resultsOpened_ = 0;
    Mode("noreport");
    Run();
    const std::string kept = "\r\nThe results of the previous calculation, TOWN.OUT, are kept as they were.";
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].prompt,
              "The calculation program qorsim ended with exit code 3 before it wrote its report. No results "
              "were written." +
                  kept);
    EXPECT_EQ(resultsOpened_, 0);

    // The engine reports a failure and writes no results: the old results are not opened.
    ui_.Clear();
    Mode("failed");
    Run();
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].prompt, Str(1673) + "\r\n*** ERROR node J9 has no coordinates" + kept);
    EXPECT_EQ(resultsOpened_, 0);
    EXPECT_EQ(summaries_.size(), 1u);
}

// The results and hydraulics of the run before stay under their names until a run has
// succeeded: a run that cannot start, fails or writes no usable results puts them back and
// says so; a successful run replaces them. Nothing is left under another name.
TEST_F(EngineRunTest, TheResultsOfBeforeStayUntilARunSucceeds) {
    const std::string kept = "\r\nThe results of the previous calculation, TOWN.OUT, are kept as they were.";
    struct Case {
        const char* mode;  // "" : the engine cannot be started
        int32_t hydraulicMode;
        std::string message;  // "" : none
        bool replaced;
    };
    const Case cases[] = {
        {"", 2, Str(1671) + kept, false},
        {"noreport", 2,
         "The calculation program qorsim ended with exit code 3 before it wrote its report. No results were "
         "written." +
             kept,
         false},
        {"failed", 2, Str(1673) + "\r\n*** ERROR node J9 has no coordinates" + kept, false},
        {"invalid", 2, Str(1673) + "\r\n*** ERROR" + kept, false},
        {"incompatible", 2, Str(1674) + kept, false},
        {"failed", 0, Str(1673) + "\r\n*** ERROR node J9 has no coordinates" + kept, false},
        {"diskfull", 2,
         StrFilled(2843, {dir_.string()}) + "\r\n*** ERROR cannot write the results file " +
             (dir_ / "TOWN.OUT").string() + " (No space left on device)" + kept,
         false},
        {"nostatus", 2, Str(2278) + "\r\n" + Str(2844) + kept, false},
        {"success", 2, "", true},
        {"success", 0, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.hydraulicMode));
        for (const char* stale : {"$", "$$", "argv.txt"}) fs::remove(dir_ / stale);
        WriteFileBytes(dir_ / "TOWN.OUT", "previous results");
        WriteFileBytes(dir_ / "TOWN.HBI", "previous hydraulics");
        if (*c.mode)
            Mode(c.mode);
        else
            CalcServices().programFolder = [this] { return (engineDir_ / "none").string(); };
        HydraulicMode = c.hydraulicMode;
        AppObject().Settings().SaveHBI = true;
        ui_.Clear();
        Run();
        CalcServices().programFolder = [this] { return engineDir_.string(); };
        ASSERT_EQ(ui_.messages.size(), c.message.empty() ? 0u : 1u) << ui_.AllPrompts();
        if (!c.message.empty()) {
            EXPECT_EQ(ui_.messages[0].prompt, c.message);
        }
        EXPECT_EQ(ReadFileBytes(dir_ / "TOWN.OUT") == "previous results", !c.replaced);
        // Hydraulics calculated again are replaced by the run's (the stand-in writes none);
        // hydraulics taken from the file are the run's input and stay.
        if (c.replaced && c.hydraulicMode != 0)
            EXPECT_FALSE(fs::exists(dir_ / "TOWN.HBI"));
        else
            EXPECT_EQ(ReadFileBytes(dir_ / "TOWN.HBI"), "previous hydraulics");
        EXPECT_FALSE(fs::exists(dir_ / "TOWN.OUT.previous"));
        EXPECT_FALSE(fs::exists(dir_ / "TOWN.HBI.previous"));
        EXPECT_FALSE(fs::exists(dir_ / "TOWN.OUT.part"));
    }
    AppObject().Settings().SaveHBI = false;
}

// A folder under the name the results of before are set aside under: it goes to a free name
// as it is, told, and the run is made.
TEST_F(EngineRunTest, AFolderUnderTheSetAsideNameIsKeptAsideAndTheRunMade) {
    Mode("success");
    WriteFileBytes(dir_ / "TOWN.OUT", "previous results");
    fs::create_directories(dir_ / "TOWN.OUT.previous" / "inside");
    std::vector<KeptFile> kept;
    KeptFilesTeller() = [&kept](const std::vector<KeptFile>& files) { kept = files; };
    Run();
    KeptFilesTeller() = nullptr;
    EXPECT_TRUE(fs::exists(dir_ / "argv.txt"));
    EXPECT_TRUE(fs::exists(dir_ / "TOWN.OUT (1).previous" / "inside"));
    ASSERT_EQ(kept.size(), 1u) << ui_.AllPrompts();
    EXPECT_EQ(kept[0].keptAs, (dir_ / "TOWN.OUT (1).previous").string());
}

TEST_F(EngineRunTest, TheExpandedControlsFileGoesOnlyWhenThisRunWroteIt) {
    Mode("success");
    ControlsLoaded = true;
    PeriodControl = 1;
    // The project's own controls file happens to be an STT file: it stays.
    fs::copy_file(dir_ / "TOWN.STF", dir_ / "OWN.STT");
    AppObject().Files().STFfile = "OWN.STT";
    Run();
    EXPECT_TRUE(fs::exists(dir_ / "OWN.STT"));
    // Written by this run's dialog (noted as the program's): removed.
    ControlsLoaded = true;
    ExpandedControlsWritten = true;
    NoteOwnFile((dir_ / "OWN.STT").string());
    AppObject().Files().STFfile = "OWN.STT";
    Run();
    EXPECT_FALSE(fs::exists(dir_ / "OWN.STT"));
}

TEST_F(EngineRunTest, TheCommandLineLimit) {
    Mode("success");
    UseProject(dir_);
    const size_t base = BuildEngineCommand("$").CommandLine().size() - engineDir_.string().size();
    for (size_t length : {size_t(1023), size_t(1024)}) {
        SCOPED_TRACE(length);
        const std::string folder = "/" + std::string(length - base - 1, 'x');
        CalcServices().programFolder = [folder] { return folder; };
        ASSERT_EQ(BuildEngineCommand("$").CommandLine().size(), length);
        ui_.Clear();
        Run();
        ASSERT_EQ(ui_.messages.size(), 1u);
        // 1023 characters start the engine (here a missing one); 1024 are refused.
        EXPECT_EQ(ui_.messages[0].prompt, Str(length == 1024 ? 1660 : 1671));
    }
}

TEST_F(EngineRunTest, KeepingThePreviousSummary) {
    struct Case {
        const char* what;
        bool setting;
        std::vector<int32_t> answers;
        std::string saveAs;  // "" : the save dialog is cancelled
        int32_t result;
        bool reportAfter, copyMade;
    };
    UseProject(dir_);
    const fs::path copy = dir_ / "kept.sum";
    const Case cases[] = {
        {"setting off: the report stays", false, {}, "", 0, true, false},
        {"No: the report goes", true, {vbNo}, "", 0, false, false},
        {"Yes, then cancel the save: nothing is touched", true, {vbYes}, "", 0, true, false},
        {"Yes and a name: copied, then deleted", true, {vbYes}, copy.string(), 0, false, true},
        {"a copy that fails stops the run", true, {vbYes}, (dir_ / "no" / "x.sum").string(), 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(copy);
        // As the engine writes them.
        WriteFileBytes(dir_ / "$", "QORSIM summary");
        WriteFileBytes(dir_ / "$$", "\"qorsim\"\r\nfolder x\r\n");
        AppObject().Settings().SaveSummary = c.setting;
        ui_.Clear();
        ui_.msgBoxAnswers.assign(c.answers.begin(), c.answers.end());
        FileDialogResult answer;
        answer.cancelled = c.saveAs.empty();
        answer.fileName = c.saveAs;
        ui_.fileDialogAnswers.assign(1, answer);
        EXPECT_EQ(AskSaveSummary(), c.result);
        EXPECT_EQ(fs::exists(dir_ / "$"), c.reportAfter);
        EXPECT_EQ(fs::exists(copy), c.copyMade);
        // "$$" stays only when the user cancelled the save.
        EXPECT_EQ(fs::exists(dir_ / "$$"),
                  c.setting && c.answers == std::vector<int32_t>{vbYes} && c.saveAs.empty());
        if (c.setting) {
            EXPECT_EQ(ui_.messages.at(0).prompt, Str(55));
        }
    }
}

// The previous summary is never kept over a file of the project or of its results (over
// itself least of all): each such name is refused by name and the dialog asked again.
TEST_F(EngineRunTest, ThePreviousSummaryIsNotKeptOverTheProjectsFiles) {
    UseProject(dir_);
    AppObject().Status = 1;
    AppObject().Files().OUTfile = "TOWN.OUT";
    WriteFileBytes(dir_ / "$", "summary");
    WriteFileBytes(dir_ / "TOWN.OUT", "results");
    const std::string bas = ReadFileBytes(dir_ / "TOWN.BAS");
    AppObject().Settings().SaveSummary = true;
    ui_.msgBoxAnswers = {vbYes, vbOK, vbOK, vbOK};
    for (const fs::path& name : {dir_ / "$", dir_ / "town.bas", dir_ / "TOWN.OUT", dir_ / "kept.sum"}) {
        FileDialogResult answer;
        answer.cancelled = false;
        answer.fileName = name.string();
        ui_.fileDialogAnswers.push_back(answer);
    }
    EXPECT_EQ(AskSaveSummary(), 0);
    ASSERT_EQ(ui_.messages.size(), 4u) << ui_.AllPrompts();
    EXPECT_EQ(ui_.messages[1].prompt, StrFilled(2283, {"$", Str(2273)}));
    EXPECT_EQ(ui_.messages[2].prompt, StrFilled(2283, {"TOWN.BAS", "basic data file"}));
    EXPECT_EQ(ui_.messages[3].prompt, StrFilled(2283, {"TOWN.OUT", Str(2271)}));
    EXPECT_EQ(ReadFileBytes(dir_ / "kept.sum"), "summary");
    EXPECT_EQ(ReadFileBytes(dir_ / "TOWN.BAS"), bas);
    EXPECT_EQ(ReadFileBytes(dir_ / "TOWN.OUT"), "results");
    AppObject().Settings().SaveSummary = false;
}

}  // namespace
}  // namespace pelmo::test
