// Journals a save never writes, as a folder received from someone else may hold them: the
// open reads them, and whatever it is told, no file outside the project folder changes, no file
// of the folder that the save did not make changes, and nothing is followed through a link.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>

#include "files/save_journal.h"
#include "files/section_io.h"
#include "platform/recording_ui.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "save_journal_test_util.h"
#include "support/test_env.h"

namespace fs = std::filesystem;
using namespace pelmo;
using namespace pelmo::test;

namespace {

constexpr const char* kVictim = "the user's report, outside the project\r\n";

std::vector<std::string> Split(const std::string& text, char at);

// A mark as the journal's text gives it.
std::string MarkText(const ContentMark& m) {
    SaveJournal j;
    j.entries.push_back({"A.BAS", "~A.BAS.TMP", "", "", "", "", false, false, false, m, {}, {}});
    return Split(Split(SaveJournalText(j), '\n')[2], '\t')[9];
}

// The start of a message's text, up to where its first filled-in part goes.
std::string Opening(int32_t id, std::vector<std::string> args) {
    while (args.size() < 3) args.push_back("\x01");
    const std::string text = StrFilled(id, {args[0], args[1], args[2]});
    return text.substr(0, text.find('\x01'));
}

std::vector<std::string> Split(const std::string& text, char at) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(at, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

std::string Join(const std::vector<std::string>& parts, char at) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) text += (i ? std::string(1, at) : "") + parts[i];
    return text;
}

// The folder as it was, with the journal set aside under a name of its own.
std::map<std::string, std::string> SetAside(std::map<std::string, std::string> files) {
    const auto journal = files.find("project/A.PRO.SAVING");
    if (journal == files.end()) return files;
    files["project/A.PRO.SAVING.ASIDE"] = journal->second;
    files.erase("project/A.PRO.SAVING");
    return files;
}

class HostileJournalTest : public ::testing::Test {
protected:
    void TearDown() override { SaveStepHook() = nullptr; }

