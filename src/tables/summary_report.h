#pragma once
// The generated summary of the last calculation's input and settings, shown in a report
// window when the engine's own report does not belong to the results at hand.
#include <cstdint>
#include <string>

namespace pelmo {

struct SummaryReportValues {
    std::string projectFile, resultsFile, coordinatesFile;
    int32_t linkCount = 0, nodeCount = 0, tankCount = 0, pumpCount = 0, valveCount = 0;
    int32_t headLossFormula = 0;
    float hydraulicTimeStep = 0;
    std::string timeUnitName;
    float hydraulicAccuracy = 0;
    int32_t maxIterations = 0;
    int32_t qualflag = 0;
    std::string chemicalName, traceNodeName;
    float minimumTravelTime = 0;  // seconds
    int32_t maxSegmentsPerPipe = 0;
    float density = 0, viscosity = 0, diffusivity = 0;
    float simulationDuration = 0;
};

// The values of the loaded model and results header.
SummaryReportValues SummaryValuesFromModel();

// The report's text: an empty first line, the label-value lines, a last line of 132 blanks;
// lines joined by CR LF, no closing line end.
std::string BuildSummaryReportText(const SummaryReportValues& values);

}  // namespace pelmo
