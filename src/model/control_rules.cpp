#include "model/control_rules.h"

#include <string>
#include <vector>

#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"

namespace pelmo {

void RemoveCtrlRow(int32_t element, int16_t kind, bool ask) {
    if (!ControlsLoaded) return;
    std::vector<std::string> needles;
    if (kind == kCtrlLink) {
        needles.push_back("LINK " + UCase(TrimBlanks(LinkNames(element))) + " ");
    } else {
        std::string name = UCase(CleanString(NodeNames(element), false));
        needles.push_back("TANK " + name + " ");
        needles.push_back("NODE " + name + " ");
    }
    // The rule texts are blank-padded to their width; the added blank also lets a name that
    // ends a rule of the full width match.
    auto names = [&needles](const ControlRecord& rule) {
        std::string text = UCase(rule.RuleText.str()) + " ";
        for (const std::string& n : needles)
            if (text.find(n) != std::string::npos) return true;
        return false;
    };
    int32_t upper = ControlRules.UBound();
    bool any = false;
    for (int32_t i = 1; i <= upper && !any; ++i) any = names(ControlRules(i));
    if (!any) return;
    if (ask && MsgBox(Str(1199), vbYesNo + vbQuestion, AppObject().Name) != vbYes) return;
    std::vector<ControlRecord> kept;
    for (int32_t i = 1; i <= upper; ++i)
        if (!names(ControlRules(i))) kept.push_back(ControlRules(i));
    ControlRules.ReDim(0, int32_t(kept.size()));
    for (std::size_t i = 0; i < kept.size(); ++i) ControlRules(int32_t(i) + 1) = kept[i];
}

}  // namespace pelmo
