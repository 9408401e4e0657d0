#include "map/hit_test.h"

#include <cmath>

#include "map/map_state.h"
#include "model/conversions.h"
#include "model/model_state.h"

namespace pelmo {

namespace {

// The candidate rule shared by the three searches.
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
    NearestResult r;
    r.distance = kLinkSearchStart;
    const PickScale s = PixelScale(view);
    const MapWindow& shown = view.view;
    // Pixels from the view's lower left corner.
    auto px = [&](double u) { return (u - shown.xmin) * s.x; };
    auto py = [&](double u) { return (u - shown.ymin) * s.y; };
    for (int32_t i = 1; i <= LinkCount; ++i) {
        if (i == excludedLink || !HasEnds(i)) continue;
        const int32_t a = LinkNode1(i), b = LinkNode2(i);
        const double d =
            SegmentDistance(px(x), py(y), px(NodeX(a)), py(NodeY(a)), px(NodeX(b)), py(NodeY(b)));
        if (d <= r.distance) Consider(r, i, d, LinkNames(i));
    }
    return r;
}

NearestResult NearestLinkMidpoint(const MapView& view, float x, float y) {
    NearestResult r;
    r.distance = kLinkSearchStart;
    const PickScale s = PixelScale(view);
    for (int32_t i = 1; i <= LinkCount; ++i) {
        if (!HasEnds(i)) continue;
        const int32_t a = LinkNode1(i), b = LinkNode2(i);
        const double dx = ((NodeX(a) + NodeX(b)) / 2 - x) * s.x, dy = ((NodeY(a) + NodeY(b)) / 2 - y) * s.y;
        const double d = std::sqrt(dx * dx + dy * dy);
        if (d <= r.distance) Consider(r, i, d, LinkNames(i));
    }
    return r;
}

}  // namespace pelmo
