/*
 * Decides what the summary window shows and writes the text for the cases that have to be told.
 * CurrentSummaryFacts looks at the disk and the application once; ChooseSummary and
 * SummaryToldText then work from those facts alone, so the choice and the text cannot disagree.
 * The facts are a snapshot: a report written later is noticed only when they are gathered again.
 * Report text is held with bare "\n" line ends and gets CR LF only when it is joined to a told
 * text.
 */
#include "tables/summary_source.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "model/app_objects.h"
#include "model/fixed_string.h"
#include "platform/fs.h"
#include "resources/string_table.h"

namespace pelmo {

namespace fs = std::filesystem;

std::string ReportTextOfBytes(const std::string& bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // A CR LF pair and a lone CR each give one "\n", and a lone LF passes through below:
        // "a\r\nb\rc" becomes "a\nb\nc". The bounds test covers a CR as the last byte.
        if (bytes[i] == '\r') {
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
            text += '\n';
        } else if (bytes[i] != '\0') {
            text += bytes[i];
        }
    }
    return text;
}

ReportFileLook LookAtReport(const std::string& name) {
    ReportFileLook look;
    const std::string path = FindFileNoCase(AppObject().Files().Path(), BareFileName(name));
    look.name = BareFileName(path.empty() ? name : path);
    if (path.empty()) return look;
    // Tested before the size and the read, because opening a FIFO could block.
    if (!IsRegularFile(path)) {
        look.state = ReportFileLook::kNotAFile;
        return look;
    }
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(OsPath(path), ec);
    std::string bytes;
    // On an error file_size returns the largest possible value, which would pass for an oversized
    // file, so ec is tested first.
    if (!ec && size > kLargestReport) {
        look.state = ReportFileLook::kUnreadable;
        look.why = StrFilled(2298, {std::to_string(kLargestReport / (1024 * 1024))});
        return look;
    }
    if (ec || !ReadFileContents(path, bytes)) {
        look.state = ReportFileLook::kUnreadable;
        // With ec clear it was the read that failed and the reason is in errno, so no other call
        // may come between the read and this line.
        look.why = std::strerror(ec ? ec.value() : errno);
        return look;
    }
    look.text = ReportTextOfBytes(bytes);
    // Form feeds count as blank too: a report of nothing but page breaks is empty.
    const bool blank = look.text.find_first_not_of(" \t\n\f\v") == std::string::npos;
    look.state = blank ? ReportFileLook::kEmpty : ReportFileLook::kText;
    return look;
}

namespace {

// The engine's report belongs to the results when both were written in one hour.
bool WrittenInOneHour(const std::string& report, const std::string& results) {
    if (report.empty() || results.empty()) return false;
    std::error_code e1, e2;
    const auto t1 = fs::last_write_time(OsPath(report), e1);
    const auto t2 = fs::last_write_time(OsPath(results), e2);
    if (e1 || e2) return false;
    using namespace std::chrono;
    // The whole hours since the epoch are compared, not the distance in time: 10:05 and 10:55
    // match, 10:59 and 11:01 do not. The file clock's own epoch is not fixed by the standard,
    // hence the conversion to system time.
    const auto h1 = floor<hours>(fs::file_time_type::clock::to_sys(t1)).time_since_epoch().count();
    const auto h2 = floor<hours>(fs::file_time_type::clock::to_sys(t2)).time_since_epoch().count();
    return h1 == h2;
}

// The line that says what the report is, when it is not shown as the results' own.
std::string ReportLine(const ReportFileLook& report) {
    switch (report.state) {
        case ReportFileLook::kMissing:
            return StrFilled(2290, {report.name});
        case ReportFileLook::kNotAFile:
            return report.name + " " + Str(2470);
        case ReportFileLook::kUnreadable:
            return StrFilled(2291, {report.name, report.why});
        case ReportFileLook::kEmpty:
            return StrFilled(2288, {report.name});
        case ReportFileLook::kText:
            return StrFilled(2287, {report.name});
    }
    return "";
}

// CR LF between lines, as the generated summary has them.
void AddLine(std::string& text, const std::string& line) {
    // An empty line is dropped at the start of the text; later it adds just a line end, which
    // leaves a blank line before the next one.
    if (line.empty() && text.empty()) return;
    text += (text.empty() ? "" : "\r\n") + line;
}

// The report's text with CR LF line ends.
std::string WithCrLf(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 32);
    // Expects text from ReportTextOfBytes, which holds no CR; an existing CR LF would become CR CR
    // LF.
    for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

}  // namespace

