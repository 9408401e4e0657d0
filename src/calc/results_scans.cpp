/*
 * Walks the loaded results step by step to find links whose flow changes sign and to gather the
 * minimum, maximum and average per element. Values taken from the file arrive as one block per
 * step, and exceptions during a scan end in a message. FindReverseFlows fills ReverseFlowLinks and
 * sets FlowReversalsScanned; ComputeTimeStatistics and CopyReverseFlowValues consult both, so link
 * parameter 7 shows 0 until that scan has run.
 */
#include "calc/results_scans.h"

#include <vector>

#include "calc/results_file.h"
#include "calc/results_readers.h"
#include "calc/results_stream.h"
#include "files/section_io.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "platform/fs.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"

namespace pelmo {

namespace {

// Steps count from 0, so a loop over them all makes LastStep() + 1 passes.
int32_t LastStep() {
    return LastResultStep(SimulationDuration, TimeStepLength);
}

// The running minimum, maximum and Single sum of one element, kept as the per-element
// series would give them (minimum from 1E10, maximum from -1E10, values in step order).
struct Running {
    float minimum = 1E10f, maximum = -1E10f, sum = 0;
    void Add(float v) {
        if (v < minimum) minimum = v;
        if (v > maximum) maximum = v;
        sum += v;
    }
};

// Statistics of one element family over the steps; `block` gives the values of a step into
// the buffer.
template <class Block>
void Accumulate(std::vector<Running>& runs, int32_t steps, int32_t progressBase, int32_t progressTotal,
                Block block) {
    std::vector<float> values(runs.size());
    for (int32_t k = 0; k < steps; ++k) {
        // One buffer serves all steps, so block must overwrite every value in it.
        block(k, values);
        for (std::size_t i = 0; i < runs.size(); ++i) runs[i].Add(values[i]);
        // Over the loop the progress grows by the element count: 100 elements in 4 steps from base
        // 0 give 25, 50, 75 and 100. The product is taken in 64 bits because elements times steps
        // can exceed 32.
        SetProgressValue(progressBase + int32_t((int64_t(k + 1) * int64_t(runs.size())) / steps),
                         progressTotal);
    }
}

// Run i belongs to element i + 1. Values 2, 4 and 9 over three steps store 2, 9 and an average of
// 5.
void Store(VArray2<float>& statistics, const std::vector<Running>& runs, int32_t steps) {
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const int32_t e = int32_t(i) + 1;
        statistics(1, e) = runs[i].minimum;
        statistics(2, e) = runs[i].maximum;
        statistics(3, e) = runs[i].sum / float(steps);
    }
}

}  // namespace

void FindReverseFlows() {
    const std::string question = Str(863) + " " + Str(864) + "\r\n\r\n" + Str(865);
    if (MsgBox(question, vbYesNo, Str(866)) != vbYes) return;
    SetProgressVisible(true, Str(867));
    // Row 1 collects the directions seen, row 2 the reversal step. This comes after the question,
    // so answering No keeps an earlier scan.
    ReverseFlowLinks.ReDim(1, 2, 1, LinkCount);
    const std::string path = ResultsFilePath();
    if (path.empty() || !FileExists(path)) {
        SetProgressVisible(false, "");
        FlowReversalsScanned = true;
        return;
    }
    try {
        // Opened inside the try, so a changed or unreadable file is reported like a failed read.
        ResultsStream file(path);
        if (LinkInfoFlags.LBound() != 1 || LinkInfoFlags.UBound() < LinkCount)
            LinkInfoFlags.ReDimPreserve(1, LinkCount);
        const int32_t last = LastStep();
        VArray<float> flows(1, LinkCount);
        // The spare entry at 0 lets 1-based link numbers index it directly.
        std::vector<char> done(static_cast<std::size_t>(LinkCount) + 1, 0);
        for (int32_t k = 0; k <= last; ++k) {
            if (LinkCount > 0)
                file.Read(LinkValueOffset(2, 1, k), flows.Storage().data(),
                          std::size_t(LinkCount) * sizeof(float));
            for (int32_t i = 1; i <= LinkCount; ++i) {
                if (done[std::size_t(i)]) continue;
                const float f = flows(i);
                // Bit 1 notes a negative flow, bit 2 a positive one; flows within 0.0001 of 0 set
                // neither. Flows of 5, 0 and -3 in steps 0 to 2 give 2, 2 and 3, so the reversal
                // is at step 2.
                if (f < -0.0001f) ReverseFlowLinks(1, i) |= 1;
                if (f > 0.0001f) ReverseFlowLinks(1, i) |= 2;
                if (ReverseFlowLinks(1, i) == 3) {
                    // Step 0 can set only one bit, so a stored step is at least 1 and 0 can stand
                    // for no reversal.
                    ReverseFlowLinks(2, i) = k;
                    // A flag, not a count: a scan repeated after a failure marks a link once.
                    LinkInfoFlags(i) |= kReverseFlowInfoFlag;
                    done[std::size_t(i)] = 1;
                }
            }
            SetProgressValue(k + 1, last + 1);
        }
        SetProgressVisible(false, "");
        FlowReversalsScanned = true;
    } catch (const std::exception& e) {
        // ReverseFlowLinks may be partly filled here; the false flag makes its readers ignore it.
        FlowReversalsScanned = false;
        SetProgressVisible(false, "");
        ShowErrorMessage(ErrorNumberOf(e), vbCritical, path, e.what());
    }
}

