#pragma once
// What each section file keeps of the model, value by value and in the form its fields keep
// it: what a save writes is read back, and what the files give back must be what the model
// held. The holding of a file leaves out only what the file's own rules leave out (a blank
// title line, a reaction equal to its global coefficient, a density of 0 ...), so that two
// models differ in their holdings exactly where a save and a reopen would change the data.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "files/project.h"

namespace pelmo {

// One value: the field it is (a string id, with its place in a list of values, 0 for
// none), the window where it is changed (a string id of "The value is changed in ..."), and
// the value as the file keeps it.
struct HeldValue {
    enum class Form : uint8_t { kText, kSingle, kDouble, kWhole };
    int32_t field = 0;
    int32_t place = 0;
    int32_t window = 0;
    Form form = Form::kText;
    double number = 0;
    std::string text;
};

// An element of a file and its values: a node, a link, a pattern, a rule ... or the file
// itself (label 0). `label` is a string id of the element's kind, or one of the kinds below.
struct HeldElement {
    int32_t label = 0;
    std::string name;
    std::vector<HeldValue> values;
};
// Labels of node and link kinds, named as the windows name them.
inline constexpr int32_t kHeldNodeLabel = -20;  // - 20 - node kind
inline constexpr int32_t kHeldLinkLabel = -10;  // - 10 - link kind

// The elements of one family (the junctions, the links, the rules ...) in the file's order.
using HeldFamily = std::vector<HeldElement>;
using FileHolding = std::vector<HeldFamily>;

// What the file of the kind keeps of the model as it stands.
FileHolding HoldingOf(SectionKind kind);
// What the file of the kind names in another file (a pump's curve in the library, a tank's
// volume curve, the elements a control rule or a water-quality entry names), each as found
// or not, as the calculation looks it up.
FileHolding ReferencesOf(SectionKind kind);
// A value of ReferencesOf that names what the other file lacks, as a message names it
// ("Pump PUMP1, curve in the library 1: not found"); "" when what it names is there.
std::string MissingReferenceText(const HeldElement& element, const HeldValue& value);

// The holding of the file of the kind (references: what it names in other files) in a flat
// form of bytes, `expected` of them made room for at once: equal forms are holdings that
// FirstHoldingDifference finds no difference between.
std::string FlatHolding(SectionKind kind, bool references, std::size_t expected = 0);
// True when the file of the kind keeps now (references: names now) what the flat form holds,
// compared value by value as the model is looked at, with nothing built. False may be a value
// the bytes cannot tell the same (a Double read back with other last digits, not a number):
// FirstHoldingDifference of the whole holdings decides then.
bool HoldsFlat(SectionKind kind, bool references, std::string_view flat);

// The first difference between what was saved and what was read back, as the user is told
// it: the element, the field, both values, and on a line of its own the window where the
// value is changed; "" when there is none. `fileName` names the file itself.
std::string FirstHoldingDifference(const FileHolding& saved, const FileHolding& read,
                                   const std::string& fileName);

}  // namespace pelmo
