// Calculate > Start as a user reaches it, with the real engine: a run whose files cannot be
// written whole has failed, says why and puts the results of before back.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QMessageBox>
#include <csignal>
#include <filesystem>
#include <string>

#include "calc/qt/hydr_form.h"
#include "calc/results_engine_util.h"
#include "model/app_objects.h"
#include "platform/qt/qtext.h"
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
    static int OpenReports() {
        int open = 0;
        for (int32_t slot = 0; slot <= ReportFormCount; ++slot)
            open += ReportFormUsed.InRange(slot) && ReportFormUsed[slot] != 0 && ReportFormAt(slot);
        return open;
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
}

}  // namespace
}  // namespace pelmo
