// The options dialog's rules without its window: the texts it opens with, the refusals of
// its OK, what OK writes into the graph, and the extra data file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "graphs/graph_options.h"
#include "model/model_state.h"
#include "model/model_test_util.h"
#include "platform/recording_ui.h"
#include "shell/shell_state.h"
#include "support/test_env.h"

namespace pelmo {
namespace {

using test::ScopedRegional;

class GraphOptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetModelState();
        ResetShellState();
        LanguageOffset = 3000;
        ResultTimeUnit = 2;
        SetTimeUnitNames();
        dir_ = test::MakeTempDir("graphopt");
        g_.Caption = "Graph flow rate";
        g_.Xaxis = Axis(0, 24, 2, false);
        g_.Yaxis = Axis(-12.345, 1234.567, 0, true);
        g_.Xaxis.Title = "Time (hr)";
        g_.Yaxis.Title = "Flow rate (m3/h)";
    }
    static CGraphAxis Axis(double min, double max, double interval, bool automatic) {
        CGraphAxis a;
        a.Min = min;
        a.Max = max;
        a.Interval = interval;
        a.AutomaticScale = automatic;
        return a;
    }
    std::string File(const std::string& name, const std::string& text) {
        test::WriteFileBytes(dir_ / name, text);
        return (dir_ / name).string();
    }

    ScopedRecordingUi ui_;
    std::filesystem::path dir_;
    GraphData g_;
};

TEST_F(GraphOptionsTest, TheBoxesOpenWithTheGraphsSettings) {
    for (bool comma : {false, true}) {
        ScopedRegional regional(comma ? test::CommaSymbols() : test::PointSymbols());
        const GraphOptionFields f = GraphOptionFieldsOf(g_);
        EXPECT_EQ(f.title, "Graph flow rate");
        EXPECT_EQ(f.xTitle, "Time (hr)");
        EXPECT_EQ(f.minY, comma ? "-12,35" : "-12.35");
        EXPECT_EQ(f.maxY, comma ? "1.234,57" : "1,234.57");
        EXPECT_EQ(f.ticX, comma ? "2,00" : "2.00");
        EXPECT_EQ(f.ticY, "");  // an interval of 0
        EXPECT_FALSE(f.xAuto);
        EXPECT_TRUE(f.yAuto);
        // OK with the boxes as they opened reads the same limits back.
        GraphData copy = g_;
        GraphOptionFields typed = f;
        typed.yAuto = false;
        ASSERT_FALSE(CheckGraphOptionFields(typed));
        ApplyGraphOptions(copy, typed);
        EXPECT_FLOAT_EQ(float(copy.Yaxis.Min), -12.35f);
        EXPECT_FLOAT_EQ(float(copy.Yaxis.Max), 1234.57f);
        EXPECT_FALSE(copy.Yaxis.AutomaticScale);
    }
}

TEST_F(GraphOptionsTest, ApplyingAnAxis) {
    struct Case {
        const char *min, *max, *tic;
        bool automatic;
        bool fixed;
        double lo, hi, interval;
    };
    const Case cases[] = {
        {"0", "35", "", false, true, 0, 35, 5},  // the rounded interval
        {"0", "100", "", false, true, 0, 100, 50},
        {"-5", "5", "2.5", false, true, -5, 5, 2.5},         // the typed one
        {"0", "35", "0", false, true, 0, 35, 0},             // 0: no ticks
        {"", "", "", false, false, -12.345, 1234.567, 0},    // two empty boxes: automatic
        {"0", "35", "", true, false, -12.345, 1234.567, 0},  // the box ticked
    };
    for (const Case& c : cases) {
        ScopedRegional regional(test::PointSymbols());
        GraphData g = g_;
        GraphOptionFields f = GraphOptionFieldsOf(g);
        f.minY = c.min, f.maxY = c.max, f.ticY = c.tic, f.yAuto = c.automatic;
        SCOPED_TRACE(std::string(c.min) + " .. " + c.max + " / " + c.tic);
        ASSERT_FALSE(CheckGraphOptionFields(f));
        ApplyGraphOptions(g, f);
        EXPECT_EQ(g.Yaxis.AutomaticScale, !c.fixed);
        EXPECT_FLOAT_EQ(float(g.Yaxis.Min), float(c.lo));
        EXPECT_FLOAT_EQ(float(g.Yaxis.Max), float(c.hi));
        EXPECT_FLOAT_EQ(float(g.Yaxis.Interval), float(c.interval));
    }
    // Titles, caption and the gradient are taken as typed.
    GraphOptionFields f = GraphOptionFieldsOf(g_);
    f.title = "My graph";
    f.yTitle = "Q";
    f.gradient = true;
    ApplyGraphOptions(g_, f);
    EXPECT_EQ(g_.Caption, "My graph");
    EXPECT_EQ(g_.Yaxis.Title, "Q");
    EXPECT_TRUE(g_.GradientBackground);
}

