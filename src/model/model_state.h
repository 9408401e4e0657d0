#pragma once
// The network the program works on: element arrays with their counts, the tables of the
// section files, the name indexes, the results of the current time step and the shared
// flags. Every subsystem reads and writes these globals directly; there is no document
// object between them.
//
// Conventions:
// - Elements are numbered from 1 in array order; 0 means "none" or "not found".
// - Arrays whose lower bound is 0 and whose entries are used from 1 keep entry 0 as a spare
//   holding no element; they are emptied by re-dimensioning them to the single entry 0.
// - No array of an element family is shorter than its count; entries above the count are
//   meaningless (while a file is read the node and link arrays grow ahead in steps of 510).
// - Node names are stored upper-cased; link names keep their case; look-up by name ignores
//   case (name_index.h). Records hold names in 16-character fixed fields.
// - Blocks: junctions 1 .. JunctionCount, then the tanks. Links: the pipe block (kinds 0, 1
//   and 9), then the pumps (2), the hydrants (3) and the valves (4 to 8), the last
//   ValveCount links being Valves() 1 .. ValveCount in the same order.
// - Whoever changes a count changes every array of the family in the same step
//   (network_edit.h); whoever changes names rebuilds that family's name index before the
//   next look-up; whoever changes input data sets ProjectModified.
// - Units: flows m3/h; levels, heads and lengths m; diameters mm.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "model/fixed_string.h"
#include "model/keyed_collection.h"
#include "platform/varray.h"
#include "resources/string_table.h"  // LanguageOffset lives with the string table

