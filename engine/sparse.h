#pragma once
// Sparse symmetric positive-definite solver for the head equations: a minimum-degree
// ordering (its elimination tree numbered level by level from the leaves) and the symbolic
// analysis are done once per network, then each iteration only fills the values, factors
// A = L D L' and solves.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace qorsim {

class SparseLdl {
public:
    // n unknowns and the off-diagonal pattern as pairs (i, j), i != j; pairs may repeat.
    // Returns, for each pair, the slot its value is added to (pairs of the same two
    // unknowns share a slot). The places of the factorization's updates are found once for
    // the columns (leaves first) while they number at most places_per_entry for each entry
    // of the factor (all of them on a network that is nearly a tree); the rest of the factor
    // is made row by row, to the same values.
    std::vector<int> Analyze(int n, const std::vector<std::pair<int, int>>& pairs,
                             int64_t places_per_entry = kPlacesPerEntry);
    static constexpr int64_t kPlacesPerEntry = 2;

    int Slots() const { return int(slot_pos_.size()); }
    int64_t FactorNonzeros() const { return int64_t(li_.size()); }
    // What the factorization keeps beside the factor's rows and values, in ints: update
    // places or each row's columns, the fill's and the slots' places. A small multiple of
    // FactorNonzeros() on any network.
    int64_t AuxiliaryEntries() const;

    // The factor of the matrix whose off-diagonal values were written straight into the
    // factor's own storage (a slot's value at OffValues()[OffPosition(slot)]) and whose
    // diagonal is diag[i] for unknown i (original numbering); in the same pass over the
    // factor, the forward half (Forward) of b into y. False when a pivot is not positive
    // (the matrix is not positive definite).
    int OffPosition(int slot) const { return slot_pos_[size_t(slot)]; }
    // Lets go the slots' positions, for a caller that has taken those it needs: Slots() and
    // OffPosition() then know none.
    void ForgetSlots() { slot_pos_ = std::vector<int>(); }
    double* OffValues() { return lx_.data(); }
    // The same storage with every value zero, for a matrix whose slots are summed into it:
    // the next factor then spares clearing the fill.
    double* ClearOffValues();
    bool FactorOffValues(const double* diag, const double* b, double* y);
    // After a factor that failed: the unknown (original numbering) whose pivot was not
    // positive, -1 when none was.
    int FailedUnknown() const { return failed_; }
    // Solves A x = b in place (b in, x out; original numbering).
    void Solve(double* b) const;
    // Makes the factor that of A + sigma (e_i - e_j)(e_i - e_j)' (original numbering; j < 0
    // for e_i alone): one link's conductance changed by sigma. Only the columns on i's and
    // j's path to the root of the elimination tree change. False when a pivot would not
    // stay positive: the factor is then of no use until made anew.
    bool Update(int i, int j, double sigma);
    // The work of Update(i, j, ...) (the entries of the columns on its path) and of a factor
    // made anew (pivots, entries and their updates), in the same units.
    int64_t UpdateWork(int i, int j) const;
    int64_t FactorWork() const { return factor_work_; }

    // The solve in its two halves, for a right side that gains a few entries once the
    // solution is partly known. y has Size() values in the factor's own numbering.
    // Forward: y = D^-1 L^-1 b; Backward: b = x from y (y is overwritten).
    void Forward(const double* b, double* y) const;
    void Backward(double* y, double* b) const;
    // The unknowns (factor numbering, ascending) that the solution at `unknowns` (original
    // numbering) depends on in the backward half, which are also every unknown a right side
    // with entries only at `unknowns` reaches in the forward half: their paths to the root
    // of the elimination tree. Short on a sparse network, so the two below stay cheap.
    void Paths(const std::vector<int>& unknowns, std::vector<int>* set) const;
    // Forward half on a right side y that is zero outside `set` (a Paths set); without
    // `scale`, L^-1 y alone (no D^-1).
    void ForwardOn(const std::vector<int>& set, double* y, bool scale = true) const;
    // The solution at the unknowns of `set` into x (factor numbering) from a forward half y.
    void BackwardOn(const std::vector<int>& set, const double* y, double* x) const;
    // A work array of Size() values, all zero, lent between Update's calls: its user
    // leaves it zero again.
    double* ZeroWork() {
        if (w_.size() != size_t(n_)) w_.assign(size_t(n_), 0.0);
        return w_.data();
    }
    // Lets go the work arrays and Paths' marks, made again when next wanted.
    void LetScratchGo() {
        w_ = std::vector<double>();
        x_ = std::vector<double>();
        mark_ = std::vector<uint8_t>();
    }
    int FactorIndex(int original) const { return iperm_[size_t(original)]; }
    int OriginalIndex(int factor_index) const { return perm_[size_t(factor_index)]; }

private:
    int n_ = 0;
    std::vector<int> perm_, iperm_;  // new -> old, old -> new
    std::vector<int> parent_, lp_;   // elimination tree, column starts of L
    // For each column, the entries of the columns from it to the root of its tree, pivots
    // counted; the work of a factor made anew. Four bytes each: a path holds at most the
    // columns and entries of L, each of whose counts an int holds.
    std::vector<uint32_t> path_work_;
    int64_t factor_work_ = 0;
    void CountWork();
    std::vector<int> li_;        // row indexes of L, ascending in each column
    std::vector<int> slot_pos_;  // slot -> position in li_ / lx_
    std::vector<int> fill_pos_;  // positions of L no slot sets
    // Per column before split_, for each two of its rows (the later one outer), the
    // position of the entry that the column updates; from split_ on, each row's columns
    // (those from split_ on) and a column's entry in the row being made.
    int split_ = 0;
    int failed_ = -1;       // FailedUnknown
    bool cleared_ = false;  // ClearOffValues since the last factor
    // The columns in runs of as many entries each (NumberByLevel sets them side by side, and
    // on a network most columns have one or two): each run's first column and its entries,
    // ending with n and 0; a run ends at the split too. The loops over a run hold no count of
    // their own: a network's columns are too short for a loop of each.
    struct Run {
        int first, entries;
    };
    std::vector<Run> runs_;
    void FindRuns();
    // Column by column up to the split (FactorOffValues' first part); false at a pivot that
    // is not positive.
    bool ByColumns(double* y);
    std::vector<int> update_pos_;
    std::vector<int> row_start_, row_col_, next_;
    // Analyze's parts (sparse_analysis.cpp): perm_ renumbered level by level from the leaves
    // of its elimination tree (parent_, lp_), and that tree renumbered with it, from perm_ as
    // it was (first); the rows of each column of L from the matrix's upper pattern (column
    // k's rows ai[ap[k]] .. ai[ap[k + 1] - 1]); each pair's slot in L and the fill; the
    // split, the places of the updates before it and each row's columns after it.
    void NumberByLevel();
    void RenumberAlongTree(std::vector<int> first);
    void FactorPattern(const std::vector<int>& ap, const std::vector<int>& ai);
    std::vector<int> PlaceSlots(const std::vector<std::pair<int, int>>& pairs);
    void PlaceUpdates(int64_t places_per_entry);
    int Position(int r, int c) const;  // of row r of column c in li_ / lx_
    // The rows from the split on (FactorOffValues' second part).
    bool RowByRow(double* y);
    std::vector<double> lx_, d_;  // values of L, diagonal D
    mutable std::vector<double> x_;
    std::vector<double> w_;  // Update's vector, zero between calls (ZeroWork)
    // Paths' marks: the calls' numbers, a byte each, cleared when they run out.
    mutable std::vector<uint8_t> mark_;
    mutable uint8_t stamp_ = 0;
};

}  // namespace qorsim
