/*
 * Finds the node, link or link midpoint nearest to a map position by going through the elements in
 * index order. Each search scales vertical distances by Ratio, keeps the best distance so far in
 * its result and passes close enough candidates to Consider. Elements at the same distance share
 * the list of choices.
 */
#include "mapedit/hit_test.h"

#include <cmath>

#include "map/map_state.h"
#include "model/conversions.h"
#include "model/model_state.h"

namespace pelmo {

namespace {

// A window 200 wide and 100 high gives 2, so 10 units up count like 20 across: the same share of
// the window either way.
double Ratio(const MapWindow& w) {
    const double h = w.ymax - w.ymin;
    // A window without height (never shown) measures unscaled.
    return h > 0 ? (w.xmax - w.xmin) / h : 1.0;
}

// The candidate rule shared by the three searches.
void Consider(NearestResult& r, int32_t i, double d, const std::string& name) {
    // The name is tested before the distance is taken over, so a hidden element cannot displace a
    // visible one farther away.
    if (d > r.distance || !PickableName(name)) return;
    if (d < r.distance) {
        r.choices.assign(1, CleanString(name, false));
        r.index = i;
        r.distance = d;
    } else {
        r.choices.push_back(CleanString(name, false));
    }
}

// Both end numbers must lie in 1 to NodeCount before they index the node coordinates.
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
    // The angle at the nearer end is 90 degrees or more here, so that end is the closest point.
    // For (0,0)-(10,0) and (13,4), 100 + 25 <= 185 gives 5. A segment of no length also ends here,
    // ahead of the divisions.
    if (L2 + dNear2 <= dFar2) return std::sqrt(dNear2);
    // Level and upright segments are handled apart, since one would divide by zero in mp and the
    // other in m.
    if (ay == by) return std::fabs(py - by);
    if (ax == bx) return std::fabs(px - bx);
    const double m = (by - ay) / (bx - ax);
    const double c = ay - ax * m;
    const double mp = -1 / m;
    const double cp = py - mp * px;
    // The perpendicular's foot is where both lines meet: for (0,0)-(10,10) and (0,10), m = 1 and
    // cp = 10 give (5,5).
    const double fx = (cp - c) / (m - mp);
    const double fy = fx * m + c;
    return std::sqrt((py - fy) * (py - fy) + (px - fx) * (px - fx));
}

NearestResult NearestNode(const MapWindow& shown, float x, float y) {
    NearestResult r;
    r.distance = kNodeSearchStart;
    const double ratio = Ratio(shown);
    for (int32_t i = 1; i <= NodeCount; ++i) {
        const double dx = std::fabs(NodeX(i) - x), dy = std::fabs(NodeY(i) - y);
        const double d = std::sqrt((dy * ratio) * (dy * ratio) + dx * dx);
        if (d <= r.distance) Consider(r, i, d, NodeNames(i));
    }
    return r;
}

NearestResult NearestLink(const MapWindow& shown, float x, float y, int32_t excludedLink) {
    NearestResult r;
    r.distance = kLinkSearchStart;
    const double ratio = Ratio(shown);
    // The point is shifted and scaled exactly as the end nodes below, or the distances would mix
    // two measures.
    const double px = x - shown.xmin, py = (y - shown.ymin) * ratio;
    for (int32_t i = 1; i <= LinkCount; ++i) {
        if (i == excludedLink || !HasEnds(i)) continue;
        const int32_t a = LinkNode1(i), b = LinkNode2(i);
        const double d = SegmentDistance(px, py, NodeX(a) - shown.xmin, (NodeY(a) - shown.ymin) * ratio,
                                         NodeX(b) - shown.xmin, (NodeY(b) - shown.ymin) * ratio);
        if (d <= r.distance) Consider(r, i, d, LinkNames(i));
    }
    return r;
}

NearestResult NearestLinkMidpoint(const MapWindow& shown, float x, float y) {
    NearestResult r;
    r.distance = kLinkSearchStart;
    const double ratio = Ratio(shown);
    const double px = x - shown.xmin, py = (y - shown.ymin) * ratio;
    for (int32_t i = 1; i <= LinkCount; ++i) {
        if (!HasEnds(i)) continue;
        const int32_t a = LinkNode1(i), b = LinkNode2(i);
        const double mx = ((NodeX(a) - shown.xmin) + (NodeX(b) - shown.xmin)) / 2;
        const double my = ((NodeY(a) - shown.ymin) * ratio + (NodeY(b) - shown.ymin) * ratio) / 2;
        const double d = std::sqrt((px - mx) * (px - mx) + (py - my) * (py - my));
        if (d <= r.distance) Consider(r, i, d, LinkNames(i));
    }
    return r;
}

}  // namespace pelmo
