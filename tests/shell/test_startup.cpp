// Start-up: the language setting, the user name, version texts and the command line.
#include <gtest/gtest.h>

#include <chrono>

#include "model/conversions.h"
#include "model/local_cfg.h"
#include "platform/recording_ui.h"
#include "platform/text1252.h"
#include "shell/startup.h"
#include "shell_test_util.h"
#include "support/test_env.h"

using namespace pelmo;
using pelmo::test::ConfigFile;
using pelmo::test::ReadFileBytes;

namespace {
// Checks the start-up functions by what they leave behind: the globals they set, the settings file
// they read or write, and the messages a recording user interface collects. Tests that need that
// file or the logon name use this fixture, which adds nothing to ShellTest, while the text
// functions are tested without one. A second fixture puts real files on disk, because the command
// line parser takes an argument as a project when the file exists. The globals outlive a call, so
// tests preset them before calling.
class StartupTest : public pelmo::test::ShellTest {};
}  // namespace

TEST_F(StartupTest, LanguageMissingOrEmptyBecomesEnglishAndIsWritten) {
    for (bool empty : {false, true}) {
        std::filesystem::remove(ConfigFile());
        if (empty) WriteLocalCfg("General Settings", "Language", "", kConfigFileName);
        // 0 is itself a known language, so starting from it shows that the call set 3000.
        LanguageOffset = 0;
        ReadLanguageSetting();
        EXPECT_EQ(LanguageOffset, 3000);
        EXPECT_EQ(ReadLocalCfg("General Settings", "Language", "?", kConfigFileName), "3000");
    }
}

TEST_F(StartupTest, LanguageValueIsItsLeadingNumberAndAnUnknownOneIsToldAndEnglishUsed) {
    struct Case {
        const char* text;
        int32_t offset;
        bool told;
    };
    // The leading number is rounded, so "2999.6" gives 3000, and "3000 English" stops at the
    // blank. "abc" must not count as 0, which would choose Dutch without a message.
    for (const Case& c : {Case{"0", 0, false}, Case{"3000", 3000, false}, Case{"3000 English", 3000, false},
                          Case{"2999.6", 3000, false}, Case{"abc", 3000, true}, Case{"1", 3000, true},
                          Case{"3001", 3000, true}, Case{"-3000", 3000, true}, Case{"1E400", 3000, true}}) {
        WriteLocalCfg("General Settings", "Language", c.text, kConfigFileName);
        // 1234 is no row's expected offset, so a call that left the global alone would fail in
        // every row.
        LanguageOffset = 1234;
        ScopedRecordingUi ui;
        ReadLanguageSetting();
        EXPECT_EQ(LanguageOffset, c.offset) << c.text;
        // An assertion, because messages[0] is read next and must exist; a failure here also ends
        // the remaining rows.
        ASSERT_EQ(ui.messages.size(), c.told ? 1u : 0u) << c.text;
        if (c.told) {
            EXPECT_EQ(ui.messages[0].prompt, std::string("The setting Language = \"") + c.text + "\" in " +
                                                 ConfigFile().string() +
                                                 " is not known (0 Dutch, 3000 English): English is used. "
                                                 "Choose the language in Tools > Options > General.");
        }
        // Nothing is written back for a present value: the user's file stays as it is.
        EXPECT_EQ(ReadLocalCfg("General Settings", "Language", "?", kConfigFileName), c.text);
    }
}

TEST_F(StartupTest, UserNameIsTrimmedAndUpperCased) {
    ReadCurrentUserName();
    std::string logon = LogonName();
    EXPECT_EQ(CurrentUserName, UCase(CleanString(logon, false)));
    // The comparison above leans on UCase itself, so the letters are also checked directly, a to z
    // only.
    for (char c : CurrentUserName) EXPECT_FALSE(c >= 'a' && c <= 'z');
}

TEST(StartupTexts, Versions) {
    // The splash text pads major and minor to two digits and leaves the build as it is; the about
    // text pads only the build, so 5 becomes 005.
    EXPECT_EQ(SplashVersionText(10, 2, 232), "Version 10.02 build 232");
    EXPECT_EQ(SplashVersionText(1, 0, 0), "Version 01.00 build 0");
    EXPECT_EQ(AboutVersionText(10, 2, 232), "v10.2.232");
    EXPECT_EQ(AboutVersionText(10, 2, 5), "v10.2.005");
}