    // A project folder cut in the middle of a save (the basic data in place, the rest to come),
    // a folder outside it with the user's files, and in the project folder a link to one of them.
    static fs::path Template() {
        static const fs::path made = [] {
            const fs::path root = MakeTempDir("hostile-template");
            const Layout& layout = Layouts()[0];
            const int32_t steps = SaveCutAt(layout, MakeTempDir("hostile-steps"), 0);
            for (int32_t cut = 2; cut <= steps; ++cut) {
                fs::remove_all(root);
                fs::create_directories(root);
                SaveCutAt(layout, root, cut);
                if (BytesOf(root / "project/A.BAS") == "new bas\r\n") break;
            }
            fs::create_directories(root / "outside/victim");
            WriteFileBytes(root / "outside/victim/report.txt", kVictim);
            WriteFileBytes(root / "outside/LINKED.BAS", kVictim);
            fs::create_symlink("../outside/LINKED.BAS", root / "project/LINKED.BAS");
            // A second name in the folder of a file outside; a case twin of the project's
            // basic data; another project's files.
            WriteFileBytes(root / "outside/HARD.txt", kVictim);
            fs::create_hard_link(root / "outside/HARD.txt", root / "project/HARD.BAS");
            WriteFileBytes(root / "project/a.bas", "the user's twin\r\n");
            WriteFileBytes(root / "project/B.PRO", ";b\r\nB.BAS\r\n");
            WriteFileBytes(root / "project/B.BAS", "b's own\r\n");
            return root;
        }();
        return made;
    }
    static fs::path Fresh(const std::string& hint) {
        const fs::path root = MakeTempDir(hint);
        fs::copy(Template(), root, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        return root;
    }
    // The states the project's own files may be in after an open: as the cut left them, as
    // before the save, as the save makes them whole.
    static std::vector<std::map<std::string, std::string>> AllowedStates() {
        std::vector<std::map<std::string, std::string>> states;
        states.push_back(Snapshot(Template(), "project"));
        for (const bool save : {false, true}) {
            const fs::path root = MakeTempDir("hostile-state");
            if (save)
                SaveCutAt(Layouts()[0], root, 0);
            else
                Layouts()[0].make(root);
            fs::create_symlink("../outside/LINKED.BAS", root / "project/LINKED.BAS");
            states.push_back(Snapshot(root, "project"));
        }
        return states;
    }
    // Opens the project answering Yes to any question, and checks what must hold whatever the
    // journal said.
    void OpenAndCheck(const fs::path& root, const std::string& what, bool known = true) {
        const auto outside = Outside(root);
        ui_.messages.clear();
        ui_.msgBoxAnswers = {vbYes, vbYes};
        // The thread's own time, so that a busy machine does not fail a quick mend.
        const double start = ThreadSeconds();
        MendUnfinishedSave((root / "project/A.PRO").string());
        mendSeconds_ = ThreadSeconds() - start;
        ui_.msgBoxAnswers.clear();
        EXPECT_EQ(Outside(root), outside) << what << "\n" << ui_.AllPrompts();
        EXPECT_EQ(fs::read_symlink(root / "project/LINKED.BAS"), "../outside/LINKED.BAS") << what;
        // The project's own files hold, each, what that name held as the cut left it, before
        // the save or after it: no bytes from elsewhere, no name of someone else's. (A journal
        // that names less than the save made leaves the rest where it is.)
        static const auto allowed = AllowedStates();
        for (const auto& [name, bytes] : Snapshot(root, "project")) {
            // (The record of the program's own files notes the backups a completed save left.)
            bool fits = !known || name == "project/A.PRO.SAVING" || name == "project/A.PRO.SAVING.ASIDE" ||
                        name == "project/.pelmo-own-files";
            for (const auto& state : allowed) {
                const auto it = state.find(name);
                fits = fits || (it != state.end() && it->second == bytes);
            }
            EXPECT_TRUE(fits) << what << ": " << name << "\n" << ui_.AllPrompts();
        }
        for (const char* own : {"project/notes.txt", "project/LINKED.BAS", "project/HARD.BAS",
                                "project/a.bas", "project/B.PRO", "project/B.BAS"}) {
            EXPECT_EQ(Snapshot(root, "project")[own], allowed[0].at(own)) << what;
        }
        EXPECT_LE(ui_.messages.size(), 1u) << what;
    }
    ScopedRecordingUi ui_;
    double mendSeconds_ = 0;  // how long the last open's mending took
};

}  // namespace

