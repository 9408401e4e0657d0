/*
 * Exercises the application's settings, which live under a key path built from company, program
 * name, version and section. A test writes through the settings object and reads back through it,
 * or goes to the registry layer below to check the raw bytes or to plant values that the settings
 * object would not write itself. The hives are files on disk and are shared between tests, so they
 * are deleted before a test starts.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "model/reg_settings.h"
#include "platform/registry.h"
#include "support/test_env.h"

using namespace pelmo;
namespace reg = pelmo::registry;

namespace {
// The settings object is made anew for a test, so names changed in one test do not carry over to
// the next.
class RegSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Removing a file that does not exist is not an error, so the first run needs no special
        // case. Doing this before the test also clears what an aborted run left behind.
        for (reg::Hive h : {reg::Hive::CurrentUser, reg::Hive::LocalMachine, reg::Hive::Users})
            std::filesystem::remove(reg::HiveFile(h));
    }
    CRegSettings settings;
};
}  // namespace

TEST_F(RegSettingsTest, CompanyAndAppNameMakeTheKeyPath) {
    EXPECT_EQ(settings.Company(), "Dovu Tervaline");
    EXPECT_EQ(settings.AppName(), "Pelmo");
    EXPECT_EQ(settings.BuildKeyPath("AddIns"), "Software\\Dovu Tervaline\\Pelmo\\1.0\\AddIns");
    // An empty section gives the program's own key, without a trailing backslash.
    EXPECT_EQ(settings.BuildKeyPath(""), "Software\\Dovu Tervaline\\Pelmo\\1.0");
    settings.Company("  Other Co  ");
    settings.AppName(" App ");
    EXPECT_EQ(settings.Company(), "Other Co");
    EXPECT_EQ(settings.BuildKeyPath("S"), "Software\\Other Co\\App\\1.0\\S");
    // The setters trim their text, and blank text restores the built-in default. The path
    // therefore does not end up with an empty part between two backslashes.
    settings.Company("");
    settings.AppName("   ");
    EXPECT_EQ(settings.Company(), "Dovu Tervaline");
    EXPECT_EQ(settings.AppName(), "Pelmo");
    // The global accessor returns one shared object, so a name changed through it affects other
    // users of the accessor.
    EXPECT_EQ(&RegSettings(), &RegSettings());
}

TEST_F(RegSettingsTest, ReadAndWriteValues) {
    EXPECT_EQ(settings.GetSetting("Recent File List", "File1", "def"), "def");  // missing section
    ASSERT_TRUE(settings.SaveSetting("Recent File List", "File1", "eleven char"));
    auto stored = reg::QueryValue(reg::Hive::CurrentUser, settings.BuildKeyPath("Recent File List"), "File1");
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->data.size(), 12u);  // the text and its terminating NUL
    // Section and value names are matched without regard to case.
    EXPECT_EQ(settings.GetSetting("recent file list", "FILE1", "def"), "eleven char");
    EXPECT_EQ(settings.GetSetting("Recent File List", "File2", "def"), "def");  // missing value

    // "*" is the key's unnamed value.
    ASSERT_TRUE(settings.SaveSetting("S", "*", "unnamed"));
    // The raw value sits under an empty name and carries its terminating NUL: seven letters and
    // one byte make 8.
    EXPECT_EQ(reg::QueryValue(reg::Hive::CurrentUser, settings.BuildKeyPath("S"), "")->data,
              std::string("unnamed\0", 8));
    EXPECT_EQ(settings.GetSetting("S", "*", ""), "unnamed");

    // A value without data gives the default; a number value loses its last byte.
    ASSERT_TRUE(
        reg::SetValue(reg::Hive::CurrentUser, settings.BuildKeyPath("S"), {"Empty", reg::kRegSz, ""}));
    EXPECT_EQ(settings.GetSetting("S", "Empty", "def"), "def");
    ASSERT_TRUE(
        reg::SetValue(reg::Hive::CurrentUser, settings.BuildKeyPath("S"), {"N", reg::kRegBinary, "AB"}));
    // Reading drops the final byte as the terminating NUL without looking at the value's type, so
    // binary data AB comes back as A.
    EXPECT_EQ(settings.GetSetting("S", "N", "def"), "A");
}

TEST_F(RegSettingsTest, HivesAndHiveCodes) {
    ASSERT_TRUE(settings.SaveSetting2(kHiveLocalMachine, "AddIns", "Tool", "1"));
    EXPECT_TRUE(std::filesystem::exists(std::string(std::getenv("PELMO_MACHINE_DIR")) + "/registry.ini"));
    EXPECT_EQ(settings.GetSetting2(kHiveLocalMachine, "AddIns", "Tool", ""), "1");
    // The short forms GetSetting and SaveSetting work on the current user's hive, so a value saved
    // for the machine is not seen through them.
    EXPECT_EQ(settings.GetSetting("AddIns", "Tool", "none"), "none");

    ASSERT_TRUE(settings.SaveSetting2(kHiveUsers, "S", "K", "default user"));
    EXPECT_EQ(settings.GetDefaultUserRegistry("S", "K", ""), "default user");
    // In the Users hive the path gets .DEFAULT in front, which is where GetDefaultUserRegistry
    // looks.
    EXPECT_TRUE(reg::KeyExists(reg::Hive::Users, ".DEFAULT\\" + settings.BuildKeyPath("S")));

    // For codes that name no supported hive, saving returns false, reading gives the default and
    // listing gives an empty array, so callers need no check of their own.
    for (int32_t hive : {0, 3, 4, 6, -1}) {
        EXPECT_FALSE(settings.SaveSetting2(hive, "S", "K", "v"));
        EXPECT_EQ(settings.GetSetting2(hive, "S", "K", "def"), "def");
        EXPECT_TRUE(settings.GetAllSettings(hive, "S").Empty());
    }
}

// The result has one row per string value, with the name in column 0 and the text in column 1,
// both counted from 0. Rows follow the order of writing, not the alphabet, so Zeta comes before
// Alpha.
TEST_F(RegSettingsTest, GetAllSettingsGivesStringsInOrder) {
    const std::string key = settings.BuildKeyPath("AddIns");
    ASSERT_TRUE(settings.SaveSetting2(kHiveLocalMachine, "AddIns", "Zeta", "z"));
    ASSERT_TRUE(reg::SetValue(reg::Hive::LocalMachine, key, {"Count", reg::kRegDword, std::string(4, '\0')}));
    ASSERT_TRUE(settings.SaveSetting2(kHiveLocalMachine, "AddIns", "Alpha", "a,b"));
    VArray2<std::string> all = settings.GetAllSettings(kHiveLocalMachine, "AddIns");
    ASSERT_FALSE(all.Empty());
    EXPECT_EQ(all.LBound(1), 0);
    // Three values are stored, but the number between the two strings is left out without a gap,
    // so the last row is 1.
    EXPECT_EQ(all.UBound(1), 1);
    EXPECT_EQ(all.UBound(2), 1);
    EXPECT_EQ(all(0, 0), "Zeta");
    EXPECT_EQ(all(0, 1), "z");
    EXPECT_EQ(all(1, 0), "Alpha");
    EXPECT_EQ(all(1, 1), "a,b");

    EXPECT_TRUE(settings.GetAllSettings(kHiveLocalMachine, "Missing").Empty());
    ASSERT_TRUE(reg::CreateKey(reg::Hive::LocalMachine, settings.BuildKeyPath("Numbers")));
    ASSERT_TRUE(reg::SetValue(reg::Hive::LocalMachine, settings.BuildKeyPath("Numbers"),
                              {"N", reg::kRegDword, std::string(4, '\0')}));
    // A section that holds nothing but numbers looks the same as a missing one: the array is
    // empty, and its bounds should not be read before Empty() is checked.
    EXPECT_TRUE(settings.GetAllSettings(kHiveLocalMachine, "Numbers").Empty());
}

// A value name deletes that value, and an empty name deletes the whole section. A second attempt
// returns false because there is nothing left to delete.
TEST_F(RegSettingsTest, DeleteValueOrSection) {
    // The recent-projects list: read whole, deleted, written again entry by entry.
    for (const char* name : {"File1", "File2", "File3"})
        ASSERT_TRUE(settings.SaveSetting("Recent File List", name, name));
    ASSERT_TRUE(settings.DeleteSetting("Recent File List", "File2"));
    EXPECT_EQ(settings.GetSetting("Recent File List", "File2", "gone"), "gone");
    EXPECT_EQ(settings.GetSetting("Recent File List", "File3", ""), "File3");
    EXPECT_FALSE(settings.DeleteSetting("Recent File List", "File2"));

    ASSERT_TRUE(settings.DeleteSetting("Recent File List", ""));
    EXPECT_TRUE(settings.GetAllSettings(kHiveCurrentUser, "Recent File List").Empty());
    EXPECT_FALSE(settings.DeleteSetting("Recent File List", ""));
    for (const char* name : {"File2", "File1"})
        ASSERT_TRUE(settings.SaveSetting("Recent File List", name, name));
    VArray2<std::string> all = settings.GetAllSettings(kHiveCurrentUser, "Recent File List");
    ASSERT_EQ(all.UBound(1), 1);
    // After the section was deleted, the order follows the new writes, so File2 now comes first. A
    // list kept this way must be saved in the order it should be read.
    EXPECT_EQ(all(0, 0), "File2");

    // A section with a subkey of its own stays.
    ASSERT_TRUE(settings.SaveSetting("Outer\\Inner", "k", "v"));
    // The deletion is refused as a whole, and the value in the inner section survives.
    EXPECT_FALSE(settings.DeleteSetting("Outer", ""));
    EXPECT_EQ(settings.GetSetting("Outer\\Inner", "k", ""), "v");
}
