// The names the program picks for files of its own: a file of the user's found under one is
// kept under a free name and told; a file the program itself noted there is its own to replace.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/folders.h"
#include "platform/fs.h"
#include "platform/partial_file.h"
#include "platform/profile.h"
#include "support/test_env.h"

using namespace pelmo;
namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::WriteFileBytes;

namespace {

std::map<std::string, std::string> FolderBytes(const fs::path& folder) {
    std::map<std::string, std::string> bytes;
    // The record of the program's own files beside them is the program's, not the user's.
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename() != kOwnFilesRecord)
            bytes[e.path().filename().string()] = ReadFileBytes(e.path());
    return bytes;
}

// Each test starts without the record, and collects what it is told.
class OwnFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = test::MakeTempDir("own");
        KeptFilesTeller() = [this](const std::vector<KeptFile>& kept) { told_.push_back(kept); };
    }
    void TearDown() override { KeptFilesTeller() = nullptr; }
    fs::path dir_;
    std::vector<std::vector<KeptFile>> told_;
};

TEST_F(OwnFilesTest, FreeNamesKeepTheExtensionAndPassOverEveryNameTaken) {
    WriteFileBytes(dir_ / "taken (1).bak", "x");
    const struct {
        const char* name;
        const char* free;
    } cases[] = {
        {"TOWN.PRO.BAK", "TOWN.PRO (1).BAK"},
        {"$", "$ (1)"},
        {"$$", "$$ (1)"},
        {".hidden", ".hidden (1)"},
        {"TAKEN.BAK", "TAKEN (2).BAK"},
        {"a.b.c", "a.b (1).c"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FreeNameBeside((dir_ / c.name).string()), (dir_ / c.free).string()) << c.name;
}

// A user's file under the backup's name is kept and told once; the program's own backup is
// then replaced without a word; one the user changed afterwards is the user's again.
TEST_F(OwnFilesTest, BackupsKeepTheUsersFileAndReplaceOnlyTheirOwn) {
    const fs::path file = dir_ / "QORSIM.INI", backup = dir_ / "QORSIM.INI.BAK";
    WriteFileBytes(file, "first");
    WriteFileBytes(backup, "the user's own copy");
    bool kept = false;
    ASSERT_TRUE(KeepBackupBefore(file.string(), "second", &kept));
    EXPECT_TRUE(kept);
    WriteFileBytes(file, "second");
    EXPECT_EQ(FolderBytes(dir_),
              (std::map<std::string, std::string>{{"QORSIM.INI", "second"},
                                                  {"QORSIM.INI.BAK", "first"},
                                                  {"QORSIM.INI (1).BAK", "the user's own copy"}}));
    ASSERT_EQ(told_.size(), 1u);
    ASSERT_EQ(told_[0].size(), 1u);
    EXPECT_EQ(told_[0][0].path, backup.string());
    EXPECT_EQ(told_[0][0].keptAs, (dir_ / "QORSIM.INI (1).BAK").string());
    EXPECT_TRUE(IsOwnFile(backup.string()));

    ASSERT_TRUE(KeepBackupBefore(file.string(), "third"));
    WriteFileBytes(file, "third");
    EXPECT_EQ(ReadFileBytes(backup), "second");
    EXPECT_EQ(FolderBytes(dir_).size(), 3u);
    EXPECT_EQ(told_.size(), 1u);

    WriteFileBytes(backup, "changed by hand");
    EXPECT_FALSE(IsOwnFile(backup.string()));
    ASSERT_TRUE(KeepBackupBefore(file.string(), "fourth"));
    EXPECT_EQ(ReadFileBytes(dir_ / "QORSIM.INI (2).BAK"), "changed by hand");
    EXPECT_EQ(told_.size(), 2u);
}

// The record outlives the program's run and lies beside the files, where every user of the
// folder finds it: another run knows the backups this one wrote; a file of the user's under
// the record's name (or a link, or a second name of a file) is never written, and every file
// is then the user's.
TEST_F(OwnFilesTest, TheRecordIsKeptBesideTheFilesAndNeverOverAFileOfTheUsers) {
    const fs::path record = dir_ / kOwnFilesRecord;
    const fs::path file = dir_ / "A.cfg", backup = dir_ / "A.cfg.BAK";
    WriteFileBytes(file, "1");
    ASSERT_TRUE(KeepBackupBefore(file.string(), "2"));
    const std::string text = ReadFileBytes(record);
    // By its name in the folder: the record holds wherever the folder is reached from.
    EXPECT_NE(text.find("\tA.cfg.BAK\n"), std::string::npos) << text;
    EXPECT_FALSE(fs::exists(fs::path(UserSettingsDir()) / kOwnFilesRecord));
    // Every user of the folder may add to it.
    EXPECT_EQ(fs::status(record).permissions() & fs::perms::others_write, fs::perms::others_write);

    const fs::path elsewhere = test::MakeTempDir("own-elsewhere") / "notes";
    for (const auto& [what, make] : std::vector<std::pair<std::string, std::function<void()>>>{
             {"a file of the user's", [&] { WriteFileBytes(record, "my own notes\n"); }},
             {"a link", [&] { fs::create_symlink(elsewhere, record); }},
             {"a second name", [&] { fs::create_hard_link(elsewhere, record); }},
         }) {
        SCOPED_TRACE(what);
        fs::remove(record);
        WriteFileBytes(elsewhere, "my own notes\n");
        make();
        WriteFileBytes(dir_ / "B", "the user's");
        NoteOwnFile((dir_ / "B").string());
        EXPECT_EQ(ReadFileBytes(record), "my own notes\n");
        EXPECT_EQ(ReadFileBytes(elsewhere), "my own notes\n");
    }
}

// Runs `work` as the user `uid` in a process of its own (whose notes of its session are none
// of this one's): true when it gives true.
bool AsUser(uid_t uid, const std::function<bool()>& work) {
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        const bool ok = ::setresgid(uid, uid, uid) == 0 && ::setresuid(uid, uid, uid) == 0 && work();
        std::_Exit(ok ? 0 : 1);
    }
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Two users of a shared folder (its sticky bit set): the second one's program knows the
// backup the first one's wrote, and adds to the same record, which the first one's knows.
TEST_F(OwnFilesTest, TwoUsersOfASharedFolderKnowEachOthersBackups) {
    if (::geteuid() != 0) GTEST_SKIP() << "two users need the administrator to be started here";
    char made[] = "/dev/shm/pelmo-shared-XXXXXX";
    ASSERT_NE(::mkdtemp(made), nullptr);
    const fs::path shared = made;
    fs::permissions(shared, fs::perms(01777));
    const fs::path file = shared / "Q.INI", backup = shared / "Q.INI.BAK";
    EXPECT_TRUE(AsUser(65533, [&] {
        WriteFileBytes(file, "1");
        return KeepBackupBefore(file.string(), "2");
    }));
    EXPECT_TRUE(AsUser(65534, [&] {
        // The first user's backup is the program's: replaced, nothing kept beside it.
        const bool known = IsOwnFile(backup.string()) && KeepUsersFileAt(backup.string()) &&
                           !fs::exists(shared / "Q.INI (1).BAK");
        WriteFileBytes(shared / "R", "the second user's");
        NoteOwnFile((shared / "R").string());
        return known;
    }));
    EXPECT_TRUE(AsUser(65533, [&] { return IsOwnFile((shared / "R").string()); }));
    fs::remove_all(shared);
}

// The PDF printer's way into place: the partial name passes over a file of the user's, the
// file it replaces becomes the backup, the user's file of the backup's name is kept, and a cut
// print (no partial file) changes nothing.
TEST_F(OwnFilesTest, APrintKeepsTheUsersFilesUnderItsNames) {
    const fs::path pdf = dir_ / "MAP.pdf";
    WriteFileBytes(pdf, "old print");
    WriteFileBytes(dir_ / "MAP.pdf.BAK", "mine");
    WriteFileBytes(dir_ / ".~map.PDF.part", "mine too");
    const std::string partial = FreePartialFilePath(pdf.string());
    EXPECT_EQ(partial, (dir_ / ".~MAP.pdf (1).part").string());
    EXPECT_FALSE(PutPartialInPlace(pdf.string(), partial));
    EXPECT_EQ(FolderBytes(dir_).size(), 3u);
    EXPECT_TRUE(told_.empty());
    WriteFileBytes(partial, "new print");
    ASSERT_TRUE(PutPartialInPlace(pdf.string(), partial));
    EXPECT_EQ(FolderBytes(dir_), (std::map<std::string, std::string>{{"MAP.pdf", "new print"},
                                                                     {"MAP.pdf.BAK", "old print"},
                                                                     {"MAP.pdf (1).BAK", "mine"},
                                                                     {".~map.PDF.part", "mine too"}}));
    EXPECT_EQ(told_.size(), 1u);
}

// One command's writes are told together, once its outermost scope ends.
TEST_F(OwnFilesTest, FilesKeptWithinAScopeAreToldTogether) {
    for (const char* name : {"$", "$$"}) WriteFileBytes(dir_ / name, name);
    {
        const KeptFilesTold outer;
        {
            const KeptFilesTold inner;
            ASSERT_TRUE(KeepUsersFileAt((dir_ / "$").string()));
        }
        ASSERT_TRUE(KeepUsersFileAt((dir_ / "$$").string()));
        ASSERT_TRUE(KeepUsersFileAt((dir_ / "absent").string()));
        EXPECT_TRUE(told_.empty());
    }
    ASSERT_EQ(told_.size(), 1u);
    EXPECT_EQ(told_[0].size(), 2u);
    EXPECT_EQ(FolderBytes(dir_), (std::map<std::string, std::string>{{"$ (1)", "$"}, {"$$ (1)", "$$"}}));
}

// The settings a command saves as a whole: the backup beside them keeps a file of the user's
// of that name too.
TEST_F(OwnFilesTest, ASettingsBackupKeepsTheUsersFileOfItsName) {
    const std::string folder = UserSettingsDir();
    fs::create_directories(folder);
    const fs::path cfg = fs::path(folder) / "own-test.cfg";
    WriteFileBytes(cfg, "[A]\nk=1\n");
    WriteFileBytes(fs::path(folder) / "own-test.cfg.BAK", "; my notes\n");
    {
        const profile::BackupScope scope(folder);
        ASSERT_TRUE(profile::WriteString(cfg.string(), "A", "k", "2"));
    }
    EXPECT_EQ(ReadFileBytes(fs::path(folder) / "own-test.cfg.BAK"), "[A]\nk=1\n");
    EXPECT_EQ(ReadFileBytes(fs::path(folder) / "own-test.cfg (1).BAK"), "; my notes\n");
    for (const char* name : {"own-test.cfg", "own-test.cfg.BAK", "own-test.cfg (1).BAK"})
        fs::remove(fs::path(folder) / name);
}

}  // namespace

