#pragma once
// Picking the element of a table window on the map. The window's "Select" command sets
// TablePickMode (3 a node, 4 a link; shell/shell_state.h) and TablePickWindow and hides
// itself; the map's next left click stores the nearest node in CurrentNodeIndex (or link in
// CurrentLinkIndex, left as it was when none is found) and calls TablePickDelivered, which
// selects that element in the window's element list (rebuilding its table), ends the pick
// and shows the window again.
#include <cstdint>
#include <functional>

namespace pelmo {

// The slot (in TableForms) of the table window that waits for the pick.
extern int32_t TablePickWindow;
// Set by the table windows; empty while none are installed.
extern std::function<void()> TablePickDelivered;

}  // namespace pelmo
