#include "model/name_index.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "model/conversions.h"
#include "model/fixed_string.h"
#include "model/model_state.h"
#include "platform/bytes8.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"

namespace pelmo {
namespace {

// Names are mostly ASCII and short: they are mapped eight bytes at a time. Each helper works
// on bytes below 0x80 only, so that no byte carries into its neighbour.
using bytes8::BytesOtherThan;
using bytes8::kHighs;
using bytes8::kOnes;
using bytes8::Load4;
using bytes8::Load8;
using bytes8::Store4;
using bytes8::Store8;
using bytes8::UpperAscii8;
inline bool HasZeroByte(uint64_t w) {
    return ((w - kOnes) & ~w & kHighs) != 0;
}

// The first n bytes at p (n below 8) in a word's first bytes, the rest zero.
inline uint64_t LoadShort(const char* p, std::size_t n) {
    if (n >= 4) {
        const uint64_t low = Load4(p), high = Load4(p + n - 4);
        return low | high << (8 * (n - 4));  // the overlapping bytes are the same
    }
    uint64_t w = 0;
    for (std::size_t k = n; k > 0; --k) w = w << 8 | static_cast<unsigned char>(p[k - 1]);
    return w;
}
// Ones in the bytes of a word beyond its first n, so that they count as no NUL.
inline uint64_t PadBeyond(std::size_t n) {
    return n >= 8 ? 0 : kOnes & (~0ull << (8 * n));
}

template <bool NulStops>
inline bool Unmappable(uint64_t w) {
    return (w & kHighs) != 0 || (NulStops && HasZeroByte(w));
}

template <bool NulStops>
bool UpperAsciiLong(char* out, const char* in, std::size_t n) {
    for (std::size_t i = 0;; i += 8) {
        if (i + 8 > n) i = n - 8;
        const uint64_t w = Load8(in + i);
        if (Unmappable<NulStops>(w)) return false;
        Store8(out + i, UpperAscii8(w));
        if (i + 8 == n) return true;
    }
}

// in[0 .. n) upper-cased into out (which may be in); false, with out partly written, at a
// byte of 0x80 or above, or at a NUL when NulStops. Words overlap where n is no multiple of
// their size: mapping a byte twice changes nothing.
template <bool NulStops>
inline bool UpperAsciiInto(char* out, const char* in, std::size_t n) {
    if (n > 16) return UpperAsciiLong<NulStops>(out, in, n);
    if (n >= 8) {
        const uint64_t a = Load8(in), b = Load8(in + n - 8);
        if (Unmappable<NulStops>(a) || Unmappable<NulStops>(b)) return false;
        Store8(out, UpperAscii8(a));
        Store8(out + n - 8, UpperAscii8(b));
        return true;
    }
    if (n >= 4) {
        const uint64_t w = Load4(in) | uint64_t(Load4(in + n - 4)) << 32;
        if (Unmappable<NulStops>(w)) return false;
        const uint64_t u = UpperAscii8(w);
        Store4(out, uint32_t(u));
        Store4(out + n - 4, uint32_t(u >> 32));
        return true;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(in[i]);
        if (c >= 0x80 || (NulStops && c == 0)) return false;
        out[i] = unsigned(c - 'a') < 26u ? char(c - 32) : char(c);
    }
    return true;
}

// The key of a name written into out (its room kept): cut at a NUL, outer blanks trimmed,
// upper-cased. ASCII names, the usual case, are mapped here; others as UCase maps them.
void AssignKey(std::string& out, std::string_view name) {
    // Blanks are neither NUL nor above ASCII: trimmed first, the rest is checked as it is mapped.
    const std::string_view trimmed = TrimBlanksView(name);
    out.resize(trimmed.size());
    if (UpperAsciiInto<true>(out.data(), trimmed.data(), trimmed.size())) return;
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

// A key's first 16 bytes as two words as they lie in memory, zero past the key's end. Keys
// hold no NUL: two keys of up to 16 bytes are the same when their words are, and a shorter
// key's words never equal a longer one's.
struct Packed {
    uint64_t w0 = 0, w1 = 0;
    bool operator==(const Packed&) const = default;
};

inline Packed Pack(const char* p, std::size_t n) {
    if (n >= 16) return {Load8(p), Load8(p + 8)};
    if (n > 8) return {Load8(p), Load8(p + n - 8) >> (8 * (16 - n))};
    if (n == 8) return {Load8(p), 0};
    return {LoadShort(p, n), 0};
}

// A key as its text and its packed words.
struct FormedKey {
    std::string_view text;
    Packed packed;
};

// The key of the n bytes at p when they are at most 16 ASCII bytes without a NUL: upper-cased
// as packed words, also written into buf (16 bytes). False for any other text.
[[gnu::always_inline]] inline bool ShortAsciiKey(const char* p, std::size_t n, char* buf, Packed& key) {
    uint64_t w0, w1, bad;
    if (n >= 8 && n <= 16) {
        // Two words over the bytes, overlapping when they are fewer than 16.
        w0 = Load8(p);
        const uint64_t last = Load8(p + n - 8);
        bad = (w0 | last) & kHighs;
        bad |= ((w0 - kOnes) & ~w0) | ((last - kOnes) & ~last);  // a NUL
        w1 = n == 8 ? 0 : last >> (8 * (16 - n));
    } else if (n < 8) {
        w0 = LoadShort(p, n);
        w1 = 0;
        const uint64_t padded = w0 | PadBeyond(n);
        bad = (w0 & kHighs) | ((padded - kOnes) & ~padded);
    } else {
        return false;
    }
    if ((bad & kHighs) != 0) return false;
    key = {UpperAscii8(w0), UpperAscii8(w1)};  // the zeros past the end stay
    Store8(buf, key.w0);
    Store8(buf + 8, key.w1);
    return true;
}

// The key of any name, held until the next call.
[[gnu::noinline]] FormedKey FormGeneralKey(std::string_view name) {
    thread_local std::string spill;
    AssignKey(spill, name);
    return {spill, Pack(spill.data(), spill.size())};
}

// The key of a name (AssignKey's rules): the usual short ASCII name mapped into buf (16
// bytes), any other formed by FormGeneralKey. In line where it is called: it is most of a
// look-up's work.
[[gnu::always_inline]] inline FormedKey FormKey(std::string_view name, char* buf) {
    const std::string_view trimmed = TrimBlanksView(name);
    const std::size_t n = trimmed.size();
    Packed key;
    if (ShortAsciiKey(trimmed.data(), n, buf, key)) return {std::string_view(buf, n), key};
    return FormGeneralKey(name);
}

// out set to the n bytes at buf (n up to 16), its room kept: overlapping words, no call.
[[gnu::always_inline]] inline void AssignShort(std::string& out, const char* buf, std::size_t n) {
    out.resize(n);
    char* const o = out.data();
    if (n >= 8) {
        Store8(o, Load8(buf));
        Store8(o + n - 8, Load8(buf + n - 8));
    } else if (n >= 4) {
        Store4(o, Load4(buf));
        Store4(o + n - 4, Load4(buf + n - 4));
    } else {
        for (std::size_t i = 0; i < n; ++i) o[i] = buf[i];
    }
}

inline uint64_t KeyHash(const FormedKey& key) {
    constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull, kMul2 = 0xC2B2AE3D27D4EB4Full;
    uint64_t h = key.packed.w0 * kMul ^ key.packed.w1 * kMul2;  // the slot is taken from the top bits
    const std::size_t n = key.text.size();
    if (n > 16) {
        const char* p = key.text.data();
        for (std::size_t i = 16; i + 8 < n; i += 8) h = (h ^ h >> 29 ^ Load8(p + i)) * kMul;
        h = (h ^ h >> 29 ^ Load8(p + n - 8) ^ n) * kMul;  // the last eight bytes, overlapping the ones before
    }
    return h;
}

// The text of a key of up to 16 bytes from its packed words: its bytes are the words' bytes up
// to the first zero.
inline std::size_t PackedSize(const Packed& p) {
    const auto bytes = [](uint64_t w) { return w == 0 ? 0 : 8 - std::size_t(std::countl_zero(w)) / 8; };
    const std::size_t first = bytes(p.w0);
    return first < 8 ? first : 8 + bytes(p.w1);
}

// The keys of one build and a hash table over them, so that a look-up costs one key and one
// probe or two instead of a bisection of string comparisons. The keys are held in element
// order as packed words (the texts of keys past 16 bytes beside them) and written into the
// index's key array only when something reads that (WriteKeys). A slot holds a key's packed
// words, its size and its element number; a negative number marks a key that several
// elements share, whose look-up goes through the bisection, so that the same one of them is
// found as always.
struct KeyTable {
    // A slot holds the number and a part of the hash; the key itself is read from the
    // elements only when that part matches, which keeps the table a third of its size.
    struct Slot {
        int32_t number = 0;
        uint32_t tag = 0;  // the hash's low bits, the lowest telling a key of more than 16 bytes
    };
    std::vector<Slot> slots;
    int shift = 64;
    int32_t count = -1;  // the elements of the last build
    std::vector<Packed> elements;
    std::vector<std::pair<int32_t, std::string>> longKeys;  // by rising element number
    bool keysPending = false;                               // the key array is not yet written
    bool anyShared = false;                                 // some key is several elements'

    void Reset(int32_t n) {
        std::size_t size = 16;
        shift = 60;
        while (size < std::size_t(n) * 2) size *= 2, --shift;
        slots.assign(size, Slot{});
        count = n;
        elements.clear();
        elements.reserve(std::size_t(n));
        longKeys.clear();
        keysPending = true;
        anyShared = false;
    }
    // Element i's key, i one past the elements added so far.
    [[gnu::always_inline]] void Add(const FormedKey& key, int32_t i) {
        elements.push_back(key.packed);
        if (key.text.size() > 16) longKeys.emplace_back(i, key.text);
        const std::size_t mask = slots.size() - 1;
        const uint64_t hash = KeyHash(key);
        const uint32_t tag = Tag(hash, key);
        for (std::size_t s = std::size_t(hash >> shift);; s = (s + 1) & mask) {
            Slot& slot = slots[s];
            if (slot.number == 0) {
                slot = {i, tag};
                return;
            }
            if (Holds(slot, tag, key)) {
                slot.number = -std::abs(slot.number);
                anyShared = true;
                return;
            }
        }
    }
    bool Serves(int32_t n) const { return n > 0 && count == n; }
    // The element number of key; 0 when absent; -1 when the key is shared.
    [[gnu::always_inline]] int32_t Find(const FormedKey& key) const {
        const std::size_t mask = slots.size() - 1;
        const uint64_t hash = KeyHash(key);
        const uint32_t tag = Tag(hash, key);
        for (std::size_t s = std::size_t(hash >> shift);; s = (s + 1) & mask) {
            const Slot& slot = slots[s];
            if (slot.number == 0) return 0;
            if (Holds(slot, tag, key)) return slot.number > 0 ? slot.number : -1;
        }
    }
    // Element i's key is key.
    bool Same(int32_t i, const FormedKey& key) const {
        if (elements[std::size_t(i - 1)] != key.packed) return false;
        // Shorter keys hold a zero in their words and compare whole as them.
        return key.text.size() < 16 || KeyText(i) == key.text;
    }
    std::string KeyText(int32_t i) const {
        const Packed& p = elements[std::size_t(i - 1)];
        const std::size_t size = PackedSize(p);
        if (size == 16)
            if (const std::string* text = LongKey(i)) return *text;
        char buf[16];
        Store8(buf, p.w0);
        Store8(buf + 8, p.w1);
        return std::string(buf, size);
    }
    // keys(1 .. count) written from the keys held.
    void WriteKeys(VArray<std::string>& keys) const {
        std::vector<std::string>& store = keys.Storage();
        keys.ReDim(1, 0);
        store.reserve(std::size_t(count));
        for (int32_t i = 1; i <= count; ++i) store.push_back(KeyText(i));
    }

private:
    [[gnu::noinline]] const std::string* LongKey(int32_t i) const {
        const auto at =
            std::lower_bound(longKeys.begin(), longKeys.end(), i,
                             [](const auto& entry, int32_t number) { return entry.first < number; });
        return at != longKeys.end() && at->first == i ? &at->second : nullptr;
    }
    static uint32_t Tag(uint64_t hash, const FormedKey& key) {
        return (uint32_t(hash) & ~1u) | uint32_t(key.text.size() > 16);
    }
    // Keys of up to 16 bytes are the same when their packed words are (they hold no NUL); the
    // tag tells those from longer keys, whose whole text is compared.
    [[gnu::always_inline]] bool Holds(const Slot& slot, uint32_t tag, const FormedKey& key) const {
        if (slot.tag != tag) return false;
        const int32_t i = std::abs(slot.number);
        return elements[std::size_t(i - 1)] == key.packed && ((tag & 1) == 0 || *LongKey(i) == key.text);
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

// Numbers 1 .. n in key order.
void SortNumbers(const VArray<std::string>& keys, VArray<int32_t>& numbers, int32_t n) {
    numbers.ReDim(1, n);
    int32_t* const data = numbers.Storage().data();
    for (int32_t i = 1; i <= n; ++i) data[i - 1] = i;
    QuickSortIndex(keys, numbers, 1, n);
}

// One index's parts.
struct Index {
    VArray<std::string>& keys;
    VArray<int32_t>& numbers;
    int32_t& count;
    KeyTable& table;
    bool& orderPending;  // the numbers are to be sorted before they are read
};

// The index's key array written from the keys of the last build, if it is not yet.
void EnsureKeys(const Index& index) {
    KeyTable& table = index.table;
    if (!table.keysPending) return;
    table.keysPending = false;
    if (table.Serves(index.count)) table.WriteKeys(index.keys);
}

// Neither the key array nor the numbers are written here, but when a look-up or a reader
// needs them (EnsureKeys, EnsureOrder): an open builds the indexes several times and looks up
// through the table.
template <class NameOf>
void BuildIndex(int32_t n, NameOf nameOf, const Index& index) {
    int32_t& count = index.count;
    KeyTable& table = index.table;
    if (n <= 0) {
        count = 0;
        return;
    }
    SetStatusText(Str(1856), 0);  // "Indexing..."
    // Rebuilt over the names it was built from (a reader builds it before each section), the
    // keys, the table and the order stand: only the keys are formed again to see that.
    bool same = count == n && table.Serves(n);
    count = n;
    char buf[16];
    for (int32_t i = 1; same && i <= n; ++i) same = table.Same(i, FormKey(nameOf(i), buf));
    if (!same) {
        table.Reset(n);
        for (int32_t i = 1; i <= n; ++i) table.Add(FormKey(nameOf(i), buf), i);
    }
    SetStatusText(Str(1857), 0);  // "Sorting..."
    index.orderPending = true;
}

// Sorts the numbers a build left for later. The order kept may still be the order a sort
// would give: checked in one pass, it is not sorted again.
void EnsureOrder(const Index& index) {
    if (!index.orderPending) return;
    index.orderPending = false;
    const int32_t count = index.count;
    if (count <= 0) return;
    EnsureKeys(index);
    if (index.numbers.LBound() == 1 && index.numbers.UBound() == count && index.keys.LBound() == 1 &&
        index.keys.UBound() >= count && InKeyOrder(index.keys, index.numbers))
        return;
    SortNumbers(index.keys, index.numbers, count);
}

// The bisection's middle as the index has always taken it: the half-way point rounded half
// to even, so that with two elements of one name the same one is found.
int32_t Middle(int32_t lo, int32_t hi) {
    const int64_t sum = int64_t(lo) + int64_t(hi);
    const int64_t half = sum >= 0 ? sum / 2 : (sum - 1) / 2;  // floor
    if ((sum & 1) == 0 || half % 2 == 0) return int32_t(half);
    return int32_t(half + 1);
}

// The bisection over the numbers in key order: the look-up of a name several elements share.
[[gnu::noinline]] int32_t Bisect(std::string_view key, const VArray<std::string>& keys,
                                 const VArray<int32_t>& numbers, int32_t count) {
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

// The element number of a formed key: through the table, or for a key several elements
// share, through the bisection, the only part that reads the numbers.
[[gnu::always_inline]] inline int32_t FindKey(const FormedKey& key, const Index& index) {
    const int32_t count = index.count;
    if (index.table.Serves(count)) {
        const int32_t found = index.table.Find(key);
        if (found >= 0) return found;
    }
    EnsureOrder(index);
    EnsureKeys(index);
    return Bisect(key.text, index.keys, index.numbers, count);
}

[[gnu::always_inline]] inline int32_t Search(std::string_view name, const Index& index) {
    char buf[16];
    return FindKey(FormKey(name, buf), index);
}

// AssignUpperName(out, name) and Search(out): a word of up to 16 ASCII bytes, the usual
// name, is mapped once for both.
// With expected, that element is tried first: it is the answer when its key is the name's and
// no key is several elements' (then no other element has it).
[[gnu::always_inline]] inline int32_t AssignUpperAndSearch(std::string& out, std::string_view name,
                                                           const Index& index, int32_t expected = 0) {
    const std::size_t n = name.size();
    char buf[16];
    Packed key;
    if (n > 0 && name.front() != ' ' && name.back() != ' ' && ShortAsciiKey(name.data(), n, buf, key)) {
        AssignShort(out, buf, n);
        const FormedKey formed{std::string_view(buf, n), key};
        const KeyTable& table = index.table;
        if (expected > 0 && expected <= index.count && table.Serves(index.count) && !table.anyShared &&
            table.Same(expected, formed))
            return expected;
        return FindKey(formed, index);
    }
    AssignUpperName(out, name);
    return Search(out, index);
}

// A key with its first 16 bytes as two big-endian numbers: keys hold no NUL, so a shorter key
// padded with zeros orders before a longer one as a byte comparison orders it, and most
// comparisons are two number comparisons. Other keys are compared whole.
struct SortEntry {
    uint64_t high, low;
    int32_t number;
    int32_t whole;
};

SortEntry MakeSortEntry(const std::string& key, int32_t number) {
    SortEntry e;
    e.number = number;
    const char* p = key.data();
    const std::size_t n = key.size();
    uint64_t first, second;
    if (n >= 16) {
        first = Load8(p);
        second = Load8(p + 8);
    } else if (n >= 8) {
        first = Load8(p);
        second = n == 8 ? 0 : Load8(p + n - 8) >> (8 * (16 - n));
    } else {
        first = LoadShort(p, n);
        second = 0;
    }
    e.whole =
        n > 16 || HasZeroByte(first | PadBeyond(n)) || HasZeroByte(second | PadBeyond(n < 8 ? 0 : n - 8));
    e.high = __builtin_bswap64(first);  // the first byte the most significant
    e.low = __builtin_bswap64(second);
    return e;
}

bool PrefixLess(const SortEntry& x, const SortEntry& y) {
    if (x.high != y.high) return x.high < y.high;
    if (x.low != y.low) return x.low < y.low;
    return x.number < y.number;
}

// Sorts entries[0 .. n) on their 16 bytes, byte by byte from the first, each byte one counting
// pass into spare; the bytes all entries of a part share take none (names share long heads:
// "JUNCTION-"). Stable: entries of one prefix keep the order they came in.
void RadixSort(SortEntry* entries, SortEntry* spare, std::size_t n);

template <uint64_t SortEntry::*Half>
void RadixPass(SortEntry* entries, SortEntry* spare, std::size_t n, int shift) {
    const auto digit = [shift](const SortEntry& e) { return unsigned((e.*Half >> shift) & 0xFF); };
    uint32_t start[257] = {};
    unsigned lowest = 255, highest = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned d = digit(entries[i]);
        ++start[d + 1];
        lowest = std::min(lowest, d);
        highest = std::max(highest, d);
    }
    for (unsigned v = lowest; v < highest; ++v) start[v + 1] += start[v];
    uint32_t next[256];
    std::copy(start + lowest, start + highest + 1, next + lowest);
    for (std::size_t i = 0; i < n; ++i) {
        const SortEntry& e = entries[i];
        spare[next[digit(e)]++] = e;
    }
    std::copy(spare, spare + n, entries);
    for (unsigned v = lowest; v <= highest; ++v) {
        const uint32_t size = (v == highest ? uint32_t(n) : start[v + 1]) - start[v];
        if (size > 1) RadixSort(entries + start[v], spare, size);
    }
}

void RadixSort(SortEntry* entries, SortEntry* spare, std::size_t n) {
    if (n < 24) {
        for (std::size_t i = 1; i < n; ++i) {
            const SortEntry e = entries[i];
            std::size_t j = i;
            for (; j > 0 && PrefixLess(e, entries[j - 1]); --j) entries[j] = entries[j - 1];
            entries[j] = e;
        }
        return;
    }
    uint64_t highs = 0, lows = 0;
    const uint64_t high = entries[0].high, low = entries[0].low;
    for (std::size_t i = 1; i < n; ++i) {
        highs |= entries[i].high ^ high;
        lows |= entries[i].low ^ low;
    }
    if (highs != 0)
        RadixPass<&SortEntry::high>(entries, spare, n, 56 - 8 * (std::countl_zero(highs) / 8));
    else if (lows != 0)
        RadixPass<&SortEntry::low>(entries, spare, n, 56 - 8 * (std::countl_zero(lows) / 8));
    // else one prefix: the order they came in
}

// At most this many rising runs are merged rather than sorted.
constexpr std::size_t kMergedRuns = 256;

// Merges the rising runs entries[bounds[k] .. bounds[k + 1]) pairwise until one is left.
void MergeRuns(SortEntry* entries, SortEntry* spare, std::vector<std::size_t>& bounds) {
    const std::size_t n = bounds.back();
    SortEntry* from = entries;
    SortEntry* to = spare;
    while (bounds.size() > 2) {
        std::size_t kept = 1;
        for (std::size_t r = 0; r + 1 < bounds.size(); r += 2) {
            const std::size_t a = bounds[r], b = bounds[r + 1];
            const std::size_t c = r + 2 < bounds.size() ? bounds[r + 2] : b;
            std::merge(from + a, from + b, from + b, from + c, to + a,
                       [](const SortEntry& x, const SortEntry& y) { return PrefixLess(x, y); });
            bounds[kept++] = c;
        }
        bounds.resize(kept);
        std::swap(from, to);
    }
    if (from != entries) std::copy(from, from + n, entries);
}

}  // namespace

std::string UpperName(const std::string& name) {
    std::string out = name;
    UpperNameInPlace(out);
    return out;
}

void UpperNameInPlace(std::string& name) {
    // A name mapped in part before its first other byte maps the same whole again.
    if (!UpperAsciiInto<false>(name.data(), name.data(), name.size())) name = UCase(name);
}

void AssignUpperName(std::string& out, std::string_view name) {
    // The usual short ASCII name is mapped into buf first (name may lie in out).
    const std::size_t n = name.size();
    char buf[16];
    if (n <= 16 && UpperAsciiInto<false>(buf, name.data(), n)) return AssignShort(out, buf, n);
    out.assign(name);
    UpperNameInPlace(out);
}

void AssignUpperName(FixedString<16>& out, std::string_view name) {
    const std::size_t n = name.size();
    char buf[16];
    if (n <= 16 && UpperAsciiInto<false>(buf, name.data(), n)) {
        out = std::string_view(buf, n);
        return;
    }
    std::string upper;
    AssignUpperName(upper, name);
    out = upper;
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
    const int32_t* in = numbers.Storage().data() + (first - numbers.LBound());
    const std::size_t n = std::size_t(last - first + 1);
    std::vector<SortEntry> order;
    order.reserve(n);
    bool rising = true, anyWhole = false;
    const std::string* const keyData = keys.Storage().data();
    const int32_t keyLow = keys.LBound(), keyHigh = keys.UBound();
    for (std::size_t i = 0; i < n; ++i) {
        const int32_t number = in[i];
        // Bounds checked in line; the array's own access only to raise its error.
        const std::string& key =
            number >= keyLow && number <= keyHigh ? keyData[number - keyLow] : keys(number);
        order.push_back(MakeSortEntry(key, number));
        anyWhole |= order.back().whole != 0;
        if (i > 0 && number <= in[i - 1]) rising = false;
    }
    const auto less = [&keys](const SortEntry& x, const SortEntry& y) {
        if (x.high != y.high) return x.high < y.high;
        if (x.low != y.low) return x.low < y.low;
        if (x.whole || y.whole) {
            const int c = keys(x.number).compare(keys(y.number));
            if (c != 0) return c < 0;
        }
        return x.number < y.number;
    };
    // Names are often written in name order: then there is nothing to sort.
    bool sorted = true;
    for (std::size_t i = 1; i < n && sorted; ++i) sorted = less(order[i - 1], order[i]);
    if (sorted) {
        // nothing to do
    } else if (!rising || n < 256) {
        std::sort(order.begin(), order.end(), less);
    } else {
        // Coming in element order, equal prefixes stay in element order; only a run of one
        // prefix with a longer key among it is ordered further. Names numbered in turn ("J1",
        // "J2", .., "J10", ..) rise in a few runs, merged in a few passes; others are counted
        // into place.
        const auto spare = std::make_unique_for_overwrite<SortEntry[]>(n);
        std::vector<std::size_t> bounds = {0};
        for (std::size_t i = 1; i < n && bounds.size() <= kMergedRuns; ++i)
            if (!PrefixLess(order[i - 1], order[i])) bounds.push_back(i);
        if (bounds.size() <= kMergedRuns) {
            bounds.push_back(n);
            MergeRuns(order.data(), spare.get(), bounds);
        } else {
            RadixSort(order.data(), spare.get(), n);
        }
        if (anyWhole) {
            for (std::size_t i = 0; i < n;) {
                std::size_t j = i + 1;
                bool whole = order[i].whole != 0;
                while (j < n && order[j].high == order[i].high && order[j].low == order[i].low)
                    whole |= order[j++].whole != 0;
                if (whole && j - i > 1)
                    std::sort(order.begin() + std::ptrdiff_t(i), order.begin() + std::ptrdiff_t(j), less);
                i = j;
            }
        }
    }
    int32_t* out = numbers.Storage().data() + (first - numbers.LBound());
    for (const auto& entry : order) *out++ = entry.number;
}

namespace {

// Names 1 .. n of an array, bounds checked once: out of range, the error the first element
// out of range raises.
auto NamesUpTo(const VArray<std::string>& names, int32_t n) {
    if (n > 0) {
        (void)names(1);
        if (n > names.UBound()) (void)names(names.UBound() + 1);
    }
    const std::string* data = names.Storage().data();
    const int32_t lo = names.LBound();
    return [data, lo](int32_t i) -> std::string_view { return data[i - lo]; };
}

bool nodeOrderPending = false, linkOrderPending = false, coordOrderPending = false;

// Constant, so that code in line addresses the arrays directly.
constexpr Index kNodeIndex{NodeIndexNames, NodeIndexNumbers, NodeIndexCount, nodeTable, nodeOrderPending};
constexpr Index kLinkIndex{LinkIndexNames, LinkIndexNumbers, LinkIndexCount, linkTable, linkOrderPending};
constexpr Index kCoordIndex{CoordIndexNames, CoordIndexNumbers, CoordIndexCount, coordTable,
                            coordOrderPending};

}  // namespace

void ReleaseNameIndexes() {
    for (KeyTable* table : {&nodeTable, &linkTable, &coordTable}) *table = KeyTable{};
    for (auto* a : {&NodeIndexNames, &LinkIndexNames, &CoordIndexNames}) *a = VArray<std::string>(1, 0);
    for (auto* a : {&NodeIndexNumbers, &LinkIndexNumbers, &CoordIndexNumbers}) *a = VArray<int32_t>(1, 0);
    NodeIndexCount = LinkIndexCount = CoordIndexCount = 0;
    nodeOrderPending = linkOrderPending = coordOrderPending = false;
}

struct KeptNameIndexes::Tables {
    KeyTable node, link, coord;
    bool nodeOrderPending = false, linkOrderPending = false, coordOrderPending = false;
};

KeptNameIndexes::KeptNameIndexes() : tables_(std::make_unique<Tables>()) {}
KeptNameIndexes::~KeptNameIndexes() = default;

void KeptNameIndexes::Swap() noexcept {
    static_assert(std::is_nothrow_swappable_v<KeyTable>);
    Tables& t = *tables_;
    std::swap(t.node, nodeTable);
    std::swap(t.link, linkTable);
    std::swap(t.coord, coordTable);
    std::swap(t.nodeOrderPending, nodeOrderPending);
    std::swap(t.linkOrderPending, linkOrderPending);
    std::swap(t.coordOrderPending, coordOrderPending);
}

void BuildNodeIndex() {
    BuildIndex(NodeCount, NamesUpTo(NodeNames, NodeCount), kNodeIndex);
}

void BuildLinkIndex() {
    BuildIndex(LinkCount, NamesUpTo(LinkNames, LinkCount), kLinkIndex);
}

void BuildCoordIndex() {
    const int32_t n = CoordRecordCount;
    // Bounds checked once, as NamesUpTo does.
    if (n > 0) {
        (void)CoordRecords(1);
        if (n > CoordRecords.UBound()) (void)CoordRecords(CoordRecords.UBound() + 1);
    }
    static_assert(decltype(CoordRecord::NodeName)::kWidth == 16);
    const CoordRecord* const records = CoordRecords.Storage().data();
    const int32_t lo = CoordRecords.LBound();
    BuildIndex(
        n,
        [records, lo](int32_t i) -> std::string_view {
            // The field's trailing blanks, most of it, passed over a word at a time.
            const char* p = records[i - lo].NodeName.str().data();
            const uint64_t last = BytesOtherThan(Load8(p + 8), ' '), first = BytesOtherThan(Load8(p), ' ');
            const int size = last != 0    ? 16 - std::countl_zero(last) / 8
                             : first != 0 ? 8 - std::countl_zero(first) / 8
                                          : 0;
            return std::string_view(p, std::size_t(size));
        },
        kCoordIndex);
}

namespace {
bool SharesKeys(const Index& index) {
    return index.count > 0 && index.table.Serves(index.count) && index.table.anyShared;
}
}  // namespace

bool LinkIndexSharesKeys() {
    return SharesKeys(kLinkIndex);
}
bool CoordIndexSharesKeys() {
    return SharesKeys(kCoordIndex);
}

const VArray<std::string>& NodeIndexKeys() {
    EnsureKeys(kNodeIndex);
    return NodeIndexNames;
}
const VArray<std::string>& LinkIndexKeys() {
    EnsureKeys(kLinkIndex);
    return LinkIndexNames;
}
const VArray<std::string>& CoordIndexKeys() {
    EnsureKeys(kCoordIndex);
    return CoordIndexNames;
}

const VArray<int32_t>& NodeIndexOrder() {
    EnsureOrder(kNodeIndex);
    return NodeIndexNumbers;
}
const VArray<int32_t>& LinkIndexOrder() {
    EnsureOrder(kLinkIndex);
    return LinkIndexNumbers;
}
const VArray<int32_t>& CoordIndexOrder() {
    EnsureOrder(kCoordIndex);
    return CoordIndexNumbers;
}

int32_t SearchNodeIndex(std::string_view name) {
    return Search(name, kNodeIndex);
}
int32_t SearchLinkIndex(std::string_view name) {
    return Search(name, kLinkIndex);
}
int32_t SearchCoordIndex(std::string_view name) {
    return Search(name, kCoordIndex);
}

int32_t AssignUpperNameFindNode(std::string& out, std::string_view name) {
    return AssignUpperAndSearch(out, name, kNodeIndex);
}
int32_t AssignUpperNameFindCoord(std::string& out, std::string_view name, int32_t expected) {
    return AssignUpperAndSearch(out, name, kCoordIndex, expected);
}

void MoveCoordIndexToNodes() {
    const int32_t n = NodeCount;
    if (n <= 0 || CoordIndexCount != n || !coordTable.Serves(n)) return BuildNodeIndex();
    // What a build over the node names leaves, with the same steps shown.
    SetStatusText(Str(1856), 0);  // "Indexing..."
    nodeTable = std::move(coordTable);
    nodeTable.keysPending = true;  // the node key array is not written yet
    NodeIndexCount = n;
    coordTable = KeyTable{};
    CoordIndexCount = 0;
    coordOrderPending = false;
    SetStatusText(Str(1857), 0);  // "Sorting..."
    nodeOrderPending = true;
}

}  // namespace pelmo