namespace {

// The gate of the names the program removes, over every kind of thing that may stand under
// one: only the program's own regular file of that one name goes; anything else stays as it
// was, its bytes and its kind.
TEST_F(OwnFilesTest, RemovalTakesOnlyTheProgramsOwnFile) {
    const test::PermissionsHeld held;
    const fs::path elsewhere = test::MakeTempDir("removal-elsewhere");
    const std::string pdf = "%PDF-1.4\n% a print cut short\n", mine = "my own notes\n";
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        Removal expected;
    };
    const std::vector<Case> cases = {
        {"nothing", [](const fs::path&) {}, Removal::kNothing},
        {"the program's form", [&](const fs::path& p) { WriteFileBytes(p, pdf); }, Removal::kRemoved},
        {"no bytes", [&](const fs::path& p) { WriteFileBytes(p, ""); }, Removal::kRemoved},
        {"the user's bytes", [&](const fs::path& p) { WriteFileBytes(p, mine); }, Removal::kKept},
        {"a folder",
         [&](const fs::path& p) {
             fs::create_directory(p);
             WriteFileBytes(p / "inside", pdf);
         },
         Removal::kKept},
        {"a link to a file of the program's form",
         [&](const fs::path& p) {
             WriteFileBytes(elsewhere / "linked.pdf", pdf);
             fs::create_symlink(elsewhere / "linked.pdf", p);
         },
         Removal::kKept},
        {"a second name of a file of the program's form",
         [&](const fs::path& p) {
             WriteFileBytes(elsewhere / "first.pdf", pdf);
             fs::create_hard_link(elsewhere / "first.pdf", p);
         },
         Removal::kKept},
        {"a file of the program's form the user cannot read",
         [&](const fs::path& p) {
             WriteFileBytes(p, pdf);
             fs::permissions(p, fs::perms::none);
         },
         held.Reason().empty() ? Removal::kKept : Removal::kRemoved},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path path = dir_ / ".~MAP.pdf.part";
        fs::remove_all(path);
        c.make(path);
        const bool was = fs::exists(fs::symlink_status(path));
        const auto kind = fs::symlink_status(path).type();
        EXPECT_EQ(RemoveOwnFile(path.string(), PartialPrintForm), c.expected);
        if (c.expected == Removal::kKept) {
            EXPECT_EQ(fs::symlink_status(path).type(), kind);
        } else {
            EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << was;
        }
        fs::permissions(dir_, fs::perms::owner_all);
        if (fs::is_regular_file(fs::symlink_status(path))) fs::permissions(path, fs::perms::owner_all);
        fs::remove_all(path);
    }
    for (const char* name : {"linked.pdf", "first.pdf"}) EXPECT_EQ(ReadFileBytes(elsewhere / name), pdf);
    // The very file the program made goes whatever it holds; once changed, it is another's.
    const fs::path made = dir_ / "probe";
    WriteFileBytes(made, mine);
    const FileStamp stamp = StampOf(made.string());
    EXPECT_EQ(RemoveOwnFile(made.string(), nullptr, &stamp), Removal::kRemoved);
    WriteFileBytes(made, mine);
    const FileStamp before = StampOf(made.string());
    WriteFileBytes(made, mine + "and more\n");
    EXPECT_EQ(RemoveOwnFile(made.string(), nullptr, &before), Removal::kKept);
    EXPECT_EQ(told_.size(), 0u);
}