TEST(StartupTexts, CommandLineFromArguments) {
    // The program's own name is counted in argc but left out of the result. An argument holding a
    // blank is quoted so that it stays one argument when the line is split again.
    const char* argv[] = {"pelmo", "/data", "/home/a b/net.pro", "1"};
    EXPECT_EQ(JoinCommandLine(4, argv), "/data \"/home/a b/net.pro\" 1");
    EXPECT_EQ(JoinCommandLine(1, argv), "");
    // The system's UTF-8 names become the program's text.
    const char* accented[] = {"pelmo", "/home/zo\xC3\xAB/Caf\xC3\xA9.PRO"};
    // The two UTF-8 bytes C3 AB become the single byte EB, and C3 A9 becomes E9.
    EXPECT_EQ(JoinCommandLine(2, accented), "/home/zo\xEB/Caf\xE9.PRO");
}

namespace {
class CommandLineTest : public pelmo::test::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        dir = pelmo::test::MakeTempDir("cmd");
        std::filesystem::create_directories(dir / "with blank");
        withBlank = (dir / "with blank" / "net.pro").string();
        plainA = (dir / "a.pro").string();
        plainB = (dir / "b.out").string();
        for (const std::string& f : {withBlank, plainA, plainB}) pelmo::test::WriteFileBytes(f, "x");
        AppObject().Name = "Dovu Pelmo X";
    }
    std::filesystem::path dir;
    std::string withBlank, plainA, plainB;
};
}  // namespace

TEST_F(CommandLineTest, Table) {
    struct Case {
        std::string line;
        std::string file;  // GivenFileName, "" when nothing is opened
        bool data;
    };
    const Case cases[] = {
        {"", "", false},
        {"\"" + withBlank + "\" /data", withBlank, true},
        {"/DATA", "", false},                    // case matters: only tried as a file name
        {plainA + " " + plainB, plainB, false},  // the later file wins
        {plainA + " /nosuchfile.pro", plainA, false},
        {"/nosuchfile.pro", "", false},   // silently ignored
        {"/data ; " + plainA, "", true},  // everything after ";" is ignored
        {"/test " + plainA, plainA, false},
        {"1", "", false},
    };
    for (const Case& c : cases) {
        ScopedRecordingUi ui;
        // Cleared so that a file found by the previous row cannot pass for this one's.
        // DataFileEnabled is not reset: the third row expects false right after the second expects
        // true, so the call itself must clear it.
        OpenFileGiven = false;
        GivenFileName.clear();
        bool open = ParseCommandLine(c.line);
        EXPECT_EQ(open, !c.file.empty()) << c.line;
        EXPECT_EQ(OpenFileGiven, !c.file.empty()) << c.line;
        EXPECT_EQ(GivenFileName, c.file) << c.line;
        EXPECT_EQ(DataFileEnabled, c.data) << c.line;
        EXPECT_TRUE(ui.messages.empty()) << c.line;
    }
}

TEST_F(CommandLineTest, HelpShowsTheParametersAndParsingGoesOn) {
    ScopedRecordingUi ui;
    EXPECT_TRUE(ParseCommandLine("/? " + plainA));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].style, vbInformation);
    EXPECT_EQ(ui.messages[0].title, "Dovu Pelmo X");
    EXPECT_EQ(ui.messages[0].prompt,
              "Valid parameters are:\r\n\r\n"
              " path & projectname    : Open project at start PELMO\r\n\r\n"
              " /data                 : Enables datafile functionality\r\n\r\n"
              " /?                    : Show parameters help");
    EXPECT_EQ(GivenFileName, plainA);

    ui.Clear();
    // The first call left this true; "/?" alone must not set it again.
    OpenFileGiven = false;
    EXPECT_FALSE(ParseCommandLine("/?"));
    EXPECT_EQ(ui.messages.size(), 1u);
    EXPECT_FALSE(OpenFileGiven);
}

TEST(StartupTexts, OlderFormatsOnlyForTheSingleArgumentOne) {
    // The whole line has to be "1": "1 /data" and "11" begin with it and are still refused.
    for (const auto& [line, accepted] :
         {std::pair{"1", true}, {"1 /data", false}, {"", false}, {"11", false}}) {
        CommandLineText = line;
        EXPECT_EQ(OlderFormatsAccepted(), accepted) << line;
    }
    CommandLineText.clear();
}

TEST(StartupTexts, FastStartSkipsTheWaits) {
    setenv("PELMO_FAST_START", "1", 1);
    EXPECT_TRUE(FastStart());
    auto start = std::chrono::steady_clock::now();
    StartupWait(1500);
    // The bound lies far below the 1500 ms asked for, yet leaves room for a busy machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    // The variable's value counts, not its mere presence: "0" turns the fast start off just as a
    // missing variable does.
    setenv("PELMO_FAST_START", "0", 1);
    EXPECT_FALSE(FastStart());
    unsetenv("PELMO_FAST_START");
    EXPECT_FALSE(FastStart());
}
