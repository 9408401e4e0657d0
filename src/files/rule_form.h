#pragma once
// The forms a control rule may take, as one grammar for the controls file's reader and the
// calculation's rule parser, so that what the one opens the other runs:
//   time:        LINK|TANK element setting AT TIME t [DAY|HOURS|MIN|SEC]
//   time first:  AT TIME t [unit] LINK|TANK element setting
//   condition:   LINK|TANK element setting IF NODE|LINK element BELOW|ABOVE value
//   IF first:    IF NODE|LINK element BELOW|ABOVE value THEN LINK|TANK element setting
//   dynamic:     LINK pump DYNAMIC ON NODE node PRESSURE value
//   percentage:  LINK link PERCENTAGE value LINK link
// A setting is OPEN, CLOSED or a number; t is a number or h:mm[:ss]; keywords in any case.
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace pelmo {

// How a word reads as a number (nothing for one that is none): the caller's, as the file's
// reader and the calculation each read numbers.
using RuleNumberReader = std::function<std::optional<double>(std::string_view)>;

struct RuleFormFault {
    int32_t reason = 0;  // a line-refusal reason (files/section_text.h)
    int32_t word = 0;    // the word it concerns (1-based), 0 for the rule as a whole
};

// The fault in a rule's form (its words, without comment), or nothing when it has one of the
// forms above: the keywords at their places, the number of words, the settings, times, time
// units and values that must be numbers, a time within the clock. Whether the elements exist,
// and whether a number lies within its row of the table of limits, is not its matter.
std::optional<RuleFormFault> RuleFormFaultOf(const std::vector<std::string_view>& words,
                                             const RuleNumberReader& number);

// The words of a rule of one of the forms above that name an element (1-based), each with
// whether it names a node (after TANK or NODE) or a link (after LINK): the reader tells a rule
// naming one the network lacks, and the calculation refuses it.
struct RuleElementWord {
    int32_t word = 0;
    bool node = false;
};
std::vector<RuleElementWord> RuleElementWords(const std::vector<std::string_view>& words);

// Hours of a time word: a number, or h:mm[:ss]; nothing when it is neither.
std::optional<double> RuleTimeHours(std::string_view word, const RuleNumberReader& number);

}  // namespace pelmo
