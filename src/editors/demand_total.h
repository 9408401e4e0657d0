#pragma once
// The total-demand window's content without the window: the rows of a map demand pick split
// into a node name and its consumption, and their total.
#include <string>
#include <utility>
#include <vector>

#include "platform/varray.h"

namespace pelmo {

struct DemandTotal {
    // Column 1 and column 2 of each node row, the second as the pick wrote it.
    std::vector<std::pair<std::string, std::string>> rows;
    float total = 0;
    std::string totalText;  // "0.00" in the regional format
};

// The rows 1 .. UBound of a pick (entry 0 carries none): the first and second word of each
// (a decimal comma stays in its word), the total of the second words read as regional
// numbers. A row without a value (a result that could not be read) leaves the total text
// empty: a total of the others would pass for the whole.
DemandTotal DemandTotalOf(const VArray<std::string>& pickRows);

// The window's caption: "Total calculated consumption at", the current result time as
// hours and minutes, and "hour".
std::string DemandTotalCaption();

}  // namespace pelmo