// Every field of every line of a real journal, given every hostile value in turn: the open
// either refuses the journal (told, nothing touched) or mends the save's own files whole.
// (One line of the journal a test of its own, so that they run side by side.)
class HostileJournalLine : public HostileJournalTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(HostileJournalLine, EveryFieldOfEveryLineGivenEveryHostileValue) {
    const fs::path base = Template();
    const std::string journal = ReadFileBytes(base / "project/A.PRO.SAVING");
    const std::string victim = (base / "outside/victim/report.txt").string();
    const std::vector<std::string> values = {
        victim,
        "/etc/passwd",
        "../outside/victim/report.txt",
        "..\\outside\\victim\\report.txt",
        "..%2Foutside%2Fvictim%2Freport.txt",
        "%2E%2E%2Foutside%2Fvictim%2Freport.txt",
        "LINKED.BAS",
        "report.txt",
        "evil.desktop",
        "A.BAS\x01",
        "A.BAS\r",
        "..",
        "~B.BAS.TMP",
        "~A.BAS.TMP",
        "~A.BAS.OLD",
        "BAS.BAK",
        std::string(3000, 'X') + ".BAS",
        "",
        "1",
        "inplace",
        "link",
        MarkText(MarkOfBytes(kVictim)),
        // As the system will receive them: escapes of "/", NUL, dots and control characters.
        Escaped("../outside/victim/report.txt"),
        Escaped("../outside/victim/report.txt") + Escaped(std::string(1, '\0')) + ".BAS",
        Escaped(victim),
        Escaped(".."),
        "A" + Escaped("\x01") + ".BAS",
        "~A" + Escaped("/") + ".BAS.TMP",
        "~A.BAS.TMP" + Escaped("/"),
        // Within the folder, but no file a save of this project writes so.
        "a.bas",
        "B.BAS",
        "T\xC3\x89ST.BAS",
        "HARD.BAS",
        "l:21:" + std::string(64, '0'),
        "b:99999999999999999999999:" + std::string(64, 'f'),
    };
    const std::vector<std::string> lines = Split(journal, '\n');
    int32_t cases = 0, refused = 0;
    const std::size_t line = GetParam();
    ASSERT_LT(line + 1, lines.size());
    {
        const std::vector<std::string> fields = Split(lines[line], '\t');
        for (std::size_t field = 0; field < fields.size(); ++field) {
            for (const std::string& value : values) {
                std::vector<std::string> changed = fields;
                changed[field] = value;
                std::vector<std::string> text = lines;
                text[line] = Join(changed, '\t');
                const fs::path root = Fresh("hostile-field");
                WriteFileBytes(root / "project/A.PRO.SAVING", Join(text, '\n'));
                const auto before = Snapshot(root);
                OpenAndCheck(root, "line " + std::to_string(line + 1) + " field " +
                                       std::to_string(field + 1) + ": " + value.substr(0, 60));
                ++cases;
                if (Snapshot(root) == before || Snapshot(root) == SetAside(before)) ++refused;
            }
        }
    }
    // Most values make the journal unreadable; some (another mark, another role's name) only
    // stop it from acting.
    EXPECT_GT(refused, cases / 2);
}

// Every line of the journal the save cut short wrote: its session, its files, its end.
INSTANTIATE_TEST_SUITE_P(Lines, HostileJournalLine, ::testing::Range<std::size_t>(1, 8));

