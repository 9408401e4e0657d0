#pragma once
// The share of each node's demand that a calculation with a minimum pressure could supply
// (node quantity 15): the demand entered (node quantity 6) and the consumption calculated
// (node quantity 7) summed over every step of the open results, and their ratio. The map, the
// tables and the supply-reliability demand table read the arrays of model_state.h.
#include <cstdint>
#include <initializer_list>
#include <string>

namespace pelmo {

// Sums node quantities 6 and 7 of every step 0 .. lastStep of the open results file into
// NodeDemandSums() and NodeSuppliedSums() (1 .. NodeCount, as Singles) and sets
// NodeSuppliedPercent() to supplied x 100 / asked, or 100 for a node that asked nothing;
// ReliabilityCalculated then holds. A missing results file is told ("Hydraulic output file
// does not exist.: " and its path) and changes nothing; a file that cannot be read, or a sum
// that overflows, is reported and leaves ReliabilityCalculated false, so that partial sums
// never pass for a result. Every run starts the sums from zero.
void CalcReliability(int32_t lastStep);
// The same over the steps of the time bar.
void CalcReliability();

// True when the loaded results carry a minimum pressure (the largest node threshold of the
// results file), without which the consumption calculated is the demand itself.
bool ReliabilityThresholdSet();

// Captions from the string table joined as a path of menus and pages ("Tools > Options"),
// without their access-key marks, as the windows show them in the language shown.
std::string CommandPathText(std::initializer_list<int32_t> captionIds);

// What the failure list's window says of the study: the percentages come from the open
// calculation alone; the list is kept in the BRK file and its pipes are not calculated one
// by one.
std::string PercentagesSourceText();

// What Reliability > Calculate says without a minimum pressure: where it is set (the
// project's own Tools > Options > Calculation, "Global pressure threshold"; greyed while
// results are shown), in the language shown.
std::string ThresholdNeededText();

// Reliability > Calculate: with a minimum pressure set, CalcReliability; without one, says
// that the calculation needs it and where it is set (ThresholdNeededText), computing nothing.
void CalcReliabilityCommand();

}  // namespace pelmo
