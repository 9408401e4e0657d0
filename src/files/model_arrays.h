#pragma once
// The arrays of the network, the section files and the results that an open finds erased
// (EraseModelArrays, files/project.h): one list, for the clearing and for the save's
// read-back, which takes them aside while it reads and puts them back afterwards.
#include "model/model_state.h"

namespace pelmo {

// Calls f(array) for each of them.
template <class F>
void ForEachErasedArray(F&& f) {
    auto each = [&f](auto&... arrays) { (f(arrays), ...); };
    each(NodeY, NodeX, NodeMapValues, NodeNames, LinkMapValues, LinkMapLengths, LinkKinds, LinkNode2,
         LinkNode1, LinkFlowDirections, NodeKinds, NodeZ, LinkNode2Names, LinkNode1Names, CoordRecords,
         LinkStatus, LinkCurveNumbers, LinkLocalLosses, LinkRoughness, LinkLengths, LinkDiameters,
         NodeDemandCounts, HydrantCurves, PumpCurves, Valves, Tanks, LinkRecords, NodeDemands, TankCurves,
         LinkInfoFlags, NodeInfoFlags);
    each(HourPatternNumbers, DayPatternValues, HourPatternValues, DayPatternComments, HourPatternComments,
         HourPatternCommentSteps, CorrectionDefined, LeakageDefined, DayPatternNumbers, HourPatternLengths,
         LinkSpareValues, PressureSettings, FlushRules, ControlRules);
    each(GrowthRates, CorrectionFactors, LeakageRates, InitialQualities, TankReactions, WallReactions,
         BulkReactions, QualitySources, ConcPatternLengths, ConcPatternValues, ConcPatternNumbers,
         ConcPatternComments, ReliabilityItems, NodeSuppliedPercent, NodeSuppliedSums, NodeDemandSums);
}

}  // namespace pelmo
