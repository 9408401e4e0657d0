// The sparse factor's analysis, once per network: the ordering, the elimination tree and
// the factor's pattern, where the matrix's values go, and the places of the updates.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "engine/sparse.h"

namespace qorsim {

namespace {

// Minimum-degree ordering on the explicit elimination graph. Water networks are sparse
// and nearly planar, so the cliques formed stay small and this stays cheap.
// The neighbours of unknown i are nbr[start[i]] .. nbr[start[i + 1] - 1].
// The next unknown is always the one of least degree, the lowest number among equals.
std::vector<int> MinimumDegreeOrder(int n, const std::vector<int>& start, const std::vector<int>& nbr) {
    // Every list in one pool: unknown i's at pool[at[i]], size[i] of room[i] places. A list
    // that outgrows its room moves to the pool's end with twice the room.
    std::vector<int> pool(nbr.begin(), nbr.end());
    pool.reserve(nbr.size() + nbr.size() / 2 + 16);
    std::vector<int> at(start.begin(), start.end() - 1), size(static_cast<size_t>(n)), room(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) size[size_t(i)] = room[size_t(i)] = start[size_t(i) + 1] - start[size_t(i)];
    // Degree and node in one key, the degree above: the order of (degree, node) in one
    // comparison. One entry an unknown in a binary heap, moved where its degree changes.
    auto key = [](size_t degree, int node) { return int64_t(degree) << 32 | int64_t(node); };
    std::vector<int64_t> heap(static_cast<size_t>(n));
    std::vector<int> place(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) heap[size_t(i)] = key(size_t(size[size_t(i)]), i), place[size_t(i)] = i;
    size_t left = size_t(n);
    auto put = [&](size_t h, int64_t entry) {
        heap[h] = entry;
        place[size_t(entry & 0xffffffff)] = int(h);
    };
    auto up = [&](size_t h, int64_t entry) {
        while (h > 0) {
            const size_t parent = (h - 1) / 2;
            if (heap[parent] <= entry) break;
            put(h, heap[parent]);
            h = parent;
        }
        put(h, entry);
    };
    auto down = [&](size_t h, int64_t entry) {
        for (;;) {
            size_t child = 2 * h + 1;
            if (child >= left) break;
            if (child + 1 < left && heap[child + 1] < heap[child]) ++child;
            if (heap[child] >= entry) break;
            put(h, heap[child]);
            h = child;
        }
        put(h, entry);
    };
    for (size_t h = left / 2; h-- > 0;) down(h, heap[h]);
    std::vector<int> order;
    order.reserve(size_t(n));
    std::vector<int> mark(size_t(n), -1), nb;
    while (left > 0) {
        const int v = int(heap[0] & 0xffffffff);
        --left;
        if (left > 0) down(0, heap[left]);
        order.push_back(v);
        // v's neighbours copied one by one (most are a few: a call to memmove costs more).
        {
            const int* const from = pool.data() + at[size_t(v)];
            const size_t count = size_t(size[size_t(v)]);
            nb.resize(count);
            for (size_t k = 0; k < count; ++k) nb[k] = from[k];
        }
        size[size_t(v)] = 0;
        // Every pair of v's neighbours becomes adjacent; v leaves their lists.
        for (int u : nb) mark[size_t(u)] = v;
        for (int u : nb) {
            const size_t old = size_t(size[size_t(u)]);
            size_t kept = 0;
            {
                int* au = pool.data() + at[size_t(u)];
                for (size_t k = 0; k < old; ++k) {
                    const int w = au[k];
                    if (w != v && mark[size_t(w)] != v) au[kept++] = w;
                }
            }
            const size_t grown = kept + nb.size() - 1;
            if (grown > size_t(room[size_t(u)])) {
                const size_t from = size_t(at[size_t(u)]), to = pool.size();
                pool.resize(to + 2 * grown);
                std::copy(pool.begin() + std::ptrdiff_t(from), pool.begin() + std::ptrdiff_t(from + kept),
                          pool.begin() + std::ptrdiff_t(to));
                at[size_t(u)] = int(to);
                room[size_t(u)] = int(2 * grown);
            }
            int* au = pool.data() + at[size_t(u)];
            for (int w : nb)
                if (w != u) au[kept++] = w;
            size[size_t(u)] = int(kept);
            if (kept > old)
                down(size_t(place[size_t(u)]), key(kept, u));
            else if (kept < old)
                up(size_t(place[size_t(u)]), key(kept, u));
        }
    }
    return order;
}

// Each unknown's neighbours, ascending and without repeats, all in one array: the
// ordering then holds the only list per unknown, its own working copy. The neighbours of
// unknown i are (*nbr)[(*start)[i]] .. (*nbr)[(*start)[i + 1] - 1].
void NeighbourLists(int n, const std::vector<std::pair<int, int>>& pairs, std::vector<int>* start_out,
                    std::vector<int>* nbr_out) {
    std::vector<int>& start = *start_out;
    std::vector<int>& nbr = *nbr_out;
    start.assign(size_t(n) + 1, 0);
    nbr.resize(2 * pairs.size());
    for (auto [i, j] : pairs) start[size_t(i) + 1]++, start[size_t(j) + 1]++;
    for (int i = 0; i < n; ++i) start[size_t(i) + 1] += start[size_t(i)];
    {
        std::vector<int> at(start.begin(), start.end() - 1);
        for (auto [i, j] : pairs) {
            nbr[size_t(at[size_t(i)]++)] = j;
            nbr[size_t(at[size_t(j)]++)] = i;
        }
    }
    // Each list sorted in place (most hold a few: by insertion), its repeats left out as it
    // moves down to its place; element by element, as a call to memmove costs more than the
    // copy of a short list.
    int kept = 0;
    int* const all = nbr.data();
    for (int i = 0; i < n; ++i) {
        int* const first = all + start[size_t(i)];
        int* const last = all + start[size_t(i) + 1];
        if (last - first > 16) {
            std::sort(first, last);
        } else {
            for (int* p = first + 1; p < last; ++p) {
                const int v = *p;
                int* q = p;
                for (; q > first && q[-1] > v; --q) *q = q[-1];
                *q = v;
            }
        }
        start[size_t(i)] = kept;
        for (const int* p = first; p < last; ++p)
            if (p == first || *p != p[-1]) all[kept++] = *p;
    }
    start[size_t(n)] = kept;
    nbr.resize(size_t(kept));
}

// Upper part of the matrix in the numbering iperm gives, column by column (rows < column):
// the pattern the elimination tree and the pattern of L are found from. Column k's rows are
// (*ai)[(*ap)[k]] .. (*ai)[(*ap)[k + 1] - 1], in no particular order, a repeated pair's row
// twice: the tree and L's rows, made column by column, follow from which rows a column has.
void UpperPattern(int n, const std::vector<int>& iperm, const std::vector<std::pair<int, int>>& pairs,
                  std::vector<int>* ap_out, std::vector<int>* ai_out) {
    std::vector<int>& ap = *ap_out;
    std::vector<int>& ai = *ai_out;
    ap.assign(size_t(n) + 1, 0);
    for (const auto& [i, j] : pairs) {
        const int a = iperm[size_t(i)], b = iperm[size_t(j)];
        if (a != b) ap[size_t(std::max(a, b)) + 1]++;
    }
    for (int k = 0; k < n; ++k) ap[size_t(k) + 1] += ap[size_t(k)];
    ai.assign(size_t(ap[size_t(n)]), 0);
    std::vector<int> at(ap.begin(), ap.end() - 1);
    for (const auto& [i, j] : pairs) {
        const int a = iperm[size_t(i)], b = iperm[size_t(j)];
        if (a != b) ai[size_t(at[size_t(std::max(a, b))]++)] = std::min(a, b);
    }
}

// iperm: the place in perm of every unknown.
void InversePermutation(const std::vector<int>& perm, std::vector<int>* iperm) {
    iperm->assign(perm.size(), 0);
    for (size_t k = 0; k < perm.size(); ++k) (*iperm)[size_t(perm[k])] = int(k);
}

// The elimination tree of the upper pattern ap / ai (parent -1 at a root) and the column
// starts of L from its column counts.
void EliminationTree(int n, const std::vector<int>& ap, const std::vector<int>& ai, std::vector<int>* parent_out,
                     std::vector<int>* lp_out) {
    std::vector<int>& parent = *parent_out;
    std::vector<int>& lp = *lp_out;
    parent.assign(size_t(n), -1);
    std::vector<int> flag(size_t(n), -1);
    std::vector<int> count(size_t(n), 0);
    for (int k = 0; k < n; ++k) {
        flag[size_t(k)] = k;
        for (int p = ap[size_t(k)]; p < ap[size_t(k) + 1]; ++p)
            for (int i = ai[size_t(p)]; flag[size_t(i)] != k; i = parent[size_t(i)]) {
                if (parent[size_t(i)] == -1) parent[size_t(i)] = k;
                count[size_t(i)]++;
                flag[size_t(i)] = k;
            }
    }
    lp.assign(size_t(n) + 1, 0);
    for (int k = 0; k < n; ++k) lp[size_t(k) + 1] = lp[size_t(k)] + count[size_t(k)];
}

}  // namespace

std::vector<int> SparseLdl::Analyze(int n, const std::vector<std::pair<int, int>>& pairs,
                                    int64_t places_per_entry) {
    n_ = n;
    {
        std::vector<int> start, nbr;
        NeighbourLists(n, pairs, &start, &nbr);
        perm_ = MinimumDegreeOrder(n, start, nbr);
    }
    // The elimination tree of that order, then the same tree numbered level by level from its
    // leaves: the same factor, but columns that follow each other seldom wait for each other.
    // (A column's entries do not depend on the order within a level.)
    std::vector<int> ap, ai;
    InversePermutation(perm_, &iperm_);
    UpperPattern(n, iperm_, pairs, &ap, &ai);
    EliminationTree(n, ap, ai, &parent_, &lp_);
    ap = {}, ai = {};
    std::vector<int> first = perm_;
    NumberByLevel();
    InversePermutation(perm_, &iperm_);
    RenumberAlongTree(std::move(first));
    UpperPattern(n, iperm_, pairs, &ap, &ai);
    FactorPattern(ap, ai);
    std::vector<int> slots = PlaceSlots(pairs);
    PlaceUpdates(places_per_entry);
    FindRuns();
    CountWork();
    lx_.assign(li_.size(), 0.0);
    d_.assign(size_t(n), 0.0);
    x_.assign(size_t(n), 0.0);
    return slots;
}

void SparseLdl::RenumberAlongTree(std::vector<int> first) {
    // The new numbering puts every column after its children, as the first did: the two are
    // the same elimination, its tree and column counts the first order's with each column's
    // number changed. So they are renumbered here rather than found again.
    const int n = n_;
    std::vector<int>& to = first;  // the new number of each column of the first order
    for (int c = 0; c < n; ++c) to[size_t(c)] = iperm_[size_t(first[size_t(c)])];
    std::vector<int> parent(static_cast<size_t>(n)), lp(size_t(n) + 1, 0);
    for (int c = 0; c < n; ++c) {
        const int k = to[size_t(c)], up = parent_[size_t(c)];
        parent[size_t(k)] = up < 0 ? -1 : to[size_t(up)];
        lp[size_t(k) + 1] = lp_[size_t(c) + 1] - lp_[size_t(c)];
    }
    for (int k = 0; k < n; ++k) lp[size_t(k) + 1] += lp[size_t(k)];
    parent_.swap(parent);
    lp_.swap(lp);
}

void SparseLdl::CountWork() {
    path_work_.assign(size_t(n_), 0);
    factor_work_ = 0;
    // A column's parent comes after it: the paths from the root down.
    for (int c = n_ - 1; c >= 0; --c) {
        const int64_t m = lp_[size_t(c) + 1] - lp_[size_t(c)];
        path_work_[size_t(c)] =
            uint32_t(1 + m + (parent_[size_t(c)] >= 0 ? int64_t(path_work_[size_t(parent_[size_t(c)])]) : 0));
        factor_work_ += 1 + m + m * (m - 1) / 2;
    }
}

int64_t SparseLdl::UpdateWork(int i, int j) const {
    const int a = i >= 0 ? iperm_[size_t(i)] : n_, b = j >= 0 ? iperm_[size_t(j)] : n_;
    const int c = std::min(a, b);
    return c < n_ ? int64_t(path_work_[size_t(c)]) : 0;
}

void SparseLdl::FindRuns() {
    runs_.clear();
    for (int c = 0; c < n_; ++c) {
        const int m = lp_[size_t(c) + 1] - lp_[size_t(c)];
        if (runs_.empty() || runs_.back().entries != m || c == split_) runs_.push_back({c, m});
    }
    runs_.push_back({n_, 0});
    runs_.shrink_to_fit();
}

void SparseLdl::NumberByLevel() {
    const int n = n_;
    std::vector<int> level(size_t(n), 0);
    for (int k = 0; k < n; ++k)
        if (parent_[size_t(k)] >= 0)
            level[size_t(parent_[size_t(k)])] =
                std::max(level[size_t(parent_[size_t(k)])], level[size_t(k)] + 1);
    // Within a level, columns with as many entries side by side: the loops over them
    // run alike, column after column. Sorted by entries, then by level, each pass keeping
    // the order of equals (columns ascending among those with both the same).
    auto entries = [&](int k) { return lp_[size_t(k) + 1] - lp_[size_t(k)]; };
    auto counting_sort = [n](const std::vector<int>& in, auto key, std::vector<int>* out) {
        int top = 0;
        for (int k = 0; k < n; ++k) top = std::max(top, key(k));
        std::vector<int> at(size_t(top) + 2, 0);
        for (int k = 0; k < n; ++k) at[size_t(key(k)) + 1]++;
        for (size_t i = 1; i < at.size(); ++i) at[i] += at[i - 1];
        out->resize(size_t(n));
        for (const int k : in) (*out)[size_t(at[size_t(key(k))]++)] = k;
    };
    std::vector<int> columns(static_cast<size_t>(n)), by_entries, by_level;
    for (int k = 0; k < n; ++k) columns[size_t(k)] = k;
    counting_sort(columns, entries, &by_entries);
    counting_sort(
        by_entries, [&](int k) { return level[size_t(k)]; }, &by_level);
    std::vector<int> order(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) order[size_t(k)] = perm_[size_t(by_level[size_t(k)])];
    perm_.swap(order);
}

void SparseLdl::FactorPattern(const std::vector<int>& ap, const std::vector<int>& ai) {
    const int n = n_;
    std::vector<int> flag(size_t(n), -1);
    li_.assign(size_t(lp_[size_t(n)]), 0);
    // The rows of every column of L, ascending: row k's pattern is the union of its matrix
    // entries' paths up the elimination tree.
    std::vector<int> next(lp_.begin(), lp_.end() - 1);
    for (int k = 0; k < n; ++k) {
        flag[size_t(k)] = k;
        for (int p = ap[size_t(k)]; p < ap[size_t(k) + 1]; ++p)
            for (int i = ai[size_t(p)]; flag[size_t(i)] != k; i = parent_[size_t(i)]) {
                li_[size_t(next[size_t(i)]++)] = k;
                flag[size_t(i)] = k;
            }
    }
}

int SparseLdl::Position(int r, int c) const {
    return int(std::lower_bound(li_.begin() + lp_[size_t(c)], li_.begin() + lp_[size_t(c) + 1], r) -
               li_.begin());
}

std::vector<int> SparseLdl::PlaceSlots(const std::vector<std::pair<int, int>>& pairs) {
    // The matrix's off-diagonal values go straight into L's storage, which the factorization
    // turns into L in place; the other entries of L (fill) start at zero.
    std::vector<int> slots;
    slots.reserve(pairs.size());
    slot_pos_.clear();
    slot_pos_.shrink_to_fit();
    slot_pos_.reserve(std::min(pairs.size(), li_.size()));
    std::vector<int> pos_slot(li_.size(), -1);
    for (auto [i, j] : pairs) {
        int a = iperm_[size_t(i)], b = iperm_[size_t(j)];
        if (a > b) std::swap(a, b);
        const int p = Position(b, a);
        if (pos_slot[size_t(p)] < 0) {
            pos_slot[size_t(p)] = int(slot_pos_.size());
            slot_pos_.push_back(p);
        }
        slots.push_back(pos_slot[size_t(p)]);
    }
    slot_pos_.shrink_to_fit();
    fill_pos_.clear();
    fill_pos_.shrink_to_fit();
    fill_pos_.reserve(li_.size() - slot_pos_.size());
    for (size_t p = 0; p < li_.size(); ++p)
        if (pos_slot[p] < 0) fill_pos_.push_back(int(p));
    return slots;
}

void SparseLdl::PlaceUpdates(int64_t places_per_entry) {
    const int n = n_;
    // Each column updates the entries between every two of its rows: m(m-1)/2 of them for a
    // column of m rows. Where the network is nearly a tree that is about one for each entry
    // of the factor, and their places, found here once, spare the factorization any search;
    // a mesh's columns are wide, with hundreds for each entry. So the columns (leaves first)
    // keep their places while they number at most places_per_entry for each entry of the
    // factor; the rows from the first column that would go past that are made row by row,
    // which needs only each row's columns.
    const int64_t entries = std::max<int64_t>(int64_t(li_.size()), 1);
    const int64_t budget = places_per_entry <= 0                     ? 0
                           : places_per_entry >= INT64_MAX / entries ? INT64_MAX
                                                                     : places_per_entry * entries;
    int64_t places = 0;
    split_ = 0;
    for (; split_ < n; ++split_) {
        const int64_t m = lp_[size_t(split_) + 1] - lp_[size_t(split_)];
        if (places + m * (m - 1) / 2 > budget) break;
        places += m * (m - 1) / 2;
    }
    update_pos_.clear();
    update_pos_.shrink_to_fit();
    update_pos_.reserve(size_t(places));
    for (int c = 0; c < split_; ++c)
        for (int p = lp_[size_t(c)]; p < lp_[size_t(c) + 1]; ++p)
            for (int q = lp_[size_t(c)]; q < p; ++q)
                update_pos_.push_back(Position(li_[size_t(p)], li_[size_t(q)]));
    // Row k's columns from the split on, ascending.
    row_start_.assign(size_t(n - split_) + 1, 0);
    for (int p = lp_[size_t(split_)]; p < lp_[size_t(n)]; ++p)
        row_start_[size_t(li_[size_t(p)] - split_) + 1]++;
    for (size_t k = 0; k + 1 < row_start_.size(); ++k) row_start_[k + 1] += row_start_[k];
    row_col_.assign(size_t(row_start_.back()), 0);
    {
        std::vector<int> at(row_start_.begin(), row_start_.end() - 1);
        for (int c = split_; c < n; ++c)
            for (int p = lp_[size_t(c)]; p < lp_[size_t(c) + 1]; ++p)
                row_col_[size_t(at[size_t(li_[size_t(p)] - split_)]++)] = c;
    }
    row_start_.shrink_to_fit();
    row_col_.shrink_to_fit();
    next_.assign(size_t(n - split_), 0);
    next_.shrink_to_fit();
}

}  // namespace qorsim
