/*
 * Turns the model's node and link arrays into the texts of a pick list, finds the item a typed or
 * pasted name stands for, and writes the marked items into the selection sets. Positions in one
 * item vector tie the steps together: SelectionListItems builds it, ItemLookUp indexes it,
 * MarksOfPaste answers with positions in it, and ApplySelection takes marks parallel to it. The
 * positions hold only while that vector stays unchanged. Elements travel as text, so
 * ApplySelection recovers each name with ItemElementName and looks its model index up again.
 */
#include "mapedit/selection_list.h"

#include <algorithm>
#include <numeric>

#include "mapedit/find_names.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "model/sections.h"
#include "platform/shown_text.h"
#include "resources/string_table.h"

namespace pelmo {

int32_t SelectionPurpose = 0;

namespace {

// Takes off blanks and tabs only. The result is a view into the caller's text, so it lives no
// longer than that text.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

void Replace(std::string& text, const std::string& placeholder, const std::string& value) {
    // The search goes on behind the inserted value, so a value that itself contains the
    // placeholder is not filled in again and the loop ends.
    for (std::size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size()))
        text.replace(at, placeholder.size(), value);
}

}  // namespace

int32_t ListKindOf(int32_t purpose) {
    if (purpose == 2 || purpose == 5) return kListLinks;
    if (purpose == 6) return kListPumps;
    return kListNodes;
}

int32_t SelectionCaptionId(int32_t purpose) {
    return ListKindOf(purpose) == kListNodes ? 391 : 245;
}

bool SingleChoice(int32_t purpose) {
    return purpose == 6 || purpose == 7;
}

std::vector<std::string> SelectionListItems(int32_t listKind) {
    std::vector<std::string> items;
    if (listKind == kListNodes) {
        // A negative count turned into size_t would ask for an enormous reserve.
        items.reserve(std::size_t(std::max(0, NodeCount)));
        const std::string reservoir = NodeKindNames(kNodeTank);
        // Model arrays count from 1 and items from 0: node i becomes item i - 1.
        for (int32_t i = 1; i <= NodeCount; ++i) {
            const std::string name = CleanString(NodeNames(i), false);
            items.push_back(NodeKinds(i) == kNodeJunction ? name
                                                          : CleanString(reservoir + " " + name, false));
        }
        return items;
    }
    items.reserve(std::size_t(std::max(0, LinkCount)));
    for (int32_t i = 1; i <= LinkCount; ++i) {
        const int32_t kind = LinkKinds(i);
        const std::string name = CleanString(LinkNames(i), false);
        if (listKind == kListPumps) {
            // Other links are passed over here, so in the pump list a position says nothing about
            // the link's index.
            if (kind == kLinkPump || kind == kLinkHydrant) items.push_back(name);
        } else {
            items.push_back(IsPipeKind(kind) ? name : CleanString(LinkKindNames(kind) + " " + name, false));
        }
    }
    return items;
}

// "Reservoir TOWER" has its first blank at 9, so the name is the text from 10 on, "TOWER". The
// split needs kind names that are a single word.
std::string ItemElementName(const std::string& item) {
    const std::size_t blank = item.find(' ');
    if (blank == std::string::npos) return item;
    return CleanString(std::string_view(item).substr(blank + 1), false);
}

// ---------------------------------------------------------------------------------------
// Look-ups

namespace {

// Keys in ascending order with the positions they came from (equal keys in list order).
void SortKeys(const std::vector<std::string>& keys, std::vector<std::string>& sorted,
              std::vector<int32_t>& at) {
    // Sorts positions instead of keys, which keeps both results parallel: sorted[k] is
    // keys[at[k]]. Keys B, A, B give at = 1, 0, 2 and sorted = A, B, B.
    at.resize(keys.size());
    std::iota(at.begin(), at.end(), 0);
    std::stable_sort(at.begin(), at.end(),
                     [&](int32_t a, int32_t b) { return keys[std::size_t(a)] < keys[std::size_t(b)]; });
    sorted.clear();
    sorted.reserve(keys.size());
    for (int32_t i : at) sorted.push_back(keys[std::size_t(i)]);
}

}  // namespace

ItemLookUp::ItemLookUp(const std::vector<std::string>& items) : items_(items) {
    const int32_t n = int32_t(items.size());
    std::vector<std::string> upper(items.size()), names(items.size());
    exact_.reserve(items.size());
    names_.reserve(items.size());
    for (int32_t i = 0; i < n; ++i) {
        // Find and FindName pass their text through the same LookUpKey; keys made any other way
        // would not match.
        upper[std::size_t(i)] = LookUpKey(items[std::size_t(i)]);
        names[std::size_t(i)] = LookUpKey(ItemElementName(items[std::size_t(i)]));
        exact_.emplace(upper[std::size_t(i)], i);  // the first keeps its place
        names_.emplace(names[std::size_t(i)], i);
    }
    SortKeys(upper, sorted_, sortedAt_);
    SortKeys(names, sortedNames_, sortedNamesAt_);
}

