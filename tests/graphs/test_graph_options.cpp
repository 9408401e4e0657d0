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

// Runs the rules of the graph options dialog as plain functions on a prepared graph.
// GraphOptionFieldsOf turns the graph into box texts, a test edits those texts,
// CheckGraphOptionFields returns a refusal or nothing, and ApplyGraphOptions then writes the
// accepted texts into a graph. The extra data file is read by ReadDataFile, whose complaints are
// collected by the recording user interface. Language, time unit and number symbols are global
// state, so they are set before any text is made or read.
class GraphOptionsTest : public ::testing::Test {
protected:
    // The resets come first so that the language and time unit chosen here stand on top of them,
    // and the unit names are set after the unit they belong to.
    void SetUp() override {
        ResetModelState();
        ResetShellState();
        LanguageOffset = 3000;
        ResultTimeUnit = 2;
        SetTimeUnitNames();
        dir_ = test::MakeTempDir("graphopt");
        g_.Caption = "Graph flow rate";
        g_.Xaxis = Axis(0, 24, 2, false);
        // Three decimals and a negative limit would expose rounding to two decimals, and the
        // interval of 0 gives the empty tick box. The horizontal axis is fixed and this one
        // automatic, so both states of the check box occur.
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
    // Writes the text into the test's own folder and returns the full path in the form
    // DataFileName takes.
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
        // Limits with the digits they hold (two decimals at least): OK does not round them.
        EXPECT_EQ(f.minY, comma ? "-12,345" : "-12.345");
        // No thousands separator is written, under either set of symbols.
        EXPECT_EQ(f.maxY, comma ? "1234,567" : "1234.567");
        EXPECT_EQ(f.ticX, comma ? "2,00" : "2.00");
        EXPECT_EQ(f.ticY, "");  // an interval of 0
        EXPECT_FALSE(f.xAuto);
        EXPECT_TRUE(f.yAuto);
        // OK with the boxes as they opened reads the same limits back.
        GraphData copy = g_;
        GraphOptionFields typed = f;
        // With the automatic box ticked the typed limits would be ignored and the old ones kept,
        // so the round trip would prove nothing.
        typed.yAuto = false;
        ASSERT_FALSE(CheckGraphOptionFields(typed));
        ApplyGraphOptions(copy, typed);
        EXPECT_EQ(float(copy.Yaxis.Min), float(g_.Yaxis.Min));
        EXPECT_EQ(float(copy.Yaxis.Max), float(g_.Yaxis.Max));
        EXPECT_FALSE(copy.Yaxis.AutomaticScale);
    }
}

