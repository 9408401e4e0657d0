// A save killed between any two of its steps (the workbench itself, ended by SIGKILL), and the
// next start of the workbench on the project: the project opens whole, as it was before that
// save or as that save made it, a message says which and names the files, and nothing of the
// save is left in the folder. And what a save, a calculation or a print cut short leaves in the
// folder is removed at the next open, and told.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTimer>
#include <chrono>
#include <filesystem>
#include <map>

#include "files/save_journal.h"
#include "files/save_progress.h"
#include "model/model_state.h"
#include "platform/fs.h"
#include "shell/main_logic.h"
#include "shell/qt/project_windows_test.h"
#include "shell/run_mark.h"

extern char** environ;

namespace pelmo {
namespace {

namespace fs = std::filesystem;

class SaveCutShortTest : public test::ProjectWindowsTest {
protected:
    // The workbench started on the project, saving a change, stopped before the save's step
    // `step` and killed there: true; false when the save ended before that step.
    static bool KillSaveAt(const fs::path& pro, int32_t step) {
        const std::string program = PELMO_SAVE_RUNNER, project = pro.string(),
                          stepText = std::to_string(step);
        char* args[] = {const_cast<char*>(program.c_str()), const_cast<char*>(project.c_str()),
                        const_cast<char*>(stepText.c_str()), nullptr};
        pid_t pid = 0;
        if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, args, environ) != 0) {
            ADD_FAILURE() << "the save runner did not start";
            return false;
        }
        int status = 0;
        ::waitpid(pid, &status, WUNTRACED);
        if (WIFSTOPPED(status)) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
            return true;
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "step " << step << ", status " << status;
        return false;
    }
    // The project's files and their backups, by name.
    static std::map<std::string, std::string> ProjectFiles(const fs::path& dir) {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::directory_iterator(dir)) {
            const std::string name = e.path().filename().string();
            if (name.rfind("TOWN.", 0) == 0 && name != "TOWN.ini" && name.find(".ini") == std::string::npos)
                files[name] = test::ReadFileBytes(e.path());
            else if (name.size() > 4 && name.substr(name.size() - 4) == ".BAK")
                files[name] = test::ReadFileBytes(e.path());
        }
        return files;
    }
    // What the save writes beside the project's files: its temporary files, the previous files
    // kept meanwhile, its journal.
    static std::vector<std::string> SaveFiles(const fs::path& dir) {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) {
            const std::string name = e.path().filename().string();
            if (name.rfind("~TMP.", 0) == 0 || name.rfind(".~", 0) == 0 || IsSaveJournalName(name))
                names.push_back(name);
        }
        return names;
    }
    void CloseWorkbench() {
        Shell().askSaveChanges = [](bool) { return int32_t(vbNo); };
        main_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ModalScript::Clear();
        messages_.clear();
    }
};

TEST_F(SaveCutShortTest, ASaveKilledAtAnyStepIsCompletedOrUndoneAtTheNextStart) {
    const fs::path whole = SampleCopy("save-whole");
    const auto before = ProjectFiles(whole);
    ASSERT_FALSE(KillSaveAt(whole / "TOWN.PRO", 1000000));
    const auto after = ProjectFiles(whole);
    ASSERT_NE(before, after);
    int32_t step = 1, completed = 0, undone = 0;
    for (;; ++step) {
        SCOPED_TRACE("killed before step " + std::to_string(step));
        const fs::path dir = SampleCopy("save-killed");
        if (!KillSaveAt(dir / "TOWN.PRO", step)) break;
        for (int i = 0; i < 3; ++i) AnswerMessage(vbOK);
        StartOn(dir / "TOWN.PRO");
        const auto files = ProjectFiles(dir);
        EXPECT_TRUE(files == before || files == after);
        EXPECT_EQ(AppObject().Status, 1) << Messages();
        EXPECT_EQ(ProjectTitle.Trimmed() == "Saved and cut short", files == after);
        EXPECT_TRUE(SaveFiles(dir).empty()) << SaveFiles(dir).front();
        // Killed before the journal was written, the save had changed nothing: nothing to say.
        if (step == 1) {
            EXPECT_TRUE(messages_.empty()) << Messages();
        } else {
            ASSERT_EQ(messages_.size(), 1u) << Messages();
            const int32_t said = files == after ? 2809 : 2811;
            EXPECT_EQ(messages_[0].rfind(
                          StrFilled(said, {"TOWN.PRO"}) + "\n   TOWN.PRO\n   TOWN.BAS\n   TOWN.XY", 0),
                      0u)
                << messages_[0];
            ++(files == after ? completed : undone);
        }
        CloseWorkbench();
    }
    // Every file is written, renamed and tidied in steps of its own.
    EXPECT_GT(step, 25);
    EXPECT_GT(completed, 15);
    EXPECT_GT(undone, 5);
}

