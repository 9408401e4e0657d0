#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "files/project_settings.h"
#include "files/section_test_util.h"
#include "model/fixed_string.h"
#include "platform/profile.h"

namespace pelmo::test {
namespace {

class ProjectSettingsTest : public SectionFileTest, public ::testing::WithParamInterface<RegionalSymbols> {
protected:
    void SetUp() override {
        SectionFileTest::SetUp();
        AppObject().Status = 1;
        AppObject().Files().PROfile = "NET.PRO";
    }
    std::string Get(const char* section, const char* key) {
        return profile::GetString(PathOf("NET.ini"), section, key, "<none>");
    }
    void Put(const char* section, const char* key, const char* value) {
        profile::WriteString(PathOf("NET.ini"), section, key, value);
    }
};

TEST_P(ProjectSettingsTest, WrittenSettingsReadBack) {
    ScopedRegional regional(GetParam());
    ProjectViewSettings view;
    view.nodeLegend = true;
    view.gradientMode = 3;
    view.aspectRatio = 1.5;
    for (int32_t i = 0; i <= 9; ++i) NodeLegendColors(i) = 100 + i;
    for (int32_t c = 1; c <= 9; ++c) {
        NodeClassLimits(c, 12) = 10.0f * float(c) + 0.254f;
        LinkClassLimits(c, 1) = float(c) / 4;
    }
    ControlsLoaded = true;
    PeriodControl = 1;
    SkipNullPeriods = 0;
    SaveProjectSettings(view, true);
    EXPECT_TRUE(ui_.messages.empty()) << ui_.AllPrompts();
    EXPECT_EQ(Get("Map", "NodeLegend"), "-1");
    EXPECT_EQ(Get("Map", "NodeColors"), "100,101,102,103,104,105,106,107,108,109");
    EXPECT_EQ(Get("Map", "NodeScalePressure"),
              "10.25, 20.25, 30.25, 40.25, 50.25, 60.25, 70.25, 80.25, 90.25");
    EXPECT_EQ(profile::GetString(PathOf("NET.ini"), "Map", "LinkScaleDiameter", ""),
              ".25, .5, .75, 1, 1.25, 1.5, 1.75, 2, 2.25");
    EXPECT_EQ(Get("Map", "NodeScaleQuality"), "<none>");  // no water quality
    EXPECT_EQ(Get("Map", "AspRatio"), "1.5");

    ResetModelState();
    AppObject().Status = 1;
    ProjectViewSettings back;
    ASSERT_TRUE(LoadProjectFileSettings(back));
    EXPECT_TRUE(back.nodeLegend);
    EXPECT_FALSE(back.linkLegend);
    EXPECT_EQ(back.gradientMode, 3);
    EXPECT_DOUBLE_EQ(back.aspectRatio, 1.5);
    EXPECT_EQ(NodeLegendColors(9), 109);
    // Read into the stored limits; the limits in use stay until the legend takes them over.
    EXPECT_FLOAT_EQ(NodeScaleLimits(3, 12), 30.25f);
    EXPECT_FLOAT_EQ(LinkScaleLimits(1, 1), 0.25f);
    EXPECT_FLOAT_EQ(NodeClassLimits(3, 12), 0.0f);
    EXPECT_FLOAT_EQ(LinkClassLimits(1, 1), 0.0f);
    EXPECT_EQ(PeriodControl, 1);
    EXPECT_EQ(SkipNullPeriods, 0);
}

TEST_F(SectionFileTest, AnotherProjectStartsFromTheDefaultsTheSameOneKeepsItsView) {
    AppObject().Status = 1;
    AppObject().Files().PROfile = "NET.PRO";
    ProjectViewSettings view;
    for (int32_t i = 0; i < 10; ++i) view.defaultColors[std::size_t(i)] = 50 + i;
    ASSERT_TRUE(LoadProjectFileSettings(view));  // no settings file: the start
    EXPECT_TRUE(view.nodeLegend);
    EXPECT_EQ(NodeLegendColors(3), 53);
    // What this project shows since stays when it is read again (after a calculation) ...
    view.nodeLegend = false;
    view.gradientMode = 3;
    NodeLegendColors(3) = LinkLegendColors(3) = 7;
    ASSERT_TRUE(LoadProjectFileSettings(view));
    EXPECT_FALSE(view.nodeLegend);
    EXPECT_EQ(view.gradientMode, 3);
    EXPECT_EQ(NodeLegendColors(3), 7);
    // ... and is gone for another project without a settings file.
    AppObject().Files().PROfile = "OTHER.PRO";
    ASSERT_TRUE(LoadProjectFileSettings(view));
    EXPECT_TRUE(view.nodeLegend);
    EXPECT_TRUE(view.linkLegend);
    EXPECT_EQ(view.gradientMode, 2);
    EXPECT_EQ(NodeLegendColors(3), 53);
    EXPECT_EQ(LinkLegendColors(3), 53);
}

// The periodic switches belong to the controls: only a save of the project writes them, so that
// a change whose save was declined stays out of the file, while the display settings are
// written on every close. Each read takes them afresh from the file: a project without them
// (or without a settings file) has 0 and 1, whatever the one before had.
TEST_F(SectionFileTest, OnlyASaveWritesThePeriodicSwitchesAndEveryReadTakesThemAfresh) {
    AppObject().Status = 1;
    AppObject().Files().PROfile = "NET.PRO";
    const std::string ini = PathOf("NET.ini");
    ProjectViewSettings view;
    ControlsLoaded = true;
    PeriodControl = 1;
    SkipNullPeriods = 0;
    SaveProjectSettings(view, false);
    EXPECT_EQ(profile::GetString(ini, "PERIOD", "PERIODCTRL", "<none>"), "<none>");
    EXPECT_EQ(profile::GetString(ini, "Map", "AspRatio", "<none>"), "1");
    EXPECT_EQ(SavedPeriodSwitches().periodControl, 0);
    EXPECT_EQ(SavedPeriodSwitches().skipNullPeriods, 1);
    SaveProjectSettings(view, true);
    EXPECT_EQ(profile::GetString(ini, "PERIOD", "PERIODCTRL", "<none>"), "1");
    EXPECT_EQ(profile::GetString(ini, "PERIOD", "SKIPNULL", "<none>"), "0");
    EXPECT_EQ(SavedPeriodSwitches().periodControl, 1);
    EXPECT_EQ(SavedPeriodSwitches().skipNullPeriods, 0);
    // Changed since the save, and closed without one: the file keeps the saved switches.
    PeriodControl = 0;
    SkipNullPeriods = 1;
    SaveProjectSettings(view, false);
    EXPECT_EQ(profile::GetString(ini, "PERIOD", "PERIODCTRL", "<none>"), "1");
    // Read again: as saved.
    ASSERT_TRUE(LoadProjectFileSettings(view));
    EXPECT_EQ(PeriodControl, 1);
    EXPECT_EQ(SkipNullPeriods, 0);
    // Without a controls file a save writes no switches.
    ControlsLoaded = false;
    profile::DeleteKey(ini, "PERIOD", "PERIODCTRL");
    SaveProjectSettings(view, true);
    EXPECT_EQ(profile::GetString(ini, "PERIOD", "PERIODCTRL", "<none>"), "<none>");
    // The same project and another, with and without a file: never what memory held.
    for (const char* pro : {"NET.PRO", "OTHER.PRO"}) {
        SCOPED_TRACE(pro);
        AppObject().Files().PROfile = pro;
        PeriodControl = 1;
        SkipNullPeriods = 0;
        ASSERT_TRUE(LoadProjectFileSettings(view));
        EXPECT_EQ(PeriodControl, 0);
        EXPECT_EQ(SkipNullPeriods, pro == std::string("NET.PRO") ? 0 : 1);
    }
    EXPECT_TRUE(ui_.messages.empty()) << ui_.AllPrompts();
}

// What the writer writes is one list: every key of it is written, and the periodic switches
// only by a save.
TEST_F(SectionFileTest, TheWriterWritesEveryKeyOfItsList) {
    AppObject().Status = 1;
    AppObject().Files().PROfile = "NET.PRO";
    ControlsLoaded = true;
    ProjectViewSettings view;
    const std::vector<ProjectSettingValue> values = ProjectSettingValues(view);
    ASSERT_EQ(values.front().key, "NodeLegend");
    ASSERT_EQ(values.back().key, "SKIPNULL");
    for (bool save : {false, true}) {
        std::filesystem::remove(PathOf("NET.ini"));
        SaveProjectSettings(view, save);
        for (const ProjectSettingValue& v : values) {
            const std::string written =
                profile::GetString(PathOf("NET.ini"), v.section.c_str(), v.key.c_str(), "<none>");
            EXPECT_EQ(written, v.section == "PERIOD" && !save ? "<none>" : TrimBlanks(v.value))
                << save << " " << v.section << " " << v.key;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Decimal, ProjectSettingsTest, ::testing::ValuesIn(BothDecimalSymbols()), SymbolName);

TEST_F(SectionFileTest, ProjectSettingsRefuseMalformedValues) {
    AppObject().Status = 1;
    AppObject().Files().PROfile = "NET.PRO";
    const std::string ini = PathOf("NET.ini");
    profile::WriteString(ini, "Map", "NodeLegend", "yes");
    profile::WriteString(ini, "Map", "LinkColors", "1,2,3,4,5,6,7,8,9");
    profile::WriteString(ini, "Map", "NodeColors", "1,2,3,4,5,6,7,8,9,10,11,12");
    profile::WriteString(ini, "Map", "NodeScaleGrade", "1,2,3,4,5,6,7,8");
    profile::WriteString(ini, "Map", "LinkScaleFlow", "12,5 1 2 3 4 5 6 7 8");
    profile::WriteString(ini, "Map", "AspRatio", "150");
    // Words that are no number as a whole: told, never read as 0.
    profile::WriteString(ini, "Map", "GradientSetPoints", "nan");
    profile::WriteString(ini, "Map", "LinkScaleVelocity", "1 2 3 4 0x1A 6 7 8 9");
    profile::WriteString(ini, "Map", "LinkScaleDiameter", "0NNNNN 2 3 4 5 6 7 8 9");
    profile::WriteString(ini, "PERIOD", "PERIODCTRL", "2");
    NodeScaleLimits(1, 13) = 7;
    LinkScaleLimits(1, 2) = 7;
    ProjectViewSettings view;
    view.nodeLegend = true;
    view.aspectRatio = 3;
    for (int32_t i = 0; i < 10; ++i) view.defaultColors[std::size_t(i)] = 50 + i;
    ASSERT_TRUE(LoadProjectFileSettings(view));
    EXPECT_TRUE(view.nodeLegend);        // "yes" changes nothing
    EXPECT_EQ(LinkLegendColors(0), 50);  // nine colours: the defaults
    EXPECT_EQ(NodeLegendColors(9), 10);  // twelve: the first ten
    EXPECT_FLOAT_EQ(NodeScaleLimits(1, 13), 7.0f);
    EXPECT_FLOAT_EQ(LinkScaleLimits(1, 2), 7.0f);  // ten words
    EXPECT_DOUBLE_EQ(view.aspectRatio, 1.0);
    EXPECT_EQ(PeriodControl, 0);
    EXPECT_EQ(SkipNullPeriods, 1);  // missing key
    // Each told once, naming the file, its line and the key; a save keeps the file as it is.
    const std::vector<std::string> told = {"NET.ini line 2: [Map] NodeLegend = yes",
                                           "NET.ini line 4: [Map] NodeColors = 1,2,3,4,5,6,7,8,9,10,11,12",
                                           "NET.ini line 3: [Map] LinkColors = 1,2,3,4,5,6,7,8,9",
                                           "NET.ini line 8: [Map] GradientSetPoints = nan",
                                           "NET.ini line 5: [Map] NodeScaleGrade = 1,2,3,4,5,6,7,8",
                                           "NET.ini line 6: [Map] LinkScaleFlow = 12,5 1 2 3 4 5 6 7 8",
                                           "NET.ini line 9: [Map] LinkScaleVelocity = 0x1A",
                                           "NET.ini line 10: [Map] LinkScaleDiameter = 0NNNNN",
                                           "NET.ini line 7: [Map] AspRatio = 150"};
    ASSERT_EQ(ui_.messages.size(), told.size()) << ui_.AllPrompts();
    for (std::size_t i = 0; i < told.size(); ++i)
        EXPECT_EQ(ui_.messages[i].prompt.rfind(told[i] + "\r\n", 0), 0u) << ui_.messages[i].prompt;
    const std::string bytes = FileBytes("NET.ini");
    SaveProjectSettings(view, true);
    EXPECT_EQ(FileBytes("NET.ini"), bytes);
    ui_.Clear();
    AppObject().Files().PROfile = "";
    SaveProjectSettings(view, false);
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].prompt, "Projectname is empty");
}

}  // namespace
}  // namespace pelmo::test
