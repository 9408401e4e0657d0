#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "files/section_io.h"
#include "model/app_objects.h"
#include "platform/partial_file.h"
#include "platform/recording_ui.h"
#include "resources/string_table.h"
#include "support/test_env.h"

namespace fs = std::filesystem;
using namespace pelmo;
using pelmo::test::MakeTempDir;
using pelmo::test::ReadFileBytes;
using pelmo::test::WriteFileBytes;

TEST(SectionIo, SplitsEveryKindOfLineEnd) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\rb\n", {"a", "b"}},
        {"\r\n", {""}},
        {"a\n\nb", {"a", "", "b"}},
        {"a\r\r\nb", {"a", "", "b"}},
        {"\n\r", {"", ""}},
        {"a\rb\rc", {"a", "b", "c"}},
        {"a\rb\r\nc\nd\r", {"a", "b", "c", "d"}},
        // Line ends before, on and after the sixteen bytes the reader passes over at a time,
        // between tabs and letters with marks, which it looks at one by one.
        {"0123456789abcde\r\n0123456789abcdef\n", {"0123456789abcde", "0123456789abcdef"}},
        {"0123456\t89\xE9"
         "bcdefgh\rij\r\n",
         {"0123456\t89\xE9"
          "bcdefgh",
          "ij"}},
        {"\xFF\xFE\x8E\x8D\x0E\x0B\x0C\t\xFF\xFE\x8E\x8D\x0E\x0B\x0C\tX\r\n\r",
         {"\xFF\xFE\x8E\x8D\x0E\x0B\x0C\t\xFF\xFE\x8E\x8D\x0E\x0B\x0C\tX", ""}},
        {std::string(40, 'x') + "\r" + std::string(17, 'y'), {std::string(40, 'x'), std::string(17, 'y')}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitTextLines(c.text), c.lines) << c.text;
}

// The lines of text as NextSectionLine takes them, one at a time.
std::vector<std::string> LinesOneByOne(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) lines.emplace_back(NextSectionLine(text));
    return lines;
}

// The lines of text as a plain reading takes them, byte by byte.
std::vector<std::string> PlainLines(std::string_view text) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') {
            line += c;
            continue;
        }
        lines.push_back(line);
        line.clear();
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// Texts of every mix of line ends, tabs, zero bytes and high bytes, at every place in the
// 32 bytes the reader sieves at a time, split as a plain byte-by-byte reading splits them,
// whole and a line at a time.
TEST(SectionIo, SplitsLikeAPlainReadingAtEveryPlace) {
    const auto plain = PlainLines;
    const char alphabet[] = {'a',    ' ',    '\r',   '\n',   '\t',   '\x0e',
                             '\x0d', '\x8d', '\x8e', '\xff', '\x01', '\x0f'};
    uint32_t state = 12345;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return state >> 16;
    };
    for (int round = 0; round < 3000; ++round) {
        std::string text(next() % 100, 'x');
        for (char& c : text)
            if (next() % 3 == 0) c = alphabet[next() % sizeof alphabet];
        EXPECT_EQ(SplitTextLines(text), plain(text)) << ::testing::PrintToString(text);
        EXPECT_EQ(LinesOneByOne(text), plain(text)) << ::testing::PrintToString(text);
    }
}

// Line ends just before, on and just after the edges of the 64-byte blocks the reader sieves
// at a time, a CR LF split across an edge among them.
TEST(SectionIo, SplitsLineEndsAtTheEdgesOfBlocks) {
    for (std::size_t at : {62, 63, 64, 65, 126, 127, 128, 129})
        for (std::string end : {"\r\n", "\r", "\n", "\n\r", "\r\r\n"})
            for (bool more : {false, true}) {
                const std::string text = std::string(at, 'x') + end + (more ? "yz" : "");
                std::vector<std::string> expected{std::string(at, 'x')};
                if (end == "\n\r" || end == "\r\r\n") expected.push_back("");
                if (more) expected.push_back("yz");
                EXPECT_EQ(SplitTextLines(text), expected) << ::testing::PrintToString(text);
                EXPECT_EQ(LinesOneByOne(text), expected) << ::testing::PrintToString(text);
            }
}

