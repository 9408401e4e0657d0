#pragma once
// What the map's picks (MapEditController::SelectNode ... MapClickReliability, in
// map_picks.cpp) need of windows: the information window, the popup menus and the check
// marks of the reliability menu. The windows fill these at start-up; an empty hook does
// nothing. The dialogs and windows other parts own
// are reached through MapEditHooksOf().handlers by their names: "MapOptions3",
// "MapOptions4" (shown modally; they set NodeInfoMask/LinkInfoMask, the selection modes and
// DialogCancelled), "CloseMapOptions3", "CloseMapOptions4", "DemandForm", "DemandLZform",
// "frmReliability".
#include <cstdint>
#include <functional>
#include <string>

namespace pelmo {

struct MapPickHooks {
    // The information window shows node or link `index` (SetParam) and is shown.
    std::function<void(int32_t index, bool isLink)> showInfo;
    // The main window's popup menus by their hidden buttons' names: "NodePopup",
    // "LinkPopup", "NodePopupOut", "LinkPopupOut" (titled PopupNodeName / PopupLinkName).
    std::function<void(const std::string& button)> popup;
    // The menus follow the sections' state at once (Set Section's and Close Section's check
    // marks are the reliability menu's rule).
    std::function<void()> renewMenus;
};
MapPickHooks& MapPicks();

// The title of a node's popup: "Node" or "Reservoir", a blank and the cleaned name.
std::string NodePopupTitle(int32_t node);
// The title of a link's popup: its kind's name, a blank and the name without trailing blanks.
std::string LinkPopupTitle(int32_t link);

// True when the section is among the closed sections (SelectedSections).
bool SectionClosed(const std::string& label);

}  // namespace pelmo
