#include "model/name_index.h"

#include <algorithm>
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
                VArray<std::string>& keys, VArray<int32_t>& numbers, int32_t& count) {
    if (n <= 0) {
        count = 0;
        return;
    }
    SetStatusText(Str(1856), 0);  // "Indexing..."
    count = n;
    keys.ReDim(1, n);
    for (int32_t i = 1; i <= n; ++i) keys(i) = IndexKey(nameOf(i));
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
               int32_t count) {
    std::string key = IndexKey(name);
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

}  // namespace

std::string IndexKey(std::string_view name) {
    // Cut at a NUL and trimmed before the case mapping, which leaves blanks and NUL alone:
    // the same key as mapping first, with one string fewer.
    const std::size_t nul = name.find('\0');
    if (nul != std::string_view::npos) name = name.substr(0, nul);
    const std::size_t first = name.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return UCase(std::string(name.substr(first, name.find_last_not_of(' ') - first + 1)));
}

void QuickSortIndex(const VArray<std::string>& keys, VArray<int32_t>& numbers, int32_t first, int32_t last) {
    if (first >= last) return;
    // Any sort that orders the numbers by their keys will do; equal keys keep element order
    // so that the result does not depend on the sort. The keys are gathered first, so that
    // the comparisons touch no bounds checks.
    (void)numbers(first), (void)numbers(last);  // bounds check
    std::vector<std::pair<std::string_view, int32_t>> order;
    order.reserve(std::size_t(last - first + 1));
    for (int32_t i = first; i <= last; ++i) order.emplace_back(keys(numbers(i)), numbers(i));
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
        int c = a.first.compare(b.first);
        return c < 0 || (c == 0 && a.second < b.second);
    });
    int32_t* out = numbers.Storage().data() + (first - numbers.LBound());
    for (const auto& entry : order) *out++ = entry.second;
}

void BuildNodeIndex() {
    BuildIndex(
        NodeCount, [](int32_t i) -> const std::string& { return NodeNames(i); }, NodeIndexNames,
        NodeIndexNumbers, NodeIndexCount);
}

void BuildLinkIndex() {
    BuildIndex(
        LinkCount, [](int32_t i) -> const std::string& { return LinkNames(i); }, LinkIndexNames,
        LinkIndexNumbers, LinkIndexCount);
}

void BuildCoordIndex() {
    BuildIndex(
        CoordRecordCount, [](int32_t i) -> const std::string& { return CoordRecords(i).NodeName.str(); },
        CoordIndexNames, CoordIndexNumbers, CoordIndexCount);
}

int32_t SearchNodeIndex(std::string_view name) {
    return Search(name, NodeIndexNames, NodeIndexNumbers, NodeIndexCount);
}
int32_t SearchLinkIndex(std::string_view name) {
    return Search(name, LinkIndexNames, LinkIndexNumbers, LinkIndexCount);
}
int32_t SearchCoordIndex(std::string_view name) {
    return Search(name, CoordIndexNames, CoordIndexNumbers, CoordIndexCount);
}

}  // namespace pelmo
