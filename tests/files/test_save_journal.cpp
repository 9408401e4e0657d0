// A save cut short at each of its steps, and the mending at the next open: the folder holds
// the files as they were before the save or as the save left them once whole, never a mix,
// and nothing of the save's own is left behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>

#include "files/save_journal.h"
#include "files/section_io.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/recording_ui.h"
#include "resources/string_table.h"
#include "support/test_env.h"

namespace fs = std::filesystem;
using namespace pelmo;
using pelmo::test::MakeTempDir;
using pelmo::test::ReadFileBytes;
using pelmo::test::WriteFileBytes;

namespace {

struct CutShort {};

// Every file below root: its contents, or where a link leads.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(e.path(), root).string();
        if (e.is_symlink())
            files[name] = "-> " + fs::read_symlink(e.path()).string();
        else if (e.is_regular_file())
            files[name] = ReadFileBytes(e.path());
    }
    return files;
}

// A folder laid out for a save, and the save's files.
struct Layout {
    const char* what;
    std::function<void(const fs::path& root)> make;
    std::function<std::vector<SectionFileWrite>(const fs::path& root)> writes;
};

SectionFileWrite Write(const fs::path& root, const char* temp, const char* name, const char* backup,
                       const std::string& contents, bool keepBackup = false) {
    SectionFileWrite w{(root / "project").string(), temp, name, backup, contents};
    w.keepBackup = keepBackup;
    return w;
}

const Layout kLayouts[] = {
    {"a project file, files with and without a backup, a new file, a file saved as it was",
     [](const fs::path& root) {
         fs::create_directories(root / "project");
         WriteFileBytes(root / "project/A.PRO", "old pro\r\n");
         WriteFileBytes(root / "project/A.BAS", "old bas\r\n");
         WriteFileBytes(root / "project/BAS.BAK", "older bas\r\n");
         WriteFileBytes(root / "project/A.XY", "old xy\r\n");
         WriteFileBytes(root / "project/A.WQI", "same wqi\r\n");
         WriteFileBytes(root / "project/WQI.BAK", "older wqi\r\n");
     },
     [](const fs::path& root) {
         return std::vector<SectionFileWrite>{Write(root, "~TMP.PRO", "A.PRO", "", "new pro\r\n"),
                                              Write(root, "~TMP.BAS", "A.BAS", "BAS.BAK", "new bas\r\n"),
                                              Write(root, "~TMP.XY", "A.XY", "XY.BAK", "new xy\r\n"),
                                              Write(root, "~TMP.PAT", "A.PAT", "PAT.BAK", "new pat\r\n"),
                                              Write(root, "~TMP.WQI", "A.WQI", "WQI.BAK", "same wqi\r\n")};
     }},
    {"a file with a second name elsewhere, written in place, with and without a backup",
     [](const fs::path& root) {
         fs::create_directories(root / "project");
         fs::create_directories(root / "other");
         WriteFileBytes(root / "project/A.BAS", "old bas\r\n");
         fs::create_hard_link(root / "project/A.BAS", root / "other/SAME.BAS");
         WriteFileBytes(root / "project/BAS.BAK", "older bas\r\n");
         WriteFileBytes(root / "project/A.PRO", "old pro\r\n");
         fs::create_hard_link(root / "project/A.PRO", root / "other/SAME.PRO");
     },
     [](const fs::path& root) {
         return std::vector<SectionFileWrite>{Write(root, "~TMP.PRO", "A.PRO", "", "new pro\r\n"),
                                              Write(root, "~TMP.BAS", "A.BAS", "BAS.BAK", "new bas\r\n")};
     }},
    {"a file reached through a link, and a kept backup",
     [](const fs::path& root) {
         fs::create_directories(root / "project");
         fs::create_directories(root / "real");
         WriteFileBytes(root / "real/REAL.XY", "old xy\r\n");
         fs::create_symlink("../real/REAL.XY", root / "project/A.XY");
         WriteFileBytes(root / "project/XY.BAK", "older xy\r\n");
         WriteFileBytes(root / "project/A.STF", "old stf\r\n");
         WriteFileBytes(root / "project/STF.BAK", "opened stf\r\n");
     },
     [](const fs::path& root) {
         return std::vector<SectionFileWrite>{
             Write(root, "~TMP.XY", "A.XY", "XY.BAK", "new xy\r\n"),
             Write(root, "~TMP.STF", "A.STF", "STF.BAK", "new stf\r\n", true)};
     }},
};

