#pragma once
// The selective node and pipe information dialogs without their windows: which annotation
// boxes they offer, how they fill them when they open (enabled, shown, ticked, captioned)
// and what OK makes of the ticked boxes: the bit set, the selection mode and, for an
// element of a popup menu, its flag word.
#include <cstdint>
#include <map>
#include <vector>

namespace pelmo {

struct InfoBox {
    int32_t index;      // the box's number in the dialog
    int32_t captionId;  // its caption
    int32_t bit;        // the annotation bit it stands for (0: by the quality analysis)
    bool right;         // in the right column
    int32_t row;        // 1 .. 5 from the top
};
// Node boxes 0, 2 .. 10 (there is no box 1); box 6 is the water-quality box.
const std::vector<InfoBox>& NodeInfoBoxes();
// Pipe boxes 0 .. 9.
const std::vector<InfoBox>& LinkInfoBoxes();
inline constexpr int32_t kNodeQualityBox = 6;
inline constexpr int32_t kNodeSupplyBox = 10;
inline constexpr int32_t kLinkReverseFlowBox = 9;
// The bit of the water-quality box by the kind of analysis (1 concentration 0x0100, 2 water
// age 0x0200, 3 trace 0x0080); 0 for none.
int32_t QualityInfoBit(int32_t qualflag);
inline constexpr int32_t kAnyQualityBits = 0x0080 | 0x0100 | 0x0200;

struct InfoBoxState {
    int32_t captionId = 0;
    bool enabled = true;
    bool visible = true;
    bool ticked = false;
};
struct InfoDialogState {
    std::map<int32_t, InfoBoxState> boxes;  // by box number
    bool listChosen = false;                // "List" selected instead of "Mouse"
    bool selectionFrameVisible = true;
};
// How the dialogs open, from the shared state: the selection sets, the loaded kind, the
// pressure threshold, the quality analysis, the supply-reliability add-in and results, the
// current element's flag word and whether they were opened from a popup menu.
InfoDialogState NodeInfoDialogState();
InfoDialogState LinkInfoDialogState();

// The bit set of the ticked boxes (the water-quality box by the analysis).
int32_t NodeInfoMaskOf(const std::map<int32_t, bool>& ticked);
int32_t LinkInfoMaskOf(const std::map<int32_t, bool>& ticked);

// OK (after the dialog has hidden itself): DialogCancelled False, the bit set, for a popup
// element its flag word replaced by it, else the selection mode. True when the element
// list is to be shown next ("List" chosen while nothing is selected); the status text has
// been set for it.
bool NodeInfoOk(const std::map<int32_t, bool>& ticked, bool mouseChosen);
bool LinkInfoOk(const std::map<int32_t, bool>& ticked, bool mouseChosen);

}  // namespace pelmo
