#pragma once
// The magnifier's geometry without windows: the window a magnification shows, its own view
// and zoom history, the Shift-drag box gestures, the Alt-drag pan, the rectangle its zoom
// button hands to the map, and the nearest node and link under a press.
#include <cstdint>
#include <string>

#include "map/map_view.h"

namespace pelmo {

// The slider's range and starting value.
inline constexpr int32_t kMagnifierMinimum = 1, kMagnifierMaximum = 100, kMagnifierStart = 10;

// "Map magnified x" and the magnification.
std::string MagnifierCaption(int32_t magnification);

// The window of a magnification v centred on (x, y): the map's requested window scaled by
// the ratio of the two windows' sizes and divided by v.
MapWindow MagnifiedWindow(double x, double y, const MapWindow& mapRequested, int32_t magnification,
                          double loupeWidth, double loupeHeight, double mapWidth, double mapHeight);

// The network extents the magnifier starts from, from the node coordinates; nodes without a
// position are left out. False when no node has one.
bool NodeExtents(MapWindow& extents);

// The rectangle the zoom button hands to the map: the magnifier's y range, and an x range of
// the map's proportions (`mapRatio` = displayed height / width) around the magnifier's
// centre. x1 is the right edge and x2 the left one.
struct ZoomArea {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
ZoomArea MagnifierZoomArea(const MapWindow& requested, double mapRatio);

// The magnifier's own view: the requested and shown window, the zoom history and the box
// and pan gestures. Nothing here touches the map's view.
class MagnifierView {
public:
    MapView View;       // requested, shown (view), history, zoom state and box
    MapWindow Extents;  // the network extents of the last full view
    bool Panning = false;
    double PanStartX = 0, PanStartY = 0;

    // Shows the network with 5 % margins.
    void Load();
    // Fits the requested window to a picture of the given size (pixels), keeping the
    // proportions of the map units equal on both axes.
    void Fit(double width, double height);

    // What a Shift-drag from the anchor to (ex, ey) does; true when the requested window
    // changed (the picture is then to be drawn again).
    enum class Box { Nothing, ZoomIn, ZoomOut, Full };
    static Box BoxGesture(double ax, double ay, double ex, double ey);
    bool FinishBox(double ex, double ey);
    bool ZoomInBox(double ax, double ay, double ex, double ey);
    bool ZoomOutBox();
    void ZoomFull();

    // Alt-drag: the press keeps the requested window in the history; each move puts the
    // grabbed map point back under the mouse.
    void StartPan(double x, double y);
    void PanTo(double x, double y);
};

// The map's hit tests (map/hit_test.h) without the choice list: the nearest node, and
// the link with the nearest midpoint, in the shown window `view`; the first of equal
// distances wins. Index 0 when no element qualifies (the node distance is then 0, the link
// distance the search's start value 1E8).
struct NearestElement {
    int32_t index = 0;
    float distance = 0;
};
NearestElement FindNearestNode(const MapView& view, double x, double y);
NearestElement FindNearestLink(const MapView& view, double x, double y);

}  // namespace pelmo
