// The checked contents of a results file put into the model: counts, header values and
// file names, the nodes, links, valves and tanks, name indexes, offsets and class limits.
#include <algorithm>

#include "calc/results_file.h"
#include "calc/results_stream.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "model/ranges.h"
#include "shell/main_logic.h"
#include "shell/shell_state.h"
#include "shell/unit_labels.h"

namespace pelmo {

namespace {

// The header's counts and values into the model's state and settings, and its file names
// (the coordinates file only when found).
void StoreHeaderValues(const ResultsContents& c) {
    clsPelmo& app = AppObject();
    clsFiles& files = app.Files();
    clsSettings& settings = app.Settings();

    // The counts go in first because the later steps size their arrays and bound their loops by
    // these globals, not by c.
    NodeCount = c.nodes, TankCount = c.tanks, LinkCount = c.links;
    PumpCount = c.pumps, HydrantCount = c.hydrants, ValveCount = c.valves;
    // Junctions and pipes are what remains once the special kinds are taken off: 10 nodes with 2
    // tanks give 8 junctions, and 20 links with 2 pumps, 0 hydrants and 3 valves give 15 pipes.
    JunctionCount = NodeCount - TankCount;
    PipeCount = LinkCount - PumpCount - HydrantCount - ValveCount;
    NodeCapacity = NodeCount;
    LinkCapacity = LinkCount;
    settings.Qualflag = c.qualflag;
    TraceNodeIndex = c.traceNode;
    HeadLossFormula = c.formula;
    MaxIterations = c.iterations;
    MaxSegmentsPerPipe = c.segments;
    ResultStartTime = c.start;
    TimeStepLength = c.step;
    SimulationDuration = c.duration;
    ResultTimeUnit = c.timeUnit;
    ResultTimeUnitName = c.timeUnitName;
    HydraulicTimeStep = c.hydraulicStep;
    HydraulicAccuracy = c.accuracy;
    MinimumTravelTime = c.travelTime;
    Density = c.density;
    Viscosity = c.viscosity;
    Diffusivity = c.diffusivity;
    // The pressure captions follow the density of these results.
    settings.HUnits = Density == 9.81f ? 0 : 1;
    for (int i = 0; i <= 8; ++i) TitleLines(i) = c.titles[std::size_t(i)];
    ProjectTitle = c.projectTitle;
    files.PROfile = c.proFile;
    files.CONfile = c.conFile;
    files.PHFfile = c.phfFile;
    files.HBIfile = c.hbiFile;
    // An empty name leaves the one already set, so results opened with a coordinates file known
    // beforehand keep it.
    if (!c.xyFile.empty()) files.XYfile = c.xyFile;
    // Goes by the name alone; LoadMapFiles takes it back when that file's link leads out of the
    // folder.
    PhfFileLoaded = !files.PHFfile.empty();
    ChemicalName = c.chemical;
    QualityUnit = c.qualityUnit;
    app.Warnflag = c.warning;
}

// Sizes every node array to 1..N but fills only names and kinds here. Needs NodeCount and
// JunctionCount from StoreHeaderValues.
void StoreNodes(const ResultsContents& c) {
    const int32_t N = NodeCount;
    for (auto* a : {&NodeX, &NodeY, &NodeZ}) a->ReDim(1, N);
    for (auto* a : {&NodeKinds, &NodeDemandCounts, &NodeInfoFlags}) a->ReDim(1, N);
    NodeNames.ReDim(1, N);
    NodeMapValues.ReDim(1, N);
    NodeDemands.ReDim(1, 5, 1, N);
    for (int32_t i = 1; i <= N; ++i) {
        NodeNames(i) = c.nodeNames[std::size_t(i - 1)];
        // Tanks stand after the junctions in the node order: with 8 junctions among 10 nodes,
        // nodes 9 and 10 are tanks.
        NodeKinds(i) = i <= JunctionCount ? kNodeJunction : kNodeTank;
    }
}

// Must run after StoreNodes, as the end names of each link are looked up in NodeNames. The node
// numbers in c are 1-based and have to lie within 1..NodeCount.
void StoreLinks(const ResultsContents& c) {
    const int32_t L = LinkCount;
    for (auto* a : {&LinkNames, &LinkNode1Names, &LinkNode2Names}) a->ReDim(1, L);
    for (auto* a : {&LinkNode1, &LinkNode2, &LinkKinds, &LinkStatus, &LinkFlowDirections, &LinkCurveNumbers,
                    &LinkInfoFlags})
        a->ReDim(1, L);
    for (auto* a : {&LinkMapLengths, &LinkLengths, &LinkRoughness, &LinkMapValues, &LinkDiameters,
                    &LinkLocalLosses, &LinkSpareValues})
        a->ReDim(1, L);
    LinkRecords.ReDim(1, L);
    BulkReactions.ReDim(1, L);
    WallReactions.ReDim(1, L);
    for (int32_t i = 1; i <= L; ++i) {
        // The model's arrays start at 1, the vectors of the contents at 0.
        const std::size_t k = std::size_t(i - 1);
        LinkNames(i) = c.linkNames[k];
        LinkNode1(i) = c.node1[k];
        LinkNode2(i) = c.node2[k];
        LinkKinds(i) = c.kinds[k];
        LinkNode1Names(i) = NodeNames(LinkNode1(i));
        LinkNode2Names(i) = NodeNames(LinkNode2(i));
        LinkLengths(i) = c.lengths[k];
        LinkDiameters(i) = c.diameters[k];
        LinkRoughness(i) = c.roughness[k];
        LinkLocalLosses(i) = c.localLosses[k];
        BulkReactions(i) = ReactionRecord{LinkNames(i), c.bulk[k], {}};
        WallReactions(i) = ReactionRecord{LinkNames(i), c.wall[k], {}};
    }
}

// The valve records follow the valve block, so that the model keeps its shape; the file
// holds no valve settings.
void StoreValves() {
    Valves.ReDim(1, ValveCount);
    for (int32_t v = 1; v <= ValveCount; ++v) {
        // Valves are the last links: with 20 links and 3 valves, records 1 to 3 take links 18 to
        // 20.
        const int32_t l = LinkCount - ValveCount + v;
        ValveRecord& r = Valves(v);
        r.ValveName = LinkNames(l);
        r.Node1Name = LinkNode1Names(l);
        r.Node2Name = LinkNode2Names(l);
        r.Diameter = LinkDiameters(l);
        r.KindCode = float(LinkKinds(l));
        r.LocalLoss = LinkLocalLosses(l);
    }
}

// Fills tanks 1..T; element 0 is dimensioned but not written here. Each tank finds its name
// through its 1-based node number, so the node names must already be stored.
void StoreTanks(const ResultsContents& c) {
    const int32_t T = TankCount;
    Tanks.ReDim(0, T);
    TankReactions.ReDim(0, T);
    for (int32_t i = 1; i <= T; ++i) {
        const std::size_t k = std::size_t(i - 1);
        TankRecord& t = Tanks(i);
        t.NodeName = CleanString(NodeNames(c.tankNodes[k]), false);
        // The sign of the diameter selects the tank type: positive is a real diameter, negative
        // carries a volume curve number, zero means a fixed head.
        const float d = c.tankDiameters[k];
        if (d > 0) {
            t.TankType = kTankCylindrical, t.Diameter = d, t.CurveID = 0;
        } else if (d < 0) {
            // A stored -3 becomes curve 3, with the diameter itself set to 0.
            t.TankType = kTankVolumeCurve, t.Diameter = 0, t.CurveID = RoundHalfEven(-double(d));
        } else {
            t.TankType = kTankFixedHead, t.Diameter = 0, t.CurveID = 0;
        }
        t.MinLevel = c.tankMinLevels[k];
        t.MaxLevel = c.tankMaxLevels[k];
        t.MinVolume = c.tankMinVolumes[k];
        TankReactions(i) = ReactionRecord{t.NodeName, c.tankReactions[k], {}};
    }
}

// Turns the curve texts into numbers at the links they belong to, pumps right after the pipes and
// hydrants after the pumps. With 15 pipes and 2 pumps, pump 1 is link 16 and hydrant 1 is link 18.
// StoreLinks must have sized LinkCurveNumbers before.
void StoreCurveNumbers(const ResultsContents& c) {
    for (int32_t i = 1; i <= PumpCount; ++i)
        LinkCurveNumbers(PipeCount + i) = SafeCInt(c.pumpCurves[std::size_t(i - 1)]);
    for (int32_t i = 1; i <= HydrantCount; ++i)
        LinkCurveNumbers(PipeCount + PumpCount + i) = SafeCInt(c.hydrantCurves[std::size_t(i - 1)]);
}

// The class limits from the statistics, with the roughness range of the links.
void StoreClassLimits(const ResultsContents& c) {
    // Slots 1 to 38 hold the file's statistics in their order; 39 and 40 are added for the lowest
    // and highest roughness.
    VArray<float> limits(1, 40);
    for (int32_t i = 1; i <= 38; ++i) limits(i) = c.statistics[std::size_t(i - 1)];
    DefaultPressureThreshold = limits(22);
    // Values out of range are replaced before the limits are computed: a slot 20 of 0.05 becomes
    // 20, a slot 30 of -1 becomes 250.
    if (limits(20) < 0.1f) limits(20) = 20;
    if (limits(29) < 0) limits(29) = 0;
    if (limits(30) < 0) limits(30) = 250;
    // Starting from opposite extremes lets the first link set both ends; without links the two
    // values stay as they are here.
    limits(39) = 1E20f;
    limits(40) = -1E20f;
    for (int32_t i = 1; i <= LinkCount; ++i) {
        limits(39) = std::min(limits(39), LinkRoughness(i));
        limits(40) = std::max(limits(40), LinkRoughness(i));
    }
    ComputeAutoClassLimits(limits);
}

}  // namespace

// Expects contents that were read with kResultsRead, since the counts index the vectors without
// further checks. The order matters: header counts, then nodes, then links, and only then what
// copies link names or values.
void StoreResultsContents(const ResultsContents& c) {
    SetLoadedResultsIdentity(c.identity);
    StoreHeaderValues(c);
    StoreNodes(c);
    StoreLinks(c);
    StoreValves();
    StoreTanks(c);
    StoreCurveNumbers(c);
    BuildNodeIndex();
    BuildLinkIndex();

    // Both offsets are kept 1-based, so the element section after the 1324-byte header starts at
    // 1325.
    OutElementsOffset = kResultsHeaderSize + 1;
    OutStepsOffset = c.stepsOffset + 1;
    // The second dimension is empty and the flag is down, so no reversals of earlier results carry
    // over.
    ReverseFlowLinks.ReDim(1, 2, 1, 0);
    FlowReversalsScanned = false;
    StoreClassLimits(c);
    // Follows StoreHeaderValues, which sets HUnits from the density of these results.
    SetUnitLabels();
}

}  // namespace pelmo
