/*
 * Gives the shared state its start-up values and turns parameter choices, typed times and bar
 * positions into the values the map works with. InitGlobals clears the model, sets defaults, loads
 * the settings over them and only then derives the map quantities. Later SetCurrentStep moves the
 * step and its time, while ReadStepValues loads what NodeMapParameter and LinkMapParameter name,
 * so those two must be set first. Window work goes through Shell() hooks, each tested before its
 * call, so one that is not set is skipped.
 */
#include "shell/main_logic.h"

#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/form_arrays.h"
#include "shell/shell_state.h"

namespace pelmo {

VArray<int32_t> DefaultLegendColors(0, 9);
VArray<int32_t> SchemeBackColors(0, 3);

namespace {
constexpr int32_t Rgb(int32_t r, int32_t g, int32_t b) {
    // Red sits in the lowest byte: (255, 0, 0) gives 255 and (0, 0, 255) gives 16711680.
    return r + g * 256 + b * 65536;
}
}  // namespace

int32_t NodeMapParameterForChoice(int32_t choice) {
    switch (choice) {
        case 2:
            return 13;
        case 3:
            return 10;
        case 4:
            return 6;
        case 5:
            return 7;
        case 6:
            return 8;
        case 7:
            return 14;
        case 9:
            return 15;
        default:
            return 12;
    }
}

int32_t LinkMapParameterForChoice(int32_t choice) {
    switch (choice) {
        case 4:
            return 2;
        case 5:
            return 3;
        case 7:
            return 6;
        case 8:
            return 5;
        case 9:
            return 7;
        default:
            return 1;
    }
}

void InitDefaultColors() {
    const int32_t legend[10] = {Rgb(255, 0, 0),   Rgb(128, 0, 0),   Rgb(255, 0, 255), Rgb(128, 0, 128),
                                Rgb(0, 255, 255), Rgb(0, 128, 128), Rgb(0, 255, 0),   Rgb(0, 128, 0),
                                Rgb(255, 255, 0), Rgb(128, 128, 0)};
    const int32_t grey[10] = {0xEEEEEE, 0xDDDDDD, 0xCCCCCC, 0xBBBBBB, 0xAAAAAA,
                              0x999999, 0x888888, 0x777777, 0x666666, 0};
    DefaultLegendColors.ReDim(0, 9);
    // An array that already has a size keeps its bounds, but its ten entries are still overwritten
    // below.
    if (GreyLegendColors.Empty()) GreyLegendColors.ReDim(0, 9);
    if (NodeLegendColors.Empty()) NodeLegendColors.ReDim(0, 9);
    if (LinkLegendColors.Empty()) LinkLegendColors.ReDim(0, 9);
    for (int32_t i = 0; i <= 9; ++i) {
        DefaultLegendColors[i] = legend[i];
        GreyLegendColors[i] = grey[i];
        NodeLegendColors[i] = legend[i];
        LinkLegendColors[i] = legend[i];
    }
    SchemeBackColors.ReDim(0, 3);
    SchemeBackColors[0] = 0;
    // The high bit marks an index into the system's colours instead of a red, green and blue
    // value; as an int32_t it is negative.
    SchemeBackColors[1] = int32_t(0x8000000F);  // the system's button-face colour
    SchemeBackColors[2] = 0xFFFFFF;
    SchemeBackColors[3] = 0xFFFFFF;
    if (NodeClassLimits.Empty()) NodeClassLimits.ReDim(0, 9, 0, 15);
    if (LinkClassLimits.Empty()) LinkClassLimits.ReDim(0, 9, 0, 7);
    for (int32_t c = 1; c <= 9; ++c) {
        for (int32_t p = 1; p <= 14; ++p) NodeClassLimits(c, p) = 0;
        for (int32_t p = 1; p <= 7; ++p) LinkClassLimits(c, p) = 0;
    }
    ResetLegendLimits = true;
}

void InitGlobals() {
    if (Shell().clearModel) Shell().clearModel(true);
    ProjectIniFile.clear();
    AppObject().Status = 0;
    SumDemandPick = false;
    ReliabilityDemandPick = false;
    TableFormCount = -1;
    GraphFormCount = -1;
    ReportFormCount = -1;
    EnginePageSize = 55;
    LinkGraphParameter = 5;
    InitDefaultColors();
    MapColorScheme = 0;
    NodeCapacity = 0;
    LinkCapacity = 0;
    CoordSearchPos = 1;
    if (Shell().initMapDefaults) Shell().initMapDefaults();
    // Comes after the defaults, so a loaded value replaces them, and before the choices are turned
    // into map quantities.
    if (Shell().loadProjectSettings) Shell().loadProjectSettings(true);
    // Both choices must be the water-quality ones. Node choice 7 would give quantity 14; set back
    // to 1 it gives 12.
    if (AppObject().Settings().Qualflag == 0 && NodeParamChoice == 7 && LinkParamChoice == 27) {
        NodeParamChoice = 1;
        LinkParamChoice = 21;
    }
    NodeMapParameter = NodeMapParameterForChoice(NodeParamChoice);
    LinkMapParameter = LinkMapParameterForChoice(LinkParamChoice);
}

std::string GetProjectTitle() {
    if (TitleLines.Empty()) return "";
    // Lines "Town", "" and "North" give "Town. North"; lines after the eighth are not used.
    std::string title = TitleLines.InRange(1) ? TitleLines[1].Trimmed() : std::string();
    for (int32_t i = 2; i <= 8 && TitleLines.InRange(i); ++i) {
        std::string line = TitleLines[i].Trimmed();
        if (!line.empty()) title += ". " + line;
    }
    return title;
}

void ClearProjectTitle() {
    for (int32_t i = TitleLines.LBound(); i <= TitleLines.UBound(); ++i) TitleLines[i] = "";
}

void InstallReadyTextProviders() {
    // Both texts are fetched when asked for, so a title changed later shows without registering
    // again.
    SetReadyTextProviders([] { return Str(1440); }, [] { return GetProjectTitle(); });
}

int32_t TimeScrollMaximum() {
    return LastResultStep(SimulationDuration, TimeStepLength);
}

// With start 1, step length 2 and duration 24, time 8.2 gives 7.2 / 2 = 3.6, so bar value 4. A
// time after the end, or a step length of 0, gives the maximum.
int32_t TimeBarValueForTime(float t, int32_t minimum, int32_t maximum) {
    if (t < ResultStartTime) return minimum;
    float end = ResultStartTime + SimulationDuration;
    if (t <= end && TimeStepLength > 0) {
        int32_t value = RoundHalfEven(double(t - ResultStartTime) / double(TimeStepLength));
        return value > maximum ? maximum : value;
    }
    return maximum;
}

void SetCurrentStep(int32_t value) {
    CurrentStep = value;
    CurrentTime = float(TimeStepLength * float(value) + ResultStartTime);
    if (Shell().showTimeLabel) Shell().showTimeLabel();
}

int32_t MapValuesStep = 0;

void ReadStepValues(int32_t value) {
    // Set before the hooks run, so a hook that looks at it sees the new step.
    MapValuesStep = value;
    if (Shell().loadFlowDirections) Shell().loadFlowDirections(value);
    if (NodeMapParameter != 15 && Shell().readNodeStepValues)
        Shell().readNodeStepValues(NodeMapParameter, value);
    // Link quantity 7 is filled by copyReverseFlowValues alone; readLinkStepValues is not called
    // for it even when that hook is not set.
    if (LinkMapParameter == 7) {
        if (Shell().copyReverseFlowValues) Shell().copyReverseFlowValues(value);
    } else if (Shell().readLinkStepValues) {
        Shell().readLinkStepValues(LinkMapParameter, value);
    }
}

}  // namespace pelmo
