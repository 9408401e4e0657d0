#pragma once
// Control rules, parsed from their text into what the simulation acts on.
//   time:        LINK|TANK element setting AT TIME t [DAY|HOURS|MIN|SEC]
//   time first:  AT TIME t [unit] LINK|TANK element setting
//   condition:   LINK|TANK element setting IF NODE|LINK element BELOW|ABOVE value
//   IF first:    IF NODE|LINK element BELOW|ABOVE value THEN LINK|TANK element setting
//   dynamic:     LINK pump DYNAMIC ON NODE node PRESSURE value
//   percentage:  LINK link PERCENTAGE value LINK link2
// A setting is OPEN, CLOSED or a number; t is a number or h:mm.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/network.h"

namespace qorsim {

enum class RuleKind : uint8_t { kTime, kCondition, kDynamic, kPercentage };
enum class SettingKind : uint8_t { kOpen, kClosed, kValue };

// The wide fields first and the flags packed at the end: a network may hold thousands.
struct Rule {
    std::string text;
    double value = 0;      // numeric setting
    int64_t time = 0;      // time rules: clock seconds
    double threshold = 0;  // head unit (NODE) or m3/h (LINK); dynamic: pressure
    int index = 0;         // position in the file's rule list (1-based)
    int target = -1;       // link index, or node index for TANK
    int cond_element = -1;
    int other = -1;  // dynamic: node; percentage: the reference link
    RuleKind kind = RuleKind::kTime;
    SettingKind setting = SettingKind::kOpen;
    bool target_is_tank = false;
    bool cond_on_node = true;  // condition: NODE (head above ground) or LINK (flow)
    bool below = true;
};

// Parses every rule; a rule that cannot be understood gives a message in errors
// ("rule 3: ...") and is left out.
std::vector<Rule> ParseRules(const Network& net, std::vector<std::string>* errors);

// Hours of a time word: a number, or h:mm[:ss]; false when it is neither, and false with
// *beyond set when a number of it is beyond its field (the time is a Single: beyond one, or
// not 0 yet a Single's 0).
bool ParseRuleTime(const std::string& word, double* hours, bool* beyond = nullptr);

}  // namespace qorsim