// The gate of the names the program writes: whatever is not the program's own file goes to a
// free name beside it as it is -- a folder, a link, a second name, a file the user cannot read
// -- and is told; the program's own noted file stays to be replaced.
TEST_F(OwnFilesTest, AWriteKeepsWhateverStandsUnderItsNameAside) {
    const test::PermissionsHeld held;
    const fs::path elsewhere = test::MakeTempDir("write-elsewhere");
    const fs::path path = dir_ / "QORSIM.INI.BAK", aside = dir_ / "QORSIM.INI (1).BAK";
    const std::vector<std::pair<const char*, std::function<void()>>> things = {
        {"a file of the user's", [&] { WriteFileBytes(path, "mine"); }},
        {"a folder",
         [&] {
             fs::create_directory(path);
             WriteFileBytes(path / "inside", "mine");
         }},
        {"a link", [&] { fs::create_symlink(elsewhere / "target", path); }},
        {"a second name", [&] { fs::create_hard_link(elsewhere / "target", path); }},
        {"a file the user cannot read",
         [&] {
             WriteFileBytes(path, "mine");
             fs::permissions(path, fs::perms::none);
         }},
    };
    for (const auto& [what, make] : things) {
        SCOPED_TRACE(what);
        if (std::string(what) == "a file the user cannot read" && !held.Reason().empty()) continue;
        WriteFileBytes(elsewhere / "target", "mine");
        told_.clear();
        make();
        const auto kind = fs::symlink_status(path).type();
        ASSERT_TRUE(KeepUsersFileAt(path.string()));
        EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
        EXPECT_EQ(fs::symlink_status(aside).type(), kind);
        ASSERT_EQ(told_.size(), 1u);
        EXPECT_EQ(told_[0][0].keptAs, aside.string());
        EXPECT_EQ(ReadFileBytes(elsewhere / "target"), "mine");
        if (fs::is_regular_file(fs::symlink_status(aside))) fs::permissions(aside, fs::perms::owner_all);
        fs::remove_all(aside);
    }
    WriteFileBytes(path, "the program's");
    NoteOwnFile(path.string());
    told_.clear();
    EXPECT_TRUE(KeepUsersFileAt(path.string()));
    EXPECT_EQ(ReadFileBytes(path), "the program's");
    EXPECT_TRUE(told_.empty());
}

}  // namespace
