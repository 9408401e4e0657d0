#pragma once
// The rule builder's composition and the rule preview: a rule as a row of styled pieces
// (navy keywords, names and values in the default colour, a wavy underline under the word
// the checker rejects), and the same row as the preview's rich text.
#include <cstdint>
#include <string>
#include <vector>

#include "editors/control_rules_check.h"

namespace pelmo {

enum class RuleStyle {
    kKeyword,  // navy
    kName,     // default colour, the names' font
    kBad,      // default colour, wavy underline
    kValue,    // default colour
};

struct RuleSpan {
    std::string text;
    RuleStyle style = RuleStyle::kName;
    // False: the piece goes on in the style in force (without the underline).
    bool restyle = true;
};

struct RulePreview {
    std::vector<RuleSpan> spans;
    bool warning = false;  // the warning icon shows
    std::string tip;       // its tooltip
};

// The whole text of the pieces.
std::string PreviewText(const std::vector<RuleSpan>& spans);
// The preview as rich text: header, body and "}". Text is escaped where RTF needs it.
std::string PreviewRtf(const std::vector<RuleSpan>& spans);

// What the builder's boxes show.
struct RuleBuilderState {
    std::string itemType0 = "LINK";  // TANK or LINK
    std::string itemName0;
    std::string value1 = "OPEN";
    bool ifRule = true;              // IF (condition) or AT TIME
    std::string itemType1 = "LINK";  // NODE or LINK
    std::string itemName1;
    std::string belowAbove = "ABOVE";
    std::string value2 = "0";
    std::string unit1;  // time unit of a time rule
};

// The composed preview: LINK P1 OPEN IF NODE N1 ABOVE 25, LINK P1 CLOSED AT TIME 6 HOURS,
// TANK T1 0 AT TIME 6 HOURS; names that do not exist wavy-underlined, and then the warning.
RulePreview ComposeRulePreview(const RuleBuilderState& state);

// The preview re-rendered from the text the user typed: keywords navy and upper-cased,
// OPEN/CLOSED/BELOW/ABOVE upper-cased, other words as typed, the word at badWord underlined;
// a trailing blank kept. The warning shows for a rule of no known form or a marked word.
RulePreview TypedRulePreview(const std::string& text, int32_t badWord, const clsError& result);

// The unit shown beside a condition's element of the link kind (LinkKinds()).
std::string UnitOfLinkKind(int32_t kind);
// The unit of the controlled or the condition's element: "mwk +ref" for TANK or NODE, the
// unit of link linkIndex (0 when the name is no link: no unit).
std::vector<std::string> ConditionUnits(bool firstKindEntry, bool isLink, int32_t linkIndex);
// The time units of a time rule, HOURS the one preselected.
const std::vector<std::string>& TimeRuleUnits();

}  // namespace pelmo
