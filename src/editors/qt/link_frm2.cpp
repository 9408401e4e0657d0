#include "editors/qt/link_frm2.h"

#include <QComboBox>
#include <QLineEdit>

#include "model/app_objects.h"
#include "model/model_state.h"
#include "model/qt/window_utils.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qtext.h"
#include "platform/ui_port.h"
#include "shell/qt/mdi_main.h"
#include "shell/unit_labels.h"

namespace pelmo {

LinkFrm2::LinkFrm2(QWidget* parent) : LinkWindow(parent, true) {
    setObjectName("LinkFrm2");
    CenterFormOnMonitor(this);
    SetCaptions();
    // The drawn link is a pipe until OK says otherwise (the map may draw it meanwhile).
    LinkKinds(LinkCount) = kLinkPipe;
    ShowFields(NewLinkFields());
    LayOut(kLinkPipe);
    loading_ = false;
}

int32_t LinkFrm2::CaptionOfType(int32_t t) const {
    return t == kLinkPump ? 1212 : t == kLinkHydrant ? 1213 : t >= kLinkPRV && t <= kLinkTCV ? 1210 : 1214;
}

std::string LinkFrm2::PbvUnit() const {
    return UnitLabels.InRange(12) ? UnitLabels(12) : std::string();
}

void LinkFrm2::TypeBox_Click() {
    const int32_t t = GetLinkType();
    LayOut(t);
    if (t == kLinkPump || t == kLinkHydrant) {
        // The numbers of the type's library, the first chosen.
        PumpID->clear();
        for (const std::string& item : CurveItemsOf(t)) PumpID->addItem(ToQ(item));
        PumpID->setCurrentIndex(PumpID->count() > 0 ? 0 : -1);
    } else if (t >= kLinkPRV && t <= kLinkTCV) {
        for (QLineEdit* box : {VSet, Vpv})
            if (box->text().isEmpty()) box->setText("0");
    }
}

void LinkFrm2::OK_Click() {
    const LinkCommit commit = StoreNewLink(Fields());
    if (commit.refusal) return ShowRefusal(*commit.refusal);
    slotHeld_ = false;
    accept();
    AfterClosing();
}

void LinkFrm2::reject() {
    if (slotHeld_) DropNewLinkSlot();
    slotHeld_ = false;
    DialogCancelled = true;
    QDialog::reject();
    AfterClosing();
}

void ShowLinkFrm2() {
    DialogCancelled = true;
    if (LinkCount < 1) return;
    LinkFrm2 form(MainWindow());
    ExecModal(&form);
    // However the dialog went, a link not written leaves no slot behind.
    if (form.SlotHeld()) form.Cancel_Click();
}

}  // namespace pelmo
