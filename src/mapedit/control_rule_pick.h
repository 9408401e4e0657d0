#pragma once
// Picking an element on the map for the control-rule editor's builder. The editor sets one
// of the two flags and hides itself; the map's next left click stores the nearest node in
// CurrentNodeIndex (or link in CurrentLinkIndex), marks it and calls
// ControlRulePickDelivered, which shows the editor again with the element's name filled in.
#include <functional>

namespace pelmo {

extern bool ControlRuleNodePick, ControlRuleLinkPick;
// The builder's "..." button the pick is for (0 the controlled element, 1 the condition's);
// -1 when none.
extern int ControlRulePickTarget;
// Set by the editor's window; empty while no editor waits for a pick.
extern std::function<void()> ControlRulePickDelivered;

}  // namespace pelmo
