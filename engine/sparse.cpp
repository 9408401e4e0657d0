#include "engine/sparse.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <queue>

namespace qorsim {

namespace {

// Minimum-degree ordering on the explicit elimination graph. Water networks are sparse
// and nearly planar, so the cliques formed stay small and this stays cheap.
// The neighbours of unknown i are nbr[start[i]] .. nbr[start[i + 1] - 1].
std::vector<int> MinimumDegreeOrder(int n, const std::vector<int>& start, const std::vector<int>& nbr) {
    std::vector<std::vector<int>> adj(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        adj[size_t(i)].assign(nbr.begin() + start[size_t(i)], nbr.begin() + start[size_t(i) + 1]);
    std::vector<char> gone(size_t(n), 0);
    using Entry = std::pair<int, int>;  // degree, node
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> heap;
    for (int i = 0; i < n; ++i) heap.push({int(adj[size_t(i)].size()), i});
    std::vector<int> order;
    order.reserve(size_t(n));
    std::vector<int> mark(size_t(n), -1), merged;
    while (!heap.empty()) {
        auto [deg, v] = heap.top();
        heap.pop();
        if (gone[size_t(v)] || deg != int(adj[size_t(v)].size())) continue;
        gone[size_t(v)] = 1;
        order.push_back(v);
        std::vector<int> nb;
        nb.swap(adj[size_t(v)]);
        // Every pair of v's neighbours becomes adjacent; v leaves their lists.
        for (int u : nb) mark[size_t(u)] = v;
        for (int u : nb) {
            auto& au = adj[size_t(u)];
            merged.clear();
            for (int w : au)
                if (w != v && mark[size_t(w)] != v) merged.push_back(w);
            for (int w : nb)
                if (w != u) merged.push_back(w);
            au.swap(merged);
            heap.push({int(au.size()), u});
        }
    }
    return order;
}

}  // namespace

std::vector<int> SparseLdl::Analyze(int n, const std::vector<std::pair<int, int>>& pairs,
                                    int64_t places_per_entry) {
    n_ = n;
    // Each unknown's neighbours, ascending and without repeats, all in one array: the
    // ordering then holds the only list per unknown, its own working copy.
    std::vector<int> start(size_t(n) + 1, 0), nbr(2 * pairs.size());
    for (auto [i, j] : pairs) start[size_t(i) + 1]++, start[size_t(j) + 1]++;
    for (int i = 0; i < n; ++i) start[size_t(i) + 1] += start[size_t(i)];
    {
        std::vector<int> at(start.begin(), start.end() - 1);
        for (auto [i, j] : pairs) {
            nbr[size_t(at[size_t(i)]++)] = j;
            nbr[size_t(at[size_t(j)]++)] = i;
        }
    }
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        const auto first = nbr.begin() + start[size_t(i)], last = nbr.begin() + start[size_t(i) + 1];
        std::sort(first, last);
        const auto end = std::unique(first, last);
        start[size_t(i)] = kept;
        kept = int(std::copy(first, end, nbr.begin() + kept) - nbr.begin());
    }
    start[size_t(n)] = kept;
    nbr.resize(size_t(kept));
    auto neighbours = [&](int i) {
        return std::pair(nbr.begin() + start[size_t(i)], nbr.begin() + start[size_t(i) + 1]);
    };
    perm_ = MinimumDegreeOrder(n, start, nbr);
    // The elimination tree of that order, then the same tree numbered level by level from its
    // leaves: the same factor, but columns that follow each other seldom wait for each other.
    // (A column's entries do not depend on the order within a level.)
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
            std::vector<int> level(size_t(n), 0);
            for (int k = 0; k < n; ++k)
                if (parent_[size_t(k)] >= 0)
                    level[size_t(parent_[size_t(k)])] =
                        std::max(level[size_t(parent_[size_t(k)])], level[size_t(k)] + 1);
            std::vector<int> by_level(static_cast<size_t>(n));
            for (int k = 0; k < n; ++k) by_level[size_t(k)] = k;
            // Within a level, columns with as many entries side by side: the loops over them
            // run alike, column after column.
            auto entries = [&](int k) { return lp_[size_t(k) + 1] - lp_[size_t(k)]; };
            std::stable_sort(by_level.begin(), by_level.end(), [&](int x, int y) {
                return level[size_t(x)] != level[size_t(y)] ? level[size_t(x)] < level[size_t(y)]
                                                            : entries(x) < entries(y);
            });
            std::vector<int> order(static_cast<size_t>(n));
            for (int k = 0; k < n; ++k) order[size_t(k)] = perm_[size_t(by_level[size_t(k)])];
            perm_.swap(order);
        }
        iperm_.assign(size_t(n), 0);
        for (int k = 0; k < n; ++k) iperm_[size_t(perm_[size_t(k)])] = k;