// The shapes found in folders received from others, each a journal a save would act on but
// for the one thing that reaches outside the folder.
TEST_F(HostileJournalTest, JournalsThatReachOutsideTouchNothing) {
    const fs::path base = Template();
    const std::string victim = (base / "outside/victim/report.txt").string();
    const ContentMark victimMark = MarkOfBytes(kVictim);
    const ContentMark tempMark = MarkOfBytes("new contents\r\n");
    auto entry = [&](std::string target, std::string temp, bool inPlace) {
        JournalEntry e;
        e.target = std::move(target);
        e.temp = std::move(temp);
        e.inPlace = inPlace;
        e.fresh = tempMark;
        e.previous = inPlace ? victimMark : ContentMark();
        return e;
    };
    struct Case {
        const char* what;
        std::function<SaveJournal(const fs::path& root)> journal;
        std::string said;  // the start of the message's reason
    } cases[] = {
        {"a temporary file named by its whole path outside, no end line",
         [&](const fs::path& root) {
             JournalEntry e = entry("A.BAS", (root / "outside/victim/report.txt").string(), false);
             e.fresh = victimMark;
             return SaveJournal{"", {e}, false};
         },
         Opening(923, {"4"})},
        {"a temporary file named ../victim/report.txt",
         [&](const fs::path&) {
             JournalEntry e = entry("A.BAS", "../outside/victim/report.txt", false);
             e.fresh = victimMark;
             return SaveJournal{"", {e}, false};
         },
         Opening(923, {"4"})},
        {"a target outside, written in place from a temporary file inside",
         [&](const fs::path& root) {
             return SaveJournal{
                 "", {entry((root / "outside/victim/report.txt").string(), "~A.BAS.TMP", true)}, true};
         },
         Opening(923, {"4"})},
        {"a target outside that does not exist",
         [&](const fs::path& root) {
             return SaveJournal{
                 "", {entry((root / "outside/autostart/evil.desktop").string(), "~A.BAS.TMP", false)}, true};
         },
         Opening(923, {"4"})},
        {"a target that is a link to a file outside, written in place",
         [&](const fs::path&) {
             return SaveJournal{"", {entry("LINKED.BAS", "~A.BAS.TMP", true)}, true};
         },
         StrFilled(2492, {"4", "LINKED.BAS"})},
        {"a target that is a link to a file outside, replaced",
         [&](const fs::path&) {
             JournalEntry e = entry("LINKED.BAS", "~A.BAS.TMP", false);
             e.previous = victimMark;
             return SaveJournal{"", {e}, true};
         },
         StrFilled(2492, {"4", "LINKED.BAS"})},
        {"a kept previous file named outside",
         [&](const fs::path&) {
             JournalEntry e = entry("A.BAS", "~A.BAS.TMP", false);
             e.previous = victimMark;
             e.targetStash = "../outside/victim/report.txt";
             return SaveJournal{"", {e}, false};
         },
         Opening(923, {"4"})},
        {"a name in an escaped form",
         [&](const fs::path&) {
             return SaveJournal{"", {entry("%2E%2E%2Foutside%2FLINKED.BAS", "~A.BAS.TMP", false)}, true};
         },
         Opening(931, {"4"})},
        {"a name in escapes of the system's bytes",
         [&](const fs::path&) {
             return SaveJournal{"", {entry(Escaped("../outside/LINKED.BAS"), "~A.BAS.TMP", false)}, true};
         },
         Opening(931, {"4"})},
        {"a temporary file whose escape the system would receive as /",
         [&](const fs::path&) {
             return SaveJournal{"", {entry("A.BAS", "~A" + Escaped("/") + ".BAS.TMP", false)}, true};
         },
         Opening(931, {"4"})},
        {"the basic data's case twin, replaced",
         [&](const fs::path&) {
             JournalEntry e = entry("a.bas", "~A.BAS.TMP", false);
             e.previous = MarkOfBytes("the user's twin\r\n");
             return SaveJournal{"", {e}, true};
         },
         StrFilled(2492, {"4", "a.bas"})},
        {"another project's file, replaced",
         [&](const fs::path&) {
             JournalEntry e = entry("B.BAS", "~A.BAS.TMP", false);
             e.previous = MarkOfBytes("b's own\r\n");
             return SaveJournal{"", {e}, true};
         },
         StrFilled(2492, {"4", "B.BAS"})},
        {"a name in UTF-8 read as Windows-1252",
         [&](const fs::path&) {
             return SaveJournal{"", {entry("T\xC3\x89ST.BAS", "~A.BAS.TMP", false)}, true};
         },
         StrFilled(2492, {"4", "T\xC3\x89ST.BAS"})},
        {"a second name of a file outside, written in place",
         [&](const fs::path&) {
             return SaveJournal{"", {entry("HARD.BAS", "~A.BAS.TMP", true)}, true};
         },
         StrFilled(2492, {"4", "HARD.BAS"})},
        {"a name the save of this project does not make",
         [&](const fs::path&) {
             return SaveJournal{"", {entry("A.BAS", "evil.desktop", false)}, true};
         },
         Opening(924, {"4"})},
        {"another project's temporary file",
         [&](const fs::path&) {
             return SaveJournal{"", {entry("A.BAS", "~B.BAS.TMP", false)}, true};
         },
         Opening(924, {"4"})},
        {"a name given twice",
         [&](const fs::path&) {
             return SaveJournal{
                 "", {entry("A.BAS", "~A.BAS.TMP", false), entry("A.XY", "~A.BAS.TMP", false)}, true};
         },
         Opening(929, {"5"})},
    };
    // The project file as the save that was cut short left it, named first as every save names it.
    const JournalEntry pro{"A.PRO",
                           "~A.PRO.TMP",
                           "",
                           "",
                           "",
                           "",
                           false,
                           false,
                           false,
                           MarkOfBytes(kNewPro),
                           MarkOfBytes(kOldPro),
                           {}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path root = Fresh("hostile-shape");
        // The temporary file holds what the journal says, so that only the names stop it.
        WriteFileBytes(root / "project/~A.BAS.TMP", "new contents\r\n");
        SaveJournal journal = c.journal(root);
        journal.entries.insert(journal.entries.begin(), pro);
        WriteFileBytes(root / "project/A.PRO.SAVING", SaveJournalText(journal));
        const auto before = Snapshot(root);
        // Nothing changes but the journal, set aside under a name of its own: the planted
        // temporary file stays too.
        OpenAndCheck(root, c.what, false);
        EXPECT_EQ(Snapshot(root), SetAside(before)) << ui_.AllPrompts();
        ASSERT_EQ(ui_.messages.size(), 1u);
        const std::string& prompt = ui_.messages[0].prompt;
        // Refused as unusable, naming why, and where it is now.
        EXPECT_EQ(prompt.rfind(Opening(2493, {"A.PRO", "A.PRO.SAVING"}), 0), 0u) << prompt;
        EXPECT_NE(prompt.find(c.said), std::string::npos) << prompt;
        EXPECT_NE(prompt.find("A.PRO.SAVING.ASIDE"), std::string::npos) << prompt;
    }
}

