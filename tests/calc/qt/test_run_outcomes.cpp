// Calculate > Start as a user reaches it, with the real engine: a run whose files cannot be
// written whole has failed, says why and puts the results of before back.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QMessageBox>
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "calc/full_disk_util.h"
#include "calc/qt/hydr_form.h"
#include "calc/results_engine_util.h"
#include "model/app_objects.h"
#include "platform/qt/qtext.h"
#include "resources/string_table.h"
#include "shell/form_arrays.h"
#include "shell/qt/project_windows_test.h"
#include "tables/qt/report_form.h"

namespace pelmo {
namespace {

namespace fs = std::filesystem;

// While it lives, no file this process or a program it starts writes may grow past `bytes`:
// such a write fails (SIGXFSZ ignored), as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) : signal_(std::signal(SIGXFSZ, SIG_IGN)) {
        getrlimit(RLIMIT_FSIZE, &before_);
        rlimit limit = before_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, signal_);
    }

private:
    rlimit before_{};
    void (*signal_)(int);
};

class RunOutcomesTest : public test::ProjectWindowsTest {
protected:
    // The settings dialog answered with a calculation over `hours` and OK.
    static void AnswerSettings(const std::string& hours) {
        ModalScript::Push([hours](QDialog* d) {
            auto* form = qobject_cast<HydrForm*>(d);
            ASSERT_NE(form, nullptr);
            form->Option1[0]->click();
            form->HStart->setText("0");
            form->HFinish->setText(ToQ(hours));
            form->OK->click();
        });
    }
    // The report windows open.
    static std::vector<ReportForm*> Reports() {
        std::vector<ReportForm*> open;
        for (int32_t slot = 0; slot <= ReportFormCount; ++slot)
            if (ReportFormUsed.InRange(slot) && ReportFormUsed[slot] != 0)
                if (ReportForm* form = ReportFormAt(slot)) open.push_back(form);
        return open;
    }
    static int OpenReports() { return int(Reports().size()); }
    // Report > Summary Output from the menu: the window it opened.
    ReportForm* SummaryOutput() {
        const std::vector<ReportForm*> before = Reports();
        Choose("mnuReport", "mnuReportSummary");
        for (ReportForm* form : Reports())
            if (std::find(before.begin(), before.end(), form) == before.end()) return form;
        return nullptr;
    }
};

// The results of 500 hours need 1.4 MB, and no file may grow past 256 kB: the engine cannot
// write its results, and the run has failed. The message says so with the engine's reason,
// the report opens, the project stays open as it was, and the results of before are back,
// with nothing the run began left in the folder.
TEST_F(RunOutcomesTest, ARunWhoseResultsCannotBeWrittenHasFailedAndTheResultsOfBeforeStay) {
    dir_ = test::CalculatedSample("unwritten");
    const std::string before = test::ReadFileBytes(dir_ / "TOWN.OUT");
    ASSERT_FALSE(before.empty());
    StartOn(dir_ / "TOWN.PRO");
    AnswerSettings("500");
    AnswerMessage(vbYes);  // the results of before are to be replaced
    AnswerMessage(vbOK);
    {
        const FileSizeLimit limit(256 * 1024);
        Choose("mnuCalc", "mnuCalcStandard");
    }
    EXPECT_EQ(ModalScript::Pending(), 0) << Messages();
    ASSERT_EQ(messages_.size(), 2u) << Messages();
    EXPECT_EQ(messages_[1],
              "Run was not successful. Check output summary.\n*** ERROR cannot write the results file " +
                  (dir_ / "TOWN.OUT").string() +
                  " (File too large)\nThe results of the previous calculation, TOWN.OUT, are kept as "
                  "they were.");
    EXPECT_EQ(OpenReports(), 1);
    EXPECT_EQ(AppObject().Status, 1);
    EXPECT_EQ(test::ReadFileBytes(dir_ / "TOWN.OUT"), before);
    for (const char* name : {"TOWN.OUT.part", "TOWN.OUT.previous", "RUN.HBI.part", "RUN.HBI.previous"})
        EXPECT_FALSE(fs::exists(dir_ / name)) << name;
    EXPECT_NE(test::ReadFileBytes(dir_ / "$$").find("\r\nstatus 2, "), std::string::npos);

    // Report > Summary Output tells what became of the run and why, and its report; no summary
    // of results that are not on screen.
    ReportForm* summary = SummaryOutput();
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(FromQ(summary->windowTitle()), Str(2285));
    const std::string told = summary->ReportText();
    const std::string head =
        "The last calculation gave no results:\nThe calculation was not successful.\n"
        "*** ERROR cannot write the results file " +
        (dir_ / "TOWN.OUT").string() +
        " (File too large)\nThe results of the previous calculation, TOWN.OUT, are kept "
        "as they were.\nThe calculation's report, $, follows.\n\n";
    EXPECT_EQ(told.substr(0, head.size()), head) << told;
    EXPECT_NE(told.find("Period ............: 00:00 to 500:00"), std::string::npos) << told;
    EXPECT_EQ(told.find("Number of iterations"), std::string::npos) << told;
}