// Read without views, a file is checked all the same and its lines are there to be taken.
TEST(SectionIo, ATextReadWithoutViewsHoldsItsLinesAndIsChecked) {
    fs::path dir = MakeTempDir();
    WriteFileBytes(dir / "A.BAS", "\xEF\xBB\xBFx\r\n\r\ny\tz\n");
    SectionText text;
    int32_t err = -1;
    ASSERT_TRUE(ReadSectionText((dir / "A.BAS").string(), text, &err, nullptr, false));
    EXPECT_EQ(err, 0);
    EXPECT_TRUE(text.lines.empty());
    EXPECT_EQ(text.lineCount, 3);
    EXPECT_EQ(LinesOneByOne(text.rest), (std::vector<std::string>{"x", "", "y\tz"}));
    for (const std::string& bad : {std::string("ab\r\ncd\0e\r\n", 10),
                                   "ab\r\n" + std::string(kMaxSectionLineLength + 1, 'c') + "\r\n"}) {
        WriteFileBytes(dir / "B.BAS", bad);
        BadLine line;
        EXPECT_FALSE(ReadSectionText((dir / "B.BAS").string(), text, &err, &line, false));
        EXPECT_EQ(err, bad.find('\0') != std::string::npos ? kErrBadFileMode : kErrBadRecordLength);
        EXPECT_EQ(line.number, 2);
        EXPECT_TRUE(text.rest.empty());
        EXPECT_EQ(text.lineCount, 0);
    }
}

// Whether the process maps the file at path (/proc/self/maps names it).
bool Mapped(const fs::path& path) {
    return ReadFileBytes("/proc/self/maps").find(fs::canonical(path).string()) != std::string::npos;
}

// Read where it lies (as the engine reads), a file gives the lines a plain byte-by-byte
// reading of its own bytes gives, and is refused as a copy of it is: for texts that end
// just before, on and after the edge of a page (a step past the end would leave the
// mapping), with and without views. The mapping goes with the text.
TEST(SectionIo, AFileReadWhereItLiesReadsAsItsCopy) {
    struct Restore {
        bool before = MapSectionFiles(false);
        ~Restore() { MapSectionFiles(before); }
    } restore;
    fs::path dir = MakeTempDir();
    const fs::path path = dir / "M.BAS";
    const long page = ::sysconf(_SC_PAGESIZE);
    std::vector<std::string> texts{"", "a", "\xEF\xBB\xBFx\r\n\r\ny\tz\n", std::string("ab\r\ncd\0e\r\n", 10),
                                   "ab\r\n" + std::string(kMaxSectionLineLength + 1, 'c') + "\r\n"};
    for (long size : {page - 1, page, page + 1, 2 * page, 2 * page + 15})
        for (const std::string end : {"", "\r", "\n", "\r\n"}) {
            std::string text;
            for (int i = 0; long(text.size()) < size; ++i) text += "line " + std::to_string(i) + end;
            text.resize(std::size_t(size));
            texts.push_back(text);
        }
    for (const std::string& text : texts)
        for (bool views : {true, false}) {
            WriteFileBytes(path, text);
            const std::string shown = ::testing::PrintToString(text.substr(0, 40)) + " " +
                                      std::to_string(text.size()) + (views ? " views" : " rest");
            auto read = [&](bool map, SectionText& into, BadLine& bad, int32_t& err) {
                MapSectionFiles(map);
                return ReadSectionText(path.string(), into, &err, &bad, views);
            };
            SectionText copied, mapped;
            BadLine bad_copied, bad_mapped;
            int32_t err_copied = -1, err_mapped = -1;
            const bool ok_copied = read(false, copied, bad_copied, err_copied);
            const bool ok_mapped = read(true, mapped, bad_mapped, err_mapped);
            EXPECT_EQ(ok_mapped, ok_copied) << shown;
            EXPECT_EQ(err_mapped, err_copied) << shown;
            EXPECT_EQ(bad_mapped.number, bad_copied.number) << shown;
            EXPECT_EQ(bad_mapped.text, bad_copied.text) << shown;
            if (!ok_copied) continue;
            const std::string_view body =
                std::string_view(text).substr(text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0);
            const std::vector<std::string> plain = PlainLines(body);
            const std::vector<std::string> got =
                views ? std::vector<std::string>(mapped.lines.begin(), mapped.lines.end())
                      : LinesOneByOne(mapped.rest);
            EXPECT_EQ(got, plain) << shown;
            EXPECT_EQ(mapped.lineCount, int32_t(plain.size())) << shown;
            EXPECT_EQ(Mapped(path), !text.empty()) << shown;
            mapped = SectionText();
            EXPECT_FALSE(Mapped(path)) << shown;
        }
    // A file that is not there, and a folder, are refused as when copied.
    for (const fs::path& other : {dir / "NONE.BAS", dir}) {
        SectionText text;
        int32_t err = 0;
        MapSectionFiles(true);
        EXPECT_FALSE(ReadSectionText(other.string(), text, &err, nullptr, false));
        int32_t copied = 0;
        MapSectionFiles(false);
        EXPECT_FALSE(ReadSectionText(other.string(), text, &copied, nullptr, false));
        EXPECT_EQ(err, copied) << other;
    }
}

