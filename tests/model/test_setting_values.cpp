// Values of the settings files that the program cannot hold: told once, naming the file and
// the key, and the default taken; nothing read ends the reading. The readers of pelmo.cfg
// through LoadConfigDefaults under "." and ",".
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "model/app_objects.h"
#include "model/local_cfg.h"
#include "model/model_state.h"
#include "model/setting_values.h"
#include "model_test_util.h"
#include "platform/recording_ui.h"
#include "platform/regional.h"
#include "resources/string_table.h"

namespace pelmo {
namespace {

class SettingValuesTest : public test::ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        ForgetToldSettings();
        AppObject().Name = "Pelmo";
    }
    void TearDown() override {
        std::filesystem::remove(std::filesystem::path(GetLocalAppDir()) / kConfigFileName);
        ForgetToldSettings();
        ModelTest::TearDown();
    }
    ScopedRecordingUi ui_;
};

TEST_F(SettingValuesTest, AValueTheSettingCannotHoldIsToldOnceAndTakesTheDefault) {
    const SettingKey key{"pelmo.cfg", "General Settings", "MaxMenu"};
    struct Case {
        const char* text;
        int32_t expected;
        bool told;
    } cases[] = {
        {"12", 12, false}, {" 7 ", 7, false},  {"2.5", 2, false},        {"", 6, false},
        {"nan", 6, true},  {"12abc", 6, true}, {"99999999999", 6, true}, {"1e400", 6, true},
        {"-1", 6, true},   {"21", 6, true},    {"0x1A", 6, true},        {"0NNNNN", 6, true},
        {"inf", 6, true},  {"1.5.2", 6, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ui_.Clear();
        EXPECT_EQ(SettingWhole(key, c.text, 6, 0, 20), c.expected);
        ASSERT_EQ(ui_.messages.size(), c.told ? 1u : 0u);
        if (c.told) {
            EXPECT_EQ(ui_.messages[0].prompt,
                      "pelmo.cfg: [General Settings] MaxMenu = " + std::string(c.text) +
                          "\r\nThis value cannot be used: a number from 0 to 20 is "
                          "expected.\r\n6 is taken instead.");
            // Once: the same value of the same key is not told again.
            ui_.Clear();
            EXPECT_EQ(SettingWhole(key, c.text, 6, 0, 20), 6);
            EXPECT_TRUE(ui_.messages.empty());
        }
    }
    // A Single, and a field left empty when it has no default.
    EXPECT_FLOAT_EQ(SettingSingle({"TOWN.ini", "Map", "NodeScaleGrade"}, "1e39", 2.5f), 2.5f);
    ui_.Clear();
    // A field's text that is no number is not taken either.
    EXPECT_FALSE(SettingHolds({"QORSIM.INI", "General", "START"}, "abc", 0, 32767, true, "0"));
    EXPECT_FALSE(SettingHolds({"QORSIM.INI", "General", "STOP"}, "86400", 0, 32767, true, ""));
    ASSERT_EQ(ui_.messages.size(), 2u);
    ui_.messages.erase(ui_.messages.begin());
    EXPECT_EQ(ui_.messages[0].prompt,
              "QORSIM.INI: [General] STOP = 86400\r\nThis value cannot be used: a number from 0 to 32767 is "
              "expected.\r\nThe field is left empty.");
}

// A default of the network's table beyond its range: the range is told as the rest of the
// sentence, with one full stop.
TEST_F(SettingValuesTest, AnOutOfRangeDefaultIsToldInOneSentence) {
    LanguageOffset = 3000;
    WriteLocalCfg("Input settings", "Default_Diameter", "1e30", kConfigFileName);
    LoadConfigDefaults();
    EXPECT_FLOAT_EQ(AppObject().Settings().DefDiameter, 100);
    ASSERT_EQ(ui_.messages.size(), 1u) << ui_.AllPrompts();
    EXPECT_EQ(
        ui_.messages[0].prompt,
        "pelmo.cfg: [Input settings] Default_Diameter = 1e30\r\nThis value cannot be used: type a number "
        "above 0, up to 100000.\r\n100 is taken instead.");
}

TEST_F(SettingValuesTest, PelmoCfgValuesBeyondTheirFieldsTakeTheirDefaultsUnderEitherSymbol) {
    const std::pair<const char*, const char*> values[] = {
        {"NumIter", "99999999999"}, {"Qacc", "1e400"},   {"Hacc", "nan"},
        {"StatusInfo", "1e10"},     {"PageSize", "1e9"}, {"KeepHBIfile", "1e400"}};
    for (const auto& [key, value] : values)
        WriteLocalCfg("Calculation settings", key, value, kConfigFileName);
    WriteLocalCfg("Input settings", "Default_Diameter", "1e400", kConfigFileName);
    WriteLocalCfg("Input settings", "Default_NumConsumption", "1e400", kConfigFileName);
    WriteLocalCfg("Map settings", "FontSize", "1e400", kConfigFileName);
    WriteLocalCfg("NodeValuePrecision", "Param1", "99999", kConfigFileName);
    for (auto symbols : {test::PointSymbols(), test::CommaSymbols()}) {
        test::ScopedRegional r(symbols);
        ForgetToldSettings();
        ui_.Clear();
        LoadConfigDefaults();
        const clsSettings& s = AppObject().Settings();
        EXPECT_EQ(s.NumIter, 40);
        EXPECT_FLOAT_EQ(s.Qacc, 0.01f);
        EXPECT_FLOAT_EQ(s.Hacc, 0.01f);
        EXPECT_EQ(s.StatusInfo, 1);
        EXPECT_FALSE(s.SaveHBI);
        EXPECT_EQ(EnginePageSize, 55);
        EXPECT_FLOAT_EQ(s.DefDiameter, 100);
        EXPECT_EQ(s.DefNumCons, 0);
        EXPECT_FLOAT_EQ(MapFontSize, 8.25f);
        EXPECT_EQ(NodeParamDecimals(1), 2);
        // Each told once, naming pelmo.cfg and its key.
        EXPECT_EQ(ui_.messages.size(), 10u) << ui_.AllPrompts();
        for (const char* key : {"NumIter", "Qacc", "Hacc", "StatusInfo", "PageSize", "KeepHBIfile",
                                "Default_Diameter", "Default_NumConsumption", "FontSize", "Param1"})
            EXPECT_NE(ui_.AllPrompts().find(std::string("] ") + key + " = "), std::string::npos) << key;
        ui_.Clear();
        LoadConfigDefaults();
        EXPECT_TRUE(ui_.messages.empty()) << ui_.AllPrompts();
    }
}

// The one reading of "True / False / number" settings: every reader (the project lock, the
// toolbars, the printer settings, the map's flags, the model text's CV and Closable) takes
// a blank, "nan", an overflow or a word the same way: no truth value.
TEST_F(SettingValuesTest, ATruthSettingReadsOneWay) {
    const std::pair<const char*, std::optional<bool>> cases[] = {{"True", true},
                                                                 {"FALSE", false},
                                                                 {" true ", true},
                                                                 {"\tfalse", false},
                                                                 {"1", true},
                                                                 {"0", false},
                                                                 {"-1", true},
                                                                 {"0.0", false},
                                                                 {"2.5", true},
                                                                 {"1E3", true},
                                                                 {"", std::nullopt},
                                                                 {"  ", std::nullopt},
                                                                 {"nan", std::nullopt},
                                                                 {"inf", std::nullopt},
                                                                 {"1e400", std::nullopt},
                                                                 {"-1e999", std::nullopt},
                                                                 {"yes", std::nullopt},
                                                                 {"Truee", std::nullopt},
                                                                 {"1 2", std::nullopt}};
    for (const RegionalSymbols& symbols : {test::PointSymbols(), test::CommaSymbols()}) {
        test::ScopedRegional regional(symbols);
        for (const auto& [text, truth] : cases) EXPECT_EQ(ReadTruth(text), truth) << "\"" << text << "\"";
        // The regional form of a number too.
        EXPECT_EQ(ReadTruth("0" + symbols.decimal + "0"), false);
        EXPECT_EQ(ReadTruth("0" + symbols.decimal + "5"), true);
    }
}

}  // namespace
}  // namespace pelmo
