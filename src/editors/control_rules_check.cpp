#include "editors/control_rules_check.h"

#include <cfloat>
#include <cmath>
#include <exception>
#include <initializer_list>
#include <optional>
#include <utility>

#include "files/project.h"
#include "files/section_io.h"
#include "files/stf_file.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/fixed_string.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "model/value_limits.h"
#include "platform/regional.h"
#include "platform/shown_text.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"

namespace pelmo {

namespace {

// A rule's words with the tests the form checkers make on them.
class Words : public RuleWordList {
public:
    using RuleWordList::RuleWordList;
    bool Is(int32_t i, const char* keyword) const { return EqualsNoCase((*this)[i], keyword); }
    bool IsAny(int32_t i, std::initializer_list<const char*> keywords) const {
        for (const char* k : keywords)
            if (Is(i, k)) return true;
        return false;
    }
    bool IsLink(int32_t i) const { return FindLinkIndex((*this)[i]) != 0; }
    bool IsNode(int32_t i) const { return FindNodeIndex((*this)[i]) != 0; }
    // The number in the word, read as every window reads a number typed or pasted (either
    // decimal mark); false for a word that is none and for one beyond a Double.
    bool Number(int32_t i, double& value) const { return ReadTypedNumber((*this)[i], value); }
    bool IsNumber(int32_t i) const {
        double value = 0;
        return Number(i, value);
    }
    // A setting: OPEN, CLOSED or a regional number.
    bool IsSetting(int32_t i) const { return IsAny(i, {"OPEN", "CLOSED"}) || IsNumber(i); }
    // A time the engine can run: a regional number, not negative and, in hours by the unit,
    // within the engine's clock.
    bool IsRunnableTime(int32_t i, const std::string& unit) const {
        double hours = 0;
        if (!Number(i, hours) || hours < 0) return false;
        if (EqualsNoCase(unit, "DAY")) hours *= 24;
        return hours <= kMaxRuleHours;
    }
};

// Hours and minutes as the engine reads them: up to three pieces between colons, each empty
// or digits only.
bool IsClockTime(const std::string& word) {
    int32_t pieces = 1;
    bool digits = false;
    for (char c : word) {
        if (c == ':') {
            ++pieces;
        } else if (c >= '0' && c <= '9') {
            digits = true;
        } else {
            return false;
        }
    }
    return digits && pieces <= 3;
}

// A refusal found by a form checker: the word at fault and the string id of the message.
struct Refusal {
    int32_t word = 0;
    int32_t id = 0;
};

// A number of the rule outside the row of the table of limits it is checked by, as the
// controls file's reader and the calculation check it: the refusal (the id then the error
// number's), with the row that tells why in `row`.
Refusal NumberRefusal(const Words& w, ValueField& row, bool& byRow) {
    const std::optional<RuleNumber> outside = RuleNumberOutside(
        w.Count(), [&w](int32_t i) { return std::string_view(w[i]); },
        [&w](int32_t i, double& value) { return w.Number(i, value); });
    byRow = outside && !outside->noNumber;
    if (!outside) {
        // The controls file keeps every number of a rule as a Single: one not zero that a
        // Single holds only as 0 is beyond its field, as the reader finds it.
        for (int32_t i = 1; i <= w.Count(); ++i) {
            double value = 0;
            if (w.Number(i, value) && value != 0 && float(value) == 0) return {i, 1055};
        }
        return {};
    }
    row = outside->field;
    return {outside->word, outside->noNumber ? 1051 : 1055};
}

// The controls file holds a rule in 60 characters, its words one blank apart and its numbers
// in the file's own form, which may be longer than typed ("1E9" is written in full). A rule
// that would not fit is refused at the number that grew, as the reader would refuse the line.
Refusal CheckWrittenLength(const std::string& ruleText) {
    const std::vector<std::string> typed = RuleWords(ruleText);
    const std::vector<std::string> written = RuleWords(RuleTextToPoint(ruleText));
    std::size_t length = 0;
    for (std::size_t i = 1; i < written.size(); ++i) length += written[i].size() + (i > 1 ? 1 : 0);
    if (length <= Fixed60::kWidth) return {};
    int32_t word = 0;
    for (std::size_t i = 1; i < written.size() && i < typed.size() && word == 0; ++i)
        if (written[i].size() > typed[i].size()) word = int32_t(i);
    return {word, kRuleTooLongId};
}

std::string RefusalText(int32_t id, const std::string& ruleText) {
    std::string text = Str(id);
    if (const std::size_t at = text.find("%Rule"); at != std::string::npos)
        text.replace(at, 5, RTrim(RuleTextToPoint(ruleText)));
    return text;
}

// The text with its first letter a capital, as a message begins.
std::string SentenceStart(std::string text) {
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = char(text[0] - 'a' + 'A');
    return text;
}

// Why the word at fault is no number, when it is refused as one: a number too large for the
// rule ("1E400") is told so, not only that a number is wanted.
std::string WordRefusal(const Words& w, const Refusal& r) {
    if ((r.id != 1051 && r.id != 1055) || r.word < 1 || r.word > w.Count()) return {};
    std::string why;
    double value = 0;
    if (ReadTypedNumber(w[r.word], value, &why) || why.empty()) return {};
    return EndSentence(why) + " ";
}

// Runs a form checker's checks (a refusal, or id 0 when every check passed) and turns the
// outcome into the result every form checker gives.
template <class Checks>
clsError RunFormCheck(const std::string& typedText, int32_t& badWord, bool silent, Checks&& checks) {
    clsError result;
    badWord = 0;
    // The rule as it is kept: its numbers with the regional decimal symbol.
    const std::string ruleText = RegionalRuleText(typedText);
    try {
        const Words w(ruleText);
        Refusal r = checks(w);
        ValueField row = ValueField::kRuleSetting;
        bool byRow = false;
        if (r.id == 0) r = CheckWrittenLength(ruleText);
        if (r.id == 0) r = NumberRefusal(w, row, byRow);
        if (r.id == 0) {
            result.Clear();
            return result;
        }
        badWord = r.word;
        result.Raise(kRuleErrorBase + r.id, kRuleErrorSource,
                     byRow ? SentenceStart(Str(FieldNameId(row))) + ": " + RangeText(row)
                           : WordRefusal(w, r) + RefusalText(r.id, ruleText));
    } catch (const std::exception& e) {
        // A number beyond every range ends the check like a refusal, with its own error.
        result.Raise(ErrorNumberOf(e), kRuleErrorSource, e.what());
    }
    if (!silent) MsgBox(result.Description, vbOKOnly, AppObject().Name);
    SetProgressVisible(false, "");
    Ui().SetMousePointer(vbDefault);
    return result;
}

}  // namespace

std::string RegionalRuleText(std::string_view ruleText) {
    std::string text(ruleText);
    const std::string& decimal = Regional().decimal;
    LineWords words;
    words.Split(text, true);
    // From the last word to the first, so that a longer decimal symbol moves no word still to
    // be changed.
    for (int32_t j = words.Count(); j >= 1; --j) {
        const std::string_view word = words.Text(j);
        const std::size_t mark = word.find_first_of(".,");
        double value = 0;
        if (mark == std::string_view::npos || word.compare(mark, decimal.size(), decimal) == 0 ||
            !ReadTypedNumber(word, value))
            continue;
        text.replace(std::size_t(word.data() - text.data()) + mark, 1, decimal);
    }
    return text;
}

std::string RuleCellRefusal(std::string_view text) {
    return text.find(';') == std::string_view::npos ? std::string() : Str(2184);
}

// KEEP-UNUSED: tests read the message number of a rule check with it.
int32_t RuleMessageId(const clsError& result) {
    if (result.number == -1) return 1059;
    if (result.number == 0) return 0;
    return int32_t(uint32_t(result.number) - uint32_t(kRuleErrorBase));
}

clsError CheckControlLine(const std::string& ruleText, int32_t& badWord, bool silent) {
    clsError result;
    if (ruleText.empty()) return result;
    const Words w(ruleText);
    if (w.Is(1, "AT") || w.Is(4, "AT") || w.Is(2, "TIME") || w.Is(5, "TIME"))
        return CheckTimeControl(ruleText, badWord, silent);
    if (w.Is(1, "IF") || w.Is(4, "IF")) return CheckIfControl(ruleText, badWord, silent);
    if (w.Is(3, "DYNAMIC")) return CheckDynamicControl(ruleText, badWord, silent);
    if (w.Is(3, "PERCENTAGE")) return CheckPercentageControl(ruleText, badWord, silent);
    if (!silent) MsgBox(Str(1059), vbOKOnly, AppObject().Name);
    result.Raise(-1, "", Str(1059));
    return result;
}

std::string RuleRowRefusalText(int32_t row, const std::string& ruleText, const clsError& result) {
    return StrFilled(2328, {std::to_string(row), ShownText(TrimBlanks(ruleText)), result.Description});
}

clsError CheckTimeControl(const std::string& ruleText, int32_t& badWord, bool silent) {
    return RunFormCheck(ruleText, badWord, silent, [](Words w) -> Refusal {
        const int32_t n = w.Count();
        // No arrangement has more than seven words; the engine refuses an eighth.
        if (n < 6 || n > 7) return {0, 1059};
        if (w.Is(1, "AT") && !w.Is(2, "TIME")) return {2, 1052};
        if (w.Is(2, "TIME") && !w.Is(1, "AT")) return {1, 1052};
        if (w.Is(4, "AT") && !w.Is(5, "TIME")) return {5, 1052};
        if (w.Is(5, "TIME") && !w.Is(4, "AT")) return {4, 1052};
        const bool timeFirst = w.Is(1, "AT");
        if (!w.IsAny(1, {"LINK", "TANK"}) && !w.IsAny(5, {"LINK", "TANK"}) && !w.IsAny(6, {"LINK", "TANK"}) &&
            !timeFirst)
            return {1, 1070};
        for (int32_t i : {1, 4, 5, 6})
            if (w.Is(i, "LINK") && !w.IsLink(i + 1)) return {i + 1, 1050};
        for (int32_t i : {1, 4, 5})
            if (w.Is(i, "TANK") && !w.IsNode(i + 1)) return {i + 1, 1054};
        if (!w.IsSetting(3)) return {3, 1051};
        // The time word: the engine runs only a number or hours and minutes, not below 0.
        const int32_t time = timeFirst ? 3 : 6;
        if (w[time].find(':') != std::string::npos) {
            if (!IsClockTime(w[time])) return {time, 1055};
            try {
                w.Set(time, RegionalNumberText(TimeToHours(w[time]), 7));
            } catch (const std::exception&) {
                return {time, 1055};  // more hours than any clock holds
            }
        }
        if (timeFirst) {
            // AT TIME t [unit] LINK|TANK element setting: the element's kind, the unit of
            // seven words and the setting, the last word.
            const int32_t kind = n == 7 ? 5 : 4;
            if (!w.IsAny(kind, {"LINK", "TANK"})) return {kind, 1070};
            if (n == 7 && !w.IsAny(4, {"HOURS", "DAY", "MIN", "SEC"})) return {4, 1053};
            if (!w.IsRunnableTime(3, n == 7 ? w[4] : "")) return {3, 1055};
            if (!w.IsSetting(n)) return {n, 1051};
            return {};
        }
        if (!w.IsRunnableTime(6, n == 7 ? w[7] : "")) return {6, 1055};
        if (n == 7 && !w.IsAny(7, {"HOURS", "DAY", "MIN", "SEC"})) return {7, 1053};
        return {};
    });
}

clsError CheckIfControl(const std::string& ruleText, int32_t& badWord, bool silent) {
    return RunFormCheck(ruleText, badWord, silent, [](const Words& w) -> Refusal {
        const bool ifFirst = w.Is(1, "IF");
        // Positions of the condition's element, the comparison, the value, the controlled
        // element and the setting.
        const int32_t cond = ifFirst ? 2 : 5, cmp = ifFirst ? 4 : 7, value = ifFirst ? 5 : 8;
        const int32_t target = ifFirst ? 7 : 1, setting = ifFirst ? 9 : 3;
        if (w.Count() > (ifFirst ? 9 : 8)) return {0, 1059};
        if (!w.IsAny(cond, {"NODE", "LINK"})) return {cond, 1057};
        if (w.Is(cond, "LINK") && !w.IsLink(cond + 1)) return {cond + 1, 1050};
        if (w.Is(cond, "NODE") && !w.IsNode(cond + 1)) return {cond + 1, 1049};
        if (!w.IsAny(cmp, {"BELOW", "ABOVE"})) return {cmp, 1058};
        if (!w.IsNumber(value)) return {value, 1055};
        if (!w.IsAny(target, {"TANK", "LINK"})) return {target, 1070};
        if (w.Is(target, "LINK") && !w.IsLink(target + 1)) return {target + 1, 1050};
        if (w.Is(target, "TANK") && !w.IsNode(target + 1)) return {target + 1, 1054};
        if (!w.IsSetting(setting)) return {setting, 1051};
        if (ifFirst && !w.Is(6, "THEN")) return {6, 1062};
        return {};
    });
}

clsError CheckDynamicControl(const std::string& ruleText, int32_t& badWord, bool silent) {
    return RunFormCheck(ruleText, badWord, silent, [](const Words& w) -> Refusal {
        if (w.Count() != 8) return {0, 1059};
        if (!w.Is(1, "LINK")) return {1, 1063};
        if (!w.IsLink(2)) return {2, 1050};
        // The rule sets a pump's speed; the engine has nothing to set on another link.
        if (LinkKinds(FindLinkIndex(w[2])) != kLinkPump) return {2, 1067};
        if (!w.Is(3, "DYNAMIC") || !w.Is(4, "ON") || !w.Is(5, "NODE")) return {3, 1064};
        if (!w.IsNode(6)) return {6, 1049};
        if (!w.Is(7, "PRESSURE")) return {7, 1065};
        if (!w.IsNumber(8)) return {8, 1055};
        return {};
    });
}

clsError CheckPercentageControl(const std::string& ruleText, int32_t& badWord, bool silent) {
    return RunFormCheck(ruleText, badWord, silent, [](const Words& w) -> Refusal {
        if (w.Count() != 6) return {0, 1059};
        if (!w.Is(1, "LINK")) return {1, 1063};
        if (!w.Is(5, "LINK")) return {5, 1063};
        if (!w.IsLink(2)) return {2, 1050};
        if (!w.IsLink(6)) return {6, 1050};
        if (!w.Is(3, "PERCENTAGE")) return {3, 1066};
        if (!w.IsNumber(4)) return {4, 1055};
        return {};
    });
}

namespace {

// The position of the first word naming the element in the rule's words, or 0.
std::size_t FirstUse(const std::vector<std::string>& words, const std::string& name, int16_t kind) {
    for (std::size_t j = 2; j < words.size(); ++j) {
        if (!EqualsNoCase(words[j], name)) continue;
        const std::string& before = words[j - 1];
        if (kind == 0 ? EqualsNoCase(before, "TANK") || EqualsNoCase(before, "NODE")
                      : EqualsNoCase(before, "LINK"))
            return j;
    }
    return 0;
}

}  // namespace

bool IsUsedInControls(const std::string& name, int16_t kind) {
    return !RulesUsingInControls(name, kind).empty();
}

std::vector<int32_t> RulesUsingInControls(const std::string& name, int16_t kind) {
    std::vector<int32_t> rules;
    for (int32_t i = 1; i <= ControlRules.UBound(); ++i)
        if (FirstUse(RuleWords(ControlRules(i).RuleText), name, kind) != 0) rules.push_back(i);
    return rules;
}

std::string RenamedRuleText(std::string_view ruleText, const std::string& oldName, const std::string& newName,
                            int16_t kind, bool everyUse) {
    std::string text(ruleText);
    LineWords words;
    words.Split(text, true);
    // Where the uses stand in the text, so that nothing else of it changes: not the blanks
    // between the words, not a comment after ";".
    std::vector<std::pair<std::size_t, std::size_t>> uses;
    for (int32_t j = 2; j <= words.Count(); ++j) {
        const std::string_view before = words.Text(j - 1), word = words.Text(j);
        const bool names = kind == 0 ? EqualsNoCase(before, "TANK") || EqualsNoCase(before, "NODE")
                                     : EqualsNoCase(before, "LINK");
        if (!names || !EqualsNoCase(word, oldName)) continue;
        uses.emplace_back(std::size_t(word.data() - text.data()), word.size());
        if (!everyUse) break;
    }
    for (auto use = uses.rbegin(); use != uses.rend(); ++use) text.replace(use->first, use->second, newName);
    return std::string(RTrim(text));
}

void RenameInControls(const std::string& oldName, const std::string& newName, int16_t kind) {
    for (int32_t i = 1; i <= ControlRules.UBound(); ++i) {
        const std::string text(ControlRules(i).RuleText.str());
        const std::string renamed = RenamedRuleText(text, oldName, newName, kind, false);
        if (renamed != RTrim(text)) ControlRules(i).RuleText = renamed;
    }
}

float LargestRuleTime(const std::vector<std::string>& ruleTexts) {
    float last = 0;
    for (const std::string& text : ruleTexts) {
        const Words w(text);
        if (!w.Is(5, "TIME")) continue;
        float t = 0;
        try {
            double typed = 0;
            if (w[6].find(':') != std::string::npos)
                t = TimeToHours(w[6]);
            else if (ReadTypedNumber(w[6], typed) && std::fabs(typed) <= FLT_MAX)
                t = float(typed);
        } catch (const std::exception&) {
            continue;  // a time beyond every range is no time of a period
        }
        if (w.Count() == 7) {
            const std::string unit = UCase(w[7]);
            if (unit == "DAY")
                t *= 24.0f;
            else if (unit == "MIN")
                t /= 60.0f;
            else if (unit == "SEC")
                t /= 3600.0f;
        }
        if (t > last) last = t;
    }
    return last;
}

void StoreControlRows(const std::vector<RuleRow>& rows) {
    int32_t count = 0;
    for (const RuleRow& row : rows)
        if (!row.rule.empty()) ++count;
    std::vector<std::string> before;
    for (int32_t i = 1; i <= ControlRules.UBound(); ++i) before.push_back(ControlRules(i).RuleText.Trimmed());
    ControlRules.ReDim(0, count);
    int32_t i = 0;
    std::vector<StoredRule> now;
    for (const RuleRow& row : rows) {
        if (row.rule.empty()) continue;
        ControlRecord& rec = ControlRules(++i);
        rec.RuleText = UCase(RegionalRuleText(row.rule));
        rec.Comment = row.comment;
        now.push_back({rec.RuleText.Trimmed(), row.origin});
    }
    ControlRulesStoredInKeptComments(before, now);
}

}  // namespace pelmo
