#pragma once
// Arrays with the index bounds the model's data uses: "entry 0 is spare, elements from 1"
// reads in the code as it does in the data description. Out-of-bounds access is a
// programming error and throws, so that it shows in tests instead of corrupting memory.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace pelmo {

template <class T>
class VArray {
public:
    VArray() = default;
    VArray(int32_t lower, int32_t upper) { ReDim(lower, upper); }

    // Fresh contents with the given bounds (upper < lower gives an empty array).
    void ReDim(int32_t lower, int32_t upper) {
        lo_ = lower;
        data_.assign(Size(lower, upper), T{});
    }
    // New upper bound, keeping the contents that stay in range.
    void ReDimPreserve(int32_t upper) { data_.resize(Size(lo_, upper)); }
    // New bounds, keeping each entry at its index where it stays in range.
    void ReDimPreserve(int32_t lower, int32_t upper) {
        if (lower == lo_) return ReDimPreserve(upper);
        std::vector<T> next(Size(lower, upper));
        for (int32_t i = std::max(lower, lo_); i <= std::min(upper, UBound()); ++i)
            next[std::size_t(i - lower)] = std::move(data_[std::size_t(i - lo_)]);
        lo_ = lower;
        data_ = std::move(next);
    }
    // Emptied; LBound stays, UBound becomes LBound - 1.
    void Erase() { data_.clear(); }

    int32_t LBound() const { return lo_; }
    int32_t UBound() const { return lo_ + int32_t(data_.size()) - 1; }
    bool Empty() const { return data_.empty(); }
    std::size_t size() const { return data_.size(); }
    bool InRange(int32_t i) const { return i >= lo_ && i <= UBound(); }

    T& operator()(int32_t i) { return data_[Index(i)]; }
    const T& operator()(int32_t i) const { return data_[Index(i)]; }
    T& operator[](int32_t i) { return data_[Index(i)]; }
    const T& operator[](int32_t i) const { return data_[Index(i)]; }

    // The raw storage (entry LBound first), for algorithms that need it.
    std::vector<T>& Storage() { return data_; }
    const std::vector<T>& Storage() const { return data_; }

private:
    static std::size_t Size(int32_t lower, int32_t upper) {
        return upper < lower ? 0 : std::size_t(int64_t(upper) - lower + 1);
    }
    // Inline and short: the message is built out of line, only when it is thrown.
    std::size_t Index(int32_t i) const {
        const std::size_t k = std::size_t(int64_t(i) - lo_);
        if (k >= data_.size()) [[unlikely]]
            OutOfRange(i);
        return k;
    }
    [[noreturn, gnu::noinline, gnu::cold]] void OutOfRange(int32_t i) const {
        throw std::out_of_range("array index " + std::to_string(i) + " outside " + std::to_string(lo_) +
                                ".." + std::to_string(UBound()));
    }

    int32_t lo_ = 0;
    std::vector<T> data_;
};

// Two dimensions, (first, second); the second dimension can grow keeping contents.
template <class T>
class VArray2 {
public:
    VArray2() = default;
    VArray2(int32_t lo1, int32_t hi1, int32_t lo2, int32_t hi2) { ReDim(lo1, hi1, lo2, hi2); }

    void ReDim(int32_t lo1, int32_t hi1, int32_t lo2, int32_t hi2) {
        lo1_ = lo1;
        n1_ = Size(lo1, hi1);
        lo2_ = lo2;
        n2_ = Size(lo2, hi2);
        data_.assign(n1_ * n2_, T{});
    }
    // Keeps every entry whose indexes stay in range (both dimensions may change).
    void ReDimPreserve(int32_t hi1, int32_t hi2) {
        std::size_t m1 = Size(lo1_, hi1), m2 = Size(lo2_, hi2);
        if (m1 == n1_ && m2 == n2_) return;
        if (m1 == n1_) {
            // Only the second dimension changes: the columns stay where they are, and the
            // vector's own growth keeps repeated growing in steps linear.
            data_.resize(m1 * m2);
            n2_ = m2;
            return;
        }
        std::vector<T> next(m1 * m2);
        for (std::size_t j = 0; j < std::min(n2_, m2); ++j)
            for (std::size_t i = 0; i < std::min(n1_, m1); ++i)
                next[j * m1 + i] = std::move(data_[j * n1_ + i]);
        n1_ = m1;
        n2_ = m2;
        data_ = std::move(next);
    }
    void Erase() {
        data_.clear();
        n1_ = n2_ = 0;
    }
    // Room for the given bounds without creating entries, so that growing the second
    // dimension up to them moves nothing.
    void Reserve(int32_t hi1, int32_t hi2) { data_.reserve(Size(lo1_, hi1) * Size(lo2_, hi2)); }

    int32_t LBound(int dim) const { return dim == 1 ? lo1_ : lo2_; }
    int32_t UBound(int dim) const { return dim == 1 ? lo1_ + int32_t(n1_) - 1 : lo2_ + int32_t(n2_) - 1; }
    bool Empty() const { return data_.empty(); }