void ComputeTimeStatistics(int32_t mode) {
    if (AppObject().Status != 2) return;
    const std::string path = ResultsFilePath();
    if (path.empty() || !FileExists(path)) {
        MsgBox(Str(1144) + ": " + AppObject().Files().Path() + AppObject().Files().OUTfile, vbExclamation,
               "");
        SetProgressVisible(false, "");
        return;
    }
    try {
        ResultsStream file(path);
        SetProgressVisible(true, "");
        // Both arrays are dimensioned whatever the mode, so figures from an earlier call do not
        // linger in the family left out.
        NodeStatistics.ReDim(1, 3, 1, NodeCount);
        LinkStatistics.ReDim(1, 3, 1, LinkCount);
        const int32_t steps = LastStep() + 1;
        // At least 1, so a network without elements still has a nonzero progress total.
        const int32_t total = std::max(NodeCount + LinkCount, 1);
        auto readBlock = [&](int64_t offset, std::vector<float>& values) {
            if (!values.empty()) file.Read(offset, values.data(), values.size() * sizeof(float));
        };
        if (mode & 1) {
            std::vector<Running> runs(static_cast<std::size_t>(NodeCount));
            const int32_t q = NodeMapParameter;
            Accumulate(runs, steps, 0, total, [&](int32_t k, std::vector<float>& values) {
                // Parameter 15 takes NodeSuppliedPercent, which does not vary with the step, so
                // its minimum and maximum are equal. Other codes outside 1 to 14 give 0.
                if (q >= 1 && q <= 14)
                    readBlock(NodeValueOffset(q, 1, k), values);
                else
                    for (std::size_t i = 0; i < values.size(); ++i)
                        values[i] = q == 15 && NodeSuppliedPercent.InRange(int32_t(i) + 1)
                                        ? NodeSuppliedPercent(int32_t(i) + 1)
                                        : 0.0f;
            });
            Store(NodeStatistics, runs, steps);
        }
        if (mode & 2) {
            std::vector<Running> runs(static_cast<std::size_t>(LinkCount));
            const int32_t q = LinkMapParameter;
            // Starting at NodeCount lets the progress run on from where the nodes ended.
            Accumulate(runs, steps, NodeCount, total, [&](int32_t k, std::vector<float>& values) {
                // Link parameter 6 is the wall roughness of the element section, not the
                // status block of the steps; 7 is the step of the reverse-flow scan.
                if (q >= 1 && q <= 5) {
                    readBlock(LinkValueOffset(q, 1, k), values);
                } else {
                    for (std::size_t i = 0; i < values.size(); ++i) {
                        const int32_t l = int32_t(i) + 1;
                        // Neither value depends on k, so minimum and maximum agree. The bound is
                        // tested because FindReverseFlows sizes the array, not this function.
                        values[i] = q == 6 ? LinkRoughness(l)
                                    : q == 7 && FlowReversalsScanned && ReverseFlowLinks.UBound(2) >= l
                                        ? float(ReverseFlowLinks(2, l))
                                        : 0.0f;
                    }
                }
            });
            Store(LinkStatistics, runs, steps);
        }
        SetProgressVisible(false, "");
    } catch (const std::exception& e) {
        SetProgressVisible(false, "");
        ShowErrorMessage(ErrorNumberOf(e), vbCritical, path, e.what());
    }
}

void CopyReverseFlowValues() {
    // Redimensioned only when the bounds do not fit links 1 to LinkCount; a longer array keeps its
    // surplus elements.
    if (LinkMapValues.LBound() != 1 || LinkMapValues.UBound() < LinkCount)
        LinkMapValues.ReDimPreserve(1, LinkCount);
    for (int32_t l = 1; l <= LinkCount; ++l)
        LinkMapValues(l) =
            FlowReversalsScanned && ReverseFlowLinks.UBound(2) >= l ? float(ReverseFlowLinks(2, l)) : 0.0f;
}

}  // namespace pelmo
