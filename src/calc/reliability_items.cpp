/*
 * Edits a copy of the failure list and puts it back when the user accepts. Load copies
 * ReliabilityItems into Items, the other methods change Items and CurrentRow together, and Store
 * compares and copies back. Entries count from 1 and rows from 0, so each step between them shifts
 * by one. Names are compared after trimming, so stray blanks neither hide a listed link nor count
 * as a change.
 */
#include "calc/reliability_items.h"

#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/name_index.h"
#include "platform/fs.h"
#include "platform/text1252.h"

namespace pelmo {

// The two arrays must be different ones, since ReDim empties the target before the source is read.
void CopyItems(const VArray<ReliabilityItem>& source, VArray<ReliabilityItem>& target) {
    const int32_t n = std::max(0, source.UBound());
    target.ReDim(0, n);
    for (int32_t i = 1; i <= n; ++i) {
        if (!source.InRange(i)) continue;
        target(i).Name = source(i).Name;
        target(i).IsSection = source(i).IsSection;
    }
}

bool SameItems(const VArray<ReliabilityItem>& a, const VArray<ReliabilityItem>& b) {
    const int32_t n = std::max(0, a.UBound());
    if (n != std::max(0, b.UBound())) return false;
    for (int32_t i = 1; i <= n; ++i)
        if (CleanString(a(i).Name.str(), false) != CleanString(b(i).Name.str(), false) ||
            a(i).IsSection != b(i).IsSection)
            return false;
    return true;
}

bool EnsureBrkFileName() {
    clsFiles& files = AppObject().Files();
    if (!files.BRKfile.empty() || ReliabilityItems.UBound() < 1 || files.PROfile.empty()) return false;
    std::string base = files.PROfile;
    const std::size_t dot = base.rfind('.');
    if (dot != std::string::npos) base.erase(dot);
    std::string name = base + ".BRK";
    // With net.BRK already in the folder, a project file net.pro gets net_1.BRK, then net_2.BRK,
    // so an existing list is not taken over.
    for (int32_t n = 1; FileExists(files.Path() + name) && n < 1000; ++n)
        name = base + "_" + std::to_string(n) + ".BRK";
    files.BRKfile = name;
    return true;
}

FailureList::FailureList() {
    Items.ReDim(0, 0);
}

void FailureList::Load() {
    CopyItems(ReliabilityItems, Items);
    CurrentRow = -1;
}

bool FailureList::Store() {
    // Compared before the copy; afterwards both lists are equal and no change would be seen.
    const bool changed = !SameItems(Items, ReliabilityItems);
    CopyItems(Items, ReliabilityItems);
    ReliabilityItemCount = std::max(0, ReliabilityItems.UBound());
    return changed;
}

std::string FailureList::TrimmedName(int32_t entry) {
    if (!Items.InRange(entry)) return {};
    const std::string name = CleanString(Items(entry).Name.str(), false);
    Items(entry).Name = name;
    return name;
}

int32_t FailureList::FindItemRow(int32_t link) {
    if (link < 1 || !LinkNames.InRange(link)) return 0;
    const std::string wanted = CleanString(LinkNames(link), false);
    for (int32_t i = 1; i <= Count(); ++i)
        if (EqualsNoCase(TrimmedName(i), wanted)) return i;
    return 0;
}

int32_t FailureList::AddPickedLink(int32_t link) {
    if (link < 1 || !LinkNames.InRange(link)) return -1;
    // A link already listed is only made current, so picking it twice adds no second entry.
    const int32_t position = FindItemRow(link);
    if (position > 0) {
        CurrentRow = position - 1;
        return CurrentRow;
    }
    const int32_t n = Count() + 1;
    Items.ReDimPreserve(0, n);
    Items(n).Name = CleanString(LinkNames(link), false);
    Items(n).IsSection = false;
    CurrentRow = n - 1;
    return CurrentRow;
}

bool FailureList::DropLinks(const std::vector<std::string>& names) {
    if (names.empty()) return false;
    // Closes the gaps in one pass: `kept` counts the entries that stay, and each moves down to
    // that place. With entries A, B, C, D and row 2 (C) current, dropping B moves C to entry 2 and
    // CurrentRow to 1.
    int32_t kept = 0;
    const int32_t n = Count();
    for (int32_t i = 1; i <= n; ++i) {
        const std::string name = TrimmedName(i);
        bool gone = false;
        for (const std::string& g : names) gone = gone || EqualsNoCase(name, g);
        if (gone) {
            if (CurrentRow == i - 1) CurrentRow = -1;
            continue;
        }
        if (CurrentRow == i - 1) CurrentRow = kept;
        ++kept;
        if (kept != i) Items(kept) = Items(i);
    }
    if (kept == n) return false;
    Items.ReDimPreserve(0, kept);
    return true;
}

void FailureList::DeleteCurrentRow() {
    const int32_t n = Count();
    if (n < 1 || CurrentRow < 0 || CurrentRow >= n) return;
    // Entries after the current one move up by one, and the last, now a duplicate, is cut off
    // below.
    for (int32_t i = CurrentRow + 1; i < n; ++i) {
        Items(i).Name = Items(i + 1).Name;
        Items(i).IsSection = Items(i + 1).IsSection;
    }
    Items.ReDimPreserve(0, n - 1);
    --CurrentRow;
    if (Count() > 0 && CurrentRow == -1) CurrentRow = 0;
}

bool FailureList::ChooseKind(int32_t row, bool section) {
    const int32_t entry = row + 1;
    if (!Items.InRange(entry) || entry < 1) return section;
    const std::string name = TrimmedName(entry);
    // A row without a name keeps its kind, whatever was chosen.
    if (name.empty()) return Items(entry).IsSection;
    if (section) {
        // Only a request for Section needs the lookup; a name that finds no link keeps Section.
        const int32_t link = FindLinkIndex(name);
        if (link >= 1 && LinkKinds.InRange(link) && LinkKinds(link) == kLinkClosablePipe) section = false;
    }
    Items(entry).IsSection = section;
    return section;
}

}  // namespace pelmo