// The journal itself a link (to a file outside), a FIFO or a folder: never followed or opened,
// set aside and told; and a journal of 3,000 lines naming one large file is refused at once.
TEST_F(HostileJournalTest, AJournalThatIsNoFileOrTooLongIsToldAtOnce) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& root)> make;
        int32_t said;
    } cases[] = {
        {"a link to a file outside",
         [](const fs::path& root) {
             fs::remove(root / "project/A.PRO.SAVING");
             fs::create_symlink("../outside/victim/report.txt", root / "project/A.PRO.SAVING");
         },
         928},
        {"a FIFO",
         [](const fs::path& root) {
             fs::remove(root / "project/A.PRO.SAVING");
             ASSERT_EQ(::mkfifo((root / "project/A.PRO.SAVING").c_str(), 0600), 0);
         },
         928},
        {"a folder",
         [](const fs::path& root) {
             fs::remove(root / "project/A.PRO.SAVING");
             fs::create_directory(root / "project/A.PRO.SAVING");
         },
         928},
        {"3,000 lines naming one large file",
         [](const fs::path& root) {
             WriteFileBytes(root / "project/BIG.BAS", std::string(30u << 20, 'x'));
             std::string text = "PELMO SAVE JOURNAL 2\nsession\t\n";
             for (int i = 0; i < 3000; ++i)
                 text += "file\tBIG.BAS\t~A.BAS.TMP" + std::to_string(i + 1) + "\t\t\t\t\tmove\t0\t" +
                         "b:" + std::to_string(30u << 20) + ":" + std::string(64, 'a') + "\t-\t-\n";
             WriteFileBytes(root / "project/A.PRO.SAVING", text + "end\n");
         },
         926},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path root = Fresh("hostile-kind");
        c.make(root);
        const auto before = Snapshot(root);
        const bool folder = fs::is_directory(fs::symlink_status(root / "project/A.PRO.SAVING"));
        OpenAndCheck(root, c.what, false);
        EXPECT_LT(mendSeconds_, 0.2 * kBuildSlowdown);
        // Set aside as it is (a link stays a link), so that saves go on.
        EXPECT_EQ(Snapshot(root), SetAside(before));
        EXPECT_EQ(fs::is_directory(fs::symlink_status(root / "project/A.PRO.SAVING.ASIDE")), folder);
        EXPECT_FALSE(fs::exists(fs::symlink_status(root / "project/A.PRO.SAVING")));
        ASSERT_EQ(ui_.messages.size(), 1u);
        EXPECT_NE(ui_.messages[0].prompt.find(Str(c.said)), std::string::npos) << ui_.messages[0].prompt;
        EXPECT_NE(ui_.messages[0].prompt.find("A.PRO.SAVING.ASIDE"), std::string::npos)
            << ui_.messages[0].prompt;
    }
}

