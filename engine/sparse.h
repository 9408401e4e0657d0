#pragma once
// Sparse symmetric positive-definite solver for the head equations: a minimum-degree
// ordering and the symbolic analysis are done once per network, then each iteration only
// fills the values, factors A = L D L' and solves.
#include <cstdint>
#include <utility>
#include <vector>

namespace qorsim {

class SparseLdl {
public:
    // n unknowns and the off-diagonal pattern as pairs (i, j), i != j; pairs may repeat.
    // Returns, for each pair, the slot its value is added to (pairs of the same two
    // unknowns share a slot).
    std::vector<int> Analyze(int n, const std::vector<std::pair<int, int>>& pairs);

    int Size() const { return n_; }
    int Slots() const { return int(slot_pos_.size()); }
    int64_t FactorNonzeros() const { return int64_t(li_.size()); }

    // Values: diag[i] for unknown i (original numbering), off[slot] for each slot.
    // False when a pivot is not positive (the matrix is not positive definite).
    bool Factor(const double* diag, const double* off);
    // Solves A x = b in place (b in, x out; original numbering).
    void Solve(double* b) const;

private:
    int n_ = 0;
    std::vector<int> perm_, iperm_;  // new -> old, old -> new
    std::vector<int> ap_, ai_;       // upper part of the permuted matrix by column (rows < col)
    std::vector<int> slot_pos_;      // slot -> position in ai_ / ax_
    std::vector<int> parent_, lp_;   // elimination tree, column starts of L
    std::vector<int> li_;            // row indexes of L
    std::vector<int> row_start_, row_col_, row_pos_;  // rows of L: columns and their positions in lx_
    std::vector<double> lx_, d_;                      // values of L, diagonal D
    // Work arrays of the factorization.
    std::vector<double> ax_, y_;
    std::vector<int> lnz_, flag_;
    mutable std::vector<double> x_;
};

}  // namespace qorsim
