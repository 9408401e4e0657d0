// Every kind of save (File > Save, Save As under new names and over another project, the
// project dialog's modified project, a save by a user who does not own the files of a shared
// folder) ended by the system before each of its steps, as a kill ends it: the program gone
// at once, nothing tidied. Then the next open, as the one who saved, answering Yes: the project
// opens, its files are as before that save or as it made them (never a mix), nothing of the
// save is left in the folder, a later save of the same kind works, and a save whose new files
// were all whole is dropped only after a question. The owner of a shared folder's files is
// never blocked for good by another user's cut save.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "../calc/results_engine_util.h"
#include "files/project.h"
#include "files/save_journal.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "platform/fs.h"
#include "platform/recording_ui.h"
#include "platform/ui_port.h"
#include "save_journal_test_util.h"
#include "shell/leftovers.h"
#include "shell/project_commands.h"
#include "support/open_project.h"
#include "support/test_env.h"

namespace fs = std::filesystem;
using namespace pelmo;
using namespace pelmo::test;

namespace {

// The users of a shared folder: the owner of the project's files and another.
constexpr uid_t kOwner = 65533, kOther = 65534;

// What a child process said back: its lines.
struct Said {
    int status = -1;
    std::vector<std::string> lines;
    bool Has(const std::string& line) const {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
};

// The pipe a child writes its lines to.
int& ReportFd() {
    static int fd = -1;
    return fd;
}
void Report(const std::string& line) {
    const std::string text = line + "\n";
    if (ReportFd() >= 0 && ::write(ReportFd(), text.data(), text.size()) < 0) ::_exit(97);
}

// Runs `work` in a child process, as `uid` when given (and this program may change users),
// ended at once without tidying when it calls ::_exit; what it reported.
Said InChild(const std::function<void()>& work, uid_t uid = uid_t(-1)) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        ReportFd() = fds[1];
        if (uid != uid_t(-1) && (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 ||
                                 ::setresuid(uid, uid, uid) != 0))
            ::_exit(96);
        work();
        ::_exit(0);
    }
    ::close(fds[1]);
    Said said;
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) != 0;)
        if (n > 0) text.append(buffer, std::size_t(n));
    ::close(fds[0]);
    ::waitpid(pid, &said.status, 0);
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        said.lines.push_back(text.substr(start, end - start));
    return said;
}

// The messages of the recording port as lines: "asked" for a question, then the text's
// first line.
void ReportMessages(const RecordingUi& ui) {
    for (const RecordingUi::Message& m : ui.messages) {
        const int buttons = m.style & 7;
        const bool question =
            (m.style & 0x70) == vbQuestion || buttons == vbYesNo || buttons == vbYesNoCancel;
        Report(std::string(question ? "asked " : "told ") + m.prompt.substr(0, m.prompt.find('\r')));
    }
}

// A kind of save: what it does to the open project in `dir`, and the project it writes.
struct Kind {
    const char* what;
    const char* project;  // "TOWN" or "TWO"
    bool otherUser = false;
    bool dialog = false;  // the project dialog's whole-file write
};

const Kind kKinds[] = {
    {"File > Save", "TOWN"},
    {"Save As under new names", "TWO"},
    {"Save As over another project", "TWO"},
    {"a modified project of the project dialog", "TOWN", false, true},
    {"File > Save by a user who does not own the files", "TOWN", true},
};

// The edit and the save of the kind, in the project at dir; true when the save reports done.
bool EditAndSave(const Kind& kind, const fs::path& dir) {
    if (kind.dialog) {
        AppObject().Files().SetPath(dir.string());
        AppObject().Files().PROfile = "TOWN.PRO";
        ProFileLoaded = false;
        OpenProFile();
        ProjectDialogEntries entries = EntriesOfNamedProject();
        entries.openMode = 1;
        entries.comment = "Modified and cut short";
        OpenChosenFiles(entries);
        return AppObject().Status == 1 &&
               ReadFileBytes(dir / "TOWN.PRO").find("Modified and cut short") != std::string::npos;
    }
    if (!OpenProjectFile((dir / "TOWN.PRO").string())) return false;
    NodeX(1) += 25.0;
    NodeDemands(1, 1).AvgDemand += 1.5f;
    HourPatternValues(1, 1) += 0.25f;
    ProjectTitle = "Saved and cut short";
    ProjectModified = true;
    if (std::string(kind.project) == "TOWN") return SaveProject();
    SaveAsEntries entries = CurrentSaveAsEntries();
    for (std::string& box : entries.box)
        if (!box.empty()) box = "TWO";
    entries.comment = "Saved and cut short";
    return SaveProjectAs(entries) == SaveAsResult::kSaved;
}

