/*
 * Keeps the parallel node and link arrays in step while one element is added, moved or stripped of
 * what refers to it. An element is known by its position and positions are grouped by kind, so an
 * addition raises the total, grows the arrays, shifts any later entries up and then fills the
 * slot. The two reference removers run while the element still holds its position: they take its
 * records out of the side tables by name and leave the counts and the closing of the gap to the
 * caller. All of this works on shared model state, so the order of the steps matters.
 */
#include "model/network_edit.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "model/app_objects.h"
#include "model/control_rules.h"
#include "model/conversions.h"
#include "model/name_index.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"

namespace pelmo {
namespace {

void CheckLinkPosition(int32_t position) {
    if (position < 1 || position > LinkCount)
        throw std::out_of_range("link position " + std::to_string(position) + " outside 1.." +
                                std::to_string(LinkCount));
}

// Refuses 0 too, the end number of a link whose end node was not found.
void CheckNode(int32_t node) {
    if (node < 1 || node > NodeCount)
        throw std::out_of_range("node " + std::to_string(node) + " outside 1.." + std::to_string(NodeCount));
}

// The slot moves work on raw iterators into the storage, so an array that starts elsewhere or ends
// before LinkCount would be read and written outside its bounds. This check turns that into an
// exception.
template <class A>
void CheckArrayReachesCount(const A& a) {
    if (a.LBound() != 1 || a.UBound() < LinkCount)
        throw std::out_of_range("a link array is shorter than LinkCount " + std::to_string(LinkCount));
}

// Case and surrounding blanks do not count, so a name stored upper-cased in the arrays still
// matches a record that kept the spelling it was entered with.
bool SameName(std::string_view a, std::string_view b) {
    return EqualsNoCase(TrimBlanks(a), TrimBlanks(b));
}

// Removes the first record whose name field matches; the records after it move down and
// the table shrinks by one (to its spare entry 0 at the least). A name not found leaves
// the table as it is.
template <class Record, class Field>
void RemoveFirstNamed(VArray<Record>& table, const std::string& name, Field field) {
    int32_t upper = table.UBound();
    for (int32_t i = 1; i <= upper; ++i) {
        if (!SameName((table(i).*field).str(), name)) continue;
        // With four records and a match at 2, record 3 goes to 2 and 4 to 3; the old entry 4 is
        // then a duplicate, which the shrink to 3 cuts off.
        for (int32_t j = i; j < upper; ++j) table(j) = table(j + 1);
        table.ReDimPreserve(0, std::max(upper - 1, 0));
        return;
    }
}

// The node's five consumption categories back to empty ones.
void ClearCategories(int32_t node) {
    for (int32_t c = 1; c <= 5; ++c) NodeDemands(c, node) = NodeDemand{};
}

// Clears every link array's entry at the position, so that a new link inherits nothing
// from the link that was there before.
void ClearLinkSlot(int32_t p) {
    ForEachLinkArray([p](auto& a) { a(p) = {}; });
}

// Pads to three digits but does not cut longer numbers: 7 gives "007", 1000 gives "1000".
std::string ThreeDigits(int32_t counter) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%03d", int(counter));
    return buf;
}

// Counts from 1 on each call, so gaps are filled first: with 001 and 003 taken the result ends in
// 002. A result of 0 from find means the name is free. As find reads the name index, two calls
// without a rebuild in between give the same name even if the first one has been used.
template <class Find>
std::string NewName(const std::string& settingsPrefix, Find find) {
    for (int32_t counter = 1;; ++counter) {
        std::string candidate = settingsPrefix + ThreeDigits(counter);
        if (find(candidate) == 0) return candidate;
    }
}

bool AreaRemovalArmed() {
    return RemoveAreaInside || RemoveAreaOutside;
}

// The node named is the trace source of the water-quality options: asked (ask) whether the
// analysis becomes None, as the rules naming a node are asked about; without a question (an
// area removal, whose question said so) it becomes None. Kept, the options name a node that
// is gone, which the calculation refuses: the question says so.
void RemoveTraceSource(const std::string& name, bool ask) {
    if (!IsTraceSource(name)) return;
    clsSettings& settings = AppObject().Settings();
    // Cleared before the question, so the index is dropped even when the answer is No and the name
    // stays: the number it held is about to leave or pass to another node.
    TraceNodeIndex = 0;
    const std::string shown = CleanString(name, false);
    if (ask && MsgBox(StrFilled(2190, {shown}), vbYesNo + vbQuestion, AppObject().Name) != vbYes) return;
    settings.Qualflag = 0;
    TraceNodeName = "";
}

}  // namespace

