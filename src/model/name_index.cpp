#include "model/name_index.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "model/conversions.h"
#include "model/model_state.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"

namespace pelmo {
namespace {

// The key of a name written into out (its room kept): cut at a NUL, outer blanks trimmed,
// upper-cased. ASCII names, the usual case, are mapped here; others as UCase maps them.
void AssignKey(std::string& out, std::string_view name) {
    const char* begin = name.data();
    const char* end = begin + name.size();
    if (const void* nul = std::memchr(begin, 0, name.size())) end = static_cast<const char*>(nul);
    while (begin < end && *begin == ' ') ++begin;
    while (end > begin && end[-1] == ' ') --end;
    name = std::string_view(begin, std::size_t(end - begin));
    out.resize(name.size());
    char* o = out.data();
    for (std::size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c >= 0x80) {
            out = UCase(std::string(name));
            return;
        }
        o[i] = c >= 'a' && c <= 'z' ? char(c - 32) : char(c);
    }
}

uint64_t KeyHash(std::string_view key) {
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (const char c : key) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return h ^ (h >> 29);
}

// A hash table beside each sorted index, so that a look-up costs one key and one probe or
// two instead of a bisection of string comparisons. A slot holds an element number; a
// negative one marks a key that several elements share, whose look-up goes through the
// bisection, so that the same one of them is found as always.
struct KeyTable {
    std::vector<int32_t> slots;
    const std::string* keys = nullptr;  // the key array it was built over
    int32_t count = -1;

    void Build(const VArray<std::string>& keyArray, int32_t n) {
        std::size_t size = 16;
        while (size < std::size_t(n) * 2) size *= 2;
        slots.assign(size, 0);
        keys = keyArray.Storage().data();
        count = n;
        const std::size_t mask = size - 1;
        for (int32_t i = 1; i <= n; ++i) {
            const std::string& key = keys[i - 1];
            for (std::size_t s = KeyHash(key) & mask;; s = (s + 1) & mask) {
                int32_t& slot = slots[s];
                if (slot == 0) {
                    slot = i;
                    break;
                }
                if (keys[std::abs(slot) - 1] == key) {
                    slot = -std::abs(slot);
                    break;
                }
            }
        }
    }
    bool Serves(const VArray<std::string>& keyArray, int32_t n) const {
        return count == n && keys == keyArray.Storage().data() && keyArray.LBound() == 1 &&
               keyArray.UBound() >= n;
    }
    // The element number of key; 0 when absent; -1 when the key is shared.
    int32_t Find(std::string_view key) const {
        const std::size_t mask = slots.size() - 1;
        for (std::size_t s = KeyHash(key) & mask;; s = (s + 1) & mask) {
            const int32_t slot = slots[s];
            if (slot == 0) return 0;
            if (keys[std::abs(slot) - 1] == key) return slot > 0 ? slot : -1;
        }
    }
};

KeyTable nodeTable, linkTable, coordTable;

// True when numbers 1 .. n are element numbers in strictly rising (key, number) order: then
// they are each element once, in the order the sort gives.
bool InKeyOrder(const VArray<std::string>& keys, const VArray<int32_t>& numbers) {
    const std::vector<int32_t>& order = numbers.Storage();
    const int32_t n = keys.UBound();
    for (std::size_t i = 0; i < order.size(); ++i) {
        const int32_t b = order[i];
        if (b < 1 || b > n) return false;
        if (i == 0) continue;
        const int32_t a = order[i - 1];
        const int c = keys(a).compare(keys(b));
        if (c > 0 || (c == 0 && a >= b)) return false;
    }
    return true;
}

void BuildIndex(int32_t n, const std::function<const std::string&(int32_t)>& nameOf,
                VArray<std::string>& keys, VArray<int32_t>& numbers, int32_t& count, KeyTable& table) {
    if (n <= 0) {
        count = 0;
        return;
    }
    SetStatusText(Str(1856), 0);  // "Indexing..."
    count = n;
    keys.ReDim(1, n);
    std::string* const keyData = keys.Storage().data();
    for (int32_t i = 1; i <= n; ++i) AssignKey(keyData[i - 1], nameOf(i));
    table.Build(keys, n);
    SetStatusText(Str(1857), 0);  // "Sorting..."
    // Rebuilt over unchanged names (a reader builds it before each section), the order kept
    // is the order a sort would give: checked in one pass, it is not sorted again.
    if (numbers.LBound() == 1 && numbers.UBound() == n && InKeyOrder(keys, numbers)) return;
    numbers.ReDim(1, n);
    for (int32_t i = 1; i <= n; ++i) numbers(i) = i;
    QuickSortIndex(keys, numbers, 1, n);
}

// The bisection's middle as the index has always taken it: the half-way point rounded half
// to even, so that with two elements of one name the same one is found.
int32_t Middle(int32_t lo, int32_t hi) {
    const int64_t sum = int64_t(lo) + int64_t(hi);
    const int64_t half = sum >= 0 ? sum / 2 : (sum - 1) / 2;  // floor
    if ((sum & 1) == 0 || half % 2 == 0) return int32_t(half);
    return int32_t(half + 1);
}

int32_t Search(std::string_view name, const VArray<std::string>& keys, const VArray<int32_t>& numbers,
               int32_t count, const KeyTable& table) {
    thread_local std::string key;
    AssignKey(key, name);
    if (count > 0 && table.Serves(keys, count)) {
        const int32_t found = table.Find(key);
        if (found >= 0) return found;
    }
    const int32_t* const numberData = numbers.Storage().data();
    const int32_t numberCount = int32_t(numbers.Storage().size());
    const std::string* const keyData = keys.Storage().data();
    const int32_t keyCount = int32_t(keys.Storage().size());
    int32_t lo = 1, hi = count;
    while (lo <= hi) {
        int32_t mid = Middle(lo, hi);
        // Bounds checked in line; the array's own access only to raise its error.
        const int32_t at = mid - numbers.LBound();
        const int32_t number = at >= 0 && at < numberCount ? numberData[at] : numbers(mid);
        const int32_t keyAt = number - keys.LBound();
        const std::string& k = keyAt >= 0 && keyAt < keyCount ? keyData[keyAt] : keys(number);
        int c = k.compare(key);
        if (c == 0) return number;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return 0;
}

// A key with its first 16 bytes as two big-endian numbers: keys hold no NUL, so a shorter key
// padded with zeros orders before a longer one as a byte comparison orders it, and most
// comparisons are two number comparisons. Other keys are compared whole.
struct SortEntry {
    uint64_t high = 0, low = 0;
    int32_t number = 0;
    bool whole = false;
};

SortEntry MakeSortEntry(std::string_view key, int32_t number) {
    SortEntry e;
    e.number = number;
    const std::size_t n = std::min<std::size_t>(key.size(), 16);
    unsigned char bytes[16] = {};
    std::memcpy(bytes, key.data(), n);
    e.whole = key.size() > 16 || std::memchr(bytes, 0, n) != nullptr;
    for (std::size_t i = 0; i < 8; ++i) e.high = e.high << 8 | bytes[i];
    for (std::size_t i = 8; i < 16; ++i) e.low = e.low << 8 | bytes[i];
    return e;
}

}  // namespace

std::string UpperName(const std::string& name) {
    std::string out = name;
    for (char& ch : out) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c >= 0x80) return UCase(name);
        if (unsigned(c - 'a') < 26u) ch = char(c - 32);
    }
    return out;
}

