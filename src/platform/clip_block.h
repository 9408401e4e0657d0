#pragma once
// A block of cells pasted as text, read row by row and cell by cell where it lies, as
// SplitClipRows and SplitClipCells part it (rows at CR LF, LF or CR, cells at tabs), without
// copying: a grid's paste takes the rows and cells it holds and only looks at the others to
// count them, so that a text far beyond the grid costs a scan, not a copy and a check of each
// of its rows and cells.
#include <cstddef>
#include <string_view>

namespace pelmo {

// Whether the text holds nothing but `blanks`.
inline bool ClipBlank(std::string_view text, std::string_view blanks) {
    return text.find_first_not_of(blanks) == std::string_view::npos;
}

class ClipRowReader {
public:
    // Rows of `blanks` alone after the last row holding more are no rows to paste.
    ClipRowReader(std::string_view text, std::string_view blanks);
    // The next row; false after the last.
    bool Next(std::string_view& row);

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

class ClipCellReader {
public:
    explicit ClipCellReader(std::string_view row) : row_(row) {}
    // The next cell (a row has at least one, perhaps empty); false after the last.
    bool Next(std::string_view& cell);

private:
    std::string_view row_;
    std::size_t at_ = 0;
    bool done_ = false;
};

}  // namespace pelmo
