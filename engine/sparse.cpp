// The sparse factor at work, each iteration: its values factored (column by column, then row
// by row), changed by one link, and the solves, whole or on elimination-tree paths.
#include "engine/sparse.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "engine/packed.h"

namespace qorsim {

int64_t SparseLdl::AuxiliaryEntries() const {
    return int64_t(update_pos_.capacity() + row_start_.capacity() + row_col_.capacity() + next_.capacity() +
                   fill_pos_.capacity() + slot_pos_.capacity());
}

namespace {
// The kernels over a run of columns of m entries each, the first at position p of the factor.
// kM is m where it is 1 to 8 (the loops within a column then unrolled), -1 for any other.

// One column with pivot dj and forward value yj: its entries scaled, the pivots and the
// forward half below it updated, and the entries it updates (at the places `update` gives,
// each two of its rows in turn) too. Returns the next place.
template <int kM>
[[gnu::always_inline]] inline const int* EliminateColumn(int m_any, int p, double dj, double yj,
                                                         const int* li, double* lx, double* d,
                                                         uintptr_t y_off, const int* update) {
#if defined(__x86_64__) && defined(__GNUC__)
    if constexpr (kM == 2) {
        // The two entries side by side: each lane's division and products are the scalar ones.
        const __m128d u = _mm_loadu_pd(lx + p), l = _mm_div_pd(u, _mm_set1_pd(dj));
        _mm_storeu_pd(lx + p, l);
        const __m128d lu = _mm_mul_pd(l, u), ly = _mm_mul_pd(l, _mm_set1_pd(yj));
        double* d0 = d + li[p];
        double* y0 = reinterpret_cast<double*>(reinterpret_cast<uintptr_t>(d0) + y_off);
        *d0 -= _mm_cvtsd_f64(lu);
        *y0 -= _mm_cvtsd_f64(ly);
        double* d1 = d + li[p + 1];
        double* y1 = reinterpret_cast<double*>(reinterpret_cast<uintptr_t>(d1) + y_off);
        *d1 -= _mm_cvtsd_f64(_mm_unpackhi_pd(lu, lu));
        *y1 -= _mm_cvtsd_f64(_mm_unpackhi_pd(ly, ly));
        lx[*update++] -= _mm_cvtsd_f64(l) * _mm_cvtsd_f64(_mm_unpackhi_pd(u, u));
        return update;
    }
#endif
    const int m = kM > 0 ? kM : m_any;
    for (int e = 0; e < m; ++e) {
        const double u = lx[p + e], l = u / dj;
        lx[p + e] = l;
        double* di = d + li[p + e];
        double* yi = reinterpret_cast<double*>(reinterpret_cast<uintptr_t>(di) + y_off);
        *di -= l * u;
        *yi -= l * yj;
        for (int q = 0; q < e; ++q) lx[*update++] -= lx[p + q] * u;
    }
    return update;
}

// The columns first .. end - 1; false (and *failed the column) at a pivot that is not positive.
template <int kM>
[[gnu::always_inline]] inline bool EliminateRun(int first, int end, int m, int p, const int* li, double* lx,
                                                double* d, double* y, const int** update, int* failed) {
    const int* at = *update;
    const uintptr_t y_off = reinterpret_cast<uintptr_t>(y) - reinterpret_cast<uintptr_t>(d);
    for (int j = first; j < end; ++j, p += m) {
        const double dj = d[j];
        if (!(dj > 0.0)) {
            *failed = j;
            return false;
        }
        const double yj = y[j];
        at = EliminateColumn<kM>(m, p, dj, yj, li, lx, d, y_off, at);
        y[j] = yj / dj;
    }
    *update = at;
    return true;
}

template <int kM>
[[gnu::always_inline]] inline void ForwardRun(int first, int end, int m_any, int p, const int* li,
                                              const double* lx, const double* d, double* x) {
    const int m = kM > 0 ? kM : m_any;
    for (int j = first; j < end; ++j, p += m) {
        const double xj = x[j];
        for (int e = 0; e < m; ++e) x[li[p + e]] -= lx[p + e] * xj;
        x[j] = xj / d[j];
    }
}

// From the last column of the run down; p is the last column's first entry.
template <int kM>
[[gnu::always_inline]] inline void BackwardRun(int first, int end, int m_any, int p, const int* li,
                                               const double* lx, const int* perm, double* x, double* b) {
    const int m = kM > 0 ? kM : m_any;
    for (int j = end - 1; j >= first; --j, p -= m) {
        double xj = x[j];
        for (int e = 0; e < m; ++e) xj -= lx[p + e] * x[li[p + e]];
        x[j] = xj;
        b[perm[j]] = xj;
    }
}

// Calls f with std::integral_constant<int, kM>: the run's entries where they are 1 to 8,
// else -1.
template <class F>
[[gnu::always_inline]] inline auto ByEntries(int m, F&& f) {
    switch (m) {
        case 1:
            return f(std::integral_constant<int, 1>{});
        case 2:
            return f(std::integral_constant<int, 2>{});
        case 3:
            return f(std::integral_constant<int, 3>{});
        case 4:
            return f(std::integral_constant<int, 4>{});
        case 5:
            return f(std::integral_constant<int, 5>{});
        case 6:
            return f(std::integral_constant<int, 6>{});
        case 7:
            return f(std::integral_constant<int, 7>{});
        case 8:
            return f(std::integral_constant<int, 8>{});
        default:
            return f(std::integral_constant<int, -1>{});
    }
}
}  // namespace

namespace {
// d[k] = diag[perm[k]] and y[k] = b[perm[k]] for k below n: four at a time by the
// processor's gathers where it has them (packed::avx2), the same values either way.
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) void PermutedPairAvx2(const int* perm, const double* diag, const double* b,
                                                      double* d, double* y, int n) {
    // Every lane taken (the masked form: the plain one starts from an undefined register).
    const __m256d all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1)), none = _mm256_setzero_pd();
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        const __m128i at = _mm_loadu_si128(reinterpret_cast<const __m128i*>(perm + k));
        _mm256_storeu_pd(d + k, _mm256_mask_i32gather_pd(none, diag, at, all, 8));
        _mm256_storeu_pd(y + k, _mm256_mask_i32gather_pd(none, b, at, all, 8));
    }
    for (; k < n; ++k) d[k] = diag[perm[k]], y[k] = b[perm[k]];
}
#endif
// x[k] = b[perm[k]] for k below n, the same way.
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) void PermutedAvx2(const int* perm, const double* b, double* x, int n) {
    const __m256d all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1)), none = _mm256_setzero_pd();
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        const __m128i at = _mm_loadu_si128(reinterpret_cast<const __m128i*>(perm + k));
        _mm256_storeu_pd(x + k, _mm256_mask_i32gather_pd(none, b, at, all, 8));
    }
    for (; k < n; ++k) x[k] = b[perm[k]];
}
#endif
void Permuted(const int* perm, const double* b, double* x, int n) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (packed::avx2) return PermutedAvx2(perm, b, x, n);
#endif
    for (int k = 0; k < n; ++k) x[k] = b[perm[k]];
}
void PermutedPair(const int* perm, const double* diag, const double* b, double* d, double* y, int n) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (packed::avx2) return PermutedPairAvx2(perm, diag, b, d, y, n);
#endif
    for (int k = 0; k < n; ++k) d[k] = diag[perm[k]], y[k] = b[perm[k]];
}
}  // namespace