// The bytes this program has read from files so far (the system's count).
uint64_t BytesReadSoFar() {
    std::istringstream io(ReadFileBytes("/proc/self/io"));
    std::string key;
    uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return 0;
}

// The opens of the files of a folder while it lives, by name, as the system tells them.
class OpensOfFolder {
public:
    explicit OpensOfFolder(const fs::path& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        // Closes too: the system folds an event into the one before it when they are alike, so
        // two opens of a file with nothing between them would count once.
        watched_ = fd_ >= 0 && ::inotify_add_watch(fd_, folder.c_str(), IN_OPEN | IN_CLOSE) >= 0;
    }
    ~OpensOfFolder() {
        if (fd_ >= 0) ::close(fd_);
    }
    OpensOfFolder(const OpensOfFolder&) = delete;
    OpensOfFolder& operator=(const OpensOfFolder&) = delete;
    bool Watched() const { return watched_; }
    // The opens told since the last call, by the file's name.
    std::map<std::string, int> Counted() {
        std::map<std::string, int> opens;
        alignas(inotify_event) char events[1 << 16];
        ssize_t got;
        while ((got = ::read(fd_, events, sizeof events)) > 0)
            for (ssize_t at = 0; at < got;) {
                const auto* e = reinterpret_cast<const inotify_event*>(events + at);
                if (e->len > 0 && (e->mask & IN_OPEN) && !(e->mask & IN_ISDIR)) ++opens[e->name];
                at += ssize_t(sizeof(inotify_event) + e->len);
            }
        return opens;
    }

private:
    int fd_;
    bool watched_ = false;
};

// A journal as long as a save writes, every file of it large and of the size its marks say but
// of other bytes: each file is read once however often the plans and the question ask what it
// holds, as the system counts the bytes read.
TEST_F(HostileJournalTest, EachFileIsSummedOnce) {
    const fs::path root = Fresh("hostile-large");
    const std::string large(10u << 20, 'x');
    const ContentMark other = [&] {
        ContentMark m = MarkOfBytes(large);
        m.sum[0] ^= 1;
        return m;
    }();
    // The project file is whole, as the save cut short found it, and names every kind.
    std::string pro = ";large\r\n";
    const char* exts[] = {"BAS", "XY", "PAT", "STF", "WQI", "BRK", "PHF", "CON"};
    for (const char* ext : exts) pro += std::string("A.") + ext + "\r\n";
    WriteFileBytes(root / "project/A.PRO", pro);
    SaveJournal journal{
        "",
        {{"A.PRO", "~A.PRO.TMP", "", "", "", "", false, false, false, other, MarkOfBytes(pro), {}}},
        true};
    uint64_t large_bytes = 0;
    for (const std::string ext : {"BAS", "XY", "PXY", "PAT", "STF", "WQI", "BRK", "PHF", "CON"}) {
        JournalEntry e{"A." + ext, "~A." + ext + ".TMP", "", "", "", "", false, false, false, other, other,
                       {}};
        if (ext == "BAS" || ext == "XY") {
            WriteFileBytes(root / "project" / e.target, large);
            large_bytes += large.size();
        }
        WriteFileBytes(root / "project" / e.temp, large);
        large_bytes += large.size();
        journal.entries.push_back(e);
    }
    WriteFileBytes(root / "project/~A.PRO.TMP", large);
    large_bytes += large.size();
    WriteFileBytes(root / "project/A.PRO.SAVING", SaveJournalText(journal));
    const auto before = Snapshot(root);
    ui_.messages.clear();
    OpensOfFolder opens(root / "project");
    ASSERT_TRUE(opens.Watched());
    const uint64_t readBefore = BytesReadSoFar();
    MendUnfinishedSave((root / "project/A.PRO").string());
    const uint64_t read = BytesReadSoFar() - readBefore;
    // Twelve files of 10 MB, each summed once (the journal and the project file are small):
    // read again for every question the plans and the message ask, it would be many times that.
    EXPECT_LT(read, large_bytes + (1u << 20)) << read << " bytes read for " << large_bytes;
    EXPECT_GE(read, large_bytes);
    // Each file opened once however often the plans and the question ask what it holds; the
    // large ones (whose marks have their size) all summed.
    const std::map<std::string, int> opened = opens.Counted();
    for (const auto& [name, count] : opened) EXPECT_EQ(count, 1) << name << " opened " << count << " times";
    for (const auto& e : fs::directory_iterator(root / "project")) {
        if (fs::file_size(e.path()) == large.size()) {
            EXPECT_EQ(opened.count(e.path().filename().string()), 1u) << e.path().filename() << " not summed";
        }
    }
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].prompt.rfind(StrFilled(935, {"A.PRO", "A.PRO.SAVING"}), 0), 0u)
        << ui_.messages[0].prompt;
    // Left as it is: the question's default.
    EXPECT_EQ(Snapshot(root), before);
}

