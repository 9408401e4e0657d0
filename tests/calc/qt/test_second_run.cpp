// A second calculation in a project's folder while one runs there, through Calculate > Start:
// another workbench's live run (a program of its own) refuses it before the settings dialog,
// naming that run, and leaves that run's files alone; a run that began while the dialog was
// open refuses its OK; a run whose program was killed holds nothing. A project another window
// holds is not calculated, as it is not saved.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QMenu>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "calc/qt/hydr_form.h"
#include "calc/qt/run_test_util.h"
#include "calc/results_engine_util.h"
#include "model/app_objects.h"
#include "model/local_cfg.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "platform/qt/qtext.h"
#include "shell/qt/project_windows_test.h"
#include "shell/run_mark.h"

namespace pelmo {
namespace {

namespace fs = std::filesystem;

class SecondRunTest : public test::ProjectWindowsTest {
protected:
    // Waits (up to two minutes) until the engine of a run in dir_ has begun writing its results.
    bool EngineBegun() {
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start <
               std::chrono::seconds(int(120 * test::kBuildSlowdown))) {
            if (test::Processes("qorsim", 0, dir_).size() == 1 && fs::exists(dir_ / "TOWN.OUT.part") &&
                fs::exists(dir_ / "TOWN.OUT.previous"))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // The names in the project folder, sorted.
    std::vector<std::string> FolderNames() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Calculate > Start; true when the settings dialog showed (it is cancelled).
    bool CalculateReachesTheDialog() {
        bool shown = false;
        ModalScript::Push([&shown](QDialog* d) {
            shown = qobject_cast<HydrForm*>(d) != nullptr;
            d->reject();
        });
        Choose("mnuCalc", "mnuCalcStandard");
        if (!shown) ModalScript::Clear();
        return shown;
    }
};

// Workbench A (a program of its own) calculates weeks at one-second steps; B opens the same
// project (locking off) and chooses Calculate > Start: refused before the settings dialog,
// naming A's run (the project, the user, when it began, A's program), and nothing of A's run is
// touched (its half-written results, its settings file, its mark). Once A is killed, its mark
// holds nothing and B reaches the settings dialog.
TEST_F(SecondRunTest, AnotherWorkbenchsLiveRunRefusesTheCalculationNamingIt) {
    dir_ = test::CalculatedSample("tworuns");
    test::WriteLongRunAtSecondsSettings(dir_);
    const int32_t a = StartProcess(PELMO_WORKBENCH_RUNNER, {(dir_ / "TOWN.PRO").string()}, false);
    ASSERT_NE(a, 0);
    struct KillA {
        int32_t pid;
        ~KillA() {
            if (::kill(pid, SIGKILL) == 0) WaitForProcessEnd(pid);
        }
    } killA{a};
    ASSERT_TRUE(EngineBegun()) << "no engine began in " << dir_;
    const std::string settings = test::ReadFileBytes(dir_ / "QORSIM.INI");
    const std::string mark = test::ReadFileBytes(dir_ / "QORSIM.RUN");

    StartOn(dir_ / "TOWN.PRO");
    ASSERT_EQ(AppObject().Status, 1);
    const auto partBefore = fs::file_size(dir_ / "TOWN.OUT.part");
    AnswerMessage(vbOK);
    EXPECT_FALSE(CalculateReachesTheDialog());
    ASSERT_EQ(messages_.size(), 1u) << Messages();
    const std::string& said = messages_[0];
    EXPECT_EQ(
        said.rfind("A calculation of TOWN.PRO runs in this folder, started by " + CurrentUserName + " at 20",
                   0),
        0u)
        << said;
    EXPECT_NE(said.find(" (program " + std::to_string(a) + " on "), std::string::npos) << said;
    EXPECT_NE(
        said.find("). A second calculation here would write over its files: wait until it has ended, or "
                  "stop it there.\nThe calculation was not started."),
        std::string::npos)
        << said;
    EXPECT_EQ(test::Processes("qorsim", 0, dir_).size(), 1u);
    EXPECT_GE(fs::file_size(dir_ / "TOWN.OUT.part"), partBefore);
    EXPECT_EQ(test::ReadFileBytes(dir_ / "QORSIM.INI"), settings);
    EXPECT_EQ(test::ReadFileBytes(dir_ / "QORSIM.RUN"), mark);
    EXPECT_TRUE(fs::exists(dir_ / "TOWN.OUT.previous"));

    // A ends as a crash ends it: its engine goes with it, and its mark is no longer live.
    ASSERT_EQ(::kill(a, SIGKILL), 0);
    ASSERT_TRUE(WaitForProcessEnd(a));
    const auto killedAt = std::chrono::steady_clock::now();
    while (!test::Processes("qorsim", 0, dir_).empty() &&
           std::chrono::steady_clock::now() - killedAt < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(fs::exists(dir_ / "QORSIM.RUN"));
    EXPECT_FALSE(LiveRunInFolder(dir_.string()).has_value());
    messages_.clear();
    EXPECT_TRUE(CalculateReachesTheDialog());
    EXPECT_TRUE(messages_.empty()) << Messages();
}

// The settings dialog was open when a run of another project in the folder began: its OK is
// refused, naming that run, before it writes anything, and the dialog stays as it was filled;
// once that run has ended, OK calculates.
TEST_F(SecondRunTest, ARunThatBeganWhileTheDialogWasOpenRefusesItsOk) {
    dir_ = SampleCopy("dialogopen");
    StartOn(dir_ / "TOWN.PRO");
    RunMark other;
    const bool settingsBefore = fs::exists(dir_ / "QORSIM.INI");
    const std::string settings = settingsBefore ? test::ReadFileBytes(dir_ / "QORSIM.INI") : "";
    bool stayed = false, filled = false, settingsWritten = true;
    ModalScript::Push([&](QDialog* d) {
        auto* form = qobject_cast<HydrForm*>(d);
        ASSERT_NE(form, nullptr);
        form->Option1[0]->click();
        form->HStart->setText("0");
        form->HFinish->setText("24");
        ASSERT_EQ(other.Take(dir_.string(), "OTHER.PRO"), "");
        AnswerMessage(vbOK);
        form->OK->click();
        stayed = form->isVisible();
        filled = FromQ(form->HFinish->text()) == "24";
        settingsWritten = fs::exists(dir_ / "QORSIM.INI") != settingsBefore ||
                          (settingsBefore && test::ReadFileBytes(dir_ / "QORSIM.INI") != settings);
        other.Release();
        form->OK->click();
    });
    Choose("mnuCalc", "mnuCalcStandard");
    EXPECT_EQ(ModalScript::Pending(), 0);
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(filled);
    EXPECT_FALSE(settingsWritten);
    ASSERT_EQ(messages_.size(), 1u) << Messages();
    EXPECT_EQ(messages_[0].rfind(
                  "A calculation of OTHER.PRO runs in this folder, started by " + CurrentUserName, 0),
              0u)
        << messages_[0];
    EXPECT_EQ(messages_[0].find("The calculation was not started."), std::string::npos) << messages_[0];
    // The run that followed was made, and its mark is gone.
    EXPECT_EQ(AppObject().Status, 2);
    EXPECT_FALSE(fs::exists(dir_ / "QORSIM.RUN"));
}

// With locking on, a project another window of this user holds opens read-only: Calculate >
// Start and the toolbar's Calculate are greyed as Save is, and the command reached otherwise
// does nothing, as in any state that does not offer it.
TEST_F(SecondRunTest, AProjectAnotherWindowHoldsIsNotCalculated) {
    WriteLocalCfg("General Settings", "LockProjectFiles", "1", kConfigFileName);
    dir_ = SampleCopy("heldelsewhere");
    StartOn({});
    const fs::path ini = dir_ / "TOWN.ini";
    profile::WriteString(ini.string(), "LockFiles", "Locked", "True");
    profile::WriteString(ini.string(), "LockFiles", "UserName", CurrentUserName);
    profile::WriteString(ini.string(), "LockFiles", "Session", ProcessSession(long(::getppid())));
    const std::vector<std::string> before = FolderNames();
    ModalScript::PushFileName((dir_ / "TOWN.PRO").string());
    AnswerMessage(vbYes);  // read-only
    ModalScript::Push(ProjectDialog());
    Choose("mnuFile", "mnuFileOpen");
    ASSERT_EQ(AppObject().Status, 1);
    ASSERT_TRUE(ProjectLockedByOther);
    emit main_->Menu("mnuFile")->aboutToShow();
    emit main_->Menu("mnuCalc")->aboutToShow();
    EXPECT_FALSE(main_->Item("mnuFileSave")->isEnabled());
    EXPECT_FALSE(main_->Item("mnuCalcStandard")->isEnabled());
    EXPECT_FALSE(main_->ToolbarButton("Calculate")->isEnabled());
    messages_.clear();
    RunCommand("mnuCalcStandard");
    EXPECT_TRUE(messages_.empty()) << Messages();
    EXPECT_EQ(FolderNames(), before);
    ProjectLockedByOther = false;
}

}  // namespace
}  // namespace pelmo
