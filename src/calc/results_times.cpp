/*
 * Converts result times to hours and minutes text and back, and snaps a typed time to a result
 * step. TimeUnitOfName reduces a unit name to a code used in both directions: FormatTimeValue
 * splits a time given in that unit, while AskTimeStep scales the steps to hours to compare them
 * with the outcome of ParseTimeText. The shorter overloads and the label functions supply the
 * model's current state. Failed conversions end as the text "Inf." or as the current time passed
 * in.
 */
#include "calc/results_times.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "calc/results_file.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "platform/text1252.h"
#include "resources/string_table.h"
#include "shell/shell_state.h"

namespace pelmo {

namespace {

bool Contains(const std::string& text, const std::string& word) {
    // Without the test an empty word would be found in every text and decide the unit.
    return !word.empty() && LCase(text).find(LCase(word)) != std::string::npos;
}

// Int() of the forms run-time: the largest whole number not above x, as a 32-bit number.
int32_t WholeOf(double x) {
    const double f = std::floor(x);
    // The negated range test also refuses NaN, which fails both comparisons.
    if (!(f >= -2147483648.0 && f <= 2147483647.0)) throw std::overflow_error("Overflow");
    return int32_t(f);
}

std::string TwoDigits(int32_t v) {
    char buf[24];
    // The sign comes on top of the two digits: -5 gives -05. Widening first keeps the negation of
    // the lowest 32-bit number from overflowing.
    if (v < 0)
        std::snprintf(buf, sizeof buf, "-%02lld", -static_cast<long long>(v));
    else
        std::snprintf(buf, sizeof buf, "%02d", int(v));
    return buf;
}

}  // namespace

// The codes are 4 for seconds, 3 for minutes, 1 for days and 2 for hours, which also serves
// unknown names. The first match wins, so the order matters for a name containing several of the
// words.
int32_t TimeUnitOfName(const std::string& unitName) {
    if (Contains(unitName, Str(98))) return 4;
    if (Contains(unitName, Str(97))) return 3;
    if (Contains(unitName, Str(95))) return 1;
    return 2;
}

std::string FormatTimeValue(float time, bool withSeconds, const std::string& unitName) {
    try {
        const double t = time;
        int32_t h = 0, m = 0, s = 0;
        switch (TimeUnitOfName(unitName)) {
            case 4:
                // 3725 seconds split into 1, 2 and 5, shown as 01:02:05.
                h = WholeOf(t / 3600);
                m = WholeOf(t / 60 - 60.0 * h);
                s = WholeOf(t - 3600.0 * h - 60.0 * m);
                break;
            case 3:
                h = WholeOf(t / 60);
                m = WholeOf(t - 60.0 * h);
                break;
            case 1:
                // Days run on as hours: 1.5 days become 36:00.
                h = WholeOf(24 * t);
                m = WholeOf((24 * t - h) * 60);
                break;
            default:
                h = WholeOf(t);
                m = WholeOf((t - h) * 60);
                // Seconds are rounded here, not cut, so they can reach 60: 1.9999 hours split into
                // 1, 59 and 60.
                s = RoundHalfEven((t - h) * 3600 - 60.0 * m);
                break;
        }
        // The carry runs even when seconds are not shown, so 1.9999 hours read 02:00 and not
        // 01:59.
        if (s == 60) s = 0, ++m;
        if (m == 60) {
            m = 0;
            if (h == INT32_MAX) throw std::overflow_error("Overflow");
            ++h;
        }
        std::string text = TwoDigits(h) + ":" + TwoDigits(m);
        if (withSeconds) text += ":" + TwoDigits(s);
        return text;
    } catch (const std::exception&) {
        return "Inf.";
    }
}

std::string FormatTimeValue(float time, bool withSeconds) {
    return FormatTimeValue(time, withSeconds, ResultTimeUnitName);
}

// The result is in hours whatever the unit of the results: 1:30:36 gives 1 + 0.5 + 0.01 = 1.51.
float ParseTimeText(const std::string& text) {
    std::string hours = text, minutes, seconds;
    const std::size_t p = text.find(':');
    if (p != std::string::npos) {
        hours = text.substr(0, p);
        const std::string rest = text.substr(p + 1);
        const std::size_t p2 = rest.find(':');
        if (p2 != std::string::npos) {
            minutes = rest.substr(0, p2);
            seconds = rest.substr(p2 + 1);
        } else {
            minutes = rest;
        }
    }
    // The hours alone are taken as the regional number they are, whatever the decimal symbol.
    const double total =
        double(SafeCSng(hours)) + double(SafeCSng(minutes)) / 60 + double(SafeCSng(seconds)) / 3600;
    return SafeCSng(total);
}

float AskTimeStep(const std::string& text, const std::string& unitName, float start, float step,
                  int32_t lastStep, float currentTime) {
    try {
        // Hours in one unit of the results; multiplying by it makes step times comparable with the
        // typed hours.
        double k = 1;
        switch (TimeUnitOfName(unitName)) {
            case 4:
                k = 1.0 / 3600;
                break;
            case 3:
                k = 1.0 / 60;
                break;
            case 1:
                k = 24;
                break;
            default:
                break;
        }
        const float typed = ParseTimeText(text);
        // The end of the last step in hours: the start is scaled with the step.
        const double end = (double(step) * lastStep + start) * k;
        double y = 0;
        int32_t i = 0;
        // The walk starts two steps below the typed time: the steps passed over could not
        // have ended it, and a year of quarter hours takes no more than a few steps.
        if (step > 0 && lastStep > 1) {
            const double below = std::floor(((double(typed) + 0.0001) / k - start) / step) - 2;
            // Dividing by k returns to the results' unit to count steps. For 1.6 typed with
            // quarter-hour steps from 0 this is 6 - 2 = 4, so the walk starts at 1.0.
            if (below >= 1) {
                // Held one below the last step, so a time typed beyond the end still walks onto
                // the last step.
                i = int32_t(std::min(below, double(lastStep - 1)));
                y = (double(i) * step + start) * k;
            }
        }
        while (end > y) {
            if (i == INT32_MAX) throw std::overflow_error("Overflow");
            ++i;
            y = (double(i) * step + start) * k;
            // The first step past the typed time ends the walk and the one before it is taken: 1.6
            // stops at 1.75 and yields 1.5. The margin of 0.0001 hours absorbs rounding for a time
            // typed exactly on a step.
            if (typed + 0.0001 < y) {
                y -= double(step) * k;
                break;
            }
        }
        return float(y / k);
    } catch (const std::exception&) {
        return currentTime;
    }
}

float AskTimeStep(const std::string& text) {
    return AskTimeStep(text, ResultTimeUnitName, ResultStartTime, TimeStepLength,
                       LastResultStep(SimulationDuration, TimeStepLength), CurrentTime);
}

std::string FormatTimeText() {
    return FormatTimeValue(CurrentTime, false) + " " + TimeUnitHour;
}

std::string FormatTimeLabel() {
    return Str(82) + ": " + FormatTimeText();
}

std::string StepTimeText(int32_t step) {
    // With hours as the unit, a start of 0 and steps of 0.25, step 3 reads 00:45.
    return FormatTimeValue(float(ResultStartTime + TimeStepLength * float(step)), false);
}

std::string FormatStepTimeLabel(int32_t step) {
    return Str(82) + ": " + StepTimeText(step) + " " + TimeUnitHour;
}

}  // namespace pelmo