namespace {
using packed::ZeroDoublesBody;
QORSIM_PACKED(ZeroDoubles, ZeroDoublesBody, (double* out, size_t n), (out, n))
}  // namespace

double* SparseLdl::ClearOffValues() {
    ZeroDoubles(lx_.data(), lx_.size());
    cleared_ = true;
    return lx_.data();
}

bool SparseLdl::FactorOffValues(const double* diag, const double* b, double* y) {
    const int n = n_;
    const int* perm = perm_.data();
    double* lx = lx_.data();
    double* d = d_.data();
    PermutedPair(perm, diag, b, d, y, n);
    failed_ = -1;
    if (!cleared_)
        for (const int p : fill_pos_) lx[p] = 0.0;
    cleared_ = false;
    return ByColumns(y) && RowByRow(y);
}

namespace {
// ByColumns' loop over the runs before the split; the column whose pivot is not positive, -1
// when none is.
template <class RunT>
[[gnu::always_inline]] inline int ColumnsBody(const RunT* runs, size_t nruns, int split, const int* li,
                                              const int* lp, const int* update, double* lx, double* d,
                                              double* y) {
    int failed = -1;
    for (size_t r = 0; r + 1 < nruns && runs[r].first < split; ++r) {
        const int first = runs[r].first, end = runs[r + 1].first, m = runs[r].entries;
        const bool ok = ByEntries(
            m, [&](auto k) __attribute__((always_inline)) {
                return EliminateRun<decltype(k)::value>(first, end, m, lp[first], li, lx, d, y, &update,
                                                        &failed);
            });
        if (!ok) return failed;
    }
    return -1;
}
template <class RunT>
[[gnu::always_inline]] inline void ForwardRunsBody(const RunT* runs, size_t nruns, const int* lp,
                                                   const int* li, const double* lx, const double* d,
                                                   double* x) {
    for (size_t r = 0; r + 1 < nruns; ++r) {
        const int first = runs[r].first, end = runs[r + 1].first, m = runs[r].entries, p = lp[first];
        ByEntries(
            m, [&](auto k) __attribute__((always_inline)) {
                ForwardRun<decltype(k)::value>(first, end, m, p, li, lx, d, x);
            });
    }
}
template <class RunT>
[[gnu::always_inline]] inline void BackwardRunsBody(const RunT* runs, size_t nruns, const int* lp,
                                                    const int* li, const double* lx, const int* perm,
                                                    double* x, double* b) {
    for (size_t r = nruns == 0 ? 0 : nruns - 1; r-- > 0;) {
        const int first = runs[r].first, end = runs[r + 1].first, m = runs[r].entries, p = lp[end - 1];
        ByEntries(
            m, [&](auto k) __attribute__((always_inline)) {
                BackwardRun<decltype(k)::value>(first, end, m, p, li, lx, perm, x, b);
            });
    }
}
// Each made for AVX where the processor has it (packed::avx): its encoding's third register
// spares the copies the base set's two-operand forms take. The same operations in the same
// order (no fused multiply-add), so the same values.
#if defined(__x86_64__) && defined(__GNUC__)
#define QORSIM_SPARSE_TWICE(name, body, params, args)          \
    template <class RunT>                                      \
    __attribute__((target("avx"))) auto name##Avx params {     \
        return body args;                                      \
    }                                                          \
    template <class RunT>                                      \
    auto name##Base params {                                   \
        return body args;                                      \
    }                                                          \
    template <class RunT>                                      \
    auto name params {                                         \
        return packed::avx ? name##Avx args : name##Base args; \
    }
