// The files a run reads and writes that are not what they should be: names that hold a folder,
// a link or a FIFO, a coordinates file that cannot be read, a results or hydraulics file the
// user may not write, another user's files; each refused with its reason and left as it is.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "program_test_util.h"

namespace qorsim::test {
namespace {

// A results or hydraulics file name that holds a folder, a link or another thing that is no
// regular file: the run refuses with the reason and leaves it as it is (an empty folder
// named like the results file was once removed). A folder in the way of the file written
// under a temporary name fails the run and stays too.
TEST(EngineProgram, FileNamesThatHoldNoRegularFileAreRefusedAndLeftAlone) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        const char* expect;  // a part of the first "***" line
        int status;
        std::vector<std::string> stays;  // what must still be there afterwards
    };
    const std::vector<Case> cases = {
        {"an empty folder named like the results file",
         [](const fs::path& d) { fs::create_directory(d / "TINY.OUT"); },
         "QORSIM.INI BFILE: TINY.OUT is a folder; the run leaves it as it is",
         kRunInputError,
         {"TINY.OUT"}},
        {"a folder with a file in it",
         [](const fs::path& d) {
             fs::create_directory(d / "TINY.OUT");
             pelmo::test::WriteFileBytes(d / "TINY.OUT" / "keep.txt", "keep");
         },
         "TINY.OUT is a folder",
         kRunInputError,
         {"TINY.OUT/keep.txt"}},
        {"a link to a file",
         [](const fs::path& d) {
             pelmo::test::WriteFileBytes(d / "keep.txt", "keep");
             fs::create_symlink(d / "keep.txt", d / "TINY.OUT");
         },
         "TINY.OUT is a symbolic link",
         kRunInputError,
         {"TINY.OUT", "keep.txt"}},
        {"a link that leads nowhere",
         [](const fs::path& d) { fs::create_symlink(d / "gone.txt", d / "TINY.OUT"); },
         "TINY.OUT is a symbolic link",
         kRunInputError,
         {}},
        {"a folder named like the hydraulics file",
         [](const fs::path& d) { fs::create_directory(d / "TINY.HBI"); },
         "QORSIM.INI HYDRAULICS SAVE: TINY.HBI is a folder",
         kRunInputError,
         {"TINY.HBI"}},
        {"a folder in the way of the results file's temporary name",
         [](const fs::path& d) { fs::create_directory(d / "TINY.OUT.part"); },
         "cannot write the results file",
         kRunFailed,
         {"TINY.OUT.part"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = pelmo::test::MakeTempDir("notfile");
        Write(dir, TinyFiles());
        c.make(dir);
        EXPECT_EQ(RunTiny(dir), c.status);
        const std::string report = pelmo::test::ReadFileBytes(dir / "$");
        const size_t first = report.find("***");
        ASSERT_NE(first, std::string::npos) << report;
        EXPECT_NE(report.substr(first, report.find("\r\n", first) - first).find(c.expect), std::string::npos)
            << report;
        for (const std::string& name : c.stays) EXPECT_TRUE(fs::exists(dir / name)) << name;
        EXPECT_TRUE(fs::is_symlink(dir / "TINY.OUT") || !fs::is_regular_file(dir / "TINY.OUT"));
        if (fs::exists(dir / "keep.txt")) {
            EXPECT_EQ(pelmo::test::ReadFileBytes(dir / "keep.txt"), "keep");
        }
    }
}

// The names a run makes in the folder as the system sees them made there (created, or moved
// to): the report and status file, the results and hydraulics files and the temporaries they
// are written under.
std::set<std::string> NamesARunMakes(const TinyProject& t) {
    const fs::path dir = pelmo::test::MakeTempDir("made");
    Write(dir, t);
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    EXPECT_GE(watch, 0);
    EXPECT_GE(::inotify_add_watch(watch, dir.c_str(), IN_CREATE | IN_MOVED_TO), 0);
    EXPECT_EQ(RunTiny(dir), kRunOk);
    std::set<std::string> names;
    alignas(inotify_event) char events[1 << 16];
    for (ssize_t n; (n = ::read(watch, events, sizeof events)) > 0;)
        for (char* p = events; p < events + n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(p);
            if (e->len > 0) names.insert(e->name);
            p += sizeof(inotify_event) + e->len;
        }
    ::close(watch);
    return names;
}

// Every name a run makes in the folder, standing there as a second name (a hard link) of a
// file outside it: the run writes a file of its own under that name, and the file outside
// keeps every byte; with an old results and hydraulics file there or none, in a run that
// completes and in one refused for its network.
TEST(EngineProgram, ANameARunMakesThatIsASecondNameOfAFileOutsideLeavesThatFileAsItIs) {
    const std::set<std::string> names = NamesARunMakes(TinyFiles());
    for (const char* made : {"$", "$$", "TINY.OUT", "TINY.HBI", "TINY.OUT.part", "TINY.HBI.part"})
        EXPECT_EQ(names.count(made), 1u) << made << " is not among the names the run makes";
    std::string kept;
    for (int i = 0; kept.size() < 20000; ++i) kept += "the user's own line " + std::to_string(i) + "\r\n";
    int cases = 0;
    for (const std::string& name : names)
        for (const bool old : {false, true})
            for (const bool bad_network : {false, true}) {
                SCOPED_TRACE(name + (old ? ", an old results file there" : "") +
                             (bad_network ? ", a network refused" : ""));
                const fs::path dir = pelmo::test::MakeTempDir("second"),
                               outside = pelmo::test::MakeTempDir("outside");
                TinyProject t = TinyFiles();
                if (bad_network) t.bas = Replace(t.bas, "PU1 R1 J1  1", "PU1 R1 J1  7");
                Write(dir, t);
                if (old)
                    for (const char* file : {"TINY.OUT", "TINY.HBI"})
                        pelmo::test::WriteFileBytes(dir / file, "old");
                pelmo::test::WriteFileBytes(outside / "KEEP", kept);
                fs::remove(dir / name);
                fs::create_hard_link(outside / "KEEP", dir / name);
                EXPECT_EQ(RunTiny(dir), bad_network ? kRunInputError : kRunOk);
                EXPECT_TRUE(pelmo::test::ReadFileBytes(outside / "KEEP") == kept)
                    << "the file outside changed";
                EXPECT_EQ(fs::hard_link_count(outside / "KEEP"), 1u) << "the run left its name a second name";
                ++cases;
            }
    EXPECT_EQ(cases, int(names.size()) * 4);
}

// A coordinates file the engine cannot read (a folder put under its name, a link to a device):
// the report names that file and says it could not be read, and why.
TEST(EngineProgram, ACoordinatesFileThatCannotBeReadIsNamedAsNotRead) {
    // A device is reached through a link out of the folder, refused as such.
    const std::vector<std::tuple<const char*, std::function<void(const fs::path&)>, std::string>> cases = {
        {"a folder", [](const fs::path& d) { fs::create_directory(d / "TINY.XY"); },
         "*** ERROR TINY.XY: The file cannot be read: TINY.XY\r\n    TINY.XY is not a regular "
         "file (it is a folder, a device or a pipe).\r\n"},
        {"a link to /dev/zero", [](const fs::path& d) { fs::create_symlink("/dev/zero", d / "TINY.XY"); },
         "*** ERROR TINY.XY leads outside the project folder through a symbolic link, to /dev/zero"},
    };
    for (const auto& [what, make, said] : cases) {
        SCOPED_TRACE(what);
        const fs::path dir = pelmo::test::MakeTempDir("xyunread");
        Write(dir, TinyFiles());
        fs::remove(dir / "TINY.XY");
        make(dir);
        EXPECT_EQ(RunTiny(dir), kRunInputError);
        const std::string report = pelmo::test::ReadFileBytes(dir / "$");
        EXPECT_NE(report.find(said), std::string::npos) << report;
        for (const char* wrong : {"Unable to write", "Bad file mode", "Path/File access"})
            EXPECT_EQ(report.find(wrong), std::string::npos) << report;
    }
}

// A FIFO under the name of a file the run writes or reads (the report, the log, the results
// and hydraulics files, QORSIM.INI, the project and its section files, the hydraulics file a
// run takes its hydraulics from) is refused at once with its name, never waited on, and
// stays as it is; nothing is written in its place.
TEST(EngineProgram, FifosAreRefusedWithTheirNamesAndNeverWaitedOn) {
    struct Case {
        const char* fifo;
        bool use_hydraulics;  // the run takes its hydraulics from TINY.HBI
        const char* expect;   // in the report's first "***" line, or, without a report, on the console
    };
    const std::vector<Case> cases = {
        {"$", false, "/$ is not a regular file (a FIFO or a device); the run is not made"},
        {"$$", false, "the log file "},
        {"TINY.OUT", false, "QORSIM.INI BFILE: TINY.OUT is not a regular file (a FIFO or a device)"},
        {"TINY.HBI", false,
         "QORSIM.INI HYDRAULICS SAVE: TINY.HBI is not a regular file (a FIFO or a device)"},
        {"TINY.HBI", true, "the hydraulics file TINY.HBI is not a regular file (a FIFO or a device)"},
        {"QORSIM.INI", false, "QORSIM.INI"},
        {"TINY.PRO", false, "TINY.PRO"},
        {"TINY.BAS", false, "TINY.BAS"},
        {"TINY.PAT", false, "TINY.PAT"},
        {"TINY.STF", false, "TINY.STF"},
        {"TINY.PHF", false, "TINY.PHF"},
        {"TINY.XY", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fifo) + (c.use_hydraulics ? " (used)" : ""));
        const fs::path dir = pelmo::test::MakeTempDir("fifo");
        TinyProject t = TinyFiles();
        if (c.use_hydraulics)
            t.ini = Crlf({"[SOLUTION]", "HYDRAULICS USE   TINY.HBI", "[REPORT]", "BFILE      TINY.OUT"});
        Write(dir, t);
        fs::remove(dir / c.fifo);
        ASSERT_EQ(::mkfifo((dir / c.fifo).c_str(), 0644), 0);
        const int status =
            RunInChild({"qorsim", (dir / "TINY.PRO").string(), "$", "$$"}, dir.parent_path() / "fifo.err");
        EXPECT_EQ(status, kRunInputError) << "-1: the program waited";
        EXPECT_TRUE(fs::is_fifo(dir / c.fifo));
        EXPECT_FALSE(fs::is_regular_file(dir / "TINY.OUT"));
        const std::string err = pelmo::test::ReadFileBytes(dir.parent_path() / "fifo.err");
        if (std::string(c.fifo) == "$") {
            EXPECT_NE(err.find(c.expect), std::string::npos) << err;
            // The status file says the run was refused, and why.
            const std::string log = pelmo::test::ReadFileBytes(dir / "$$");
            EXPECT_NE(log.find("\r\nstatus 1, "), std::string::npos) << log;
            EXPECT_NE(log.find(c.expect), std::string::npos) << log;
            continue;
        }
        const std::string report = pelmo::test::ReadFileBytes(dir / "$");
        const size_t first = report.find("*** ERROR");
        ASSERT_NE(first, std::string::npos) << report;
        EXPECT_NE(report.substr(first, report.find("\r\n", first) - first).find(c.expect), std::string::npos)
            << report;
    }
}

// A file the run may not write, or not replace, and how the run is made.
struct LeftAloneCase {
    const char* what;
    const char* file;
    mode_t mode;
    uid_t owner;      // of the file; -1: the test's user
    bool plain_user;  // the run is made as `nobody` in a folder anyone may write
    mode_t folder;
    const char* expect;  // the first error of the report (of the console for the report itself)
    int status = kRunInputError;
};

// Runs the tiny project with the file in place (as `old`) in a folder of its own in the
// system's temporary folder, which every user may pass: the run is refused with the reason,
// and the file keeps its inode, owner, bits and contents.
void ExpectLeftAlone(const LeftAloneCase& c) {
    const uid_t nobody = 65534;
    std::string name = (fs::temp_directory_path() / "pelmo-may-write-XXXXXX").string();
    ASSERT_NE(::mkdtemp(name.data()), nullptr);
    const fs::path dir = name;
    Write(dir, TinyFiles());
    pelmo::test::WriteFileBytes(dir / c.file, "old");
    ASSERT_EQ(::chmod((dir / c.file).c_str(), c.mode), 0);
    if (c.owner != uid_t(-1)) {
        ASSERT_EQ(::chown((dir / c.file).c_str(), c.owner, gid_t(c.owner)), 0);
    }
    struct stat was {};
    ::stat((dir / c.file).c_str(), &was);
    ASSERT_EQ(::chmod(dir.c_str(), c.folder), 0);
    const int status = RunInChild({"qorsim", (dir / "TINY.PRO").string(), "$", "$$"}, dir / "err.txt",
                                  c.plain_user ? nobody : uid_t(-1));
    EXPECT_EQ(status, c.status);
    struct stat now {};
    ASSERT_EQ(::stat((dir / c.file).c_str(), &now), 0);
    EXPECT_EQ(now.st_ino, was.st_ino);
    EXPECT_EQ(now.st_uid, was.st_uid);
    EXPECT_EQ(now.st_mode, was.st_mode);
    EXPECT_EQ(pelmo::test::ReadFileBytes(dir / c.file), "old");
    EXPECT_FALSE(fs::exists(dir / "TINY.OUT") && std::string(c.file) != "TINY.OUT");
    if (std::string(c.file) == "$") {
        const std::string err = pelmo::test::ReadFileBytes(dir / "err.txt");
        EXPECT_NE(err.find(c.expect), std::string::npos) << err;
    } else {
        const std::string report = pelmo::test::ReadFileBytes(dir / "$");
        const size_t first = report.find("*** ERROR");
        ASSERT_NE(first, std::string::npos) << report;
        EXPECT_NE(report.substr(first, report.find("\r\n", first) - first).find(c.expect), std::string::npos)
            << report;
    }
    ::chmod(dir.c_str(), 0755);
    fs::remove_all(dir);
}

// One's own read-only results or hydraulics file is left as it is, with the reason, and the
// run is not made; a file the user may write is written over with the results of the run.
TEST(EngineProgram, FilesTheUserMayNotWriteAreLeftAlone) {
    const std::vector<LeftAloneCase> cases = {
        {"one's own read-only results file", "TINY.OUT", 0444, uid_t(-1), false, 0755,
         "QORSIM.INI BFILE: TINY.OUT is read-only; the run leaves it as it is and writes no results file "
         "there"},
        {"one's own read-only hydraulics file", "TINY.HBI", 0444, uid_t(-1), false, 0755,
         "QORSIM.INI HYDRAULICS SAVE: TINY.HBI is read-only"},
    };
    for (const LeftAloneCase& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectLeftAlone(c);
    }
    const fs::path dir = pelmo::test::MakeTempDir("maywrite");
    Write(dir, TinyFiles());
    pelmo::test::WriteFileBytes(dir / "TINY.OUT", "old");
    ASSERT_EQ(RunTiny(dir), kRunOk);
    EXPECT_GT(fs::file_size(dir / "TINY.OUT"), 1324u);
}

// Another user's file is never deleted and made anew as the run's own, whoever runs it: the
// results and hydraulics files (written under a temporary name that then takes their place),
// the temporary file itself (the run then fails, as for any file it cannot write), and the
// report. As the administrator (who could write over
// anything): another user's read-only file; another user's file only its owner may write
// (BFILE naming it: the file's owner would lose it); and one anyone may write, which would be
// replaced all the same. As a plain user: the administrator's file in a folder anyone may
// write, another user's file anyone may write (in a folder anyone may write, and in one where
// only a file's owner may remove it).
TEST(EngineProgram, AnotherUsersFilesAreNeverReplaced) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs the administrator: the files are given to other users";
    const uid_t nobody = 65534, other = 12345;
    const char* replace = "is another user's file, which the run would replace with a file of its own";
    const std::vector<LeftAloneCase> cases = {
        {"another user's read-only results file", "TINY.OUT", 0444, nobody, false, 0755,
         "QORSIM.INI BFILE: TINY.OUT is read-only"},
        {"another user's results file only its owner may write", "TINY.OUT", 0644, other, false, 0755,
         "QORSIM.INI BFILE: TINY.OUT is another user's file, which you may not write; the run leaves it as "
         "it "
         "is and writes no results file there: name another file"},
        {"another user's hydraulics file only its owner may write", "TINY.HBI", 0644, other, false, 0755,
         "QORSIM.INI HYDRAULICS SAVE: TINY.HBI is another user's file, which you may not write"},
        {"another user's results file anyone may write", "TINY.OUT", 0666, other, false, 0755, replace},
        {"another user's file under the results file's temporary name", "TINY.OUT.part", 0666, other, false,
         0755, "TINY.OUT.part is another user's file, which the run would replace", kRunFailed},
        {"another user's report only its owner may write", "$", 0644, other, false, 0755,
         "is another user's file, which you may not write; the run is not made: name another report file"},
        {"the administrator's file in a folder anyone may write", "TINY.OUT", 0644, 0, true, 0777,
         "QORSIM.INI BFILE: TINY.OUT is another user's file, which you may not write"},
        {"another user's file anyone may write, in a folder anyone may write", "TINY.OUT", 0666, other, true,
         0777, replace},
        {"another's file anyone may write, in a folder where only an owner may remove it", "TINY.OUT", 0666,
         0, true, 01777,
         "TINY.OUT is another user's file in a folder where only a file's owner may remove it"},
    };
    for (const LeftAloneCase& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectLeftAlone(c);
    }
}

}  // namespace
}  // namespace qorsim::test
