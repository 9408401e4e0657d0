#pragma once
// What Report > Summary Output shows: the engine's report of the results at hand, the summary
// generated from them, or -- after a calculation that gave no results, or beside a report that
// is empty or cannot be read -- what became of that calculation and its report, with the
// results on screen summarised under their own name, never as the failed calculation's.
#include <cstdint>
#include <string>

#include "calc/engine_run.h"
#include "tables/summary_report.h"

namespace pelmo {

// A report beyond this is more than the report window is meant to hold.
inline constexpr std::uintmax_t kLargestReport = 64u * 1024u * 1024u;

// A report file's bytes as the report window shows them: lines ended by "\n", NULs left out.
std::string ReportTextOfBytes(const std::string& bytes);

// The engine's report as it stands in the project folder.
struct ReportFileLook {
    enum State { kMissing, kNotAFile, kUnreadable, kEmpty, kText };
    State state = kMissing;
    std::string name;  // its bare name, as on disk where it is there
    std::string why;   // why it cannot be read
    std::string text;  // what the window shows of it (ReportTextOfBytes)
};
// The report `name` of the project folder: a FIFO or device is not waited on, and a file larger
// than kLargestReport is not read. A report of blanks and line ends only is empty.
ReportFileLook LookAtReport(const std::string& name);

// What the choice depends on.
struct SummaryFacts {
    RunOutcome lastRun;            // how the last calculation in the folder ended
    ReportFileLook report;         // the engine's report
    bool reportOfResults = false;  // written in the hour the results file was: the report of them
    bool resultsOpen = false;      // results are on screen
    std::string resultsFile;
    SummaryReportValues results;  // the results' values, when they are open
};
// The facts of the project at hand: the report "$", or the one a failed run wrote.
SummaryFacts CurrentSummaryFacts();

struct SummaryShown {
    enum Kind {
        kReportFile,  // the engine's report (facts.report.text), as the results' own
        kGenerated,   // the summary generated from the results on screen
        kTold,        // SummaryToldText: what became of the calculation or its report
    };
    Kind kind = kGenerated;
    int32_t caption = 0;  // string id of the window's caption
};
// A calculation that gave no results is told with why, whatever its report holds; the report
// of the results at hand is shown as it is; one that is empty or cannot be read is named as
// such. The generated summary is made only of results on screen, and after a failed
// calculation it is headed as theirs.
SummaryShown ChooseSummary(const SummaryFacts& facts);
// The text of a kTold choice, in the language of the moment; lines end with CR LF.
std::string SummaryToldText(const SummaryFacts& facts);

}  // namespace pelmo
