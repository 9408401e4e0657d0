#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>

#include "platform/profile.h"
#include "support/test_env.h"

namespace profile = pelmo::profile;
using pelmo::test::MakeTempDir;
using pelmo::test::ReadFileBytes;
using pelmo::test::WriteFileBytes;

namespace {
// A settings file as other programs and hand edits leave it: odd spacing, comments, a key
// with blanks, a value with commas, an empty value, a quoted value and a repeated section.
const std::string kSample =
    "; settings\r\n"
    "[General]\r\n"
    "Language=3000\r\n"
    "  Show Valve Symbol = 1  \r\n"
    "Window=10,20,300,400\r\n"
    "Empty=\r\n"
    "Quoted=\"  padded  \"\r\n"
    "Path=a=b\r\n"
    "Language=9999\r\n"
    "\r\n"
    "[Map]\r\n"
    "Zoom=2.5\r\n"
    "[general]\r\n"
    "Later=1\r\n";

std::string MakeFile(const std::string& bytes, const std::string& name = "s.cfg") {
    std::string path = (MakeTempDir("ini") / name).string();
    WriteFileBytes(path, bytes);
    return path;
}

std::string ToLf(std::string text) {
    for (std::size_t p; (p = text.find("\r\n")) != std::string::npos;) text.erase(p, 1);
    return text;
}
std::string ToCr(std::string text) {
    for (std::size_t p; (p = text.find("\r\n")) != std::string::npos;) text.erase(p + 1, 1);
    return text;
}
}  // namespace

TEST(Profile, ReadsWithWindowsSemanticsUnderEveryLineEnd) {
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"General", "Language", "3000"},        // the first of two equal keys
        {"GENERAL", "language", "3000"},        // case-blind section and key
        {"General", "Show Valve Symbol", "1"},  // key with blanks, trimmed both sides
        {"general", "show valve symbol", "1"},
        {"General", "Window", "10,20,300,400"},  // commas stay
        {"General", "Empty", ""},                // present but empty: not the default
        {"General", "Quoted", "  padded  "},     // one pair of quotes removed
        {"General", "Path", "a=b"},              // value after the first "="
        {"General", "Later", "<def>"},           // the first section of a name only
        {"General", "Missing", "<def>"},
        {"Map", "Zoom", "2.5"},
        {"Absent", "Zoom", "<def>"},
        {"settings", "x", "<def>"},  // a comment is no section
    };
    for (const std::string& bytes : {kSample, ToLf(kSample), ToCr(kSample)}) {
        std::string path = MakeFile(bytes);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.section) + "/" + c.key);
            EXPECT_EQ(profile::GetString(path, c.section, c.key, "<def>"), c.expected);
            EXPECT_EQ(profile::HasKey(path, c.section, c.key), std::string(c.expected) != "<def>");
        }
    }
    EXPECT_EQ(profile::GetString("/nonexistent/x.cfg", "General", "Language", "3000"), "3000");
}

TEST(Profile, LastLineWithoutEndAndByteOrderMark) {
    std::string path = MakeFile("\xEF\xBB\xBF[A]\nk=v");
    EXPECT_EQ(profile::GetString(path, "A", "k", ""), "v");
    ASSERT_TRUE(profile::WriteString(path, "A", "n", "w"));
    EXPECT_EQ(ReadFileBytes(path), "\xEF\xBB\xBF[A]\nk=v\nn=w\n");
}

// A value followed by stray CRs (the file's last line ended by two CRs, an LF-only file with a
// CR before the LF) reads without them, and writing another key leaves every value as it read.
TEST(Profile, ValueEndingInCrReadsTheSameAfterAnotherWrite) {
    for (const char* bytes : {"[A]\nk=v\r\r", "[A]\nk=\"q, v\"\r\r", "[A]\nk=v\r\n"}) {
        SCOPED_TRACE(bytes);
        std::string path = MakeFile(bytes);
        const std::string before = profile::GetString(path, "A", "k", "<def>");
        EXPECT_EQ(before.find('\r'), std::string::npos);
        ASSERT_TRUE(profile::WriteString(path, "A", "n", "w"));
        EXPECT_EQ(profile::GetString(path, "A", "k", "<def>"), before);
        EXPECT_EQ(profile::GetString(path, "A", "n", "<def>"), "w");
    }
}

