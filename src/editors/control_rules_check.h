#pragma once
// The control-rule language as the workbench checks it, and the services over the stored
// rules that follow an element's new name.
//
// A rule is one line of words split like the section files split them, with commas kept
// inside words (a decimal comma stays in its number) and everything from ";" on ignored:
//   time:        LINK|TANK element setting AT TIME t [DAY|HOURS|MIN|SEC]
//   condition:   LINK|TANK element setting IF NODE|LINK element BELOW|ABOVE value
//   IF first:    IF NODE|LINK element BELOW|ABOVE value THEN LINK|TANK element setting
//   dynamic:     LINK link DYNAMIC ON NODE node PRESSURE value
//   percentage:  LINK link PERCENTAGE value LINK link
// A setting is OPEN, CLOSED or a number; a number is read as every window reads one typed or
// pasted (either decimal mark, no digit grouping) and kept with the regional decimal symbol
// (RegionalRuleText); keywords and names are compared without regard to case; TANK takes any
// node. A rule must fit the file's 60 characters with its numbers written there.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/control_rules.h"
#include "model/conversions.h"
#include "platform/varray.h"

namespace pelmo {

// The outcome of one check: number 0 when the rule is valid.
class clsError {
public:
    int32_t number = 0;
    std::string Description;
    std::string Source;

    void Clear() {
        number = 0;
        Description.clear();
        Source.clear();
    }
    // Only records the three values.
    void Raise(int32_t num, const std::string& source, const std::string& description) {
        number = num;
        Source = source;
        Description = description;
    }
};

// The application-defined error range: a refusal with string id n has number kRuleErrorBase + n.
inline constexpr int32_t kRuleErrorBase = int32_t(0x80040000u);
inline constexpr const char* kRuleErrorSource = "Control Settings";
// The refusal of a rule that the controls file's 60-character field cannot hold once its
// numbers are written in the file's form.
inline constexpr int32_t kRuleTooLongId = 2540;
// The string id of a refusal (number - kRuleErrorBase); -1 gives 1059, 0 gives 0.
int32_t RuleMessageId(const clsError& result);

// Checks one rule. badWord is set to the 1-based position of the failing word, or 0 when no
// single word is at fault; an empty rule and a rule of no known form leave it as passed.
// Unless silent, a failure is also shown in a message box. A rule of no known form gives
// number -1 with an empty source.
clsError CheckControlLine(const std::string& ruleText, int32_t& badWord, bool silent);
// The refusal of the rule in row `row` of the rule editor, naming the row and the rule.
std::string RuleRowRefusalText(int32_t row, const std::string& ruleText, const clsError& result);
// The form checkers the dispatcher chooses between.
clsError CheckTimeControl(const std::string& ruleText, int32_t& badWord, bool silent);
clsError CheckIfControl(const std::string& ruleText, int32_t& badWord, bool silent);
clsError CheckDynamicControl(const std::string& ruleText, int32_t& badWord, bool silent);
clsError CheckPercentageControl(const std::string& ruleText, int32_t& badWord, bool silent);

// Why a rule cell of the editor refuses a text, typed or pasted: a ";", which would make
// what follows it a comment the rule does not keep (the comment has a cell of its own); ""
// when it takes the text.
std::string RuleCellRefusal(std::string_view text);

// The rule with every number written with the other decimal mark ("30.5" under a decimal
// comma, "8,5" under a point) given the regional symbol, as the rules are kept in memory and
// the controls file's writer reads them; every other character of the text stays.
std::string RegionalRuleText(std::string_view ruleText);

// The same words by position; a position beyond the last word reads as an empty word.
class RuleWordList {
public:
    explicit RuleWordList(const std::string& ruleText) : w_(RuleWords(ruleText)) {}
    int32_t Count() const { return int32_t(w_.size()) - 1; }
    const std::string& operator[](int32_t i) const {
        return i >= 1 && i <= Count() ? w_[std::size_t(i)] : empty_;
    }
    void Set(int32_t i, const std::string& text) {
        if (i >= 1 && i <= Count()) w_[std::size_t(i)] = text;
    }

private:
    std::vector<std::string> w_;
    std::string empty_;
};

// True when a rule of ControlRules() names the element: kind 0 a node (the word after TANK
// or NODE), any other kind a link (the word after LINK); names compared without regard to case.
bool IsUsedInControls(const std::string& name, int16_t kind);
// The numbers in ControlRules() of the rules IsUsedInControls finds.
std::vector<int32_t> RulesUsingInControls(const std::string& name, int16_t kind);
// The rule text with the first word naming the element oldName (as IsUsedInControls finds
// it), or every such word, replaced by newName; every other character of the text stays,
// a "; comment" included. Trailing blanks are dropped.
std::string RenamedRuleText(std::string_view ruleText, const std::string& oldName, const std::string& newName,
                            int16_t kind, bool everyUse);
// In every rule, the first word IsUsedInControls would match for oldName becomes newName
// (RenamedRuleText); nothing else of the rule changes.
void RenameInControls(const std::string& oldName, const std::string& newName, int16_t kind);

// The largest time in hours of the element-first time rules among the texts (word 5 TIME,
// word 6 a regional number or h:mm, word 7 an optional unit); 0 when there is none. A time
// word that is no number counts as 0.
float LargestRuleTime(const std::vector<std::string>& ruleTexts);

// One grid row of the rule editor.
struct RuleRow {
    std::string rule;
    std::string comment;
    int32_t origin = 0;  // the number of the rule the row showed when the editor opened; 0 a new row
};
// ControlRules() from the editor's rows: rows without rule text are dropped, the rules are
// kept with the regional decimal symbol (RegionalRuleText), upper-cased into their fields and
// numbered from 1. The comment lines kept with the rules follow each by its row's origin.
void StoreControlRows(const std::vector<RuleRow>& rows);

}  // namespace pelmo
