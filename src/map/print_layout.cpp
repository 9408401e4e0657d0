#include "map/print_layout.h"

#include <cmath>

namespace pelmo {

bool ComputePrintPage(const MapWindow& v, double W, double H, double mL, double mR, double mT, double mB,
                      double aspect, PrintPage& out) {
    const double fx = 1 - mL - mR, fy = 1 - mT - mB;
    if (!(fx > 0) || !(fy > 0)) return false;
    const double w = fx * W, h = fy * H;
    if (!(w > 0) || !(h > 0)) return false;
    const MapWindow a = WidenToRatio(v, h * aspect / w);
    const double sx = (a.xmax - a.xmin) / fx, sy = (a.ymax - a.ymin) / fy;
    PrintPage g;
    g.area = a;
    g.centreX = (a.xmin + a.xmax) / 2;
    g.page.xmin = a.xmin - mL * sx;
    g.page.xmax = g.page.xmin + (a.xmax - a.xmin) + (mL + mR) * sx;
    g.page.ymax = a.ymax + mT * sy;
    g.page.ymin = g.page.ymax - (a.ymax - a.ymin) - (mT + mB) * sy;
    for (double d : {g.page.xmin, g.page.xmax, g.page.ymin, g.page.ymax})
        if (!std::isfinite(d)) return false;
    if (!(g.page.xmax > g.page.xmin) || !(g.page.ymax > g.page.ymin)) return false;
    out = g;
    return true;
}

}  // namespace pelmo
