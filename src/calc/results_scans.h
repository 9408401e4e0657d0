#pragma once
// Scans over every time step of the loaded results: the links whose flow changes direction
// (ReverseFlowLinks, the &H800 annotation flag) and the minimum, maximum and average of the
// shown quantity per element (NodeStatistics, LinkStatistics). Each reads the results file
// once, one block per step.
#include <cstdint>

namespace pelmo {

// The annotation flag of a link that shows its reversal step.
inline constexpr int32_t kReverseFlowInfoFlag = 0x800;

// Asks first (Yes/No); then fills ReverseFlowLinks() over the steps of the time bar, marks
// each reversing link with kReverseFlowInfoFlag and sets FlowReversalsScanned. A failed
// scan is reported and leaves FlowReversalsScanned false.
void FindReverseFlows();

// With results open (Status 2): statistics of NodeMapParameter (mode bit 1) and
// LinkMapParameter (mode bit 2) over the steps of the time bar; the family not asked for
// stays 0. Failures are reported.
void ComputeTimeStatistics(int32_t mode);

// The reverse-flow step of each link as the link values of the map (link parameter 7);
// 0 for every link while no scan was made.
void CopyReverseFlowValues();

}  // namespace pelmo