// The kind's save in a child, ended before step `cut` (never when 0); the steps it took.
int32_t CutSave(const Kind& kind, const fs::path& dir, int32_t cut) {
    const Said said = InChild(
        [&] {
            ScopedRecordingUi ui;
            ui.msgBoxAnswers.assign(20, vbYes);
            std::function<void(int32_t)> step = [cut](int32_t n) {
                Report("step " + std::to_string(n));
                if (n == cut) ::_exit(0);
            };
            if (kind.dialog)
                ReplaceStepHook() = [step](int n) { step(n); };
            else
                SaveStepHook() = step;
            Report(EditAndSave(kind, dir) ? "saved" : "not saved");
            ReportMessages(ui);
        },
        kind.otherUser ? kOther : uid_t(-1));
    int32_t steps = 0;
    for (const std::string& line : said.lines)
        if (line.rfind("step ", 0) == 0) steps = std::stoi(line.substr(5));
    EXPECT_EQ(said.status, 0) << kind.what;
    return steps;
}

// The project's own files (its name's files and the shared backups), by name.
std::map<std::string, std::string> ProjectFiles(const fs::path& dir, const std::string& project,
                                                bool backups = true) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        const bool backup = name.size() > 4 && name.substr(name.size() - 4) == ".BAK";
        if (name.rfind(project + ".", 0) == 0 && name != project + ".ini" && !backup)
            files[name] = ReadFileBytes(e.path());
        else if (backup && backups)
            files[name] = ReadFileBytes(e.path());
    }
    return files;
}

// Whatever a save or a whole-file write leaves while it goes.
std::vector<std::string> SaveLeftovers(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name[0] == '~' || name.rfind(".~", 0) == 0 || name.find(".SAVING") != std::string::npos ||
            name == "QORSIM.RUN")
            names.push_back(name);
    }
    return names;
}

// Every byte string that a file of the folder holds, but the project's files a save under
// new names copies (`but`: "TOWN." then, else "").
std::set<std::string> ContentsHeld(const fs::path& dir, const std::string& but = "") {
    std::set<std::string> held;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file() && (but.empty() || e.path().filename().string().rfind(but, 0) != 0))
            held.insert(ReadFileBytes(e.path()));
    return held;
}

// A fresh copy of the sample (and for a save over another project, that project TWO beside
// it) in a folder of the system's memory; for another user's save a folder both may write,
// the files the owner's.
fs::path Fresh(const Kind& kind, const std::string& hint) {
    static int counter = 0;
    const fs::path root = fs::path("/dev/shm") / ("pelmo-cut-" + std::to_string(::getpid()) + "-" + hint +
                                                  std::to_string(++counter));
    fs::remove_all(root);
    fs::create_directories(root / "project");
    for (const fs::path& file : SampleFiles()) fs::copy_file(file, root / "project" / file.filename());
    if (std::string(kind.what).find("over another") != std::string::npos)
        for (const fs::path& file : SampleFiles()) {
            const std::string name = file.filename().string();
            if (name.rfind("TOWN.", 0) != 0) continue;
            std::string bytes = ReadFileBytes(file);
            // Its project file names its own files.
            if (name == "TOWN.PRO")
                for (std::size_t at; (at = bytes.find("TOWN.")) != std::string::npos;)
                    bytes.replace(at, 5, "TWO.");
            WriteFileBytes(root / "project" / ("TWO." + name.substr(5)), bytes);
        }
    fs::permissions(root, fs::perms(0755));
    fs::permissions(root / "project", fs::perms(kind.otherUser ? 0777 : 0755));
    for (const auto& e : fs::directory_iterator(root / "project")) {
        fs::permissions(e.path(), fs::perms(0644));
        if (kind.otherUser && ::chown(e.path().c_str(), kOwner, kOwner) != 0) ADD_FAILURE() << "chown";
    }
    return root / "project";
}

