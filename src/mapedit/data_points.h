#pragma once
// The data-point file shown on the map as small crosses: plain text numbers read three at a
// time as X, Y and Z (commas, blanks, tabs and line ends separate them; "." is the decimal
// point whatever the regional settings). The map draws DataPoints (map/map_state.h) while
// DataPointsLoaded is true.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "map/map_state.h"

namespace pelmo {

// More points than a map can show usefully; the rest of a longer file is left out, with a
// message that says so.
inline constexpr std::size_t kMaxDataPoints = 2000000;

struct DataPointsParse {
    std::vector<DataPoint> points;  // the whole points read, in the order of the file
    // 0 when the text read whole; kErrTypeMismatch for a word that is not a number,
    // kErrInputPastEnd when the text ends inside a point.
    int32_t errorNumber = 0;
    int32_t line = 0;         // line (from 1) of the fault
    std::string word;         // the word that is not a number
    int32_t numbers = 0;      // numbers of the unfinished last point
    std::size_t ignored = 0;  // whole points beyond the limit, not kept
};

// Reads the values. Blank lines and a comma at the end of a line are passed over; an empty
// field between two commas is 0.
DataPointsParse ParseDataPoints(std::string_view text, std::size_t limit = kMaxDataPoints);

// Reads the file into DataPoints (1 .. n; earlier points are dropped first) and sets
// DataPointsLoaded when it was read whole. A file that cannot be read or whose text fails
// is reported in a message with the error's description, the file, and the line and word of
// a fault in its text; the points read before the fault stay in DataPoints but are not drawn. Points
// beyond the limit are left out with a message. Returns DataPointsLoaded.
bool ReadDataPoints(const std::string& fileName);

// Drops every point (the map item switched off). DataPointsLoaded keeps its value.
void ClearDataPoints();

}  // namespace pelmo
