#pragma once
// Readers of the engine's results file (clsFiles.Path + clsFiles.OUTfile), one call per
// view request: nothing of a calculation is kept in memory beyond what a view asked for.
// Run-time errors (a missing file, a position outside the file) go to the caller as
// RunTimeError. Each reader opens and closes the file within the call, except the series
// readers, which read from a file their caller opened once for all elements.
//
// Quantity codes and element numbers outside their ranges (node quantities 1..14, link
// quantities 1..7, elements 1..count) and negative steps are refused with run-time error 9
// before anything is read; no reader reads outside the step record asked for.
#include <cstdint>

#include "calc/results_stream.h"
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

// Node quantity `quantity` of one node in each step fromStep .. toStep, into values from
// its lower bound on (step k at LBound + k - fromStep); nothing when fromStep > toStep.
void ReadNodeSeries(int32_t node, int16_t quantity, int32_t fromStep, int32_t toStep, VArray<float>& values,
                    const ResultsStream& file);
// The same for link quantity `quantity` of one link.
void ReadLinkSeries(int32_t link, int16_t quantity, int32_t fromStep, int32_t toStep, VArray<float>& values,
                    const ResultsStream& file);

// Node quantity 1..14 of every node at one step from a file the caller opened, into
// values[0] .. values[NodeCount - 1] (one read); link quantity 1..7 of every link likewise.
void ReadNodeStepBlock(int32_t quantity, int32_t step, float* values, const ResultsStream& file);
void ReadLinkStepBlock(int32_t quantity, int32_t step, float* values, const ResultsStream& file);

// 0-based offsets in the results file of node quantity q of node n, and of link quantity q
// of link l, at step k (the positions the readers use).
int64_t NodeValueOffset(int32_t q, int32_t n, int32_t k);
int64_t LinkValueOffset(int32_t q, int32_t l, int32_t k);
// Bytes of one time-step record: 4 x (14 NodeCount + 7 LinkCount).
int64_t ResultsRecordSize();

}  // namespace pelmo
