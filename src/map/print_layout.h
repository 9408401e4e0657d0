#pragma once
// The geometry of a printed map page: the displayed window centred in the area between the
// margins with that area's proportions, and the map-unit extents of the whole printable
// area that the printer's scale spans.
#include <vector>

#include "map/map_view.h"

namespace pelmo {

struct PrintPage {
    MapWindow area;      // the map area between the margins (the view, widened one way)
    MapWindow page;      // the whole printable area in map units
    double centreX = 0;  // the middle of the map area across (the header's centre)
};

// The page for a printable area of w x h inches, margins as fractions of its width (left,
// right) and height (top, bottom), and the map's y/x aspect ratio. False when the margins
// leave no room or the numbers give no finite page (the page cannot be printed).
bool ComputePrintPage(const MapWindow& view, double widthInches, double heightInches, double marginLeft,
                      double marginRight, double marginTop, double marginBottom, double aspect,
                      PrintPage& page);

// Places the printed legends (their frames, as windows in map units) inside the frame of
// the page's map: each is moved inside it from where it is wanted (the legend box's place on
// the screen); one that would cover a legend placed before it goes below that one, else to
// its right, above it or to its left, `gap` apart, where it fits without covering any.
// Where nothing fits, a legend keeps its place inside the frame (its top left corner stays
// in the frame when it is larger than the frame).
std::vector<MapWindow> PlaceLegends(const MapWindow& frame, const std::vector<MapWindow>& wanted, double gap);

}  // namespace pelmo
