#pragma once
// The link editor: one existing link (pipe, check valve, closable pipe, pump, hydrant or
// valve) laid out by its type; choosing another type shows that type's fields with the
// link's values or the defaults, or what was typed while that type was shown before. OK writes it through
// editors/link_edit.h, in place or at the end of its new type group; Cancel, Esc and the close box change
// nothing.
#include <map>

#include "editors/qt/link_window.h"

namespace pelmo {

class LinkForm : public LinkWindow {
public:
    // The link CurrentLinkIndex.
    explicit LinkForm(QWidget* parent);

    int32_t EditedLinkIndex = 0;

    void TypeBox_Click() override;
    void OK_Click() override;
    // The link's curve among the numbers of the list.
    void SelectCurveNumber();

protected:
    int32_t CaptionOfType(int32_t t) const override;
    std::string PbvUnit() const override;
    void reject() override;

private:
    int32_t shownType_ = 0;                       // the type the fields show
    std::map<int32_t, LinkFields> typedForType_;  // the fields as they stood when a type was left
};

// Shows the link editor modally over the main window for CurrentLinkIndex (nothing for a
// number that is no link). Afterwards DialogCancelled tells whether the link was written.
void ShowLinkForm();
// The link popup's Edit: the highlighted link in the editor, the map redrawn after OK.
void mnuPopEL_Click();

}  // namespace pelmo