        // Upper part of the permuted matrix, column by column (rows < column): the pattern the
        // elimination tree and the pattern of L are found from.
        std::vector<int> ap(size_t(n) + 1, 0);
        for (int i = 0; i < n; ++i)
            for (auto [p, end] = neighbours(i); p != end; ++p) {
                int a = iperm_[size_t(i)], b = iperm_[size_t(*p)];
                if (a < b) ap[size_t(b) + 1]++;
            }
        for (int k = 0; k < n; ++k) ap[size_t(k) + 1] += ap[size_t(k)];
        std::vector<int> ai(size_t(ap[size_t(n)]), 0);
        {
            std::vector<int> at(ap.begin(), ap.end() - 1);
            for (int i = 0; i < n; ++i)
                for (auto [p, end] = neighbours(i); p != end; ++p) {
                    int a = iperm_[size_t(i)], b = iperm_[size_t(*p)];
                    if (a < b) ai[size_t(at[size_t(b)]++)] = a;
                }
        }

        // Elimination tree and the column counts of L.
        parent_.assign(size_t(n), -1);
        std::vector<int> flag(size_t(n), -1), count(size_t(n), 0);
        for (int k = 0; k < n; ++k) {
            flag[size_t(k)] = k;
            for (int p = ap[size_t(k)]; p < ap[size_t(k) + 1]; ++p)
                for (int i = ai[size_t(p)]; flag[size_t(i)] != k; i = parent_[size_t(i)]) {
                    if (parent_[size_t(i)] == -1) parent_[size_t(i)] = k;
                    count[size_t(i)]++;
                    flag[size_t(i)] = k;
                }
        }
        lp_.assign(size_t(n) + 1, 0);
        for (int k = 0; k < n; ++k) lp_[size_t(k) + 1] = lp_[size_t(k)] + count[size_t(k)];
        li_.assign(size_t(lp_[size_t(n)]), 0);
        // The rows of every column of L, ascending: row k's pattern is the union of its matrix
        // entries' paths up the elimination tree.
        {
            std::vector<int> next(lp_.begin(), lp_.end() - 1);
            std::fill(flag.begin(), flag.end(), -1);
            for (int k = 0; k < n; ++k) {
                flag[size_t(k)] = k;
                for (int p = ap[size_t(k)]; p < ap[size_t(k) + 1]; ++p)
                    for (int i = ai[size_t(p)]; flag[size_t(i)] != k; i = parent_[size_t(i)]) {
                        li_[size_t(next[size_t(i)]++)] = k;
                        flag[size_t(i)] = k;
                    }
            }
        }
    }
    // Where each entry of L sits: row r of column c.
    auto position = [&](int r, int c) {
        return int(std::lower_bound(li_.begin() + lp_[size_t(c)], li_.begin() + lp_[size_t(c) + 1], r) -
                   li_.begin());
    };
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
        const int p = position(b, a);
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
                update_pos_.push_back(position(li_[size_t(p)], li_[size_t(q)]));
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
    lx_.assign(li_.size(), 0.0);
    d_.assign(size_t(n), 0.0);
    x_.assign(size_t(n), 0.0);
    return slots;
}

int64_t SparseLdl::AuxiliaryEntries() const {
    return int64_t(update_pos_.capacity() + row_start_.capacity() + row_col_.capacity() + next_.capacity() +
                   fill_pos_.capacity() + slot_pos_.capacity());
}

bool SparseLdl::FactorOffValues(const double* diag, const double* b, double* y) {
    const int n = n_;
    const int* perm = perm_.data();
    const int* lp = lp_.data();
    const int* li = li_.data();
    const int* update = update_pos_.data();
    double* lx = lx_.data();
    double* d = d_.data();
    for (int k = 0; k < n; ++k) {
        d[k] = diag[perm[k]];
        y[k] = b[perm[k]];
    }
    for (const int p : fill_pos_) lx[p] = 0.0;
    // Column by column up to the split, each column's rows updating the columns after it:
    // every entry and every pivot takes its updates in the order of the columns that give
    // them. The forward half takes each column as soon as it is final, in the order Forward
    // takes them.
    for (int j = 0; j < split_; ++j) {
        const double dj = d[j];
        if (!(dj > 0.0)) return false;
        const double yj = y[j];
        for (int p = lp[j], end = lp[j + 1]; p < end; ++p) {
            const double u = lx[p], l = u / dj;
            lx[p] = l;
            d[li[p]] -= l * u;
            y[li[p]] -= l * yj;
            for (int q = lp[j]; q < p; ++q) lx[*update++] -= lx[q] * u;
        }
        y[j] = yj / dj;
    }
    return RowByRow(y);
}