TEST(SectionIo, ReadingAMissingFileGivesFileNotFound) {
    fs::path dir = MakeTempDir();
    std::vector<std::string> lines{"old"};
    int32_t err = 0;
    EXPECT_FALSE(ReadSectionLines((dir / "NONE.XY").string(), lines, &err));
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(err, 53);
    WriteFileBytes(dir / "A.XY", "x\r\ny");
    EXPECT_TRUE(ReadSectionLines((dir / "A.XY").string(), lines, &err));
    EXPECT_EQ(lines, (std::vector<std::string>{"x", "y"}));
}

TEST(SectionIo, AZeroByteAnywhereRefusesTheFile) {
    fs::path dir = MakeTempDir();
    const std::string line(40, 'x');
    for (const std::size_t at : {std::size_t(0), std::size_t(7), std::size_t(15), std::size_t(16),
                                 std::size_t(39), std::size_t(41), std::size_t(83)}) {
        std::string text = line + "\r\n" + line + "\r\n";
        text.insert(at, 1, '\0');
        WriteFileBytes(dir / "Z.PAT", text);
        std::vector<std::string> lines{"old"};
        int32_t err = 0;
        EXPECT_FALSE(ReadSectionLines((dir / "Z.PAT").string(), lines, &err)) << at;
        EXPECT_EQ(err, kErrBadFileMode) << at;
        EXPECT_TRUE(lines.empty()) << at;
    }
    // A zero byte outweighs an overlong line, whichever comes first.
    WriteFileBytes(dir / "Z.PAT", std::string(kMaxSectionLineLength + 1, 'x') + std::string("\n\0", 2));
    std::vector<std::string> lines;
    int32_t err = 0;
    EXPECT_FALSE(ReadSectionLines((dir / "Z.PAT").string(), lines, &err));
    EXPECT_EQ(err, kErrBadFileMode);
}

TEST(SectionIo, LineErrorMessageNamesLineFileAndText) {
    ScopedRecordingUi ui;
    AppObject().Name = "Pelmo";
    ui.mousePointer = vbHourglass;
    ReportLineError(12, 1666, "TOWN.XY", "N1");
    ReportLineError(3, 1083, 1770, "TOWN.CON", "bad");
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[0].prompt, "Error in line 12 of coordinates file TOWN.XY:\r\nN1");
    EXPECT_EQ(ui.messages[0].style, vbExclamation);
    EXPECT_EQ(ui.messages[0].title, "Pelmo");
    EXPECT_EQ(ui.messages[1].prompt, "Error in line 3 of polylines file TOWN.CON:\r\nbad");
    EXPECT_EQ(ui.mousePointer, vbDefault);
}

TEST(SectionIo, ErrorMessageTextsByNumber) {
    ScopedRecordingUi ui;
    AppObject().Name = "Pelmo";
    ShowErrorMessage(53, vbExclamation, "TOWN.BAS");
    ShowErrorMessage(75, vbExclamation, "TOWN.BAS");
    ShowErrorMessage(76, vbExclamation, "/x/y");
    ShowErrorMessage(76, vbExclamation, "");
    ShowErrorMessage(13, vbExclamation, "TOWN.BAS");
    ShowErrorMessage(13, vbExclamation, "TOWN.BAS", "Type mismatch: P.x");
    ASSERT_EQ(ui.messages.size(), 6u);
    EXPECT_EQ(ui.messages[0].prompt, "File name not found.");
    EXPECT_EQ(ui.messages[0].title, "Pelmo");
    EXPECT_EQ(ui.messages[1].prompt, "Unable to write to file\r\nIt is read-only or opened by someone else.");
    EXPECT_EQ(ui.messages[1].title, "Error saving File: TOWN.BAS");
    EXPECT_TRUE(ui.messages[2].prompt.starts_with(
        "Pelmo cannot access the file:  '/x/y'. There are several possible reasons:\r\n- The file"));
    EXPECT_NE(ui.messages[2].prompt.find("\r\nTry saving the file with a different name."),
              std::string::npos);
    EXPECT_TRUE(ui.messages[3].prompt.starts_with(
        "Pelmo cannot access the file. There are several possible reasons:\r\n- The file"));
    EXPECT_EQ(ui.messages[4].prompt, "Type mismatch");
    EXPECT_EQ(ui.messages[5].prompt, "Type mismatch: P.x");
    EXPECT_EQ(ui.beepCount, 6);
}