TEST_F(GraphOptionsTest, ApplyingAnAxis) {
    struct Case {
        const char *min, *max, *tic;
        bool automatic;
        // True if the axis must end up with a fixed scale. If false, the three numbers after it
        // are those SetUp gave the axis, which shows that ApplyGraphOptions left them alone.
        bool fixed;
        double lo, hi, interval;
    };
    const Case cases[] = {
        {"0", "35", "", false, true, 0, 35, 5},  // the rounded interval
        {"0", "100", "", false, true, 0, 100, 50},
        {"-5", "5", "2.5", false, true, -5, 5, 2.5},         // the typed one
        {"", "", "", false, false, -12.345, 1234.567, 0},    // two empty boxes: automatic
        {"0", "35", "", true, false, -12.345, 1234.567, 0},  // the box ticked
    };
    for (const Case& c : cases) {
        ScopedRegional regional(test::PointSymbols());
        // A fresh copy for each row, because the automatic rows expect the limits from SetUp and
        // not those of the row before.
        GraphData g = g_;
        GraphOptionFields f = GraphOptionFieldsOf(g);
        f.minY = c.min, f.maxY = c.max, f.ticY = c.tic, f.yAuto = c.automatic;
        SCOPED_TRACE(std::string(c.min) + " .. " + c.max + " / " + c.tic);
        // Applying follows a passed check, as it does on OK. The boxes of the horizontal axis stay
        // as they opened, so only the vertical ones decide.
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
    // Nothing creates this file in the test's folder, so opening it must fail.
    const std::string missing = (dir_ / "none.dat").string();
    // Each row breaks one rule and names the box at fault. A number too large is refused even with
    // the automatic box ticked. An empty maximum beside a minimum of 5 is refused at the maximum,
    // whereas two empty limits mean an automatic scale.
    const Case cases[] = {
        {missing, "0", "24", "2", false, OptionBox::kFile, "Cannot open " + missing + " data file"},
        {"", "abc", "24", "2", false, OptionBox::kMinX, "Scale X axis: \"abc\" is not a number."},
        {"", "0", "1e99", "2", true, OptionBox::kMaxX, "Scale X axis: \"1e99\" is too large for a graph."},
        {"", "0", "24", "-2", false, OptionBox::kTicX,
         "Scale X axis: The tick interval must be greater than 0."},
        // 0 would leave the axis without ticks, labels and grid.
        {"", "0", "24", "0", false, OptionBox::kTicX,
         "Scale X axis: The tick interval must be greater than 0."},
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
        // The result is empty when the fields are accepted, so the test must stop here before
        // reading the box and message.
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
    // The same 10 to 1 range is refused once the box is unticked, at the maximum.
    ASSERT_TRUE(CheckGraphOptionFields(f));
    EXPECT_EQ(CheckGraphOptionFields(f)->box, OptionBox::kMaxY);
}

TEST_F(GraphOptionsTest, ExtraDataFile) {
    struct Case {
        std::string text;
        int32_t unit;  // results' time unit: 2 hours, 3 minutes, 4 seconds
        // The points expected after conversion to the results' unit, in file order.
        std::vector<std::pair<float, float>> points;
        std::vector<std::string> refused;  // the lines the message names
    };
    const Case cases[] = {
        {"; only comments\r\n\r\n5\r\n7 ; one number\r\n",
         2,
         {},
         {"line 3: only \"5\", a point has two numbers", "line 4: only \"7\", a point has two numbers"}},
        {"2 10\r\n3,12 extra words\r\n\t4\t8.5\r\n", 2, {{2, 10}, {3, 12}, {4, 8.5f}}, {}},
        {"2 10\r\n", 3, {{120, 10}}, {}},
        {"2 10\r\n", 4, {{2, 10}}, {}},
        {"x y\r\n1 2\r\n", 2, {{1, 2}}, {"line 1: \"x\" is not a number"}},
        {"1 1e39\r\n2 3\r\n", 2, {{2, 3}}, {"line 1: \"1e39\" is too large for a graph"}},
        // Beyond a Double: refused with its line, never an exception.
        {"1 1e400\r\n-1e999 4\r\n2 3\r\n",
         2,
         {{2, 3}},
         {"line 1: \"1e400\" is too large for a graph", "line 2: \"-1e999\" is too large for a graph"}},
        // Times as the tables write them: hours and minutes (and seconds), in the results' unit.
        {"00:00\t28.5\r\n01:30\t28.25\r\n24:00:36\t27\r\n",
         2,
         {{0, 28.5f}, {1.5f, 28.25f}, {24.01f, 27}},
         {}},
        {"01:30 5\r\n", 3, {{90, 5}}, {}},
        {"00:01 5\r\n", 4, {{60, 5}}, {}},
        {"1:75 2\r\n1:5 3\r\n", 2, {{1 + 5.0f / 60, 3}}, {"line 1: \"1:75\" is not a number"}},
    };
    // The file's format does not follow the regional symbols: under both sets 28.5 is one number
    // and 3,12 is two, with the same points expected.
    for (bool comma : {false, true}) {
        ScopedRegional regional(comma ? test::CommaSymbols() : test::PointSymbols());
        for (const Case& c : cases) {
            ResultTimeUnit = c.unit;
            // The names depend on the unit, so they are set again after each change of it.
            SetTimeUnitNames();
            GraphData g = g_;
            g.DataFileName = File("data.dat", c.text);
            // The recorder lives for the whole test, so it is emptied to count the messages of
            // this read alone.
            ui_.Clear();
            ReadDataFile(g);
            SCOPED_TRACE(c.text);
            // A file that opens counts as loaded even if none of its lines is a point, as in the
            // first case.
            EXPECT_TRUE(g.DataFileLoaded);
            if (c.refused.empty()) {
                EXPECT_TRUE(ui_.messages.empty());
            } else {
                // All refused lines share one message, however many there are.
                ASSERT_EQ(ui_.messages.size(), 1u);
                // One line or point is said in the singular.
                const bool one = c.refused.size() == 1;
                // The message has a heading with the number of refused lines, then those lines,
                // then the number of points read. The first case starts with 2 lines and ends with
                // 0 points.
                std::string told = g.DataFileName + ": " + std::to_string(c.refused.size()) +
                                   (one ? " line is not a point and was left out"
                                        : " lines are not points and were left out") +
                                   " (a point is a time or a number, then a number):";
                for (const std::string& line : c.refused) told += "\r\n" + line;
                told += "\r\n" + std::to_string(c.points.size()) +
                        (c.points.size() == 1 ? " point was read." : " points were read.");
                EXPECT_EQ(ui_.messages[0].prompt, told);
            }
            // A wrong count stops the test here, before the loop asks for points that were not
            // read.
            ASSERT_EQ(g.DataPointCount, int32_t(c.points.size()));
            for (std::size_t i = 0; i < c.points.size(); ++i) {
                // Points are numbered from 1, hence the i + 1.
                EXPECT_FLOAT_EQ(g.DataX(int32_t(i) + 1), c.points[i].first);
                EXPECT_FLOAT_EQ(g.DataY(int32_t(i) + 1), c.points[i].second);
            }
        }
    }
    // More points than a graph holds, a folder, and an empty file box.
    GraphData g = g_;
    std::string many;
    // One line more than the 32767 points a graph holds, so exactly one is left unread.
    for (int i = 0; i < 32768; ++i) many += "1 2\n";
    g.DataFileName = File("many.dat", many);
    ui_.Clear();
    ReadDataFile(g);
    // Reaching the limit is no failure: the points read so far are kept and the file counts as
    // loaded.
    EXPECT_TRUE(g.DataFileLoaded);
    EXPECT_EQ(g.DataPointCount, 32767);
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].prompt, g.DataFileName +
                                          " holds more than 32767 points; the rest was not read.\r\n32767 "
                                          "points were read.");
    g.DataFileName = dir_.string();
    // The graph still has the points of the big file marked as loaded, so this also shows that a
    // failed read clears the mark.
    ReadDataFile(g);
    EXPECT_FALSE(g.DataFileLoaded);
    // A file is loaded again first, since otherwise the mark would already be false and the last
    // check would prove nothing.
    g.DataFileName = File("one.dat", "1 2\n");
    ReadDataFile(g);
    ASSERT_TRUE(g.DataFileLoaded);
    GraphOptionFields f = GraphOptionFieldsOf(g);
    // Blanks alone count as an empty box: applying it drops the loaded data and clears the name.
    f.file = "  ";
    ApplyGraphOptions(g, f);
    EXPECT_FALSE(g.DataFileLoaded);
    EXPECT_EQ(g.DataFileName, "");
}

}  // namespace
}  // namespace pelmo
