#pragma once
// Until the node editor and the add-link dialog exist, adding on the map asks only for a
// name through the input box and stores the element with the input defaults. Each keeps
// the editor's contract: DialogCancelled, CurrentNodeIndex / AddedLinkIndex, the link slot
// at LinkCount given back on refusal, the name indexes rebuilt, ProjectModified.
#include <string>

namespace pelmo {

// The name rules of the editors: 1 to 15 characters, no blank, ";" or ",".
bool ValidElementName(const std::string& name);
// Adds a junction at (NewNodeX, NewNodeY).
void AddNodeStandIn();
// Commits the link slot at LinkCount as a pipe between its end nodes.
void AddLinkStandIn();

}  // namespace pelmo
