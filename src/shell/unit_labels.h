#pragma once
// The unit captions of every quantity and the names of the statistic value kinds, filled
// from the string table and the unit codes of the settings, read by every window.
#include <string>

#include "platform/varray.h"

namespace pelmo {

extern VArray<std::string> FlowUnitLabels;      // 0 .. 3 by flow-unit code (only 3 is filled)
extern VArray<std::string> PressureUnitLabels;  // 0 .. 1 by head-unit code
extern VArray<std::string> UnitLabels;          // 0 .. 14 by node quantity code
extern VArray<std::string> LinkUnitLabels;      // 0 .. 5 by link quantity code
extern VArray<std::string> StatisticNames;      // 0 value, 1 minimum, 2 maximum, 3 average
extern std::string QualityUnit;                 // concentration unit of the loaded results

// Fills the unit tables from QUnits, HUnits and Qualflag of the settings and QualityUnit (a
// trace's unit is "%").
// Captions of node quantities 0 and 8 and link quantity 0 keep their text. A unit code
// outside its table throws std::out_of_range.
void SetUnitLabels();
// StatisticNames 0 .. 3 in the current language.
void InitStatisticNames();

}  // namespace pelmo
