/*
 * Finds, removes and reports control rules by the element names in their text. Finding the rules
 * of a known element is a text search, which needs no name index; finding rules whose element is
 * missing splits each rule into words and looks the names up, so it needs current indexes. An edit
 * that keeps its rules takes the list of missing names beforehand and hands it to
 * TellRulesNamingMissingElements afterwards, which reports only what is new.
 */
#include "model/control_rules.h"

#include <algorithm>
#include <string>
#include <vector>

#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "platform/regional.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"

namespace pelmo {

// Converts in place: 90 with MIN becomes 1.5, 2 with DAY becomes 48, and HOURS leaves the number
// as it is.
bool RuleTimeToHours(double& time, std::string_view unit) {
    if (EqualsNoCase(unit, "DAY"))
        time *= 24;
    else if (EqualsNoCase(unit, "MIN"))
        time /= 60;
    else if (EqualsNoCase(unit, "SEC"))
        time /= 3600;
    else if (!EqualsNoCase(unit, "HOURS"))
        return false;
    return true;
}
namespace {

// Fills in the first placeholder only; a text without one comes back unchanged.
std::string ReplacedCount(std::string text, int32_t count) {
    const std::string key = "%Count";
    if (const std::size_t at = text.find(key); at != std::string::npos)
        text.replace(at, key.size(), std::to_string(count));
    return text;
}

// The rule as the controls editor shows it.
std::string ShownRule(int32_t rule) {
    return std::string(TrimBlanks(ControlRules(rule).RuleText.str()));
}

// The rules one a line, the first kMaxListedRules of them, then how many more there are.
std::string RuleLines(const std::vector<std::string>& rules) {
    std::string text;
    const int32_t count = int32_t(rules.size());
    // Each line brings its own line break in front, so the result can be appended straight to a
    // lead text. Of 15 rules, 12 are listed and the closing line counts the other 3.
    for (int32_t i = 0; i < count && i < kMaxListedRules; ++i) text += "\n" + rules[std::size_t(i)];
    if (count > kMaxListedRules) text += "\n" + ReplacedCount(Str(2826), count - kMaxListedRules);
    return text;
}

}  // namespace

int16_t RuleElementKind(std::string_view before) {
    if (EqualsNoCase(before, "LINK")) return kCtrlLink;
    if (EqualsNoCase(before, "NODE") || EqualsNoCase(before, "TANK")) return kCtrlNode;
    return 0;
}

// The name as written wins over the reading with a point. With a decimal comma, "P1,5" is looked
// up first as it stands and then as "P1.5". A negative lookup result also ends as 0.
int32_t RuleElementIndex(std::string_view name, int16_t kind) {
    auto find = [kind](const std::string& n) {
        return kind == kCtrlLink ? FindLinkIndex(n) : FindNodeIndex(n);
    };
    if (const int32_t found = find(std::string(name)); found > 0) return found;
    const std::string& decimal = Regional().decimal;
    if (decimal == "." || decimal.empty()) return 0;
    std::string point(name);
    for (std::size_t at = point.find(decimal); at != std::string::npos; at = point.find(decimal, at + 1))
        point.replace(at, decimal.size(), ".");
    // Without a replacement the second lookup would only repeat the first, so it is skipped.
    return point != name ? std::max<int32_t>(find(point), 0) : 0;
}

// The blank closing each needle keeps "LINK P1 " from matching a rule about P10. The numbers come
// out ascending and without repeats, which RemoveCtrlRow relies on.
std::vector<int32_t> RulesNamingElement(int32_t element, int16_t kind) {
    std::vector<int32_t> rules;
    if (!ControlsLoaded) return rules;
    std::vector<std::string> needles;
    if (kind == kCtrlLink) {
        needles.push_back("LINK " + UCase(TrimBlanks(LinkNames(element))) + " ");
    } else {
        std::string name = UCase(CleanString(NodeNames(element), false));
        needles.push_back("TANK " + name + " ");
        needles.push_back("NODE " + name + " ");
    }
    // The rule texts are blank-padded to their width; the added blank also lets a name that
    // ends a rule of the full width match.
    for (int32_t i = 1; i <= ControlRules.UBound(); ++i) {
        const std::string text = UCase(ControlRules(i).RuleText.str()) + " ";
        for (const std::string& n : needles)
            if (text.find(n) != std::string::npos) {
                rules.push_back(i);
                // One match is enough: a rule that names the node after both TANK and NODE is
                // listed once.
                break;
            }
    }
    return rules;
}

void RemoveCtrlRow(int32_t element, int16_t kind, bool ask) {
    const std::vector<int32_t> named = RulesNamingElement(element, kind);
    if (named.empty()) return;
    if (ask && MsgBox(ControlFileQuestion(named), vbYesNo + vbQuestion, AppObject().Name) != vbYes) return;
    std::vector<ControlRecord> kept;
    std::size_t next = 0;
    for (int32_t i = 1; i <= ControlRules.UBound(); ++i) {
        // Both sequences ascend, so one pass with a single cursor is enough: for named 2 and 5,
        // the cursor waits at 2, skips it, then waits at 5.
        if (next < named.size() && named[next] == i) {
            ++next;
            continue;
        }
        kept.push_back(ControlRules(i));
    }
    // The kept rules were copied out first, so nothing depends on what the resize does to the old
    // contents. They are renumbered from 1 without gaps, and rule numbers taken earlier no longer
    // hold.
    ControlRules.ReDim(0, int32_t(kept.size()));
    for (std::size_t i = 0; i < kept.size(); ++i) ControlRules(int32_t(i) + 1) = kept[i];
}

// Numbers outside ControlRules() are passed over; if no rule is left to show, the question stands
// alone.
std::string ControlFileQuestion(const std::vector<int32_t>& rules) {
    std::vector<std::string> shown;
    for (int32_t r : rules)
        if (ControlRules.InRange(r)) shown.push_back(ShownRule(r));
    if (shown.empty()) return Str(1199);
    return Str(1199) + "\n\n" + Str(2825) + RuleLines(shown);
}

std::vector<std::string> RulesNamingMissingElements() {
    std::vector<std::string> rules;
    if (!ControlsLoaded) return rules;
    LineWords words;
    for (int32_t i = 1; i <= ControlRules.UBound(); ++i) {
        const std::string text(ControlRules(i).RuleText.str());
        words.Split(text, true);
        std::string missing;
        // Starts at the second word, since a name is recognised by the word before it. In "LINK P9
        // OPEN IF NODE J3 BELOW 2" the words looked up are P9 and J3.
        for (int32_t w = 2; w <= words.Count(); ++w) {
            const int16_t kind = RuleElementKind(words.Text(w - 1));
            const std::string_view name = words.Text(w);
            if (kind != 0 && RuleElementIndex(name, kind) == 0)
                missing += (missing.empty() ? "" : ", ") + std::string(name);
        }
        if (!missing.empty()) rules.push_back(ShownRule(i) + "   (" + missing + ")");
    }
    return rules;
}

std::string MissingElementRulesText(int32_t leadId, const std::vector<std::string>& rules) {
    return Str(leadId) + "\n" + RuleLines(rules);
}

void TellRulesNamingMissingElements(const std::vector<std::string>& before) {
    std::vector<std::string> now;
    for (std::string& rule : RulesNamingMissingElements()) {
        bool known = false;
        // The whole line is compared, missing names included, so a rule that was already listed is
        // told again when the edit makes another of its names go missing.
        for (const std::string& b : before) known = known || b == rule;
        if (!known) now.push_back(std::move(rule));
    }
    if (!now.empty()) MsgBox(MissingElementRulesText(2827, now), vbExclamation, AppObject().Name);
}

}  // namespace pelmo
