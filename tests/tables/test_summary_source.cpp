// What Report > Summary Output shows: the choice over every state of the last run, its report
// and the results on screen, and how the report in the project folder is looked at.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "model/app_objects.h"
#include "model/model_test_util.h"
#include "resources/string_table.h"
#include "support/test_env.h"
#include "tables/summary_source.h"

namespace pelmo::test {
namespace {

namespace fs = std::filesystem;

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

struct RunCase {
    const char* what;
    RunOutcome run;
};

std::vector<RunCase> Runs() {
    const std::string why = "The calculation was not successful.\r\n*** ERROR no room";
    const std::string kept = "The results of the previous calculation, TOWN.OUT, are kept as they were.";
    return {
        {"no run known", {}},
        {"a run that gave results", {true, false, "", "", true, "$"}},
        {"a failed run, results of before kept", {true, true, why, kept, true, "$"}},
        {"a failed run, no results before", {true, true, why, "", true, "$"}},
        {"a run ended before its report", {true, true, "The program ended.", kept, false, "$"}},
    };
}

std::vector<ReportFileLook> Reports() {
    return {
        {ReportFileLook::kMissing, "$", "", ""},
        {ReportFileLook::kNotAFile, "$", "", ""},
        {ReportFileLook::kUnreadable, "$", "Permission denied", ""},
        {ReportFileLook::kEmpty, "$", "", "\n \n"},
        {ReportFileLook::kText, "$", "", "QORSIM report\n*** ERROR no room\n"},
    };
}

// Every state of the last run x the report x results on screen x the report written with
// them. A failed run is always told as failed, with why, and before anything else; the
// results on screen are summarised only under their own name; a successful run keeps the
// engine's report or the generated summary as before; no summary of zeros is ever made.
TEST(SummarySourceTest, EveryStateOfRunReportAndResults) {
    LanguageOffset = 3000;
    SummaryReportValues results;
    results.resultsFile = "TOWN.OUT";
    results.simulationDuration = 24;
    const std::string generated = BuildSummaryReportText(results);
    const std::string reportLines[] = {
        "The calculation's report, $, is not there.",
        "$ " + Str(2470),
        "The calculation's report, $, cannot be read: Permission denied.",
        "The calculation's report, $, is empty.",
        "The calculation's report, $, follows.",
    };
    for (const RunCase& run : Runs())
        for (const ReportFileLook& report : Reports())
            for (bool open : {false, true})
                for (bool ofResults : {false, true}) {
                    SummaryFacts facts{run.run, report, ofResults, open, "TOWN.OUT", results};
                    const SummaryShown shown = ChooseSummary(facts);
                    const std::string told = shown.kind == SummaryShown::kTold ? SummaryToldText(facts) : "";
                    const std::string line = reportLines[report.state];
                    SCOPED_TRACE(std::string(run.what) + ", report state " + std::to_string(report.state) +
                                 (open ? ", results open" : "") + (ofResults ? ", report of them" : "") +
                                 "\n" + told);
                    if (run.run.failed) {
                        ASSERT_EQ(shown.kind, SummaryShown::kTold);
                        EXPECT_EQ(shown.caption, 2285);
                        EXPECT_EQ(told.rfind(Str(2286) + "\r\n" + run.run.why + "\r\n", 0), 0u);
                        EXPECT_TRUE(run.run.kept.empty() || Has(told, run.run.kept + "\r\n"));
                        EXPECT_EQ(Has(told, StrFilled(2292, {"TOWN.OUT"})), open);
                        // Its report is shown only where the run wrote it; else it is not its.
                        EXPECT_EQ(Has(told, line), run.run.reportWritten);
                        EXPECT_EQ(Has(told, Str(2289)), !run.run.reportWritten);
                        EXPECT_EQ(Has(told, "QORSIM report\r\n*** ERROR no room"),
                                  run.run.reportWritten && report.state == ReportFileLook::kText);
                        EXPECT_EQ(Has(told, StrFilled(2293, {"TOWN.OUT"}) + generated), open);
                    } else if (ofResults && report.state == ReportFileLook::kText) {
                        EXPECT_EQ(shown.kind, SummaryShown::kReportFile);
                        EXPECT_EQ(shown.caption, 1672);
                    } else if (open && !ofResults) {
                        EXPECT_EQ(shown.kind, SummaryShown::kGenerated);
                        EXPECT_EQ(shown.caption, 1871);
                    } else {
                        // The report of the results is not there to show, or there are no results.
                        ASSERT_EQ(shown.kind, SummaryShown::kTold);
                        EXPECT_EQ(shown.caption, open ? 1871 : 1672);
                        EXPECT_EQ(Has(told, line), ofResults);
                        EXPECT_EQ(Has(told, StrFilled(2297, {"TOWN.OUT"}) + generated), open);
                        EXPECT_EQ(Has(told, Str(2294)), !open);
                    }
                    // The generated summary is never made of results that are not on screen.
                    EXPECT_FALSE(!open && Has(told, "Enter data file"));
                }
}

// The report as it stands in the project folder.
TEST(SummarySourceTest, TheReportInTheFolder) {
    LanguageOffset = 3000;
    ResetAppObject();
    const fs::path dir = MakeTempDir("report");
    AppObject().Files().SetPath(dir.string());
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        ReportFileLook::State state;
        std::string text;
    };
    const Case cases[] = {
        {"missing", [](const fs::path&) {}, ReportFileLook::kMissing, ""},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }, ReportFileLook::kNotAFile, ""},
        {"a FIFO, not waited on", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
         ReportFileLook::kNotAFile, ""},
        {"empty", [](const fs::path& p) { WriteFileBytes(p, ""); }, ReportFileLook::kEmpty, ""},
        {"blanks and line ends", [](const fs::path& p) { WriteFileBytes(p, " \r\n\t\r\n\f"); },
         ReportFileLook::kEmpty, "\n\t\n\f"},
        {"text: CR LF, a lone CR and a NUL",
         [](const fs::path& p) { WriteFileBytes(p, std::string("a\r\nb\rc\0d", 8)); }, ReportFileLook::kText,
         "a\nb\ncd"},
        {"larger than a report window holds",
         [](const fs::path& p) {
             WriteFileBytes(p, "x");
             fs::resize_file(p, kLargestReport + 1);
         },
         ReportFileLook::kUnreadable, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path report = dir / "$";
        fs::remove_all(report);
        c.make(report);
        const ReportFileLook look = LookAtReport("$");
        EXPECT_EQ(look.state, c.state);
        EXPECT_EQ(look.name, "$");
        if (c.state == ReportFileLook::kText) {
            EXPECT_EQ(look.text, c.text);
        }
        if (c.state == ReportFileLook::kUnreadable) {
            EXPECT_EQ(look.why, "it is larger than 64 MB");
        }
    }
    // A report its reader may not read (meaningless where the tests run with every right).
    if (geteuid() != 0) {
        WriteFileBytes(dir / "$", "text");
        fs::permissions(dir / "$", fs::perms::none);
        const ReportFileLook look = LookAtReport("$");
        EXPECT_EQ(look.state, ReportFileLook::kUnreadable);
        EXPECT_EQ(look.why, "Permission denied");
        fs::permissions(dir / "$", fs::perms::owner_all);
    }
}

}  // namespace
}  // namespace pelmo::test
