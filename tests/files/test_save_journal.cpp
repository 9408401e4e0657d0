// A save cut short at each of its steps, and the mending at the next open: the user is asked
// before anything is renamed or written, and the folder then holds the files as they were
// before the save or as the save left them once whole, never a mix; leaving them keeps the
// folder byte for byte as the cut left it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>

#include "files/save_journal.h"
#include "files/section_io.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/recording_ui.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "save_journal_test_util.h"
#include "support/test_env.h"

namespace fs = std::filesystem;
using namespace pelmo;
using namespace pelmo::test;

namespace {

class SaveJournalTest : public ::testing::Test {
protected:
    void TearDown() override { SaveStepHook() = nullptr; }
    // The open's mending of the project in root, answering the question (when one comes).
    void Mend(const fs::path& root, int32_t answer) {
        ui_.messages.clear();
        ui_.msgBoxAnswers = {answer};
        MendUnfinishedSave((root / "project/A.PRO").string());
        ui_.msgBoxAnswers.clear();
    }
    // One message, and a question: it offers more than OK.
    bool Asked() const {
        return ui_.messages.size() == 1 &&
               ((ui_.messages[0].style & 7) == vbYesNo || (ui_.messages[0].style & 7) == vbYesNoCancel);
    }
    ScopedRecordingUi ui_;
};

bool StartsWith(const std::string& text, const std::string& start) {
    return text.rfind(start, 0) == 0;
}

// The project folder after the open. Put back, the previous contents of a file reached
// through a link (which may hold the new ones) stay in the save's copy: not counted here.
std::map<std::string, std::string> Mended(const fs::path& root) {
    auto mended = Snapshot(root, "project");
    const auto copy = mended.find("project/~A.XY.COPY");
    if (copy != mended.end() && copy->second == "old xy\r\n" && !fs::exists(JournalOf(root)))
        mended.erase(copy);
    return mended;
}

void CopyAll(const fs::path& from, const fs::path& to) {
    const std::string command = "cp -a '" + from.string() + "' '" + to.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

}  // namespace

// Every layout cut before every step, and every answer: Yes completes (or, when the save
// cannot be completed, puts back), No puts back (or leaves), Cancel and no answer leave the
// folder as the cut left it with the journal kept. Nothing outside the project folder changes.
// A `cp -a` copy of the cut folder is mended the same way.
TEST_F(SaveJournalTest, ASaveCutShortAtAnyStepIsCompletedPutBackOrLeftAsChosen) {
    for (const Layout& layout : Layouts()) {
        SCOPED_TRACE(layout.what);
        const fs::path whole = MakeTempDir("journal-whole");
        layout.make(whole);
        const auto before = Snapshot(whole, "project");
        const fs::path saved = MakeTempDir("journal-saved");
        const int32_t steps = SaveCutAt(layout, saved, 0);
        const auto after = Snapshot(saved, "project");
        ASSERT_NE(before, after);
        ASSERT_GT(steps, 6);
        for (int32_t cut = 1; cut <= steps; ++cut) {
            for (const int32_t answer : {vbYes, vbNo, vbCancel}) {
                SCOPED_TRACE("cut before step " + std::to_string(cut) + ", answer " + std::to_string(answer));
                const fs::path root = MakeTempDir("journal-cut");
                SaveCutAt(layout, root, cut);
                const auto cutState = Snapshot(root);
                // A file reached through a link is always whole under its name.
                if (fs::exists(root / "real")) {
                    const std::string real = ReadFileBytes(root / "real/REAL.XY");
                    EXPECT_TRUE(real == "old xy\r\n" || real == "new xy\r\n") << real;
                }
                const fs::path copy = MakeTempDir("journal-copy") / "copy";
                if (answer == vbYes) CopyAll(root, copy);
                Mend(root, answer);
                const auto mended = Mended(root);
                {
                    auto outsideBefore = cutState;
                    std::erase_if(outsideBefore, [](const auto& f) {
                        return f.first.rfind("project/", 0) == 0 || f.first.rfind("other/", 0) == 0;
                    });
                    EXPECT_EQ(Outside(root), outsideBefore);
                }
                if (cut == 1) {
                    // Before the journal there is nothing to say.
                    EXPECT_TRUE(ui_.messages.empty()) << ui_.AllPrompts();
                    EXPECT_EQ(mended, before);
                    continue;
                }
                ASSERT_EQ(ui_.messages.size(), 1u) << ui_.AllPrompts();
                const std::string& said = ui_.messages[0].prompt;
                const bool threeWays = (ui_.messages[0].style & 7) == vbYesNoCancel;
                const bool left = Asked() && (answer == vbCancel || (answer == vbNo && !threeWays));
                if (left) {
                    EXPECT_EQ(Snapshot(root), cutState);
                    EXPECT_TRUE(fs::exists(JournalOf(root)));
                    continue;
                }
                EXPECT_FALSE(fs::exists(JournalOf(root))) << said;
                if (!Asked()) {
                    EXPECT_TRUE(mended == before || mended == after);
                    // Put back without a question only clears away what the save had made, if anything.
                    const bool made = std::any_of(cutState.begin(), cutState.end(), [](const auto& f) {
                        return f.first.rfind("project/~A.", 0) == 0;
                    });
                    // Ended as the journal was made: it named nothing, and went.
                    const bool empty = cutState.at("project/A.PRO.SAVING").empty();
                    const std::string opening = empty             ? StrFilled(2496, {"A.PRO", "A.PRO.SAVING"})
                                                : mended == after ? StrFilled(2809, {"A.PRO"})
                                                : made            ? StrFilled(2811, {"A.PRO"})
                                                                  : StrFilled(920, {"A.PRO"});
                    EXPECT_TRUE(StartsWith(said, opening)) << said;
                } else if (answer == vbYes) {
                    EXPECT_EQ(mended, said.find(Str(910)) != std::string::npos ? after : before) << said;
                } else {
                    EXPECT_EQ(mended, before) << said;
                }
                // The last steps only tidy up: the save is complete once every file is in place.
                if (cut >= steps - 2 && answer == vbYes) {
                    EXPECT_EQ(mended, after);
                }
                if (answer == vbYes) {
                    // The copy holds the same bytes, and is mended the same way, told the same.
                    ui_.messages.clear();
                    ui_.msgBoxAnswers = {vbYes};
                    MendUnfinishedSave((copy / "project/A.PRO").string());
                    EXPECT_EQ(Mended(copy), mended);
                    ASSERT_EQ(ui_.messages.size(), 1u);
                    EXPECT_EQ(ui_.messages[0].prompt, said);
                }
            }
        }
    }
}

// A file with other names (here one outside the project folder), its save cut short before
// each step: the save replaces such a file by one of its own, and completing or undoing it
// never writes into the file either, so the other name keeps what it held.
TEST_F(SaveJournalTest, AFileWithOtherNamesIsReplacedNotWrittenInto) {
    const Layout& layout = Layouts()[1];
    const int32_t steps = SaveCutAt(layout, MakeTempDir("linked-steps"), 0);
    for (int32_t cut = 3; cut <= steps; ++cut) {
        for (const int32_t answer : {vbYes, vbNo}) {
            SCOPED_TRACE("cut before step " + std::to_string(cut) + ", answer " + std::to_string(answer));
            const fs::path root = MakeTempDir("linked");
            SaveCutAt(layout, root, cut);
            const auto others = Snapshot(root, "other");
            Mend(root, answer);
            EXPECT_EQ(Snapshot(root, "other"), others) << ui_.AllPrompts();
        }
    }
}

// A temporary file that is not whole (the disk lost what the save wrote last) cannot complete
// the save: the user may put back every file, also those already replaced, and the torn file,
// which holds no bytes the journal knows, is left for the open's removal of leftovers.
TEST_F(SaveJournalTest, ATemporaryFileNotWholeOffersOnlyToPutBack) {
    const Layout& layout = Layouts()[0];
    const fs::path whole = MakeTempDir("journal-whole");
    layout.make(whole);
    const auto before = Snapshot(whole, "project");
    const int32_t steps = SaveCutAt(layout, MakeTempDir("journal-torn"), 0);
    for (int32_t cut = 2; cut <= steps; ++cut) {
        const fs::path r = MakeTempDir("journal-torn");
        SaveCutAt(layout, r, cut);
        if (!fs::exists(r / "project/~A.XY.TMP") || BytesOf(r / "project/A.BAS") != "new bas\r\n") continue;
        WriteFileBytes(r / "project/~A.XY.TMP", "new");
        Mend(r, vbYes);
        ASSERT_TRUE(Asked()) << ui_.AllPrompts();
        EXPECT_EQ(ui_.messages[0].style & 7, vbYesNo);
        const std::string& said = ui_.messages[0].prompt;
        EXPECT_TRUE(StartsWith(said, StrFilled(906, {"A.PRO"}))) << said;
        for (const int32_t id : {915, 913, 914}) EXPECT_NE(said.find(Str(id)), std::string::npos) << id;
        EXPECT_NE(said.find(StrFilled(908, {"A.PRO, A.BAS"})), std::string::npos) << said;
        auto mended = Snapshot(r, "project");
        EXPECT_EQ(mended["project/~A.XY.TMP"], "new");
        mended.erase("project/~A.XY.TMP");
        EXPECT_EQ(mended, before);
        return;
    }
    FAIL() << "no step with the basic data in place and the coordinates still to come";
}

// The journal itself cut short (its end line missing): the save had written no file yet.
// A journal of a save that still runs here is left alone; one from another computer is told
// as such and left unless the user chooses; one that cannot be read is told and kept.
TEST_F(SaveJournalTest, AJournalCutShortRunningFromElsewhereOrUnreadable) {
    const Layout& layout = Layouts()[0];
    auto session = [](const std::string& text) {
        return [text](const std::string& journal) {
            std::string bytes = ReadFileBytes(journal);
            const std::size_t at = bytes.find("session\t"), end = bytes.find('\n', at);
            bytes.replace(at, end - at, "session\t" + text);
            WriteFileBytes(journal, bytes);
        };
    };
    struct Case {
        const char* what;
        std::function<void(const std::string& journal)> change;
        int32_t cut;  // the step the save is cut before
        int32_t answer;
        bool journalStays;
        std::vector<int32_t> said;  // texts the one message holds; none for no message
    } cases[] = {
        {"cut short",
         [](const std::string& journal) {
             std::string text = ReadFileBytes(journal);
             WriteFileBytes(journal, text.substr(0, text.rfind("end\n")));
         },
         3,
         vbYes,
         false,
         {920}},
        {"of a save that still runs", session(ProcessSession(long(::getppid()))), 3, vbYes, true, {}},
        {"from another computer, not answered",
         session("elsewhere 12 34"),
         8,
         vbCancel,
         true,
         {906, 907, 912, 919}},
        {"from another computer, completed", session("elsewhere 12 34"), 8, vbYes, false, {906, 907, 910}},
        // Set aside under a name of its own, told with it: saves go on.
        {"of an earlier version",
         [](const std::string& journal) { WriteFileBytes(journal, "PELMO SAVE JOURNAL 1\nfile\tx\n"); },
         3,
         vbYes,
         false,
         {2493, 927, 2494}},
        {"with a line of no meaning",
         [](const std::string& journal) { WriteFileBytes(journal, ReadFileBytes(journal) + "more\n"); },
         6,
         vbYes,
         false,
         {2493, 2494}},
        // A save killed at its journal's first write: it named nothing, and goes.
        {"empty", [](const std::string& journal) { WriteFileBytes(journal, ""); }, 2, vbYes, false, {2496}},
        {"its head cut short",
         [](const std::string& journal) { WriteFileBytes(journal, "PELMO SAVE"); },
         2,
         vbYes,
         false,
         {2496}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path root = MakeTempDir("journal-own");
        SaveCutAt(layout, root, c.cut);
        const std::string journal = JournalOf(root);
        ASSERT_TRUE(fs::exists(journal));
        c.change(journal);
        const auto cut = Snapshot(root);
        const std::string bytes = ReadFileBytes(journal);
        Mend(root, c.answer);
        EXPECT_EQ(fs::exists(journal), c.journalStays);
        const bool setAside = !c.said.empty() && c.said[0] == 2493;
        auto expected = cut;
        if (setAside || (!c.said.empty() && c.said[0] == 2496)) {
            // Set aside whole, or (naming nothing) gone; nothing else changes.
            expected.erase("project/A.PRO.SAVING");
            if (setAside) expected["project/A.PRO.SAVING.ASIDE"] = bytes;
        }
        if (c.journalStays || setAside || (!c.said.empty() && c.said[0] == 2496)) {
            EXPECT_EQ(Snapshot(root), expected);
        }
        if (c.said.empty()) {
            EXPECT_TRUE(ui_.messages.empty()) << ui_.AllPrompts();
            continue;
        }
        ASSERT_EQ(ui_.messages.size(), 1u) << ui_.AllPrompts();
        const std::string& prompt = ui_.messages[0].prompt;
        for (const int32_t id : c.said) {
            const std::string unusable = StrFilled(2493, {"A.PRO", "A.PRO.SAVING", "\x01"});
            const std::string text = id == 907                 ? StrFilled(907, {"elsewhere"})
                                     : id == 919               ? StrFilled(919, {"A.PRO.SAVING"})
                                     : id == 2493              ? unusable.substr(0, unusable.find('\x01'))
                                     : id == 2496              ? StrFilled(2496, {"A.PRO", "A.PRO.SAVING"})
                                     : id == 927 || id == 2494 ? Str(id)
                                                               : StrFilled(id, {"A.PRO"});
            EXPECT_NE(prompt.find(text), std::string::npos) << id << ": " << prompt;
        }
    }
}

// A save is refused, told, while a save of its project cut short is unmended and the user
// leaves it so when the save offers to mend it, and when it would replace a file that another
// project's unfinished save still needs; the project's files stay as they were. A FIFO named as
// the journal, which no save makes, is set aside, told, and the save goes on.
TEST_F(SaveJournalTest, ASaveWaitsForAnUnmendedSave) {
    const Layout& layout = Layouts()[0];
    struct Case {
        const char* what;
        std::function<void(const fs::path& root)> make;
        std::vector<std::string> said;  // the start of each message, in turn
        bool saves;
    } cases[] = {
        {"a FIFO named as the journal",
         [](const fs::path& root) { ASSERT_EQ(::mkfifo(JournalOf(root).c_str(), 0600), 0); },
         {StrFilled(2493, {"A.PRO", "A.PRO.SAVING", Str(928), "A.PRO.SAVING.ASIDE"})},
         true},
        {"a save of the project cut short, left again",
         [&layout](const fs::path& root) {
             SaveCutAt(layout, root, 8);
             ASSERT_TRUE(fs::exists(JournalOf(root)));
         },
         {StrFilled(906, {"A.PRO"}), StrFilled(933, {"A.PRO", "A.PRO.SAVING"})},
         false},
        {"another project's save cut short that still needs the shared backup",
         [](const fs::path& root) {
             fs::create_directories(root / "project");
             WriteFileBytes(root / "project/B.PRO", "; b\r\nB.BAS\r\n");
             WriteFileBytes(root / "project/B.BAS", "b bas\r\n");
             SaveStepHook() = [](int32_t step) {
                 if (step == 4) throw CutShort{};
             };
             try {
                 SaveSectionFiles({Write(root, "~TMP.BAS", "B.BAS", "BAS.BAK", "b new\r\n")},
                                  SaveJournalPath((root / "project/B.PRO").string()));
             } catch (const CutShort&) {
             }
             SaveStepHook() = nullptr;
             ASSERT_TRUE(fs::exists(root / "project/B.PRO.SAVING"));
         },
         {StrFilled(934, {"A.PRO", "B.PRO.SAVING", "BAS.BAK"})},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path root = MakeTempDir("journal-wait");
        layout.make(root);
        c.make(root);
        const auto before = Snapshot(root);
        ui_.messages.clear();
        EXPECT_EQ(SaveSectionFiles(layout.writes(root), JournalOf(root)), c.saves);
        if (c.saves) {
            EXPECT_TRUE(fs::is_fifo(root / "project/A.PRO.SAVING.ASIDE"));
            EXPECT_EQ(BytesOf(root / "project/A.BAS"), "new bas\r\n");
        } else {
            EXPECT_EQ(Snapshot(root), before);
        }
        ASSERT_EQ(ui_.messages.size(), c.said.size()) << ui_.AllPrompts();
        for (std::size_t i = 0; i < c.said.size(); ++i)
            EXPECT_TRUE(StartsWith(ui_.messages[i].prompt, c.said[i])) << ui_.messages[i].prompt;
    }
}

// Two projects in one folder: each save makes and removes only its own project's files, so a
// whole save of one leaves everything another's save cut short needs, and that save is then
// mended whole.
TEST_F(SaveJournalTest, TwoProjectsInOneFolderKeepToTheirOwnSaveFiles) {
    const fs::path root = MakeTempDir("journal-two");
    Layouts()[0].make(root);
    WriteFileBytes(root / "project/B.PRO", "; b\r\nB.BAS\r\n");
    WriteFileBytes(root / "project/B.BAS", "b bas\r\n");
    const std::vector<SectionFileWrite> bWrites = {
        Write(root, "~TMP.PRO", "B.PRO", "", "; b new\r\nB.BAS\r\n"),
        Write(root, "~TMP.BAS", "B.BAS", "B.BAS.BAK", "b new bas\r\n")};
    const std::string bJournal = SaveJournalPath((root / "project/B.PRO").string());
    auto bFiles = [&root] {
        auto files = Snapshot(root, "project");
        std::erase_if(files, [](const auto& f) {
            const std::string name = fs::path(f.first).filename().string();
            return !StartsWith(name, "B.") && !StartsWith(name, "~B.");
        });
        return files;
    };
    const auto bBefore = bFiles();
    const std::map<std::string, std::string> bAfter = {{"project/B.PRO", "; b new\r\nB.BAS\r\n"},
                                                       {"project/B.BAS", "b new bas\r\n"},
                                                       {"project/B.BAS.BAK", "b bas\r\n"}};
    for (int32_t cut = 2; cut < 8; ++cut) {
        SCOPED_TRACE("B cut before step " + std::to_string(cut));
        SaveStepHook() = [cut](int32_t step) {
            if (step == cut) throw CutShort{};
        };
        try {
            SaveSectionFiles(bWrites, bJournal);
        } catch (const CutShort&) {
        }
        SaveStepHook() = nullptr;
        const auto bCut = bFiles();
        // A's whole save takes nothing of B's.
        ui_.messages.clear();
        EXPECT_TRUE(SaveSectionFiles(Layouts()[0].writes(root), JournalOf(root))) << ui_.AllPrompts();
        EXPECT_EQ(bFiles(), bCut);
        // B's open completes or puts back its save whole.
        ui_.messages.clear();
        ui_.msgBoxAnswers = {vbYes};
        MendUnfinishedSave((root / "project/B.PRO").string());
        EXPECT_FALSE(fs::exists(bJournal)) << ui_.AllPrompts();
        EXPECT_TRUE(bFiles() == bBefore || bFiles() == bAfter) << ui_.AllPrompts();
        WriteFileBytes(root / "project/B.PRO", "; b\r\nB.BAS\r\n");
        WriteFileBytes(root / "project/B.BAS", "b bas\r\n");
        fs::remove(root / "project/B.BAS.BAK");
    }
}

// Another user's cut save is left for that user, told; this user may set its journal aside.
TEST_F(SaveJournalTest, AnotherUsersJournalIsLeft) {
    const fs::path root = MakeTempDir("journal-other");
    SaveCutAt(Layouts()[0], root, 6);
    const std::string journal = JournalOf(root);
    ASSERT_TRUE(fs::exists(journal));
    // Their program ended (the save was cut short).
    std::string bytes = ReadFileBytes(journal);
    const std::size_t at = bytes.find("session\t") + 8;
    bytes.replace(at, bytes.find('\n', at) - at, "");
    WriteFileBytes(journal, bytes);
    if (const std::string why = GiveToAnotherUser(journal); !why.empty()) GTEST_SKIP() << why;
    const std::string owner = OtherUsersFile(journal);
    ASSERT_FALSE(owner.empty());
    const auto cut = Snapshot(root);
    // Left by default: their next open completes or undoes it.
    Mend(root, vbNo);
    EXPECT_EQ(Snapshot(root), cut);
    ASSERT_EQ(ui_.messages.size(), 1u) << ui_.AllPrompts();
    EXPECT_TRUE(StartsWith(ui_.messages[0].prompt, StrFilled(2979, {"A.PRO", owner, "A.PRO.SAVING"})));
    EXPECT_NE(ui_.messages[0].prompt.find(StrFilled(2497, {"A.PRO.SAVING.ASIDE"})), std::string::npos);
    EXPECT_EQ(SaveBlockedBy(JournalOf(root), {}), StrFilled(2487, {"A.PRO", owner, "A.PRO.SAVING"}));
    // Set aside where the folder lets this user: the project can be saved here again, told
    // with the journal's new name alone (the question named it), and their files stay.
    Mend(root, vbYes);
    auto aside = cut;
    aside["project/A.PRO.SAVING.ASIDE"] = aside["project/A.PRO.SAVING"];
    aside.erase("project/A.PRO.SAVING");
    EXPECT_EQ(Snapshot(root), aside);
    EXPECT_EQ(ui_.messages.size(), 1u) << ui_.AllPrompts();
    EXPECT_EQ(SaveBlockedBy(JournalOf(root), {}), "");
}

// A journal names each file's bytes by its size and SHA-256 as the published algorithm gives
// it (the figures here are sha256sum's): a journal an earlier version wrote before the user
// updated is read, and the files it names are known by their bytes, whichever way they are
// marked (bytes held, a file read in pieces, a link's text).
TEST(SaveJournalMarks, AreTheSumsJournalsHold) {
    std::string large;
    for (int i = 0; i < 200000; ++i) large += char((i * 7 + 3) & 0xff);
    const struct {
        std::string bytes;
        const char* sum;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"new bas\r\n", "5ab73b28071bd6828d09e4fbbf26103ecdae983f60a4c416aea12ed2865b20a2"},
        {large, "ec0ebf98b6f2954bf0f7b839402b1ba245996c39d18e155414e91a2b4353c157"},
    };
    const fs::path dir = MakeTempDir("journal-marks");
    for (const auto& c : cases) {
        const std::string field = "b:" + std::to_string(c.bytes.size()) + ":" + c.sum;
        const std::string text =
            "PELMO SAVE JOURNAL 2\nsession\t\nfile\tA.BAS\t~A.BAS.TMP\t\t\t\t\tmove\t0\t" + field +
            "\t-\t-\nend\n";
        std::string why;
        const std::optional<SaveJournal> read = ParseSaveJournal(text, "A.PRO.SAVING", why);
        ASSERT_TRUE(read) << why;
        ASSERT_EQ(read->entries.size(), 1u);
        const ContentMark& held = read->entries[0].fresh;
        EXPECT_EQ(MarkOfBytes(c.bytes), held) << field;
        WriteFileBytes(dir / "A.BAS", c.bytes);
        EXPECT_EQ(MarkOfFile((dir / "A.BAS").string()), held) << field;
        EXPECT_EQ(SaveJournalText(*read), text);
    }
    const ContentMark link = MarkOfLinkText("../TOWN.BAS");
    EXPECT_EQ(link.kind, ContentMark::Kind::kLink);
    SaveJournal j;
    j.entries.push_back({"A.BAS", "", "", "", "", "", false, true, false, link, {}, {}});
    EXPECT_NE(
        SaveJournalText(j).find("\tl:11:239350d7d75b18de3b1c2e63fd30648c61d3682efd772b49a2892d59d3306d9f\t"),
        std::string::npos)
        << SaveJournalText(j);
}
