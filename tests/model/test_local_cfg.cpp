/*
 * Runs the settings-file functions against real files below the folder that XDG_CONFIG_HOME names,
 * then checks returned values, file bytes and shown messages. The tests share that one folder, so
 * those that need a clean start delete the tree first, and those that need another place redirect
 * the environment for their own scope. Reads and writes are checked as a pair: a value goes
 * through the file and comes back by section and key, or the caller's default does.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "model/local_cfg.h"
#include "platform/profile.h"
#include "platform/recording_ui.h"
#include "support/test_env.h"

using namespace pelmo;
using pelmo::test::ReadFileBytes;

namespace {
// Sets or unsets an environment variable for one scope.
class ScopedEnv {
public:
    // The name is kept as a pointer, not copied, so it must outlive the object; string literals
    // do. The old value is copied first because setenv may invalidate what getenv returned.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    // A variable that was unset is unset again, while one that was set to an empty text gets the
    // empty text back.
    ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// The variable must be set before the tests run: a std::string cannot be built from a null
// pointer.
std::string ConfigHome() {
    return std::getenv("XDG_CONFIG_HOME");
}
}  // namespace

TEST(LocalCfg, FolderIsMadeBelowTheConfigHome) {
    std::filesystem::remove_all(ConfigHome() + "/Dovu Tervaline");
    std::string expected = ConfigHome() + "/Dovu Tervaline/Pelmo/1.0";
    EXPECT_EQ(GetSpecialFolder(kFolderAppData), ConfigHome());
    EXPECT_EQ(GetSpecialFolder(5), "");
    EXPECT_EQ(GetLocalAppDir(), expected);
    EXPECT_TRUE(std::filesystem::is_directory(expected));
    // The length 7 carries the NUL and the text after it into the string; without it the literal
    // would already end at "abc".
    EXPECT_EQ(TrimNullW(std::string("abc\0def", 7)), "abc");
    {
        // A relative XDG_CONFIG_HOME is not used: HOME/.config instead.
        ScopedEnv xdg("XDG_CONFIG_HOME", "relative/dir");
        EXPECT_EQ(GetLocalAppDir(), std::string(std::getenv("HOME")) + "/.config/Dovu Tervaline/Pelmo/1.0");
    }
}

TEST(LocalCfg, ReadAndWriteKeys) {
    const std::string file = "read-write.cfg";
    // Missing file: the default for every key; the first write makes folder and file.
    std::filesystem::remove_all(ConfigHome() + "/Dovu Tervaline");
    EXPECT_EQ(ReadLocalCfg("General", "Language", "3000", file), "3000");
    // Removed again so that the write has to make the folder itself, whatever the read before it
    // left behind.
    std::filesystem::remove_all(ConfigHome() + "/Dovu Tervaline");
    EXPECT_NE(WriteLocalCfg("General", "Language", "", file), 0);
    EXPECT_EQ(ReadLocalCfg("General", "Language", "3000", file), "");  // present but empty
    EXPECT_EQ(ReadLocalCfg("General", "Other", "", file), "");

    EXPECT_NE(WriteLocalCfg("General", "Title", "  padded value  ", file), 0);
    // Section and key match in any case, and the outer blanks go when the value is read: the byte
    // check below shows them still in the file.
    EXPECT_EQ(ReadLocalCfg("general", "TITLE", "", file), "padded value");
    EXPECT_EQ(ReadLocalCfg("General", "Missing", " def ", file), "def");

    std::string longValue(300, '7');
    EXPECT_NE(WriteLocalCfg("Map", "Long", longValue, file), 0);
    EXPECT_EQ(ReadLocalCfg("Map", "Long", "", file), longValue);  // read whole, never cut

    // Sections and keys stand in the order of their first write, with CRLF line ends and one blank
    // line between sections.
    EXPECT_EQ(ReadFileBytes(GetLocalAppDir() + "/" + file),
              "[General]\r\nLanguage=\r\nTitle=  padded value  \r\n\r\n[Map]\r\nLong=" + longValue + "\r\n");
}

TEST(LocalCfg, NoConfigFolderMeansNoFile) {
    ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
    ScopedEnv home("HOME", "");
    EXPECT_EQ(GetSpecialFolder(kFolderAppData), "");
    EXPECT_EQ(GetLocalAppDir(), "");
    EXPECT_EQ(WriteLocalCfg("General", "Language", "3000", "pelmo.cfg"), 0);
    EXPECT_EQ(ReadLocalCfg("General", "Language", "3000", "pelmo.cfg"), "3000");
}

TEST(LocalCfg, AFolderThatCannotBeMadeIsReportedOnce) {
    // A file where the configuration folder should be: no level below it can be made.
    const std::filesystem::path blocked = pelmo::test::MakeTempDir("cfg") / "config";
    pelmo::test::WriteFileBytes(blocked, "not a folder");
    ScopedEnv xdg("XDG_CONFIG_HOME", blocked.c_str());
    ScopedRecordingUi ui;
    const std::string folder = blocked.string() + "/Dovu Tervaline/Pelmo/1.0";
    // The path is returned even though the folder could not be made, so a filled result does not
    // prove that the folder exists.
    EXPECT_EQ(GetLocalAppDir(), folder);
    EXPECT_EQ(ReadLocalCfg("General Settings", "Language", "3000", "pelmo.cfg"), "3000");
    EXPECT_EQ(WriteLocalCfg("General Settings", "Language", "0", "pelmo.cfg"), 0);
    EXPECT_EQ(ReadLocalCfg("StartUp", "AppWindowsState", "2", "pelmo.cfg"), "2");
    // Four calls above needed the folder, yet only the first failure shows a message.
    ASSERT_EQ(ui.messages.size(), 1u) << ui.AllPrompts();
    EXPECT_NE(ui.messages[0].prompt.find("'" + folder + "'"), std::string::npos) << ui.messages[0].prompt;
    EXPECT_EQ(ui.messages[0].style, vbExclamation);
}

TEST(LocalCfg, FileNamesStayInTheSettingsFolder) {
    EXPECT_NE(WriteLocalCfg("S", "K", "v", "../escape.cfg"), 0);
    EXPECT_FALSE(std::filesystem::exists(ConfigHome() + "/Dovu Tervaline/Pelmo/escape.cfg"));
    EXPECT_EQ(ReadFileBytes(GetLocalAppDir() + "/escape.cfg"), "[S]\r\nK=v\r\n");
}
