#pragma once
// Keeping the control rules in step when an element leaves the network or is renamed, and
// telling the user of rules that name an element the network no longer holds (the engine
// stops on such a rule).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pelmo {

// The latest time a rule may name, in hours: beyond it the engine's clock of whole seconds
// could not hold it (no run reaches it).
inline constexpr double kMaxRuleHours = 1e9;
// A rule's time in hours from its number in the unit the rule names (DAY, HOURS, MIN or
// SEC, in any case), as the engine reckons it; false, the time unchanged, for another word.
bool RuleTimeToHours(double& time, std::string_view unit);

// Element kinds of RemoveCtrlRow.
enum : int16_t { kCtrlLink = 1, kCtrlNode = 2 };

// The numbers in ControlRules() of the rules that name the element: for a link (kind 1) a
// rule holding "LINK " + the link's name + a blank, for a node (any other kind) "NODE " or
// "TANK " + the node's name + a blank, compared without regard to case. None when no
// controls file is loaded.
std::vector<int32_t> RulesNamingElement(int32_t element, int16_t kind);

// Removes from ControlRules() every rule that names the element (RulesNamingElement). With
// ask, the user is asked first ("Do you want to modify the control file?", Yes/No, with the
// rules concerned) and No keeps the rules. Does nothing when no controls file is loaded or
// no rule names the element. Does not set ProjectModified: the caller does.
void RemoveCtrlRow(int32_t element, int16_t kind, bool ask);

// "Do you want to modify the control file?" followed by the rules it concerns, one a line
// as the controls editor shows them (the first kMaxListedRules, then how many more).
inline constexpr int32_t kMaxListedRules = 12;
std::string ControlFileQuestion(const std::vector<int32_t>& rules);

// The kind of element a rule's word names, by the word before it: kCtrlLink after LINK,
// kCtrlNode after NODE or TANK (compared without regard to case), 0 after any other word.
int16_t RuleElementKind(std::string_view before);
// The index of the node or link (kind as RuleElementKind gives it) a rule names: by the name
// as it stands, or with the regional decimal symbol read as the point the controls file holds
// ("1,5" in memory is "1.5" in the file); 0 when the network holds none. The name indexes
// must be current.
int32_t RuleElementIndex(std::string_view name, int16_t kind);

// The rules that name a node (after NODE or TANK) or a link (after LINK) the network does
// not hold, each as its text followed by the missing names in brackets; none when no
// controls file is loaded. The name indexes must be current.
std::vector<std::string> RulesNamingMissingElements();

// The message that lists rules naming missing elements: `leadId`'s text, then the rules.
std::string MissingElementRulesText(int32_t leadId, const std::vector<std::string>& rules);

// After an edit that may leave rules naming an element that is gone (a rename or removal
// whose rules were kept): tells, in one message, the rules of RulesNamingMissingElements()
// that `before` (the list taken before the edit) did not hold. Nothing when there are none.
void TellRulesNamingMissingElements(const std::vector<std::string>& before);

}  // namespace pelmo