// A long value (an editor's path deep in a folder tree) is read whole, and a write of what was
// read leaves the file as it was.
TEST(Profile, LongValuesAreReadWholeAndWrittenBackWhole) {
    for (const std::size_t length : {254u, 255u, 300u, 4000u}) {
        std::string path = MakeFile("");
        std::string longValue(length, 'x');
        longValue.back() = 'y';
        ASSERT_TRUE(profile::WriteString(path, "S", "K", longValue));
        const std::string bytes = ReadFileBytes(path);
        const std::string read = profile::GetString(path, "S", "K", "");
        EXPECT_EQ(read, longValue);
        ASSERT_TRUE(profile::WriteString(path, "S", "K", read));
        EXPECT_EQ(ReadFileBytes(path), bytes);
    }
}

TEST(Profile, WriteReplacesInPlaceAndKeepsEveryOtherLine) {
    std::string path = MakeFile(kSample);
    ASSERT_TRUE(profile::WriteString(path, "general", "show valve symbol", "0,5"));
    std::string expected = kSample;
    expected.replace(expected.find("  Show Valve Symbol = 1  "), 25, "Show Valve Symbol=0,5");
    EXPECT_EQ(ReadFileBytes(path), expected);

    // A new key goes to the end of its section, before the blank line that parts sections.
    ASSERT_TRUE(profile::WriteString(path, "GENERAL", "New Key", "v"));
    expected.insert(expected.find("\r\n\r\n[Map]") + 2, "New Key=v\r\n");
    EXPECT_EQ(ReadFileBytes(path), expected);

    // A new section at the end of the file, after a blank line.
    ASSERT_TRUE(profile::WriteString(path, "Printer", "Orientation", "1"));
    expected += "\r\n[Printer]\r\nOrientation=1\r\n";
    EXPECT_EQ(ReadFileBytes(path), expected);
    EXPECT_EQ(profile::GetString(path, "printer", "ORIENTATION", ""), "1");
}

TEST(Profile, WrittenFilesFollowTheFileStyle) {
    std::string dir = MakeTempDir("style").string();
    std::string fresh = dir + "/new.cfg";
    ASSERT_TRUE(profile::WriteString(fresh, "A", "k", "1"));
    ASSERT_TRUE(profile::WriteString(fresh, "B", "k", "2"));
    EXPECT_EQ(ReadFileBytes(fresh), "[A]\r\nk=1\r\n\r\n[B]\r\nk=2\r\n");

    std::string lf = MakeFile("[A]\nk=1\n");
    ASSERT_TRUE(profile::WriteString(lf, "A", "j", "2"));
    ASSERT_TRUE(profile::WriteString(lf, "B", "k", "3"));
    EXPECT_EQ(ReadFileBytes(lf), "[A]\nk=1\nj=2\n\n[B]\nk=3\n");

    std::string cr = MakeFile("[A]\rk=1\r");
    ASSERT_TRUE(profile::WriteString(cr, "A", "j", "2"));
    ASSERT_TRUE(profile::WriteString(cr, "B", "k", "3"));
    EXPECT_EQ(ReadFileBytes(cr), "[A]\rk=1\rj=2\r\r[B]\rk=3\r");

    std::string noEnd = MakeFile("[A]\r\nk=1");
    ASSERT_TRUE(profile::WriteString(noEnd, "A", "j", "2"));
    EXPECT_EQ(ReadFileBytes(noEnd), "[A]\r\nk=1\r\nj=2\r\n");
}

TEST(Profile, RefusesWhatWouldChangeTheFileLayout) {
    std::string path = MakeFile(kSample);
    EXPECT_FALSE(profile::WriteString(path, "General", "Language", "1\r\n[Evil]\r\nx=1"));
    EXPECT_FALSE(profile::WriteString(path, "General", "a=b", "1"));
    EXPECT_FALSE(profile::WriteString(path, "Gen]eral", "k", "1"));
    EXPECT_FALSE(profile::WriteString(path, "General", "", "1"));
    EXPECT_FALSE(profile::WriteString(path, "", "k", "1"));
    EXPECT_EQ(ReadFileBytes(path), kSample);
    // The folder is not made for the file.
    EXPECT_FALSE(profile::WriteString(MakeTempDir("nf").string() + "/no/such/x.cfg", "A", "k", "1"));
}