int32_t ItemLookUp::FirstWithPrefix(const std::vector<std::string>& sorted, const std::vector<int32_t>& at,
                                    const std::string& key) {
    // The keys beginning with key stand together; the first of them in list order counts.
    int32_t first = -1;
    // Sorted order is not list order, so the whole run is walked for its lowest position. With
    // items "P2", "P10" and key "P" the run is "P10" (1), "P2" (0), and the answer is 0.
    for (auto it = std::lower_bound(sorted.begin(), sorted.end(), key);
         it != sorted.end() && it->compare(0, key.size(), key) == 0; ++it) {
        const int32_t pos = at[std::size_t(it - sorted.begin())];
        if (first < 0 || pos < first) first = pos;
    }
    return first;
}

int32_t ItemLookUp::Find(std::string_view text) const {
    const std::string key = LookUpKey(text);
    // Every key begins with an empty one, so without this the prefix search would answer with the
    // first item.
    if (key.empty()) return -1;
    if (auto it = exact_.find(key); it != exact_.end()) return it->second;
    // A beginning of an item text wins over a whole element name: with items "R1" and "Pump R",
    // "r" finds "R1" here, while FindName finds "Pump R".
    if (const int32_t at = FirstWithPrefix(sorted_, sortedAt_, key); at >= 0) return at;
    if (auto it = names_.find(key); it != names_.end()) return it->second;
    return FirstWithPrefix(sortedNames_, sortedNamesAt_, key);
}

int32_t ItemLookUp::FindName(std::string_view name) const {
    const std::string key = LookUpKey(name);
    if (key.empty()) return -1;
    if (auto it = exact_.find(key); it != exact_.end()) return it->second;
    if (auto it = names_.find(key); it != names_.end()) return it->second;
    return -1;
}

// ---------------------------------------------------------------------------------------
// Paste

PastedNames SplitPastedNames(std::string_view text, std::size_t limit) {
    PastedNames r;
    std::size_t i = 0;
    while (i <= text.size()) {
        std::size_t end = i;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
        // A name ends at the line's end; a NUL ends the text of the line as well.
        std::string_view line = text.substr(i, end - i);
        line = line.substr(0, line.find('\0'));
        line = Trim(line);
        if (!line.empty()) {
            // Names past the limit are counted but not stored, so a small limit is enough to tell
            // one name from several.
            if (r.names.size() < limit)
                r.names.emplace_back(line);
            else
                ++r.more;
        }
        if (end >= text.size()) break;
        // CR LF is one line end: in "A\r\nB" the first line ends at 1 and the next starts at 3.
        i = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    return r;
}

PasteMarks MarksOfPaste(const ItemLookUp& lookUp, std::string_view clipboardText, std::size_t limit) {
    PasteMarks r;
    PastedNames pasted = SplitPastedNames(clipboardText, limit);
    r.more = pasted.more;
    std::vector<char> seen;
    for (const std::string& name : pasted.names) {
        const int32_t at = lookUp.FindName(name);
        if (at < 0) {
            r.unknown.push_back(name);
            continue;
        }
        // The look-up does not tell its item count, so the flags grow to the highest position met.
        if (std::size_t(at) >= seen.size()) seen.resize(std::size_t(at) + 1, 0);
        // "P1" and "Pump P1" may both stand for one item; the repeat is dropped without counting
        // as unknown.
        if (seen[std::size_t(at)]) continue;
        seen[std::size_t(at)] = 1;
        r.marked.push_back(at);
    }
    return r;
}

// The limit only fills the message, so it has to be the one MarksOfPaste was given.
std::string PasteRefusalText(const PasteMarks& marks, std::size_t limit) {
    std::string text;
    if (!marks.unknown.empty()) {
        std::string shown;
        // Seven unknown names show five, then ", ...", while the count still says 7.
        const std::size_t count = std::min<std::size_t>(marks.unknown.size(), 5);
        for (std::size_t k = 0; k < count; ++k) {
            if (k) shown += ", ";
            shown += QuotedText(marks.unknown[k]);
        }
        if (marks.unknown.size() > count) shown += ", ...";
        text = Str(2788);
        // The count goes in before the names, so a pasted name containing "%Count" is not filled
        // in.
        Replace(text, "%Count", std::to_string(marks.unknown.size()));
        Replace(text, "%Names", shown);
    }
    if (marks.more > 0) {
        std::string more = Str(2789);
        Replace(more, "%Count", std::to_string(marks.more));
        Replace(more, "%Limit", std::to_string(limit));
        text += (text.empty() ? "" : "\r\n") + more;
    }
    return text;
}

// ---------------------------------------------------------------------------------------
// OK

void ApplySelection(int32_t listKind, const std::vector<std::string>& items,
                    const std::vector<bool>& marked) {
    // Both sets are emptied first, so a call without marks leaves both empty and the current
    // indexes as they were.
    SelectedNodes = KeyedCollection<std::string>();
    SelectedLinks = KeyedCollection<std::string>();
    const bool nodes = listKind == kListNodes;
    KeyedCollection<std::string>& set = nodes ? SelectedNodes : SelectedLinks;
    for (std::size_t i = 0; i < items.size() && i < marked.size(); ++i) {
        if (!marked[i]) continue;
        const std::string name = ItemElementName(items[i]);
        if (name.empty() || InCollection(name, set)) continue;
        set.Add(name, name);
        if (nodes)
            CurrentNodeIndex = FindNodeIndex(name);
        else
            CurrentLinkIndex = FindLinkIndex(name);
    }
    DialogCancelled = false;
}

}  // namespace pelmo