TEST(SectionIo, ErrorMessageGivesTheButtonPressed) {
    ScopedRecordingUi ui;
    ui.msgBoxAnswers = {vbRetry, vbCancel};
    EXPECT_EQ(ShowErrorMessage(71, vbRetryCancel + vbExclamation, ""), vbRetry);
    EXPECT_EQ(ShowErrorMessage(71, vbRetryCancel + vbExclamation, ""), vbCancel);
    EXPECT_EQ(ui.messages[0].prompt, "Is there a disk in the drive?");
}

TEST(SectionIo, ErrnoMapsToRunTimeErrors) {
    EXPECT_EQ(ErrorNumberFromErrno(ENOENT), 53);
    EXPECT_EQ(ErrorNumberFromErrno(EACCES), 70);
    EXPECT_EQ(ErrorNumberFromErrno(EROFS), 70);
    EXPECT_EQ(ErrorNumberFromErrno(ENOTDIR), 76);
    EXPECT_EQ(ErrorNumberFromErrno(EBUSY), 75);
}

TEST(SectionIo, SaveKeepsOneBackupAndFindsNamesWithoutCase) {
    ScopedRecordingUi ui;
    fs::path dir = MakeTempDir();
    WriteFileBytes(dir / "town.pat", "first\r\n");
    // The backup an earlier save made.
    WriteFileBytes(dir / "pat.bak", "older\r\n");
    NoteOwnFile((dir / "pat.bak").string());
    ASSERT_TRUE(SaveSectionFile(dir.string(), "~TMP.PAT", "TOWN.PAT", "PAT.BAK", "second\r\n"));
    EXPECT_EQ(ReadFileBytes(dir / "town.pat"), "second\r\n");  // keeps the case on disk
    EXPECT_EQ(ReadFileBytes(dir / "pat.bak"), "first\r\n");
    EXPECT_FALSE(fs::exists(dir / "TOWN.PAT"));
    EXPECT_FALSE(fs::exists(dir / "~TMP.PAT"));
    EXPECT_FALSE(fs::exists(dir / "PAT.BAK"));
    // A new file: no backup yet.
    ASSERT_TRUE(SaveSectionFile(dir.string(), "~TMP.XY", "NEW.XY", "XY.BAK", "a\r\n"));
    EXPECT_EQ(ReadFileBytes(dir / "NEW.XY"), "a\r\n");
    EXPECT_FALSE(fs::exists(dir / "XY.BAK"));
    EXPECT_TRUE(ui.messages.empty());
    // The backup written over by the user is theirs: kept under a free name, and a file of the
    // user's under the temporary name stays as it is.
    WriteFileBytes(dir / "pat.bak", "my notes\r\n");
    WriteFileBytes(dir / "~TMP.PAT", "mine too\r\n");
    ASSERT_TRUE(SaveSectionFile(dir.string(), "~TMP.PAT", "TOWN.PAT", "PAT.BAK", "third\r\n"));
    EXPECT_EQ(ReadFileBytes(dir / "town.pat"), "third\r\n");
    EXPECT_EQ(ReadFileBytes(dir / "PAT.BAK"), "second\r\n");
    EXPECT_EQ(ReadFileBytes(dir / "pat (1).bak"), "my notes\r\n");
    EXPECT_EQ(ReadFileBytes(dir / "~TMP.PAT"), "mine too\r\n");
    // Besides the record of the program's own files.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 6);
    EXPECT_TRUE(fs::exists(dir / kOwnFilesRecord));
}

