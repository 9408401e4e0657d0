/*
 * Produces the plain text of the generated summary in two steps. SummaryValuesFromModel copies the
 * model's globals, the settings and the project's file names into one struct of values, and
 * BuildSummaryReportText formats that struct without going back to the model. A text can therefore
 * be built from values filled in by hand, and it stays the same if the model changes in between.
 * Labels and the decimal symbol are still taken at the moment the text is built.
 */
#include "tables/summary_report.h"

#include <cstdio>

#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "platform/regional.h"
#include "resources/string_table.h"
#include "shell/shell_state.h"

namespace pelmo {

namespace {

// "0.00e+00": two decimals and a signed exponent of at least two digits, the regional
// decimal symbol.
std::string ExponentText(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2e", value);
    std::string text = buffer;
    const auto point = text.find('.');
    // With a decimal comma 0.00000131 becomes "1.31e-06" and then "1,31e-06". Infinity and NaN
    // print without a point and pass unchanged.
    if (point != std::string::npos) text.replace(point, 1, Regional().decimal);
    return text;
}

std::string Decimals(double value, int16_t decimals) {
    return FormatDecimals(RegionalNumberText(value), decimals);
}

}  // namespace

SummaryReportValues SummaryValuesFromModel() {
    SummaryReportValues v;
    const clsFiles& files = AppObject().Files();
    v.projectFile = files.PROfile;
    v.resultsFile = files.OUTfile;
    v.coordinatesFile = files.XYfile;
    v.linkCount = LinkCount;
    v.nodeCount = NodeCount;
    v.tankCount = TankCount;
    v.pumpCount = PumpCount;
    v.valveCount = ValveCount;
    v.headLossFormula = HeadLossFormula;
    v.hydraulicTimeStep = HydraulicTimeStep;
    v.hydraulicAccuracy = HydraulicAccuracy;
    v.maxIterations = MaxIterations;
    v.minimumTravelTime = MinimumTravelTime;
    v.maxSegmentsPerPipe = MaxSegmentsPerPipe;
    v.timeUnitName = ResultTimeUnitName;
    v.qualflag = AppObject().Settings().Qualflag;
    v.chemicalName = ChemicalName;
    // The index counts from 1 and is checked against both the node count and the array's bounds
    // before the read; otherwise the name stays empty.
    if (TraceNodeIndex >= 1 && TraceNodeIndex <= NodeCount && NodeNames.InRange(TraceNodeIndex))
        v.traceNodeName = NodeNames[TraceNodeIndex];
    v.density = Density;
    v.viscosity = Viscosity;
    v.diffusivity = Diffusivity;
    v.simulationDuration = SimulationDuration;
    return v;
}

std::string BuildSummaryReportText(const SummaryReportValues& v) {
    std::string text;
    // The line end goes before each line, not after it, so SummaryToldText can append the whole
    // text straight behind its heading.
    auto line = [&text](int32_t label, const std::string& value) { text += "\r\n" + Str(label) + value; };
    line(1800, v.projectFile);
    line(1802, v.resultsFile);
    line(1803, v.coordinatesFile);
    // Hydrants count with the pipes.
    line(1804, std::to_string(v.linkCount - v.pumpCount - v.valveCount));
    line(1805, std::to_string(v.nodeCount));
    line(1806, std::to_string(v.tankCount));
    line(1807, std::to_string(v.pumpCount));
    line(1808, std::to_string(v.valveCount));
    // Every code other than 0, 1 and 2 gets the last name, not only 3.
    line(1809, v.headLossFormula == 0   ? std::string("Hazen-Williams")
               : v.headLossFormula == 1 ? Str(1810)
               : v.headLossFormula == 2 ? Str(1811)
                                        : std::string("Chezy-Manning"));
    line(1812, Decimals(v.hydraulicTimeStep, 2) + " " + v.timeUnitName);
    line(1813, Decimals(v.hydraulicAccuracy, 6));
    line(1814, std::to_string(v.maxIterations));
    std::string quality;
    // A code outside 0 to 3 leaves the value empty, and the label then stands alone.
    switch (v.qualflag) {
        case 0:
            quality = "None";
            break;
        case 1:
            quality = v.chemicalName;
            break;
        case 2:
            quality = "Age";
            break;
        case 3:
            quality = Str(1816) + v.traceNodeName;
            break;
        default:
            break;
    }
    line(1815, quality);
    // These two lines appear only for a quality calculation over a period, so the number of lines
    // in the report varies.
    if (v.qualflag != 0 && v.simulationDuration > 0) {
        // Held in seconds and shown in minutes: 90 gives 1.5, shown with two decimals.
        line(1817, Decimals(v.minimumTravelTime / 60.0, 2) + " min");
        line(1818, std::to_string(v.maxSegmentsPerPipe));
    }
    line(1819, Decimals(v.density, 2));
    line(1820, ExponentText(v.viscosity) + " m2/sec");
    line(1821, ExponentText(v.diffusivity) + " m2/sec");
    line(1822, Decimals(v.simulationDuration, 2) + " " + v.timeUnitName);
    text += "\r\n" + std::string(132, ' ');
    return text;
}

}  // namespace pelmo
