#pragma once
// Readers of the engine's results file (clsFiles.Path + clsFiles.OUTfile), one call per
// view request: nothing of a calculation is kept in memory beyond what a view asked for.
// Run-time errors (a missing file, a position outside the file) go to the caller as
// RunTimeError.
#include <cstdint>

#include "platform/varray.h"

namespace pelmo {

// Node quantity 1..14 of all nodes at one step, as one block from node 1; fills `values`
// from its lower bound, as many values as it holds. Quantity 0 reads nothing.
void ReadNodeStepValues(int32_t quantity, int32_t step, VArray<float>& values);
// Link quantity 1..7 of all links at one step, from link 1; as above.
void ReadLinkStepValues(int32_t quantity, int32_t step, VArray<float>& values);
// Node quantities 1..14 of one node into values(1)..values(14).
void ReadNodeStepResults(int32_t node, int32_t step, VArray<float>& values);
// Link quantities 1..5 of one link into values(1)..values(5).
void ReadLinkStepResults(int32_t link, int32_t step, VArray<float>& values);
// Link quantity 6 (status) of every link, rounded half to even, into status(1..LinkCount).
void ReadLinkStatus(int32_t step, VArray<int32_t>& status);
// Link quantity 7 (setting) of one link.
float ReadLinkSettingValue(int32_t link, int32_t step);
// The six stored input values of link CurrentLinkIndex into values(0)..values(5): length,
// diameter, wall roughness, local loss, bulk and wall reaction coefficients.
void ReadLinkInputValues(VArray<float>& values);
// LinkFlowDirections() from the flows at `step`: 1, -1 or 0 within +-0.0001.
void LoadFlowDirections(int32_t step);

}  // namespace pelmo
