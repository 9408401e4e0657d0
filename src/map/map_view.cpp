/*
 * Keeps three windows in step for one map picture. Zooming changes the requested window and its
 * history, Fit derives the displayed window and the units per twip from it, and scrolling moves
 * the displayed window directly within the full extents. A zoom therefore shows after the next
 * Fit, and a Fit after a scroll returns to the requested place. Drawing code passes each segment
 * through CheckLineLocation, which rejects it or clips its ends to the displayed window.
 */
#include "map/map_view.h"

#include <algorithm>
#include <cmath>

#include "model/conversions.h"
#include "model/ranges.h"

namespace pelmo {

bool IsPointOutsideView(const MapWindow& w, double x, double y) {
    if (x == kNoCoordinate || y == kNoCoordinate) return true;
    return x < w.xmin || x > w.xmax || y < w.ymin || y > w.ymax;
}

// Clips in y first and then in x, sliding along the slope m each time. In a window of 0 to 100
// both ways, (300, 150) towards (0, 0) has m = 0.5: the y step gives (200, 100), the x step (100,
// 50). The x tests must see the x that the y step moved.
void ClipSegmentToView(const MapWindow& w, double& x, double& y, double xo, double yo) {
    // Vertical and horizontal segments are handled apart, since one has no finite slope and the
    // other would divide by a zero slope.
    if (x == xo) {
        if (y > w.ymax) y = w.ymax;
        if (y < w.ymin) y = w.ymin;
        return;
    }
    if (y == yo) {
        if (x > w.xmax) x = w.xmax;
        if (x < w.xmin) x = w.xmin;
        return;
    }
    const double m = (yo - y) / (xo - x);
    if (y > w.ymax) {
        x = x + (w.ymax - y) / m;
        y = w.ymax;
    } else if (y < w.ymin) {
        x = x + (w.ymin - y) / m;
        y = w.ymin;
    }
    if (x > w.xmax) {
        y = y + (w.xmax - x) * m;
        x = w.xmax;
    } else if (x < w.xmin) {
        y = y + (w.xmin - x) * m;
        x = w.xmin;
    }
}

bool CheckLineLocation(const MapWindow& w, double& x1, double& y1, double& x2, double& y2) {
    if (x1 == kNoCoordinate || y1 == kNoCoordinate || x2 == kNoCoordinate || y2 == kNoCoordinate)
        return false;
    bool outX = false, outY = false;
    if (x1 == x2)
        outX = x1 < w.xmin || x1 > w.xmax;
    else if (y1 == y2)
        outY = y1 < w.ymin || y1 > w.ymax;
    // Strict comparisons keep a segment that runs along the border.
    if ((x1 < w.xmin && x2 < w.xmin) || (x1 > w.xmax && x2 > w.xmax)) outX = true;
    if ((y1 < w.ymin && y2 < w.ymin) || (y1 > w.ymax && y2 > w.ymax)) outY = true;
    if (outX || outY) return false;
    const bool o1 = IsPointOutsideView(w, x1, y1);
    const bool o2 = IsPointOutsideView(w, x2, y2);
    if (o1) ClipSegmentToView(w, x1, y1, x2, y2);
    // The first end may already have moved, but it moved along the line, so the slope for the
    // second end stays the same apart from rounding.
    if (o2) ClipSegmentToView(w, x2, y2, x1, y1);
    return true;
}

// Grows the window, never shrinks it, so what was asked for stays visible. A window 200 wide and
// 100 high with r = 1 needs a height of 200 and gains 50 above and below. r must be above zero, as
// the other branch divides by it.
MapWindow WidenToRatio(const MapWindow& w, double r) {
    const double dx = w.xmax - w.xmin, dy = w.ymax - w.ymin;
    MapWindow out = w;
    if (dx * r >= dy) {
        const double e = (dx * r - dy) / 2;
        out.ymin = w.ymin - e;
        out.ymax = w.ymax + e;
    } else {
        const double e = (dy / r - dx) / 2;
        out.xmin = w.xmin - e;
        out.xmax = w.xmax + e;
    }
    return out;
}

MapWindow MapView::WithMargins(double xmin, double xmax, double ymin, double ymax) {
    // Written as negated comparisons so that a NaN extent also falls back to 0 to 1000, which the
    // margins below turn into -50 to 1050.
    if (!(xmax >= xmin) || !(ymax >= ymin)) {  // no nodes: the empty extent
        xmin = ymin = 0;
        xmax = ymax = 1000;
    }
    // A network on one point or one line still gets a window with an area.
    if (xmax == xmin) WidenRange(xmin, xmax);
    if (ymax == ymin) WidenRange(ymin, ymax);
    const double mx = double(float((xmax - xmin) * 0.05));
    const double my = double(float((ymax - ymin) * 0.05));
    return {xmin - mx, xmax + mx, ymin - my, ymax + my};
}

void MapView::Reset(double xmin, double xmax, double ymin, double ymax) {
    full = WithMargins(xmin, xmax, ymin, ymax);
    requested = full;
    // A provisional value until Fit shapes it to the picture; the units per twip still belong to
    // the previous fit.
    view = full;
    history.clear();
}

void MapView::Fit(double width, double height, double r0) {
    // A picture without a size keeps the last fit, since both scales divide by its width and
    // height.
    if (width <= 0 || height <= 0) return;
    if (r0 == 0) r0 = 1;
    view = WidenToRatio(requested, height / width * r0);
    unitsPerTwipX = (view.xmax - view.xmin) / width;
    // Negative on purpose: twips grow downwards and map y upwards. A view 100 high in 2000 twips
    // gives -0.05.
    unitsPerTwipY = (view.ymin - view.ymax) / height;
}

namespace {

// The limits come before the rounding so that a huge ratio cannot overflow the integer. Halves go
// to the even number: 2.5 gives 2, 3.5 gives 4.
int32_t Int16(double v) {
    if (v > 32767) v = 32767;
    if (v < -32768) v = -32768;
    return RoundHalfEven(v);
}

// A tenth of the percentage shown, at least 1: 250 shown of 1000 is 25 percent, then 2.5, then 2.
int32_t SmallStep(double shown, double whole) {
    if (whole == 0) return 10;
    double s = shown * 100 / whole;
    s = std::clamp(s, 1.0, 32767.0);
    s = s / 10;
    if (s < 1) s = 1;
    return Int16(s);
}

}  // namespace

ScrollValues MapView::HorizontalScroll() const {
    ScrollValues s;
    const double fw = full.xmax - full.xmin;
    // The centre of the view in thousandths of the full width: a view of 0 to 250 in 0 to 1000
    // gives 125. Without a width the bar stands in the middle.
    double p = fw == 0 ? 500 : ((view.xmax + view.xmin) / 2 - full.xmin) / fw * 1000;
    s.value = Int16(std::clamp(p, 0.0, 1000.0));
    s.smallChange = SmallStep(view.xmax - view.xmin, fw);
    return s;
}

ScrollValues MapView::VerticalScroll() const {
    ScrollValues s;
    const double fh = full.ymax - full.ymin;
    // Measured from the top edge, because the bar's value grows downwards while y grows upwards.
    double p = fh == 0 ? 500 : (full.ymax - (view.ymax + view.ymin) / 2) / fh * 1000;
    s.value = Int16(std::clamp(p, 0.0, 1000.0));
    s.smallChange = SmallStep(view.ymax - view.ymin, fh);
    return s;
}

int32_t MapView::HorizontalLargeChange(int32_t range) const {
    const double fw = full.xmax - full.xmin;
    if (fw == 0) return 1;
    // Taken from the requested window, not the widened view: a quarter of the full width with a
    // range of 1000 gives 250.
    return std::max(1, Int16((requested.xmax - requested.xmin) / fw * range));
}

int32_t MapView::VerticalLargeChange(int32_t range) const {
    const double fh = full.ymax - full.ymin;
    if (fh == 0) return 1;
    return std::max(1, Int16((requested.ymax - requested.ymin) / fh * range));
}

// The inverse of HorizontalScroll, with the size of the view kept. At 0 or 1000 the centre sits on
// the edge of the full window, so half of the view lies beyond it.
void MapView::ScrollHorizontal(int32_t value) {
    const double half = (view.xmax - view.xmin) / 2;
    const double centre = value / 1000.0 * (full.xmax - full.xmin) + full.xmin;
    view.xmin = centre - half;
    view.xmax = centre + half;
}

void MapView::ScrollVertical(int32_t value) {
    const double half = (view.ymax - view.ymin) / 2;
    const double centre = full.ymax - value / 1000.0 * (full.ymax - full.ymin);
    view.ymin = centre - half;
    view.ymax = centre + half;
}

bool MapView::ZoomTo(double x1, double y1, double x2, double y2) {
    // Tested before the push, so a click without a drag leaves no step in the history.
    if (x1 == x2 || y1 == y2) return false;
    history.push_back(requested);
    requested = {std::min(x1, x2), std::max(x1, x2), std::min(y1, y2), std::max(y1, y2)};
    return true;
}

bool MapView::ZoomBack() {
    if (history.empty()) return false;
    requested = history.back();
    history.pop_back();
    return true;
}

// With y upwards, a drag right and down gives 1, right and up 2, left and up 3. Left and down, or
// no movement on one axis, gives 0.
int32_t ZoomGesture(double x1, double y1, double x2, double y2) {
    const float a = float(x1), b = float(y1);
    if (a < x2 && b > y2) return 1;
    if (a < x2 && b < y2) return 2;
    if (a > x2 && b < y2) return 3;
    return 0;
}

}  // namespace pelmo