class SaveCutSweep : public ::testing::TestWithParam<std::size_t> {
protected:
    void SetUp() override {
        if (!fs::is_directory("/dev/shm")) GTEST_SKIP() << "no folder in memory here";
        if (kKinds[GetParam()].otherUser && ::geteuid() != 0)
            GTEST_SKIP() << "two users need the administrator to be started here";
        LanguageOffset = 3000;
    }
};

// The next open of the project, as the one who saved, answering Yes to every question: the
// mend of the save cut short, the open, the removal of leftovers. What it said, as lines.
void NextOpen(const Kind& kind, const fs::path& dir) {
    ScopedRecordingUi ui;
    ui.msgBoxAnswers.assign(20, vbYes);
    const std::string project = (dir / (std::string(kind.project) + ".PRO")).string();
    // Saved under new names before that project existed: the project saved from is opened.
    const std::string opened = fs::exists(project) ? project : (dir / "TOWN.PRO").string();
    MendUnfinishedSave(opened);
    const bool open = OpenProjectFile(opened);
    Report(open ? "opened" : "not opened");
    if (open) RemoveLeftovers();
    ReportMessages(ui);
}

// A later save of the same kind.
void SaveAgain(const Kind& kind, const fs::path& dir) {
    ScopedRecordingUi ui;
    ui.msgBoxAnswers.assign(20, vbYes);
    Report(EditAndSave(kind, dir) ? "saved again" : "not saved again");
    ReportMessages(ui);
}

std::string Lines(const Said& said) {
    std::string lines;
    for (const std::string& line : said.lines) lines += line + "\n";
    return lines;
}

TEST_P(SaveCutSweep, EveryStepEndedThenOpenedAndSavedAgain) {
    const Kind& kind = kKinds[GetParam()];
    SCOPED_TRACE(kind.what);
    const uid_t saver = kind.otherUser ? kOther : uid_t(-1);
    const fs::path whole = Fresh(kind, "whole");
    const auto before = ProjectFiles(whole, kind.project);
    const auto source = ProjectFiles(whole, "TOWN", false);
    const int32_t steps = CutSave(kind, whole, 0);
    const auto after = ProjectFiles(whole, kind.project);
    ASSERT_NE(before, after);
    ASSERT_GE(steps, kind.dialog ? 3 : 20);
    // The project dialog keeps the project file it writes over as its backup first: ended
    // between the two, the files are as before with that backup beside them.
    auto backedUp = before;
    if (kind.dialog) backedUp["TOWN.PRO.BAK"] = before.at("TOWN.PRO");
    int32_t asked = 0;
    for (int32_t cut = 1; cut <= steps; ++cut) {
        SCOPED_TRACE("ended before step " + std::to_string(cut));
        const fs::path dir = Fresh(kind, "cut");
        CutSave(kind, dir, cut);
        // Every file the save makes, whole somewhere in the folder.
        const std::set<std::string> held =
            ContentsHeld(dir, std::string(kind.project) == "TWO" ? "TOWN." : "");
        const bool allNewWhole =
            std::all_of(after.begin(), after.end(), [&](const auto& f) { return held.count(f.second) != 0; });
        if (kind.otherUser) {
            // The owner, meanwhile, is asked and leaves it (the default): nothing changes.
            const auto cutState = Snapshot(dir.parent_path(), "project");
            const Said owner = InChild(
                [&] {
                    ScopedRecordingUi ui;
                    MendUnfinishedSave((dir / "TOWN.PRO").string());
                    ReportMessages(ui);
                },
                kOwner);
            EXPECT_EQ(Snapshot(dir.parent_path(), "project"), cutState) << Lines(owner);
        }
        const Said open = InChild([&] { NextOpen(kind, dir); }, saver);
        EXPECT_TRUE(open.Has("opened")) << Lines(open);
        // As before that save or as it made them, never a mix; nothing of it left.
        const auto files = ProjectFiles(dir, kind.project);
        EXPECT_TRUE(files == before || files == after || (kind.dialog && files == backedUp)) << Lines(open);
        EXPECT_TRUE(SaveLeftovers(dir).empty()) << SaveLeftovers(dir).front() << "\n" << Lines(open);
        if (std::string(kind.project) == "TWO") {
            EXPECT_TRUE(ProjectFiles(dir, "TOWN", false) == source) << Lines(open);
        }
        const bool askedHere = std::any_of(open.lines.begin(), open.lines.end(),
                                           [](const std::string& l) { return l.rfind("asked ", 0) == 0; });
        asked += askedHere;
        // A save whose new files were all whole is put back only after a question. (The
        // project dialog's whole-file write keeps no journal to tell a whole file from a torn
        // one: what it left is removed and named.)
        if (allNewWhole && !kind.dialog && files == before) {
            EXPECT_TRUE(askedHere) << Lines(open);
        }
        // Saving again works, and leaves nothing of it either.
        const Said again = InChild([&] { SaveAgain(kind, dir); }, saver);
        EXPECT_TRUE(again.Has("saved again")) << Lines(again);
        EXPECT_TRUE(SaveLeftovers(dir).empty()) << SaveLeftovers(dir).front() << "\n" << Lines(again);
        fs::remove_all(dir.parent_path());
    }
    fs::remove_all(whole.parent_path());
    if (!kind.dialog) {
        EXPECT_GT(asked, 0);
    }
}

