// The rules of the legend editor, its presets file and the colour-coding choice.
#include <gtest/gtest.h>

#include <filesystem>

#include "map/legend_logic.h"
#include "map/map_test_util.h"
#include "model/local_cfg.h"
#include "platform/folders.h"
#include "platform/fs.h"
#include "platform/profile.h"

namespace pelmo {
namespace {

class LegendLogicTest : public test::ModelTest {
protected:
    void SetUp() override {
        test::ModelTest::SetUp();
        LanguageOffset = 3000;
        test::SetMapFixture();
        std::error_code ec;
        std::filesystem::remove(PresetsPath(), ec);
    }
    static std::string PresetsPath() { return JoinPath(GetLocalAppDir(), "LegendPresets.cfg"); }
};

TEST_F(LegendLogicTest, LegendFallsBackToTheAutomaticLimitsWhenTheSumEndsAtZero) {
    AppObject().Status = 2;  // results: every quantity has its automatic limits
    NodeMapParameter = 12;
    NodeAutoClassLimits.ReDim(0, 9, 0, 15);
    for (int32_t k = 1; k <= 9; ++k) NodeAutoClassLimits(k, 12) = float(10 * k);
    struct Case {
        std::array<float, 9> limits;
        bool replaced;
    } cases[] = {{{0, 0, 0, 0, 0, 0, 0, 0, 0}, true},
                 {{-4, -3, -2, -1, 0, 1, 2, 3, 4}, true},
                 {{1, -1, 0, 0, 0, 0, 0, 0, 0}, false},
                 {{-1, -1, -1, -1, -1, -1, -1, -1, -1}, false}};
    for (const Case& c : cases) {
        for (int32_t k = 1; k <= 9; ++k) NodeClassLimits(k, 12) = c.limits[std::size_t(k - 1)];
        UseAutoLimitsWhenEmpty(true);
        EXPECT_EQ(NodeClassLimits(1, 12), c.replaced ? 10.0f : c.limits[0])
            << c.limits[0] << " " << c.limits[1];
    }
    // A project has no results: the limits of a result stay empty instead of taking limits
    // made of nothing; its ground levels, diameters and roughnesses have theirs.
    AppObject().Status = 1;
    for (int32_t k = 1; k <= 9; ++k) {
        NodeAutoClassLimits(k, 10) = float(k);
        LinkAutoClassLimits(k, 1) = LinkAutoClassLimits(k, 6) = float(k);
        NodeClassLimits(k, 12) = NodeClassLimits(k, 10) = LinkClassLimits(k, 1) = LinkClassLimits(k, 6) = 0;
    }
    UseAutoLimitsWhenEmpty(true, 12);
    UseAutoLimitsWhenEmpty(true, 10);
    UseAutoLimitsWhenEmpty(false, 1);
    UseAutoLimitsWhenEmpty(false, 6);
    EXPECT_EQ(NodeClassLimits(9, 12), 0);
    EXPECT_EQ(NodeClassLimits(9, 10), 9);
    EXPECT_EQ(LinkClassLimits(9, 1), 9);
    EXPECT_EQ(LinkClassLimits(9, 6), 9);
}

TEST(ProjectMapChoicesTest, StoredChoicesOfResultsBecomeWhatAProjectShows) {
    struct Case {
        int32_t node, link, projectNode, projectLink;
    } cases[] = {
        {3, 6, 3, 6},                  // ground level, diameter
        {8, 7, 8, 7},                  // nodes by their first link, wall roughness
        {3, 13, 3, 13},                // links in one grey
        {7, 27, 3, 23},                // water quality on both: ground level, links by it
        {1, 4, 3, 6},                  // head, flow
        {5, 5, 3, 6},                  // consumption, velocity
        {9, 35, 3, 23},                // supply sustainability
        {2, 14, 3, 23},                // links follow the nodes: then by ground level
        {8, 14, 8, 6},                 // links cannot follow nodes that follow links
        {8, 21, 8, 6},  {0, 0, 3, 6},  // nothing stored
    };
    for (const Case& c : cases) {
        int32_t node = c.node, link = c.link;
        ProjectMapChoices(node, link);
        EXPECT_EQ(node, c.projectNode) << c.node << " " << c.link;
        EXPECT_EQ(link, c.projectLink) << c.node << " " << c.link;
    }
}

TEST_F(LegendLogicTest, LimitTextAlwaysShowsTheDecimalSymbol) {
    EXPECT_EQ(LegendLimitText(12), "12.");
    EXPECT_EQ(LegendLimitText(0.126f), "0.13");
    EXPECT_EQ(LegendLimitText(2.5f), "2.5");
    EXPECT_EQ(LegendLimitText(12.3456f), "12.35");
    EXPECT_EQ(LegendLimitText(-3.25f), "-3.25");
    test::ScopedRegional comma(test::CommaSymbols());
    EXPECT_EQ(LegendLimitText(5), "5,");
    EXPECT_EQ(LegendLimitText(0.5f), "0,5");
}

TEST_F(LegendLogicTest, LegendTitles) {
    NodeMapParameter = 14;
    AppObject().Settings().Qualflag = 0;
    EXPECT_EQ(NodeLegendTitleId(), 0);
    AppObject().Settings().Qualflag = 2;
    EXPECT_EQ(NodeLegendTitleId(), 1336);
    NodeMapParameter = 15;
    EXPECT_EQ(NodeLegendTitleId(), 816);
    LinkParamChoice = 7;
    EXPECT_EQ(LinkLegendTitleId(), 1350);
    LinkParamChoice = 4;
    LinkMapParameter = 2;
    EXPECT_EQ(LinkLegendTitleId(), 1320);
    LinkParamChoice = 35;  // the rows list the node limits of supply sustainability
    NodeClassLimits(3, 15) = 42;
    EXPECT_EQ(LinkLegendLimit(3), 42);
}

TEST_F(LegendLogicTest, GeneratorStandardScaleAndGradients) {
    EXPECT_EQ(StepLimits(10, 5), (std::array<float, 9>{10, 15, 20, 25, 30, 35, 40, 45, 50}));
    NodeMapParameter = 15;
    EXPECT_EQ(StandardScale(), (std::array<float, 9>{0, 12.5f, 25, 37.5f, 50, 62.5f, 75, 87.5f, 100}));
    EXPECT_EQ(StandardColours(),
              (std::array<int32_t, 10>{255, 255, 255, 255, 255, 255, 255, 65280, 65280, 65280}));

    const auto g = MakeGradientColours(0x0000FF, 0xFF0000, 10);
    const int reds[10] = {255, 227, 198, 170, 142, 113, 85, 57, 28, 0};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(g[std::size_t(i)] & 0xFF, reds[i]) << i;
        EXPECT_EQ((g[std::size_t(i)] >> 16) & 0xFF, reds[9 - i]) << i;
    }
    for (int32_t c : MakeGradientColours(0x123456, 0x123456, 10)) EXPECT_EQ(c, 0x123456);
    std::array<int32_t, 10> colours{};
    colours[0] = 0x0000FF;
    colours[5] = 0x00FF00;
    colours[9] = 0xFF0000;
    const auto three = GradientColours(colours, true);
    EXPECT_EQ(three[0], 0x0000FF);
    EXPECT_EQ(three[5], 0x00FF00);  // the middle set point keeps its colour
    EXPECT_EQ(three[9], 0xFF0000);
}

TEST_F(LegendLogicTest, OkStoresIntoTheTablesOfTheShownQuantity) {
    const std::array<std::string, 9> boxes = {"1", "2", "3", "4", "5", "6", "7", "8", "9"};
    std::array<int32_t, 10> colours{};
    colours.fill(0x111111);
    // A link legend while links follow head above ground level: the node column 12.
    LinkParamChoice = 21;
    StoreLegend(0, boxes, colours, true);
    EXPECT_EQ(NodeMapParameter, 12);
    EXPECT_EQ(NodeClassLimits(3, 12), 3);
    EXPECT_EQ(NodeScaleLimits(9, 12), 9);
    EXPECT_EQ(NodeLegendColors(4), 0x111111);
    EXPECT_EQ(LegendGradientMode, 3);
    EXPECT_FALSE(DialogCancelled);
    // A plain link legend: the link column of the shown link quantity.
    LinkParamChoice = 6;
    LinkMapParameter = 1;
    StoreLegend(0, boxes, colours, false);
    EXPECT_EQ(LinkClassLimits(4, 1), 4);
    EXPECT_EQ(LinkLegendColors(0), 0x111111);
    EXPECT_EQ(LegendGradientMode, 2);
}

// A limit is read as every window reads a number typed or pasted, with either decimal mark,
// as the Single it is kept in: a box that holds none (a word, grouping, 39 nines) is given
// back with the reason naming it, and nothing is stored; limits the generator would make
// beyond a Single are no limits.
TEST_F(LegendLogicTest, LimitsAreReadAsTypedAndABoxHoldingNoneStoresNothing) {
    const std::string nines(39, '9');
    for (const auto& symbols : {test::PointSymbols(), test::CommaSymbols()}) {
        test::ScopedRegional regional(symbols);
        std::array<int32_t, 10> colours{};
        LinkParamChoice = 6;
        LinkMapParameter = 1;
        StoreLegend(0, {"1.5", "2,5", "3", "4", "5", "6", "7", "8", "-1E-46"}, colours, false);
        EXPECT_FLOAT_EQ(LinkClassLimits(1, 1), 1.5f);
        EXPECT_FLOAT_EQ(LinkClassLimits(2, 1), 2.5f);
        EXPECT_FLOAT_EQ(LinkClassLimits(3, 1), 3);
        EXPECT_FLOAT_EQ(LinkClassLimits(9, 1), 0);
        struct Case {
            std::string text;
            std::string reason;
        } cases[] = {
            // An emptied box would take the limit before it, unseen.
            {"", "Class limit 5: the box is empty. Type a limit."},
            {"  ", "Class limit 5: the box is empty. Type a limit."},
            {nines, "Class limit 5: \"" + nines + "\" is too large a number."},
            {"fluoride", "Class limit 5: \"fluoride\" is not a number."},
            {"1,234.5",
             "Class limit 5: \"1,234.5\" is not read as a number: type it without digit grouping "
             "and with one decimal mark (\"" +
                 symbols.decimal + "\", or a point or comma)."},
        };
        for (const Case& c : cases) {
            std::array<std::string, 9> boxes = {"1", "2", "3", "4", c.text, "6", "7", "8", "9"};
            const StoredLegend stored = StoreLegend(0, boxes, colours, true);
            EXPECT_EQ(stored.refusedBox, 4) << c.text;
            EXPECT_EQ(stored.reason, c.reason);
            EXPECT_EQ(LegendBoxRefusal(4, c.text), c.reason);
            EXPECT_FLOAT_EQ(LinkClassLimits(1, 1), 1.5f);  // nothing stored
            EXPECT_EQ(LegendGradientMode, 2);
        }
        float v = 0;
        EXPECT_TRUE(ReadLegendLimit("3" + std::string(symbols.decimal == "," ? "." : ",") + "5", v));
        EXPECT_FLOAT_EQ(v, 3.5f);
        std::array<float, 9> limits{};
        EXPECT_FALSE(StepLimitsHeld(3e38f, 1e38f, limits));
        EXPECT_EQ(limits[0], 0);
        EXPECT_TRUE(StepLimitsHeld(-3e38f, 5e37f, limits));
        EXPECT_FLOAT_EQ(limits[8], 1e38f);
    }
}

TEST_F(LegendLogicTest, PresetsFileRoundTrip) {
    int32_t index = -1;
    auto names = LoadPresetNames(1, index);
    ASSERT_EQ(names, std::vector<std::string>{"Custom..."});
    EXPECT_EQ(index, 0);
    const std::array<float, 9> limits = {10, 12.5f, 1000, 4, 5, 6, 7, 8, 9};
    const std::array<int32_t, 10> colours = {255, 255, 255, 255, 255, 255, 255, 65280, 65280, 65280};
    {
        test::ScopedRegional comma(test::CommaSymbols());
        SavePreset(1, 0, "Custom...", limits, colours);
        SavePreset(1, 1, "Pressure", limits, colours);
        SavePreset(1, 2, "Quality", {1, 2, 3, 4, 5, 6, 7, 8, 9}, colours);
    }
    EXPECT_EQ(profile::GetString(PresetsPath(), "NodePresets", "RangePreset0", ""),
              "10.00, 12.50, 1000.00, 4.00, 5.00, 6.00, 7.00, 8.00, 9.00");
    EXPECT_EQ(profile::GetString(PresetsPath(), "NodePresets", "ColorPreset1", ""),
              "255, 255, 255, 255, 255, 255, 255, 65280, 65280, 65280");
    names = LoadPresetNames(1, index);
    EXPECT_EQ(names, (std::vector<std::string>{"Custom...", "Pressure", "Quality"}));
    EXPECT_EQ(index, 2);
    const LegendPreset p = LoadPreset(1, 1);
    EXPECT_EQ(p.limits[1], 12.5f);
    EXPECT_EQ(p.colours[9], 65280);
    // The link presets are a section of their own.
    EXPECT_EQ(LoadPresetNames(0, index).size(), 1u);
    // Deleting the last keys; an index that is no longer a position falls back to 0.
    DeletePresetKeys(1, 2);
    EXPECT_EQ(LoadPresetNames(1, index).size(), 2u);
    EXPECT_EQ(index, 0);
    // A short range changes only the first limits; a colour word that is not a number is black.
    profile::WriteString(PresetsPath(), "NodePresets", "RangePreset1", "3.5, 4");
    profile::WriteString(PresetsPath(), "NodePresets", "ColorPreset1", "12, x");
    const LegendPreset q = LoadPreset(1, 1);
    EXPECT_EQ(q.limits.size(), 2u);
    EXPECT_EQ(q.colours, (std::vector<int32_t>{12, 0}));
    // Entry 0 kept under the other language's name reads in the language in use.
    profile::WriteString(PresetsPath(), "NodePresets", "LabelPreset0", "Aangepast...");
    EXPECT_EQ(LoadPresetNames(1, index).front(), "Custom...");
}

TEST_F(LegendLogicTest, ColourCodingOptionsAndTheRefusedPair) {
    struct Case {
        int32_t nodeOption, linkOption;
        bool stored;
        int32_t nodeChoice, linkChoice, nodeQ, linkQ;
    } cases[] = {
        {0, 0, true, 1, 4, 12, 2},  {1, 6, true, 2, 22, 13, 2}, {7, 6, true, 9, 35, 15, 2},
        {2, 5, true, 3, 13, 10, 2}, {8, 2, true, 8, 6, 10, 1},  {8, 6, false, 8, 6, 10, 1},
        {6, 7, true, 7, 9, 14, 7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StoreParamChoice(c.nodeOption, c.linkOption), c.stored)
            << c.nodeOption << "," << c.linkOption;
        EXPECT_EQ(NodeParamChoice, c.nodeChoice) << c.nodeOption << "," << c.linkOption;
        EXPECT_EQ(LinkParamChoice, c.linkChoice) << c.nodeOption << "," << c.linkOption;
        EXPECT_EQ(NodeMapParameter, c.nodeQ) << c.nodeOption << "," << c.linkOption;
        EXPECT_EQ(LinkMapParameter, c.linkQ) << c.nodeOption << "," << c.linkOption;
    }
    EXPECT_EQ(NodeOptionOfChoice(9, 0.0001f), 8);
    EXPECT_EQ(NodeOptionOfChoice(9, 0.5f), 7);
    for (int32_t code : {14, 21, 27, 35, 99}) EXPECT_EQ(LinkOptionOfChoice(code), 6) << code;
    EXPECT_EQ(LinkOptionOfChoice(9), 7);
}

}  // namespace
}  // namespace pelmo