#else
#define QORSIM_SPARSE_TWICE(name, body, params, args) \
    template <class RunT>                             \
    auto name params {                                \
        return body args;                             \
    }
#endif
QORSIM_SPARSE_TWICE(Columns, ColumnsBody,
                    (const RunT* runs, size_t nruns, int split, const int* li, const int* lp,
                     const int* update, double* lx, double* d, double* y),
                    (runs, nruns, split, li, lp, update, lx, d, y))
QORSIM_SPARSE_TWICE(ForwardRuns, ForwardRunsBody,
                    (const RunT* runs, size_t nruns, const int* lp, const int* li, const double* lx,
                     const double* d, double* x),
                    (runs, nruns, lp, li, lx, d, x))
QORSIM_SPARSE_TWICE(BackwardRuns, BackwardRunsBody,
                    (const RunT* runs, size_t nruns, const int* lp, const int* li, const double* lx,
                     const int* perm, double* x, double* b),
                    (runs, nruns, lp, li, lx, perm, x, b))
#undef QORSIM_SPARSE_TWICE
}  // namespace

// Column by column up to the split, each column's rows updating the columns after it: every
// entry and every pivot takes its updates in the order of the columns that give them. The
// forward half takes each column as soon as it is final, in the order Forward takes them.
bool SparseLdl::ByColumns(double* y) {
    const int failed = Columns(runs_.data(), runs_.size(), split_, li_.data(), lp_.data(), update_pos_.data(),
                               lx_.data(), d_.data(), y);
    if (failed < 0) return true;
    failed_ = perm_[size_t(failed)];
    return false;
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
    x_.resize(size_t(n));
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
        if (!(dk > 0.0)) {
            failed_ = perm_[size_t(k)];
            return false;
        }
        d[k] = dk;
        y[k] = yk;
    }
    for (int k = split; k < n; ++k) y[k] /= d[k];
    return true;
}

void SparseLdl::Solve(double* b) const {
    x_.resize(size_t(n_));
    Forward(b, x_.data());
    Backward(x_.data(), b);
}

bool SparseLdl::Update(int i, int j, double sigma) {
    ZeroWork();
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
    Permuted(perm_.data(), b, x, n_);
    ForwardRuns(runs_.data(), runs_.size(), lp_.data(), li_.data(), lx_.data(), d_.data(), x);
}

void SparseLdl::Backward(double* x, double* b) const {
    BackwardRuns(runs_.data(), runs_.size(), lp_.data(), li_.data(), lx_.data(), perm_.data(), x, b);
}

void SparseLdl::Paths(const std::vector<int>& unknowns, std::vector<int>* set) const {
    set->clear();
    if (mark_.size() != size_t(n_) || stamp_ == UINT8_MAX) {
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
