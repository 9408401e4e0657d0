// The picks the map makes for other windows: annotation and information picks, the element
// popups, the demand picks and the supply sections.
#include "mapedit/map_picks.h"

#include "calc/reliability_demand.h"
#include "calc/results_readers.h"
#include "map/map_logic.h"
#include "map/map_state.h"
#include "mapedit/map_interaction.h"
#include "mapedit/map_interaction_shared.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "model/object_model.h"
#include "model/sections.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/shell_state.h"

namespace pelmo {

MapPickHooks& MapPicks() {
    static MapPickHooks hooks;
    return hooks;
}

namespace {

void RenewMenus() {
    if (MapPicks().renewMenus) MapPicks().renewMenus();
}

void Popup(const char* button) {
    if (MapPicks().popup) MapPicks().popup(button);
}

// The annotation word of an element, the array grown to the element count first when the
// map has not sized it yet.
int32_t& InfoFlags(bool link, int32_t index) {
    VArray<int32_t>& words = link ? LinkInfoFlags : NodeInfoFlags;
    const int32_t count = link ? LinkCount : NodeCount;
    if (words.Empty()) words.ReDim(1, count);
    if (words.UBound() < count) words.ReDimPreserve(count);
    return words(index);
}

// Both annotation commands of the Info menu and of the popups: the dialog chooses the
// items and how the elements are chosen; mouse picking arms the map, the other ways label
// the popup's element or the selection set at once.
void AnnotationCommand(MapEditController& c, MapEditView& view, bool link) {
    FullRedrawNeeded = false;
    // Without the dialog nothing is chosen.
    DialogCancelled = true;
    RunMapHandler(link ? "MapOptions4" : "MapOptions3");
    SetStatusText(Str(1440), 0);
    if (DialogCancelled) return;
    const int32_t mode = link ? LinkInfoSelectMode : NodeInfoSelectMode;
    const int32_t mask = link ? LinkInfoMask : NodeInfoMask;
    if (mode == 1 && !InfoFromPopup) {
        SetStatusText(Str(link ? 1307 : 1271), 1);
        (link ? MapModes().LinkInfoPick : MapModes().NodeInfoPick) = 1;
        view.SetPointer(kPointerUpArrow);
        return;
    }
    // Nodes gain the items chosen; a pipe's items are replaced by them.
    auto label = [&](int32_t index) {
        if (!(link ? ValidLink(index) : ValidNode(index))) return;
        CheckRedrawNeeded(link, index);
        int32_t& flags = InfoFlags(link, index);
        flags = link ? mask : (flags | mask);
    };
    if (InfoFromPopup) {
        label(link ? CurrentLinkIndex : CurrentNodeIndex);
        InfoFromPopup = false;
    } else {
        const KeyedCollection<std::string>& set = link ? SelectedLinks : SelectedNodes;
        for (int32_t i = 1; i <= set.Count(); ++i)
            label(link ? FindLinkIndex(set.Item(i)) : FindNodeIndex(set.Item(i)));
        link ? c.ResetSelectedLinks() : c.ResetSelectedNodes();
    }
    SetStatusText(Str(1440), 0);
    RunMapHandler(link ? "CloseMapOptions4" : "CloseMapOptions3");
    if (!DialogCancelled) view.DrawMap();
}

// Toggles the node's cleaned name in the node set.
void ToggleNode(int32_t node) {
    ToggleInSet(SelectedNodes, SetKey(NodeNames(node)));
}

}  // namespace

std::string NodePopupTitle(int32_t node) {
    if (!ValidNode(node)) return std::string();
    return Str(node > JunctionCount ? 1901 : 1900) + " " + CleanString(NodeNames(node), false);
}

std::string LinkPopupTitle(int32_t link) {
    if (!ValidLink(link)) return std::string();
    std::string name = LinkNames(link);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return LinkKindNames(LinkKinds(link)) + " " + name;
}

bool SectionClosed(const std::string& label) {
    return !label.empty() && SelectedSections && SelectedSections->Exists(label);
}

bool MapEditController::RunPick(const std::string& name, float x, float y, bool flag) {
    if (name == "MapClickNodeInfo")
        MapClickNodeInfo(x, y);
    else if (name == "MapClickLinkInfo")
        MapClickLinkInfo(x, y);
    else if (name == "UpdateInfoSelection")
        UpdateInfoSelection(x, y);
    else if (name == "ShowNodeLinkPopupInput")
        ShowNodeLinkPopupInput(x, y);
    else if (name == "ShowNodeLinkPopupOutput")
        ShowNodeLinkPopupOutput(x, y);
    else if (name == "MapClickSumDemand")
        MapClickSumDemand(x, y);
    else if (name == "MapClickReliabilityDemand")
        MapClickReliabilityDemand(x, y);
    else if (name == "MapClickReliability")
        MapClickReliability(x, y);
    else if (name == "RLSelectSection")
        RLSelectSection(flag);
    else
        return false;
    return true;
}

// ---------------------------------------------------------------------------------------
// Annotation and information

void MapEditController::SelectNode() {
    AnnotationCommand(*this, view_, false);
}

void MapEditController::SelectLink() {
    AnnotationCommand(*this, view_, true);
}

void MapEditController::MapClickNodeInfo(float x, float y) {
    view_.SetPointer(kPointerUpArrow);
    HighlightNodeIndex = 0;
    const int32_t node = FindNearestNode(x, y, true);
    HighlightNodeIndex = node;
    if (!ValidNode(node)) return;
    CurrentNodeIndex = node;
    FullRedrawNeeded = false;
    CheckRedrawNeeded(false, node);
    InfoFlags(false, node) = NodeInfoMask;
    view_.DrawMap();
}

void MapEditController::MapClickLinkInfo(float x, float y) {
    view_.SetPointer(kPointerUpArrow);
    HighlightLinkIndex = 0;
    const int32_t link = FindNearestLink(x, y, 0, true);
    HighlightLinkIndex = link;
    if (!ValidLink(link)) return;
    CurrentLinkIndex = link;
    FullRedrawNeeded = false;
    CheckRedrawNeeded(true, link);
    InfoFlags(true, link) = LinkInfoMask;
    view_.DrawMap();
}

void MapEditController::UpdateInfoSelection(float x, float y) {
    if (RightClickFinish != 1) return;
    HighlightNodeIndex = 0;
    const int32_t node = FindNearestNode(x, y, true);
    HighlightNodeIndex = node;
    const int32_t link = FindNearestLinkMidpoint(x, y, true);
    HighlightLinkIndex = link;
    // A node strictly nearer than the link's middle; at equal distances the link.
    if (NearestNodeDistance < NearestLinkDistance) {
        if (!ValidNode(node)) return;
        CurrentNodeIndex = node;
        if (MapPicks().showInfo) MapPicks().showInfo(node, false);
    } else if (ValidLink(link)) {
        CurrentLinkIndex = link;
        if (MapPicks().showInfo) MapPicks().showInfo(link, true);
    }
}

// ---------------------------------------------------------------------------------------
// Popups

void MapEditController::ShowNodeLinkPopupInput(float x, float y) {
    // The press that opens a popup has just run RightButton (Map_MouseDown): whatever ran is
    // ended and both selection sets are empty.
    HighlightNodeIndex = 0;
    HighlightLinkIndex = 0;
    HighlightNodeIndex = FindNearestNode(x, y, false);
    HighlightLinkIndex = FindNearestLinkMidpoint(x, y, false);
    // A map without any element has nothing to offer.
    if (!ValidNode(HighlightNodeIndex) && !ValidLink(HighlightLinkIndex)) return;
    if (ValidNode(HighlightNodeIndex) && NearestNodeDistance <= NearestLinkDistance) {
        // Now nodes at one place are offered in the choice list.
        HighlightNodeIndex = FindNearestNode(x, y, true);
        if (!ValidNode(HighlightNodeIndex)) return;
        PopupNodeName = NodePopupTitle(HighlightNodeIndex);
        CurrentNodeIndex = HighlightNodeIndex;
        HiliteNode();
        Popup("NodePopup");
    } else {
        HighlightLinkIndex = FindNearestLinkMidpoint(x, y, true);
        if (!ValidLink(HighlightLinkIndex)) return;
        PopupLinkName = LinkPopupTitle(HighlightLinkIndex);
        CurrentLinkIndex = HighlightLinkIndex;
        Hilitelink();
        Popup("LinkPopup");
    }
}

void MapEditController::ShowNodeLinkPopupOutput(float x, float y) {
    // The press that opens a popup has just run RightButton (Map_MouseDown): whatever ran is
    // ended and both selection sets are empty.
    HighlightNodeIndex = 0;
    HighlightLinkIndex = 0;
    HighlightNodeIndex = FindNearestNode(x, y, false);
    HighlightLinkIndex = FindNearestLinkMidpoint(x, y, false);
    if (!ValidNode(HighlightNodeIndex)) return;
    if (NearestNodeDistance <= NearestLinkDistance || !ValidLink(HighlightLinkIndex)) {
        PopupNodeName = NodePopupTitle(HighlightNodeIndex);
        CurrentNodeIndex = HighlightNodeIndex;
        HiliteNode();
        Popup("NodePopupOut");
    } else {
        PopupLinkName = LinkPopupTitle(HighlightLinkIndex);
        CurrentLinkIndex = HighlightLinkIndex;
        Hilitelink();
        Popup("LinkPopupOut");
    }
}

// ---------------------------------------------------------------------------------------
// Demand picks

void MapEditController::CalcTotalDemand() {
    SetStatus(1286, 1);
    view_.SetPointer(kPointerUpArrow);
    SelectionDemandRowCount = 0;
}

void MapEditController::MapClickSumDemand(float x, float y) {
    HighlightNodeIndex = 0;
    const int32_t node = FindNearestNode(x, y, true);
    if (!ValidNode(node)) return;
    HighlightNodeIndex = CurrentNodeIndex = node;
    CurrentLinkIndex = 0;
    HiliteNode();
    ToggleNode(node);
}

void MapEditController::MapClickReliabilityDemand(float x, float y) {
    HighlightNodeIndex = 0;
    const int32_t node = FindNearestNode(x, y, true);
    if (!ValidNode(node)) return;
    HighlightNodeIndex = CurrentNodeIndex = node;
    CurrentLinkIndex = 0;
    ToggleNode(node);
    HiliteNode();
}

// ---------------------------------------------------------------------------------------
// Supply sections

void MapEditController::RLSelectSection(bool stopOnly) {
    const int32_t sections = Model ? Model->Sections().Count() : 0;
    if (!SectionSelected && sections >= 2 && !stopOnly) {
        SectionSelectMode = true;
        SectionSelected = true;
        if (SelectedSections && SelectedSections->Count() > 0) {
            SelectedSectionName = SelectedSections->Item(1)->Label();
            FullRedrawNeeded = true;
            view_.DrawMap();
        }
        view_.SetPointer(kPointerUpArrow);
        SetStatus(973, 0);
    } else if (SectionSelected) {
        SectionSelectMode = false;
        SectionSelected = false;
        SelectedSectionName.clear();
        FullRedrawNeeded = true;
        view_.DrawMap();
        view_.SetPointer(kPointerDefault);
        SetStatus(1440, 0);
    }
    RenewMenus();
}

void MapEditController::RLCloseSection() {
    const std::string name = SelectedSectionName;
    // Nothing is selected (no pipe clicked yet, or its node in no section): only a redraw.
    if (SectionSelected && !name.empty() && Model && Model->Sections().Exists(name)) {
        if (!SelectedSections) SelectedSections = std::make_shared<ColSection>();
        const std::shared_ptr<CSection> section = Model->Sections().Item(name);
        // Whether the section is closed decides, so that a section is never closed twice.
        const bool reopen = SectionClosed(name);
        if (!reopen)
            SelectedSections->AddClass(section);
        else
            SelectedSections->Remove(name);
        for (const auto& connection : section->Connections()) {
            // A closable pipe removed since the sections were made has no status to set.
            const int32_t link = FindLinkIndex(connection->Label());
            if (!ValidLink(link) || !LinkStatus.InRange(link)) continue;
            if (!reopen) {
                LinkStatus(link) = kStatusClosed;
                continue;
            }
            // A connection of another closed section stays closed.
            bool shared = false;
            for (const auto& other : *SelectedSections)
                if (other && other->Connections().Exists(connection->Label())) shared = true;
            if (!shared) LinkStatus(link) = kStatusOpen;
        }
        ProjectModified = true;
    }
    // The click has turned the check mark over: it shows the section's state again.
    RenewMenus();
    FullRedrawNeeded = true;
    view_.DrawMap();
}

void MapEditController::MapClickReliability(float x, float y) {
    HighlightNodeIndex = 0;
    HighlightLinkIndex = 0;
    const int32_t link = FindNearestLink(x, y, 0, true);
    HighlightLinkIndex = link;
    if (!ValidLink(link)) return;
    const int32_t start = LinkNode1(link);
    HighlightNodeIndex = start;
    if (SectionSelectMode) {
        CurrentNodeIndex = start;
        CurrentLinkIndex = 0;
        SelectedSectionName = Model && ValidNode(start)
                                  ? Model->Sections().GetSectionName(CleanString(NodeNames(start), false))
                                  : std::string();
        SectionSelected = true;
        FullRedrawNeeded = true;
        view_.DrawMap();
        HighlightNodeIndex = 0;
        HiliteNode();
    } else if (ReliabilityPipePick) {
        CurrentNodeIndex = 0;
        CurrentLinkIndex = link;
        Hilitelink();
        RunMapHandler("frmReliability");
    }
}

}  // namespace pelmo
