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
            if (name.rfind("~TOWN.", 0) == 0 || name.rfind("~TMP.", 0) == 0 || IsSaveJournalName(name))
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
        // Yes to the question: complete the save, or put the previous files back when it
        // cannot be completed.
        for (int i = 0; i < 3; ++i) AnswerMessage(vbYes);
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
            const std::string& said = messages_[0];
            if (said.rfind(StrFilled(2496, {"TOWN.PRO", "TOWN.PRO.SAVING"}), 0) == 0) {
                // Killed as its journal was made: it named nothing, and goes.
                EXPECT_EQ(files, before);
            } else if (said.rfind(StrFilled(906, {"TOWN.PRO"}), 0) == 0) {
                // Asked first; Yes completes when completing is offered.
                EXPECT_EQ(files == after, said.find(Str(910)) != std::string::npos) << said;
            } else {
                const int32_t id = files == after                                     ? 2809
                                   : said.rfind(StrFilled(920, {"TOWN.PRO"}), 0) == 0 ? 920
                                                                                      : 2811;
                EXPECT_EQ(
                    said.rfind(StrFilled(id, {"TOWN.PRO"}) + "\n   TOWN.PRO\n   TOWN.BAS\n   TOWN.XY", 0), 0u)
                    << said;
            }
            ++(files == after ? completed : undone);
        }
        CloseWorkbench();
    }
    // Every file is written, renamed and tidied in steps of its own.
    EXPECT_GT(step, 25);
    EXPECT_GT(completed, 15);
    EXPECT_GT(undone, 5);
}

// A save killed while it put the files in place, met at the next open through File > Open:
// leaving the files as they are (Cancel, the default) opens the project as they are, keeps the
// journal and every file byte for byte; File > Save asks again, and left again is refused,
// saying why; the next open asks again, and Yes completes the save.
TEST_F(SaveCutShortTest, LeavingACutSaveKeepsItAndRefusesSavesUntilItIsMended) {
    const fs::path whole = SampleCopy("save-whole");
    ASSERT_FALSE(KillSaveAt(whole / "TOWN.PRO", 1000000));
    const auto after = ProjectFiles(whole);
    const fs::path dir = SampleCopy("save-left");
    ASSERT_TRUE(KillSaveAt(dir / "TOWN.PRO", 25));
    // The project's files, their backups and what the save left, byte for byte.
    auto all = [&dir] {
        std::map<std::string, std::string> files = ProjectFiles(dir);
        for (const std::string& name : SaveFiles(dir)) files[name] = test::ReadFileBytes(dir / name);
        return files;
    };
    const auto cut = all();
    ASSERT_TRUE(fs::exists(dir / "TOWN.PRO.SAVING"));
    StartOn({});
    // The question comes before the project dialog: the files are mended before they are read.
    ModalScript::PushFileName((dir / "TOWN.PRO").string());
    AnswerMessage(vbCancel);
    ModalScript::Push(ProjectDialog());
    Choose("mnuFile", "mnuFileOpen");
    ASSERT_EQ(AppObject().Status, 1) << Messages();
    ASSERT_EQ(messages_.size(), 1u) << Messages();
    EXPECT_EQ(messages_[0].rfind(StrFilled(906, {"TOWN.PRO"}), 0), 0u) << messages_[0];
    for (const int32_t id : {910, 911, 912}) EXPECT_NE(messages_[0].find(Str(id)), std::string::npos) << id;
    EXPECT_EQ(all(), cut);

    // The save offers the mend again; left again, it is refused, saying the way out.
    messages_.clear();
    ProjectModified = true;
    AnswerMessage(vbCancel);
    AnswerMessage(vbOK);
    Choose("mnuFile", "mnuFileSave");
    ASSERT_EQ(messages_.size(), 2u) << Messages();
    EXPECT_EQ(messages_[0].rfind(StrFilled(906, {"TOWN.PRO"}), 0), 0u) << messages_[0];
    EXPECT_EQ(messages_[1], StrFilled(933, {"TOWN.PRO", "TOWN.PRO.SAVING"}));
    EXPECT_TRUE(ProjectModified);
    EXPECT_EQ(all(), cut);
    CloseWorkbench();

    for (int i = 0; i < 3; ++i) AnswerMessage(vbYes);
    StartOn(dir / "TOWN.PRO");
    EXPECT_EQ(ProjectFiles(dir), after) << Messages();
    EXPECT_TRUE(SaveFiles(dir).empty()) << SaveFiles(dir).front();
    EXPECT_EQ(ProjectTitle.Trimmed(), "Saved and cut short");
}

