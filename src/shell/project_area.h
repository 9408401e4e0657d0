#pragma once
// Area removal: every node inside, or every node outside, an area goes with every link that
// loses an end node, through the removal every other path uses (DeleteNetworkElements). The
// area is the node selection (RemoveArea) or a rectangle dragged on the map
// (mnuRemoveAreaIn2). The flags RemoveAreaInside / RemoveAreaOutside choose the side and are
// cleared at the end.
#include <cstdint>
#include <stdexcept>

namespace pelmo {

// A removal that is not made, with the reason to tell: a link kind no block knows, a
// network the program could not open again (fewer than two nodes, or nodes and no pipe), or
// one the engine could not calculate (the last reservoirs and tanks gone).
// The network is left as it was.
class AreaRemovalError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

void RemoveArea();
// Edit > Remove Area > Inside / Outside Selection: with nodes selected they are removed at
// once (selection emptied, map redrawn); otherwise the map's rectangle is armed. Only a
// project's network is changed, not results.
void RemoveAreaCommand(bool inside);
// Corners in map coordinates, in any order; a node on the border stays in both cases.
void mnuRemoveAreaIn2(double x1, double x2, double y1, double y2);

}  // namespace pelmo