// What a save, a run or a print cut short left in the folder goes at the next open (File >
// Open), and is told; what is not surely the program's own stays: a name of the user's, a
// link, the temporary file of another project's save cut short, whose journal still needs
// it, and a run's half-written results while a calculation holds the folder.
TEST_F(SaveCutShortTest, TheNextOpenRemovesWhatASaveARunOrAPrintLeft) {
    for (const bool runHolds : {false, true}) {
        SCOPED_TRACE(runHolds ? "a calculation holds the folder" : "no calculation runs");
        const fs::path dir = SampleCopy("leftovers");
        for (const char* name : {"~TMP.BAS", "~tmp.xy", ".~MAP.PDF.part", "TOWN.OUT.part", "RUN.HBI.part",
                                 "notes.part", "~TMP.DOC", "~TMP.STF"})
            test::WriteFileBytes(dir / name, "left\r\n");
        fs::create_symlink("TOWN.PAT", dir / "~TMP.PAT");
        test::WriteFileBytes(dir / "OTHER.PRO.SAVING",
                             "PELMO SAVE JOURNAL 1\nsession\t\nfile\tOTHER.STF\t~TMP.STF"
                             "\t\t\t\t\t0\t0\t0\t-\t-\t-\nend\n");
        RunMark run;
        if (runHolds) {
            ASSERT_EQ(run.Take(dir.string(), "TOWN.PRO"), "");
        }
        StartOn({});
        ModalScript::PushFileName((dir / "TOWN.PRO").string());
        ModalScript::Push(ProjectDialog());
        AnswerMessage(vbOK);
        Choose("mnuFile", "mnuFileOpen");
        ASSERT_EQ(AppObject().Status, 1) << Messages();
        ASSERT_EQ(messages_.size(), 1u) << Messages();
        const std::string runFiles = runHolds ? "" : "\n   RUN.HBI.part\n   TOWN.OUT.part";
        EXPECT_EQ(messages_[0], Str(2813) + "\n   .~MAP.PDF.part" + runFiles + "\n   ~TMP.BAS\n   ~tmp.xy");
        for (const char* gone : {"~TMP.BAS", "~tmp.xy", ".~MAP.PDF.part"})
            EXPECT_FALSE(fs::exists(dir / gone)) << gone;
        for (const char* kept : {"notes.part", "~TMP.DOC", "~TMP.STF", "OTHER.PRO.SAVING", "TOWN.PAT"})
            EXPECT_TRUE(fs::exists(dir / kept)) << kept;
        EXPECT_TRUE(fs::is_symlink(dir / "~TMP.PAT"));
        EXPECT_EQ(fs::exists(dir / "TOWN.OUT.part"), runHolds);
        CloseWorkbench();
    }
}

// A save that goes on shows its step and its progress in the status bar, and the windows
// repaint meanwhile; then the bar says Ready and the indicator goes.
TEST_F(SaveCutShortTest, ASaveThatGoesOnShowsItsProgress) {
    struct DelayBack {
        std::chrono::milliseconds before = SaveProgress::Delay();
        ~DelayBack() { SaveProgress::Delay() = before; }
    } delayBack;
    SaveProgress::Delay() = std::chrono::milliseconds(0);
    StartOn(dir_ / "TOWN.PRO");
    ProjectModified = true;
    std::vector<std::string> shown;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (main_->ProgressVisible() && (shown.empty() || shown.back() != main_->StatusText()))
            shown.push_back(main_->StatusText());
    });
    look.start(0);
    Choose("mnuFile", "mnuFileSave");
    look.stop();
    EXPECT_FALSE(ProjectModified) << Messages();
    EXPECT_EQ(shown, (std::vector<std::string>{Str(2817), Str(2818), Str(2819)}));
    EXPECT_FALSE(main_->ProgressVisible());
    EXPECT_EQ(main_->StatusText(), GetProjectTitle());
}

}  // namespace
}  // namespace pelmo