bool IsTraceSource(const std::string& name) {
    return AppObject().Settings().Qualflag == 3 && SameName(TraceNodeName.str(), name);
}

void ResizeLinkArrays(int32_t upper) {
    if (upper < 1) return;
    ForEachLinkArray([upper](auto& a) { a.ReDimPreserve(1, upper); });
}

void ResizeNodeArrays(int32_t upper) {
    if (upper < 1) return;
    ForEachNodeArray([upper](auto& a) { a.ReDimPreserve(1, upper); });
    NodeDemands.ReDimPreserve(5, upper);
}

void ReserveNodeArrays(int32_t upper) {
    if (upper < 1) return;
    ForEachNodeArray([upper](auto& a) { a.Storage().reserve(std::size_t(upper)); });
    NodeDemands.Reserve(5, upper);
}

void ReserveLinkArrays(int32_t upper) {
    if (upper < 1) return;
    ForEachLinkArray([upper](auto& a) { a.Storage().reserve(std::size_t(upper)); });
}

int32_t AddNodeRecord(const std::string& name, double x, double y, double z) {
    ++JunctionCount;
    ++NodeCount;
    // Taken after both counts have grown: J is the new junction's place, which until now was the
    // first tank's, and N is the new last place. With 3 junctions and 2 tanks, J is 4 and N is 6,
    // and the tanks at 4 and 5 go to 5 and 6.
    const int32_t J = JunctionCount, N = NodeCount;
    ResizeNodeArrays(N);
    // The tanks move up one place, with their consumption categories: the first one holds
    // the tank's comment.
    for (int32_t i = N; i >= J + 1; --i) {
        NodeNames(i) = NodeNames(i - 1);
        NodeX(i) = NodeX(i - 1);
        NodeY(i) = NodeY(i - 1);
        NodeZ(i) = NodeZ(i - 1);
        NodeKinds(i) = NodeKinds(i - 1);
        NodeInfoFlags(i) = NodeInfoFlags(i - 1);
        NodeDemandCounts(i) = 0;
        for (int32_t c = 1; c <= 5; ++c) NodeDemands(c, i) = NodeDemands(c, i - 1);
    }
    // Place J still holds the categories of the tank that stood there, its comment included; the
    // new junction must not inherit them.
    ClearCategories(J);
    NodeDemandCounts(J) = 0;
    // End numbers from J on meant tanks, which have just moved up by one. Lower numbers are
    // junctions, and 0 is a missing end; both stay.
    for (int32_t l = 1; l <= LinkCount; ++l) {
        if (LinkNode1(l) >= J) ++LinkNode1(l);
        if (LinkNode2(l) >= J) ++LinkNode2(l);
    }
    NodeNames(J) = CleanString(UCase(name), false);
    NodeX(J) = x;
    NodeY(J) = y;
    NodeZ(J) = z;
    NodeKinds(J) = kNodeJunction;
    NodeInfoFlags(J) = NodeInfoMask;
    return J;
}

int32_t AddTankRecord(int16_t tankType, const std::string& name, double x, double y, double z,
                      float initLevel, float maxLevel, float minLevel, float diameter, float minVolume,
                      float curveId, const std::string& comment) {
    int32_t curve = RoundHalfEven(curveId);  // may throw: nothing is changed yet
    ++NodeCount;
    ++TankCount;
    const int32_t N = NodeCount, T = TankCount;
    ResizeNodeArrays(N);
    NodeKinds(N) = kNodeTank;
    Tanks.ReDimPreserve(0, T);
    ClearCategories(N);
    NodeNames(N) = CleanString(UCase(name), false);
    NodeX(N) = x;
    NodeY(N) = y;
    NodeZ(N) = z;
    NodeDemandCounts(N) = 0;
    NodeDemands(1, N).Comment = comment;

    TankRecord& t = Tanks(T);
    t = TankRecord{};
    t.TankType = tankType;
    // Unlike the node array, the record keeps the name's own case; SameName still pairs the two.
    t.NodeName = CleanString(name, false);
    t.InitLevel = initLevel;
    t.MinLevel = minLevel;
    t.MaxLevel = maxLevel;
    t.Diameter = diameter;
    t.MinVolume = minVolume;
    t.CurveID = curve;
    t.Comment = comment;

    NodeInfoFlags(N) = 0;
    ProjectModified = true;
    return N;
}

