#pragma once
// Result times as texts: a time in the unit of the results as hours and minutes (with
// seconds when asked), the time label of the main window, a time typed by the user and the
// result step at or below it.
#include <cstdint>
#include <string>

namespace pelmo {

// The unit of a unit name: 4 seconds, 3 minutes, 1 days when the name contains the
// interface's word for it (case-blind, tested in that order), otherwise 2 hours.
int32_t TimeUnitOfName(const std::string& unitName);

// The time, in the unit that unitName names, as "hh:mm" or "hh:mm:ss"; hours are not
// folded into days. "Inf." when the time has no such text (too large, not a number).
std::string FormatTimeValue(float time, bool withSeconds, const std::string& unitName);
// The same in the unit of the loaded results (ResultTimeUnitName).
std::string FormatTimeValue(float time, bool withSeconds);

// A time typed as hours, "h:m" or "h:m:s" (regional numbers; a part that is not a number
// counts 0), in hours. A part beyond the range of a Single throws std::overflow_error.
float ParseTimeText(const std::string& text);

// The time, in the results' unit, of the last step at or below the typed time (0.0001 hour
// of tolerance): the first step's time for a time before it, the last step's for one
// beyond. `lastStep` is the time bar's maximum. Any failure gives currentTime.
float AskTimeStep(const std::string& text, const std::string& unitName, float start, float step,
                  int32_t lastStep, float currentTime);
// The same for the loaded results and the time bar's range.
float AskTimeStep(const std::string& text);

// The current time as hours and minutes + " " + the hour word ("12:30 hr").
std::string FormatTimeText();
// "Time: " + FormatTimeText.
std::string FormatTimeLabel();
// The time text of a step of the loaded results: hours (two digits at least) and minutes.
std::string StepTimeText(int32_t step);
// The time label for the time of a step of the loaded results.
std::string FormatStepTimeLabel(int32_t step);

}  // namespace pelmo
