#pragma once
// The one table of what the calculation's settings may be: the limits the engine reads its
// settings file (QORSIM.INI) with, and the limits the calculation dialog's OK refuses a field
// by, so that nothing OK writes is a line the engine then refuses. Times are of their unit
// (hours, minutes, seconds or days), as the dialog and the file give them.
#include <cstdint>
#include <string>
#include <string_view>

namespace pelmo {

enum class RunField : int32_t {
    kTime,      // START, STOP, REPORT START, the steps (of at least a second over a period)
    kYear,      // YEAR: the year the growth of demands is taken to
    kTrials,    // TRIALS
    kAccuracy,  // ACCURACY: of the flows (m3/h) and of the heads (m)
    kSegments,  // SEGMENTS: a pipe's water-quality parcels
    kPageSize,  // PAGESIZE: the report's lines a page (the engine also takes 0: no breaks)
};

struct RunLimit {
    double low = 0, high = 0;
    bool lowIncluded = true;  // false: the value must lie above `low`
    bool whole = false;       // rounded half to even first, as the engine takes it
    bool single = false;      // kept as a Single: checked as narrowed to one
};
const RunLimit& RunLimitOf(RunField field);
// The value as the setting takes it (rounded, or narrowed to a Single, where it is one).
double RunValue(RunField field, double value);
// Whether the value, as the setting takes it, lies within the limits (NaN never does).
bool WithinRunLimit(RunField field, double value);
// What the field takes, told to the user: "Type a whole number from 1 to 32767." (string
// table, the regional decimal symbol).
std::string RunLimitText(RunField field);
// The same in the engine's report: "a number of trials from 1 to 32767".
std::string RunLimitWords(RunField field);
// The name of the field's row as a window's number box carries it ("run:a number of
// trials"), and the field of such a name (false for a name of no field).
std::string RowName(RunField field);
bool FieldOfRowName(std::string_view name, RunField& field);

}  // namespace pelmo
