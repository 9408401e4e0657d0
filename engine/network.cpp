/*
 * Finds curves by number with a linear scan, so the first of duplicates wins.
 */
#include "engine/network.h"

namespace qorsim {

const Curve* FindCurve(const std::vector<Curve>& curves, int number) {
    for (const Curve& c : curves)
        if (c.number == number) return &c;
    return nullptr;
}

// Points into curves: invalid once that vector reallocates.
const TankCurve* FindTankCurve(const std::vector<TankCurve>& curves, int number) {
    for (const TankCurve& c : curves)
        if (c.number == number) return &c;
    return nullptr;
}

}  // namespace qorsim