std::string KindName(const ::testing::TestParamInfo<std::size_t>& info) {
    static const char* const names[] = {"Save", "SaveAsNew", "SaveAsExisting", "ModifiedProject",
                                        "OtherUsersSave"};
    return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Kinds, SaveCutSweep, ::testing::Range<std::size_t>(0, std::size(kKinds)), KindName);

}  // namespace

namespace {

// A folder where only a file's owner may rename it (the sticky bit), the project's files the
// owner's: another user's save, ended once its new files were all whole, cannot be put in place
// by that user. That user's next open drops it only after a question; until then the owner is
// told who must open the project and is not left without a way out; afterwards both save.
TEST(SaveCutShared, ASaveThatCannotBePutInPlaceIsDroppedOnlyAfterAQuestion) {
    if (!fs::is_directory("/dev/shm") || ::geteuid() != 0)
        GTEST_SKIP() << "two users need the administrator to be started here";
    LanguageOffset = 3000;
    const Kind& kind = kKinds[4];
    // The step before the save's first rename: every new file written whole.
    int32_t lastWhole = 0;
    {
        const fs::path dir = Fresh(kind, "sticky-steps");
        fs::permissions(dir, fs::perms(01777));
        const Said said = InChild(
            [&] {
                ScopedRecordingUi ui;
                ui.msgBoxAnswers.assign(20, vbYes);
                SaveStepHook() = [](int32_t n) { Report("step " + std::to_string(n)); };
                Report(EditAndSave(kind, dir) ? "saved" : "not saved");
            },
            kOther);
        // The save cannot replace the owner's files here: it fails, told, and puts back.
        ASSERT_TRUE(said.Has("not saved"));
        for (const std::string& line : said.lines)
            if (line.rfind("step ", 0) == 0) lastWhole = std::stoi(line.substr(5));
        fs::remove_all(dir.parent_path());
    }
    ASSERT_GT(lastWhole, 3);
    const fs::path dir = Fresh(kind, "sticky");
    fs::permissions(dir, fs::perms(01777));
    const auto before = ProjectFiles(dir, "TOWN");
    CutSave(kind, dir, lastWhole);
    ASSERT_TRUE(fs::exists(dir / "TOWN.PRO.SAVING"));
    // The owner may not set the other user's journal aside here: told whom to ask, and a save
    // is refused naming that way out.
    const Said owner = InChild(
        [&] {
            ScopedRecordingUi ui;
            MendUnfinishedSave((dir / "TOWN.PRO").string());
            ReportMessages(ui);
            Report(SaveBlockedBy((dir / "TOWN.PRO.SAVING").string(), {}));
        },
        kOwner);
    ASSERT_EQ(owner.lines.size(), 2u) << Lines(owner);
    EXPECT_EQ(owner.lines[0].rfind(
                  "told " + StrFilled(2979, {"TOWN.PRO", "nobody", "TOWN.PRO.SAVING"}).substr(0, 30), 0),
              0u)
        << Lines(owner);
    EXPECT_EQ(owner.lines[1], StrFilled(2487, {"TOWN.PRO", "nobody", "TOWN.PRO.SAVING"})) << Lines(owner);
    // The one who saved is asked before the whole new files go; No leaves everything.
    for (const int32_t answer : {vbNo, vbYes}) {
        const Said open = InChild(
            [&] {
                ScopedRecordingUi ui;
                ui.msgBoxAnswers = {answer};
                MendUnfinishedSave((dir / "TOWN.PRO").string());
                ReportMessages(ui);
            },
            kOther);
        ASSERT_FALSE(open.lines.empty());
        EXPECT_EQ(open.lines[0].rfind("asked " + StrFilled(906, {"TOWN.PRO"}), 0), 0u) << Lines(open);
        EXPECT_EQ(fs::exists(dir / "TOWN.PRO.SAVING"), answer == vbNo) << Lines(open);
    }
    EXPECT_EQ(ProjectFiles(dir, "TOWN"), before);
    EXPECT_TRUE(SaveLeftovers(dir).empty()) << SaveLeftovers(dir).front();
    // The owner saves again.
    const Said again = InChild([&] { SaveAgain(kKinds[0], dir); }, kOwner);
    EXPECT_TRUE(again.Has("saved again")) << Lines(again);
    fs::remove_all(dir.parent_path());
}

// Another user's save ended at every step; the owner sets its journal aside (Yes), then the
// one who saved opens the project. A file the project names that the cut left missing (its
// new contents only in the save's temporary file, its previous only in a backup) is named
// with where its copies are before the owner says Yes, and the sweep of leftovers never
// removes its only copy: the bytes it held before the save, or those the save gave it, are in
// the folder, and the file and its copies are named. What a save kept meanwhile
// ("~TOWN.PRO.OLD") does not stay unnamed.
TEST(SaveCutShared, AJournalSetAsideNeverCostsAFileTheProjectLacks) {
    if (!fs::is_directory("/dev/shm") || ::geteuid() != 0)
        GTEST_SKIP() << "two users need the administrator to be started here";
    LanguageOffset = 3000;
    const Kind& kind = kKinds[4];
    const fs::path whole = Fresh(kind, "aside-whole");
    const auto before = ProjectFiles(whole, "TOWN", false);
    const int32_t steps = CutSave(kind, whole, 0);
    const auto after = ProjectFiles(whole, "TOWN", false);
    fs::remove_all(whole.parent_path());
    int32_t missingSeen = 0;
    for (int32_t cut = 1; cut <= steps; ++cut) {
        SCOPED_TRACE("ended before step " + std::to_string(cut));
        const fs::path dir = Fresh(kind, "aside");
        CutSave(kind, dir, cut);
        std::vector<std::string> missing;
        for (const auto& [name, bytes] : before)
            if (!fs::exists(dir / name)) missing.push_back(name);
        missingSeen += !missing.empty();
        const std::set<std::string> heldAtCut = ContentsHeld(dir);
        const Said owner = InChild(
            [&] {
                ScopedRecordingUi ui;
                ui.msgBoxAnswers = {vbYes};
                MendUnfinishedSave((dir / "TOWN.PRO").string());
                for (const RecordingUi::Message& m : ui.messages) Report(m.prompt);
            },
            kOwner);
        const std::string ownerSaw = Lines(owner);
        for (const std::string& name : missing) {
            EXPECT_NE(ownerSaw.find(Str(2536)), std::string::npos) << ownerSaw;
            EXPECT_NE(ownerSaw.find("   " + name + ": "), std::string::npos) << name << "\n" << ownerSaw;
        }
        const Said open = InChild(
            [&] {
                ScopedRecordingUi ui;
                ui.msgBoxAnswers.assign(20, vbYes);
                const bool opened = OpenProjectFile((dir / "TOWN.PRO").string());
                Report(opened ? "opened" : "not opened");
                if (opened) RemoveLeftovers();
                for (const RecordingUi::Message& m : ui.messages) Report(m.prompt);
            },
            kOther);
        std::string told = Lines(open) + "in the folder:";
        for (const auto& e : fs::directory_iterator(dir)) told += " " + e.path().filename().string();
        told += "\n" + ownerSaw;
        const std::set<std::string> held = ContentsHeld(dir);
        for (const std::string& name : missing) {
            // Its contents before the save and those the save gave it: each kept where the cut
            // left it whole.
            for (const std::string* bytes : {&before.at(name), &after.at(name)}) {
                if (heldAtCut.count(*bytes)) {
                    EXPECT_TRUE(held.count(*bytes)) << name << " lost a copy\n" << told;
                }
            }
            // Named: by the sweep with its copies, or by an open that cannot go on without it.
            if (!fs::exists(dir / name) && open.Has("opened")) {
                EXPECT_NE(told.find(StrFilled(2534, {name, ""}).substr(0, name.size() + 11)),
                          std::string::npos)
                    << name << "\n"
                    << told;
            } else if (!fs::exists(dir / name)) {
                EXPECT_NE(Lines(open).find(name), std::string::npos) << name << "\n" << told;
            }
        }
        // (The journal set aside was named to the owner as it was.)
        for (const std::string& left : SaveLeftovers(dir))
            if (open.Has("opened") && left.find(".ASIDE") == std::string::npos) {
                EXPECT_NE(told.find(left), std::string::npos) << left << " stays unnamed\n" << told;
            }
        fs::remove_all(dir.parent_path());
    }
    EXPECT_GT(missingSeen, 0);
}

}  // namespace