// What a save, a run or a print cut short left in the folder goes at the next open (File >
// Open), and is told (the project dialog's write of the project file and a killed
// calculation's mark among them); what is not surely the program's own stays: a name of the user's, a
// link, a previous file kept meanwhile, another project's temporary files, and a run's
// half-written results while a calculation holds the folder.
TEST_F(SaveCutShortTest, TheNextOpenRemovesWhatASaveARunOrAPrintLeft) {
    for (const auto& [runHolds, broken] : {std::pair{false, false}, {true, false}, {false, true}}) {
        SCOPED_TRACE(runHolds ? "a calculation holds the folder" : "no calculation runs");
        SCOPED_TRACE(broken ? "a journal that cannot be read" : "every journal read");
        const fs::path dir = SampleCopy("leftovers");
        // Such a journal may be of an earlier version, which wrote under the shared names.
        if (broken) test::WriteFileBytes(dir / "BROKEN.PRO.SAVING", "PELMO SAVE JOURNAL 1\n");
        // Those projects are there: their journals are theirs to judge at their opens.
        for (const char* project : {"BROKEN.PRO", "OTHER.PRO"}) test::WriteFileBytes(dir / project, ";\r\n");
        for (const char* name :
             {"~TMP.BAS", "~tmp.xy", ".~MAP.PDF.part", "TOWN.OUT.part", "RUN.HBI.part", "notes.part",
              "~TMP.DOC", "~TOWN.BAS.TMP", "~TOWN.PAT.TMP2", "~TOWN.BAS.OLD", "~OTHER.STF.TMP",
              "~OTHER.BAS.TMP", ".~TOWN.PRO.aB3dE9", ".~OTHER.PRO.aB3dE9", ".~notes.txt.aB3dE9"}) {
            // Each with the bytes the program leaves under such a name: a print's PDF, a run's
            // results or hydraulics, a save's section text.
            const std::string n = name;
            test::WriteFileBytes(dir / name, n.ends_with(".PDF.part") ? "%PDF-1.4 left\n"
                                             : n.ends_with(".OUT.part")
                                                 ? std::string("\x3b\x47\x02\x29left", 8)
                                             : n.ends_with(".HBI.part") ? "QHBI left"
                                                                        : "[TITLE]\r\nleft\r\n");
        }
        // The mark of a calculation killed before it let the mark go.
        if (!runHolds)
            test::WriteFileBytes(dir / "QORSIM.RUN",
                                 "[Calculation running]\r\nProject=TOWN.PRO\r\nUser=user\r\n");
        fs::create_symlink("TOWN.PAT", dir / "~TMP.PAT");
        fs::create_symlink("TOWN.STF", dir / "~TOWN.STF.TMP");
        const ContentMark left = MarkOfBytes("[TITLE]\r\nleft\r\n");
        test::WriteFileBytes(
            dir / "OTHER.PRO.SAVING",
            SaveJournalText(
                {"",
                 {{"OTHER.STF", "~OTHER.STF.TMP", "", "", "", "", false, false, false, left, {}, {}}},
                 true}));
        RunMark run;
        if (runHolds) {
            ASSERT_EQ(run.Take(dir.string(), "TOWN.PRO"), "");
        }
        StartOn({});
        ModalScript::PushFileName((dir / "TOWN.PRO").string());
        ModalScript::Push(ProjectDialog());
        AnswerMessage(vbOK);
        AnswerMessage(vbOK);
        Choose("mnuFile", "mnuFileOpen");
        ASSERT_EQ(AppObject().Status, 1) << Messages();
        ASSERT_EQ(messages_.size(), 2u) << Messages();
        // A previous file that neither the file nor its backup holds is kept, and said.
        EXPECT_EQ(messages_[0], StrFilled(2535, {"~TOWN.BAS.OLD", "TOWN.BAS"}));
        const std::string runFiles = runHolds ? "" : "\n   QORSIM.RUN\n   RUN.HBI.part\n   TOWN.OUT.part";
        EXPECT_EQ(messages_[1], Str(2813) + "\n   .~MAP.PDF.part\n   .~TOWN.PRO.aB3dE9" + runFiles +
                                    (broken ? "" : "\n   ~TMP.BAS") +
                                    "\n   ~TOWN.BAS.TMP\n   ~TOWN.PAT.TMP2" + (broken ? "" : "\n   ~tmp.xy") +
                                    // Links of leftovers' names: no leftovers, kept and named.
                                    "\n\n" + Str(2429) + (broken ? "" : "\n   ~TMP.PAT") +
                                    "\n   ~TOWN.STF.TMP");
        for (const char* gone : {".~MAP.PDF.part", "~TOWN.BAS.TMP", "~TOWN.PAT.TMP2", ".~TOWN.PRO.aB3dE9"})
            EXPECT_FALSE(fs::exists(dir / gone)) << gone;
        for (const char* legacy : {"~TMP.BAS", "~tmp.xy"})
            EXPECT_EQ(fs::exists(dir / legacy), broken) << legacy;
        // A previous file kept meanwhile is no temporary file; another project's are its own.
        for (const char* kept :
             {"notes.part", "~TMP.DOC", "~TOWN.BAS.OLD", "~OTHER.STF.TMP", "~OTHER.BAS.TMP",
              "OTHER.PRO.SAVING", "TOWN.PAT", "TOWN.STF", ".~OTHER.PRO.aB3dE9", ".~notes.txt.aB3dE9"})
            EXPECT_TRUE(fs::exists(dir / kept)) << kept;
        EXPECT_TRUE(fs::is_symlink(dir / "~TMP.PAT"));
        EXPECT_TRUE(fs::is_symlink(dir / "~TOWN.STF.TMP"));
        EXPECT_EQ(fs::exists(dir / "TOWN.OUT.part"), runHolds);
        // A live calculation's mark stays; a dead one's goes.
        EXPECT_EQ(fs::exists(dir / "QORSIM.RUN"), runHolds);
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
