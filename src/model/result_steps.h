#pragma once
// How many report times the results of one run may have: the time bar, the tables and the
// graphs count them in a Long, with room for one more.
#include <cstdint>

namespace pelmo {

inline constexpr int32_t kMostResultSteps = 2147483646;

}  // namespace pelmo