namespace pelmo {

using Fixed2 = FixedString<2>;
using Fixed3 = FixedString<3>;
using Fixed16 = FixedString<16>;
using Fixed40 = FixedString<40>;
using Fixed60 = FixedString<60>;
using Fixed80 = FixedString<80>;

// ---------------------------------------------------------------------------------------
// Code values

// Node kinds (NodeKinds()).
enum : int32_t { kNodeJunction = 0, kNodeTank = 1 };

// Link kinds (LinkKinds(), and the KindCode of the link and valve records as a float).
enum : int32_t {
    kLinkCheckValvePipe = 0,
    kLinkPipe = 1,
    kLinkPump = 2,
    kLinkHydrant = 3,
    kLinkPRV = 4,
    kLinkPSV = 5,
    kLinkPBV = 6,
    kLinkFCV = 7,
    kLinkTCV = 8,
    kLinkClosablePipe = 9,
};
inline bool IsPipeKind(int32_t kind) {
    return kind == 0 || kind == 1 || kind == 9;
}
inline bool IsValveKind(int32_t kind) {
    return kind >= 4 && kind <= 8;
}

// Initial link status (LinkStatus()).
enum : int32_t { kStatusClosed = 2, kStatusOpen = 3 };

// Tank types (TankRecord::TankType).
enum : int32_t { kTankFixedHead = 1, kTankCylindrical = 2, kTankVolumeCurve = 3 };

// Kind names. The valve keywords of the basic-data file, per link kind (0 .. 9): "PRV",
// "PSV", "PBV", "FCV", "TCV" for kinds 4 to 8, empty otherwise and outside 0 .. 9. They are
// the same in every language, so they need no window to fill them.
const std::string& ValveTypeNames(int32_t kind);
// Display names in the current language: nodes 0 .. 2 ("Node", "Reservoir", empty) and
// links 0 .. 9 ("Checkvalve", "Pipe", "Pump", "Hydrant", "PRV" .. "TCV", "Valve").
// Empty outside those ranges.
std::string NodeKindNames(int32_t kind);
std::string LinkKindNames(int32_t kind);

// ---------------------------------------------------------------------------------------
// Element records

// One consumption category of a node.
struct NodeDemand {
    float AvgDemand = 0;  // m3/h
    Fixed3 HourPattern;   // pattern numbers as text
    Fixed3 DayPattern;
    Fixed3 LeakPattern;
    Fixed3 CorrPattern;
    Fixed3 GrowthPattern;
    Fixed80 Comment;  // category 1 holds the node's comment (junctions and tanks)
};

// One reservoir/tank; found by name, not by position.
struct TankRecord {
    Fixed16 NodeName;
    int32_t TankType = 0;  // 1 fixed head, 2 cylindrical, 3 volume curve
    float InitLevel = 0;
    float MinLevel = 0;
    float MaxLevel = 0;
    float Diameter = 0;
    float MinVolume = 0;
    int32_t CurveID = 0;  // volume curve in TankCurves() (type 3)
    Fixed80 Comment;
};

// Parallel to the link arrays.
struct LinkRecord {
    Fixed16 Node1Name;
    Fixed16 Node2Name;
    float Diameter = 0;
    float Length = 0;
    float Roughness = 0;
    float LocalLoss = 0;
    float KindCode = 0;
    Fixed80 Comment;
};

// Valves() 1 .. ValveCount, in the order of the valve block.
struct ValveRecord {
    Fixed16 ValveName;
    Fixed16 Node1Name;
    Fixed16 Node2Name;
    float Diameter = 0;
    float KindCode = 0;  // 4 .. 8
    float Setting = 0;
    float LocalLoss = 0;
    Fixed80 Comment;
};

// ---------------------------------------------------------------------------------------
// Auxiliary records

struct PumpCurve {
    int32_t CurveNumber = 0;
    Fixed2 CurveType;  // curve kind code of the library file
    Fixed2 RowCount;   // number of rows as text
    std::array<float, 100> Column1{}, Column2{}, Column3{}, Column4{}, Column5{};  // row r at r
    Fixed80 Comment;
};

struct TankCurve {
    int32_t TankCurveNumber = 0;
    int32_t RowCount = 0;
    std::array<float, 10> Volumes{};  // point p at p - 1
    std::array<float, 10> Levels{};
    Fixed80 Comment;
};

struct ControlRecord {
    Fixed60 RuleText;  // the rule as written in the controls file
    Fixed40 Comment;
};

struct PressureSetting {
    Fixed16 NodeName;
    float Setting = 0;
};

struct FactorRecord {
    float Value = 0;
    Fixed80 Comment;
};

struct GrowthRecord {
    VArray<int32_t> Years{1, 5};
    VArray<float> Percentages{1, 5};
    Fixed80 Comment;
};

struct InitialQuality {
    Fixed16 NodeName;
    float InitialQuality = 0;
    std::string Comment;
};

struct ReactionRecord {
    Fixed16 ElementName;  // pipe or tank name
    float Coefficient = 0;
    Fixed80 Comment;
};

struct QualitySource {
    Fixed16 NodeName;
    float Concentration = 0;
    int32_t PatternNumber = 0;  // concentration pattern
    std::string Comment;
};

struct ReliabilityItem {
    Fixed16 Name;
    bool IsSection = false;  // false: a pipe, true: a section
};

struct CoordRecord {
    Fixed16 NodeName;
    double X = 0, Y = 0, GroundLevel = 0;
};

struct Polyline {
    std::string PolylineId;
    VArray<double> X;  // points
    VArray<double> Y;
};

struct ContourPoint {
    double X = 0, Y = 0;
};

struct ContourLine {
    bool Visible = false;
    int32_t ColorCode = 0;
    std::string Label;
    VArray<ContourPoint> Points;
};

// ---------------------------------------------------------------------------------------
// Counts and capacities

extern int32_t NodeCount;      // JunctionCount + TankCount
extern int32_t JunctionCount;  // nodes 1 .. JunctionCount
extern int32_t TankCount;      // nodes JunctionCount + 1 .. NodeCount; Tanks() 1 .. TankCount
extern int32_t LinkCount;
// Size of the pipe block. Kept only by the operations that recompute it (results reader,
// clipboard writer, area removal, data overview); everything else uses PipeBlockCount().
extern int32_t PipeCount;
extern int32_t PumpCount, HydrantCount, ValveCount;
extern int32_t NodeCapacity;  // bound of the node arrays while a basic-data file is read
extern int32_t LinkCapacity;

// LinkCount - PumpCount - HydrantCount - ValveCount.
inline int32_t PipeBlockCount() {
    return LinkCount - PumpCount - HydrantCount - ValveCount;
}
// A number of a node or link of the network as it stands.
inline bool ValidNode(int32_t node) {
    return node >= 1 && node <= NodeCount;
}
inline bool ValidLink(int32_t link) {
    return link >= 1 && link <= LinkCount;
}

// ---------------------------------------------------------------------------------------
// Node arrays (1 .. NodeCapacity while reading, else at least 1 .. NodeCount)

extern VArray<std::string> NodeNames;     // upper-cased
extern VArray<double> NodeX, NodeY;       // map coordinates
extern VArray<double> NodeZ;              // ground level (m)
extern VArray<int32_t> NodeKinds;         // 0 junction, 1 tank
extern VArray<int32_t> NodeDemandCounts;  // categories in use, 0 .. 5 (0 for tanks)
extern VArray2<NodeDemand> NodeDemands;   // (category 1 .. 5, node)
extern VArray<int32_t> NodeInfoFlags;     // annotation bit mask; sized when the map opens

// ---------------------------------------------------------------------------------------
// Link arrays (1 .. LinkCapacity while reading, else at least 1 .. LinkCount)

extern VArray<std::string> LinkNames;  // case as entered
extern VArray<std::string> LinkNode1Names, LinkNode2Names;
extern VArray<int32_t> LinkNode1, LinkNode2;  // 0 when the name is not a node
extern VArray<int32_t> LinkKinds;
extern VArray<float> LinkDiameters;  // mm
extern VArray<float> LinkLengths;    // m
extern VArray<float> LinkRoughness;
extern VArray<float> LinkLocalLosses;
extern VArray<int32_t> LinkCurveNumbers;  // pumps and hydrants
extern VArray<int32_t> LinkStatus;        // 2 closed, 3 open
extern VArray<LinkRecord> LinkRecords;
extern VArray<float> LinkMapLengths;  // half the straight distance between the end nodes
extern VArray<int32_t> LinkInfoFlags;
extern VArray<float> LinkMapValues;         // link quantity shown at the current step
extern VArray<int32_t> LinkFlowDirections;  // 1, -1 or 0 at the current step
extern VArray<float> LinkSpareValues;       // per-link values kept in step with the others

// Tanks() 0 .. TankCount (records from 1); Valves() 1 .. ValveCount.
extern VArray<TankRecord> Tanks;
extern VArray<ValveRecord> Valves;

// ---------------------------------------------------------------------------------------
// Curves and patterns

extern VArray<PumpCurve> PumpCurves, HydrantCurves;  // 0 .. count, found by CurveNumber
extern VArray<TankCurve> TankCurves;
extern VArray<PumpCurve> EditPumpCurves, EditHydrantCurves;  // working copies of the curve editor
extern VArray<TankCurve> EditTankCurves;
extern int32_t PumpCurveCount, HydrantCurveCount;

extern int32_t HourPatternCount;            // hour patterns in the file (counting pass)
extern int32_t HourPatternMaxLength;        // most multipliers of one hour pattern
extern VArray<int32_t> HourPatternNumbers;  // 1 .. HourPatternCount + 10; negative: not written back
extern VArray<int32_t> HourPatternLengths;
extern VArrayRows<float> HourPatternValues;  // (slot 0 .., step 0 ..), each slot as long as its pattern
extern VArray<Fixed80> HourPatternComments;
// By slot: the step its comment followed on its line (0 or beyond: the pattern's last line).
extern VArray<int32_t> HourPatternCommentSteps;
extern VArray<int32_t> DayPatternNumbers;                     // by pattern number: number of day factors read
extern VArray<Fixed80> DayPatternComments;                    // by pattern number
extern VArray2<float> DayPatternValues;                       // (day 0 .. 7, pattern 0 .. n)
extern VArray<FactorRecord> LeakageRates, CorrectionFactors;  // by entry number; 0.0 / 1.0 default
extern VArray<int32_t> LeakageDefined, CorrectionDefined;     // 1 where the entry was read
extern VArray<GrowthRecord> GrowthRates;                      // by entry number
extern int32_t GrowthPatternRows;                             // highest growth-entry number accepted
extern int32_t PatternTimeStep;
extern int32_t PatternTimeUnit;  // 0 seconds, 1 minutes, 2 hours
extern std::string PatternTimeComment;

// ---------------------------------------------------------------------------------------
// Control rules, water quality, reliability selection

extern VArray<ControlRecord> ControlRules;  // 0 .. n, file order
extern VArray<ControlRecord> FlushRules;
extern VArray<PressureSetting> PressureSettings;
extern float DefaultPressureThreshold;
extern float LastControlTime;  // hours
extern int32_t PeriodControl;  // periodic control rules on (1) / off (0)
extern int32_t SkipNullPeriods;

extern VArray<InitialQuality> InitialQualities;
extern VArray<ReactionRecord> BulkReactions, WallReactions, TankReactions;
extern VArray<QualitySource> QualitySources;
extern float GlobalBulkCoeff, GlobalWallCoeff, Diffusivity, LimitingPotential;
extern std::string QualityOptionsComment, GlobalBulkComment, GlobalWallComment, DiffusivityComment,
    LimitingPotentialComment;
extern int32_t ConcPatternCount, ConcPatternMaxLength;
extern VArray<float> ConcPatternNumbers;  // 1 .. ConcPatternCount + 10
extern VArray<int32_t> ConcPatternLengths;
extern VArrayRows<float> ConcPatternValues;  // (slot 0 .., step 0 ..), each slot as long as its pattern
extern VArray<Fixed80> ConcPatternComments;
extern Fixed16 TraceNodeName;
extern int32_t TraceNodeIndex;
extern std::string ChemicalName;

extern VArray<ReliabilityItem> ReliabilityItems;  // 0 .. n
extern int32_t ReliabilityItemCount;

// Calculation values carried by the controls file and the results file.
extern int32_t HeadLossFormula;  // 0 Hazen-Williams, 1 D-W iterative, 2 D-W direct, 3 Chezy-Manning
extern float Density, Viscosity;
extern VArray<Fixed80> StfOptionComments;  // 0 .. 4
// Lines of the controls file's [INITIAL] section that set nothing when read (naming a link
// the network lacks), kept as read so that a save writes them back.
extern std::vector<std::string> StfKeptInitialLines;
// Lines of the coordinates file that place a node the network lacks (none of the basic data
// file, or one its read left out), kept as read so that a save writes them back where they
// stood: each with the name of the node whose line it followed ("" for none).
struct XyKeptPlace {
    std::string after;
    std::string line;
};
extern std::vector<XyKeptPlace> XyKeptPlaceLines;

// ---------------------------------------------------------------------------------------
// Coordinates, polylines, titles, log

extern VArray<CoordRecord> CoordRecords;  // 1 .. CoordRecordCount, as read; erased after matching
extern int32_t CoordRecordCount;
extern int32_t CoordSearchPos;            // where the next search by name starts
extern bool AllNodesHaveCoordinates;      // true until a node is missing from the coordinates
extern VArray<Polyline> Polylines;        // 0 .. n, the PXY file's polylines
extern VArray<ContourLine> ContourLines;  // 0 .. ContourLineCount, drawn on the map
extern int32_t ContourLineCount;
extern std::string PolylineFileComment;
extern VArray<Fixed80> TitleLines;  // 0 .. 8 (fixed), lines 1 .. 8
extern Fixed80 ProjectTitle;
extern std::string LogFileName;  // the project's input-error log
extern bool InputErrorsLogged;

// ---------------------------------------------------------------------------------------
// Name indexes (name_index.h): keys in element order and numbers in key order, as
// NodeIndexKeys() and NodeIndexOrder() .. give them.

extern VArray<std::string> NodeIndexNames, LinkIndexNames, CoordIndexNames;
extern VArray<int32_t> NodeIndexNumbers, LinkIndexNumbers, CoordIndexNumbers;
extern int32_t NodeIndexCount, LinkIndexCount, CoordIndexCount;

// ---------------------------------------------------------------------------------------
// Results of the current time step

extern VArray<float> NodeMapValues;                 // 1 .. NodeCount
extern int32_t NodeMapParameter, LinkMapParameter;  // quantity codes of the map colouring
extern int32_t NodeParamChoice, LinkParamChoice;    // options chosen in the parameter dialog
extern float ResultStartTime, TimeStepLength, SimulationDuration;
extern int32_t ResultTimeUnit;  // 1 day, 2 hour, 3 minute, 4 second
extern int32_t CurrentStep;
extern float CurrentTime;
extern VArray2<float> NodeStatistics, LinkStatistics;  // (1 min, 2 max, 3 average; element)
extern int32_t NodeStatMode, LinkStatMode;             // 0 current step, 1 minimum, 2 maximum, 3 average
// Supply reliability (node quantity 15): per node the demand asked and supplied, summed over
// every step of the open results, and the percentage supplied (100 where nothing was asked).
extern VArray<float> NodeSuppliedPercent, NodeSuppliedSums, NodeDemandSums;
// True once the three arrays hold a complete computation for the open results.
extern bool ReliabilityCalculated;
// Values of the results header that only the summary shows.
extern float HydraulicTimeStep, HydraulicAccuracy, MinimumTravelTime;
extern int32_t MaxIterations, MaxSegmentsPerPipe;
// Positions in the open results file, counted from 1 as the readers' formulas do: the
// element section and time-step record 0. 64-bit, since a long calculation of a large
// network passes 2 GB.
extern int64_t OutElementsOffset, OutStepsOffset;
// The reverse-flow scan: (1 directions seen as bits 1 backward, 2 forward; 2 the step at
// which both were seen; link). FlowReversalsScanned: it holds the scan of these results.
extern VArray2<int32_t> ReverseFlowLinks;
extern bool FlowReversalsScanned;
// The map takes the default class limits when it loads next (set by opening results).
extern bool ResetLegendLimits;

// ---------------------------------------------------------------------------------------
// Map legends (ranges.h)

extern VArray2<float> NodeAutoClassLimits, NodeClassLimits;  // (class 0 .. 9, node quantity 0 .. 15)
extern VArray2<float> LinkAutoClassLimits, LinkClassLimits;  // (class 0 .. 9, link quantity 0 .. 7)
// The class limits as the project's display settings store them (same shapes).
extern VArray2<float> NodeScaleLimits, LinkScaleLimits;
extern VArray<int32_t> NodeLegendColors, LinkLegendColors, GreyLegendColors;  // 0 .. 9
extern VArray<int32_t> SchemeNoClassColors;                                   // 0 .. 3, by MapColorScheme
extern int32_t MapColorScheme;

// ---------------------------------------------------------------------------------------
// Selection, focus and shared flags

extern int32_t CurrentNodeIndex, CurrentLinkIndex;
extern int32_t HighlightNodeIndex, HighlightLinkIndex;
extern KeyedCollection<std::string> SelectedNodes, SelectedLinks;  // key = name
// Input changed since the last save. Whoever changes input data sets it, and each setting
// runs the ProjectEditedHooks: the windows that show input values renew them once the edit
// is over (a hook only notes that it must; the edit may not be done yet).
class ProjectModifiedFlag {
public:
    ProjectModifiedFlag& operator=(bool modified);
    operator bool() const { return modified_; }

private:
    bool modified_ = false;
};
extern ProjectModifiedFlag ProjectModified;
// By window name.
std::map<std::string, std::function<void()>>& ProjectEditedHooks();
extern bool DialogCancelled;  // the last modal dialog was cancelled or failed its checks
extern int32_t NodeInfoMask, LinkInfoMask;
extern bool RemoveAreaInside, RemoveAreaOutside;   // an area removal is under way
extern double MapXMin, MapXMax, MapYMin, MapYMax;  // extent of the node coordinates

// Loaded flags.
extern bool ProFileLoaded, PatFileLoaded, ControlsLoaded, WqiFileLoaded, BrkFileLoaded, PhfFileLoaded,
    ConFileLoaded;

// ---------------------------------------------------------------------------------------

// Puts every variable above into its start-up state: arrays empty (the spare-0 arrays hold
// only entry 0; the fixed tables keep their fixed bounds), counts and capacities 0, flags
// off, extents empty (+1E20 .. -1E20). Used at start-up and by tests; clearing the model
// between projects is a different, narrower operation.
void ResetModelState();

}  // namespace pelmo
