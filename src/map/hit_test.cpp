#include "map/hit_test.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "map/map_state.h"
#include "model/conversions.h"
#include "model/model_state.h"

namespace pelmo {

namespace {

// A distance no search takes.
constexpr double kNotAPick = 2 * kLinkSearchStart;

// The candidate rule of the node search: every node at exactly the smallest distance.
void Consider(NearestResult& r, int32_t i, double d, const std::string& name) {
    if (d > r.distance || !PickableName(name)) return;
    if (d < r.distance) {
        r.choices.assign(1, CleanString(name, false));
        r.index = i;
        r.distance = d;
    } else {
        r.choices.push_back(CleanString(name, false));
    }
}

// Every link the measure puts within `tolerance` of the nearest, nearest first (equal
// distances in link order): a link a fraction of a pixel farther is drawn at the same place
// on the screen, and a link of no length hides under the pipes that meet at its point.
template <class Measure>
NearestResult LinksAround(double tolerance, Measure&& distanceOf) {
    struct Candidate {
        double distance;
        int32_t link;
    };
    std::vector<Candidate> found;
    for (int32_t i = 1; i <= LinkCount; ++i) {
        const double d = distanceOf(i);
        if (d <= kLinkSearchStart && PickableName(LinkNames(i))) found.push_back({d, i});
    }
    NearestResult r;
    r.distance = kLinkSearchStart;
    if (found.empty()) return r;
    std::stable_sort(found.begin(), found.end(),
                     [](const Candidate& a, const Candidate& b) { return a.distance < b.distance; });
    r.index = found.front().link;
    r.distance = found.front().distance;
    for (const Candidate& c : found) {
        if (c.distance > r.distance + tolerance) break;
        r.choices.push_back(CleanString(LinkNames(c.link), false));
    }
    return r;
}

bool HasEnds(int32_t link) {
    const int32_t a = LinkNode1(link), b = LinkNode2(link);
    return a >= 1 && a <= NodeCount && b >= 1 && b <= NodeCount;
}

}  // namespace

bool PickableName(const std::string& name) {
    if (name.rfind("$$", 0) == 0) return false;
    return name.empty() || name[0] != '$' || ShowAuxiliaryElements;
}

double SegmentDistance(double px, double py, double ax, double ay, double bx, double by) {
    const double dA2 = (px - ax) * (px - ax) + (py - ay) * (py - ay);
    const double dB2 = (px - bx) * (px - bx) + (py - by) * (py - by);
    const double L2 = (bx - ax) * (bx - ax) + (by - ay) * (by - ay);
    const double dNear2 = dA2 <= dB2 ? dA2 : dB2;
    const double dFar2 = dA2 <= dB2 ? dB2 : dA2;
    if (L2 + dNear2 <= dFar2) return std::sqrt(dNear2);
    if (ay == by) return std::fabs(py - by);
    if (ax == bx) return std::fabs(px - bx);
    const double m = (by - ay) / (bx - ax);
    const double c = ay - ax * m;
    const double mp = -1 / m;
    const double cp = py - mp * px;
    const double fx = (cp - c) / (m - mp);
    const double fy = fx * m + c;
    return std::sqrt((py - fy) * (py - fy) + (px - fx) * (px - fx));
}

PickScale PixelScale(const MapView& v) {
    // The view's units per twip of its picture, at 15 twips a pixel.
    if (v.unitsPerTwipX == 0 || v.unitsPerTwipY == 0) return {};
    return {1 / (15 * std::fabs(v.unitsPerTwipX)), 1 / (15 * std::fabs(v.unitsPerTwipY))};
}

NearestResult NearestNode(const MapView& view, float x, float y) {
    NearestResult r;
    r.distance = kNodeSearchStart;
    const PickScale s = PixelScale(view);
    for (int32_t i = 1; i <= NodeCount; ++i) {
        const double dx = (NodeX(i) - x) * s.x, dy = (NodeY(i) - y) * s.y;
        const double d = std::sqrt(dx * dx + dy * dy);
        if (d <= r.distance) Consider(r, i, d, NodeNames(i));
    }
    return r;
}

NearestResult NearestLink(const MapView& view, float x, float y, int32_t excludedLink) {
    const PickScale s = PixelScale(view);
    const MapWindow& shown = view.view;
    // Pixels from the view's lower left corner.
    auto px = [&](double u) { return (u - shown.xmin) * s.x; };
    auto py = [&](double u) { return (u - shown.ymin) * s.y; };
    return LinksAround(kLinkPickTolerance, [&](int32_t i) {
        if (i == excludedLink || !HasEnds(i)) return kNotAPick;
        const int32_t a = LinkNode1(i), b = LinkNode2(i);
        return SegmentDistance(px(x), py(y), px(NodeX(a)), py(NodeY(a)), px(NodeX(b)), py(NodeY(b)));
    });
}

NearestResult NearestLinkMidpoint(const MapView& view, float x, float y) {
    const PickScale s = PixelScale(view);
    // Midpoints tie only at one distance: a link's middle is not where it is drawn.
    return LinksAround(0, [&](int32_t i) {
        if (!HasEnds(i)) return kNotAPick;
        const int32_t a = LinkNode1(i), b = LinkNode2(i);
        const double dx = ((NodeX(a) + NodeX(b)) / 2 - x) * s.x, dy = ((NodeY(a) + NodeY(b)) / 2 - y) * s.y;
        return std::sqrt(dx * dx + dy * dy);
    });
}

}  // namespace pelmo