int32_t AddLinkRecord(int16_t kind, bool isClosable, const std::string& name, const std::string& node1Name,
                      const std::string& node2Name, float diameter, float length, float roughness,
                      float localLoss, int16_t curveNumber, int16_t status, float setting,
                      const std::string& comment) {
    // Checked before LinkCount grows, so a refused kind leaves the network unchanged.
    if (kind < 0 || kind > 9) throw std::invalid_argument("link kind " + std::to_string(kind));
    ++LinkCount;
    ResizeLinkArrays(LinkCount);
    // Right after the last link of the new link's block, the block counts taken before
    // they grow.
    int32_t p = LinkCount;
    // Pipes have no count of their own, so their block ends where the other three begin. With 5
    // pipes, 2 pumps, no hydrant and 1 valve, LinkCount is now 9: a new pipe gets 9 - 2 - 0 - 1 =
    // 6, a pump 9 - 0 - 1 = 8, a valve 9.
    if (IsPipeKind(kind))
        p = LinkCount - PumpCount - HydrantCount - ValveCount;
    else if (kind == kLinkPump)
        p = LinkCount - HydrantCount - ValveCount;
    else if (kind == kLinkHydrant)
        p = LinkCount - ValveCount;
    // A valve goes to the very end, into the entry the resize has just created, so nothing has to
    // move for it.
    if (!IsValveKind(kind)) InsertLinkSlot(p);
    ClearLinkSlot(p);

    LinkKinds(p) = kind;
    LinkNames(p) = name;
    LinkNode1Names(p) = node1Name;
    LinkNode2Names(p) = node2Name;
    LinkNode1(p) = FindNodeIndex(node1Name);
    LinkNode2(p) = FindNodeIndex(node2Name);
    LinkRecord& rec = LinkRecords(p);
    if (kind != kLinkPump && kind != kLinkHydrant) {
        LinkDiameters(p) = diameter;
        LinkLocalLosses(p) = localLoss;
        rec.Diameter = diameter;
        rec.LocalLoss = localLoss;
    }
    if (IsPipeKind(kind)) {
        LinkRoughness(p) = roughness;
        rec.Roughness = roughness;
        LinkLengths(p) = length;
        LinkMapLengths(p) = length;
    }
    rec.Node1Name = node1Name;
    rec.Node2Name = node2Name;
    rec.Comment = comment;
    if (IsPipeKind(kind)) {
        if (kind == kLinkPipe && isClosable) LinkKinds(p) = kLinkClosablePipe;
        rec.Length = length;
    } else if (kind == kLinkPump) {
        ++PumpCount;
        LinkCurveNumbers(p) = curveNumber;
    } else if (kind == kLinkHydrant) {
        ++HydrantCount;
        LinkCurveNumbers(p) = curveNumber;
    } else {
        // The valve's link and its record are both appended last, which keeps the order of
        // Valves() the same as that of the valve links.
        ++ValveCount;
        Valves.ReDimPreserve(1, ValveCount);
        ValveRecord& v = Valves(ValveCount);
        v = ValveRecord{};
        v.ValveName = name;
        v.Node1Name = node1Name;
        v.Node2Name = node2Name;
        v.Diameter = diameter;
        v.KindCode = float(kind);
        v.Setting = setting;
        v.LocalLoss = localLoss;
        v.Comment = comment;
    }
    LinkStatus(p) = status;
    LinkMapValues(p) = LinkParamChoice == 7 ? roughness : diameter;
    LinkInfoFlags(p) = 0;
    ProjectModified = true;
    return p;
}

void InsertLinkSlot(int32_t position) {
    CheckLinkPosition(position);
    ForEachLinkArray([position](auto& a) {
        CheckArrayReachesCount(a);
        auto& s = a.Storage();
        auto first = s.begin() + (position - a.LBound());
        auto last = s.begin() + (LinkCount - a.LBound());  // entry LinkCount
        // Copies from the back because source and target overlap by all but one entry. For
        // position equal to LinkCount the range is empty and nothing moves.
        std::copy_backward(first, last, last + 1);
    });
}

