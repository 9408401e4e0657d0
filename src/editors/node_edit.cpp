/*
 * Turns the texts of a node window into the node arrays and back: the texts shown for a stored or
 * a newly clicked node, the check of each box, and the commit of an edited or added node with its
 * tank, quality, source and threshold records. Junctions hold the numbers 1 to JunctionCount and
 * reservoirs follow them, so a change of kind moves the node between two blocks and renumbers the
 * link ends. Both commits finish their checks and questions before the first change to the network
 * and end in FinishCommit. The checks rewrite the texts they accept, and the writers read those
 * texts, so that order must stay.
 */
#include "editors/node_edit.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "editors/control_rules_check.h"
#include "editors/grid_refusals.h"
#include "editors/named_records.h"
#include "files/file_keywords.h"
#include "files/project.h"
#include "files/section_io.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/name_index.h"
#include "model/network_delete.h"
#include "model/network_edit.h"
#include "model/ranges.h"
#include "model/value_limits.h"
#include "model/window_utils_logic.h"
#include "platform/text1252.h"
#include "resources/string_table.h"
#include "shell/shell_state.h"

namespace pelmo {

// The demand categories of the node added last, offered again for the next one; StoreNewNode fills
// it and NewNodeFields reads it. Entry 0 is spare, so the initial bounds 0 to 0 mean that no
// category is kept yet.
VArray<NewNodeDemand> NewNodeDemands(0, 0);

namespace {

// A field's number as its text gives it: the text its check left in the regional form, or,
// for a field not in use and so not checked, the number it reads as, else 0. Never an
// exception, whatever a field not in use holds.
float FieldSingle(const std::string& text) {
    float v = 0;
    return ReadTypedSingle(text, v) ? v : 0.0f;
}
double FieldDouble(const std::string& text) {
    double v = 0;
    return ReadTypedNumber(text, v) ? v : 0.0;
}
int32_t FieldWhole(const std::string& text) {
    // The blanks go first because the curve items carry one in front of the number, as in " 7".
    int32_t v = 0;
    return ReadTypedWhole(TrimBlanks(text), v) ? v : 0;
}

using namespace named;

std::string Single(float v) {
    return RegionalSingleText(v);
}
std::string Double(double v) {
    // A double holds 15 decimal digits reliably; with more, 0.1 would show as 0.10000000000000001.
    return RegionalNumberText(v, 15);
}

int32_t Qualflag() {
    // The value chooses the quality records in play: at 0 none is checked or written, at 1 the
    // initial quality, the source and the reservoir reaction are, and at any other value the
    // initial quality alone.
    return AppObject().Settings().Qualflag;
}

// The Tanks() record of reservoir node `node`: the one at its place, or else the last one
// that carries its name; 0 when there is none.
int32_t TankRecordOf(int32_t node) {
    const std::string key = NameKey(NodeNames(node));
    // Reservoirs follow the junctions, so with 10 junctions node 12 has its record at place 2. The
    // place alone is not trusted: the name has to agree, or the search by name below decides.
    const int32_t t = node - JunctionCount;
    if (t >= 1 && t <= TankCount && t <= Tanks.UBound() && SameName(Tanks(t).NodeName.str(), key)) return t;
    for (int32_t k = std::min(TankCount, Tanks.UBound()); k >= 1; --k)
        if (SameName(Tanks(k).NodeName.str(), key)) return k;
    return 0;
}

// ---------------------------------------------------------------------------------------
// Checks

NodeRefusal Refusal(int32_t id, NodeField field, int32_t row = -1) {
    // The message starts as the plain string-table text; callers that have a fuller reason
    // overwrite it and keep the id. Row -1 stands for a box that belongs to no demand row.
    NodeRefusal r;
    r.messageId = id;
    r.message = Str(id);
    r.field = field;
    r.row = row;
    return r;
}

std::string FieldLabel(NodeField field, int32_t row) {
    if (row < 0) return NodeFieldCaption(field);
    std::string label = Str(2649);
    // Rows count from 0 in the code and from 1 in messages, so row 0 is shown as 1.
    ReplaceAll(label, "%Row", std::to_string(row + 1));
    ReplaceAll(label, "%Field", NodeFieldCaption(field));
    return label;
}

// The check of leaving a field, run again for OK: the text becomes what leaving the field
// makes of it; a refusal says which field and why.
std::optional<NodeRefusal> CheckValue(std::string& text, NodeField field, int32_t row = -1) {
    // The call rewrites `text` when it accepts it, which is why the caller's string comes in by
    // reference. The id follows the kind of rule, while the message shown is the reason returned
    // here.
    const std::string why = CheckNodeFieldText(field, row, text);
    if (why.empty()) return std::nullopt;
    NodeRefusal r = Refusal(RuleOfNodeField(field).kind == 0 ? 2648 : 2647, field, row);
    r.message = why;
    return r;
}

// The values of the fields in use, in the window's order.
std::optional<NodeRefusal> CheckValues(NodeFields& f) {
    const bool reservoir = IsReservoirKindText(f.kind);
    const bool junction = f.kind == NodeKindNames(0);
    std::optional<NodeRefusal> r;
    // The first refusal is kept and turns the later calls into no-ops, so the user is sent to the
    // first wrong box in the order of the calls below, and the boxes after it stay as typed.
    auto check = [&r](std::string& text, NodeField field, int32_t row = -1) {
        if (!r) r = CheckValue(text, field, row);
    };
    check(f.groundLevel, NodeField::kGroundLevel);
    check(f.x, NodeField::kX);
    check(f.y, NodeField::kY);
    if (junction && f.pressureInUse) check(f.pressure, NodeField::kPressure);
    if (junction) {
        check(f.demandCount, NodeField::kDemandCount);
        // An accepted count has just been rewritten to one digit from 0 to 5, so the loop below
        // reaches row index 4 at most. After a refusal the count is taken as 0, because the text
        // may then hold anything.
        const int32_t count = r ? 0 : FieldWhole(f.demandCount);
        for (int32_t i = 0; i < count; ++i) {
            NodeCategoryTexts& c = f.categories[std::size_t(i)];
            check(c.demand, NodeField::kDemand, i);
            check(c.hour, NodeField::kHour, i);
            check(c.day, NodeField::kDay, i);
            check(c.leak, NodeField::kLeak, i);
            check(c.corr, NodeField::kCorr, i);
            check(c.growth, NodeField::kGrowth, i);
        }
    }
    if (reservoir) {
        check(f.initLevel, NodeField::kInitLevel);
        // Only a cylindrical tank uses these four boxes. For the other types they stay unchecked,
        // and the writers read them as whatever number they hold, or 0.
        if (f.tankType == kTankCylindrical) {
            check(f.minLevel, NodeField::kMinLevel);
            check(f.maxLevel, NodeField::kMaxLevel);
            check(f.diameter, NodeField::kDiameter);
            check(f.minVolume, NodeField::kMinVolume);
            // The engine refuses a reservoir whose maximum level lies below its minimum.
            if (!r && FieldDouble(f.maxLevel) < FieldDouble(f.minLevel)) {
                // Equal levels pass: a maximum of 5 over a minimum of 5 is taken, a maximum of 4
                // is refused. Both texts were checked just above, so neither falls back to 0 here.
                r = Refusal(2068, NodeField::kMaxLevel);
                r->message = NodeFieldCaption(NodeField::kMaxLevel) + ": " + Str(2068);
            }
        }
    }
    if (Qualflag() != 0) check(f.initQuality, NodeField::kInitQuality);
    if (Qualflag() == 1) {
        check(f.sourceConc, NodeField::kSourceConc);
        check(f.sourcePattern, NodeField::kSourcePattern);
        if (reservoir) check(f.tankReaction, NodeField::kTankReaction);
    }
    return r;
}

// A comment that would lose its first blanks at the next save is refused in its box; the
// quality comments count only where their values are kept.
std::optional<NodeRefusal> CheckComments(const NodeFields& f) {
    // A comment box is skipped under the same conditions under which WriteRecords would not store
    // its value, so a leftover text in a box out of use cannot block OK.
    const bool reservoir = IsReservoirKindText(f.kind);
    const std::pair<const std::string*, NodeField> boxes[] = {
        {&f.comment, NodeField::kComment},
        {&f.initQualityComment, NodeField::kInitQualityComment},
        {&f.sourceComment, NodeField::kSourceComment},
        {&f.tankReactionComment, NodeField::kTankReactionComment}};
    for (const auto& [text, field] : boxes) {
        if (field == NodeField::kInitQualityComment && Qualflag() == 0) continue;
        if (field == NodeField::kSourceComment && Qualflag() != 1) continue;
        if (field == NodeField::kTankReactionComment && (Qualflag() != 1 || !reservoir)) continue;
        if (std::string why = CommentRefusal(NodeFieldCaption(field), *text); !why.empty()) {
            NodeRefusal r = Refusal(2832, field);
            r.message = std::move(why);
            return r;
        }
    }
    return std::nullopt;
}

// A quality comment the write would drop is refused in its box, with its text kept. A source
// comment needs the node's own source line, which a concentration of 0 does not add (a source
// of 0 would hold a fixed-head reservoir's water at 0); a reservoir's reaction comment needs
// its own rate, which an empty box removes. A record the node keeps under `key` keeps its
// comment, 0 or not.
std::optional<NodeRefusal> CheckQualityComments(const NodeFields& f, const std::string& key) {
    // `key` must already be trimmed and upper-cased, since FirstNamed compares it as it is. The
    // number boxes must have passed CheckValues before, because an unreadable concentration would
    // count as 0 here.
    if (Qualflag() != 1) return std::nullopt;
    auto refuse = [](int32_t id, NodeField field) {
        NodeRefusal r = Refusal(id, field);
        r.message = StrFilled(id, {NodeFieldCaption(field)});
        return r;
    };
    if (!Clean(f.sourceComment).empty() && FieldSingle(f.sourceConc) == 0 &&
        !FirstNamed(QualitySources, key, &QualitySource::NodeName))
        return refuse(2889, NodeField::kSourceComment);
    // The source's pattern likewise: without a source line it would be lost.
    if (FieldWhole(f.sourcePattern) != 0 && FieldSingle(f.sourceConc) == 0 &&
        !FirstNamed(QualitySources, key, &QualitySource::NodeName))
        return refuse(2137, NodeField::kSourcePattern);
    // Only an empty box is refused. A "0" is a rate of the reservoir's own, gets a record, and so
    // can carry the comment.
    if (IsReservoirKindText(f.kind) && !Clean(f.tankReactionComment).empty() &&
        TrimBlanks(f.tankReaction).empty())
        return refuse(2873, NodeField::kTankReactionComment);
    return std::nullopt;
}

std::optional<NodeRefusal> CheckName(const std::string& name, bool changed) {
    // An unchanged name skips both tests. FindNodeIndex would otherwise find the node itself and
    // refuse every edit that keeps the name.
    if (const std::string why = changed ? ElementNameRefusal(name, true) : ""; !why.empty()) {
        NodeRefusal r = Refusal(2645, NodeField::kName);
        r.message = why;
        return r;
    }
    if (changed && FindNodeIndex(name) > 0) {
        NodeRefusal r = Refusal(1465, NodeField::kName);
        r.nameShown = name;
        return r;
    }
    return std::nullopt;
}

std::optional<NodeRefusal> CheckKind(const std::string& kind) {
    // The text must equal one of the two kind names exactly. CheckValues treats any other text as
    // neither junction nor reservoir and leaves the boxes of both kinds unchecked, so this test
    // has to stand between it and the writing.
    if (kind != NodeKindNames(0) && kind != NodeKindNames(1)) return Refusal(1466, NodeField::kKind);
    return std::nullopt;
}

std::optional<NodeRefusal> CheckCurve(const NodeFields& f) {
    if (!IsReservoirKindText(f.kind) || f.tankType != kTankVolumeCurve) return std::nullopt;
    // Both sides are cleaned, so a "7" matches the list's " 7". With an empty list no number
    // matches, and a volume-curve reservoir is refused until a curve exists.
    const std::string wanted = Clean(f.curve);
    for (const std::string& item : f.curveItems)
        if (Clean(item) == wanted) return std::nullopt;
    NodeRefusal r = Refusal(1467, NodeField::kCurve);
    r.message = Str(1467) + "\r\n" + Str(1468);
    r.openCurveEditor = true;
    return r;
}

std::optional<NodeRefusal> CheckRules(const std::string& oldName, const std::string& newName) {
    if (!ControlsLoaded) return std::nullopt;
    // A renamed rule has to fit its fixed-width text, or its end would be lost. The test comes
    // before the question whether rules are to be renamed, so an overflow refuses the new name
    // whatever the answer would have been.
    const int32_t rule = RuleOverflowingAfterRename(oldName, newName);
    if (rule == 0) return std::nullopt;
    NodeRefusal r = Refusal(2646, NodeField::kName);
    ReplaceAll(r.message, "%Number", std::to_string(rule));
    ReplaceAll(r.message, "%Rule", ControlRules(rule).RuleText.Trimmed());
    return r;
}

NodeCommit Refused(NodeRefusal r) {
    // Every refusal leaves through here: the commit carries the reason, its node number is not
    // set, and DialogCancelled goes back to true after the commit methods cleared it at their
    // start.
    NodeCommit commit;
    commit.refusal = std::move(r);
    DialogCancelled = true;
    return commit;
}

// ---------------------------------------------------------------------------------------
// Writing

void WriteCategories(int32_t n, const NodeFields& f) {
    // The clamp matches the five entries a node has in NodeDemands. Entries above the count are
    // not cleared: going from 3 categories to 1 leaves the old second and third in place, and only
    // the count marks them as out of use.
    const int32_t count = std::clamp(FieldWhole(f.demandCount), 0, 5);
    NodeDemandCounts(n) = count;
    for (int32_t c = 1; c <= count; ++c) {
        const NodeCategoryTexts& t = f.categories[std::size_t(c - 1)];
        NodeDemand& d = NodeDemands(c, n);
        d.AvgDemand = FieldSingle(t.demand);
        // Patterns are stored as the checked text, not as a number, so an empty box stays empty
        // and "007" keeps its zeros.
        d.HourPattern = t.hour;
        d.DayPattern = t.day;
        d.LeakPattern = t.leak;
        d.CorrPattern = t.corr;
        d.GrowthPattern = t.growth;
        // The row count only grows: at 3, a growth pattern 5 raises it to 5, and a later pattern 2
        // leaves it at 5.
        GrowthPatternRows = std::max(GrowthPatternRows, FieldWhole(t.growth));
    }
}

void ClearComments(int32_t n) {
    // The node's own comment sits in category 1, so callers clear all five first and then write
    // that one again.
    for (int32_t c = 1; c <= 5; ++c) NodeDemands(c, n).Comment = "";
}

void WritePlace(int32_t n, const std::string& name, const NodeFields& f) {
    // The name index still knows the old name after this, so FindNodeIndex must not be relied on
    // until FinishCommit has rebuilt it.
    NodeNames(n) = name;
    NodeX(n) = FieldDouble(f.x);
    NodeY(n) = FieldDouble(f.y);
    NodeZ(n) = FieldDouble(f.groundLevel);
}

void WriteTank(TankRecord& t, const std::string& name, const NodeFields& f, bool allLevels) {
    t.TankType = f.tankType;
    t.NodeName = name;
    t.InitLevel = FieldSingle(f.initLevel);
    // With `allLevels` an existing reservoir takes every box, used by its type or not. Without it,
    // for the blank record of a former junction, only the fields of the chosen type are written
    // and the others keep their blank values.
    if (allLevels || f.tankType == kTankCylindrical) {
        t.MinLevel = FieldSingle(f.minLevel);
        t.MaxLevel = FieldSingle(f.maxLevel);
        t.Diameter = FieldSingle(f.diameter);
        t.MinVolume = FieldSingle(f.minVolume);
    }
    if (allLevels || f.tankType == kTankVolumeCurve) t.CurveID = FieldWhole(f.curve);
    t.Comment = f.comment;
}

// The node's water-quality and pressure-threshold records under its (new) name. A record is
// updated when there is one; a new one is added only for a value that differs from what no
// record means, so that OK on an unchanged node changes no calculation, or for an initial
// quality's comment, which the file keeps only on the node's own line (an initial 0 there
// calculates as none).
void WriteRecords(const std::string& name, const NodeFields& f, bool reservoir) {
    if (Qualflag() == 1 && reservoir) {
        // What the box shows is what the calculation uses: an empty box is the global bulk
        // coefficient (no record), any number the reservoir's own, 0 included.
        if (TrimBlanks(f.tankReaction).empty()) {
            // Every record of the name goes, not just the first; a second one left behind would be
            // found next time and count as the reservoir's own rate.
            RemoveAllNamed(TankReactions, name, &ReactionRecord::ElementName);
        } else {
            const float v = FieldSingle(f.tankReaction);
            Upsert(TankReactions, name, &ReactionRecord::ElementName, true, [&](ReactionRecord& r) {
                r.Coefficient = v;
                r.Comment = f.tankReactionComment;
            });
        }
    }
    if (Qualflag() != 0) {
        const float v = FieldSingle(f.initQuality);
        // This flag decides only about adding. A node without a record and with 0 and no comment
        // gets none, while a stored 0.5 changed to 0 is updated to 0 and its record stays.
        const bool keep = v != 0 || !Clean(f.initQualityComment).empty();
        Upsert(InitialQualities, name, &InitialQuality::NodeName, keep, [&](InitialQuality& r) {
            r.InitialQuality = v;
            r.Comment = f.initQualityComment;
        });
    }
    if (Qualflag() == 1) {
        const float v = FieldSingle(f.sourceConc);
        // The pattern and the comment are stored only together with a record, and a concentration
        // of 0 adds none. CheckQualityComments has therefore refused a new pattern or comment
        // beside a 0.
        Upsert(QualitySources, name, &QualitySource::NodeName, v != 0, [&](QualitySource& r) {
            r.Concentration = v;
            r.PatternNumber = FieldWhole(f.sourcePattern);
            r.Comment = f.sourceComment;
        });
    }
    if (f.pressureInUse && !reservoir) {
        // A node without a record is shown the default threshold, so a value equal to it needs no
        // new record. With a default of 20, a 20 adds nothing and a 25 does; an existing record is
        // updated in both cases.
        const float v = FieldSingle(f.pressure);
        Upsert(PressureSettings, name, &PressureSetting::NodeName, v != DefaultPressureThreshold,
               [&](PressureSetting& r) { r.Setting = v; });
    }
}

// The names the model keeps beside the node's own: link ends, link and valve records, and
// the pressure thresholds, which belong to no file of their own question.
void RenameInNetwork(const std::string& oldKey, const std::string& newName) {
    // The end names are kept in three places, the link records, the link arrays and the valve
    // records, and all three must change together. The search goes by name and not by number, so
    // it does not depend on where the node stands.
    for (int32_t k = std::max(1, LinkRecords.LBound()); k <= LinkRecords.UBound(); ++k) {
        LinkRecord& r = LinkRecords(k);
        if (SameName(r.Node1Name.str(), oldKey)) r.Node1Name = newName;
        if (SameName(r.Node2Name.str(), oldKey)) r.Node2Name = newName;
    }
    for (int32_t k = 1; k <= LinkCount; ++k) {
        if (SameName(LinkNode1Names(k), oldKey)) LinkNode1Names(k) = newName;
        if (SameName(LinkNode2Names(k), oldKey)) LinkNode2Names(k) = newName;
    }
    for (int32_t k = 1; k <= ValveCount; ++k) {
        ValveRecord& v = Valves(k);
        if (SameName(v.Node1Name.str(), oldKey)) v.Node1Name = newName;
        if (SameName(v.Node2Name.str(), oldKey)) v.Node2Name = newName;
    }
    // This has to happen before WriteRecords, which looks for the threshold under the new name; it
    // would otherwise miss the old record and could add a second one.
    RenameAll(PressureSettings, oldKey, newName, &PressureSetting::NodeName);
}

void EnsureNodeInfoFlags() {
    // The block moves and Save read a flag for each node up to NodeCount, so this must run before
    // them. An array that starts at another bound than 1 is begun afresh and loses its flags; one
    // that is merely too short grows and keeps them.
    if (NodeCount >= 1 && (NodeInfoFlags.LBound() != 1 || NodeInfoFlags.UBound() < NodeCount)) {
        if (NodeInfoFlags.LBound() != 1) NodeInfoFlags.ReDim(1, 0);
        NodeInfoFlags.ReDimPreserve(1, NodeCount);
    }
}

// What follows every commit: the index, the extents, the current node and the numbers kept
// elsewhere that name nodes.
void FinishCommit(int32_t n, NodeCommit& commit) {
    // The index comes first because the trace node below is looked up by name, and because names
    // and numbers may both have changed since it was last built.
    BuildNodeIndex();
    // The supply sections follow a node's new name or kind.
    RefreshSupplySections();
    // A node on the border of the map extents and one outside them take different updates, and one
    // strictly inside takes none. With x from 0 to 100 and y well inside, an x of 100 takes the
    // first branch, 120 the second and 50 neither.
    const double x = NodeX(n), y = NodeY(n);
    if (x == MapXMin || x == MapXMax || y == MapYMin || y == MapYMax)
        UpdateNodeExtents();
    else if (x < MapXMin || x > MapXMax || y < MapYMin || y > MapYMax)
        UpdateLinkExtents(float(x), float(y));
    CurrentNodeIndex = n;
    // The trace node is held by name and by number. An added junction or a change of kind shifts
    // numbers, so the number is taken anew from the name.
    if (!Clean(TraceNodeName.str()).empty()) TraceNodeIndex = FindNodeIndex(TraceNodeName.str());
    // The array is left alone while it is empty and is only ever lengthened here, so that the
    // values already in it are kept when a node is added.
    if (!NodeMapValues.Empty() && NodeMapValues.UBound() < NodeCount)
        NodeMapValues.ReDimPreserve(1, NodeCount);
    ProjectModified = true;
    DialogCancelled = false;
    commit.node = n;
}

// One node's entry of every node array moved to another index.
void CopyNode(int32_t to, int32_t from) {
    // NodeDemands is indexed by category and node, so it does not fit the one-index lambda and is
    // copied by hand.
    ForEachNodeArray([to, from](auto& a) { a(to) = a(from); });
    for (int32_t c = 1; c <= 5; ++c) NodeDemands(c, to) = NodeDemands(c, from);
}

// Holds one node while its neighbours are shifted over its slot. It must have a member for each
// array that ForEachNodeArray moves, with Save and Restore to match; for an array left out, the
// moved node would end up with another node's entry.
struct SavedNode {
    std::string name;
    double x, y, z;
    int32_t kind, count, flags;
    std::array<NodeDemand, 5> demands;
};
SavedNode Save(int32_t i) {
    // The values are matched to the members by position, so their order must follow the struct.
    // NodeInfoFlags(i) is readable only once EnsureNodeInfoFlags has run.
    SavedNode s{NodeNames(i),        NodeX(i),         NodeY(i), NodeZ(i), NodeKinds(i),
                NodeDemandCounts(i), NodeInfoFlags(i), {}};
    for (int32_t c = 1; c <= 5; ++c) s.demands[std::size_t(c - 1)] = NodeDemands(c, i);
    return s;
}
void Restore(int32_t i, const SavedNode& s) {
    NodeNames(i) = s.name;
    NodeX(i) = s.x;
    NodeY(i) = s.y;
    NodeZ(i) = s.z;
    NodeKinds(i) = s.kind;
    NodeDemandCounts(i) = s.count;
    NodeInfoFlags(i) = s.flags;
    for (int32_t c = 1; c <= 5; ++c) NodeDemands(c, i) = s.demands[std::size_t(c - 1)];
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Field rules and captions

const NodeFieldRule& RuleOfNodeField(NodeField field) {
    // The rules are static so that the returned reference stays valid. The whole number in each is
    // the kind CheckNodeFieldText branches on: 0 for a pattern number, 2 for the number of
    // categories, while 4 and 5 take the same path there.
    static const NodeFieldRule groundLevel{true, true, false, 5, ValueField::kGroundLevel};
    static const NodeFieldRule coordinate{true, true, false, 5, ValueField::kCoordinate};
    static const NodeFieldRule pressure{true, false, false, 5, ValueField::kPressureThreshold};
    static const NodeFieldRule count{false, false, false, 2, ValueField::kDemandCategories};
    static const NodeFieldRule demand{true, true, false, 4, ValueField::kDemand};
    static const NodeFieldRule digits{false, false, false, 0, ValueField::kPatternNumber};
    static const NodeFieldRule level{true, true, false, 4, ValueField::kTankLevel};
    static const NodeFieldRule diameter{true, false, false, 4, ValueField::kTankDiameter};
    static const NodeFieldRule volume{true, false, false, 4, ValueField::kTankVolume};
    static const NodeFieldRule initQuality{true, false, true, 5, ValueField::kInitialQuality};
    static const NodeFieldRule source{true, false, true, 5, ValueField::kQualityValue};
    static const NodeFieldRule reaction{true, true, true, 5, ValueField::kQualityValue};
    switch (field) {
        case NodeField::kGroundLevel:
            return groundLevel;
        case NodeField::kX:
        case NodeField::kY:
            return coordinate;
        case NodeField::kPressure:
            return pressure;
        case NodeField::kDemandCount:
            return count;
        case NodeField::kDemand:
            return demand;
        case NodeField::kInitLevel:
        case NodeField::kMinLevel:
        case NodeField::kMaxLevel:
            return level;
        case NodeField::kDiameter:
            return diameter;
        case NodeField::kMinVolume:
            return volume;
        case NodeField::kInitQuality:
            return initQuality;
        case NodeField::kSourceConc:
            return source;
        case NodeField::kTankReaction:
            return reaction;
        // The pattern boxes end here, and so does any field without a number of its own, such as
        // the name or a comment; those must not be checked by this rule.
        default:
            return digits;
    }
}

std::string NodeFieldCaption(NodeField field) {
    int32_t id = 0;
    switch (field) {
        case NodeField::kName:
            id = 230;
            break;
        case NodeField::kKind:
            id = 379;
            break;
        case NodeField::kGroundLevel:
            id = 315;
            break;
        case NodeField::kX:
            id = 380;
            break;
        case NodeField::kY:
            id = 381;
            break;
        case NodeField::kPressure:
            id = 359;
            break;
        case NodeField::kDemandCount:
            id = 350;
            break;
        case NodeField::kDemand:
            id = 2650;
            break;
        case NodeField::kHour:
            // The hour and day captions are ready texts rather than string ids, so they return at
            // once and skip the lookup at the end.
            return TimeUnitHour;
        case NodeField::kDay:
            return TimeUnitDay;
        case NodeField::kLeak:
            id = 364;
            break;
        case NodeField::kCorr:
            id = 356;
            break;
        case NodeField::kGrowth:
            id = 360;
            break;
        case NodeField::kCurve:
            id = 373;
            break;
        case NodeField::kInitLevel:
            id = 362;
            break;
        case NodeField::kMinLevel:
            id = 368;
            break;
        case NodeField::kMaxLevel:
            id = 367;
            break;
        case NodeField::kDiameter:
            id = 358;
            break;
        case NodeField::kMinVolume:
            id = 369;
            break;
        case NodeField::kInitQuality:
            // The caption of this box depends on the kind of quality calculation, so a text built
            // from it must not be kept when the setting changes.
            id = Qualflag() == 2 ? 382 : Qualflag() == 3 ? 383 : 361;
            break;
        case NodeField::kSourceConc:
            id = 352;
            break;
        case NodeField::kSourcePattern:
            id = 372;
            break;
        case NodeField::kTankReaction:
            id = 375;
            break;
        case NodeField::kComment:
            id = 354;
            break;
        case NodeField::kInitQualityComment:
        case NodeField::kSourceComment:
        case NodeField::kTankReactionComment: {
            // The quality tab's comments, by the value each stands beside.
            const NodeField value = field == NodeField::kInitQualityComment ? NodeField::kInitQuality
                                    : field == NodeField::kSourceComment    ? NodeField::kSourceConc
                                                                            : NodeField::kTankReaction;
            // The inner calls ask for a value field and for kComment, which are not among these
            // three cases, so the recursion ends after one step.
            return NodeFieldCaption(value) + ", " + NodeFieldCaption(NodeField::kComment);
        }
        case NodeField::kNone:
            break;
    }
    return id ? PlainCaption(Str(id)) : std::string();
}

std::string CheckNodeFieldText(NodeField field, int32_t row, std::string& text) {
    // The result is the reason for a refusal, or "" when the text is taken. `text` is assigned
    // only on acceptance, so this method leaves a refused entry as the user typed it.
    const NodeFieldRule& rule = RuleOfNodeField(field);
    const std::string label = FieldLabel(field, row);
    // A reservoir without a coefficient of its own takes the global bulk coefficient.
    if (field == NodeField::kTankReaction && TrimBlanks(text).empty()) {
        text.clear();
        return {};
    }
    if (rule.kind == 0) {
        // A pattern number: up to three digits, or nothing.
        const std::string t = Clean(text);
        // An empty text passes too, since all_of holds for no characters, and FieldWhole later
        // reads it as 0. "12" and "007" are kept as they are; "1234" and "-1" are refused.
        if (t.size() <= 3 && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            text = t;
            return {};
        }
        std::string why = Str(2648);
        ReplaceAll(why, "%Field", label);
        return why;
    }
    if (rule.kind == 2) {
        // The number of categories: one digit, 0 to 5.
        double v = 0;
        // The comparison with floor refuses parts of a category, so 2.5 fails while a 3 typed with
        // zero decimals passes and becomes "3". The upper bound of 5 is what lets the callers use
        // the count as a row limit.
        if (ReadTypedNumber(text, v) && v >= 0 && v <= 5 && v == std::floor(v)) {
            text = std::to_string(int32_t(v));
            return {};
        }
        std::string why = Str(2647);
        ReplaceAll(why, "%Field", label);
        ReplaceAll(why, "%Low", "0");
        ReplaceAll(why, "%High", "5");
        return why;
    }
    const FieldNumber n = ReadFieldNumber(rule.limits, text, label);
    if (!n.ok) return n.reason;
    // A field whose box takes no minus takes no negative number, typed or pasted.
    if (!rule.minus && n.value < 0) return label + ": " + Str(2195);
    // What was read, shown as the field keeps it: a Single field holds a Single, shown in the
    // digits that give it back and no more ("15.3", never "15.300000190734863").
    text = RangeOf(rule.limits).single ? RegionalSingleText(float(n.value)) : RegionalNumberText(n.value, 15);
    return {};
}

// ---------------------------------------------------------------------------------------
// Showing

std::string TankCurveItemText(int32_t number) {
    // The blank takes the place of a minus sign: 7 gives " 7" and -3 gives "-3". CheckCurve and
    // FieldWhole trim it away again.
    return (number >= 0 ? " " : "") + std::to_string(number);
}

std::vector<std::string> TankCurveItems() {
    std::vector<std::string> items;
    // Entry 0 of the library is spare. The items keep the library's order, so the first item
    // offered for a reservoir without a curve is curve 1's number.
    for (int32_t i = 1; i <= TankCurves.UBound(); ++i)
        items.push_back(TankCurveItemText(TankCurves(i).TankCurveNumber));
    return items;
}

bool IsReservoirKindText(const std::string& kind) {
    return kind == NodeKindNames(1);
}

NodeFields NodeFieldsOf(int32_t n) {
    NodeFields f;
    // The records are searched by this trimmed and upper-cased form, while the name box gets the
    // name with its case as stored.
    const std::string key = NameKey(NodeNames(n));
    f.name = Clean(NodeNames(n));
    f.kind = NodeKindNames(NodeKinds(n));
    f.x = Double(NodeX(n));
    f.y = Double(NodeY(n));
    f.groundLevel = Double(NodeZ(n));
    f.curveItems = TankCurveItems();
    // Any kind that is not a junction is shown with the reservoir fields, so a stored kind need
    // not be exactly kNodeTank.
    const bool reservoir = NodeKinds(n) != kNodeJunction;
    if (reservoir) {
        if (int32_t t = TankRecordOf(n)) {
            const TankRecord& r = Tanks(t);
            // A stored type that is neither fixed head nor cylindrical is shown as a volume-curve
            // reservoir, which makes OK ask for a curve from the list.
            f.tankType = r.TankType == kTankFixedHead || r.TankType == kTankCylindrical ? r.TankType
                                                                                        : kTankVolumeCurve;
            f.initLevel = Single(r.InitLevel);
            f.minLevel = Single(r.MinLevel);
            f.maxLevel = Single(r.MaxLevel);
            f.diameter = Single(r.Diameter);
            f.minVolume = Single(r.MinVolume);
            if (f.tankType == kTankVolumeCurve && !f.curveItems.empty()) {
                // With the items " 3" and " 7", a stored 0 offers " 3", a stored 7 shows " 7", and
                // a stored 9 shows an empty text. The empty text matches no item, so CheckCurve
                // refuses it until the user picks a curve.
                f.curve = r.CurveID == 0 ? f.curveItems.front() : std::string();
                for (const std::string& item : f.curveItems)
                    if (r.CurveID != 0 && FieldWhole(item) == r.CurveID) {
                        f.curve = item;
                        break;
                    }
            }
            f.comment = Clean(r.Comment.str());
        }
    } else {
        // A junction's comment is read from category 1 even when the node has no categories. A
        // reservoir's comes from its tank record.
        f.comment = Clean(NodeDemands(1, n).Comment.str());
        const int32_t count = std::clamp(NodeDemandCounts(n), 0, 5);
        // The box shows the stored count without the clamp. A stored 7 fills only five rows but
        // reads "7", which the check at OK then refuses.
        f.demandCount = std::to_string(NodeDemandCounts(n));
        for (int32_t c = 1; c <= count; ++c) {
            const NodeDemand& d = NodeDemands(c, n);
            NodeCategoryTexts& t = f.categories[std::size_t(c - 1)];
            t.demand = Single(d.AvgDemand);
            t.hour = d.HourPattern.Trimmed();
            t.day = d.DayPattern.Trimmed();
            t.leak = d.LeakPattern.Trimmed();
            t.corr = d.CorrPattern.Trimmed();
            t.growth = d.GrowthPattern.Trimmed();
        }
    }
    if (Qualflag() != 0) {
        if (int32_t i = FirstNamed(InitialQualities, key, &InitialQuality::NodeName)) {
            f.initQuality = Single(InitialQualities(i).InitialQuality);
            f.initQualityComment = Clean(InitialQualities(i).Comment);
        }
        // The rate is read under any quality calculation, but CheckValues and WriteRecords use it
        // only when Qualflag is 1.
        if (int32_t i = FirstNamed(TankReactions, key, &ReactionRecord::ElementName)) {
            f.tankReaction = Single(TankReactions(i).Coefficient);
            f.tankReactionComment = Clean(TankReactions(i).Comment.str());
        }
    }
    if (Qualflag() == 1) {
        if (int32_t i = FirstNamed(QualitySources, key, &QualitySource::NodeName)) {
            f.sourceConc = Single(QualitySources(i).Concentration);
            f.sourcePattern = std::to_string(QualitySources(i).PatternNumber);
            f.sourceComment = Clean(QualitySources(i).Comment);
        }
    }
    f.pressureInUse = ControlsLoaded && !reservoir;
    if (ControlsLoaded) {
        // FirstNamed returns 0 for a node without a record, and the box then shows the default
        // threshold. A reservoir gets the text as well, though pressureInUse keeps it from being
        // checked or stored.
        const int32_t i = FirstNamed(PressureSettings, key, &PressureSetting::NodeName);
        f.pressure = Single(i ? PressureSettings(i).Setting : DefaultPressureThreshold);
    }
    return f;
}

NodeFields NewNodeFields(double x, double y) {
    NodeFields f;
    // The name is only a proposal; StoreNewNode tests whatever stands in the box for form and for
    // duplicates.
    f.name = NewNodeName();
    f.kind = NodeKindNames(0);
    // The click point is known to single precision: more digits would only show its noise.
    f.x = Single(float(x));
    f.y = Single(float(y));
    f.groundLevel = Single(DefaultElevation);
    f.curveItems = TankCurveItems();
    f.pressureInUse = ControlsLoaded;
    f.pressure = DefaultPressureThreshold == 0 ? "0" : Single(DefaultPressureThreshold);
    const int32_t count = std::clamp(DefaultNumConsumers, 0, 5);
    f.demandCount = std::to_string(count);
    // The count and the array are separate, so both bounds are needed: while the array still has
    // only its entry 0, the count may already be 2, and the rows then keep their starting texts.
    for (int32_t i = 1; i <= count && i <= NewNodeDemands.UBound(); ++i) {
        const NewNodeDemand& d = NewNodeDemands(i);
        NodeCategoryTexts& t = f.categories[std::size_t(i - 1)];
        t.demand = Single(d.Demand);
        t.hour = std::to_string(d.HourPattern);
        t.day = std::to_string(d.DayPattern);
        t.leak = std::to_string(d.LeakPattern);
        t.corr = std::to_string(d.CorrPattern);
        // The growth pattern is kept as a Single, unlike the other four. StoreNewNode puts only
        // whole numbers in it, so a 3 comes out as "3" and passes the digits rule.
        t.growth = Single(d.GrowthPattern);
    }
    return f;
}

// ---------------------------------------------------------------------------------------
// Renames

bool NodeUsedInQualityData(const std::string& name) {
    // `name` must already be trimmed and upper-cased; unlike RenameNodeInQualityData, this does
    // not clean it.
    return FirstNamed(InitialQualities, name, &InitialQuality::NodeName) ||
           FirstNamed(TankReactions, name, &ReactionRecord::ElementName) ||
           FirstNamed(QualitySources, name, &QualitySource::NodeName) || SameName(TraceNodeName.str(), name);
}

void RenameNodeInQualityData(const std::string& oldName, const std::string& newName) {
    const std::string key = NameKey(oldName);
    // Only the name changes here. TraceNodeIndex is looked up again in FinishCommit, after the
    // node has reached its final number.
    if (SameName(TraceNodeName.str(), key)) TraceNodeName = newName;
    RenameAll(InitialQualities, key, newName, &InitialQuality::NodeName);
    RenameAll(TankReactions, key, newName, &ReactionRecord::ElementName);
    RenameAll(QualitySources, key, newName, &QualitySource::NodeName);
}

int32_t RuleOverflowingAfterRename(const std::string& oldName, const std::string& newName, int16_t kind,
                                   bool everyUse) {
    for (int32_t i = 1; i <= ControlRules.UBound(); ++i) {
        // The rule as RenameInControls writes it.
        const std::string text(ControlRules(i).RuleText.str());
        const std::string renamed = RenamedRuleText(text, oldName, newName, kind, everyUse);
        // A rule the rename does not touch is passed over whatever its length, so only an overflow
        // caused by the rename counts. A text of exactly kWidth characters still fits.
        if (renamed != RTrim(text) && renamed.size() > std::size_t(Fixed60::kWidth)) return i;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------
// Block moves

int32_t MoveNodeToReservoirBlock(int32_t i) {
    // The junction goes to the last number and every node behind it moves down one. With 4
    // junctions, 6 nodes and i = 2, nodes 3 to 6 become 2 to 5 and node 2 becomes 6, leaving 3
    // junctions and 3 reservoirs. NodeCount stays the same.
    const int32_t N = NodeCount;
    if (i < 1 || i > JunctionCount) throw std::out_of_range("not a junction: " + std::to_string(i));
    EnsureNodeInfoFlags();
    const SavedNode node = Save(i);
    for (int32_t k = 1; k <= LinkCount; ++k)
        for (int32_t* end : {&LinkNode1(k), &LinkNode2(k)}) {
            // Each end is changed once, judged by its old number. In the example above an end at 2
            // becomes 6, one at 5 becomes 4 and one at 1 stays.
            if (*end == i)
                *end = N;
            else if (*end > i)
                --*end;
        }
    // The loop must run upwards, so that each entry is copied before the next step overwrites it.
    // Slot i itself was saved before.
    for (int32_t j = i + 1; j <= N; ++j) CopyNode(j - 1, j);
    Restore(N, node);
    ClearComments(N);
    --JunctionCount;
    ++TankCount;
    // The new blank record is the last one, just as the node is now the last reservoir, so records
    // and reservoirs stay in the same order. It has no name until the caller writes it, and the
    // caller also has to set the node's kind.
    Tanks.ReDimPreserve(0, TankCount);
    Tanks(TankCount) = TankRecord{};
    return N;
}

int32_t MoveNodeToJunctionBlock(int32_t i) {
    // The reservoir goes right behind the junctions, and the reservoirs that stood before it move
    // up one. With 4 junctions, 6 nodes and i = 6, node 6 becomes 5 and node 5 becomes 6. The tank
    // record must be found before JunctionCount changes, because TankRecordOf works out its place
    // from it.
    const int32_t J = JunctionCount;
    if (i <= J || i > NodeCount) throw std::out_of_range("not a reservoir: " + std::to_string(i));
    EnsureNodeInfoFlags();
    // Records and reservoirs are in the same order: the record at its place is the node's
    // when no record carries its name.
    int32_t p = TankRecordOf(i);
    if (p == 0 && i - J <= std::min(TankCount, Tanks.UBound())) p = i - J;
    const SavedNode node = Save(i);
    if (p >= 1) {
        // The later records close the gap, so the remaining ones stay in the order of the
        // reservoir nodes, which the lookup by place relies on.
        for (int32_t t = p; t < TankCount; ++t) Tanks(t) = Tanks(t + 1);
        Tanks(TankCount) = TankRecord{};
    }
    --TankCount;
    Tanks.ReDimPreserve(0, std::max(TankCount, 0));
    const int32_t J1 = J + 1;
    for (int32_t k = 1; k <= LinkCount; ++k)
        for (int32_t* end : {&LinkNode1(k), &LinkNode2(k)}) {
            // Only the numbers from J1 to i change. In the example an end at 6 becomes 5 and one
            // at 5 becomes 6, while the junctions 1 to 4 keep theirs.
            if (*end == i)
                *end = J1;
            else if (*end >= J1 && *end < i)
                ++*end;
        }
    // This loop runs downwards, the mirror of the other move: going upwards would copy the first
    // entry over all the others.
    for (int32_t j = i; j >= J + 2; --j) CopyNode(j, j - 1);
    Restore(J1, node);
    ClearComments(J1);
    JunctionCount = J1;
    return J1;
}

// ---------------------------------------------------------------------------------------
// Commits

NodeCommit StoreModifiedNode(int32_t i0, NodeFields f, const NodeQuestion& ask) {
    NodeCommit commit;
    DialogCancelled = false;
    if (i0 < 1 || i0 > NodeCount) throw std::out_of_range("node " + std::to_string(i0));
    // Both names are compared in the trimmed, upper-cased form, so "n1" for a node N1 is no rename
    // and asks no question. The new name is also stored in this form.
    const std::string newName = NameKey(f.name);
    const std::string oldName = NameKey(NodeNames(i0));
    const bool changed = newName != oldName;
    // This check has to be the first one, since it puts the number texts into the form the later
    // checks and writers read. `f` is a copy, so the caller's texts stay as typed.
    if (auto r = CheckValues(f)) return Refused(*r);
    if (auto r = CheckName(newName, changed)) return Refused(*r);
    if (auto r = CheckKind(f.kind)) return Refused(*r);
    if (auto r = CheckCurve(f)) return Refused(*r);
    if (auto r = CheckComments(f)) return Refused(*r);
    if (changed)
        if (auto r = CheckRules(oldName, newName)) return Refused(*r);

    // The questions come before the first change, so that nothing is half written.
    const bool renameRules = changed && ControlsLoaded && IsUsedInControls(oldName, 0) && ask && ask(1199);
    // The chain stops early, so the question is put only for a real rename, with a quality file
    // loaded and the old name in use. A missing `ask` counts as No, and the quality records then
    // stay under the old name.
    const bool renameQuality = changed && WqiFileLoaded && NodeUsedInQualityData(oldName) && ask && ask(1200);
    // Still before the first change, once it is known under which name the quality records stand.
    if (auto r = CheckQualityComments(f, changed && !renameQuality ? newName : oldName)) return Refused(*r);

    EnsureNodeInfoFlags();
    // Links, valves and thresholds follow every rename without a question; only the control rules
    // and the quality data wait for the user's answer.
    if (changed) RenameInNetwork(oldName, newName);
    if (changed) RenameInKeptComments(false, oldName, newName, {true, renameRules, renameQuality});
    if (renameRules) RenameInControls(oldName, newName, 0);
    if (renameQuality) RenameNodeInQualityData(oldName, newName);
    // The block a node stands in decides what it was. This is read before any move, because both
    // moves change JunctionCount.
    const bool wasReservoir = i0 > JunctionCount;
    const bool reservoir = IsReservoirKindText(f.kind);
    int32_t n = i0;
    if (!wasReservoir && !reservoir) {
        ClearComments(n);
        WritePlace(n, newName, f);
        WriteCategories(n, f);
        NodeDemands(1, n).Comment = f.comment;
    } else if (wasReservoir && reservoir) {
        // The record must be looked up before WritePlace: TankRecordOf searches by the name stored
        // for the node, and the record still carries the old one.
        const int32_t t = TankRecordOf(n);
        WritePlace(n, newName, f);
        if (t >= 1) WriteTank(Tanks(t), newName, f, true);
        NodeDemands(1, n).Comment = f.comment;
    } else if (!wasReservoir) {
        n = MoveNodeToReservoirBlock(i0);
        WritePlace(n, newName, f);
        NodeDemandCounts(n) = 0;
        NodeKinds(n) = kNodeTank;
        NodeDemands(1, n).Comment = f.comment;
        // The move has just added a blank record at the end, so TankCount is its place. With
        // `false`, only the fields of the chosen type are filled.
        WriteTank(Tanks(TankCount), newName, f, false);
        // The former junction's demands and patterns are reset in all five categories, not just
        // the counted ones, so none of them comes back if the node is made a junction again with a
        // higher count.
        for (int32_t c = 1; c <= 5; ++c) {
            NodeDemand& d = NodeDemands(c, n);
            d.AvgDemand = 0;
            d.HourPattern = d.DayPattern = d.LeakPattern = d.CorrPattern = d.GrowthPattern = "0";
        }
    } else {
        n = MoveNodeToJunctionBlock(i0);
        WritePlace(n, newName, f);
        NodeKinds(n) = kNodeJunction;
        WriteCategories(n, f);
        NodeDemands(1, n).Comment = f.comment;
        // A junction has no reservoir reaction; the calculation refuses one for it.
        RemoveAllNamed(TankReactions, newName, &ReactionRecord::ElementName);
        // The old name is cleared as well, because the reaction record still stands under it when
        // the user declined to rename the quality data.
        RemoveAllNamed(TankReactions, oldName, &ReactionRecord::ElementName);
    }
    // Its kept comments follow it to the section of its kind.
    if (wasReservoir != reservoir)
        KindChangedInKeptComments(false, newName, reservoir ? kNodeTank : kNodeJunction);
    // The records are looked for under the new name. After a declined rename the old ones are not
    // found, so new ones are added where the values call for it.
    WriteRecords(newName, f, reservoir);
    // The marked node follows the nodes that moved.
    if (HighlightNodeIndex == i0)
        HighlightNodeIndex = n;
    else if (n > i0 && HighlightNodeIndex > i0 && HighlightNodeIndex <= n)
        --HighlightNodeIndex;
    else if (n < i0 && HighlightNodeIndex >= n && HighlightNodeIndex < i0)
        ++HighlightNodeIndex;
    FinishCommit(n, commit);
    return commit;
}

NodeCommit StoreNewNode(NodeFields f) {
    NodeCommit commit;
    DialogCancelled = false;
    const std::string name = NameKey(f.name);
    if (auto r = CheckValues(f)) return Refused(*r);
    if (auto r = CheckKind(f.kind)) return Refused(*r);
    // A new node has no earlier name, so its name is always tested for form and for duplicates.
    if (auto r = CheckName(name, true)) return Refused(*r);
    if (auto r = CheckCurve(f)) return Refused(*r);
    if (auto r = CheckComments(f)) return Refused(*r);
    if (auto r = CheckQualityComments(f, name)) return Refused(*r);

    const bool reservoir = IsReservoirKindText(f.kind);
    int32_t n;
    if (!reservoir) {
        n = AddNodeRecord(name, FieldDouble(f.x), FieldDouble(f.y), FieldDouble(f.groundLevel));
        // The junction takes the first number behind the old junctions, and the marked node moves
        // with the reservoirs. With 4 junctions the new one is 5, and a mark on reservoir 5
        // becomes 6.
        if (HighlightNodeIndex >= n) ++HighlightNodeIndex;
        // The reservoirs moved up one number; their records keep their places.
        for (int32_t t = 1; t <= TankCount; ++t) Tanks(t).NodeName = NodeNames(JunctionCount + t);
        WriteCategories(n, f);
        NodeDemands(1, n).Comment = f.comment;
    } else {
        // The maximum level is passed before the minimum, the reverse of the order in the window.
        // Boxes the tank type does not use were not checked and arrive as the number they hold, or
        // 0.
        n = AddTankRecord(int16_t(f.tankType), name, FieldDouble(f.x), FieldDouble(f.y),
                          FieldDouble(f.groundLevel), FieldSingle(f.initLevel), FieldSingle(f.maxLevel),
                          FieldSingle(f.minLevel), FieldSingle(f.diameter), FieldSingle(f.minVolume),
                          float(FieldWhole(f.curve)), f.comment);
    }
    EnsureNodeInfoFlags();
    WriteRecords(name, f, reservoir);

    // The defaults are set only now, so a refused OK leaves them alone. For a reservoir the count
    // box was not checked, hence the clamp: a leftover "9" is kept as 5.
    DefaultNumConsumers = std::clamp(FieldWhole(f.demandCount), 0, 5);
    DefaultElevation = float(FieldDouble(f.groundLevel));
    // The array is begun anew with entry 0 as the spare one, so a count of 0 leaves no category
    // from the node before.
    NewNodeDemands.ReDim(0, DefaultNumConsumers);
    for (int32_t i = 1; i <= DefaultNumConsumers; ++i) {
        const NodeCategoryTexts& t = f.categories[std::size_t(i - 1)];
        NewNodeDemand& d = NewNodeDemands(i);
        d.Demand = FieldSingle(t.demand);
        d.HourPattern = FieldWhole(t.hour);
        d.DayPattern = FieldWhole(t.day);
        d.LeakPattern = FieldWhole(t.leak);
        d.CorrPattern = FieldWhole(t.corr);
        d.GrowthPattern = float(FieldWhole(t.growth));
    }
    FinishCommit(n, commit);
    return commit;
}

}  // namespace pelmo
