/*
 * Holds a rule, already split into words, against the fixed forms, and reads its times and element
 * words. RuleFormFaultOf builds a FormCheck over the caller's words and number reader; Check picks
 * the form by its keywords, then tests the word count and the parts, and the first fault met is
 * the one returned. Words are counted from 0 inside and from 1 in what is handed out. Nothing is
 * kept between calls.
 */
#include "files/rule_form.h"

#include "files/section_text.h"
#include "model/control_rules.h"
#include "platform/text1252.h"

namespace pelmo {

namespace {

// Keeps references to the caller's words and reader, so it must not outlive them; RuleFormFaultOf
// uses it within one expression.
class FormCheck {
public:
    FormCheck(const std::vector<std::string_view>& w, const RuleNumberReader& number)
        : w_(w), number_(number) {}
    std::optional<RuleFormFault> Check() const;

private:
    using Fault = std::optional<RuleFormFault>;
    // Word i, counted from 0; empty beyond the rule.
    std::string_view W(std::size_t i) const { return i < w_.size() ? w_[i] : std::string_view(); }
    // A word beyond the rule is empty and matches no keyword, so the forms can be probed before
    // the length is known.
    bool At(std::size_t i, std::string_view keyword) const { return EqualsNoCase(W(i), keyword); }
    static Fault Bad(int32_t reason, std::size_t i) { return RuleFormFault{reason, int32_t(i) + 1}; }
    Fault Count(std::size_t a, std::size_t b) const {
        if (w_.size() == a || w_.size() == b) return std::nullopt;
        return RuleFormFault{kReasonRuleWordCount, 0};
    }
    Fault Number(std::size_t i) const {
        if (number_(W(i))) return std::nullopt;
        return Bad(kReasonNotANumber, i);
    }
    // LINK|TANK element setting, from word i.
    Fault Target(std::size_t i) const {
        if (!At(i, "LINK") && !At(i, "TANK")) return Bad(kReasonRuleTarget, i);
        // The element itself, at i + 1, is passed over: any name will do here.
        if (At(i + 2, "OPEN") || At(i + 2, "CLOSED") || number_(W(i + 2))) return std::nullopt;
        return Bad(kReasonRuleSetting, i + 2);
    }
    // t [unit] at word i, the unit there when with_unit.
    Fault Time(std::size_t i, bool with_unit) const {
        std::optional<double> hours = RuleTimeHours(W(i), number_);
        if (!hours) return Bad(kReasonRuleTimeWord, i);
        double h = *hours;
        // The unit comes before the limits, which are set in hours and not in the unit written.
        if (with_unit && !RuleTimeToHours(h, W(i + 1))) return Bad(kReasonUnitWord, i + 1);
        if (h < 0) return Bad(kReasonRuleBeforeStart, i);
        // Written as a negated comparison so that a NaN, which is not below 0 either, is refused
        // too.
        if (!(h <= kMaxRuleHours)) return Bad(kReasonRuleTime, i);
        return std::nullopt;
    }
    // NODE|LINK element BELOW|ABOVE value, from word i.
    Fault Condition(std::size_t i) const {
        if (!At(i, "NODE") && !At(i, "LINK")) return Bad(kReasonRuleCondition, i);
        if (!At(i + 2, "BELOW") && !At(i + 2, "ABOVE")) return Bad(kReasonRuleCompare, i + 2);
        return Number(i + 3);
    }

    const std::vector<std::string_view>& w_;
    const RuleNumberReader& number_;
};

// The forms are told apart by their keywords in the order the calculation looks for them.
std::optional<RuleFormFault> FormCheck::Check() const {
    const std::size_t n = w_.size();
    // The seventh word can only be the unit, and it moves the target on by one: in AT TIME 5 LINK
    // P1 OPEN the target starts at word 3, in AT TIME 5 HOURS LINK P1 OPEN at word 4.
    if (At(0, "AT") && At(1, "TIME")) {
        if (Fault f = Count(6, 7)) return f;
        if (Fault f = Time(2, n == 7)) return f;
        return Target(n == 7 ? 4 : 3);
    }
    if (At(3, "AT") && At(4, "TIME")) {
        if (Fault f = Count(6, 7)) return f;
        if (Fault f = Target(0)) return f;
        return Time(5, n == 7);
    }
    if (At(0, "IF")) {
        if (Fault f = Count(9, 9)) return f;
        if (Fault f = Condition(1)) return f;
        if (!At(5, "THEN")) return Bad(kReasonRuleThen, 5);
        return Target(6);
    }
    if (At(3, "IF")) {
        if (Fault f = Count(8, 8)) return f;
        if (Fault f = Target(0)) return f;
        return Condition(4);
    }
    if (At(2, "DYNAMIC")) {
        // A misplaced keyword or a wrong count is laid to the rule as a whole; only the value has
        // its own word number, 8.
        if (n != 8 || !At(0, "LINK") || !At(3, "ON") || !At(4, "NODE") || !At(6, "PRESSURE"))
            return RuleFormFault{kReasonRuleDynamic, 0};
        return Number(7);
    }
    if (At(2, "PERCENTAGE")) {
        if (n != 6 || !At(0, "LINK") || !At(4, "LINK")) return RuleFormFault{kReasonRulePercentage, 0};
        return Number(3);
    }
    return RuleFormFault{kReasonRuleForm, 0};
}

}  // namespace

std::optional<double> RuleTimeHours(std::string_view word, const RuleNumberReader& number) {
    std::size_t colon = word.find(':');
    if (colon == std::string_view::npos) return number(word);
    // Hours, minutes and seconds; what follows a third colon is not read.
    double total = 0, scale = 1;
    std::size_t start = 0;
    for (int part = 0; part < 3; ++part) {
        const std::size_t end = word.find(':', start);
        const std::string_view piece =
            word.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        double v = 0;
        // An empty piece counts as zero: ":30" is 0.5 hours and "2:" is 2.
        if (!piece.empty()) {
            std::optional<double> n = number(piece);
            if (!n) return std::nullopt;
            v = *n;
        }
        // The scale goes 1, 60, 3600, so 1:30:36 gives 1 + 0.5 + 0.01 = 1.51 hours.
        total += v / scale;
        scale *= 60;
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return total;
}

std::vector<RuleElementWord> RuleElementWords(const std::vector<std::string_view>& words) {
    std::vector<RuleElementWord> named;
    // In every form a kind word stands before its element, and no element stands before a
    // kind word: the word after a kind word is an element, and is passed over.
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
        const bool link = EqualsNoCase(words[i], "LINK");
        if (!link && !EqualsNoCase(words[i], "NODE") && !EqualsNoCase(words[i], "TANK")) continue;
        // The element is at i + 1 from 0, hence i + 2 from 1: LINK P1 OPEN IF NODE J2 BELOW 20
        // gives word 2 as a link and word 6 as a node.
        named.push_back({int32_t(i) + 2, !link});
        ++i;
    }
    return named;
}

std::optional<RuleFormFault> RuleFormFaultOf(const std::vector<std::string_view>& words,
                                             const RuleNumberReader& number) {
    return FormCheck(words, number).Check();
}

}  // namespace pelmo
