/*
 * Adds up what every node asked and received over the steps of a results file and turns the two
 * sums into a supplied percentage. The menu command checks the project status and the minimum
 * pressure, then CalcReliability opens the file, and SumSteps reads it step by step into the
 * shared model arrays. ReliabilityCalculated tells readers whether those arrays hold a complete
 * result. The remaining functions build the messages that name menu paths.
 */
#include "calc/reliability_supply.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "calc/results_readers.h"
#include "calc/results_stream.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "model/run_errors.h"
#include "platform/fs.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/main_logic.h"

namespace pelmo {

namespace {

// Adds quantity q of every node at each step 0 .. lastStep into sums, as Singles.
void SumSteps(int32_t q, int32_t lastStep, const ResultsStream& file, VArray<float>& sums) {
    // One buffer serves all steps; it counts from 0 while sums counts from 1. A negative NodeCount
    // would turn into a huge size.
    std::vector<float> values(std::size_t(NodeCount > 0 ? NodeCount : 0));
    for (int32_t k = 0; k <= lastStep; ++k) {
        ReadNodeStepBlock(q, k, values.data(), file);
        for (int32_t j = 1; j <= NodeCount; ++j) sums(j) += values[std::size_t(j - 1)];
    }
    // One check after the last step is enough: a sum that has become infinite or NaN stays not
    // finite whatever is added later.
    for (int32_t j = 1; j <= NodeCount; ++j)
        if (!std::isfinite(sums(j))) throw RunTimeError(kErrOverflow, ErrorDescription(kErrOverflow));
}

}  // namespace

void CalcReliability(int32_t lastStep) {
    const clsFiles& files = AppObject().Files();
    const std::string shownPath = files.Path() + files.OUTfile;
    const std::string path = ResultsFilePath();
    if (files.OUTfile.empty() || path.empty() || !FileExists(path)) {
        MsgBox(Str(1144) + ": " + shownPath, vbExclamation + vbOKOnly, "");
    } else {
        try {
            // Opened before the flag is cleared and the arrays are resized, so a file refused here
            // leaves an earlier result standing.
            ResultsStream file(path);
            // The arrays are emptied below: until the sums are complete they are no result.
            ReliabilityCalculated = false;
            for (auto* a : {&NodeSuppliedPercent, &NodeDemandSums, &NodeSuppliedSums}) a->ReDim(1, NodeCount);
            Ui().SetMousePointer(vbHourglass);
            SetProgressVisible(true, Str(814));
            SumSteps(6, lastStep, file, NodeDemandSums);
            SumSteps(7, lastStep, file, NodeSuppliedSums);
            for (int32_t j = 1; j <= NodeCount; ++j) {
                // A node that asked 50 and received 40 gets 80. The test for zero keeps the
                // division defined.
                NodeSuppliedPercent(j) =
                    NodeDemandSums(j) == 0.0f
                        ? 100.0f
                        : float(double(NodeSuppliedSums(j)) * 100.0 / double(NodeDemandSums(j)));
                SetProgressValue(j, NodeCount);
            }
            // The map's automatic classes of the percentages: 0 to 100 in eight steps.
            if (!NodeAutoClassLimits.Empty() && NodeAutoClassLimits.UBound(2) >= 15 &&
                NodeAutoClassLimits.UBound(1) >= 9)
                for (int32_t k = 1; k <= 9; ++k) NodeAutoClassLimits(k, 15) = float(100.0 / 8 * (k - 1));
            // Set last, since an exception in any step above must leave it false.
            ReliabilityCalculated = true;
        } catch (const ResultsFileChanged& e) {
            // Refused before anything was summed: the percentages of the file read stay.
            SetProgressVisible(false, "");
            Ui().SetMousePointer(vbDefault);
            TellResultsFileChanged(e.what(), true);
        } catch (const std::exception& e) {
            // The progress bar and hourglass go before the message opens, because it waits for the
            // user.
            SetProgressVisible(false, "");
            Ui().SetMousePointer(vbDefault);
            // The message names the file whatever the error.
            ShowErrorMessage(ErrorNumberOf(e), vbCritical, shownPath,
                             std::string(e.what()) + ": " + shownPath);
        }
    }
    // Reached on every path, also after a missing file or a reported error.
    SetProgressVisible(false, "");
    SetStatusText(Str(1440), 0);
    Ui().SetMousePointer(vbDefault);
}

void CalcReliability() {
    // lastStep is included in the sums, so the time bar's maximum is passed as it is, without
    // adding one.
    CalcReliability(TimeScrollMaximum());
}

std::string CommandPathText(std::initializer_list<int32_t> captionIds) {
    std::string path;
    for (int32_t id : captionIds) {
        std::string caption = Str(id);
        // The access-key marks go, so "&Tools" and "&Options" join as "Tools > Options".
        caption.erase(std::remove(caption.begin(), caption.end(), '&'), caption.end());
        path += (path.empty() ? "" : " > ") + caption;
    }
    return path;
}

namespace {
// Replaces the first occurrence only, and leaves a text without the key unchanged.
void ReplaceKey(std::string& text, const std::string& key, const std::string& value) {
    if (const std::size_t at = text.find(key); at != std::string::npos) text.replace(at, key.size(), value);
}
}  // namespace

std::string ThresholdNeededText() {
    std::string text = Str(2925);
    // Tools > Options, its Calculation page, the field of the controls file's global threshold.
    ReplaceKey(text, "%Field", CommandPathText({434}));
    ReplaceKey(text, "%Page", CommandPathText({346, 1094, 995}));
    return text;
}

std::string PercentagesSourceText() {
    std::string text = Str(2931);
    ReplaceKey(text, "%Command", CommandPathText({970, 667}));
    return text;
}

bool ReliabilityThresholdSet() {
    return DefaultPressureThreshold > 0.0001f;
}

void CalcReliabilityCommand() {
    if (AppObject().Status != 2) return;
    // Asked before any summing, so sums from an earlier run stay untouched when the threshold is
    // not set.
    if (!ReliabilityThresholdSet()) {
        MsgBox(ThresholdNeededText(), vbExclamation, DisplayName());
        return;
    }
    CalcReliability();
}

}  // namespace pelmo