// The reader's own table: what a save writes reads back the same; each shape a save never
// writes is refused, saying which line and why.
TEST(SaveJournalText, TheReaderTakesWhatASaveWritesAndRefusesTheRest) {
    ScopedRecordingUi ui;
    const ContentMark m = MarkOfBytes("x");
    SaveJournal written{
        "host 12 34",
        {{"A.PRO", "~A.PRO.TMP", "", "", "~A.PRO.OLD", "", false, false, false, m, m, {}},
         {"a.bas", "~A.BAS.TMP3", "BAS.BAK", "~A.BAS.BAKOLD", "", "", false, false, true, m, m,
          MarkOfBytes("y")},
         {"A.XY", "", "A.XY.BAK", "", "", "~A.XY.COPY", false, true, true, m, m, {}},
         {"A.PAT", "~A.PAT.TMP", "PAT.BAK", "", "", "~A.PAT.COPY1", true, false, true, m, m, {}},
         {"NEW.CON", "~A.CON.TMP", "CONTOUR.BAK", "", "", "", false, false, false, m, {}, {}}},
        true};
    std::string why;
    const std::string text = SaveJournalText(written);
    const auto read = ParseSaveJournal(text, "A.PRO.SAVING", why);
    ASSERT_TRUE(read) << why;
    EXPECT_EQ(*read, written);
    // Cut short: the lines written whole count, the end line missing.
    const auto cut = ParseSaveJournal(text.substr(0, text.size() - 6), "A.PRO.SAVING", why);
    ASSERT_TRUE(cut) << why;
    EXPECT_FALSE(cut->whole);
    EXPECT_EQ(cut->entries.size(), written.entries.size() - 1);

    struct Case {
        const char* what;
        std::string text;
        std::string said;
    };
    auto line = [](const std::string& fields) {
        return "PELMO SAVE JOURNAL 2\nsession\t\nfile\t" + fields + "\nend\n";
    };
    const std::string mark = MarkText(m);
    const std::string tail = "\tmove\t0\t" + mark + "\t-\t-";
    const Case cases[] = {
        {"another head", "PELMO SAVE JOURNAL 1\nsession\t\nend\n", Str(927)},
        {"too long", std::string(kMaxJournalBytes + 1, 'x'), Str(926)},
        {"too many files",
         [&] {
             std::string t = "PELMO SAVE JOURNAL 2\nsession\t\n";
             for (std::size_t i = 0; i <= kMaxJournalFiles; ++i)
                 t += "file\tA.BAS\t~A.BAS.TMP" + std::to_string(i + 1) + tail + "\n";
             return t + "end\n";
         }(),
         Str(926)},
        {"a line after the end", line("A.BAS\t~A.BAS.TMP\t\t\t\t" + tail) + "end\n", StrFilled(925, {"5"})},
        {"a word of no meaning", "PELMO SAVE JOURNAL 2\nsession\t\nfiles\tA.BAS\nend\n",
         StrFilled(925, {"3"})},
        {"no session", "PELMO SAVE JOURNAL 2\nfile\tA.BAS\t~A.BAS.TMP\t\t\t\t" + tail + "\nend\n",
         StrFilled(925, {"2"})},
        {"a field short", line("A.BAS\t~A.BAS.TMP\t\t\t" + tail), StrFilled(925, {"3"})},
        {"an absolute path", line("/tmp/A.BAS\t~A.BAS.TMP\t\t\t\t" + tail),
         StrFilled(923, {"3", "/tmp/A.BAS"})},
        {"a path upwards", line("A.BAS\t..\t\t\t\t" + tail), StrFilled(923, {"3", ".."})},
        {"a backslash", line("A.BAS\t~A.BAS.TMP\tx\\BAS.BAK\t\t\t" + tail),
         StrFilled(923, {"3", "x\\BAS.BAK"})},
        {"an escape", line("A%2FBAS.BAS\t~A.BAS.TMP\t\t\t\t" + tail), StrFilled(931, {"3", "A%2FBAS.BAS"})},
        {"a control character", line("A\x7f.BAS\t~A.BAS.TMP\t\t\t\t" + tail), StrFilled(932, {"3"})},
        {"another project's file", line("B.PRO\t~A.PRO.TMP\t\t\t\t" + tail), StrFilled(924, {"3", "B.PRO"})},
        {"no section file", line("A.TXT\t~A.BAS.TMP\t\t\t\t" + tail), StrFilled(924, {"3", "A.TXT"})},
        {"a backup of no kind", line("A.BAS\t~A.BAS.TMP\tNOTES.BAK\t\t\t" + tail),
         StrFilled(924, {"3", "NOTES.BAK"})},
        {"a temporary file with a kept file's name", line("A.BAS\t~A.BAS.OLD\t\t\t\t" + tail),
         StrFilled(924, {"3", "~A.BAS.OLD"})},
        {"another project's temporary file", line("A.BAS\t~B.BAS.TMP\t\t\t\t" + tail),
         StrFilled(924, {"3", "~B.BAS.TMP"})},
        {"a name twice",
         "PELMO SAVE JOURNAL 2\nsession\t\nfile\tA.BAS\t~A.BAS.TMP\t\t\t\t" + tail +
             "\nfile\ta.bas\t~A.BAS.TMP1\t\t\t\t" + tail + "\nend\n",
         StrFilled(929, {"4", "a.bas"})},
        {"a mark of no form", line("A.BAS\t~A.BAS.TMP\t\t\t\t\tmove\t0\tb:1:xyz\t-\t-"),
         StrFilled(925, {"3"})},
        {"a link's mark for new contents",
         line("A.BAS\t~A.BAS.TMP\t\t\t\t\tmove\t0\tl" + mark.substr(1) + "\t-\t-"), StrFilled(925, {"3"})},
        {"a kept backup without a backup",
         line("A.BAS\t~A.BAS.TMP\t\t~A.BAS.BAKOLD\t\t\tmove\t0\t" + mark + "\t" + mark + "\t" + mark),
         StrFilled(925, {"3"})},
        {"a way of no meaning", line("A.BAS\t~A.BAS.TMP\t\t\t\t\tcopy\t0\t" + mark + "\t-\t-"),
         StrFilled(925, {"3"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto got = ParseSaveJournal(c.text, "A.PRO.SAVING", why);
        if (c.said.empty()) {
            EXPECT_TRUE(got) << why;
            continue;
        }
        EXPECT_FALSE(got);
        EXPECT_EQ(why, c.said);
    }
}
