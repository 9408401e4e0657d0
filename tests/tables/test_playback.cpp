// The arithmetic of result playback: the steps a tick moves to, the interval dialog's range
// and text, the caption.
#include <gtest/gtest.h>

#include <vector>

#include "model/model_state.h"
#include "model/model_test_util.h"
#include "resources/string_table.h"
#include "shell/shell_state.h"
#include "tables/playback.h"

namespace pelmo::test {
namespace {

// A step that would pass the maximum goes back to 0, and the excess is not carried over: over
// 0..10 by 3, 9 + 3 = 12 gives 0, not 1. Landing exactly on the maximum is still shown, as 5 + 5 =
// 10 is. A bar with the single step 0 stays there.
TEST(Playback, TicksAddTheIntervalAndWrapToTheFirstStep) {
    struct Case {
        int32_t interval, minimum, maximum, start;
        std::vector<int32_t> shown;
    } cases[] = {
        {3, 0, 10, 0, {3, 6, 9, 0, 3, 6}}, {1, 0, 3, 2, {3, 0, 1, 2}}, {5, 0, 10, 5, {10, 0, 5, 10}},
        {12, 0, 24, 20, {0, 12, 24, 0}},   {1, 0, 0, 0, {0, 0}},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> shown;
        int32_t value = c.start;
        // Each result is the start of the next tick, so one wrong step spoils the rest of the row.
        for (std::size_t i = 0; i < c.shown.size(); ++i)
            shown.push_back(value = NextPlaybackStep(value, c.interval, c.minimum, c.maximum));
        EXPECT_EQ(shown, c.shown) << c.interval << " over " << c.minimum << ".." << c.maximum;
    }
}

TEST(Playback, TheIntervalDialogsRangeAndText) {
    // Half the steps of the bar, rounded half to even: 24 steps give 12.
    struct Case {
        int32_t barMax, sliderMax;
    } ranges[] = {{23, 12}, {24, 12}, {25, 13}, {2, 2}, {0, 0}, {10, 6}};
    // The maximum counts as a step: 0..25 has 26 steps and gives 13. Ties go to the even number:
    // 25 steps are 12.5 and give 12, 11 steps are 5.5 and give 6.
    for (const Case& c : ranges) EXPECT_EQ(IntervalSliderMaximum(0, c.barMax), c.sliderMax) << c.barMax;
    // Interval times step length, rounded to a whole number with ties to even: 0.75 reads 1, 0.5
    // reads 0 and 1.5 reads 2.
    EXPECT_EQ(IntervalTimeText(3, 0.25f), "1");
    EXPECT_EQ(IntervalTimeText(2, 0.25f), "0");
    EXPECT_EQ(IntervalTimeText(6, 0.25f), "2");
    EXPECT_EQ(IntervalTimeText(4, 1.0f), "4");
}

TEST(Playback, TheCaptionShowsTheTimeAndThePace) {
    ResetModelState();
    LanguageOffset = 3000;
    ResultTimeUnit = 2;
    SetTimeUnitNames();
    for (bool comma : {false, true}) {
        ScopedRegional regional(comma ? CommaSymbols() : PointSymbols());
        // Hours and minutes come from a fraction of hours, the pace from milliseconds. The decimal
        // sign of the region touches the pace only.
        EXPECT_EQ(PlaybackCaption(5.5f, 500),
                  comma ? "Time : 05:30 hr (0,5 sec.)" : "Time : 05:30 hr (0.5 sec.)");
        // Hours run on past 24 instead of turning into days.
        EXPECT_EQ(PlaybackCaption(100, 100),
                  comma ? "Time : 100:00 hr (0,1 sec.)" : "Time : 100:00 hr (0.1 sec.)");
        EXPECT_EQ(PlaybackCaption(0, 5000), "Time : 00:00 hr (5 sec.)");
    }
}

}  // namespace
}  // namespace pelmo::test
