#pragma once
// Until the add-link dialog exists, adding a link on the map asks only for a name through
// the input box and stores the link with the input defaults. It keeps the dialog's
// contract: DialogCancelled, AddedLinkIndex, the link slot at LinkCount given back on
// refusal, the name index rebuilt, ProjectModified.
#include <string>

namespace pelmo {

// The name rules of the editors: 1 to 15 characters, no blank, ";" or ",".
bool ValidElementName(const std::string& name);
// Commits the link slot at LinkCount as a pipe between its end nodes.
void AddLinkStandIn();

}  // namespace pelmo
