#pragma once
// The controls file (.STF, and the expanded .STT of periodic rules): initial link status,
// control rules, flushing rules, pressure thresholds and calculation options.
#include <string>
#include <string_view>
#include <vector>

#include "model/model_state.h"

namespace pelmo {

// Reads the controls file's lines (without line ends) into LinkStatus(), ControlRules(),
// FlushRules(), PressureSettings() and the options. True when the data ended at "[End" or
// at the last line; false after a line with too few words, which has been reported ("Error
// in line ... of controls file"). What was read before a bad line stays. A number that cannot
// be read throws (std::exception with a description) for the opening code to report.
bool ReadStfFile(const std::vector<std::string>& lines);

// Writes the controls file into the project folder under fileName. Without noBackup the
// file is written through the temporary name fileName (normally "~TMP.STF") and then
// replaces clsFiles.STFfile, whose previous version becomes STF.BAK; with noBackup it stays
// under fileName and no backup is touched. False after a failure, which has been reported.
// The rules in memory are not changed.
bool WriteStfFile(const std::string& fileName = "~TMP.STF", bool noBackup = false);

// A rule's numbers from the regional form (in memory and in the editor) into the point form
// (in the file): the numbers at the positions the rule's form gives are converted and the
// words re-joined with single blanks, without cutting: what the writer puts in the file.
std::string RuleTextToPoint(std::string_view ruleText);
// The reverse, into the regional form.
std::string RuleTextToLocale(std::string_view ruleText);

}  // namespace pelmo
