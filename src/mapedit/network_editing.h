#pragma once
// Editing the network on the map without windows: the questions of the remove commands, the
// split of a pipe with its name checks, and the registration of the click handlers of
// moving and removing, the pipe toolkit and the polygon (the controller's members of
// network_editing.cpp, pipe_toolkit.cpp and polygon_select.cpp) with the map's hooks.
#include <cstdint>
#include <functional>
#include <string>

#include "mapedit/map_interaction.h"

namespace pelmo {

// "Remove Node N12 ?" (a reservoir: "Remove Reservoir ..."), "Remove Pipe P7?".
std::string RemoveNodeQuestion(int32_t node);
std::string RemoveLinkQuestion(int32_t link);

// Why a name typed for the split's new node (node true) or link cannot be used: a name the
// section files could not keep, or one already in use; "" when it can.
std::string SplitNameRefusal(const std::string& name, bool node);
// Why the link cannot be split ("" when it can): only a pipe between two nodes can.
std::string SplitLinkRefusal(int32_t link);

// Splits pipe `link` at the middle of its end nodes: a new junction `nodeName` there (ground
// level the mean of the ends'), the pipe ending at it with half its length, and a new pipe
// `linkName` of the other half, with its diameter and roughness, on to the old end. The name
// indexes are rebuilt. Returns the new link's number; the new node is found by its name.
int32_t SplitPipeAt(int32_t link, const std::string& nodeName, const std::string& linkName);

// Registers the handlers ("MapClickRemoveNode", "MapClickToolkitPipe", "FinishPolygon" ...)
// with MapEditHooksOf(); each runs on the controller that `current` gives, nothing when none.
void RegisterNetworkEditHandlers(std::function<MapEditController*()> current);

}  // namespace pelmo
