#pragma once
// Taking nodes and links out of the network arrays while the rest stays consistent: the
// counts by kind, the valve and tank records, the link end numbers of the nodes that move
// down, and the references (rules, water-quality records, reliability selection) of what
// goes. Every operation compacts each array once, however many elements go, and ends with
// both name indexes rebuilt. None sets ProjectModified or redraws: the callers do.
// Numbers outside the element ranges are programming errors and throw std::out_of_range.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace pelmo {

// Removes the links, then the nodes, in the order given (the references of each are removed
// in that order while it is still in place, so that questions about its rules come in that
// order). A number given twice counts once. A link that stays but ended at a removed node
// gets end number 0 there.
void DeleteNetworkElements(const std::vector<int32_t>& links, const std::vector<int32_t>& nodes);

// When the supply sections have been determined, determines them again over the network as
// it is now, so that the sections shown and saved with the reliability selection follow an
// edit of the network. The closed sections stay closed: each section that holds a node of
// a closed one is closed again. The removals below run it; so does the split of a pipe.
void RefreshSupplySections();

// Windows that show an element by its number or name, by the window's name: run after
// elements have left the network or moved in its arrays (every removal and the split of a
// pipe), so that each shows its element again by name, or without it when it has gone. The
// argument names the links that went (trimmed), none for a split.
using NetworkRenumberedHook = std::function<void(const std::vector<std::string>& goneLinks)>;
std::map<std::string, NetworkRenumberedHook>& NetworkRenumberedHooks();
void RunNetworkRenumberedHooks(const std::vector<std::string>& goneLinks = {});

// What else keeps elements by name learns which left the network (trimmed names), at every
// removal before the arrays move: the comment lines the files keep after their lines. One
// hook, set by the files' open; unset, nothing is told.
using NetworkElementsGoneHook =
    std::function<void(const std::vector<std::string>& goneNodes, const std::vector<std::string>& goneLinks)>;
NetworkElementsGoneHook& NetworkElementsGone();

// The link and each of its end nodes that no other link uses; the status returns to "Ready".
void RemoveLinkAdherents(int32_t link);
// Every link at the node, each neighbour that is left without links (each examined once,
// however many parallel links joined it), then the node.
void RemoveNodeAdherents(int32_t node);

}  // namespace pelmo