TEST(SectionIo, FailedSaveLeavesThePreviousFile) {
    ScopedRecordingUi ui;
    AppObject().Name = "Pelmo";
    // A missing folder.
    fs::path dir = MakeTempDir();
    EXPECT_FALSE(SaveSectionFile((dir / "gone").string(), "~TMP.BAS", "A.BAS", "BAS.BAK", "x"));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].prompt,
              "A.BAS could not be written: its folder does not exist.\r\n"
              "It is not replaced; nothing was saved.");
    // A previous file that cannot be replaced because the temporary name is taken by a folder.
    WriteFileBytes(dir / "A.BAS", "keep\r\n");
    fs::create_directory(dir / "~TMP.BAS");
    EXPECT_FALSE(SaveSectionFile(dir.string(), "~TMP.BAS", "A.BAS", "BAS.BAK", "new\r\n"));
    EXPECT_EQ(ReadFileBytes(dir / "A.BAS"), "keep\r\n");
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[1].prompt,
              "~TMP.BAS is not a regular file (it is a folder, a device or a pipe).\r\n"
              "It is not replaced; nothing was saved.");
    EXPECT_FALSE(fs::exists(dir / "BAS.BAK"));
    EXPECT_TRUE(fs::is_directory(dir / "~TMP.BAS"));  // the folder in the way is not removed
    // A backup name taken by a non-empty folder: the folder goes to a free name as it is, and
    // the save is made.
    fs::remove(dir / "~TMP.BAS");
    fs::create_directories(dir / "BAS.BAK" / "x");
    EXPECT_TRUE(SaveSectionFile(dir.string(), "~TMP.BAS", "A.BAS", "BAS.BAK", "new\r\n"));
    EXPECT_EQ(ReadFileBytes(dir / "A.BAS"), "new\r\n");
    EXPECT_EQ(ReadFileBytes(dir / "BAS.BAK"), "keep\r\n");
    EXPECT_TRUE(fs::is_directory(dir / "BAS (1).BAK" / "x"));
    EXPECT_FALSE(fs::exists(dir / "~TMP.BAS"));
    // Names with a folder part are refused.
    EXPECT_FALSE(SaveSectionFile(dir.string(), "~TMP.BAS", "../A.BAS", "BAS.BAK", "new\r\n"));
    EXPECT_EQ(ui.messages.size(), 3u);
}