void RemoveNodeReferences(int32_t node) {
    CheckNode(node);
    // The tables and the options are searched by this name, so it has to be read while the node is
    // still at its number.
    const std::string name = NodeNames(node);
    const bool tank = NodeKinds(node) != kNodeJunction;
    // Read once at the start, since RemoveTraceSource at the end may set Qualflag to 0.
    const bool quality = AppObject().Settings().Qualflag >= 1;
    if (tank) {
        int32_t upper = Tanks.UBound();
        for (int32_t i = 1; i <= upper; ++i) {
            if (!SameName(Tanks(i).NodeName, name)) continue;
            for (int32_t j = i; j < upper; ++j) Tanks(j) = Tanks(j + 1);
            // The caller lowers TankCount next; the last record is then beyond the count.
            Tanks.ReDimPreserve(0, std::max(TankCount, 0));
            break;
        }
    }
    if (quality && tank) RemoveFirstNamed(TankReactions, name, &ReactionRecord::ElementName);
    if (quality) {
        RemoveFirstNamed(InitialQualities, name, &InitialQuality::NodeName);
        RemoveFirstNamed(QualitySources, name, &QualitySource::NodeName);
    }
    RemoveFirstNamed(PressureSettings, name, &PressureSetting::NodeName);
    RemoveCtrlRow(node, kCtrlNode, !AreaRemovalArmed());
    RemoveTraceSource(name, !AreaRemovalArmed());
}

void RemoveLinkReferences(int32_t link) {
    CheckLinkPosition(link);
    const std::string name = LinkNames(link);
    if (AppObject().Settings().Qualflag >= 1) {
        RemoveFirstNamed(BulkReactions, name, &ReactionRecord::ElementName);
        RemoveFirstNamed(WallReactions, name, &ReactionRecord::ElementName);
    }
    RemoveCtrlRow(link, kCtrlLink, !AreaRemovalArmed());
    // The reliability selection names pipes; a selection naming a missing one is refused
    // whole when the project is read again.
    int32_t kept = ReliabilityItems.LBound();
    // Compacts in one pass and drops every match, not just the first. The entry at the lower bound
    // is skipped and stays. With bounds 0 to 4 and A, B, A, C at 1 to 4, removing A puts B at 1
    // and C at 2; the table then ends at 2 and the count is 2.
    for (int32_t i = ReliabilityItems.LBound() + 1; i <= ReliabilityItems.UBound(); ++i)
        if (!SameName(ReliabilityItems(i).Name.str(), name)) ReliabilityItems(++kept) = ReliabilityItems(i);
    if (kept < ReliabilityItems.UBound()) {
        ReliabilityItems.ReDimPreserve(ReliabilityItems.LBound(), kept);
        ReliabilityItemCount = kept - ReliabilityItems.LBound();
    }
}

// A node without links gives an empty collection, which is not the same as the missing one for
// node 0. A link with both ends at the node is listed once, and an exceptLink of 0 leaves nothing
// out, as links count from 1.
std::optional<KeyedCollection<std::string>> CollectNodeLinks(int32_t node, int32_t exceptLink) {
    if (node == 0) return std::nullopt;
    KeyedCollection<std::string> links;
    for (int32_t l = 1; l <= LinkCount; ++l)
        if ((LinkNode1(l) == node || LinkNode2(l) == node) && l != exceptLink) links.Add(std::to_string(l));
    return links;
}

std::string NewNodeName() {
    return NewName(AppObject().Settings().PrefixNode, [](const std::string& n) { return FindNodeIndex(n); });
}

std::string NewLinkName() {
    return NewName(AppObject().Settings().PrefixLink, [](const std::string& n) { return FindLinkIndex(n); });
}

void MoveLinkSlot(int32_t from, int32_t to) {
    CheckLinkPosition(from);
    CheckLinkPosition(to);
    if (from == to) return;
    ForEachLinkArray([from, to](auto& a) {
        CheckArrayReachesCount(a);
        auto& s = a.Storage();
        const auto at = [&s, &a](int32_t i) { return s.begin() + (i - a.LBound()); };
        // Each rotation covers just the places between the two. For places 2 to 5 holding B, C, D,
        // E, moving 2 to 5 gives C, D, E, B, and moving 5 to 2 gives E, B, C, D. Entries outside
        // that span keep their numbers.
        if (from < to)
            std::rotate(at(from), at(from + 1), at(to + 1));
        else
            std::rotate(at(to), at(from), at(from + 1));
    });
}

}  // namespace pelmo
