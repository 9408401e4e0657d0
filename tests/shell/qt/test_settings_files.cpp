// Settings files holding values the program cannot hold, met the way a user meets them: the
// workbench started on a pelmo.cfg with such values, a project opened with such a .ini file.
// Each value is told once, naming the file and the key; the default is taken, the rest of
// the file is read, and nothing ends the program.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files/project_settings.h"
#include "model/app_objects.h"
#include "model/local_cfg.h"
#include "model/model_state.h"
#include "model/setting_values.h"
#include "platform/profile.h"
#include "shell/project_commands.h"
#include "shell/qt/project_windows_test.h"
#include "support/test_env.h"

using namespace pelmo;
namespace fs = std::filesystem;

namespace {

class SettingsFilesTest : public test::ProjectWindowsTest {
protected:
    void SetUp() override {
        ProjectWindowsTest::SetUp();
        ForgetToldSettings();
    }
    void TearDown() override {
        ProjectWindowsTest::TearDown();
        fs::remove(fs::path(GetLocalAppDir()) / kConfigFileName);
        ForgetToldSettings();
    }
    // Answers every message box the next step shows (up to `most`), keeping their texts.
    void AnswerMessages(int most) {
        for (int i = 0; i < most; ++i) AnswerMessage(vbOK);
    }
    int Told(const std::string& place) const {
        int n = 0;
        for (const std::string& m : messages_) n += m.rfind(place, 0) == 0;
        return n;
    }
};

TEST_F(SettingsFilesTest, AWorkbenchOnAPelmoCfgItCannotHoldStartsAndSaysWhich) {
    WriteLocalCfg("General Settings", "LockProjectFiles", "1e400", kConfigFileName);
    WriteLocalCfg("General Settings", "MaxMenu", "99999999999", kConfigFileName);
    WriteLocalCfg("Map settings", "NodeInputPar", "99999", kConfigFileName);
    AnswerMessages(3);
    StartOn(dir_ / "TOWN.PRO");
    ModalScript::Clear();
    ASSERT_EQ(AppObject().Status, 1) << Messages();
    EXPECT_EQ(Told("pelmo.cfg: [General Settings] LockProjectFiles = 1e400\n"), 1) << Messages();
    EXPECT_EQ(Told("pelmo.cfg: [General Settings] MaxMenu = 99999999999\n"), 1) << Messages();
    EXPECT_EQ(Told("pelmo.cfg: [Map settings] NodeInputPar = 99999\n"), 1) << Messages();
    EXPECT_EQ(messages_.size(), 3u) << Messages();
    EXPECT_EQ(LockFilesSetting, 0);
    EXPECT_EQ(MaxRecentFiles, 6);
    // The File menu works with the defaults; opening another project says nothing again.
    messages_.clear();
    Choose("mnuFile", "mnuFileClose");
    OpenThroughMenu(dir_ / "TOWN.PRO");
    EXPECT_EQ(AppObject().Status, 1);
    EXPECT_TRUE(messages_.empty()) << Messages();
}

TEST_F(SettingsFilesTest, AProjectIniItCannotHoldOpensWithTheDefaultsAndTheRestOfItsSettings) {
    const fs::path ini = dir_ / "TOWN.ini";
    profile::WriteString(ini.string(), "Map", "NodeLegend", "99999999999");
    profile::WriteString(ini.string(), "Map", "NodeColors", "1e400,nan,-1,4,5,6,7,8,9,10");
    profile::WriteString(ini.string(), "Map", "LinkColors", "11,12,13,14,15,16,17,18,19,20");
    profile::WriteString(ini.string(), "Map", "AspRatio", "1e400");
    profile::WriteString(ini.string(), "Map", "NodeScalePressure", "1,2,3,4,5,6,7,8,1e39");
    AnswerMessages(6);
    StartOn(dir_ / "TOWN.PRO");
    ModalScript::Clear();
    ASSERT_EQ(AppObject().Status, 1) << Messages();
    EXPECT_EQ(Told("TOWN.ini line 2: [Map] NodeLegend = 99999999999\n"), 1) << Messages();
    EXPECT_EQ(Told("TOWN.ini line 3: [Map] NodeColors = 1e400\n"), 1) << Messages();
    EXPECT_EQ(Told("TOWN.ini line 3: [Map] NodeColors = nan\n"), 1) << Messages();
    EXPECT_EQ(Told("TOWN.ini line 3: [Map] NodeColors = -1\n"), 1) << Messages();
    EXPECT_EQ(Told("TOWN.ini line 5: [Map] AspRatio = 1e400\n"), 1) << Messages();
    EXPECT_EQ(Told("TOWN.ini line 6: [Map] NodeScalePressure = 1e39\n"), 1) << Messages();
    EXPECT_EQ(messages_.size(), 6u) << Messages();
    // The values it could hold are taken, the others keep their defaults.
    const ProjectViewSettings& view = ProjectView();
    EXPECT_TRUE(view.nodeLegend);
    EXPECT_EQ(NodeLegendColors(0), view.defaultColors[0]);
    EXPECT_EQ(NodeLegendColors(3), 4);
    EXPECT_EQ(LinkLegendColors(0), 11);
    EXPECT_EQ(view.aspectRatio, 1);
    EXPECT_FLOAT_EQ(NodeScaleLimits(1, 12), 1);
}

}  // namespace