TEST(SectionIo, ALinkThatLeadsNowhereIsNamedWithWhereItLeads) {
    ScopedRecordingUi ui;
    AppObject().Name = "Pelmo";
    const fs::path dir = MakeTempDir("dangling");
    fs::create_symlink("/no/such/folder/A.CON", dir / "A.CON");
    // Unasked, a link out of the folder is not written through.
    EXPECT_FALSE(SaveSectionFile(dir.string(), "~TMP.CON", "A.CON", "CON.BAK", "new\r\n"));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].prompt,
              "A.CON leads outside the project folder through a symbolic link, to /no/such/folder/A.CON: "
              "nothing was written there.\r\n"
              "It is not replaced; nothing was saved.");
    ui.messages.clear();
    // Let through, it is named with where it leads, which is not there.
    SectionFileWrite write{dir.string(), "~TMP.CON", "A.CON", "CON.BAK", "new\r\n"};
    write.throughLink = true;
    EXPECT_FALSE(SaveSectionFiles({write}));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].prompt,
              "A.CON (a symbolic link to /no/such/folder/A.CON) could not be written: its folder does not "
              "exist.\r\n"
              "It is not replaced; nothing was saved.");
    EXPECT_TRUE(fs::is_symlink(dir / "A.CON"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    // Reading it says where it leads.
    EXPECT_EQ(ReadFailureText((dir / "A.CON").string(), kErrFileNotFound),
              "a symbolic link to /no/such/folder/A.CON, which is not there");
}

// A file with other names (hard links) is replaced by a file of its own, its permission bits
// kept: the other names keep what it held, as does the backup. So is a file the run writes for
// itself (written in place otherwise).
TEST(SectionIo, AFileWithOtherNamesGetsAFileOfItsOwnAndTheOtherNamesKeepTheirs) {
    ScopedRecordingUi ui;
    const fs::path dir = MakeTempDir("linked");
    WriteFileBytes(dir / "A.BAS", "old\r\n");
    fs::permissions(dir / "A.BAS", fs::perms(0640));
    fs::create_hard_link(dir / "A.BAS", dir / "other.BAS");
    ASSERT_TRUE(SaveSectionFile(dir.string(), "~TMP.BAS", "A.BAS", "BAS.BAK", "new and longer\r\n"));
    EXPECT_EQ(ReadFileBytes(dir / "A.BAS"), "new and longer\r\n");
    EXPECT_EQ(ReadFileBytes(dir / "other.BAS"), "old\r\n");
    EXPECT_FALSE(fs::equivalent(dir / "A.BAS", dir / "other.BAS"));
    EXPECT_EQ(fs::hard_link_count(dir / "A.BAS"), 1u);
    EXPECT_EQ(fs::status(dir / "A.BAS").permissions(), fs::perms(0640));
    EXPECT_EQ(ReadFileBytes(dir / "BAS.BAK"), "old\r\n");
    // The backup, a second name of the other's file now, goes at the next save; the other
    // name stays as it was.
    ASSERT_TRUE(SaveSectionFile(dir.string(), "~TMP.BAS", "A.BAS", "BAS.BAK", "x\r\n"));
    EXPECT_EQ(ReadFileBytes(dir / "other.BAS"), "old\r\n");
    EXPECT_EQ(ReadFileBytes(dir / "BAS.BAK"), "new and longer\r\n");
    // The run's own file, written straight.
    WriteFileBytes(dir / "RUN.INI", "old\r\n");
    fs::create_hard_link(dir / "RUN.INI", dir / "other.INI");
    ASSERT_TRUE(WriteSectionFileDirect(dir.string(), "RUN.INI", "RUN.INI", "new\r\n"));
    EXPECT_EQ(ReadFileBytes(dir / "RUN.INI"), "new\r\n");
    EXPECT_EQ(ReadFileBytes(dir / "other.INI"), "old\r\n");
    EXPECT_TRUE(ui.messages.empty()) << ui.AllPrompts();
    // Nothing of the save stays behind.
    for (const fs::directory_entry& e : fs::directory_iterator(dir))
        EXPECT_NE(e.path().filename().string().substr(0, 1), "~") << e.path();
}

TEST(SectionIo, ReadOnlyFolderReportsPermissionDenied) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes everywhere";
    ScopedRecordingUi ui;
    fs::path dir = MakeTempDir();
    WriteFileBytes(dir / "A.BAS", "keep\r\n");
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(SaveSectionFile(dir.string(), "~TMP.BAS", "A.BAS", "BAS.BAK", "new\r\n"));
    fs::permissions(dir, fs::perms::owner_all);
    EXPECT_EQ(ReadFileBytes(dir / "A.BAS"), "keep\r\n");
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].prompt,
              "A.BAS could not be written: there is no permission to write there.\r\n"
              "It is not replaced; nothing was saved.");
}

TEST(SectionIo, SavingSeveralFilesPutsNoneInPlaceUnlessAllCanBe) {
    ScopedRecordingUi ui;
    AppObject().Name = "Pelmo";
    const fs::path dir = MakeTempDir("batch");
    WriteFileBytes(dir / "A.BAS", "old bas\r\n");
    WriteFileBytes(dir / "BAS.BAK", "older bas\r\n");
    // The second file's backup cannot be set aside (the name of the file is so long that the
    // name its backup is kept under meanwhile is too long): the first file, already in place,
    // is put back with its backup.
    const std::string longName = std::string(245, 'K') + ".XY";
    WriteFileBytes(dir / longName, "old xy\r\n");
    WriteFileBytes(dir / "XY.BAK", "kept\r\n");
    // Backups earlier saves made.
    for (const char* backup : {"BAS.BAK", "XY.BAK"}) NoteOwnFile((dir / backup).string());
    const std::vector<SectionFileWrite> writes = {
        {dir.string(), "~TMP.BAS", "A.BAS", "BAS.BAK", "new bas\r\n"},
        {dir.string(), "~TMP.XY", longName, "XY.BAK", "new xy\r\n"},
    };
    EXPECT_FALSE(SaveSectionFiles(writes));
    EXPECT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ReadFileBytes(dir / "A.BAS"), "old bas\r\n");
    EXPECT_EQ(ReadFileBytes(dir / "BAS.BAK"), "older bas\r\n");
    EXPECT_EQ(ReadFileBytes(dir / longName), "old xy\r\n");
    EXPECT_EQ(ReadFileBytes(dir / "XY.BAK"), "kept\r\n");
    // Besides the record of the program's own files.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 5);

    // A folder in place of the second file: nothing is written at all.
    fs::remove(dir / longName);
    fs::remove(dir / "XY.BAK");
    fs::create_directory(dir / "A.XY");
    ui.messages.clear();
    EXPECT_FALSE(SaveSectionFiles({writes[0], {dir.string(), "~TMP.XY", "A.XY", "XY.BAK", "new xy\r\n"}}));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].prompt.rfind("A.XY is not a regular file", 0), 0u) << ui.messages[0].prompt;
    EXPECT_EQ(ReadFileBytes(dir / "A.BAS"), "old bas\r\n");
    EXPECT_FALSE(fs::exists(dir / "~TMP.BAS"));
    EXPECT_TRUE(fs::is_directory(dir / "A.XY"));
}

