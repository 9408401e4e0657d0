#pragma once
// Area removal: every node inside, or every node outside, an area goes with every link that
// loses an end node, through the removal every other path uses (DeleteNetworkElements). The
// area is the node selection (RemoveArea) or a rectangle dragged on the map
// (mnuRemoveAreaIn2). The flags RemoveAreaInside / RemoveAreaOutside choose the side and are
// cleared at the end.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace pelmo {

// A removal that is not made, with the reason to tell: a link kind no block knows, a
// network the program could not open again (fewer than two nodes, or nodes and no pipe), or
// one the engine could not calculate (the last reservoirs and tanks gone).
// The network is left as it was.
class AreaRemovalError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The removal of the selection (RemoveArea) or of a rectangle (corners in map coordinates, in
// any order; a node on the border stays in both cases). A refusal throws AreaRemovalError
// before anything is asked or removed. With ask the user is asked first, naming what goes
// (AreaRemovalQuestion), and No keeps the network; an area without a node to remove is told
// then. True when the network changed.
bool RemoveArea(bool ask = false);
bool mnuRemoveAreaIn2(double x1, double x2, double y1, double y2, bool ask = false);
// Edit > Remove Area > Inside / Outside Selection: with nodes selected they are removed after
// the question (selection emptied, map redrawn); otherwise the map's rectangle is armed. Only
// a project's network is changed, not results.
void RemoveAreaCommand(bool inside);

// The question before an area removal: how many nodes and links go, their names (the first
// kAreaNamesListed, then how many more) and the control rules that go with them.
inline constexpr int32_t kAreaNamesListed = 12;
std::string AreaRemovalQuestion(const std::vector<int32_t>& nodes, const std::vector<int32_t>& links);

}  // namespace pelmo