    T& operator()(int32_t i, int32_t j) { return data_[Index(i, j)]; }
    const T& operator()(int32_t i, int32_t j) const { return data_[Index(i, j)]; }

private:
    static std::size_t Size(int32_t lower, int32_t upper) {
        return upper < lower ? 0 : std::size_t(int64_t(upper) - lower + 1);
    }
    // Column-major like the stored data: the first index runs fastest, so growing
    // the second dimension keeps each column in one block.
    std::size_t Index(int32_t i, int32_t j) const {
        const std::size_t a = std::size_t(int64_t(i) - lo1_), b = std::size_t(int64_t(j) - lo2_);
        if (a >= n1_ || b >= n2_) [[unlikely]]
            OutOfRange(i, j);
        return b * n1_ + a;
    }
    [[noreturn, gnu::noinline, gnu::cold]] static void OutOfRange(int32_t i, int32_t j) {
        throw std::out_of_range("array index (" + std::to_string(i) + "," + std::to_string(j) +
                                ") out of bounds");
    }

    int32_t lo1_ = 0, lo2_ = 0;
    std::size_t n1_ = 0, n2_ = 0;
    std::vector<T> data_;
};

// Two dimensions held row by row, (row, column), for tables whose rows differ much in
// length (patterns of a few steps beside one of a year): each row takes the room of its own
// columns. It reads as a VArray2 whose every row reaches the second upper bound, the longest
// row's or the bound given, whichever is higher: a column past a row's end reads as T{} and
// is made when written. Indexes outside the bounds throw, as VArray2's do.
template <class T>
class VArrayRows {
public:
    VArrayRows() = default;

    // Fresh rows lo1 .. hi1, no column held yet; the second bound is hi2.
    void ReDim(int32_t lo1, int32_t hi1, int32_t lo2, int32_t hi2) {
        lo1_ = lo1;
        lo2_ = lo2;
        hi2_ = hi2;
        longest_ = 0;
        rows_.assign(Size(lo1, hi1), std::vector<T>());
    }
    // Keeps every entry whose indexes stay in range; rows beyond the new bounds go.
    void ReDimPreserve(int32_t hi1, int32_t hi2) {
        rows_.resize(Size(lo1_, hi1));
        const std::size_t columns = Size(lo2_, hi2);
        for (std::vector<T>& row : rows_)
            if (row.size() > columns) row.resize(columns);
        hi2_ = hi2;
        longest_ = std::min(longest_, columns);
    }
    void Erase() {
        rows_.clear();
        hi2_ = lo2_ - 1;
        longest_ = 0;
    }

    int32_t LBound(int dim) const { return dim == 1 ? lo1_ : lo2_; }
    int32_t UBound(int dim) const {
        return dim == 1 ? lo1_ + int32_t(rows_.size()) - 1 : std::max(hi2_, lo2_ + int32_t(longest_) - 1);
    }
    bool Empty() const { return rows_.empty() || UBound(2) < lo2_; }
    // The columns row i holds (from the second lower bound).
    std::size_t RowSize(int32_t i) const { return rows_[Row(i)].size(); }

    // Entry (i, j); a column past the row's end is made (T{}) up to it.
    T& operator()(int32_t i, int32_t j) {
        std::vector<T>& row = rows_[Row(i)];
        const std::size_t c = std::size_t(int64_t(j) - lo2_);
        if (c >= row.size()) [[unlikely]]
            return Grow(row, i, j);
        return row[c];
    }
    const T& operator()(int32_t i, int32_t j) const {
        const std::vector<T>& row = rows_[Row(i)];
        const std::size_t c = Column(i, j);
        if (c >= row.size()) return Blank();
        return row[c];
    }
    // Entry (i, j) made where the row ends; j beyond the second bound widens it.
    T& Extend(int32_t i, int32_t j) {
        std::vector<T>& row = rows_[Row(i)];
        if (int64_t(j) < lo2_) OutOfRange(i, j);
        const std::size_t c = std::size_t(int64_t(j) - lo2_);
        if (c >= row.size()) {
            row.resize(c + 1);
            longest_ = std::max(longest_, row.size());
        }
        return row[c];
    }

private:
    static std::size_t Size(int32_t lower, int32_t upper) {
        return upper < lower ? 0 : std::size_t(int64_t(upper) - lower + 1);
    }
    std::size_t Row(int32_t i) const {
        const std::size_t r = std::size_t(int64_t(i) - lo1_);
        if (r >= rows_.size()) [[unlikely]]
            OutOfRange(i, lo2_);
        return r;
    }
    std::size_t Column(int32_t i, int32_t j) const {
        const std::size_t c = std::size_t(int64_t(j) - lo2_);
        if (j < lo2_ || j > UBound(2)) [[unlikely]]
            OutOfRange(i, j);
        return c;
    }
    [[gnu::noinline]] T& Grow(std::vector<T>& row, int32_t i, int32_t j) {
        const std::size_t c = Column(i, j);
        row.resize(c + 1);
        longest_ = std::max(longest_, row.size());
        return row[c];
    }
    static const T& Blank() {
        static const T blank{};
        return blank;
    }
    [[noreturn, gnu::noinline, gnu::cold]] static void OutOfRange(int32_t i, int32_t j) {
        throw std::out_of_range("array index (" + std::to_string(i) + "," + std::to_string(j) +
                                ") out of bounds");
    }

    int32_t lo1_ = 0, lo2_ = 0, hi2_ = -1;
    std::size_t longest_ = 0;  // the most columns one row holds
    std::vector<std::vector<T>> rows_;
};

}  // namespace pelmo
