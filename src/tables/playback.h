#pragma once
// The arithmetic of result playback without its windows: the step a tick moves to, the
// range and text of the interval dialog and the playback window's caption.
#include <cstdint>
#include <string>

namespace pelmo {

// The step after `value` when a tick adds `interval` steps: back to `minimum` when that would
// pass `maximum`, so that playing wraps round.
int32_t NextPlaybackStep(int32_t value, int32_t interval, int32_t minimum, int32_t maximum);
// The most steps a tick may add: half the steps of the time bar, rounded half to even.
int32_t IntervalSliderMaximum(int32_t barMinimum, int32_t barMaximum);
// The interval dialog's time: steps x the step length, rounded half to even.
std::string IntervalTimeText(int32_t steps, float stepLength);
// "Time : hh:mm hr (0.5 sec.)" for the current time and the timer's interval.
std::string PlaybackCaption(float currentTime, int32_t timerMilliseconds);

}  // namespace pelmo
