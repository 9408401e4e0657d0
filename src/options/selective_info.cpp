/*
 * Decides what the annotation dialogs show at the start and what their OK does, without touching a
 * widget. The values chosen for an element are bits of one word in NodeInfoFlags or LinkInfoFlags.
 * The dialog state functions turn the current element's word into ticks, and the mask functions
 * turn ticks back into a word. InfoOk then writes that word to the popup's element, or leaves it
 * in the mask with a selection mode for elements picked later.
 */
#include "options/selective_info.h"

#include "map/map_state.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/add_ins.h"
#include "shell/shell_state.h"

namespace pelmo {

// The columns are box number, caption, bit, whether the box stands on the right, and row from 1.
// Box 6 has no bit of its own here; the quality bit comes from QualityInfoBit.
const std::vector<InfoBox>& NodeInfoBoxes() {
    static const std::vector<InfoBox> boxes{
        {0, 310, 0x0001, false, 1}, {2, 306, 0x0010, false, 2}, {3, 307, 0x0008, false, 3},
        {4, 315, 0x0020, false, 4}, {5, 304, 0x0004, false, 5}, {6, 334, 0, true, 1},
        {7, 317, 0x0040, true, 2},  {8, 302, 0x0400, true, 3},  {9, 300, 0x0800, true, 4},
        {10, 808, 0x4000, true, 5},
    };
    return boxes;
}

// Box numbers do not follow the order on screen: box 8 heads the left column. Ticks are looked up
// by number, so a box can move without changing its number or bit.
const std::vector<InfoBox>& LinkInfoBoxes() {
    static const std::vector<InfoBox> boxes{
        {8, 313, 0x0200, false, 1}, {0, 259, 0x0004, false, 2}, {1, 322, 0x0001, false, 3},
        {2, 321, 0x0040, false, 4}, {3, 228, 0x0020, false, 5}, {4, 224, 0x0010, true, 1},
        {5, 323, 0x0008, true, 2},  {6, 308, 0x0002, true, 3},  {7, 319, 0x0100, true, 4},
        {9, 860, 0x0800, true, 5},
    };
    return boxes;
}

int32_t QualityInfoBit(int32_t qualflag) {
    switch (qualflag) {
        case 1:
            return 0x0100;
        case 2:
            return 0x0200;
        case 3:
            return 0x0080;
        default:
            return 0;
    }
}

namespace {

int32_t FlagWord(const VArray<int32_t>& flags, int32_t index) {
    return flags.InRange(index) ? flags(index) : 0;
}

void SetFlagWord(VArray<int32_t>& flags, int32_t index, int32_t count, int32_t word) {
    // Elements count from 1, so index 0 is dropped. The array is sized on the first write and
    // grown when it has become too short: with 12 words and a count of 15, ReDimPreserve makes
    // room for 13 to 15 and keeps the first 12.
    if (index < 1 || index > count) return;
    if (flags.Empty()) flags.ReDim(1, count);
    if (flags.UBound() < count) flags.ReDimPreserve(count);
    flags(index) = word;
}

InfoDialogState StartState(const std::vector<InfoBox>& boxes, bool selectionEmpty) {
    InfoDialogState state;
    for (const InfoBox& b : boxes) state.boxes[b.index].captionId = b.captionId;
    // With elements selected the list is the way, and there is nothing to choose.
    if (!selectionEmpty) {
        state.listChosen = true;
        state.selectionFrameVisible = false;
    }
    return state;
}

bool Ticked(const std::map<int32_t, bool>& ticked, int32_t box) {
    auto it = ticked.find(box);
    return it != ticked.end() && it->second;
}

}  // namespace

InfoDialogState NodeInfoDialogState() {
    InfoDialogState state = StartState(NodeInfoBoxes(), SelectedNodes.Empty());
    auto& boxes = state.boxes;
    const clsPelmo& app = AppObject();
    if (app.Status == 1) {
        for (int32_t b : {2, 3, 6, 7, 8, 9, 10}) boxes[b].enabled = false;
    } else {
        // A threshold below 0.0001 is treated as zero and switches off boxes 8, 9 and 10.
        if (DefaultPressureThreshold < 0.0001f)
            for (int32_t b : {8, 9, 10}) boxes[b].enabled = false;
        const int32_t qualflag = AppObject().Settings().Qualflag;
        boxes[kNodeQualityBox].enabled = qualflag != 0;
        switch (qualflag) {
            case 0:
                boxes[kNodeQualityBox].captionId = 1383;
                break;
            case 1:
                boxes[kNodeQualityBox].captionId = 1384;
                break;
            case 2:
                boxes[kNodeQualityBox].captionId = 1385;
                break;
            case 3:
                boxes[kNodeQualityBox].captionId = 1386;
                break;
            default:
                break;
        }
    }
    boxes[kNodeSupplyBox].visible = ReliabilityAddInEnabled();
    // Set after the status rules, so it replaces whatever they gave this box.
    boxes[kNodeSupplyBox].enabled = ReliabilityCalculated;
    if (CurrentNodeIndex > 0) {
        const int32_t word = FlagWord(NodeInfoFlags, CurrentNodeIndex);
        for (const InfoBox& b : NodeInfoBoxes()) {
            // The quality box is tested against kAnyQualityBits, not the bit of the present
            // Qualflag, so a quality value chosen under another setting still shows as ticked. OK
            // then stores the bit of the present one.
            const int32_t bits = b.index == kNodeQualityBox ? kAnyQualityBits : b.bit;
            boxes[b.index].ticked = (word & bits) != 0;
        }
    }
    if (InfoFromPopup) state.selectionFrameVisible = false;
    SetStatusText(Str(1270), 1);
    return state;
}

InfoDialogState LinkInfoDialogState() {
    InfoDialogState state = StartState(LinkInfoBoxes(), SelectedLinks.Empty());
    auto& boxes = state.boxes;
    const bool projectOnly = AppObject().Status == 1;
    for (int32_t b : {0, 1, 2, 6}) boxes[b].enabled = !projectOnly;
    // The ticks must be in place before the reverse flow rule below, which reads one of them.
    if (CurrentLinkIndex > 0) {
        const int32_t word = FlagWord(LinkInfoFlags, CurrentLinkIndex);
        for (const InfoBox& b : LinkInfoBoxes()) boxes[b.index].ticked = (word & b.bit) != 0;
    }
    // Reverse flow can be cleared for the current pipe, not newly set.
    boxes[kLinkReverseFlowBox].enabled = boxes[kLinkReverseFlowBox].ticked && SelectedLinks.Empty();
    if (InfoFromPopup) state.selectionFrameVisible = false;
    SetStatusText(Str(1306), 1);
    return state;
}

// With Qualflag 2, ticks on boxes 0 and 3 and on the quality box give 0x0001 | 0x0008 | 0x0200 =
// 0x0209. With a Qualflag outside 1 to 3 the quality box adds nothing.
int32_t NodeInfoMaskOf(const std::map<int32_t, bool>& ticked) {
    int32_t mask = 0;
    for (const InfoBox& b : NodeInfoBoxes()) {
        if (!Ticked(ticked, b.index)) continue;
        mask |= b.index == kNodeQualityBox ? QualityInfoBit(AppObject().Settings().Qualflag) : b.bit;
    }
    return mask;
}

int32_t LinkInfoMaskOf(const std::map<int32_t, bool>& ticked) {
    int32_t mask = 0;
    for (const InfoBox& b : LinkInfoBoxes())
        if (Ticked(ticked, b.index)) mask |= b.bit;
    return mask;
}

namespace {

// What the OK of the node and the pipe information dialog differ in.
struct InfoTarget {
    // References, so that InfoOk writes straight to the node or the link globals. NodeInfoOk and
    // LinkInfoOk fill the members by position, so a change of order here must be made there too.
    int32_t& mask;
    VArray<int32_t>& flags;
    int32_t current, count;
    int32_t& selectMode;
    bool selectedAlready;
    int32_t listStatus;  // while the list is awaited
};

// The mask goes on the popup's element at once, or waits for the elements chosen by mouse or
// list; true when the list is to be shown.
bool InfoOk(const InfoTarget& t, int32_t mask, bool mouseChosen) {
    DialogCancelled = false;
    t.mask = mask;
    if (InfoFromPopup) {
        // The popup's element is known already, so selectMode stays as it was; an index outside 1
        // to count writes nothing.
        SetFlagWord(t.flags, t.current, t.count, t.mask);
        return false;
    }
    // Mode 1 is the mouse and 2 the list. The list is asked for when it was chosen and nothing is
    // selected yet.
    t.selectMode = mouseChosen ? 1 : 2;
    if (mouseChosen || t.selectedAlready) return false;
    SetStatusText(Str(t.listStatus), 1);
    return true;
}

}  // namespace

bool NodeInfoOk(const std::map<int32_t, bool>& ticked, bool mouseChosen) {
    return InfoOk({NodeInfoMask, NodeInfoFlags, CurrentNodeIndex, NodeCount, NodeInfoSelectMode,
                   !SelectedNodes.Empty(), 1387},
                  NodeInfoMaskOf(ticked), mouseChosen);
}

bool LinkInfoOk(const std::map<int32_t, bool>& ticked, bool mouseChosen) {
    return InfoOk({LinkInfoMask, LinkInfoFlags, CurrentLinkIndex, LinkCount, LinkInfoSelectMode,
                   !SelectedLinks.Empty(), 1395},
                  LinkInfoMaskOf(ticked), mouseChosen);
}

}  // namespace pelmo
