/*
 * Turns the link slot the caller left at LinkCount into a stored link, or takes it away.
 * AddLinkStandIn copies what it needs from the slot, gives the slot back in either case and asks
 * for a name before the link is added anew. DialogCancelled stays true until the last step, so an
 * early return reads as a cancel.
 */
#include "mapedit/editor_stand_ins.h"

#include "files/section_io.h"
#include "map/map_state.h"
#include "mapedit/map_interaction.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "model/network_edit.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"

namespace pelmo {

bool ValidElementName(const std::string& name) {
    return !name.empty() && name.size() <= 15 && name.find_first_of(" ;,\t") == std::string::npos;
}

namespace {

// Asks for a name; "" when cancelled or refused (with its message).
std::string AskName(const std::string& prompt, const std::string& title, std::string value) {
    if (!Ui().InputBox(prompt, title, value)) return "";
    const std::string name = CleanString(value, false);
    if (!ValidElementName(name)) {
        MsgBox(prompt, vbExclamation, DisplayName());
        return "";
    }
    if (FindLinkIndex(name) != 0) {
        MsgBox(name, vbExclamation, DisplayName());
        return "";
    }
    return name;
}

void GiveSlotBack() {
    --LinkCount;
    ResizeLinkArrays(LinkCount);
}

}  // namespace

void AddLinkStandIn() {
    DialogCancelled = true;
    const int32_t slot = LinkCount;
    const std::string from = LinkNode1Names(slot), to = LinkNode2Names(slot);
    const float length = 2 * LinkMapLengths(slot);
    if (CleanString(from, false) == CleanString(to, false)) {
        MsgBox(Str(1187), vbExclamation, DisplayName());
        return GiveSlotBack();
    }
    // The slot goes before the name is asked, so a cancel has nothing left to undo; the ends and
    // length were copied while the arrays still held them.
    GiveSlotBack();
    const std::string name = AskName("Enter new link name:", "New Link", NewLinkName());
    if (name.empty()) return;
    AddedLinkIndex = AddLinkRecord(1, false, name, from, to, DefaultDiameter, length, DefaultRoughness,
                                   DefaultMinorLoss, 0, 3, 0, "");
    // Halving undoes the doubling above: 50 in the slot gives length 100 and 50 again here.
    LinkMapLengths(AddedLinkIndex) = length / 2;
    BuildLinkIndex();
    ProjectModified = true;
    FullRedrawNeeded = true;
    DialogCancelled = false;
}

}  // namespace pelmo
