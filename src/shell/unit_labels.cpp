/*
 * Fills shared caption tables indexed by unit and quantity codes, copying the text of the chosen
 * flow and pressure unit to the quantities measured in it. The tables hold copies, so they must be
 * filled again after a change of language, units or QualityUnit.
 */
#include "shell/unit_labels.h"

#include "model/app_objects.h"
#include "resources/string_table.h"

namespace pelmo {

VArray<std::string> FlowUnitLabels(0, 3);
VArray<std::string> PressureUnitLabels(0, 1);
VArray<std::string> UnitLabels(0, 14);
VArray<std::string> LinkUnitLabels(0, 5);
VArray<std::string> StatisticNames;
std::string QualityUnit;

void SetUnitLabels() {
    const clsSettings& settings = AppObject().Settings();
    // The flow and pressure tables are filled before they are read below.
    FlowUnitLabels(3) = Str(371);
    PressureUnitLabels(0) = Str(1173);
    PressureUnitLabels(1) = Str(1171);
    const std::string flow = FlowUnitLabels(settings.QUnits);
    const std::string pressure = PressureUnitLabels(settings.HUnits);
    for (int i : {1, 2, 3, 4, 5, 6, 7, 9}) UnitLabels(i) = flow;
    LinkUnitLabels(2) = flow;
    for (int i : {10, 13, 11, 12}) UnitLabels(i) = pressure;
    LinkUnitLabels(1) = Str(401);
    LinkUnitLabels(3) = Str(90);
    // Needs UnitLabels(12), so it follows the pressure loop.
    LinkUnitLabels(4) = UnitLabels(12);
    LinkUnitLabels(5) = UnitLabels(12) + Str(140);
    // A trace is the share of the water that came from its source.
    UnitLabels(14) = settings.Qualflag == 3 ? std::string("%") : QualityUnit;
}

void InitStatisticNames() {
    StatisticNames.ReDim(0, 3);
    for (int i = 0; i <= 3; ++i) StatisticNames[i] = Str(950 + i);
}

}  // namespace pelmo
