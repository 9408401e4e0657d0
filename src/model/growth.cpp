/*
 * Compounds yearly percentages over the spans between their years into one factor.
 */
#include "model/growth.h"

#include <algorithm>
#include <cmath>

namespace pelmo {

double CompoundedGrowth(std::vector<std::pair<int, double>> pairs, int year) {
    pairs.erase(std::remove_if(pairs.begin(), pairs.end(), [](const auto& p) { return p.first == 0; }),
                pairs.end());
    // Of pairs with equal years only the largest percentage counts: the others span zero years.
    std::sort(pairs.begin(), pairs.end());
    double factor = 1.0;
    for (size_t i = 0; i < pairs.size(); ++i) {
        const double y0 = pairs[i].first;
        // With 2 % from 2020 and 1 % from 2030, 2035 gives 1.02^10 * 1.01^5.
        const double y1 = i + 1 < pairs.size() ? std::min<double>(year, pairs[i + 1].first) : double(year);
        factor *= std::pow(1.0 + pairs[i].second / 100.0, std::max(0.0, y1 - y0));
    }
    return factor;
}

}  // namespace pelmo
