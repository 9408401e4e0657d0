#pragma once
// The information window's grid without the window: the titles and values of one node or
// one pipe in thirteen rows of two columns, the input data from the model and, while a
// results file is open, the results at the current time step. Rows 1 to 5 of a node and 1
// to 8 of a pipe are input rows (white); the rows below them are result rows (light yellow).
#include <array>
#include <cstdint>
#include <string>

namespace pelmo {

inline constexpr int32_t kInfoRows = 13;
// The node row of the water quality the run computes (empty without one).
inline constexpr int32_t kQualityRow = 12;

struct InfoGrid {
    std::array<std::string, kInfoRows> titles;  // row r at [r - 1]
    std::array<std::string, kInfoRows> values;
    int32_t inputRows = 5;  // rows 1 .. inputRows are white, the others light yellow
    // Why the result rows are empty: the results' file has changed since it was read (the
    // message that says so); "" when they were read.
    std::string resultsRefused;
};

// The titles of a node (isLink false) or pipe grid, values empty.
InfoGrid InfoHeaders(bool isLink);
// Titles and values of node or link `index` (from 1). The results are read when the loaded
// file is a results file; a file replaced since they were read is not read (resultsRefused
// says so); another failing read throws the results reader's run-time error.
InfoGrid InfoGridOf(int32_t index, bool isLink);

// The light yellow of the result rows (red in the low byte).
inline constexpr int32_t kInfoResultColor = 0xC8FFFF;
inline constexpr int32_t kInfoInputColor = 0xFFFFFF;

}  // namespace pelmo
