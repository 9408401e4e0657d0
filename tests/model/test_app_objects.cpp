/*
 * Checks the application object and its child objects, the numbered texts, and how
 * LoadSettingsFromConfig fills a clsSettings. The tests work on shared state: AppObject() gives
 * the same object at each call, Density is a global the loader reads, and the configuration is a
 * file on disk. The defaults test needs that file to be empty or absent, so the test that writes
 * it must also remove it.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "model/app_objects.h"
#include "model/local_cfg.h"
#include "model/model_state.h"
#include "model_test_util.h"
#include "resources/string_table.h"

namespace pelmo {
namespace {

using test::CommaSymbols;
using test::ModelTest;
using test::ScopedRegional;

using AppObjectTest = ModelTest;

TEST_F(AppObjectTest, PathAlwaysEndsInASeparator) {
    clsFiles& f = AppObject().Files();
    f.SetPath("/data/project");
    EXPECT_EQ(f.Path(), "/data/project/");
    f.SetPath("/data/project/");
    EXPECT_EQ(f.Path(), "/data/project/");
    // An empty path must stay empty: with a separator added it would become "/", the root folder.
    f.SetPath("");
    EXPECT_EQ(f.Path(), "");
}

TEST_F(AppObjectTest, ChildrenAreCreatedOnFirstRead) {
    clsPelmo& app = AppObject();
    EXPECT_EQ(&app, &AppObject());
    EXPECT_EQ(app.Files().BASfile, "");
    EXPECT_EQ(app.Files().Path(), "");
    // Setting null drops the child, so the next Files() or Settings() has to make a new one before
    // the writes below can work.
    app.SetFiles(nullptr);
    app.SetSettings(nullptr);
    app.Files().XYfile = "a.xy";
    app.Settings().NumIter = 5;
    EXPECT_EQ(app.Files().XYfile, "a.xy");
    EXPECT_EQ(app.Settings().NumIter, 5);
    // A shared settings object is seen through every holder.
    auto shared = std::make_shared<clsSettings>();
    app.SetSettings(shared);
    // Written after SetSettings, so the value shows up only if the application holds the same
    // object and not a copy.
    shared->Qacc = 0.5f;
    EXPECT_FLOAT_EQ(AppObject().Settings().Qacc, 0.5f);
}

TEST_F(AppObjectTest, DisplayNameIsTheSameInBothLanguages) {
    // The two languages lie 3000 apart: 721 and 3721 here, 308 and 3308 in the next test.
    EXPECT_EQ(LoadResString(721), "Dovu Pelmo X");
    EXPECT_EQ(LoadResString(3721), "Dovu Pelmo X");
}

TEST_F(AppObjectTest, TextsComeInTheWindowsCodePageAndUnknownNumbersEmpty) {
    // \xEB is e with diaeresis as a single byte; UTF-8 would need two.
    EXPECT_EQ(LoadResString(308), "Hydraulische &gradi\xEBnt");
    EXPECT_EQ(LoadResString(3308), "Hydraulic &grade line");
    EXPECT_TRUE(HasResString(308));
    EXPECT_FALSE(HasResString(2999));
    EXPECT_EQ(LoadResString(2999), "");
}

TEST_F(AppObjectTest, SettingsTakeTheirDefaultsWhenTheConfigurationIsEmpty) {
    clsSettings s;
    s.Qualflag = 2;
    // Must be set before the load, which picks HUnits from it: 9.81 gives 0, 9.8 gives 1.
    Density = 9.81f;
    LoadSettingsFromConfig(s);
    EXPECT_FALSE(s.SaveSummary);
    EXPECT_FALSE(s.SaveHBI);
    EXPECT_EQ(s.StatusInfo, 1);
    EXPECT_EQ(s.NumIter, 40);
    EXPECT_FLOAT_EQ(s.Qacc, 0.01f);
    EXPECT_FLOAT_EQ(s.Hacc, 0.01f);
    EXPECT_EQ(s.QUnits, 3);
    EXPECT_EQ(s.HUnits, 0);  // Density exactly 9.81: kPa
    EXPECT_FALSE(s.Editor.empty());
    EXPECT_EQ(s.PrefixNode, "");
    EXPECT_EQ(s.DefNumCons, 0);
    EXPECT_FLOAT_EQ(s.DefDiameter, 100);
    EXPECT_FLOAT_EQ(s.DefRoughness, 0.1f);
    EXPECT_FLOAT_EQ(s.DefElevation, 0);
    EXPECT_FALSE(s.CheckInput);
    EXPECT_EQ(s.Qualflag, 2);  // left alone
    Density = 9.8f;
    LoadSettingsFromConfig(s);
    EXPECT_EQ(s.HUnits, 1);
}

TEST_F(AppObjectTest, SettingsAreReadFromTheConfigurationUnderEitherSymbol) {
    // The settings folder lives as long as the test program: leave no file for other tests.
    struct RemoveConfig {
        // A destructor does the removal so that it also happens when the ASSERT below leaves the
        // test early.
        ~RemoveConfig() {
            std::filesystem::remove(std::filesystem::path(GetLocalAppDir()) / kConfigFileName);
        }
    } removeConfig;
    ASSERT_NE(WriteLocalCfg("Calculation settings", "SavePrevSummary", "1.0", kConfigFileName), 0);
    WriteLocalCfg("Calculation settings", "KeepHBIfile", "1", kConfigFileName);
    WriteLocalCfg("Calculation settings", "NumIter", "75", kConfigFileName);
    WriteLocalCfg("Calculation settings", "Qacc", "0.005", kConfigFileName);
    WriteLocalCfg("Calculation settings", "Hacc", "1E400", kConfigFileName);  // out of range: default
    WriteLocalCfg("Input settings", "Prefix_Node", "K", kConfigFileName);
    WriteLocalCfg("Input settings", "Default_NumConsumption", "2", kConfigFileName);
    WriteLocalCfg("Input settings", "Default_Diameter", "110.5", kConfigFileName);
    WriteLocalCfg("Input settings", "CheckInput", "1", kConfigFileName);
    // The file keeps a point whatever the regional symbols are. Read as regional text under the
    // comma symbols, where the point groups digits, "110.5" would become 1105 and "0.005" would
    // become 5.
    for (auto symbols : {test::PointSymbols(), CommaSymbols()}) {
        ScopedRegional r(symbols);
        // A fresh object for each pass, so values from the first cannot hide a failed read in the
        // second.
        clsSettings s;
        LoadSettingsFromConfig(s);
        EXPECT_TRUE(s.SaveSummary);
        EXPECT_TRUE(s.SaveHBI);
        EXPECT_EQ(s.NumIter, 75);
        EXPECT_FLOAT_EQ(s.Qacc, 0.005f);
        EXPECT_FLOAT_EQ(s.Hacc, 0.01f);
        EXPECT_EQ(s.PrefixNode, "K");
        EXPECT_EQ(s.DefNumCons, 2);
        EXPECT_FLOAT_EQ(s.DefDiameter, 110.5f);
        EXPECT_TRUE(s.CheckInput);
    }
}

}  // namespace
}  // namespace pelmo
