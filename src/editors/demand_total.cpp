#include "editors/demand_total.h"

#include "calc/results_times.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "resources/string_table.h"

namespace pelmo {

DemandTotal DemandTotalOf(const VArray<std::string>& pickRows) {
    DemandTotal t;
    bool complete = true;
    VArray<std::string> words;
    for (int32_t i = std::max(1, pickRows.LBound()); i <= pickRows.UBound(); ++i) {
        int32_t count = 0;
        std::string comment;
        // Words as the pick wrote them: a decimal comma is no separator here.
        SplitLine(pickRows(i), words, count, comment, true);
        std::string name = count >= 1 ? words(1) : std::string();
        std::string value = count >= 2 ? words(2) : std::string();
        if (value.empty()) complete = false;
        t.total += SafeCSng(value);
        t.rows.emplace_back(std::move(name), std::move(value));
    }
    // A row without a value (its result could not be read) leaves the total without one.
    t.totalText = complete ? FormatDecimals(RegionalNumberText(t.total, 7), 2) : std::string();
    return t;
}

std::string DemandTotalCaption() {
    const float time = ResultStartTime + TimeStepLength * float(CurrentStep);
    return Str(100) + " " + FormatTimeValue(time, false) + " " + Str(376);
}

}  // namespace pelmo
