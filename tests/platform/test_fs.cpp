#include <gtest/gtest.h>

#include <filesystem>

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
    for (auto [stored, bare] : cases) {
        EXPECT_EQ(BareFileName(stored), bare) << stored;
        EXPECT_EQ(BareFileName(bare), bare) << stored;
    }
    EXPECT_EQ(JoinPath("/p", "x"), "/p/x");
    EXPECT_EQ(JoinPath("/p/", "x"), "/p/x");
    EXPECT_EQ(JoinPath("", "x"), "x");
}

TEST(Fs, ReplaceFileContents) {
    std::string dir = MakeTempDir("rep").string();
    std::string bytes("a\0b\r\n", 5), read;
    ASSERT_TRUE(ReplaceFileContents(dir + "/f", bytes));
    ASSERT_TRUE(ReadFileContents(dir + "/f", read));
    EXPECT_EQ(read, bytes);
    EXPECT_FALSE(ReplaceFileContents(dir + "/no/f", "x"));
    EXPECT_FALSE(ReplaceFileContents(dir, "x"));  // a folder is not replaced
    EXPECT_FALSE(ReadFileContents(dir, read));
    EXPECT_FALSE(ReadFileContents(dir + "/none", read));
    EXPECT_TRUE(read.empty());
}
