#pragma once
// Periodic control rules: before a run with periodic rules on, the time rules are repeated
// every period (whole days) up to the end of the calculation period, and written with the
// existing rules into the expanded controls file (extension STT); the temporary project file
// P96TMP.PRO names that file in place of the project's own controls file.
#include <cstdint>
#include <string>
#include <vector>

#include "model/model_state.h"

namespace pelmo {

inline constexpr const char* kTempProjectFile = "P96TMP.PRO";

// The file-name part of a path (trimmed in place): "" for an empty path or one ending in a
// separator; "\" and "/" both separate.
std::string ExtractFileName(std::string& path);

// The expanded file's name: the name up to and including its first "." followed by "STT"
// ("STT" for a name without ".").
std::string ExpandedControlFileName(const std::string& stfName);

// The end of the period and its unit as the dialog holds them.
struct PeriodEnd {
    std::string finishText;      // HFinish
    int32_t unitSeconds = 3600;  // of Combo1; 0 when the list names no unit
};
// The copies of the time rules among rules(1 .. UBound) for the period end, the largest rule
// time (hours) and the skip setting, in the order they are appended. std::overflow_error
// when a shifted time passes the whole-number range.
std::vector<std::string> PeriodicRuleCopies(const VArray<ControlRecord>& rules, const PeriodEnd& end,
                                            float lastControlTime, int32_t skipNullPeriods);

// Appends the copies to ControlRules, writes clsFiles.Path + the expanded name (the rules as
// the controls file holds them), makes clsFiles.STFfile that name and cuts ControlRules back
// to its former bound, also when writing fails. False after a reported failure.
bool ExpandPeriodicControls(const PeriodEnd& end);

// The temporary project file: ";" + the title, then the names of the basic-data, pattern,
// controls (now the expanded one), water-quality, reliability, coordinates, library and
// polylines files, without folder; CR LF lines.
std::string TempProjectFileText();
// Writes clsFiles.Path + P96TMP.PRO. False after a reported failure.
bool WriteTempProjectFile();

}  // namespace pelmo
