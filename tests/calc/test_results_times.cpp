// Time texts: a result time as hours and minutes in each unit, the time typed by the user,
// the step found for it, and the time label, under a point and a comma decimal symbol.
#include <gtest/gtest.h>

#include "calc/results_times.h"
#include "results_test_util.h"

namespace pelmo::test {
namespace {

class ResultsTimesTest : public ResultsTest {};

TEST_F(ResultsTimesTest, TimeValuesInEachUnit) {
    struct Case {
        std::string unit;
        float time;
        std::string text, withSeconds;
    } cases[] = {
        {"hr", 1.5f, "01:30", "01:30:00"},     {"HOUR", 1.999f, "01:59", "01:59:56"},
        {"hr", 2.99999f, "03:00", "03:00:00"}, {"hr", 0, "00:00", "00:00:00"},
        {"uur", 60.25f, "60:15", "60:15:00"},  {"hr", 123.5f, "123:30", "123:30:00"},
        {"SEC", 3725, "01:02", "01:02:05"},    {"sec", 59, "00:00", "00:00:59"},
        {"MIN", 90, "01:30", "01:30:00"},      {"DAY", 0.25f, "06:00", "06:00:00"},
        {"day", 2.5f, "60:00", "60:00:00"},    {"hr", 1E20f, "Inf.", "Inf."},
        {"sec", 1E20f, "Inf.", "Inf."},        {"hr", -0.5f, "-01:30", "-01:30:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit + " " + std::to_string(c.time));
        EXPECT_EQ(FormatTimeValue(c.time, false, c.unit), c.text);
        EXPECT_EQ(FormatTimeValue(c.time, true, c.unit), c.withSeconds);
    }
    // Without a unit name the results' own unit counts.
    ResultTimeUnitName = "min";
    EXPECT_EQ(FormatTimeValue(75, false), "01:15");
    // Dutch unit words: "dag" is a day.
    LanguageOffset = 0;
    EXPECT_EQ(FormatTimeValue(0.5f, false, "dag"), "12:00");
}

TEST_F(ResultsTimesTest, TypedTimesAreReadAsHours) {
    struct Case {
        std::string text;
        float point, comma;
    } cases[] = {
        {"1:30", 1.5f, 1.5f}, {"1:30:36", 1.51f, 1.51f}, {"2", 2, 2},
        {"abc", 0, 0},        {":30", 0.5f, 0.5f},       {"1.5", 1.5f, 15},
        {"1,5", 15, 1.5f},    {"0:90", 1.5f, 1.5f},      {"1:30,5", 1 + 305.0f / 60, 1 + 30.5f / 60},
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        {
            ScopedRegional r(PointSymbols());
            EXPECT_FLOAT_EQ(ParseTimeText(c.text), c.point);
        }
        {
            ScopedRegional r(CommaSymbols());
            EXPECT_FLOAT_EQ(ParseTimeText(c.text), c.comma);
        }
    }
    EXPECT_THROW(ParseTimeText("1E39"), std::overflow_error);
}

TEST_F(ResultsTimesTest, TheStepAtOrBelowATypedTime) {
    struct Case {
        std::string text, unit;
        float start, step;
        int32_t last;
        float expected;
    } cases[] = {
        {"1:40", "hr", 0, 0.5f, 48, 1.5f},
        {"1:30", "hr", 0, 0.5f, 48, 1.5f},
        {"0:10", "hr", 0, 0.5f, 48, 0},
        {"1:40", "min", 0, 15, 96, 90},
        {"100", "hr", 0, 0.5f, 48, 24},    // beyond the last step: the last step
        {"0:10", "hr", 2, 1, 10, 2},       // before the first step: the first step
        {"3:20", "min", 60, 15, 20, 195},  // a start in minutes is scaled with the step
        {"100", "sec", 3600, 60, 1440, 90000},
        {"1:00", "day", 0, 0.5f, 4, 0},
        {"13:00", "day", 0, 0.5f, 4, 0.5f},
        // A year of quarter hours, on both sides of a 16-bit count of steps.
        {"8191:45", "hr", 0, 0.25f, 35040, 8191.75f},
        {"8192:10", "hr", 0, 0.25f, 35040, 8192},
        {"8759:59", "hr", 0, 0.25f, 35040, 8759.75f},
        {"9000", "hr", 0, 0.25f, 35040, 8760},
        {"8191:45", "min", 0, 15, 35040, 491505},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " " + c.unit);
        EXPECT_FLOAT_EQ(AskTimeStep(c.text, c.unit, c.start, c.step, c.last, -1), c.expected);
    }
    // Far beyond the last of 40000 steps: the last step; a number beyond a Single keeps the
    // current time.
    EXPECT_EQ(AskTimeStep("100000", "sec", 0, 1, 40000, 7), 40000);
    EXPECT_EQ(AskTimeStep("1E39", "hr", 0, 1, 10, 7), 7);

    // The loaded results: the time bar's range comes from their duration.
    ResultTimeUnitName = "HOUR";
    ResultStartTime = 0, TimeStepLength = 1, SimulationDuration = 24, CurrentTime = 3;
    EXPECT_EQ(AskTimeStep("5:59"), 5);
    EXPECT_EQ(AskTimeStep("30"), 24);
}

TEST_F(ResultsTimesTest, TimeLabelIsInHoursAndMinutesWithTheHourWord) {
    ResultTimeUnitName = "MIN";
    CurrentTime = 750;
    EXPECT_EQ(FormatTimeLabel(), "Time: 12:30 hr");
    LanguageOffset = 0;
    SetTimeUnitNames();
    EXPECT_EQ(FormatTimeLabel(), "Tijd: 12:30 uur");
}

}  // namespace
}  // namespace pelmo::test
