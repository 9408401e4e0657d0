// The model's globals defined, the kind names, and their reset to an empty model.
#include "model/model_state.h"

namespace pelmo {

// Counts and capacities.
int32_t NodeCount = 0, JunctionCount = 0, TankCount = 0, LinkCount = 0, PipeCount = 0;
int32_t PumpCount = 0, HydrantCount = 0, ValveCount = 0;
int32_t NodeCapacity = 0, LinkCapacity = 0;

// Node arrays.
VArray<std::string> NodeNames;
// The node arrays are all reset with bounds 1 to 0, so a node's number, counted from 1, is meant
// to serve as the same index in each of them. Resizing one without the others would break that.
VArray<double> NodeX, NodeY, NodeZ;
VArray<int32_t> NodeKinds, NodeDemandCounts;
VArray2<NodeDemand> NodeDemands;
VArray<int32_t> NodeInfoFlags;

// Link arrays.
VArray<std::string> LinkNames, LinkNode1Names, LinkNode2Names;
VArray<int32_t> LinkNode1, LinkNode2, LinkKinds;
VArray<float> LinkDiameters, LinkLengths, LinkRoughness, LinkLocalLosses;
VArray<int32_t> LinkCurveNumbers, LinkStatus;
VArray<LinkRecord> LinkRecords;
VArray<float> LinkMapLengths;
VArray<int32_t> LinkInfoFlags;
VArray<float> LinkMapValues;
VArray<int32_t> LinkFlowDirections;
VArray<float> LinkSpareValues;

VArray<TankRecord> Tanks;
VArray<ValveRecord> Valves;

// Curves and patterns.
VArray<PumpCurve> PumpCurves, HydrantCurves, EditPumpCurves, EditHydrantCurves;
VArray<TankCurve> TankCurves, EditTankCurves;
int32_t PumpCurveCount = 0, HydrantCurveCount = 0;
int32_t HourPatternCount = 0, HourPatternMaxLength = 0;
VArray<int32_t> HourPatternNumbers, HourPatternLengths;
VArrayRows<float> HourPatternValues;
VArray<Fixed80> HourPatternComments;
VArray<int32_t> HourPatternCommentSteps;
VArray<int32_t> DayPatternNumbers;
VArray<Fixed80> DayPatternComments;
VArray2<float> DayPatternValues;
VArray<FactorRecord> LeakageRates, CorrectionFactors;
VArray<int32_t> LeakageDefined, CorrectionDefined;
VArray<GrowthRecord> GrowthRates;
int32_t GrowthPatternRows = 0;
int32_t PatternTimeStep = 0, PatternTimeUnit = 0;
std::string PatternTimeComment;

// Control rules, water quality, reliability.
VArray<ControlRecord> ControlRules, FlushRules;
VArray<PressureSetting> PressureSettings;
float DefaultPressureThreshold = 0, LastControlTime = 0;
int32_t PeriodControl = 0, SkipNullPeriods = 0;
VArray<InitialQuality> InitialQualities;
VArray<ReactionRecord> BulkReactions, WallReactions, TankReactions;
VArray<QualitySource> QualitySources;
// The starting value -99 is repeated in ResetControlsAndQuality, and the two must stay equal.
float GlobalBulkCoeff = 0, GlobalWallCoeff = 0, Diffusivity = 0, LimitingPotential = -99;  // -99: none
std::string QualityOptionsComment, GlobalBulkComment, GlobalWallComment, DiffusivityComment,
    LimitingPotentialComment;
int32_t ConcPatternCount = 0, ConcPatternMaxLength = 0;
// These numbers are float, while the hour and day pattern numbers are int32_t. A float holds whole
// numbers exactly up to 16,777,216, so ordinary pattern numbers compare correctly after
// conversion.
VArray<float> ConcPatternNumbers;
VArray<int32_t> ConcPatternLengths;
VArrayRows<float> ConcPatternValues;
VArray<Fixed80> ConcPatternComments;
Fixed16 TraceNodeName;
int32_t TraceNodeIndex = 0;
std::string ChemicalName;
VArray<ReliabilityItem> ReliabilityItems;
int32_t ReliabilityItemCount = 0;
int32_t HeadLossFormula = 0;
float Density = 0, Viscosity = 0;
VArray<Fixed80> StfOptionComments;
// The two kept-line lists are plain vectors, counted from 0 and emptied with clear(), unlike the
// VArray tables, whose bounds are set by ReDim.
std::vector<std::string> StfKeptInitialLines;
std::vector<XyKeptPlace> XyKeptPlaceLines;

// Coordinates, polylines, titles, log.
VArray<CoordRecord> CoordRecords;
int32_t CoordRecordCount = 0, CoordSearchPos = 0;
bool AllNodesHaveCoordinates = true;
VArray<Polyline> Polylines;
VArray<ContourLine> ContourLines;
int32_t ContourLineCount = 0;
std::string PolylineFileComment;
VArray<Fixed80> TitleLines;
Fixed80 ProjectTitle;
std::string LogFileName;
bool InputErrorsLogged = false;

// Name indexes.
VArray<std::string> NodeIndexNames, LinkIndexNames, CoordIndexNames;
VArray<int32_t> NodeIndexNumbers, LinkIndexNumbers, CoordIndexNumbers;
int32_t NodeIndexCount = 0, LinkIndexCount = 0, CoordIndexCount = 0;

// Results.
VArray<float> NodeMapValues;
int32_t NodeMapParameter = 0, LinkMapParameter = 0, NodeParamChoice = 0, LinkParamChoice = 0;
float ResultStartTime = 0, TimeStepLength = 0, SimulationDuration = 0;
int32_t ResultTimeUnit = 0, CurrentStep = 0;
float CurrentTime = 0;
VArray2<float> NodeStatistics, LinkStatistics;
int32_t NodeStatMode = 0, LinkStatMode = 0;
VArray<float> NodeSuppliedPercent, NodeSuppliedSums, NodeDemandSums;
bool ReliabilityCalculated = false;
float HydraulicTimeStep = 0, HydraulicAccuracy = 0, MinimumTravelTime = 0;
int32_t MaxIterations = 0, MaxSegmentsPerPipe = 0;
// 64-bit, because an int32_t offset would end at 2,147,483,647.
int64_t OutElementsOffset = 0, OutStepsOffset = 0;
VArray2<int32_t> ReverseFlowLinks;
bool FlowReversalsScanned = false;
bool ResetLegendLimits = false;

// Map legends.
VArray2<float> NodeAutoClassLimits, NodeClassLimits, LinkAutoClassLimits, LinkClassLimits;
VArray2<float> NodeScaleLimits, LinkScaleLimits;
VArray<int32_t> NodeLegendColors, LinkLegendColors, GreyLegendColors, SchemeNoClassColors;
int32_t MapColorScheme = 0;

// Selection, focus and flags.
int32_t CurrentNodeIndex = 0, CurrentLinkIndex = 0, HighlightNodeIndex = 0, HighlightLinkIndex = 0;
KeyedCollection<std::string> SelectedNodes, SelectedLinks;
ProjectModifiedFlag ProjectModified;
bool DialogCancelled = false;

// The new state is stored before any hook runs, so a hook that reads the flag already sees it.
// Every assignment of true calls the hooks, even when the flag was true before; an assignment of
// false calls none.
ProjectModifiedFlag& ProjectModifiedFlag::operator=(bool modified) {
    modified_ = modified;
    // The loop walks the live map in key order, so a hook must not erase its own entry while it
    // runs: the iterator still stands on it. An empty std::function is passed over, since calling
    // one throws std::bad_function_call.
    if (modified)
        for (const auto& [window, hook] : ProjectEditedHooks())
            if (hook) hook();
    return *this;
}

// The map is a local static, built at the first call, so it can be used during static
// initialisation whichever source file starts first. Callers get the map itself and change it in
// place. It holds one hook per key, so assigning to a key already present replaces the earlier
// hook. ResetModelState leaves the map alone, and subscriptions outlive a change of model.
std::map<std::string, std::function<void()>>& ProjectEditedHooks() {
    static std::map<std::string, std::function<void()>> hooks;
    return hooks;
}
int32_t NodeInfoMask = 0, LinkInfoMask = 0;
bool RemoveAreaInside = false, RemoveAreaOutside = false;
// The extent starts inside out, so that the first coordinate compared replaces both ends: with x =
// 350, the smaller of 1E20 and 350 is 350, and so is the larger of -1E20 and 350. While minimum
// exceeds maximum, no point has been taken in.
double MapXMin = 1E20, MapXMax = -1E20, MapYMin = 1E20, MapYMax = -1E20;
bool ProFileLoaded = false, PatFileLoaded = false, ControlsLoaded = false, WqiFileLoaded = false,
     BrkFileLoaded = false, PhfFileLoaded = false, ConFileLoaded = false;

namespace {

// Kind names of the string table, by kind.
constexpr int32_t kNodeKindIds[] = {1900, 1901};
// The position is the kind and the numbers are not in order: kind 0 gives 1905, kind 1 gives 1902
// and kind 9 gives 1916. Sorting the list would swap the names.
constexpr int32_t kLinkKindIds[] = {1905, 1902, 1903, 1904, 1906, 1907, 1908, 1909, 1910, 1916};

// Its constructor gives the arrays their empty-model bounds before main starts. Objects in one
// source file are initialised in the order of their definition, so this one must stay below every
// global that the reset touches and that has a constructor; one defined further down would be
// reset before it was built.
struct StartUpShapes {
    StartUpShapes() { ResetModelState(); }
} startUpShapes;

}  // namespace

// Only kinds 4 to 8 have a name; 0 to 3 and 9 give an empty text, as does a number outside 0 to 9.
// Both results are static, so the returned reference stays valid.
const std::string& ValveTypeNames(int32_t kind) {
    static const std::string names[10] = {"", "", "", "", "PRV", "PSV", "PBV", "FCV", "TCV", ""};
    static const std::string none;
    return kind >= 0 && kind <= 9 ? names[kind] : none;
}

// The range test comes before the lookup, so an unknown kind gives an empty text instead of
// reading past the table.
std::string NodeKindNames(int32_t kind) {
    return kind >= 0 && kind <= 1 ? Str(kNodeKindIds[kind]) : std::string();
}

std::string LinkKindNames(int32_t kind) {
    return kind >= 0 && kind <= 9 ? Str(kLinkKindIds[kind]) : std::string();
}

namespace {

// The network: counts, node and link arrays, tanks and valves.
void ResetNetwork() {
    NodeCount = JunctionCount = TankCount = LinkCount = PipeCount = 0;
    PumpCount = HydrantCount = ValveCount = 0;
    NodeCapacity = LinkCapacity = 0;

    // Bounds are inclusive: 1 to 0 holds no element, while 0 to 0 holds one, at index 0. Each
    // braced list must contain pointers of a single type, which is why arrays are grouped by
    // element type here.
    for (auto* a : {&NodeNames}) a->ReDim(1, 0);
    for (auto* a : {&NodeX, &NodeY, &NodeZ}) a->ReDim(1, 0);
    for (auto* a : {&NodeKinds, &NodeDemandCounts, &NodeInfoFlags}) a->ReDim(1, 0);
    // The first dimension runs from 1 to 5 and the second from 1 to 0, so there are five rows with
    // no columns yet.
    NodeDemands.ReDim(1, 5, 1, 0);

    for (auto* a : {&LinkNames, &LinkNode1Names, &LinkNode2Names}) a->ReDim(1, 0);
    for (auto* a : {&LinkNode1, &LinkNode2, &LinkKinds, &LinkCurveNumbers, &LinkStatus, &LinkInfoFlags,
                    &LinkFlowDirections})
        a->ReDim(1, 0);
    for (auto* a : {&LinkDiameters, &LinkLengths, &LinkRoughness, &LinkLocalLosses, &LinkMapLengths,
                    &LinkMapValues, &LinkSpareValues})
        a->ReDim(1, 0);
    LinkRecords.ReDim(1, 0);
    // Tanks keeps an element 0 even in an empty model, whereas Valves has none. An upper bound of
    // 0 therefore means different things for the two.
    Tanks.ReDim(0, 0);
    Valves.ReDim(1, 0);
}

// The library curves and the patterns.
void ResetCurvesAndPatterns() {
    // Element 0 exists in each of these although the curve counts are 0, so the counts, not the
    // array sizes, tell how many curves there are.
    for (auto* a : {&PumpCurves, &HydrantCurves, &EditPumpCurves, &EditHydrantCurves}) a->ReDim(0, 0);
    for (auto* a : {&TankCurves, &EditTankCurves}) a->ReDim(0, 0);
    PumpCurveCount = HydrantCurveCount = 0;
    HourPatternCount = HourPatternMaxLength = 0;
    HourPatternNumbers.ReDim(1, 0);
    HourPatternLengths.ReDim(1, 0);
    HourPatternValues.ReDim(0, 0, 0, 0);
    HourPatternComments.ReDim(1, 0);
    HourPatternCommentSteps.ReDim(1, 0);
    DayPatternNumbers.ReDim(0, 0);
    DayPatternComments.ReDim(0, 0);
    // Eight rows, 0 to 7, by one column, 0.
    DayPatternValues.ReDim(0, 7, 0, 0);
    LeakageRates.ReDim(0, 0);
    CorrectionFactors.ReDim(0, 0);
    // Element 0 exists only after the ReDim above, so this line must follow it. A factor of 1
    // leaves whatever it multiplies unchanged; 0 would wipe it out.
    CorrectionFactors(0).Value = 1.0f;
    LeakageDefined.ReDim(0, 0);
    CorrectionDefined.ReDim(0, 0);
    GrowthRates.ReDim(0, 0);
    GrowthPatternRows = 0;
    PatternTimeStep = PatternTimeUnit = 0;
    PatternTimeComment.clear();
}

// The control rules, the water-quality tables, the reliability selection and the
// hydraulic options.
void ResetControlsAndQuality() {
    ControlRules.ReDim(0, 0);
    FlushRules.ReDim(0, 0);
    PressureSettings.ReDim(0, 0);
    DefaultPressureThreshold = LastControlTime = 0;
    PeriodControl = SkipNullPeriods = 0;
    InitialQualities.ReDim(0, 0);
    for (auto* a : {&BulkReactions, &WallReactions, &TankReactions}) a->ReDim(0, 0);
    QualitySources.ReDim(0, 0);
    GlobalBulkCoeff = GlobalWallCoeff = Diffusivity = 0;
    // Not 0 like its neighbours, because 0 would no longer mean "none".
    LimitingPotential = -99;
    for (auto* s : {&QualityOptionsComment, &GlobalBulkComment, &GlobalWallComment, &DiffusivityComment,
                    &LimitingPotentialComment})
        s->clear();
    ConcPatternCount = ConcPatternMaxLength = 0;
    ConcPatternNumbers.ReDim(1, 0);
    ConcPatternLengths.ReDim(1, 0);
    ConcPatternValues.ReDim(0, 0, 0, 0);
    ConcPatternComments.ReDim(1, 0);
    TraceNodeName = "";
    TraceNodeIndex = 0;
    ChemicalName.clear();
    ReliabilityItems.ReDim(0, 0);
    ReliabilityItemCount = 0;
    HeadLossFormula = 0;
    Density = Viscosity = 0;
    // Five entries, 0 to 4, are present whatever the model holds.
    StfOptionComments.ReDim(0, 4);
    StfKeptInitialLines.clear();
}

// Coordinates, polylines, the title and the input log.
void ResetCoordinatesAndTitle() {
    CoordRecords.ReDim(1, 0);
    CoordRecordCount = CoordSearchPos = 0;
    // True for an empty model, which has no node lacking coordinates.
    AllNodesHaveCoordinates = true;
    Polylines.ReDim(0, 0);
    ContourLines.ReDim(0, 0);
    ContourLineCount = 0;
    PolylineFileComment.clear();
    XyKeptPlaceLines.clear();
    TitleLines.ReDim(0, 8);
    ProjectTitle = "";
    LogFileName.clear();
    InputErrorsLogged = false;
}

// The name indexes.
void ResetNameIndexes() {
    // Names, numbers and counts are emptied together, so that no count reaches beyond its arrays.
    for (auto* a : {&NodeIndexNames, &LinkIndexNames, &CoordIndexNames}) a->ReDim(1, 0);
    for (auto* a : {&NodeIndexNumbers, &LinkIndexNumbers, &CoordIndexNumbers}) a->ReDim(1, 0);
    NodeIndexCount = LinkIndexCount = CoordIndexCount = 0;
}

// What the map shows and the results read.
void ResetResults() {
    NodeMapValues.ReDim(1, 0);
    NodeMapParameter = LinkMapParameter = NodeParamChoice = LinkParamChoice = 0;
    ResultStartTime = TimeStepLength = SimulationDuration = 0;
    ResultTimeUnit = CurrentStep = 0;
    CurrentTime = 0;
    NodeStatistics.ReDim(1, 3, 1, 0);
    LinkStatistics.ReDim(1, 3, 1, 0);
    NodeStatMode = LinkStatMode = 0;
    for (auto* a : {&NodeSuppliedPercent, &NodeSuppliedSums, &NodeDemandSums}) a->ReDim(1, 0);
    ReliabilityCalculated = false;
    HydraulicTimeStep = HydraulicAccuracy = MinimumTravelTime = 0;
    MaxIterations = MaxSegmentsPerPipe = 0;
    OutElementsOffset = OutStepsOffset = 0;
    ReverseFlowLinks.ReDim(1, 2, 1, 0);
    // Cleared along with ReverseFlowLinks; left true, it would present the emptied list as the
    // outcome of a scan.
    FlowReversalsScanned = false;
    ResetLegendLimits = false;
}

// The legends' class limits and colours.
void ResetLegends() {
    // The legend tables have fixed sizes that do not depend on the network: 10 by 16 limits for
    // nodes (160) and 10 by 8 for links (80).
    NodeAutoClassLimits.ReDim(0, 9, 0, 15);
    NodeClassLimits.ReDim(0, 9, 0, 15);
    LinkAutoClassLimits.ReDim(0, 9, 0, 7);
    LinkClassLimits.ReDim(0, 9, 0, 7);
    NodeScaleLimits.ReDim(0, 9, 0, 15);
    LinkScaleLimits.ReDim(0, 9, 0, 7);
    for (auto* a : {&NodeLegendColors, &LinkLegendColors, &GreyLegendColors}) a->ReDim(0, 9);
    SchemeNoClassColors.ReDim(0, 3);
    MapColorScheme = 0;
}

// The selection, the map's extent and the loaded flags.
void ResetSelectionAndFlags() {
    CurrentNodeIndex = CurrentLinkIndex = HighlightNodeIndex = HighlightLinkIndex = 0;
    SelectedNodes.Clear();
    SelectedLinks.Clear();
    // The assignment runs from right to left and hands false to ProjectModifiedFlag, so a reset
    // calls no edit hook, not even at start-up.
    ProjectModified = DialogCancelled = false;
    NodeInfoMask = LinkInfoMask = 0;
    RemoveAreaInside = RemoveAreaOutside = false;
    MapXMin = MapYMin = 1E20;
    MapXMax = MapYMax = -1E20;
    ProFileLoaded = PatFileLoaded = ControlsLoaded = WqiFileLoaded = BrkFileLoaded = PhfFileLoaded =
        ConFileLoaded = false;
}

}  // namespace

// Each helper sets its own group of globals and reads none of another's, so their order does not
// matter. A global added to the model needs a line in one of them, or its value from the previous
// project carries over into the next.
void ResetModelState() {
    ResetNetwork();
    ResetCurvesAndPatterns();
    ResetControlsAndQuality();
    ResetCoordinatesAndTitle();
    ResetNameIndexes();
    ResetResults();
    ResetLegends();
    ResetSelectionAndFlags();
}

}  // namespace pelmo