// The rows from the split on, each from the rows before it: the entries of row k, in the
// working vector by column, take the updates of the columns of row k in ascending order, as
// each is made final; the columns before the split have given theirs. Every entry, pivot and
// value of the forward half takes the same products in the same order as column by column,
// so the factor is the same to the bit wherever the split falls.
bool SparseLdl::RowByRow(double* y) {
    const int n = n_, split = split_;
    if (split >= n) return true;
    const int* lp = lp_.data();
    const int* li = li_.data();
    const int* row_start = row_start_.data();  // row k's columns from row_start[k - split]
    const int* row_col = row_col_.data();
    int* next = next_.data();  // column i's entry in the row being made, at next[i - split]
    double* lx = lx_.data();
    double* d = d_.data();
    double* w = x_.data();
    for (int i = split; i < n; ++i) next[i - split] = lp[i];
    for (int k = split; k < n; ++k) {
        const int first = row_start[k - split], end = row_start[k - split + 1];
        for (int r = first; r < end; ++r) w[row_col[r]] = lx[next[row_col[r] - split]];
        double dk = d[k], yk = y[k];
        for (int r = first; r < end; ++r) {
            const int i = row_col[r], at = next[i - split]++;
            const double u = w[i], l = u / d[i];
            for (int p = lp[i]; p < at; ++p) w[li[p]] -= lx[p] * u;
            lx[at] = l;
            dk -= l * u;
            yk -= l * y[i];
        }
        if (!(dk > 0.0)) return false;
        d[k] = dk;
        y[k] = yk;
    }
    for (int k = split; k < n; ++k) y[k] /= d[k];
    return true;
}

void SparseLdl::Solve(double* b) const {
    Forward(b, x_.data());
    Backward(x_.data(), b);
}

bool SparseLdl::Update(int i, int j, double sigma) {
    if (w_.size() != size_t(n_)) w_.assign(size_t(n_), 0.0);
    const int a = i >= 0 ? iperm_[size_t(i)] : n_, b = j >= 0 ? iperm_[size_t(j)] : n_;
    if (a < n_) w_[size_t(a)] += 1.0;
    if (b < n_) w_[size_t(b)] -= 1.0;
    // The entries of w stay on the path from the lower of the two up: every column's rows
    // are its ancestors. Column by column up that path, D and L take the rank-one change
    // (the classic method for L D L' with a running weight alpha).
    const int* lp = lp_.data();
    const int* li = li_.data();
    double* lx = lx_.data();
    double* w = w_.data();
    double alpha = sigma;
    bool ok = true;
    for (int c = std::min(a, b); c >= 0 && c < n_; c = parent_[size_t(c)]) {
        // Walked to the root whatever happens: that leaves w zero.
        const double p = w[c];
        w[c] = 0.0;
        if (p == 0.0 || !ok) continue;
        const double dc = d_[size_t(c)], dnew = dc + alpha * p * p;
        if (!(dnew > 0.0) || !std::isfinite(dnew)) {
            ok = false;
            continue;
        }
        const double gamma = p * alpha / dnew;
        alpha *= dc / dnew;
        d_[size_t(c)] = dnew;
        for (int q = lp[c]; q < lp[c + 1]; ++q) {
            const int r = li[q];
            w[r] -= p * lx[q];
            lx[q] += gamma * w[r];
        }
    }
    return ok;
}

void SparseLdl::Forward(const double* b, double* x) const {
    const int n = n_;
    const int* perm = perm_.data();
    const int* lp = lp_.data();
    const int* li = li_.data();
    const double* lx = lx_.data();
    const double* d = d_.data();
    for (int k = 0; k < n; ++k) x[k] = b[perm[k]];
    for (int j = 0; j < n; ++j) {
        const double xj = x[j];
        for (int p = lp[j]; p < lp[j + 1]; ++p) x[li[p]] -= lx[p] * xj;
        x[j] = xj / d[j];
    }
}

void SparseLdl::Backward(double* x, double* b) const {
    const int* perm = perm_.data();
    const int* lp = lp_.data();
    const int* li = li_.data();
    const double* lx = lx_.data();
    for (int j = n_ - 1; j >= 0; --j) {
        double xj = x[j];
        for (int p = lp[j]; p < lp[j + 1]; ++p) xj -= lx[p] * x[li[p]];
        x[j] = xj;
        b[perm[j]] = xj;
    }
}

void SparseLdl::Paths(const std::vector<int>& unknowns, std::vector<int>* set) const {
    set->clear();
    if (mark_.size() != size_t(n_) || stamp_ == INT32_MAX) {
        mark_.assign(size_t(n_), 0);
        stamp_ = 0;
    }
    ++stamp_;
    for (const int u : unknowns)
        for (int j = iperm_[size_t(u)]; j >= 0 && mark_[size_t(j)] != stamp_; j = parent_[size_t(j)]) {
            mark_[size_t(j)] = stamp_;
            set->push_back(j);
        }
    std::sort(set->begin(), set->end());
}

void SparseLdl::ForwardOn(const std::vector<int>& set, double* y, bool scale) const {
    for (const int j : set) {
        const double yj = y[j];
        if (yj == 0.0) continue;
        for (int p = lp_[size_t(j)]; p < lp_[size_t(j) + 1]; ++p) y[li_[size_t(p)]] -= lx_[size_t(p)] * yj;
    }
    if (scale)
        for (const int j : set) y[j] /= d_[size_t(j)];
}

void SparseLdl::BackwardOn(const std::vector<int>& set, const double* y, double* x) const {
    for (auto it = set.rbegin(); it != set.rend(); ++it) {
        const int j = *it;
        double xj = y[j];
        for (int p = lp_[size_t(j)]; p < lp_[size_t(j) + 1]; ++p) xj -= lx_[size_t(p)] * x[li_[size_t(p)]];
        x[j] = xj;
    }
}

}  // namespace qorsim
