// The first difference between two holdings of a file, as the user is told it.
#include <algorithm>
#include <string>
#include <unordered_set>

#include "files/read_back_ids.h"
#include "files/read_back_values.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "resources/string_table.h"

namespace pelmo {

using namespace read_back;

namespace {

bool SameValue(const HeldValue& a, const HeldValue& b) {
    if (a.form != b.form || a.field != b.field || a.place != b.place) return false;
    switch (a.form) {
        case HeldValue::Form::kText:
            return a.text == b.text;
        case HeldValue::Form::kDouble:
            // The file keeps a Double whole, and -0 as 0.
            return a.number == b.number || ShortNumberText(a.number) == ShortNumberText(b.number);
        default:
            return a.number == b.number;
    }
}

std::string ElementText(const HeldElement& e, const std::string& fileName) {
    if (e.label == 0) return fileName;
    std::string kind;
    if (e.label <= kHeldNodeLabel)
        kind = NodeKindNames(kHeldNodeLabel - e.label);
    else if (e.label <= kHeldLinkLabel)
        kind = LinkKindNames(kHeldLinkLabel - e.label);
    else
        kind = Str(e.label);
    return kind + " " + e.name;
}

std::string FieldText(const HeldValue& v) {
    std::string caption = Str(v.field);
    caption.erase(std::remove(caption.begin(), caption.end(), '&'), caption.end());
    return v.place > 0 ? caption + " " + std::to_string(v.place) : caption;
}

std::string ValueText(const HeldValue& v) {
    switch (v.form) {
        case HeldValue::Form::kText:
            return "\"" + v.text + "\"";
        case HeldValue::Form::kSingle:
            return TrimBlanks(ShortNumberText(float(v.number)));
        case HeldValue::Form::kDouble:
            return TrimBlanks(ShortNumberText(v.number));
        case HeldValue::Form::kWhole:
            return std::to_string(int64_t(v.number));
    }
    return {};
}

// An element the file saved would keep and the file read back does not (or the reverse,
// `saved` false), told by what it keeps first: a value, or for what one file names in
// another, the naming itself.
std::string ElementMissing(const HeldElement& e, bool saved, const std::string& fileName) {
    const std::string element = ElementText(e, fileName);
    if (e.values.empty()) return StrFilled(saved ? 2871 : 2872, {element});
    const HeldValue& first = e.values.front();
    const std::string told =
        first.field == kNamed
            ? StrFilled(saved ? 2835 : 2837, {element, fileName})
            : StrFilled(saved ? 2834 : 2836, {element, fileName, FieldText(first), ValueText(first)});
    return told + "\r\n\r\n" + Str(first.window);
}

// The element's first value that differs (a missing one counts), as told.
std::string Difference(const HeldElement* saved, const HeldElement* read, const std::string& fileName) {
    if (!saved || !read) return ElementMissing(saved ? *saved : *read, saved != nullptr, fileName);
    const std::string element = ElementText(*saved, fileName);
    for (std::size_t i = 0; i < std::max(saved->values.size(), read->values.size()); ++i) {
        const HeldValue* a = i < saved->values.size() ? &saved->values[i] : nullptr;
        const HeldValue* b = i < read->values.size() ? &read->values[i] : nullptr;
        if (a && b && SameValue(*a, *b)) continue;
        const HeldValue& field = a ? *a : *b;
        const std::string told =
            a && b ? StrFilled(2870, {element, FieldText(field), ValueText(*a), ValueText(*b)})
                   : StrFilled(a ? 2838 : 2839, {element, FieldText(field), ValueText(field), fileName});
        return told + "\r\n\r\n" + Str(field.window);
    }
    return {};
}

// The first element of `of` whose name `in` has not, or nullptr.
const HeldElement* FirstNotIn(const HeldFamily& of, const HeldFamily& in) {
    std::unordered_set<std::string> names;
    for (const HeldElement& e : in) names.insert(e.name);
    for (const HeldElement& e : of)
        if (!names.count(e.name)) return &e;
    return nullptr;
}

}  // namespace

std::string MissingReferenceText(const HeldElement& element, const HeldValue& value) {
    const std::string notFound = ": " + Str(kNotFound);
    if (value.form != HeldValue::Form::kText || !value.text.ends_with(notFound)) return {};
    // A value of the file as a whole (the trace's source node) has no element before it.
    const std::string owner = ElementText(element, {});
    return (owner.empty() ? "" : owner + ", ") + FieldText(value) + " " + value.text;
}

std::string FirstHoldingDifference(const FileHolding& saved, const FileHolding& read,
                                   const std::string& fileName) {
    static const HeldFamily kNone;
    for (std::size_t f = 0; f < std::max(saved.size(), read.size()); ++f) {
        const HeldFamily& s = f < saved.size() ? saved[f] : kNone;
        const HeldFamily& r = f < read.size() ? read[f] : kNone;
        if (s.size() != r.size()) {
            // An element lost or gained is named before any value that moved with it.
            if (const HeldElement* lost = FirstNotIn(s, r)) return Difference(lost, nullptr, fileName);
            if (const HeldElement* gained = FirstNotIn(r, s)) return Difference(nullptr, gained, fileName);
        }
        for (std::size_t i = 0; i < std::max(s.size(), r.size()); ++i) {
            const HeldElement* a = i < s.size() ? &s[i] : nullptr;
            const HeldElement* b = i < r.size() ? &r[i] : nullptr;
            if (a && b && a->name != b->name) {
                // Another element in this place: told by its name.
                return StrFilled(2870, {ElementText(*a, fileName), Str(kName), "\"" + a->name + "\"",
                                        "\"" + b->name + "\""}) +
                       "\r\n\r\n" + Str(a->values.empty() ? kNetworkWindows : a->values.front().window);
            }
            if (std::string told = Difference(a, b, fileName); !told.empty()) return told;
        }
    }
    return {};
}

}  // namespace pelmo