TEST(Profile, DeleteAndList) {
    std::string path = MakeFile(kSample);
    EXPECT_EQ(profile::Sections(path), (std::vector<std::string>{"General", "Map"}));
    EXPECT_EQ(
        profile::Keys(path, "general"),
        (std::vector<std::string>{"Language", "Show Valve Symbol", "Window", "Empty", "Quoted", "Path"}));

    ASSERT_TRUE(profile::DeleteKey(path, "GENERAL", "window"));
    EXPECT_EQ(profile::GetString(path, "General", "Window", "<def>"), "<def>");
    EXPECT_TRUE(profile::DeleteKey(path, "General", "never there"));

    // Every section of the name goes, with its lines; the rest stays as it was.
    ASSERT_TRUE(profile::DeleteSection(path, "general"));
    EXPECT_EQ(ReadFileBytes(path), "; settings\r\n[Map]\r\nZoom=2.5\r\n");
    EXPECT_TRUE(profile::Keys(path, "General").empty());
    EXPECT_TRUE(profile::Sections("/nonexistent/x.cfg").empty());
}

TEST(Profile, SymbolicLinkAndPermissionsSurviveAWrite) {
    auto dir = MakeTempDir("link");
    std::string real = (dir / "real.cfg").string(), link = (dir / "link.cfg").string();
    WriteFileBytes(real, "[A]\r\nk=1\r\n");
    std::filesystem::permissions(real,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::filesystem::create_symlink(real, link);
    ASSERT_TRUE(profile::WriteString(link, "A", "k", "2"));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadFileBytes(real), "[A]\r\nk=2\r\n");
    EXPECT_EQ(std::filesystem::status(real).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()),
              2);
}

// Many sections and many keys: listing and reading take time in proportion to the file,
// not to the square of what it holds (3,000 sections were listed in 47 ms and 30,000 keys
// in 3.5 s when every name was looked for again from the top; these sizes took 3 to 4 s
// then). The bound is generous, for a loaded machine and the sanitizer build; each measure
// is the best of a few, on files the settings have not seen.
TEST(Profile, ManySectionsAndKeysAreListedAndReadInProportionToTheFile) {
    using Clock = std::chrono::steady_clock;
    int files = 0;
    // The best time of a few of `use` on a fresh file of `count` numbered entries.
    auto best = [&](int count, bool sections, const std::function<void(const std::string&)>& use) {
        std::string text = sections ? "" : "[Big]\r\n";
        for (int i = 0; i < count; ++i)
            text += sections
                        ? "[Section " + std::to_string(100000 + i) + "]\r\nkey=" + std::to_string(i) + "\r\n"
                        : "Key" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
        double fastest = 1e9;
        for (int run = 0; run < 3; ++run) {
            const std::string path = MakeFile(text, "f" + std::to_string(++files) + ".ini");
            const auto start = Clock::now();
            use(path);
            fastest = std::min(fastest, std::chrono::duration<double>(Clock::now() - start).count());
        }
        return fastest;
    };
    const double sections = best(40000, true, [](const std::string& path) {
        const std::vector<std::string> names = profile::Sections(path);
        ASSERT_EQ(names.size(), 40000u);
        EXPECT_EQ(names.back(), "Section 139999");
        EXPECT_EQ(profile::GetString(path, "SECTION 117000", "KEY", ""), "17000");
    });
    EXPECT_LT(sections, 1.5 * pelmo::test::kBuildSlowdown);
    const double keys = best(32000, false, [](const std::string& path) {
        const std::vector<std::string> names = profile::Keys(path, "big");
        ASSERT_EQ(names.size(), 32000u);
        EXPECT_EQ(names.back(), "Key31999");
        EXPECT_EQ(profile::GetString(path, "Big", "key17000", ""), "17000");
    });
    EXPECT_LT(keys, 1.5 * pelmo::test::kBuildSlowdown);
}

// The file as read is kept parsed between calls, but every call reads it: a value written
// here, and one changed by another program (same size, same moment), read back at once.
TEST(Profile, ChangesReadBackAtOnce) {
    std::string text = "[Big]\r\n";
    for (int i = 0; i < 1000; ++i) text += "Key" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
    const std::string path = MakeFile(text);
    EXPECT_EQ(profile::GetString(path, "Big", "Key500", ""), "500");
    ASSERT_TRUE(profile::WriteString(path, "BIG", "KEY500", "changed"));
    EXPECT_EQ(profile::GetString(path, "Big", "Key500", ""), "changed");
    EXPECT_EQ(profile::GetString(path, "Big", "Key501", ""), "501");
    std::string edited = ReadFileBytes(path);
    edited.replace(edited.find("Key600=600"), 10, "Key600=601");
    WriteFileBytes(path, edited);
    EXPECT_EQ(profile::GetString(path, "Big", "Key600", ""), "601");
    EXPECT_EQ(profile::Keys(path, "Big").size(), 1000u);
    ASSERT_TRUE(profile::DeleteKey(path, "Big", "Key0"));
    EXPECT_EQ(profile::Keys(path, "Big").front(), "Key1");
}