// A run that fails, then its results of before opened through File > Open: the summary tells
// the failure first, and the results on screen are summarised at the end under their own name,
// with their own period, never as the failed run's.
TEST_F(RunOutcomesTest, ResultsOfBeforeOpenedAfterAFailedRunAreSummarisedAsTheirs) {
    dir_ = test::CalculatedSample("onscreen");
    StartOn(dir_ / "TOWN.PRO");
    AnswerSettings("500");
    AnswerMessage(vbYes);
    AnswerMessage(vbOK);
    {
        const FileSizeLimit limit(256 * 1024);
        Choose("mnuCalc", "mnuCalcStandard");
    }
    ModalScript::PushFileName((dir_ / "TOWN.OUT").string());
    Choose("mnuFile", "mnuFileOpen");
    EXPECT_EQ(ModalScript::Pending(), 0) << Messages();
    ASSERT_EQ(AppObject().Status, 2) << Messages();
    ReportForm* summary = SummaryOutput();
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(FromQ(summary->windowTitle()), Str(2285));
    const std::string told = summary->ReportText();
    EXPECT_EQ(told.rfind("The last calculation gave no results:\nThe calculation was not successful.\n", 0),
              0u)
        << told;
    EXPECT_NE(told.find("\nThe results on screen, TOWN.OUT, are not this calculation's; their summary is at "
                        "the end.\n"),
              std::string::npos)
        << told;
    const size_t theirs =
        told.find("\nSummary of the results on screen, TOWN.OUT, from another calculation:\n");
    ASSERT_NE(theirs, std::string::npos) << told;
    EXPECT_NE(told.find("   Total duration ...............24.00 HOUR\n", theirs), std::string::npos) << told;
    EXPECT_EQ(told.find("500.00 HOUR"), std::string::npos) << told;
}

// The disk of the project full to its last byte as the engine starts: it can write neither
// its report nor its status file. The summary says that the disk is full, in the engine's
// words, and that the report is empty, instead of a summary of zeros.
TEST_F(RunOutcomesTest, TheSummaryOfARunOnADiskFullFromTheStartSaysWhy) {
    test::SmallFileSystem disk;
    if (!disk.Mounted()) GTEST_SKIP() << "no file system can be mounted here";
    dir_ = disk.Dir() / "Town";
    fs::create_directory(dir_);
    for (const fs::path& file : test::SampleFiles()) fs::copy_file(file, dir_ / file.filename());
    test::WriteFileBytes(dir_ / "QORSIM.INI", test::EngineSettings("TOWN.OUT"));
    StartOn(dir_ / "TOWN.PRO");
    // The settings are saved by the dialog's OK; the disk fills up after it.
    ModalScript::Push([this](QDialog* d) {
        auto* form = qobject_cast<HydrForm*>(d);
        ASSERT_NE(form, nullptr);
        form->Option1[0]->click();
        form->HStart->setText("0");
        form->HFinish->setText("24");
        form->OK->click();
        test::FillToTheLastByte(dir_ / "filler");
    });
    AnswerMessage(vbOK);
    Choose("mnuCalc", "mnuCalcStandard");
    EXPECT_EQ(ModalScript::Pending(), 0) << Messages();
    ASSERT_EQ(messages_.size(), 1u) << Messages();
    ReportForm* summary = SummaryOutput();
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(FromQ(summary->windowTitle()), Str(2285));
    const std::string told = summary->ReportText();
    EXPECT_EQ(
        told.rfind("The last calculation gave no results:\n" + StrFilled(2843, {dir_.string()}) + "\n", 0),
        0u)
        << told;
    EXPECT_NE(told.find("No space left on device"), std::string::npos) << told;
    EXPECT_NE(told.find("\nThe calculation's report, $, is empty."), std::string::npos) << told;
    EXPECT_EQ(told.find("Number of iterations"), std::string::npos) << told;
}

}  // namespace
}  // namespace pelmo
