// The map window's display choices: the quantities that colour the map, the labels of nodes
// and links, and the side panel's switches of symbols and lines.
#include <QCheckBox>
#include <vector>

#include "map/map_logic.h"
#include "map/map_state.h"
#include "map/qt/map_dialogs.h"
#include "map/qt/map_form.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "platform/qt/modal_script.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/main_logic.h"

namespace pelmo {

// The accepted choices take effect in a fixed order: the step values are read again, the class
// limits are taken from the scale limits, the legends are shown or hidden, and limits still empty
// are filled last, since the loop over the limits would overwrite anything filled earlier.
void MapForm::ParamColor() {
    SetStatusText(Str(1272), 1);
    {
        ParamForm form(this);
        // Set before the dialog runs, so that closing it in a way that does not clear the flag
        // counts as a cancel.
        DialogCancelled = true;
        ExecModal(&form);
    }
    SetStatusText(Str(1440), 0);
    if (!DialogCancelled) {
        if (AppObject().Status != 1) {
            // With node parameter 15 the node array is left as it is; the link array is sized to
            // the current link count in either case.
            if (NodeMapParameter != 15) NodeMapValues.ReDim(1, NodeCount);
            LinkMapValues.ReDim(1, LinkCount);
            ReadStepValues(CurrentStep);
        }
        FillLinkParamValues();
        for (int32_t k = 1; k <= 9; ++k) {
            NodeClassLimits(k, NodeMapParameter) = NodeScaleLimits(k, NodeMapParameter);
            LinkClassLimits(k, LinkMapParameter) = LinkScaleLimits(k, LinkMapParameter);
        }
        // Choices 13 and 21 upwards go without the link legend: 20 still shows it, 21 hides it.
        if (LinkParamChoice == 13 || LinkParamChoice > 20) {
            SetLegendChecked(1, false);
            LegendBoxes[1]->hide();
        } else {
            SetLegendChecked(1, true);
            LegendLink();
        }
        if (NodeParamChoice == 8) {
            LegendBoxes[0]->hide();
            SetLegendChecked(0, false);
        } else {
            SetLegendChecked(0, true);
            LegendNode();
        }
        UseAutoLimitsWhereEmpty();
    }
    // Stands outside the accepted branch, so a cancelled dialog is followed by a full redraw too.
    if (AppObject().Status != 0 && (NodeMapParameter != 0 || LinkMapParameter != 0)) {
        FullRedrawNeeded = true;
        DrawMap();
    }
}

// One list of boxes serves both ways: it sets the check boxes from the option flags before the
// dialog, and afterwards finds which boxes differ from their flags.
void MapForm::AnnotationNodeLink() {
    const int32_t qual = AppObject().Settings().Qualflag;
    const std::vector<AnnotationBox> boxes = AnnotationBoxes(qual);
    MapOptions2 form(this);
    auto boxOf = [&form](const AnnotationBox& b) -> QCheckBox* {
        return b.link ? form.Check2[std::size_t(b.box)] : form.Check1[std::size_t(b.box)];
    };
    for (const AnnotationBox& b : boxes) {
        // Signals are held back while the box is loaded, so that setting it does not run handlers
        // meant for a user's click.
        QSignalBlocker block(boxOf(b));
        boxOf(b)->setChecked(MapOptionFlags(b.entry) == 1);
    }
    SetStatusText(Str(1267), 1);
    DialogCancelled = true;
    ExecModal(&form);
    SetStatusText(Str(1440), 0);
    Map->setCursor(Qt::WaitCursor);
    if (!DialogCancelled) {
        // One request for the whole dialog: a removed label anywhere needs the full pass.
        FullRedrawNeeded = false;
        for (const AnnotationBox& b : boxes) {
            const int32_t value = boxOf(b)->isChecked() ? 1 : 0;
            if (value == MapOptionFlags(b.entry)) continue;
            // Link entry 36 depends on the scan for flow reversals. If the scan is still not done
            // after asking for it, the entry keeps its old value and the loop goes on.
            if (b.link && b.entry == 36) {
                if (!FlowReversalsScanned && MapServices().findReverseFlows) MapServices().findReverseFlows();
                if (!FlowReversalsScanned) continue;
            }
            if (b.link)
                SetAllLinksInfoFlag(b.bit, b.entry);
            else
                SetAllNodesInfoFlag(b.bit, b.entry);
        }
        LegendBoxes[0]->update();
        LegendBoxes[1]->update();
        DrawMap();
    }
    ShowArmedPointer();
}

void MapForm::Splitter1_OptionChanged(int index) {
    const bool on = Splitter1->IsChecked(index);
    // A size switched off is 0 and the panel keeps it to give back when switched on again.
    auto size = [&](int32_t& value) {
        if (on) {
            value = RoundHalfEven(Splitter1->Value(index));
        } else {
            // The panel must be given the size before it is zeroed: a size of 6 switched off
            // leaves 6 in the panel and 0 in the variable.
            Splitter1->SetValue(index, float(value));
            value = 0;
        }
    };
    switch (index) {
        case 0:
            size(NodeSymbolSize);
            break;
        case 1:
            ShowDemandNodes = on;
            break;
        case 2:
            size(LinkLineWidth);
            break;
        case 3:
            MapOptionFlags(34) = on ? 1 : 0;
            break;
        case 4:
            size(LinkSymbolSize);
            break;
        default:
            return;
    }
    OptionsChanged();
}

}  // namespace pelmo
