#pragma once
// A growth pattern compounded up to a year: the factor a demand of the pattern's first
// planning year has grown by, as the calculation forms it.
#include <utility>
#include <vector>

namespace pelmo {

// The factor the (year, percentage a year) pairs of a growth pattern give in `year`: each
// percentage compounded from its year up to the next pattern year, the last up to `year`;
// pairs with year 0 take no part, and before the first year the factor is 1.
double CompoundedGrowth(std::vector<std::pair<int, double>> pairs, int year);

}  // namespace pelmo
