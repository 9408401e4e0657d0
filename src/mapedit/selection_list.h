#pragma once
// The selection list without its window: which elements the list shows for a purpose, how
// a typed or pasted name finds its item, and what OK makes of the marked items. The window
// (frmSelection, mapedit/qt/selection_form.h) holds the list control and calls these.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pelmo {

// Why the list is opened (SelectionPurpose): 1 node labels, 2 link labels, 4 node time
// series, 5 link time series, 6 one pump or hydrant for a curve graph, 7 one node for a
// demand graph.
extern int32_t SelectionPurpose;

enum : int32_t { kListNodes = 1, kListLinks = 2, kListPumps = 3 };
// 2 and 5 list links, 6 pumps and hydrants, every other purpose nodes.
int32_t ListKindOf(int32_t purpose);
// "Node list" (391) or "Pipe list" (245).
int32_t SelectionCaptionId(int32_t purpose);
// Purposes 6 and 7 let one item be marked.
bool SingleChoice(int32_t purpose);

// The item texts of a list kind in array order: a junction, pipe, check-valve pipe or
// closable pipe by its name; a reservoir, pump, hydrant or valve by its kind name, a blank
// and its name (the pump list by name alone). Each text cleaned (cut at NUL, trimmed).
std::vector<std::string> SelectionListItems(int32_t listKind);

// The element name an item stands for: the item itself, or the word after the kind name
// (split at the first blank only, so that a name is never rewritten as a number).
std::string ItemElementName(const std::string& item);

// Look-ups over the items of one list, letter case ignored.
class ItemLookUp {
public:
    explicit ItemLookUp(const std::vector<std::string>& items);
    // The look-up of a typed text: the first item equal to it, else the first beginning
    // with it, else the first whose element name equals it, else the first whose element
    // name begins with it ("tow" finds "Reservoir TOWER"); -1 when none.
    int32_t Find(std::string_view text) const;
    // A pasted name: the first item equal to it or whose element name equals it; -1 when
    // none (a pasted name is a whole name, never a beginning).
    int32_t FindName(std::string_view name) const;

private:
    const std::vector<std::string>& items_;
    // The first position among the sorted keys that begin with key; -1 when none.
    static int32_t FirstWithPrefix(const std::vector<std::string>& sorted, const std::vector<int32_t>& at,
                                   const std::string& key);
    std::vector<std::string> sorted_;                 // upper-cased item texts, ascending
    std::vector<int32_t> sortedAt_;                   // their positions
    std::vector<std::string> sortedNames_;            // upper-cased element names, ascending
    std::vector<int32_t> sortedNamesAt_;              // their positions
    std::unordered_map<std::string, int32_t> exact_;  // upper-cased text -> first position
    std::unordered_map<std::string, int32_t> names_;  // upper-cased element name -> first position
};

// The names of a clipboard text, one a line (CR LF, LF or CR): each trimmed, empty lines
// passed over, at most `limit` kept; `more` is the number of further names left out.
struct PastedNames {
    std::vector<std::string> names;
    std::size_t more = 0;
};
inline constexpr std::size_t kMaxPastedNames = 100000;
PastedNames SplitPastedNames(std::string_view text, std::size_t limit = kMaxPastedNames);

// What a paste did: the items it marked (positions, each once, in the order pasted) and the
// names that found no item.
struct PasteMarks {
    std::vector<int32_t> marked;
    std::vector<std::string> unknown;
    std::size_t more = 0;  // names beyond the limit, not looked at
};
PasteMarks MarksOfPaste(const ItemLookUp& lookUp, std::string_view clipboardText,
                        std::size_t limit = kMaxPastedNames);
// The message of a paste that left names out ("" when none was left out): how many names
// found no item (the first few named) and how many lines were beyond the limit.
std::string PasteRefusalText(const PasteMarks& marks, std::size_t limit = kMaxPastedNames);

// OK: the marked items (positions in list order) become the node set or the link set (the
// other set emptied, each name once with itself as key), CurrentNodeIndex or
// CurrentLinkIndex the last added, DialogCancelled false.
void ApplySelection(int32_t listKind, const std::vector<std::string>& items, const std::vector<bool>& marked);

}  // namespace pelmo
