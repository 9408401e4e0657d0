#pragma once
// The controls file (.STF, and the expanded .STT of periodic rules): initial link status,
// control rules, flushing rules, pressure thresholds and calculation options.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/model_state.h"
#include "model/value_limits.h"

namespace pelmo {

// Reads the controls file's lines (without line ends) into LinkStatus(), ControlRules(),
// FlushRules(), PressureSettings() and the options. True when the data ended at "[End" or
// at the last line; false after a line with too few words, which has been reported ("Error
// in line ... of controls file"). What was read before a bad line stays. A number that cannot
// be read throws (std::exception with a description) for the opening code to report.
bool ReadStfFile(const std::vector<std::string>& lines);

// The line of the controls file each control rule and each node's pressure line was read from
// (index: the record's number - 1), and each kept [INITIAL] line (index: its place in
// StfKeptInitialLines), as the last read gave them: the calculation names the file's line in
// its refusals. Edits since the read do not renumber them.
struct StfRecordLines {
    std::vector<int32_t> rules, pressures, keptInitial;
};
const StfRecordLines& StfLinesRead();

// A number of a control rule that lies outside the row of the table of limits it is checked
// by (model/value_limits.h): a setting by the kind of the element it sets (a reservoir's
// level, a pump's relative speed, a valve's setting, any other link's number), a
// percentage rule's share, a dynamic rule's pressure; or a word there that is no number (a
// setting neither OPEN nor CLOSED). The rule is given as its `count` words (word(1) ..
// word(count)) and how a word reads as a number (false for one that is none); a rule of no
// known form and an element the network lacks are left to the calculation to tell of. The
// word and its row, or nothing when every number lies within.
struct RuleNumber {
    int32_t word = 0;
    ValueField field = ValueField::kRuleSetting;
    bool noNumber = false;
    bool heldAsZero = false;  // a number not 0 that the field keeps only as 0
};
std::optional<RuleNumber> RuleNumberOutside(int32_t count,
                                            const std::function<std::string_view(int32_t)>& word,
                                            const std::function<bool(int32_t, double&)>& number);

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
