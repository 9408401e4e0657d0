/*
 * Works out which part of the map a loupe shows and keeps the loupe's own view apart from the
 * map's. A press leaves its anchor in the view's box; the release is sorted by drag direction into
 * zooming in, going back or showing the whole network. Panning needs its start recorded first,
 * then shifts the requested window from the shown one. These steps change only the requested
 * window and its history, and fitting to a picture size is a separate call.
 */
#include "map/magnifier_logic.h"

#include <algorithm>
#include <cmath>

#include "map/hit_test.h"
#include "map/map_state.h"
#include "model/model_state.h"

namespace pelmo {

std::string MagnifierCaption(int32_t magnification) {
    return "Map magnified x" + std::to_string(magnification);
}

MapWindow MagnifiedWindow(double x, double y, const MapWindow& r, int32_t v, double loupeWidth,
                          double loupeHeight, double mapWidth, double mapHeight) {
    // The 2 makes a and b half-sizes: a map window 1000 wide, a loupe a quarter as wide as the map
    // and v = 10 give a = 1000 x 0.25 / 20 = 12.5, so the window is 25 wide. v must not be 0.
    const double f = 2.0 * v;
    const double a = std::fabs(r.xmin - r.xmax) * (loupeWidth / mapWidth) / f;
    const double b = std::fabs(r.ymin - r.ymax) * (loupeHeight / mapHeight) / f;
    return {x - a, x + a, y - b, y + b};
}

bool NodeExtents(MapWindow& e) {
    bool any = false;
    e = {1E10, -1E10, 1E10, -1E10};
    for (int32_t i = 1; i <= NodeCount; ++i) {
        const double x = NodeX(i), y = NodeY(i);
        if (x == kNoCoordinate || y == kNoCoordinate) continue;
        any = true;
        e.xmin = std::min(e.xmin, x);
        e.xmax = std::max(e.xmax, x);
        e.ymin = std::min(e.ymin, y);
        e.ymax = std::max(e.ymax, y);
    }
    return any;
}

ZoomArea MagnifierZoomArea(const MapWindow& w, double r) {
    // (ymax - ymin) / r is the width the loupe's height has at the map's proportions.
    const double c = ((w.xmax - w.xmin) - (w.ymin - w.ymax) / r) / 2;
    // A window from x = 0 to 100, 50 high, at r = 1 gives c = 75, so x1 = 75 and x2 = 25: 50 wide
    // around the same centre.
    return {w.xmin + c, w.ymin, w.xmax - c, w.ymax};
}

void MagnifierView::Load() {
    Extents = {1E10, -1E10, 1E10, -1E10};
    ZoomFull();
    View.zoomState = 0;
}

void MagnifierView::Fit(double width, double height) {
    View.Fit(width, height, 1);
}

MagnifierView::Box MagnifierView::BoxGesture(double ax, double ay, double ex, double ey) {
    // The directions of the map's own Shift-drag.
    switch (ZoomGesture(float(ax), float(ay), float(ex), float(ey))) {
        case 1:
            return Box::ZoomIn;
        case 2:
            return Box::Full;
        case 3:
            return Box::ZoomOut;
        default:
            return Box::Nothing;
    }
}

bool MagnifierView::FinishBox(double ex, double ey) {
    const double ax = View.zoomRectangle.xmin, ay = View.zoomRectangle.ymin;
    View.zoomRectangle.xmax = ex;
    View.zoomRectangle.ymax = ey;
    View.zoomState = 0;
    switch (BoxGesture(ax, ay, ex, ey)) {
        case Box::ZoomIn:
            return ZoomInBox(ax, ay, ex, ey);
        case Box::ZoomOut:
            return ZoomOutBox();
        case Box::Full:
            ZoomFull();
            return true;
        default:
            return false;
    }
}

bool MagnifierView::ZoomInBox(double ax, double ay, double ex, double ey) {
    if (IsPointOutsideView(View.view, ex, ey)) return false;
    return View.ZoomTo(ax, ay, ex, ey);
}

bool MagnifierView::ZoomOutBox() {
    return View.ZoomBack();
}

void MagnifierView::ZoomFull() {
    // The network as it stands now: nodes added or moved since the loupe opened count.
    MapWindow now;
    // Without a positioned node the extents of the last full view stay in use.
    if (NodeExtents(now)) Extents = now;
    View.Reset(Extents.xmin, Extents.xmax, Extents.ymin, Extents.ymax);
}

void MagnifierView::StartPan(double x, double y) {
    View.history.push_back(View.requested);
    PanStartX = x;
    PanStartY = y;
    Panning = true;
}

void MagnifierView::PanTo(double x, double y) {
    // A grab at x = 100 with the mouse now over 110 moves the window by -10, which puts 100 under
    // the mouse again; the start therefore stays fixed during the drag.
    const double dx = PanStartX - x, dy = PanStartY - y;
    const MapWindow& v = View.view;
    View.requested = {v.xmin + dx, v.xmax + dx, v.ymin + dy, v.ymax + dy};
}

NearestElement FindNearestNode(const MapView& view, double x, double y) {
    const NearestResult r = NearestNode(view, float(x), float(y));
    NearestElement found;
    found.index = r.index;
    if (r.index > 0) found.distance = float(r.distance);
    return found;
}

NearestElement FindNearestLink(const MapView& view, double x, double y) {
    const NearestResult r = NearestLinkMidpoint(view, float(x), float(y));
    return {r.index, float(r.distance)};
}

}  // namespace pelmo