TEST_F(GraphOptionsTest, OkRefusesWhatItCannotUseAndSaysWhy) {
    ScopedRegional regional(test::PointSymbols());
    struct Case {
        std::string file, minX, maxX, ticX;
        bool xAuto;
        OptionBox box;
        std::string message;
    };
    const std::string missing = (dir_ / "none.dat").string();
    const Case cases[] = {
        {missing, "0", "24", "2", false, OptionBox::kFile, "Cannot open " + missing + " data file"},
        {"", "abc", "24", "2", false, OptionBox::kMinX, "Scale X axis: This is not a number: abc"},
        {"", "0", "1e99", "2", true, OptionBox::kMaxX, "Scale X axis: This is not a number: 1e99"},
        {"", "0", "24", "-2", false, OptionBox::kTicX, "Scale X axis: The tick interval cannot be negative."},
        {"", "24", "0", "", false, OptionBox::kMaxX,
         "Scale X axis: The maximum must be greater than the minimum."},
        {"", "5", "5", "", false, OptionBox::kMaxX,
         "Scale X axis: The maximum must be greater than the minimum."},
        {"", "5", "", "", false, OptionBox::kMaxX,
         "Scale X axis: The maximum must be greater than the minimum."},
    };
    for (const Case& c : cases) {
        GraphOptionFields f = GraphOptionFieldsOf(g_);
        f.file = c.file, f.minX = c.minX, f.maxX = c.maxX, f.ticX = c.ticX, f.xAuto = c.xAuto;
        const auto refusal = CheckGraphOptionFields(f);
        ASSERT_TRUE(refusal) << c.message;
        EXPECT_EQ(refusal->box, c.box) << c.message;
        EXPECT_EQ(refusal->message, c.message);
    }
    // A reversed range with the automatic box ticked is no refusal: the box wins.
    GraphOptionFields f = GraphOptionFieldsOf(g_);
    f.minY = "10";
    f.maxY = "1";
    f.yAuto = true;
    EXPECT_FALSE(CheckGraphOptionFields(f));
    f.yAuto = false;
    ASSERT_TRUE(CheckGraphOptionFields(f));
    EXPECT_EQ(CheckGraphOptionFields(f)->box, OptionBox::kMaxY);
}

TEST_F(GraphOptionsTest, ExtraDataFile) {
    struct Case {
        std::string text;
        int32_t unit;  // results' time unit: 2 hours, 3 minutes, 4 seconds
        bool loaded;
        std::vector<std::pair<float, float>> points;
    };
    const Case cases[] = {
        {"; only comments\r\n\r\n5\r\n7 ; one number\r\n", 2, true, {}},
        {"2 10\r\n3,12 extra words\r\n\t4\t8.5\r\n", 2, true, {{2, 10}, {3, 12}, {4, 8.5f}}},
        {"2 10\r\n", 3, true, {{120, 10}}},
        {"2 10\r\n", 4, true, {{2, 10}}},
        {"x y\r\n1 2\r\n", 2, true, {{0, 0}, {1, 2}}},
        {"1 1e39\r\n", 2, false, {}},
    };
    for (bool comma : {false, true}) {
        ScopedRegional regional(comma ? test::CommaSymbols() : test::PointSymbols());
        for (const Case& c : cases) {
            ResultTimeUnit = c.unit;
            SetTimeUnitNames();
            GraphData g = g_;
            g.DataFileName = File("data.dat", c.text);
            ui_.Clear();
            ReadDataFile(g);
            SCOPED_TRACE(c.text);
            EXPECT_EQ(g.DataFileLoaded, c.loaded);
            if (!c.loaded) {
                ASSERT_EQ(ui_.messages.size(), 1u);
                EXPECT_EQ(ui_.messages[0].prompt, "Cannot read data from " + g.DataFileName);
                continue;
            }
            EXPECT_TRUE(ui_.messages.empty());
            ASSERT_EQ(g.DataPointCount, int32_t(c.points.size()));
            for (std::size_t i = 0; i < c.points.size(); ++i) {
                EXPECT_FLOAT_EQ(g.DataX(int32_t(i) + 1), c.points[i].first);
                EXPECT_FLOAT_EQ(g.DataY(int32_t(i) + 1), c.points[i].second);
            }
        }
    }
    // More points than a graph holds, a folder, and an empty file box.
    GraphData g = g_;
    std::string many;
    for (int i = 0; i < 32768; ++i) many += "1 2\n";
    g.DataFileName = File("many.dat", many);
    ReadDataFile(g);
    EXPECT_FALSE(g.DataFileLoaded);
    g.DataFileName = dir_.string();
    ReadDataFile(g);
    EXPECT_FALSE(g.DataFileLoaded);
    g.DataFileName = File("one.dat", "1 2\n");
    ReadDataFile(g);
    ASSERT_TRUE(g.DataFileLoaded);
    GraphOptionFields f = GraphOptionFieldsOf(g);
    f.file = "  ";
    ApplyGraphOptions(g, f);
    EXPECT_FALSE(g.DataFileLoaded);
    EXPECT_EQ(g.DataFileName, "");
}

}  // namespace
}  // namespace pelmo
