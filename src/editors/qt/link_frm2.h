#pragma once
// The add-link dialog: completes the link just drawn on the map (the slot at LinkCount) with
// a free name, the type Pipe, the node distance as its length and the values of the last
// new link. OK puts it at the end of its type group (editors/link_edit.h); Cancel, Esc and
// the close box give the slot back.
#include "editors/qt/link_window.h"

namespace pelmo {

class LinkFrm2 : public LinkWindow {
public:
    explicit LinkFrm2(QWidget* parent);

    void TypeBox_Click() override;
    void OK_Click() override;
    bool SlotHeld() const { return slotHeld_; }

protected:
    int32_t CaptionOfType(int32_t t) const override;
    std::string PbvUnit() const override;
    void reject() override;

private:
    bool slotHeld_ = true;  // the prepared slot is still there for this dialog to give back
};

// Shows the add-link dialog modally over the main window for the slot at LinkCount.
// Afterwards DialogCancelled tells whether a link was written; the slot is gone either way.
void ShowLinkFrm2();

}  // namespace pelmo
