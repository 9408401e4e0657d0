#pragma once
// Periodic control rules: before a run with periodic rules on, the time rules are repeated
// every period (whole days) up to the end of the calculation period, and written with the
// existing rules into the expanded controls file (extension STT); the temporary project file
// P96TMP.PRO names that file in place of the project's own controls file. Both are made from
// the files as saved, as the engine reads them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/model_state.h"
#include "shell/run_files.h"

namespace pelmo {

// The file-name part of a path (trimmed in place): "" for an empty path or one ending in a
// separator; "\" and "/" both separate.
std::string ExtractFileName(std::string& path);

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

// The controls file as saved, which the engine reads: its lines as they stand on disk, and its
// control rules as the model keeps them (from 1, the texts as the reader makes them) with the
// largest time of a time rule in hours (-1E20 without one). A periodic run repeats these, not
// the rules in memory: a calculation whose changes were not saved runs the files as saved.
struct SavedControls {
    std::vector<std::string> lines;
    VArray<ControlRecord> rules;
    float lastControlTime = -1E20f;
    // The copies go before lines[afterRules]: after the last control rule, or at the end of
    // the [CONTROLS] section when it holds none.
    std::size_t afterRules = 0;
};
// Reads the project's controls file (clsFiles.STFfile of clsFiles.Path) into saved; false when
// it cannot be read, told (naming the file and why) when `tell`.
bool ReadSavedControls(SavedControls& saved, bool tell);
// The expanded file: the saved lines with the copies (as PeriodicRuleCopies gives them) after
// its last rule, each in the file's form (numbers with a point, a rule field of 60), CR LF lines.
std::string ExpandedControlsText(const SavedControls& saved, const std::vector<std::string>& copies);

// The expanded controls file of a run from the controls file as saved and the periodic skip
// setting as saved: written as clsFiles.Path + the expanded name (P96TMP.STT where that is the
// controls file's own name), which clsFiles.STFfile then names (also when writing fails). The model is not
// touched. False after a reported failure; std::overflow_error as PeriodicRuleCopies.
bool ExpandPeriodicControls(const PeriodEnd& end, int32_t skipNullPeriods);

// The temporary project file: ";" + the title, then the names of the basic-data, pattern,
// controls (now the expanded one), water-quality, reliability, coordinates, library and
// polylines files, without folder; CR LF lines.
std::string TempProjectFileText();
// Writes clsFiles.Path + P96TMP.PRO. False after a reported failure.
bool WriteTempProjectFile();

}  // namespace pelmo
