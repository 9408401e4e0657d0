#pragma once
// The geometry of a printed map page: the displayed window centred in the area between the
// margins with that area's proportions, and the map-unit extents of the whole printable
// area that the printer's scale spans.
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

}  // namespace pelmo
