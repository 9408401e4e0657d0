/*
 * Fetches single values, blocks of one quantity and per-element series of Singles from the step
 * records of a results file. Arguments are checked first, then NodeValueOffset or LinkValueOffset
 * gives the byte position for step values, and ReadValues guards the end of the records. NodeCount
 * and LinkCount fix the record layout, so they must belong to the same network as the file.
 * Functions that take a ResultsStream leave opening to the caller; the other readers open
 * ResultsFilePath themselves.
 */
#include "calc/results_readers.h"

#include <algorithm>

#include "calc/results_file.h"
#include "files/section_io.h"
#include "model/conversions.h"
#include "model/model_state.h"

namespace pelmo {

namespace {

[[noreturn]] void OutOfRange() {
    throw RunTimeError(9, ErrorDescription(9));
}

void CheckNodeQuantity(int32_t q) {
    if (q < 1 || q > 14) OutOfRange();
}
void CheckLinkQuantity(int32_t q) {
    if (q < 1 || q > 7) OutOfRange();
}
void CheckStep(int32_t k) {
    if (k < 0) OutOfRange();
}
void CheckNode(int32_t n) {
    if (n < 1 || n > NodeCount) OutOfRange();
}
void CheckLink(int32_t l) {
    if (l < 1 || l > LinkCount) OutOfRange();
}

// Reads from the file's records: the statistics and the trailer at its end are never taken
// for values of a step beyond the last one.
void ReadValues(const ResultsStream& file, int64_t offset, void* data, std::size_t n) {
    // In a file shorter than the statistics and trailer this limit is negative, so even offset 0
    // ends in error 62.
    if (offset > file.Length() - kResultsStatisticsSize - kResultsTrailerSize - int64_t(n))
        throw RunTimeError(62, ErrorDescription(62));
    file.Read(offset, data, n);
}

float ReadValue(const ResultsStream& file, int64_t offset) {
    float v = 0;
    ReadValues(file, offset, &v, sizeof v);
    return v;
}

// Reads `count` Singles from the offset into values from its lower bound.
void ReadBlock(const ResultsStream& file, int64_t offset, VArray<float>& values, int32_t count) {
    if (count <= 0) return;
    // Writes straight into the array's storage, so count must not exceed its size; callers pass
    // the smaller of both or size the array to fit.
    ReadValues(file, offset, values.Storage().data(), std::size_t(count) * sizeof(float));
}

// The offset `first` is that of the value in step 0; the same value recurs once per record. Steps
// 3 to 5 land in the first three elements of values.
void ReadSeries(const ResultsStream& file, int64_t first, int32_t fromStep, int32_t toStep,
                VArray<float>& values) {
    const int64_t record = ResultsRecordSize();
    int32_t index = values.LBound();
    for (int32_t k = fromStep; k <= toStep; ++k, ++index) values(index) = ReadValue(file, first + k * record);
}

}  // namespace

int64_t ResultsRecordSize() {
    // With 3 nodes and 2 links a record takes 4 * (42 + 14) = 224 bytes.
    return 4 * (14 * int64_t(NodeCount) + 7 * int64_t(LinkCount));
}

int64_t NodeValueOffset(int32_t q, int32_t n, int32_t k) {
    // A record lies quantity by quantity, each with its nodes in order. With 3 nodes and 2 links,
    // quantity 2 of node 3 at step 1 lies 224 + 4 * (3 + 2) = 244 bytes past the start of step 0.
    return OutStepsOffset - 1 + k * ResultsRecordSize() + 4 * (int64_t(q - 1) * NodeCount + n - 1);
}

int64_t LinkValueOffset(int32_t q, int32_t l, int32_t k) {
    // The link blocks follow the 14 node blocks: with 3 nodes and 2 links, quantity 2 of link 1 at
    // step 0 lies 4 * (42 + 2) = 176 bytes in.
    return OutStepsOffset - 1 + k * ResultsRecordSize() +
           4 * (14 * int64_t(NodeCount) + int64_t(q - 1) * LinkCount + l - 1);
}

void ReadNodeStepValues(int32_t quantity, int32_t step, VArray<float>& values) {
    // Returns before the step is checked or the file opened, so quantity 0 raises no error for
    // either.
    if (quantity == 0) return;
    CheckNodeQuantity(quantity);
    CheckStep(step);
    ResultsStream file(ResultsFilePath());
    // One block: values beyond the node count stay as they are.
    ReadBlock(file, NodeValueOffset(quantity, 1, step), values,
              std::min<int32_t>(int32_t(values.size()), NodeCount));
}

void ReadLinkStepValues(int32_t quantity, int32_t step, VArray<float>& values) {
    if (quantity == 0) return;
    CheckLinkQuantity(quantity);
    CheckStep(step);
    ResultsStream file(ResultsFilePath());
    ReadBlock(file, LinkValueOffset(quantity, 1, step), values,
              std::min<int32_t>(int32_t(values.size()), LinkCount));
}

void ReadNodeStepResults(int32_t node, int32_t step, VArray<float>& values) {
    CheckNode(node);
    CheckStep(step);
    if (values.LBound() > 1 || values.UBound() < 14) OutOfRange();
    ResultsStream file(ResultsFilePath());
    // The values of one node lie NodeCount Singles apart, so each needs its own read.
    for (int32_t q = 1; q <= 14; ++q) values(q) = ReadValue(file, NodeValueOffset(q, node, step));
}

void ReadLinkStepResults(int32_t link, int32_t step, VArray<float>& values) {
    CheckLink(link);
    CheckStep(step);
    if (values.LBound() > 1 || values.UBound() < 5) OutOfRange();
    ResultsStream file(ResultsFilePath());
    for (int32_t q = 1; q <= 5; ++q) values(q) = ReadValue(file, LinkValueOffset(q, link, step));
}

void ReadLinkStatus(int32_t step, VArray<int32_t>& status) {
    CheckStep(step);
    if (LinkCount > 0 && (status.LBound() > 1 || status.UBound() < LinkCount)) OutOfRange();
    ResultsStream file(ResultsFilePath());
    VArray<float> block(1, LinkCount);
    ReadBlock(file, LinkValueOffset(6, 1, step), block, LinkCount);
    // The file holds the status as a Single; 2.5 would give 2 and 3.5 would give 4.
    for (int32_t i = 1; i <= LinkCount; ++i) status(i) = RoundHalfEven(block(i));
}

float ReadLinkSettingValue(int32_t link, int32_t step) {
    CheckLink(link);
    CheckStep(step);
    ResultsStream file(ResultsFilePath());
    return ReadValue(file, LinkValueOffset(7, link, step));
}

// KEEP-UNUSED: the link input values of a results file; no window shows them yet.
void ReadLinkInputValues(VArray<float>& values) {
    CheckLink(CurrentLinkIndex);
    if (values.LBound() > 0 || values.UBound() < 5) OutOfRange();
    ResultsStream file(ResultsFilePath());
    const int64_t L = LinkCount;
    // Skips 16 bytes per link and node, then three values per link. With 3 nodes and 2 links, link
    // 2 starts 80 + 4 * (6 + 1) = 108 bytes into the section, and each further value lies 8 bytes
    // on.
    const int64_t first = OutElementsOffset - 1 + 16 * (L + NodeCount) + 4 * (3 * L + CurrentLinkIndex - 1);
    for (int32_t j = 0; j <= 5; ++j) values(j) = ReadValue(file, first + j * 4 * L);
}

void LoadFlowDirections(int32_t step) {
    VArray<float> flows(1, LinkCount);
    // Read before the shared array is touched, so a failed read leaves the earlier directions in
    // place.
    ReadLinkStepValues(2, step, flows);
    if (LinkFlowDirections.LBound() != 1 || LinkFlowDirections.UBound() < LinkCount)
        LinkFlowDirections.ReDimPreserve(1, LinkCount);
    // The raw pointers count from 0 and pair up only because both arrays start at 1.
    const float* f = flows.Storage().data();
    int32_t* direction = LinkFlowDirections.Storage().data();
    for (int32_t i = 0; i < LinkCount; ++i) direction[i] = f[i] < -0.0001f ? -1 : f[i] > 0.0001f ? 1 : 0;
}

void ReadNodeSeries(int32_t node, int16_t quantity, int32_t fromStep, int32_t toStep, VArray<float>& values,
                    const ResultsStream& file) {
    if (fromStep > toStep) return;
    CheckNode(node);
    CheckNodeQuantity(quantity);
    CheckStep(fromStep);
    // The difference is one less than the number of steps: steps 3 to 5 give 2 and need room for 3
    // values.
    if (int64_t(toStep) - fromStep >= int64_t(values.size())) OutOfRange();
    ReadSeries(file, NodeValueOffset(quantity, node, 0), fromStep, toStep, values);
}

void ReadLinkSeries(int32_t link, int16_t quantity, int32_t fromStep, int32_t toStep, VArray<float>& values,
                    const ResultsStream& file) {
    if (fromStep > toStep) return;
    CheckLink(link);
    CheckLinkQuantity(quantity);
    CheckStep(fromStep);
    if (int64_t(toStep) - fromStep >= int64_t(values.size())) OutOfRange();
    ReadSeries(file, LinkValueOffset(quantity, link, 0), fromStep, toStep, values);
}

// Unlike ReadNodeStepValues this refuses quantity 0. The bare pointer carries no size, so the
// caller must provide room for NodeCount Singles.
void ReadNodeStepBlock(int32_t quantity, int32_t step, float* values, const ResultsStream& file) {
    CheckNodeQuantity(quantity);
    CheckStep(step);
    if (NodeCount > 0)
        ReadValues(file, NodeValueOffset(quantity, 1, step), values, std::size_t(NodeCount) * sizeof(float));
}

void ReadLinkStepBlock(int32_t quantity, int32_t step, float* values, const ResultsStream& file) {
    CheckLinkQuantity(quantity);
    CheckStep(step);
    if (LinkCount > 0)
        ReadValues(file, LinkValueOffset(quantity, 1, step), values, std::size_t(LinkCount) * sizeof(float));
}

}  // namespace pelmo
