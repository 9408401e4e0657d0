/*
 * Checks a registry kept as text files, one file per hive, from two sides: through the calls that
 * set, query, list and delete keys and values, and through the raw bytes of the hive file. Some
 * tests write with the calls and inspect the bytes, others plant bytes by hand and read them
 * through the calls, so both directions of the format are covered. The only state the tests share
 * is the hive files on disk, whose folders come from environment variables. The fixture removes
 * those files before each test, so the tests can run in any order, but not at the same time on the
 * same folders.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "platform/folders.h"
#include "platform/registry.h"
#include "support/test_env.h"

using namespace pelmo::registry;
using pelmo::test::ReadFileBytes;
using pelmo::test::WriteFileBytes;

namespace {
// Each test starts from empty hives.
class Registry : public ::testing::Test {
protected:
    // A hive file that does not exist is no error here: remove then just returns false, so the
    // first test passes through as well.
    void SetUp() override {
        for (Hive h : {Hive::CurrentUser, Hive::LocalMachine, Hive::Users})
            std::filesystem::remove(HiveFile(h));
    }
};

// Gives the value names in listing order. A missing key and a key without values both come out as
// an empty list; where the difference matters, a test has to ask Values or KeyExists itself.
std::vector<std::string> Names(Hive hive, const std::string& key) {
    std::vector<std::string> names;
    for (const Value& v : Values(hive, key).value_or(std::vector<Value>{})) names.push_back(v.name);
    return names;
}
}  // namespace

TEST_F(Registry, HiveFilesLieInTheUserAndMachineFolders) {
    EXPECT_EQ(HiveFile(Hive::CurrentUser), pelmo::UserSettingsDir() + "/registry.ini");
    // The variable must be set before the tests run, since a std::string cannot be built from the
    // null pointer getenv returns for an unset one.
    EXPECT_EQ(HiveFile(Hive::LocalMachine), std::string(std::getenv("PELMO_MACHINE_DIR")) + "/registry.ini");
    EXPECT_EQ(HiveFile(Hive::Users), std::string(std::getenv("PELMO_MACHINE_DIR")) + "/users-registry.ini");
    EXPECT_EQ(pelmo::UserSettingsDir(),
              std::string(std::getenv("XDG_CONFIG_HOME")) + "/Dovu Tervaline/Pelmo/1.0");
}

TEST_F(Registry, ValuesKeepTheirOrderAndAreReplacedInPlace) {
    const std::string key = "Software\\Co\\App\\1.0\\Recent File List";
    // Set out of alphabetical order on purpose, so a store that sorted its names would fail the
    // comparison below. Each name serves as its own data.
    for (const char* name : {"File1", "File3", "File2"})
        ASSERT_TRUE(SetString(Hive::CurrentUser, key, name, name));
    ASSERT_TRUE(SetString(Hive::CurrentUser, key, "FILE3", "again"));  // names are case-blind
    EXPECT_EQ(Names(Hive::CurrentUser, key), (std::vector<std::string>{"File1", "File3", "File2"}));
    // The length 6 counts the terminating zero that SetString stores with the text; without it the
    // literal would be cut at that zero.
    EXPECT_EQ(QueryValue(Hive::CurrentUser, key, "file3")->data, std::string("again\0", 6));
    // Every level above the key exists.
    EXPECT_TRUE(KeyExists(Hive::CurrentUser, "software\\co"));
    // A backslash at the end of the path does not change which key is meant.
    EXPECT_TRUE(KeyExists(Hive::CurrentUser, "Software\\Co\\App\\1.0\\"));
    EXPECT_FALSE(KeyExists(Hive::LocalMachine, key));  // hives are apart

    ASSERT_TRUE(DeleteValue(Hive::CurrentUser, key, "File3"));
    EXPECT_FALSE(DeleteValue(Hive::CurrentUser, key, "File3"));
    // A deleted name has lost its place: File3 stood second before and now comes last.
    ASSERT_TRUE(SetString(Hive::CurrentUser, key, "File3", "x"));
    EXPECT_EQ(Names(Hive::CurrentUser, key), (std::vector<std::string>{"File1", "File2", "File3"}));
}

TEST_F(Registry, KeysWithSubKeysAreNotDeleted) {
    ASSERT_TRUE(CreateKey(Hive::CurrentUser, "A\\B\\C"));
    // Refused while C still lies under B. The same call succeeds further down, once C has been
    // deleted, so keys have to be removed from the deepest level up.
    EXPECT_FALSE(DeleteSubKey(Hive::CurrentUser, "A", "B"));
    EXPECT_FALSE(DeleteSubKey(Hive::CurrentUser, "A", "Missing"));
    EXPECT_FALSE(DeleteSubKey(Hive::CurrentUser, "Nope", "B"));
    EXPECT_TRUE(DeleteSubKey(Hive::CurrentUser, "a\\b", "c"));
    EXPECT_TRUE(DeleteSubKey(Hive::CurrentUser, "A", "B"));
    EXPECT_FALSE(KeyExists(Hive::CurrentUser, "A\\B"));
    EXPECT_TRUE(KeyExists(Hive::CurrentUser, "A"));
    // No list at all for a missing key, as opposed to an empty list for a key that holds no
    // values.
    EXPECT_FALSE(Values(Hive::CurrentUser, "A\\B").has_value());
}

TEST_F(Registry, AnyNameAndDataSurviveTheFile) {
    // Holds what the file layout itself uses (line end, quotes, backslash, equals sign, brackets)
    // and bytes above 0x7F, and serves as both name and data.
    const std::string odd("line\r\nnext \"q\" \\ = [x] \xE9\x80\x01", 25);
    ASSERT_TRUE(SetString(Hive::LocalMachine, "K", odd, odd));
    ASSERT_TRUE(SetString(Hive::LocalMachine, "K", "", "unnamed"));
    ASSERT_TRUE(
        SetValue(Hive::LocalMachine, "K", Value{"Count", kRegDword, std::string("\x03\x00\x00\x01", 4)}));
    ASSERT_TRUE(SetValue(Hive::LocalMachine, "K", Value{"Raw", kRegBinary, std::string("\x00\xFF", 2)}));
    // SetValue stores the data as given and adds no terminating zero, unlike SetString, so this
    // string value must come back with no bytes at all.
    ASSERT_TRUE(SetValue(Hive::LocalMachine, "K", Value{"NoData", kRegSz, ""}));
    auto values = Values(Hive::LocalMachine, "K");
    ASSERT_TRUE(values.has_value());
    ASSERT_EQ(values->size(), 5u);
    EXPECT_EQ((*values)[0].name, odd);
    EXPECT_EQ((*values)[0].data, odd + '\0');
    EXPECT_EQ((*values)[1].name, "");
    EXPECT_EQ((*values)[2].type, uint32_t(kRegDword));
    EXPECT_EQ((*values)[2].data, std::string("\x03\x00\x00\x01", 4));
    EXPECT_EQ((*values)[3].data, std::string("\x00\xFF", 2));
    EXPECT_EQ((*values)[4].type, uint32_t(kRegSz));
    EXPECT_EQ((*values)[4].data, "");
    std::string file = ReadFileBytes(HiveFile(Hive::LocalMachine));
    EXPECT_NE(file.find("@=sz:\"unnamed\"\n"), std::string::npos);
    // The four data bytes are the number with its lowest byte first: 03 00 00 01 is written as
    // 01000003.
    EXPECT_NE(file.find("\"Count\"=dword:01000003\n"), std::string::npos);
    // Key names the layout cannot hold are refused.
    EXPECT_FALSE(SetString(Hive::LocalMachine, "K]\nx", "a", "b"));
}

TEST_F(Registry, DamagedLinesArePassedOver) {
    // The hive is planted directly instead of being made by a SetString, so its folder has to be
    // made first.
    std::filesystem::create_directories(std::filesystem::path(HiveFile(Hive::Users)).parent_path());
    WriteFileBytes(
        HiveFile(Hive::Users),
        "[.DEFAULT\\K]\r\n\"a\"=sz:\"1\"\r\n\"b\"=sz:\"unterminated\r\ngarbage\r\n\"c\"=dword:zz\r\n"
        "\"d\"=hex(3):0\r\n[broken\r\n\"e\"=sz:\"5\"\r\n");
    // Only "a" is whole. "b" lacks its closing quote, zz is no hex number, a single 0 is no full
    // byte, and "e" after the broken header is not counted to K either.
    EXPECT_EQ(Names(Hive::Users, ".default\\k"), std::vector<std::string>{"a"});
    EXPECT_EQ(QueryValue(Hive::Users, ".DEFAULT\\K", "A")->data, std::string("1\0", 2));
}

// A hive of many keys, and a key of many values: a query finds its key through an index
// instead of searching the hive from the top for every key it reads (19 ms a query at 3,000
// keys when each did; this hive took 4 s then). The bound is generous, for a loaded machine
// and the sanitizer build; the measure is the best of a few, on hives not seen before.
TEST_F(Registry, AQueryOnALargeHiveTakesTimeInProportionToTheFile) {
    using Clock = std::chrono::steady_clock;
    std::filesystem::create_directories(std::filesystem::path(HiveFile(Hive::CurrentUser)).parent_path());
    double fastest = 1e9;
    for (int run = 0; run < 3; ++run) {
        std::string hive = "; Pelmo registry hive\n";
        // Counting from 100000 gives every key six digits, so KEY112000 is entry 12000. Adding the
        // run to the data makes each run's hive differ: that entry holds 12000, 12001, then 12002,
        // and an answer left from an earlier run would fail.
        for (int i = 0; i < 24000; ++i)
            hive += "\n[Software\\Co\\Key" + std::to_string(100000 + i) + "]\n\"Name\"=sz:\"" +
                    std::to_string(i + run) + "\"\n";
        hive += "\n[Software\\Co\\Wide]\n";
        for (int i = 0; i < 16000; ++i)
            hive += "\"V" + std::to_string(i) + "\"=dword:0000000" + std::to_string(i % 10) + "\n";
        WriteFileBytes(HiveFile(Hive::CurrentUser), hive);
        // Started after the file is written, so only the two queries are timed.
        const auto start = Clock::now();
        auto value = QueryValue(Hive::CurrentUser, "software\\co\\KEY112000", "name");
        auto wide = Values(Hive::CurrentUser, "Software\\Co\\Wide");
        fastest = std::min(fastest, std::chrono::duration<double>(Clock::now() - start).count());
        EXPECT_EQ(value.value_or(Value{}).data, std::to_string(12000 + run) + '\0');
        EXPECT_EQ(wide.value_or(std::vector<Value>{}).size(), 16000u);
    }
    EXPECT_LT(fastest, 1.5 * pelmo::test::kBuildSlowdown);
}

// Changes are seen at once: one's own and another program's (same size, same moment).
TEST_F(Registry, ChangesAreSeenAtOnce) {
    ASSERT_TRUE(SetString(Hive::CurrentUser, "Software\\Co\\Key7", "Name", "7"));
    ASSERT_TRUE(SetString(Hive::CurrentUser, "Software\\Co\\Key8", "Name", "8"));
    EXPECT_EQ(QueryValue(Hive::CurrentUser, "Software\\Co\\Key7", "Name")->data, std::string("7\0", 2));
    ASSERT_TRUE(SetString(Hive::CurrentUser, "Software\\Co\\Key7", "Name", "seven"));
    EXPECT_EQ(QueryValue(Hive::CurrentUser, "Software\\Co\\Key7", "Name")->data, std::string("seven\0", 6));
    std::string edited = ReadFileBytes(HiveFile(Hive::CurrentUser));
    // Both texts are 13 characters long, which keeps the file size the same. Key7 already holds
    // "seven", and the search text occurs only under Key8.
    edited.replace(edited.find("\"Name\"=sz:\"8\""), 13, "\"Name\"=sz:\"9\"");
    WriteFileBytes(HiveFile(Hive::CurrentUser), edited);
    EXPECT_EQ(QueryValue(Hive::CurrentUser, "Software\\Co\\Key8", "Name")->data, std::string("9\0", 2));
    ASSERT_TRUE(DeleteSubKey(Hive::CurrentUser, "Software\\Co", "Key8"));
    EXPECT_FALSE(KeyExists(Hive::CurrentUser, "Software\\Co\\Key8"));
    EXPECT_TRUE(KeyExists(Hive::CurrentUser, "Software\\Co\\Key7"));
}

// A hive written by hand keeps every line it holds that is no value or key of the hive (its
// comments, blank lines, lines it cannot read), its order and its line ends through every
// change: a value changed where it stands, a new one after its key's last, a value or key
// removed with its own lines only, a new key at the end.
TEST_F(Registry, AWriteKeepsTheLinesAndOrderOfAHandWrittenHive) {
    const std::string file = HiveFile(Hive::CurrentUser);
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    WriteFileBytes(file,
                   "; my settings, kept by hand\r\n"
                   "\r\n"
                   "[Software\\Co\\AddIns]\r\n"
                   "; the reliability add-in, switched on for the course\r\n"
                   "\"Zud\"=sz:\"P10Addin|Supply|1\"\r\n"
                   "\"Old\"=sz:\"first\"\r\n"
                   "garbage the reader passes over\r\n"
                   "\"Old\"=sz:\"second\"\r\n"
                   "; before the next key\r\n"
                   "\r\n"
                   "[Software\\Co\\Gone]\r\n"
                   "; a note of the key removed\r\n"
                   "\"x\"=dword:00000001\r\n"
                   "[Software\\Co\\Last]\r\n"
                   "@=sz:\"unnamed\"");
    ASSERT_TRUE(SetString(Hive::CurrentUser, "Software\\Co\\AddIns", "zud", "P10Addin|Supply|0"));
    ASSERT_TRUE(SetString(Hive::CurrentUser, "Software\\Co\\AddIns", "New", "added"));
    // "Old" stands on two lines. Writing what the later one holds must leave "first" on the
    // earlier one, so a write landing on the wrong line of the pair shows in the comparison.
    ASSERT_TRUE(SetString(Hive::CurrentUser, "Software\\Co\\AddIns", "Old", "second"));
    // Takes the header and the value line of Gone, but its note stays and ends up above the header
    // of Last.
    ASSERT_TRUE(DeleteSubKey(Hive::CurrentUser, "Software\\Co", "Gone"));
    // The planted file ends without a line end, so the last line must be given one before the
    // blank line and the new header can follow.
    ASSERT_TRUE(SetString(Hive::CurrentUser, "Software\\Other", "k", "v"));
    ASSERT_TRUE(SetString(Hive::CurrentUser, "Software\\Co\\Last", "", "again"));
    EXPECT_EQ(ReadFileBytes(file),
              "; my settings, kept by hand\r\n"
              "\r\n"
              "[Software\\Co\\AddIns]\r\n"
              "; the reliability add-in, switched on for the course\r\n"
              "\"Zud\"=sz:\"P10Addin|Supply|0\"\r\n"
              "\"Old\"=sz:\"first\"\r\n"
              "garbage the reader passes over\r\n"
              "\"Old\"=sz:\"second\"\r\n"
              "\"New\"=sz:\"added\"\r\n"
              "; before the next key\r\n"
              "\r\n"
              "; a note of the key removed\r\n"
              "[Software\\Co\\Last]\r\n"
              "@=sz:\"again\"\r\n"
              "\r\n"
              "[Software\\Other]\r\n"
              "\"k\"=sz:\"v\"\r\n");
    // The doubled "Old" is listed once, at its first place.
    EXPECT_EQ(Names(Hive::CurrentUser, "Software\\Co\\AddIns"),
              (std::vector<std::string>{"Zud", "Old", "New"}));
    // Both lines of the doubled name have to go; if one stayed, the value would come back with
    // that line's data.
    ASSERT_TRUE(DeleteValue(Hive::CurrentUser, "Software\\Co\\AddIns", "Old"));
    const std::string after = ReadFileBytes(file);
    EXPECT_EQ(after.find("\"Old\""), std::string::npos) << after;
    EXPECT_NE(after.find("garbage the reader passes over\r\n\"New\""), std::string::npos) << after;
}