TEST(SectionIo, SaveKeepsModeLinksAndTheBackupsOfOtherFiles) {
    ScopedRecordingUi ui;
    const fs::path dir = MakeTempDir("keep");
    // A new file leaves an existing backup alone: it belongs to another file.
    WriteFileBytes(dir / "PAT.BAK", "another file's backup\r\n");
    ASSERT_TRUE(SaveSectionFile(dir.string(), "~TMP.PAT", "NEW.PAT", "PAT.BAK", "n\r\n"));
    EXPECT_EQ(ReadFileBytes(dir / "PAT.BAK"), "another file's backup\r\n");
    // The replaced file's mode goes to the new one.
    fs::permissions(dir / "NEW.PAT", fs::perms(0664));
    ASSERT_TRUE(SaveSectionFile(dir.string(), "~TMP.PAT", "NEW.PAT", "PAT.BAK", "m\r\n"));
    EXPECT_EQ(fs::status(dir / "NEW.PAT").permissions(), fs::perms(0664));
    EXPECT_EQ(ReadFileBytes(dir / "PAT.BAK"), "n\r\n");
    // A backup kept as it is: the previous file goes without one.
    SectionFileWrite keep{dir.string(), "~TMP.PAT", "NEW.PAT", "PAT.BAK", "k\r\n"};
    keep.keepBackup = true;
    ASSERT_TRUE(SaveSectionFiles({keep}));
    EXPECT_EQ(ReadFileBytes(dir / "NEW.PAT"), "k\r\n");
    EXPECT_EQ(ReadFileBytes(dir / "PAT.BAK"), "n\r\n");
    // A link to a file not there yet makes that file; the link stays.
    fs::create_directory(dir / "shared");
    fs::create_symlink("shared/LIB.PHF", dir / "LIB.PHF");
    ASSERT_TRUE(SaveSectionFile(dir.string(), "~TMP.PHF", "LIB.PHF", "PHF.BAK", "lib\r\n"));
    EXPECT_TRUE(fs::is_symlink(dir / "LIB.PHF"));
    EXPECT_EQ(ReadFileBytes(dir / "shared" / "LIB.PHF"), "lib\r\n");
    EXPECT_FALSE(fs::exists(dir / "PHF.BAK"));
    EXPECT_TRUE(ui.messages.empty());
    // Nothing of the save stays behind.
    for (const fs::directory_entry& e : fs::directory_iterator(dir))
        EXPECT_NE(e.path().filename().string().substr(0, 1), "~") << e.path();
}

TEST(SectionIo, WritersCollectedWithoutWritingAnything) {
    const fs::path dir = MakeTempDir("capture");
    std::vector<SectionFileWrite> writes;
    {
        SectionWriteCapture capture;
        EXPECT_TRUE(SaveSectionFile(dir.string(), "~TMP.BAS", "A.BAS", "BAS.BAK", "a\r\n"));
        writes = capture.writes;
    }
    EXPECT_TRUE(fs::is_empty(dir));
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].fileName, "A.BAS");
    EXPECT_EQ(writes[0].contents, "a\r\n");
    EXPECT_TRUE(SaveSectionFile(dir.string(), "~TMP.BAS", "A.BAS", "BAS.BAK", "a\r\n"));
    EXPECT_EQ(ReadFileBytes(dir / "A.BAS"), "a\r\n");
}
