#include "engine/rules.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "engine/words.h"
#include "files/rule_form.h"
#include "model/control_rules.h"
#include "model/value_limits.h"
#include "platform/shown_text.h"
#include "resources/string_table.h"

namespace qorsim {

namespace {

// A word as the grammar reads it: a number beyond a Double is one in form, told by the check
// of its value (Beyond).
std::optional<double> RuleWordNumber(std::string_view word) {
    bool beyond = false;
    const std::optional<double> n = WordNumber(std::string(word), &beyond);
    return beyond ? std::optional<double>(0.0) : n;
}

}  // namespace

bool ParseRuleTime(const std::string& word, double* hours, bool* beyond) {
    // The time is kept as a Single: a number of it beyond a Double, or not 0 yet a Single's 0,
    // is beyond its field.
    bool far = false;
    const std::optional<double> h = pelmo::RuleTimeHours(word, [&far](std::string_view piece) {
        bool out = false;
        const std::optional<double> n = WordNumber(std::string(piece), &out);
        far |= out || (n && *n != 0 && float(*n) == 0);
        return out ? std::optional<double>(0.0) : n;
    });
    if (beyond) *beyond = far;
    if (!h || far) return false;
    *hours = *h;
    return true;
}

namespace {

// A number word beyond a Double (1E999, 1E-400): no field holds it. True, with the message.
bool Beyond(const std::string& word, const std::string& what, std::string* err) {
    bool beyond = false;
    WordNumber(word, &beyond);
    if (beyond) *err = what + " " + word + " is beyond what its field can hold";
    return beyond;
}

// A rule's number against its row of the one table of what the calculation takes, as the
// field keeps it; the message when it lies outside, or is not 0 yet kept as 0.
bool WithinRow(pelmo::ValueField field, double value, const std::string& word, std::string* err) {
    if (value != 0 && pelmo::StoredValue(field, value) == 0) {
        *err = std::string(pelmo::FieldName(field)) + " " + word + " would become 0 in its field (" +
               pelmo::RangeWords(field) + ")";
        return false;
    }
    if (pelmo::WithinRange(field, value)) return true;
    *err = std::string(pelmo::FieldName(field)) + " " + word + " lies outside what the calculation takes (" +
           pelmo::RangeWords(field) + ")";
    return false;
}

// The name of element i of a list of the network (its nodes or its links): a plain call for
// every name the finders take, none through a function object.
template <class Element>
struct NameOf {
    const std::vector<Element>* elements;
    std::string_view operator()(size_t i) const { return (*elements)[i].name; }
};

struct Lookup {
    const Network& net;
    NameOf<qorsim::Node> node_name;
    NameOf<qorsim::Link> link_name;
    NameFinder nodes, links;
    explicit Lookup(const Network& n)
        : net(n),
          node_name{&n.nodes},
          link_name{&n.links},
          nodes(n.nodes.size(), node_name),
          links(n.links.size(), link_name) {}
    int Node(const std::string& w) const { return nodes.Find(w, node_name); }
    int Link(const std::string& w) const { return links.Find(w, link_name); }
};

// Reads "LINK|TANK element setting" starting at word i; message on failure.
bool ReadTarget(const std::vector<std::string>& w, size_t i, const Lookup& lk, Rule* r, std::string* err) {
    if (i + 2 >= w.size()) return *err = "incomplete rule", false;
    const std::string kind = Upper(w[i]);
    if (kind == "LINK") {
        r->target_is_tank = false;
        r->target = lk.Link(w[i + 1]);
        if (r->target < 0) return *err = "link " + w[i + 1] + " does not exist", false;
    } else if (kind == "TANK") {
        r->target_is_tank = true;
        r->target = lk.Node(w[i + 1]);
        if (r->target < 0) return *err = "node " + w[i + 1] + " does not exist", false;
    } else {
        return *err = "LINK or TANK expected", false;
    }
    const std::string s = Upper(w[i + 2]);
    if (s == "OPEN") {
        r->setting = SettingKind::kOpen;
    } else if (s == "CLOSED") {
        r->setting = SettingKind::kClosed;
    } else if (Beyond(w[i + 2], "setting", err)) {
        return false;
    } else if (auto v = WordNumber(w[i + 2])) {
        r->setting = SettingKind::kValue;
        r->value = *v;
        const int kind = r->target_is_tank ? 0 : int(lk.net.links[size_t(r->target)].kind);
        if (!WithinRow(pelmo::RuleSettingField(r->target_is_tank, kind), *v, w[i + 2], err)) return false;
    } else {
        return *err = "setting " + w[i + 2] + " is not OPEN, CLOSED or a number", false;
    }
    return true;
}

bool ReadTime(const std::vector<std::string>& w, size_t i, bool with_unit, Rule* r, std::string* err) {
    double hours = 0;
    bool beyond = false;
    if (i >= w.size() || !ParseRuleTime(w[i], &hours, &beyond))
        return *err = beyond ? "time " + w[i] + " is beyond what its field can hold"
                             : "time expected after AT TIME",
               false;
    if (with_unit && !pelmo::RuleTimeToHours(hours, w[i + 1]))
        return *err = "unit " + w[i + 1] + " is not DAY, HOURS, MIN or SEC", false;
    if (hours < 0) return *err = "negative time", false;
    // Beyond this the clock in whole seconds could not hold the time; no run reaches it.
    if (!(hours <= pelmo::kMaxRuleHours)) return *err = "time " + w[i] + " is out of range", false;
    r->time = int64_t(hours * 3600.0 + 0.5);
    return true;
}

bool ReadCondition(const std::vector<std::string>& w, size_t i, const Lookup& lk, Rule* r, std::string* err) {
    if (i + 3 >= w.size()) return *err = "incomplete condition", false;
    const std::string kind = Upper(w[i]);
    if (kind == "NODE") {
        r->cond_on_node = true;
        r->cond_element = lk.Node(w[i + 1]);
        if (r->cond_element < 0) return *err = "node " + w[i + 1] + " does not exist", false;
    } else if (kind == "LINK") {
        r->cond_on_node = false;
        r->cond_element = lk.Link(w[i + 1]);
        if (r->cond_element < 0) return *err = "link " + w[i + 1] + " does not exist", false;
    } else {
        return *err = "NODE or LINK expected", false;
    }
    const std::string cmp = Upper(w[i + 2]);
    if (cmp == "BELOW")
        r->below = true;
    else if (cmp == "ABOVE")
        r->below = false;
    else
        return *err = "BELOW or ABOVE expected", false;
    // Compared as a Double: only a number beyond one is beyond its field.
    if (Beyond(w[i + 3], "value", err)) return false;
    auto v = WordNumber(w[i + 3]);
    if (!v) return *err = "number expected after " + cmp, false;
    r->threshold = *v;
    return true;
}

// The rule's form is checked by the grammar the controls file's reader checks it by; what
// follows finds its elements and checks its numbers against their rows.
bool ParseOne(const std::vector<std::string>& w, const Lookup& lk, Rule* r, std::string* err) {
    const std::vector<std::string_view> words(w.begin(), w.end());
    if (const std::optional<pelmo::RuleFormFault> f = pelmo::RuleFormFaultOf(words, RuleWordNumber)) {
        std::string why = pelmo::Str(f->reason);
        if (!why.empty() && why.back() == '.') why.pop_back();
        *err = f->word > 0 ? "word " + std::to_string(f->word) + " \"" + w[size_t(f->word) - 1] + "\": " + why
                           : why;
        return false;
    }
    auto up = [&](size_t i) { return i < w.size() ? Upper(w[i]) : std::string(); };
    if (up(0) == "AT" && up(1) == "TIME") {
        // AT TIME t [unit] LINK|TANK element setting
        r->kind = RuleKind::kTime;
        bool unit = w.size() == 7;
        if (w.size() != 6 && w.size() != 7) return *err = "wrong number of words", false;
        if (!ReadTime(w, 2, unit, r, err)) return false;
        return ReadTarget(w, unit ? 4 : 3, lk, r, err);
    }
    if (up(3) == "AT" && up(4) == "TIME") {
        r->kind = RuleKind::kTime;
        if (w.size() != 6 && w.size() != 7) return *err = "wrong number of words", false;
        if (!ReadTarget(w, 0, lk, r, err)) return false;
        return ReadTime(w, 5, w.size() == 7, r, err);
    }
    if (up(0) == "IF") {
        r->kind = RuleKind::kCondition;
        if (w.size() != 9) return *err = "wrong number of words", false;
        if (!ReadCondition(w, 1, lk, r, err)) return false;
        if (up(5) != "THEN") return *err = "THEN expected", false;
        return ReadTarget(w, 6, lk, r, err);
    }
    if (up(3) == "IF") {
        r->kind = RuleKind::kCondition;
        if (w.size() != 8) return *err = "wrong number of words", false;
        if (!ReadTarget(w, 0, lk, r, err)) return false;
        return ReadCondition(w, 4, lk, r, err);
    }
    if (up(2) == "DYNAMIC") {
        r->kind = RuleKind::kDynamic;
        if (w.size() != 8 || up(0) != "LINK" || up(3) != "ON" || up(4) != "NODE" || up(6) != "PRESSURE")
            return *err = "expected LINK pump DYNAMIC ON NODE node PRESSURE value", false;
        r->target = lk.Link(w[1]);
        if (r->target < 0) return *err = "link " + w[1] + " does not exist", false;
        if (lk.net.links[size_t(r->target)].kind != LinkKind::kPump)
            return *err = "link " + w[1] + " is not a pump", false;
        r->other = lk.Node(w[5]);
        if (r->other < 0) return *err = "node " + w[5] + " does not exist", false;
        if (Beyond(w[7], pelmo::FieldName(pelmo::ValueField::kPressureThreshold), err)) return false;
        auto v = WordNumber(w[7]);
        if (!v) return *err = "number expected after PRESSURE", false;
        r->threshold = *v;
        return WithinRow(pelmo::ValueField::kPressureThreshold, *v, w[7], err);
    }
    if (up(2) == "PERCENTAGE") {
        r->kind = RuleKind::kPercentage;
        if (w.size() != 6 || up(0) != "LINK" || up(4) != "LINK")
            return *err = "expected LINK link PERCENTAGE value LINK link", false;
        r->target = lk.Link(w[1]);
        if (r->target < 0) return *err = "link " + w[1] + " does not exist", false;
        r->other = lk.Link(w[5]);
        if (r->other < 0) return *err = "link " + w[5] + " does not exist", false;
        if (Beyond(w[3], pelmo::FieldName(pelmo::ValueField::kRulePercentage), err)) return false;
        auto v = WordNumber(w[3]);
        if (!v) return *err = "positive number expected after PERCENTAGE", false;
        r->value = *v;
        return WithinRow(pelmo::ValueField::kRulePercentage, *v, w[3], err);
    }
    return *err = "not a known rule form", false;
}

}  // namespace

std::vector<Rule> ParseRules(const Network& net, std::vector<std::string>* errors) {
    Lookup lk(net);
    std::vector<Rule> rules;
    rules.reserve(net.rules.size());
    for (size_t i = 0; i < net.rules.size(); ++i) {
        std::vector<std::string> w = SplitWords(net.rules[i], false);
        if (w.empty()) continue;
        Rule r;
        r.index = int(i) + 1;
        r.text = net.rules[i];
        std::string err;
        if (ParseOne(w, lk, &r, &err)) {
            rules.push_back(r);
        } else if (errors) {
            errors->push_back("rule " + std::to_string(i + 1) + " " + pelmo::QuotedText(net.rules[i]) + ": " +
                              err);
        }
    }
    return rules;
}

}  // namespace qorsim
