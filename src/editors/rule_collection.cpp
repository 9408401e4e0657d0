/*
 * Holds control rules in insertion order and checks their text word by word. CheckRule picks one
 * of four rule forms by the keywords it finds, then hands the split words to that form's checker.
 * The checkers report nothing themselves: the first failed Require throws a message id, which
 * CheckRule catches, shows in a message box and turns into the refusal code. The model's two
 * collections are created on demand at the end.
 */
#include "editors/rule_collection.h"

#include <cmath>
#include <stdexcept>

#include "editors/control_rules_check.h"
#include "model/conversions.h"
#include "model/name_index.h"
#include "model/object_model.h"
#include "platform/app_info.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"

namespace pelmo {

namespace {

constexpr int16_t kRefused = 1223;

// A refusal of this checker, carrying its string id.
struct RuleRefused {
    // Not derived from std::exception, so CheckRule needs a separate catch for it.
    int32_t id;
};

using Words = RuleWordList;

// Since the first failure throws, the order of the Require calls decides which message the user
// sees.
void Require(bool ok, int32_t id) {
    if (!ok) throw RuleRefused{id};
}
// A number of a rule, read as the rule editor reads one, of at least `low`.
bool NumberFrom(const std::string& w, double low) {
    // The bound is inclusive; -HUGE_VAL as `low` lets negative numbers through.
    double v = 0;
    return ReadTypedNumber(w, v) && v >= low;
}
bool IsSetting(const std::string& w) {
    return w == "OPEN" || w == "CLOSED" || NumberFrom(w, -HUGE_VAL);
}
bool IsLink(const std::string& w) {
    return FindLinkIndex(w) != 0;
}
bool IsNode(const std::string& w) {
    return FindNodeIndex(w) != 0;
}
// The element of an action: LINK a link, TANK any node.
void RequireTarget(const std::string& kind, const std::string& name) {
    // The kind is settled first, so exactly one of the two name tests below applies.
    Require(kind == "TANK" || kind == "LINK", 1070);
    if (kind == "LINK") Require(IsLink(name), 1050);
    if (kind == "TANK") Require(IsNode(name), 1054);
}

// Accepts two word orders and maps both to the same tests through word positions. "IF NODE N1
// BELOW 20 THEN LINK P1 OPEN" has its condition at word 2, value at 5, target at 7 and setting at
// 9. "LINK P1 OPEN IF NODE N1 BELOW 20" has them at 5, 8, 1 and 3. A new form needs its positions
// set here.
void CheckCondition(const Words& w) {
    const bool ifFirst = w[1] == "IF";
    if (ifFirst)
        Require(w[6] == "THEN", 1062);
    else
        Require(w[4] == "IF", 1056);
    const int32_t cond = ifFirst ? 2 : 5, cmp = ifFirst ? 4 : 7, value = ifFirst ? 5 : 8;
    const int32_t target = ifFirst ? 7 : 1, setting = ifFirst ? 9 : 3;
    Require(w[cond] == "NODE" || w[cond] == "LINK", 1057);
    if (w[cond] == "LINK") Require(IsLink(w[cond + 1]), 1050);
    if (w[cond] == "NODE") Require(IsNode(w[cond + 1]), 1049);
    Require(w[cmp] == "BELOW" || w[cmp] == "ABOVE", 1058);
    Require(NumberFrom(w[value], 0), 1055);
    RequireTarget(w[target], w[target + 1]);
    Require(IsSetting(w[setting]), 1051);
}

// The form is exactly eight words, such as "LINK P1 DYNAMIC ON NODE N1 PRESSURE 30"; the last
// number may be negative.
void CheckDynamic(const Words& w) {
    Require(w.Count() == 8, 1059);
    Require(w[1] == "LINK", 1063);
    Require(IsLink(w[2]), 1050);
    Require(w[3] == "DYNAMIC" && w[4] == "ON" && w[5] == "NODE", 1064);
    Require(IsNode(w[6]), 1049);
    Require(w[7] == "PRESSURE", 1065);
    Require(NumberFrom(w[8], -HUGE_VAL), 1055);
}

// Exactly six words, such as "LINK P1 PERCENTAGE 50 LINK P2". The small lower bound refuses zero
// and negative shares; there is no upper bound.
void CheckPercentage(const Words& w) {
    Require(w.Count() == 6, 1059);
    Require(w[1] == "LINK" && w[5] == "LINK", 1063);
    Require(IsLink(w[2]) && IsLink(w[6]), 1050);
    Require(w[3] == "PERCENTAGE", 1066);
    Require(NumberFrom(w[4], 1E-07), 1055);
}

// Takes the words by value because a time with a colon is rewritten as a plain number before the
// number test. The rule's own text stays as it was. The unit is optional: "LINK P1 OPEN AT TIME 6"
// has six words and passes without one.
void CheckTime(Words w) {
    RequireTarget(w[1], w[2]);
    Require(IsSetting(w[3]), 1051);
    Require(w[4] == "AT" && w[5] == "TIME", 1052);
    if (w[6].find(':') != std::string::npos) w.Set(6, RegionalNumberText(TimeToHours(w[6]), 7));
    Require(NumberFrom(w[6], 0), 1055);
    if (w.Count() == 7) {
        const std::string& u = w[7];
        Require(u == "HOURS" || u == "DAY" || u == "MIN" || u == "SEC", 1053);
    }
}

bool Contains(const std::string& text, std::initializer_list<const char*> keys) {
    for (const char* k : keys)
        if (text.find(k) != std::string::npos) return true;
    return false;
}

// The first "keyword old " in text becomes "keyword new "; true when it was there.
bool ReplaceAfter(std::string& text, const std::string& keyword, const std::string& oldName,
                  const std::string& newName) {
    // The blank at the end makes the whole name match, so renaming N1 leaves "NODE N12 " alone.
    // Both names are trimmed and upper-cased, while the text is searched as it stands.
    const std::string from = keyword + " " + UCase(TrimBlanks(oldName)) + " ";
    const std::size_t at = text.find(from);
    if (at == std::string::npos) return false;
    text.replace(at, from.size(), keyword + " " + UCase(TrimBlanks(newName)) + " ");
    return true;
}

}  // namespace

// The first keyword group with a match decides the form, so the order of the branches matters.
// "LINK P1 DYNAMIC ON NODE N1 PRESSURE 30" holds nothing from the first two groups and so reaches
// CheckDynamic.
int16_t ColControl::CheckRule(const std::string& text) {
    if (text.empty()) return 0;
    try {
        const Words w(text);
        if (Contains(text, {"TIME", "AT"}))
            CheckTime(w);
        else if (Contains(text, {"BELOW", "ABOVE", "IF"}))
            CheckCondition(w);
        else if (Contains(text, {"PRESSURE", "ON", "DYNAMIC"}))
            CheckDynamic(w);
        else if (Contains(text, {"PERCENTAGE"}))
            CheckPercentage(w);
        else {
            // With no handler set, this refusal shows only in the return value; it opens no
            // message box.
            if (WrongSyntax) WrongSyntax(1, Str(1059), text);
            return kRefused;
        }
        return 0;
    } catch (const RuleRefused& r) {
        MsgBox(Str(r.id), vbOKOnly, kProductName);
    } catch (const std::exception& e) {
        MsgBox(e.what(), vbOKOnly, kProductName);
    }
    // Reached only after a caught refusal or error: the progress display and the mouse pointer are
    // reset once the message has been closed.
    SetProgressVisible(false, "");
    Ui().SetMousePointer(vbDefault);
    return kRefused;
}

// Does not stop at the first refusal, so several bad rules give several messages. Stored pointers
// must not be null.
int16_t ColControl::check() {
    int16_t result = 0;
    for (const auto& rule : items_)
        if (CheckRule(rule->CtlText()) != 0) result = kRefused;
    return result;
}

// KEEP-UNUSED: part of the controls collection's interface; nothing calls it yet (the rule
// windows rename through the model).
void ColControl::ChangNodeName(const std::string& oldName, const std::string& newName) {
    // Both replacements run before the test; joined directly by ||, a NODE match would skip the
    // TANK one. "IF NODE N1 BELOW 20 THEN TANK N1 5" needs both.
    for (const auto& rule : items_) {
        std::string text = rule->CtlText();
        const bool node = ReplaceAfter(text, "NODE", oldName, newName);
        const bool tank = ReplaceAfter(text, "TANK", oldName, newName);
        if (node || tank) rule->SetCtlText(text);
    }
}

// KEEP-UNUSED: part of the controls collection's interface; nothing calls it yet (the rule
// windows rename through the model).
void ColControl::ChangLinkName(const std::string& oldName, const std::string& newName) {
    for (const auto& rule : items_) {
        std::string text = rule->CtlText();
        if (ReplaceAfter(text, "LINK", oldName, newName)) rule->SetCtlText(text);
    }
}

// The collection shares the rule with the caller, so later changes to it show here too.
std::shared_ptr<CControl> ColControl::AddClass(std::shared_ptr<CControl> rule) {
    items_.push_back(rule);
    return rule;
}

std::shared_ptr<CControl> ColControl::add(const std::string& text, const std::string& comment) {
    auto rule = std::make_shared<CControl>();
    rule->SetCtlText(text);
    rule->SetComment(comment);
    return AddClass(rule);
}

// The empty rule returned for a bad position is not stored, so changes made to it are lost.
std::shared_ptr<CControl> ColControl::Item(int32_t index) const {
    if (index >= 1 && index <= Count()) return items_[std::size_t(index - 1)];
    return std::make_shared<CControl>();
}

std::shared_ptr<CControl> ColControl::Item(const std::string&) const {
    return std::make_shared<CControl>();
}

// Later rules move down one position, so a loop that removes several should run from the end.
void ColControl::Remove(int32_t index) {
    if (index < 1 || index > Count()) throw std::out_of_range("Invalid procedure call or argument");
    items_.erase(items_.begin() + (index - 1));
}

void ColControl::Remove(const std::string&) {
    throw std::out_of_range("Invalid procedure call or argument");
}

// KEEP-UNUSED: the model's controls collection; the rule windows keep their own.
ColControl& ModelControls(cModel& model) {
    if (!model.Controls) model.Controls = std::make_shared<ColControl>();
    return *model.Controls;
}

// KEEP-UNUSED: the model's controls collection; the rule windows keep their own.
ColControl& ModelFlushControls(cModel& model) {
    if (!model.FlushControls) model.FlushControls = std::make_shared<ColControl>();
    return *model.FlushControls;
}

}  // namespace pelmo
