#pragma once
// Keeping the control rules in step when an element leaves the network.
#include <cstdint>

namespace pelmo {

// Element kinds of RemoveCtrlRow.
enum : int16_t { kCtrlLink = 1, kCtrlNode = 2 };

// Removes from ControlRules() every rule that names the element: for a link (kind 1) a rule
// holding "LINK " + the link's name + a blank, for a node (any other kind) "NODE " or
// "TANK " + the node's name + a blank, compared without regard to case. With ask, the user
// is asked first ("Do you want to modify the control file?", Yes/No) and No keeps the
// rules. Does nothing when no controls file is loaded or no rule names the element. Does
// not set ProjectModified: the caller does.
void RemoveCtrlRow(int32_t element, int16_t kind, bool ask);

}  // namespace pelmo
