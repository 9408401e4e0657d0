#pragma once
// Which node or link a map click means: the nearest qualifying element, however far, by its
// distance on the screen (pixels: a view's units across and up may take different numbers
// of pixels). Nodes and link midpoints at exactly the smallest distance, links' segments
// within the pick tolerance of it (nearest first), are collected for the choice list; the
// nearest (the first found among equals) is the answer when nobody chooses. Names beginning
// "$$" never take part, "$" only while auxiliary elements are shown.
#include <cstdint>
#include <string>
#include <vector>

#include "map/map_view.h"

namespace pelmo {

struct NearestResult {
    int32_t index = 0;                 // 0: no element qualifies
    double distance = 0;               // the start value when none qualifies
    std::vector<std::string> choices;  // cleaned names of the elements offered
};

// Start values of the searches.
inline constexpr double kNodeSearchStart = 1E20;
inline constexpr double kLinkSearchStart = 1E8;
// Pixels beyond the nearest link within which every other link is offered as well.
inline constexpr double kLinkPickTolerance = 4;

// True when an element of that name may be picked (and is drawn on the map): not "$$...",
// and "$..." only while the auxiliary elements are shown.
bool PickableName(const std::string& name);

// Pixels per map unit across and up on the picture a view is fitted to (MapView::Fit); a
// view never fitted measures in map units (1, 1).
struct PickScale {
    double x = 1, y = 1;
};
PickScale PixelScale(const MapView& view);

// Distances in pixels of the view's picture.
NearestResult NearestNode(const MapView& view, float x, float y);
// Measured to the link's straight segment; excludedLink (0 none) is skipped.
NearestResult NearestLink(const MapView& view, float x, float y, int32_t excludedLink);
// Measured to the segment's midpoint.
NearestResult NearestLinkMidpoint(const MapView& view, float x, float y);

// Distance of P to the segment AB (all scaled already), by the near-end test and the exact
// horizontal and vertical cases.
double SegmentDistance(double px, double py, double ax, double ay, double bx, double by);

}  // namespace pelmo