namespace {

// A save ended while it wrote its new files, before it had written them all: the next open
// never says its new files are whole, and where it asks, says the save had not written them
// all.
TEST(SaveCutTold, ASaveEndedBeforeItWroteEveryNewFileSaysSo) {
    if (!fs::is_directory("/dev/shm")) GTEST_SKIP() << "no folder in memory here";
    LanguageOffset = 3000;
    const Kind& kind = kKinds[0];
    const fs::path whole = Fresh(kind, "unwritten-whole");
    const int32_t steps = CutSave(kind, whole, 0);
    fs::remove_all(whole.parent_path());
    int32_t partly = 0, said = 0;
    for (int32_t cut = 1; cut <= steps; ++cut) {
        SCOPED_TRACE("ended before step " + std::to_string(cut));
        const fs::path dir = Fresh(kind, "unwritten");
        CutSave(kind, dir, cut);
        std::string why;
        const std::optional<SaveJournal> journal = ReadSaveJournal((dir / "TOWN.PRO.SAVING").string(), why);
        std::size_t temps = 0;
        if (journal)
            for (const JournalEntry& e : journal->entries)
                temps += !e.temp.empty() && fs::exists(dir / e.temp);
        if (journal && temps > 0 && temps < journal->entries.size()) {
            ++partly;
            const Said open = InChild([&] {
                ScopedRecordingUi ui;
                ui.msgBoxAnswers = {vbNo};
                MendUnfinishedSave((dir / "TOWN.PRO").string());
                for (const RecordingUi::Message& m : ui.messages) Report(m.prompt);
            });
            const std::string told = Lines(open);
            EXPECT_EQ(told.find(Str(2500)), std::string::npos) << told;
            said += told.find(Str(2537)) != std::string::npos;
        }
        fs::remove_all(dir.parent_path());
    }
    EXPECT_GT(partly, 0);
    EXPECT_GT(said, 0);
}

}  // namespace

