/*
 * Tries the file helpers on real files in temporary folders, where a test needs any: making
 * folders, finding and listing names, reading and replacing whole files, stamping them and probing
 * whether a new one can be made. Paths go in and come out as program text in Windows-1252, while
 * the disk holds UTF-8. Several checks therefore look at the result through std::filesystem, which
 * takes the bytes as they are and would show a wrong conversion that two helpers might hide
 * between them.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "support/test_env.h"

using namespace pelmo;
using pelmo::test::MakeTempDir;
using pelmo::test::WriteFileBytes;

TEST(Fs, MakeDirectoryPathCreatesEveryLevel) {
    std::string base = MakeTempDir("mk").string();
    EXPECT_TRUE(MakeDirectoryPath(base + "/a/b/c"));
    EXPECT_TRUE(std::filesystem::is_directory(base + "/a/b/c"));
    EXPECT_TRUE(MakeDirectoryPath(base + "\\a\\b\\d\\"));  // existing levels, "\" separators
    EXPECT_TRUE(std::filesystem::is_directory(base + "/a/b/d"));
    WriteFileBytes(base + "/file", "x");
    EXPECT_FALSE(MakeDirectoryPath(base + "/file/sub"));  // a file in the way
    EXPECT_FALSE(MakeDirectoryPath(""));
    EXPECT_TRUE(FileExists(base + "/a"));
    EXPECT_TRUE(FileExists(base + "/file"));
    // Taken as a pattern, "fil?" would match the "file" just written; it has to be looked up as a
    // literal name.
    EXPECT_FALSE(FileExists(base + "/fil?"));  // no wildcards
    EXPECT_FALSE(FileExists(""));
}

TEST(Fs, FindFileNoCaseKeepsTheCaseOnDisk) {
    std::string dir = MakeTempDir("case").string();
    WriteFileBytes(dir + "/Net.BAS", "x");
    WriteFileBytes(dir + "/net.xy", "x");
    EXPECT_EQ(FindFileNoCase(dir, "Net.BAS"), dir + "/Net.BAS");
    EXPECT_EQ(FindFileNoCase(dir, "NET.bas"), dir + "/Net.BAS");
    EXPECT_EQ(FindFileNoCase(dir + "/", "NET.XY"), dir + "/net.xy");
    EXPECT_EQ(FindFileNoCase(dir, "net.pat"), "");
    // The path climbs out of the folder and back in to a file that does exist, yet nothing is
    // found: the name is compared with the folder's own entries and is not followed as a path.
    EXPECT_EQ(FindFileNoCase(dir, "../" + std::filesystem::path(dir).filename().string() + "/net.xy"), "");
    EXPECT_EQ(FindFileNoCase(dir + "/missing", "net.xy"), "");
}

TEST(Fs, BareFileNameDropsDriveAndFolders) {
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\Projects\\Net.BAS", "Net.BAS"},
        {"..\\..\\x.BAS", "x.BAS"},
        {"../../x.BAS", "x.BAS"},
        {"D:x.bas", "x.bas"},
        {"/etc/passwd", "passwd"},
        {"plain name.pro", "plain name.pro"},
        {"..", ""},
        {"a\\..", ""},
        {"", ""},
        {"dir/", ""},
        {"..x.bas", "..x.bas"},
        {"T:A:TOWN.STF", "TOWN.STF"},  // read back after a save, the name must not change again
        {"C:\\b:f.BAS", "f.BAS"},
        {"1:x.bas", "1:x.bas"},
    };
    // Each result is put through again and must stay as it is. With "T:A:TOWN.STF", dropping just
    // the first drive would leave "A:TOWN.STF", which a second pass would shorten once more.
    // "1:x.bas" keeps its start, since a digit is no drive letter.
    for (auto [stored, bare] : cases) {
        EXPECT_EQ(BareFileName(stored), bare) << stored;
        EXPECT_EQ(BareFileName(bare), bare) << stored;
    }
    EXPECT_EQ(JoinPath("/p", "x"), "/p/x");
    EXPECT_EQ(JoinPath("/p/", "x"), "/p/x");
    // An empty folder adds no separator; "/x" would point to the root instead of the current
    // folder.
    EXPECT_EQ(JoinPath("", "x"), "x");
}

TEST(Fs, ReplaceFileContents) {
    std::string dir = MakeTempDir("rep").string();
    // The length is given because the text holds a zero byte, at which a string made from the bare
    // literal would end after "a". The zero and the "\r\n" must both come back unchanged.
    std::string bytes("a\0b\r\n", 5), read;
    ASSERT_TRUE(ReplaceFileContents(dir + "/f", bytes));
    ASSERT_TRUE(ReadFileContents(dir + "/f", read));
    EXPECT_EQ(read, bytes);
    EXPECT_FALSE(ReplaceFileContents(dir + "/no/f", "x"));
    EXPECT_FALSE(ReplaceFileContents(dir, "x"));  // a folder is not replaced
    EXPECT_FALSE(ReadFileContents(dir, read));
    EXPECT_FALSE(ReadFileContents(dir + "/none", read));
    // The string held five bytes from the good read above; after the failed reads nothing of them
    // may be left for a caller to mistake for contents.
    EXPECT_TRUE(read.empty());
}

TEST(Fs, OnlyRegularFilesAreReadAndNoneIsWaitedOn) {
    const std::filesystem::path dir = MakeTempDir("kinds");
    // Opening a fifo that has no writer would normally block, and /dev/zero never comes to an end,
    // so a reader that did not check the kind of file first would hang the test here.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
    std::filesystem::create_symlink("/dev/zero", dir / "zero");
    WriteFileBytes(dir / "file", "text");
    std::filesystem::create_symlink(dir / "file", dir / "link");
    std::string bytes;
    for (const char* name : {"fifo", "zero"}) {
        // Cleared on each round, or the EINVAL left by the fifo could pass for the one expected
        // from "zero".
        errno = 0;
        EXPECT_FALSE(ReadFileContents((dir / name).string(), bytes)) << name;
        EXPECT_EQ(errno, EINVAL) << name;
        EXPECT_FALSE(IsRegularFile((dir / name).string())) << name;
    }
    EXPECT_FALSE(IsRegularFile(dir.string()));
    EXPECT_TRUE(IsRegularFile((dir / "link").string()));
    ASSERT_TRUE(ReadFileContents((dir / "link").string(), bytes));
    EXPECT_EQ(bytes, "text");
    // A stamp changes with the contents, not with the mode.
    const FileStamp before = StampOf((dir / "file").string());
    EXPECT_TRUE(before.exists);
    // A change of mode moves the file's change time on disk, so the stamp cannot rest on that. The
    // second mode also makes the file writable again for the write below.
    for (const auto mode : {std::filesystem::perms(0444), std::filesystem::perms(0644)}) {
        std::filesystem::permissions(dir / "file", mode);
        EXPECT_EQ(StampOf((dir / "file").string()), before);
    }
    WriteFileBytes(dir / "file", "other text");
    EXPECT_NE(StampOf((dir / "file").string()), before);
    EXPECT_FALSE(StampOf((dir / "none").string()).exists);
}

TEST(Fs, NamesCrossToTheSystemAsUtf8) {
    // Program text is Windows-1252; names on disk are UTF-8.
    const std::pair<const char*, const char*> cases[] = {
        {"plain/NAME.PRO", "plain/NAME.PRO"},
        {"Caf\xE9.PRO", "Caf\xC3\xA9.PRO"},
        {"\x80 euro", "\xE2\x82\xAC euro"},
        {"Zo\xEB/\xC5ngstr\xF6m", "Zo\xC3\xAB/\xC3\x85ngstr\xC3\xB6m"},
    };
    for (auto [program, os] : cases) {
        EXPECT_EQ(OsPath(program), os) << program;
        EXPECT_EQ(FromOsPath(os), program) << program;
    }
    // A name on disk that program text cannot hold (no UTF-8, a letter Windows-1252 lacks, the
    // escape byte itself) keeps its bytes as escapes, and goes back to the system as it came.
    const std::pair<const char*, const char*> escaped[] = {
        {"Caf\xE9",
         "Caf\x81"
         "E9"},
        {"\xE9\xFF/TOWN.PRO",
         "\x81"
         "E9\x81"
         "FF/TOWN.PRO"},
        {"\xE6\xB0\xB4 Caf\xC3\xA9",
         "\x81"
         "E6\x81"
         "B0\x81"
         "B4 Caf\xE9"},
        {"\xC2\x81",
         "\x81"
         "C2\x81"
         "81"},
        {"\xC3",
         "\x81"
         "C3"},
    };
    // The pairs run the other way round here, disk name first. Byte 0x81, which Windows-1252
    // leaves undefined, starts an escape and two hex digits follow: a lone E9 becomes 81, "E",
    // "9". The bytes C2 81 are valid UTF-8, but a bare 81 in program text would read as the start
    // of an escape, so both are escaped. The literals are split because "\x81E9" would be taken as
    // one long hex number.
    for (auto [os, program] : escaped) {
        EXPECT_EQ(FromOsPath(os), program) << os;
        EXPECT_EQ(OsPath(program), os) << os;
    }
    // A name with such bytes is found and listed as the system holds it.
    {
        const std::filesystem::path dir = MakeTempDir("bytes") / "\xE9\xFF";
        std::filesystem::create_directory(dir);
        // From here on the helpers get the escaped form of the folder, while dir keeps the raw
        // bytes for checking on the disk itself.
        const std::string folder = FromOsPath(dir.string());
        ASSERT_TRUE(ReplaceFileContents(JoinPath(folder, "TOWN.PRO"), "x"));
        EXPECT_TRUE(std::filesystem::exists(dir / "TOWN.PRO"));
        EXPECT_EQ(FindFileNoCase(folder, "town.pro"), JoinPath(folder, "TOWN.PRO"));
        EXPECT_EQ(FolderEntries(FromOsPath(dir.parent_path().string())), std::vector<std::string>{"\x81"
                                                                                                  "E9\x81"
                                                                                                  "FF"});
    }

    const std::filesystem::path dir = MakeTempDir("utf8");
    // The path is joined as program text, with é as the single byte E9; the next line looks for
    // the two bytes C3 A9 that must stand on the disk.
    ASSERT_TRUE(ReplaceFileContents((dir / "Caf\xE9.PRO").string(), "x"));
    EXPECT_TRUE(std::filesystem::exists(dir / "Caf\xC3\xA9.PRO"));
    EXPECT_TRUE(FileExists((dir / "Caf\xE9.PRO").string()));
    EXPECT_EQ(FindFileNoCase(dir.string(), "caf\xE9.pro"), (dir / "Caf\xE9.PRO").string());
    EXPECT_EQ(FolderEntries(dir.string()), std::vector<std::string>{"Caf\xE9.PRO"});
}

TEST(Fs, NewFileErrorTellsANameTheDiskCannotMakeAndLeavesNothingBehind) {
    const std::string base = MakeTempDir("newfile").string();
    WriteFileBytes(base + "/THERE.WQI", "kept");
    struct Case {
        std::string name;
        int error;
    } cases[] = {
        {"TOWN.WQI", 0},
        {"THERE.WQI", 0},  // something of the name is there: nothing to make
        {std::string(300, 'A') + ".WQI", ENAMETOOLONG},
        // The name fits, but the temporary file written first (".~NAME.XXXXXX") would not.
        {std::string(250, 'B') + ".WQI", ENAMETOOLONG},
        {"missing/TOWN.WQI", ENOENT},
    };
    // The result is an errno value, 0 when nothing hinders the file. With the usual limit of 255
    // bytes to a name, 300 + 4 is too long by itself; 250 + 4 = 254 fits, but the temporary name
    // adds 2 in front and 7 behind, which makes 263.
    for (const Case& c : cases) {
        // Cuts the names of some 300 letters down to something readable in a failure message.
        SCOPED_TRACE(c.name.substr(0, 20));
        EXPECT_EQ(NewFileError(base + "/" + c.name), c.error);
    }
    // The folder holds what it held: the probes are gone, the file there untouched.
    std::vector<std::string> entries;
    for (const auto& e : std::filesystem::directory_iterator(base))
        entries.push_back(e.path().filename().string());
    // "TOWN.WQI" could be made and must still be absent: the call answers whether a file can be
    // created and does not leave one.
    EXPECT_EQ(entries, std::vector<std::string>{"THERE.WQI"});
    EXPECT_EQ(pelmo::test::ReadFileBytes(base + "/THERE.WQI"), "kept");
}