SummaryFacts CurrentSummaryFacts() {
    SummaryFacts facts;
    const clsFiles& files = AppObject().Files();
    // Fetched first, since it decides which report is looked at below.
    facts.lastRun = LastRunOutcome();
    // A failed run's report is the one it wrote, under the name the project gave it.
    const bool named = facts.lastRun.failed && !facts.lastRun.report.empty();
    facts.report = LookAtReport(named ? facts.lastRun.report : "$");
    facts.resultsOpen = AppObject().Runflag;
    facts.resultsFile = files.OUTfile;
    // The comparison is made with "$" even when a failed run's report was looked at; the flag is
    // not consulted after a failed run.
    if (!files.OUTfile.empty())
        facts.reportOfResults = WrittenInOneHour(FindFileNoCase(files.Path(), "$"),
                                                 FindFileNoCase(files.Path(), BareFileName(files.OUTfile)));
    // Without open results the values stay at their defaults, so readers must test resultsOpen
    // before using them.
    if (facts.resultsOpen) facts.results = SummaryValuesFromModel();
    return facts;
}

SummaryShown ChooseSummary(const SummaryFacts& facts) {
    // Must come first: an older report or results still on screen would otherwise be shown as if
    // the run had succeeded.
    if (facts.lastRun.failed) return {SummaryShown::kTold, 2285};
    if (facts.reportOfResults && facts.report.state == ReportFileLook::kText)
        return {SummaryShown::kReportFile, 1672};
    if (facts.resultsOpen && !facts.reportOfResults) return {SummaryShown::kGenerated, 1871};
    // Left are a matching report without text and the case of no open results. With results open
    // the told text ends in the generated summary and takes its caption, 1871.
    return {SummaryShown::kTold, facts.resultsOpen ? 1871 : 1672};
}

std::string SummaryToldText(const SummaryFacts& facts) {
    std::string text;
    const RunOutcome& run = facts.lastRun;
    const std::string results = BareFileName(facts.resultsFile);
    if (run.failed) {
        AddLine(text, Str(2286));
        AddLine(text, run.why);
        if (!run.kept.empty()) AddLine(text, run.kept);
        if (facts.resultsOpen) AddLine(text, StrFilled(2292, {results}));
        // A report the run did not write is an earlier one's: not shown as this run's.
        AddLine(text, run.reportWritten ? ReportLine(facts.report) : Str(2289));
        if (run.reportWritten && facts.report.state == ReportFileLook::kText) {
            AddLine(text, "");
            AddLine(text, WithCrLf(facts.report.text));
        }
        if (facts.resultsOpen) {
            AddLine(text, "");
            AddLine(text, StrFilled(2293, {results}));
            // Appended directly, since the summary begins with its own CR LF; AddLine would put a
            // blank line in between.
            text += BuildSummaryReportText(facts.results);
        }
        return text;
    }
    // The report of the results at hand is not there to show, or there are no results.
    if (facts.reportOfResults) AddLine(text, ReportLine(facts.report));
    if (!facts.resultsOpen) {
        AddLine(text, Str(2294));
        return text;
    }
    AddLine(text, StrFilled(2297, {results}));
    text += BuildSummaryReportText(facts.results);
    return text;
}

}  // namespace pelmo
