/*
 * Edits one link of the network in a modal dialog. The constructor fills the fields from the link;
 * a change of type stores the fields under the type being left and lays out the new one; OK hands
 * the fields to StoreModifiedLink, which may ask questions or refuse. ShowLinkForm takes its link
 * from CurrentLinkIndex, which the map popup sets from HighlightLinkIndex, and DialogCancelled
 * carries the outcome back.
 */
#include "editors/qt/link_form.h"

#include <QComboBox>
#include <QLineEdit>

#include "editors/control_rules_check.h"
#include "map/map_state.h"
#include "mapedit/map_interaction.h"
#include "mapedit/qt/map_edit_qt.h"
#include "model/app_objects.h"
#include "model/control_rules.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/qt/window_utils.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qtext.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/qt/mdi_main.h"
#include "shell/shell_state.h"
#include "shell/unit_labels.h"

namespace pelmo {

LinkForm::LinkForm(QWidget* parent) : LinkWindow(parent, false) {
    setObjectName("LinkForm");
    CenterFormOnMonitor(this);
    SetCaptions();
    // Kept in the form, so that the later steps stay with this link even if CurrentLinkIndex
    // changes.
    EditedLinkIndex = CurrentLinkIndex;
    const LinkFields f = LinkFieldsOf(EditedLinkIndex);
    ShowFields(f);
    const int32_t kind = LinkKinds(EditedLinkIndex);
    // LayOut offers the chkValve box only for kLinkPipe, so a closable pipe is laid out as a pipe.
    // The call stands here and not in LinkWindow's constructor because it uses CaptionOfType and
    // PbvUnit, whose overrides here cannot run while the base is being built.
    LayOut(kind == kLinkClosablePipe ? kLinkPipe : kind);
    shownType_ = GetLinkType();
    loading_ = false;
}

int32_t LinkForm::CaptionOfType(int32_t t) const {
    return t == kLinkPump ? 238 : t == kLinkHydrant ? 239 : t >= kLinkPRV && t <= kLinkTCV ? 1202 : 227;
}

std::string LinkForm::PbvUnit() const {
    const int32_t h = AppObject().Settings().HUnits;
    return PressureUnitLabels.InRange(h) ? PressureUnitLabels(h) : std::string();
}

void LinkForm::TypeBox_Click() {
    const int32_t t = GetLinkType();
    // TypeBox already holds the new type, so the stored copy has the old type's values under the
    // new type's name; that is why f.type is put back below when a copy is used.
    typedForType_[shownType_] = Fields();
    shownType_ = t;
    LayOut(t);
    LinkFields f = Fields();
    ApplyLinkType(EditedLinkIndex, t, f);
    // A type chosen again shows what was typed while it was shown.
    if (const auto typed = typedForType_.find(t); typed != typedForType_.end()) {
        const std::string type = f.type;
        f = typed->second;
        f.type = type;
    }
    if (t == kLinkPump || t == kLinkHydrant) {
        FillCurveNumberList();
        SelectCurveNumber();
    } else if (t >= kLinkPRV && t <= kLinkTCV) {
        Name1->setText(ToQ(f.node1));
        Name2->setText(ToQ(f.node2));
        Diam->setText(ToQ(f.diameter));
        VSet->setText(ToQ(f.setting));
        Vpv->setText(ToQ(f.valveLoss));
    } else {
        Diam->setText(ToQ(f.diameter));
        Lgth->setText(ToQ(f.length));
        Rc->setText(ToQ(f.roughness));
        PVc->setText(ToQ(f.pipeLoss));
    }
}

void LinkForm::SelectCurveNumber() {
    std::vector<std::string> items;
    for (int i = 0; i < PumpID->count(); ++i) items.push_back(FromQ(PumpID->itemText(i)));
    const std::string item = CurveItemOf(EditedLinkIndex, items);
    if (item.empty()) return;
    PumpID->setCurrentIndex(PumpID->findText(ToQ(item)));
}

void LinkForm::OK_Click() {
    // The questions come before any change: the link still has its old name then.
    const std::string oldName = CleanString(LinkNames(EditedLinkIndex), false);
    const std::vector<std::string> danglingBefore = RulesNamingMissingElements();
    // The lambda puts a question to the user and returns true only for Yes; the text of question
    // 1199 is built from the control rules that use the old name.
    const LinkCommit commit = StoreModifiedLink(EditedLinkIndex, Fields(), [&oldName](int32_t question) {
        const std::string text =
            question == 1199 ? ControlFileQuestion(RulesUsingInControls(oldName, 1)) : Str(question);
        return MsgBox(text, vbYesNo + vbQuestion, AppObject().Name) == vbYes;
    });
    // After a refusal the dialog stays open with what was typed.
    if (commit.refusal) return ShowRefusal(*commit.refusal);
    accept();
    AfterClosing();
    // Rules kept under the old name by a No name a link that is gone.
    TellRulesNamingMissingElements(danglingBefore);
}

void LinkForm::reject() {
    DialogCancelled = true;
    QDialog::reject();
    AfterClosing();
}

void ShowLinkForm() {
    // Set before the range check, so that a call without a valid link counts as cancelled too.
    DialogCancelled = true;
    if (CurrentLinkIndex < 1 || CurrentLinkIndex > LinkCount) return;
    LinkForm form(MainWindow());
    ExecModal(&form);
}

void mnuPopEL_Click() {
    // A link of a project of one's own, raised on the map: in results or with no link, nothing.
    if (AppObject().Status != 1 || HighlightLinkIndex < 1 || HighlightLinkIndex > LinkCount) return;
    CurrentLinkIndex = HighlightLinkIndex;
    ShowLinkForm();
    if (!DialogCancelled) {
        FullRedrawNeeded = true;
        if (Shell().drawMap) Shell().drawMap();
    }
    HighlightLinkIndex = 0;
    if (MapEditController* edit = TheMapEdit()) edit->Hilitelink();
}

}  // namespace pelmo
