#pragma once
// The geometry of the map view without windows: the full, requested and displayed
// windows, fitting a window to a picture, the scroll-bar values, the zoom history, the
// visibility of points and the clipping of segments to the displayed window.
#include <cstdint>
#include <vector>

namespace pelmo {

// A window in map units, y growing upwards.
struct MapWindow {
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    bool operator==(const MapWindow&) const = default;
};

// The window widened on one axis, centred, so that its height over its width is r (a
// picture's or a page's proportions with the map's aspect ratio folded in).
MapWindow WidenToRatio(const MapWindow& window, double r);

// The no-coordinate value of a node.
inline constexpr double kNoCoordinate = -1E10;

// True when the point lies outside the window or has no position; the border is inside.
bool IsPointOutsideView(const MapWindow& view, double x, double y);
// Moves (x, y) along the line towards (xo, yo) onto the window border.
void ClipSegmentToView(const MapWindow& view, double& x, double& y, double xo, double yo);
// Rejects a segment whose ends both lie beyond one side of the window and clips the rest
// in place; true means draw the (clipped) segment. A segment with an end that has no
// position is not drawn: clipping it would draw a line towards the far corner of the map.
bool CheckLineLocation(const MapWindow& view, double& x1, double& y1, double& x2, double& y2);

// Scroll-bar values of one bar.
struct ScrollValues {
    int32_t value = 500;
    int32_t smallChange = 10;
};

// The view state of one map picture.
struct MapView {
    MapWindow full;       // the network extents with margins
    MapWindow requested;  // what zoom and pan asked for
    MapWindow view;       // what is shown: requested widened to the picture's shape
    double unitsPerTwipX = 0, unitsPerTwipY = 0;
    std::vector<MapWindow> history;  // the zoom history, most recent last
    int32_t zoomState = 0;           // 0 idle, 1 armed, 2 rectangle being dragged
    MapWindow zoomRectangle;         // x1 = xmin, y1 = ymin, x2 = xmax, y2 = ymax as dragged

    // The extents widened by 5 % each way (the margins at single precision); a network
    // without width or height gets a small window around its centre.
    static MapWindow WithMargins(double xmin, double xmax, double ymin, double ymax);
    // Full and requested window from the extents, history emptied.
    void Reset(double xmin, double xmax, double ymin, double ymax);
    // Fits the requested window to a picture of the given size in twips with the aspect
    // ratio r0, centred.
    void Fit(double widthTwips, double heightTwips, double ratio);
    ScrollValues HorizontalScroll() const;
    ScrollValues VerticalScroll() const;
    // LargeChange of both bars for a range (Max - Min) of each.
    int32_t HorizontalLargeChange(int32_t range) const;
    int32_t VerticalLargeChange(int32_t range) const;
    // Pans the displayed window to a scroll value (0 .. 1000).
    void ScrollHorizontal(int32_t value);
    void ScrollVertical(int32_t value);
    // Zoom to (x1, y1)-(x2, y2): pushes the requested window; false for a rectangle
    // without width or height.
    bool ZoomTo(double x1, double y1, double x2, double y2);
    // Pops the history into the requested window; false when it is empty.
    bool ZoomBack();
};

// The four zoom gestures of a Shift-drag from (x1, y1) to (x2, y2): 1 zoom to the
// rectangle, 2 zoom all, 3 zoom out, 0 nothing.
int32_t ZoomGesture(double x1, double y1, double x2, double y2);

}  // namespace pelmo