namespace {

// A save ended at every step, its journal then set aside (by another user's open answering Yes,
// or, where this program cannot start a second user, by that rename itself), then the next open
// of the one who saved and its sweep of leftovers. Judged by the folder's bytes: every new
// contents the save had written whole is still in the folder, and one that stood only in the
// save's own files is named to them where it is now; the question that set the journal aside
// named what becomes of those files.
void SetAsideSweep(bool twoUsers) {
    LanguageOffset = 3000;
    const Kind& kind = twoUsers ? kKinds[4] : kKinds[0];
    const uid_t saver = twoUsers ? kOther : uid_t(-1);
    const fs::path whole = Fresh(kind, "kept-whole");
    const int32_t steps = CutSave(kind, whole, 0);
    const auto after = ProjectFiles(whole, "TOWN", false);
    fs::remove_all(whole.parent_path());
    int32_t onlyInTemp = 0, setAside = 0;
    for (int32_t cut = 1; cut <= steps; ++cut) {
        SCOPED_TRACE("ended before step " + std::to_string(cut));
        const fs::path dir = Fresh(kind, "kept");
        CutSave(kind, dir, cut);
        const bool journal = fs::exists(dir / "TOWN.PRO.SAVING");
        // The new contents that only the save's own files ("~TOWN.BAS.TMP" ...) hold.
        std::set<std::string> saveOnly;
        const std::set<std::string> heldAtCut = ContentsHeld(dir);
        std::vector<std::string> temps;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string()[0] == '~') temps.push_back(e.path().filename().string());
        for (const auto& [name, bytes] : after) {
            bool elsewhere = false;
            for (const auto& e : fs::directory_iterator(dir))
                elsewhere =
                    elsewhere || (e.path().filename().string()[0] != '~' && ReadFileBytes(e.path()) == bytes);
            if (heldAtCut.count(bytes) && !elsewhere) saveOnly.insert(bytes);
        }
        onlyInTemp += !saveOnly.empty();
        std::string asked;
        if (journal && twoUsers) {
            const Said owner = InChild(
                [&] {
                    ScopedRecordingUi ui;
                    ui.msgBoxAnswers = {vbYes};
                    MendUnfinishedSave((dir / "TOWN.PRO").string());
                    for (const RecordingUi::Message& m : ui.messages) Report(m.prompt);
                },
                kOwner);
            asked = Lines(owner);
            for (const std::string& temp : temps)
                if (temp.find(".TMP") != std::string::npos) {
                    EXPECT_NE(asked.find(temp), std::string::npos) << temp << "\n" << asked;
                }
        } else if (journal) {
            fs::rename(dir / "TOWN.PRO.SAVING", dir / "TOWN.PRO.SAVING.ASIDE");
        }
        setAside += journal && !fs::exists(dir / "TOWN.PRO.SAVING");
        const Said open = InChild(
            [&] {
                ScopedRecordingUi ui;
                ui.msgBoxAnswers.assign(20, vbYes);
                MendUnfinishedSave((dir / "TOWN.PRO").string());
                const bool opened = OpenProjectFile((dir / "TOWN.PRO").string());
                Report(opened ? "opened" : "not opened");
                if (opened) RemoveLeftovers();
                for (const RecordingUi::Message& m : ui.messages) Report(m.prompt);
            },
            saver);
        std::string told = Lines(open) + "in the folder:";
        for (const auto& e : fs::directory_iterator(dir)) told += " " + e.path().filename().string();
        told += "\n" + asked;
        const std::set<std::string> held = ContentsHeld(dir);
        for (const auto& [name, bytes] : after) {
            if (heldAtCut.count(bytes)) {
                EXPECT_TRUE(held.count(bytes)) << "the new " << name << " is gone\n" << told;
            }
            if (!saveOnly.count(bytes)) continue;
            // Named where it is now.
            for (const auto& e : fs::directory_iterator(dir))
                if (ReadFileBytes(e.path()) == bytes) {
                    EXPECT_NE(Lines(open).find(e.path().filename().string()), std::string::npos)
                        << name << " kept unnamed\n"
                        << told;
                }
        }
        fs::remove_all(dir.parent_path());
    }
    EXPECT_GT(onlyInTemp, 0);
    EXPECT_GT(setAside, 0);
}

TEST(SaveCutSetAside, ASaveSetAsideByAnotherUserKeepsItsNewContents) {
    if (!fs::is_directory("/dev/shm")) GTEST_SKIP() << "no folder in memory here";
    if (::geteuid() != 0)
        GTEST_SKIP()
            << "another user's open needs a second user, which only the administrator can start here; "
               "SaveCutSetAside.ASaveSetAsideKeepsItsNewContentsAtItsOwnersOpen stands in for it";
    SetAsideSweep(true);
}

TEST(SaveCutSetAside, ASaveSetAsideKeepsItsNewContentsAtItsOwnersOpen) {
    if (!fs::is_directory("/dev/shm")) GTEST_SKIP() << "no folder in memory here";
    SetAsideSweep(false);
}

}  // namespace
