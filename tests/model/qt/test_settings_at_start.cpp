// Settings of pelmo.cfg whose value a reader's type holds but whose use cannot (a node size
// of 2147483647, a window position that is no number): the program started through its real
// start-up on a project tells each once, naming the file and the key, takes the default and
// goes on; the project opens and the map draws.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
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

// A window position of whole numbers that no screen shows: the main window opens on the
// screen's free area, no larger than it, and the program says so once, naming the file, the
// key and the place taken; that place is what the next start finds.
TEST_F(SettingsAtStartTest, AWindowPositionOffTheScreenIsBroughtOntoItAndToldOnce) {
    const char* stored[] = {"300000,300000,9600,13500", "-2147483648,-2147483648,2147483647,2147483647"};
    for (const char* position : stored) {
        SCOPED_TRACE(position);
        ForgetToldSettings();
        WriteLocalCfg("StartUp", "AppWindowPosition", position, kConfigFileName);
        WriteLocalCfg("StartUp", "AppWindowsState", "0", kConfigFileName);
        std::vector<std::string> messages;
        PushMessageAnswer(messages);
        main_ = StartWorkbench((SampleCopy("off-screen") / "TOWN.PRO").string());
        ASSERT_TRUE(main_);
        QCoreApplication::processEvents();
        EXPECT_EQ(ModalScript::Pending(), 0);
        EXPECT_EQ(AppObject().Status, 1);
        // On the screen's free area, no larger than it (the window system's frame aside).
        const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
        auto onScreen = [&free](const QRect& window) {
            return free.contains(window.topLeft()) && window.width() <= free.width() &&
                   window.height() <= free.height();
        };
        EXPECT_TRUE(onScreen(main_->geometry()))
            << main_->geometry().x() << "," << main_->geometry().y() << " " << main_->geometry().width()
            << "x" << main_->geometry().height();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(
            messages[0].rfind(std::string("pelmo.cfg: [StartUp] AppWindowPosition = ") + position + "\n", 0),
            0u)
            << messages[0];
        EXPECT_NE(
            messages[0].find("a window on the screen is expected (its free area: left 0, top 0, height "),
            std::string::npos)
            << messages[0];
        EXPECT_NE(messages[0].find(" is taken instead."), std::string::npos) << messages[0];
        // The place taken is kept at the exit: the next start says nothing.
        main_->close();
        main_.reset();
        ForgetToldSettings();
        EXPECT_NE(ReadLocalCfg("StartUp", "AppWindowPosition", "", kConfigFileName), position);
        PushMessageAnswer(messages);
        main_ = StartWorkbench((SampleCopy("on-screen") / "TOWN.PRO").string());
        ASSERT_TRUE(main_);
        EXPECT_EQ(messages.size(), 1u) << messages.back();
        EXPECT_EQ(ModalScript::Pending(), 1);
        ModalScript::Clear();
        EXPECT_TRUE(onScreen(main_->geometry()));
        main_.reset();
    }
}

}  // namespace
}  // namespace pelmo::test