std::string IndexKey(std::string_view name) {
    std::string key;
    AssignKey(key, name);
    return key;
}

void QuickSortIndex(const VArray<std::string>& keys, VArray<int32_t>& numbers, int32_t first, int32_t last) {
    if (first >= last) return;
    // Any sort that orders the numbers by their keys will do; equal keys keep element order
    // so that the result does not depend on the sort. The keys are gathered first, so that
    // the comparisons touch no bounds checks.
    (void)numbers(first), (void)numbers(last);  // bounds check
    std::vector<SortEntry> order;
    order.reserve(std::size_t(last - first + 1));
    for (int32_t i = first; i <= last; ++i) order.push_back(MakeSortEntry(keys(numbers(i)), numbers(i)));
    std::sort(order.begin(), order.end(), [&keys](const SortEntry& x, const SortEntry& y) {
        if (x.high != y.high) return x.high < y.high;
        if (x.low != y.low) return x.low < y.low;
        if (x.whole || y.whole) {
            const int c = keys(x.number).compare(keys(y.number));
            if (c != 0) return c < 0;
        }
        return x.number < y.number;
    });
    int32_t* out = numbers.Storage().data() + (first - numbers.LBound());
    for (const auto& entry : order) *out++ = entry.number;
}

void BuildNodeIndex() {
    BuildIndex(
        NodeCount, [](int32_t i) -> const std::string& { return NodeNames(i); }, NodeIndexNames,
        NodeIndexNumbers, NodeIndexCount, nodeTable);
}

void BuildLinkIndex() {
    BuildIndex(
        LinkCount, [](int32_t i) -> const std::string& { return LinkNames(i); }, LinkIndexNames,
        LinkIndexNumbers, LinkIndexCount, linkTable);
}

void BuildCoordIndex() {
    BuildIndex(
        CoordRecordCount, [](int32_t i) -> const std::string& { return CoordRecords(i).NodeName.str(); },
        CoordIndexNames, CoordIndexNumbers, CoordIndexCount, coordTable);
}

int32_t SearchNodeIndex(std::string_view name) {
    return Search(name, NodeIndexNames, NodeIndexNumbers, NodeIndexCount, nodeTable);
}
int32_t SearchLinkIndex(std::string_view name) {
    return Search(name, LinkIndexNames, LinkIndexNumbers, LinkIndexCount, linkTable);
}
int32_t SearchCoordIndex(std::string_view name) {
    return Search(name, CoordIndexNames, CoordIndexNumbers, CoordIndexCount, coordTable);
}

}  // namespace pelmo