class SaveJournalTest : public ::testing::Test {
protected:
    void TearDown() override { SaveStepHook() = nullptr; }
    static std::string Journal(const fs::path& root) {
        return SaveJournalPath((root / "project/A.PRO").string());
    }
    // The layout's save, cut short before step `cut` (never when 0); the number of its steps.
    static int32_t SaveCutAt(const Layout& layout, const fs::path& root, int32_t cut) {
        layout.make(root);
        int32_t steps = 0;
        SaveStepHook() = [&steps, cut](int32_t step) {
            steps = step;
            if (step == cut) throw CutShort{};
        };
        try {
            EXPECT_TRUE(SaveSectionFiles(layout.writes(root), Journal(root)));
        } catch (const CutShort&) {
        }
        SaveStepHook() = nullptr;
        return steps;
    }
    ScopedRecordingUi ui_;
};

}  // namespace

TEST_F(SaveJournalTest, ASaveCutShortAtAnyStepIsCompletedOrUndoneWhole) {
    for (const Layout& layout : kLayouts) {
        SCOPED_TRACE(layout.what);
        const fs::path whole = MakeTempDir("journal-whole");
        layout.make(whole);
        const auto before = Snapshot(whole);
        const int32_t steps = SaveCutAt(layout, MakeTempDir("journal-whole-save"), 0);
        const fs::path saved = MakeTempDir("journal-saved");
        ASSERT_EQ(SaveCutAt(layout, saved, 0), steps);
        const auto after = Snapshot(saved);
        ASSERT_NE(before, after);
        ASSERT_GT(steps, 6);
        for (int32_t cut = 1; cut <= steps; ++cut) {
            SCOPED_TRACE("cut before step " + std::to_string(cut));
            const fs::path root = MakeTempDir("journal-cut");
            SaveCutAt(layout, root, cut);
            ui_.messages.clear();
            MendUnfinishedSave((root / "project/A.PRO").string());
            const auto mended = Snapshot(root);
            EXPECT_TRUE(mended == before || mended == after);
            EXPECT_FALSE(fs::exists(Journal(root)));
            // Before the journal there is nothing to say; after it, one message says which.
            if (cut == 1) {
                EXPECT_TRUE(ui_.messages.empty()) << ui_.AllPrompts();
                EXPECT_EQ(mended, before);
            } else {
                ASSERT_EQ(ui_.messages.size(), 1u);
                const std::string said = StrFilled(mended == after ? 2809 : 2811, {"A.PRO"});
                EXPECT_EQ(ui_.messages[0].prompt.rfind(said, 0), 0u) << ui_.messages[0].prompt;
            }
            // The last steps only tidy up: the save is complete once every file is in place.
            if (cut >= steps - 2) {
                EXPECT_EQ(mended, after);
            }
        }
    }
}

// A temporary file that is not whole (the disk lost what the save wrote last) cannot complete
// the save: every file goes back, also those already replaced, and the message says so.
TEST_F(SaveJournalTest, ATemporaryFileNotWholeUndoesTheSave) {
    const Layout& layout = kLayouts[0];
    const fs::path whole = MakeTempDir("journal-whole");
    layout.make(whole);
    const auto before = Snapshot(whole);
    const fs::path root = MakeTempDir("journal-torn");
    const int32_t steps = SaveCutAt(layout, root, 0);
    // Cut after the project and basic-data files are in place: the coordinates' temporary
    // file is there, and loses its last bytes.
    for (int32_t cut = 2; cut <= steps; ++cut) {
        const fs::path r = MakeTempDir("journal-torn");
        SaveCutAt(layout, r, cut);
        if (fs::exists(r / "project/~TMP.XY") && fs::exists(r / "project/A.BAS") &&
            ReadFileBytes(r / "project/A.BAS") == "new bas\r\n") {
            WriteFileBytes(r / "project/~TMP.XY", "new");
            MendUnfinishedSave((r / "project/A.PRO").string());
            EXPECT_EQ(Snapshot(r), before);
            ASSERT_EQ(ui_.messages.size(), 1u);
            EXPECT_EQ(
                ui_.messages[0].prompt,
                StrFilled(2810, {"A.PRO"}) + "\r\n   A.PRO\r\n   A.BAS\r\n   A.XY\r\n   A.PAT\r\n   A.WQI");
            return;
        }
    }
    FAIL() << "no step with the basic data in place and the coordinates still to come";
}

