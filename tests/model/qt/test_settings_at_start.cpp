// Settings of pelmo.cfg whose value a reader's type holds but whose use cannot (a node size
// of 2147483647, a window position that is no number): the program started through its real
// start-up on a project tells each once, naming the file and the key, takes the default and
// goes on; the project opens and the map draws.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <filesystem>
#include <string>
#include <vector>

#include "map/map_state.h"
#include "map/qt/map_form.h"
#include "model/app_objects.h"
#include "model/local_cfg.h"
#include "model/model_state.h"
#include "model/model_test_util.h"
#include "model/setting_values.h"
#include "platform/qt/modal_script.h"
#include "shell/qt/mdi_main.h"
#include "support/workbench_test.h"

namespace pelmo::test {
namespace {

class SettingsAtStartTest : public WorkbenchTest {
protected:
    void TearDown() override {
        std::filesystem::remove(std::filesystem::path(GetLocalAppDir()) / kConfigFileName);
        ForgetToldSettings();
        WorkbenchTest::TearDown();
    }
};

TEST_F(SettingsAtStartTest, SizesAndPlacesTheirUseCannotHoldAreToldOnceAndTheDefaultsTaken) {
    for (const RegionalSymbols& symbols : {PointSymbols(), CommaSymbols()}) {
        ScopedRegional regional(symbols);
        ForgetToldSettings();
        const std::pair<const char*, const char*> map[] = {
            {"NodeSize", "2147483647"}, {"LinkSize", "2147483647"}, {"SymbolSize", "2147483647"}};
        for (const auto& [key, value] : map) WriteLocalCfg("Map settings", key, value, kConfigFileName);
        WriteLocalCfg("StartUp", "AppWindowPosition", "x,100,9000,7000", kConfigFileName);
        WriteLocalCfg("StartUp", "AppWindowsState", "0", kConfigFileName);
        WriteLocalCfg("Map settings", "FontSize", "1e30", kConfigFileName);
        std::vector<std::string> messages;
        for (int i = 0; i < 5; ++i) PushMessageAnswer(messages);
        StartOn(SampleCopy(symbols.decimal == "." ? "cfg-point" : "cfg-comma") / "TOWN.PRO");
        EXPECT_EQ(ModalScript::Pending(), 0);
        // The program goes on with the project open and the map drawn at the default sizes.
        EXPECT_EQ(AppObject().Status, 1);
        EXPECT_TRUE(main_->isVisible());
        ASSERT_TRUE(TheMapForm());
        EXPECT_EQ(NodeSymbolSize, 3);
        EXPECT_EQ(LinkLineWidth, 1);
        EXPECT_EQ(LinkSymbolSize, 5);
        EXPECT_FLOAT_EQ(MapFontSize, 8.25f);
        ASSERT_EQ(messages.size(), 5u);
        std::string all;
        for (const std::string& m : messages) all += m + "\n---\n";
        for (const char* told :
             {"pelmo.cfg: [StartUp] AppWindowPosition = x\n", "pelmo.cfg: [Map settings] FontSize = 1e30\n",
              "pelmo.cfg: [Map settings] NodeSize = 2147483647\n",
              "pelmo.cfg: [Map settings] LinkSize = 2147483647\n",
              "pelmo.cfg: [Map settings] SymbolSize = 2147483647\n"})
            EXPECT_NE(all.find(told), std::string::npos) << told << all;
        EXPECT_NE(all.find("a number from 0 to 8 is expected.\n3 is taken instead."), std::string::npos)
            << all;
        // Opened again in the same run: nothing more is told.
        messages.clear();
        main_.reset();
        StartOn(SampleCopy("cfg-again") / "TOWN.PRO");
        EXPECT_EQ(AppObject().Status, 1);
        EXPECT_EQ(NodeSymbolSize, 3);
        main_.reset();
    }
}

}  // namespace
}  // namespace pelmo::test
