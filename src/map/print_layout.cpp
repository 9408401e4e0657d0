/*
 * Computes the geometry of a printed map in map units with y upwards, and keeps no state between
 * calls. ComputePrintPage shapes the view to the area between the margins and then extends it by
 * the margins to the whole page. PlaceLegends fits legend boxes one after another into a frame,
 * each avoiding those already placed.
 */
#include "map/print_layout.h"

#include <cmath>

namespace pelmo {

bool ComputePrintPage(const MapWindow& v, double W, double H, double mL, double mR, double mT, double mB,
                      double aspect, PrintPage& out) {
    const double fx = 1 - mL - mR, fy = 1 - mT - mB;
    // The negated form rejects NaN as well as margins that use up the page.
    if (!(fx > 0) || !(fy > 0)) return false;
    const double w = fx * W, h = fy * H;
    if (!(w > 0) || !(h > 0)) return false;
    const MapWindow a = WidenToRatio(v, h * aspect / w);
    // Map units across the whole page, from which the margins are measured. An area 900 wide with
    // margins of 0.05 on both sides has fx = 0.9 and sx = 1000, so each margin is 50 and the page
    // 1000 wide.
    const double sx = (a.xmax - a.xmin) / fx, sy = (a.ymax - a.ymin) / fy;
    PrintPage g;
    g.area = a;
    g.centreX = (a.xmin + a.xmax) / 2;
    g.page.xmin = a.xmin - mL * sx;
    g.page.xmax = g.page.xmin + (a.xmax - a.xmin) + (mL + mR) * sx;
    g.page.ymax = a.ymax + mT * sy;
    g.page.ymin = g.page.ymax - (a.ymax - a.ymin) - (mT + mB) * sy;
    // Bad numbers such as an aspect of 0 surface here as infinite or NaN edges. The result is
    // copied to out after these tests, so a failed call leaves the caller's page as it was.
    for (double d : {g.page.xmin, g.page.xmax, g.page.ymin, g.page.ymax})
        if (!std::isfinite(d)) return false;
    if (!(g.page.xmax > g.page.xmin) || !(g.page.ymax > g.page.ymin)) return false;
    out = g;
    return true;
}

namespace {

// Strict, so boxes that share an edge do not overlap and a gap of 0 works.
bool Overlap(const MapWindow& a, const MapWindow& b) {
    return a.xmin < b.xmax && b.xmin < a.xmax && a.ymin < b.ymax && b.ymin < a.ymax;
}

bool Inside(const MapWindow& r, const MapWindow& frame) {
    return r.xmin >= frame.xmin && r.xmax <= frame.xmax && r.ymin >= frame.ymin && r.ymax <= frame.ymax;
}

// The window moved by (dx, dy).
MapWindow Moved(const MapWindow& r, double dx, double dy) {
    return {r.xmin + dx, r.xmax + dx, r.ymin + dy, r.ymax + dy};
}

// Moved inside the frame as far as it fits; its top left corner wins when it does not.
MapWindow Within(const MapWindow& r, const MapWindow& frame) {
    double dx = 0, dy = 0;
    if (r.xmax > frame.xmax) dx = frame.xmax - r.xmax;
    // Tests the edge as already shifted, which lets the left side win. In a frame of 0 to 100, a
    // box of 50 to 170 would move by -70 to -20, so it moves by -50 instead and covers 0 to 120.
    if (r.xmin + dx < frame.xmin) dx = frame.xmin - r.xmin;
    if (r.ymin < frame.ymin) dy = frame.ymin - r.ymin;
    if (r.ymax + dy > frame.ymax) dy = frame.ymax - r.ymax;
    return Moved(r, dx, dy);
}

}  // namespace

// Greedy in the order given: a placed legend does not move again, so the order of `wanted` decides
// who keeps its spot.
std::vector<MapWindow> PlaceLegends(const MapWindow& frame, const std::vector<MapWindow>& wanted,
                                    double gap) {
    std::vector<MapWindow> placed;
    for (const MapWindow& w : wanted) {
        const MapWindow here = Within(w, frame);
        auto free = [&](const MapWindow& r) {
            if (!Inside(r, frame)) return false;
            for (const MapWindow& p : placed)
                if (Overlap(r, p)) return false;
            return true;
        };
        MapWindow chosen = here;
        if (!free(here)) {
            bool found = false;
            // Tries the spots around each placed legend, not just the one in the way, and takes
            // the first free one.
            for (const MapWindow& p : placed) {
                if (found) break;
                // With a gap of 5 and a placed bottom edge at 60, "below" puts the top at 55. If
                // Within pushes a candidate back over a legend, or a sideways one leaves the
                // frame, free() refuses it.
                const MapWindow candidates[] = {
                    Within(Moved(here, 0, (p.ymin - gap) - here.ymax), frame),  // below
                    Moved(here, (p.xmax + gap) - here.xmin, 0),                 // right
                    Within(Moved(here, 0, (p.ymax + gap) - here.ymin), frame),  // above
                    Moved(here, (p.xmin - gap) - here.xmax, 0),                 // left
                };
                for (const MapWindow& c : candidates)
                    if (free(c)) {
                        chosen = c;
                        found = true;
                        break;
                    }
            }
        }
        placed.push_back(chosen);
    }
    return placed;
}

}  // namespace pelmo