// The journal itself cut short (its end line missing): the save had written no file yet.
// A journal of a save that still runs, in another program, is left alone; one that cannot be
// read is told and kept, and the files are opened as they are.
TEST_F(SaveJournalTest, AJournalCutShortRunningOrUnreadable) {
    const Layout& layout = kLayouts[0];
    struct Case {
        const char* what;
        std::function<void(const std::string& journal)> change;
        bool journalStays;
        int32_t said;  // the message's id, 0 for none
    } cases[] = {
        {"cut short",
         [](const std::string& journal) {
             std::string text = ReadFileBytes(journal);
             WriteFileBytes(journal, text.substr(0, text.rfind("end\n")));
         },
         false, 2811},
        {"of a save that still runs",
         [](const std::string& journal) {
             std::string text = ReadFileBytes(journal);
             const std::size_t at = text.find("session\t"), end = text.find('\n', at);
             text.replace(at, end - at, "session\t" + ProcessSession(long(::getppid())));
             WriteFileBytes(journal, text);
         },
         true, 0},
        {"unreadable",
         [](const std::string& journal) { WriteFileBytes(journal, "PELMO SAVE JOURNAL 1\nfile\tx\n"); }, true,
         2816},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path root = MakeTempDir("journal-own");
        // Cut once the journal is written, before any file.
        SaveCutAt(layout, root, 2);
        const std::string journal = Journal(root);
        ASSERT_TRUE(fs::exists(journal));
        c.change(journal);
        const auto cut = Snapshot(root);
        ui_.messages.clear();
        MendUnfinishedSave((root / "project/A.PRO").string());
        EXPECT_EQ(fs::exists(journal), c.journalStays);
        if (c.journalStays) {
            EXPECT_EQ(Snapshot(root), cut);
        }
        if (c.said == 0) {
            EXPECT_TRUE(ui_.messages.empty()) << ui_.AllPrompts();
        } else {
            ASSERT_EQ(ui_.messages.size(), 1u);
            EXPECT_EQ(ui_.messages[0].prompt.rfind(StrFilled(c.said, {"A.PRO", "A.PRO.SAVING"}), 0), 0u)
                << ui_.messages[0].prompt;
        }
    }
}

// Another user's cut save is left for that user, told; a FIFO named as the journal fails the save at
// once rather than holding it, and the project's files stay as they were.
TEST_F(SaveJournalTest, AnotherUsersJournalIsLeftAndAFifoJournalFailsTheSave) {
    const Layout& layout = kLayouts[0];
    {
        const fs::path root = MakeTempDir("journal-fifo");
        layout.make(root);
        const auto before = Snapshot(root);
        ASSERT_EQ(::mkfifo(Journal(root).c_str(), 0600), 0);
        EXPECT_FALSE(SaveSectionFiles(layout.writes(root), Journal(root)));
        for (const auto& [name, bytes] : before) {
            if (name.find("~TMP") == std::string::npos) {
                EXPECT_EQ(Snapshot(root)[name], bytes) << name;
            }
        }
    }
    const fs::path root = MakeTempDir("journal-other");
    SaveCutAt(layout, root, 2);
    const std::string journal = Journal(root);
    ASSERT_TRUE(fs::exists(journal));
    if (::chown(journal.c_str(), 65534, 65534) != 0)
        GTEST_SKIP() << "a file cannot be given to another user here (this test needs the administrator)";
    const std::string owner = OtherUsersFile(journal);
    ASSERT_FALSE(owner.empty());
    const auto cut = Snapshot(root);
    ui_.messages.clear();
    MendUnfinishedSave((root / "project/A.PRO").string());
    EXPECT_EQ(Snapshot(root), cut);
    ASSERT_EQ(ui_.messages.size(), 1u) << ui_.AllPrompts();
    EXPECT_EQ(ui_.messages[0].prompt, StrFilled(2979, {"A.PRO", owner, "A.PRO.SAVING"}));
}
