#pragma once
// The failure list window's working copy of ReliabilityItems() and what its buttons and
// lists do to it, without the window: the window (calc/qt/reliability_forms.h) shows the
// rows and calls these.
#include <cstdint>
#include <string>
#include <vector>

#include "model/model_state.h"
#include "platform/varray.h"

namespace pelmo {

// Sizes target to 0 .. UBound(source) and copies entries 1 .. UBound (name and kind); entry
// 0 stays an empty entry.
void CopyItems(const VArray<ReliabilityItem>& source, VArray<ReliabilityItem>& target);
// True when both lists hold the same entries (trimmed names, case as written, and kinds).
bool SameItems(const VArray<ReliabilityItem>& a, const VArray<ReliabilityItem>& b);

// A project that names no BRK file would lose a failure list on save: when the stored list
// holds entries and the project has none, it is given "<project name>.BRK" (a numbered
// name when a file of that name exists in the project folder). True when it named one.
bool EnsureBrkFileName();

class FailureList {
public:
    // 0 .. n; row r of the window shows entry r + 1.
    VArray<ReliabilityItem> Items;
    // The row last clicked, added or kept after a deletion; -1 none.
    int32_t CurrentRow = -1;

    FailureList();
    int32_t Count() const { return Items.UBound(); }
    // The window opens on a copy of the stored list, no row current.
    void Load();
    // OK: the copy becomes ReliabilityItems() (ReliabilityItemCount its length). True when
    // that changed the stored list, which the caller then marks as changed input.
    bool Store();
    // The entry's name cut at a zero character and trimmed, stored back into the entry.
    std::string TrimmedName(int32_t entry);
    // Position 1 .. of the first entry whose trimmed name equals link `link`'s trimmed name
    // without regard to case; 0 for none and for link 0.
    int32_t FindItemRow(int32_t link);
    // A link picked on the map: the row of its entry, the link added at the end as Pipe when
    // it is not listed. -1 (nothing added) when no link was picked.
    int32_t AddPickedLink(int32_t link);
    // The entries that name one of the links (removed from the network) go, as they went
    // from the stored list; true when any did. No row stays current when its entry went.
    bool DropLinks(const std::vector<std::string>& names);
    // Removes the entry of CurrentRow (nothing without a current row); the row before it
    // becomes current, row 0 when it was the first and entries remain, none when the list
    // is empty.
    void DeleteCurrentRow();
    // The kind chosen in row `row`'s list: Section stands for the section holding the pipe,
    // but a closable pipe lies between sections, so for one Section falls back to Pipe.
    // Gives the kind that stands (true Section) and stores it in the entry.
    bool ChooseKind(int32_t row, bool section);
};

}  // namespace pelmo
