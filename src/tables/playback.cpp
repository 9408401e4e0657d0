/*
 * Works out result playback's steps, ranges and texts from plain arguments and keeps no state of
 * its own, so its functions can be called in any order.
 */
#include "tables/playback.h"

#include <stdexcept>

#include "calc/results_times.h"
#include "model/conversions.h"
#include "resources/string_table.h"
#include "shell/shell_state.h"

namespace pelmo {

int32_t NextPlaybackStep(int32_t value, int32_t interval, int32_t minimum, int32_t maximum) {
    // Summed in 64 bits so that a large interval cannot overflow; from 0 to 10, 8 plus 3 passes
    // the end and gives 0.
    const int64_t next = int64_t(value) + interval;
    return next <= maximum ? int32_t(next) : minimum;
}

int32_t IntervalSliderMaximum(int32_t barMinimum, int32_t barMaximum) {
    return RoundHalfEven((double(barMaximum) - double(barMinimum) + 1.0) / 2.0);
}

std::string IntervalTimeText(int32_t steps, float stepLength) {
    int32_t whole = 0;
    if (RoundToLong(double(steps) * double(stepLength), whole)) return std::to_string(whole);
    return RegionalNumberText(double(steps) * double(stepLength));
}

std::string PlaybackCaption(float currentTime, int32_t timerMilliseconds) {
    return Str(843) + " : " + FormatTimeValue(currentTime, false) + " " + TimeUnitHour + " (" +
           RegionalNumberText(double(timerMilliseconds) / 1000.0) + " " + Str(98) + ".)";
}

}  // namespace pelmo
