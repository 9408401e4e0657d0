#include "editors/link_edit.h"

#include <cfloat>
#include <cmath>
#include <map>
#include <optional>
#include <stdexcept>
#include <utility>

#include "editors/control_rules_check.h"
#include "editors/grid_refusals.h"
#include "editors/named_records.h"
#include "editors/node_edit.h"
#include "files/file_keywords.h"
#include "files/project.h"
#include "map/map_state.h"
#include "mapedit/map_interaction.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "model/network_delete.h"
#include "model/network_edit.h"
#include "model/value_limits.h"
#include "resources/string_table.h"
#include "shell/unit_labels.h"

namespace pelmo {

namespace {

using namespace named;

constexpr std::size_t kLinkNameWidth = 15;
// Usual wall roughness values of the formulas whose values are not millimetres.
constexpr float kHazenWilliamsC = 120;
constexpr float kManningN = 0.012f;

std::string Single(float v) {
    return RegionalNumberText(v, 7);
}

int32_t Qualflag() {
    return AppObject().Settings().Qualflag;
}

bool IsPipeType(int32_t t) {
    return t == kLinkCheckValvePipe || t == kLinkPipe;
}
bool IsValveType(int32_t t) {
    return t >= kLinkPRV && t <= kLinkTCV;
}
bool IsPumpType(int32_t t) {
    return t == kLinkPump || t == kLinkHydrant;
}

// 0 Hazen-Williams, 3 Manning, 1 for both Darcy-Weisbach codes: roughness values of one
// kind mean the same.
int32_t FormulaKind(int32_t formula) {
    return formula == 0 || formula == 3 ? formula : 1;
}

// The texts the quality boxes show for a link without reaction records.
struct QualityTexts {
    std::string bulk, bulkComment, wall, wallComment;
};
QualityTexts GlobalQualityTexts() {
    QualityTexts q;
    if (GlobalBulkCoeff != 0) {
        q.bulk = Single(GlobalBulkCoeff);
        q.bulkComment = GlobalBulkComment;
    }
    if (GlobalWallCoeff != 0) {
        q.wall = Single(GlobalWallCoeff);
        q.wallComment = GlobalWallComment;
    }
    return q;
}

// ---------------------------------------------------------------------------------------
// Checks

// A number typed into a box, read as every window reads one; 0 for a text that is none.
float Value(const std::string& text) {
    double v = 0;
    if (!ReadTypedNumber(text, v) || !(std::fabs(v) <= double(FLT_MAX))) return 0.0f;
    return float(v);
}

std::string FieldCaption(LinkField field) {
    int32_t id = 0;
    switch (field) {
        case LinkField::kDiameter:
            id = 224;
            break;
        case LinkField::kLength:
            id = 228;
            break;
        case LinkField::kRoughness:
            id = 220;
            break;
        case LinkField::kPipeLoss:
        case LinkField::kValveLoss:
            id = 225;
            break;
        case LinkField::kSetting:
            id = 226;
            break;
        case LinkField::kBulk:
            id = 221;
            break;
        case LinkField::kWall:
            id = 236;
            break;
        case LinkField::kComment:
            id = 222;
            break;
        case LinkField::kBulkComment:
        case LinkField::kWallComment:
            return FieldCaption(field == LinkField::kBulkComment ? LinkField::kBulk : LinkField::kWall) +
                   ", " + FieldCaption(LinkField::kComment);
        default:
            id = 230;
            break;
    }
    return PlainCaption(Str(id));
}

LinkRefusal Refusal(int32_t id, LinkField field) {
    LinkRefusal r;
    r.messageId = id;
    r.message = Str(id);
    r.field = field;
    return r;
}

// What a number box of the type takes (the files' and the engine's limits).
ValueField LimitsOf(LinkField field, int32_t t) {
    switch (field) {
        case LinkField::kDiameter:
            return IsValveType(t) ? ValueField::kValveDiameter : ValueField::kPipeDiameter;
        case LinkField::kLength:
            return ValueField::kPipeLength;
        case LinkField::kRoughness:
            return ValueField::kPipeRoughness;
        case LinkField::kPipeLoss:
        case LinkField::kValveLoss:
            return ValueField::kLocalLoss;
        case LinkField::kSetting:
            return ValveSettingField(t);
        default:
            return ValueField::kQualityValue;
    }
}

// A number box checked against the values the readers and the engine take for its field:
// the message names the box and says why ("Length: Type a number above 0.").
std::optional<LinkRefusal> CheckNumber(const std::string& text, LinkField field, int32_t t) {
    const std::string why = LinkBoxRefusal(field, t, text);
    if (why.empty()) return std::nullopt;
    LinkRefusal r = Refusal(kValueRefused, field);
    r.message = why;
    return r;
}

std::optional<LinkRefusal> CheckName(const std::string& name, bool changed) {
    if (name.empty()) return Refusal(1183, LinkField::kName);
    if (const std::string why = changed ? ElementNameRefusal(name, false) : ""; !why.empty()) {
        LinkRefusal r = Refusal(2685, LinkField::kName);
        r.message = why;
        return r;
    }
    if (changed && FindLinkIndex(name) > 0) return Refusal(1184, LinkField::kName);
    return std::nullopt;
}

// The end nodes; `stored` (the link editor's link) puts a refused name back.
std::optional<LinkRefusal> CheckNodes(const LinkFields& f, int32_t stored) {
    if (FindNodeIndex(f.node1) == 0) {
        LinkRefusal r = Refusal(1185, LinkField::kNode1);
        if (stored) r.node1Shown = Clean(LinkNode1Names(stored));
        return r;
    }
    if (FindNodeIndex(f.node2) == 0) {
        LinkRefusal r = Refusal(1186, LinkField::kNode2);
        if (stored) r.node2Shown = Clean(LinkNode2Names(stored));
        return r;
    }
    if (NameKey(f.node1) == NameKey(f.node2)) return Refusal(1187, LinkField::kNode1);
    return std::nullopt;
}

std::optional<LinkRefusal> CheckPipeValues(const LinkFields& f, int32_t t) {
    if (auto r = CheckNumber(f.length, LinkField::kLength, t)) return r;
    if (auto r = CheckNumber(f.roughness, LinkField::kRoughness, t)) return r;
    return CheckNumber(f.pipeLoss, LinkField::kPipeLoss, t);
}

std::optional<LinkRefusal> CheckSetting(const LinkFields& f, int32_t t) {
    if (auto r = CheckNumber(f.setting, LinkField::kSetting, t)) {
        r->beep = true;
        return r;
    }
    return std::nullopt;
}

std::optional<LinkRefusal> CheckCurve(const LinkFields& f, int32_t t) {
    const std::string wanted = Clean(f.curve);
    if (wanted.empty()) return Refusal(t == kLinkPump ? 1194 : 1195, LinkField::kCurve);
    for (const std::string& item : f.curveItems)
        if (Clean(item) == wanted) return std::nullopt;
    if (AppObject().Files().PHFfile.empty()) {
        LinkRefusal r = Refusal(1116, LinkField::kCurve);
        r.message = Str(1116) + "\r\n" + Str(1117);
        return r;
    }
    LinkRefusal r = Refusal(t == kLinkPump ? 1196 : 1197, LinkField::kCurve);
    r.message += "\r\n" + Str(1198);
    r.openCurveEditor = true;
    return r;
}

std::optional<LinkRefusal> CheckQuality(const LinkFields& f) {
    if (Qualflag() != 1) return std::nullopt;
    if (auto r = CheckNumber(f.bulk, LinkField::kBulk, 0)) return r;
    return CheckNumber(f.wall, LinkField::kWall, 0);
}

// A rate the link takes from the global one: the water-quality file keeps no line of the
// link's own for it (`globalText` is what the box shows for a link without a record).
bool AtGlobalRate(const std::string& text, float global, const std::string& globalText) {
    const float v = Value(text);
    return v == global || v == Value(globalText);
}

// A reaction comment of the link's own, where its rate is the global one, would be lost at
// the next save with the record the file does not keep: refused in its box.
std::optional<LinkRefusal> CheckReactionComments(const LinkFields& f) {
    if (Qualflag() != 1) return std::nullopt;
    const QualityTexts global = GlobalQualityTexts();
    const struct {
        const std::string &value, &comment;
        float coefficient;
        const std::string &globalValue, &globalComment;
        LinkField field;
    } boxes[] = {
        {f.bulk, f.bulkComment, GlobalBulkCoeff, global.bulk, global.bulkComment, LinkField::kBulkComment},
        {f.wall, f.wallComment, GlobalWallCoeff, global.wall, global.wallComment, LinkField::kWallComment}};
    for (const auto& b : boxes) {
        if (!AtGlobalRate(b.value, b.coefficient, b.globalValue)) continue;
        if (Clean(b.comment).empty() || Clean(b.comment) == Clean(b.globalComment)) continue;
        LinkRefusal r = Refusal(2833, b.field);
        r.message = StrFilled(2833, {FieldCaption(b.field), Clean(b.value)});
        return r;
    }
    return std::nullopt;
}

// A comment that would lose its first blanks at the next save is refused in its box; the
// reaction comments count only where their boxes are offered.
std::optional<LinkRefusal> CheckComments(const LinkFields& f) {
    const std::pair<const std::string*, LinkField> boxes[] = {{&f.comment, LinkField::kComment},
                                                              {&f.bulkComment, LinkField::kBulkComment},
                                                              {&f.wallComment, LinkField::kWallComment}};
    for (const auto& [text, field] : boxes) {
        if (field != LinkField::kComment && Qualflag() != 1) continue;
        if (std::string why = CommentRefusal(FieldCaption(field), *text); !why.empty()) {
            LinkRefusal r;
            r.messageId = 2832;
            r.message = std::move(why);
            r.field = field;
            return r;
        }
    }
    return std::nullopt;
}

// The checks of both windows in their order. `stored` is the edited link (0 for a new one):
// the edit checks the pipe values before the valve setting, the add dialog after it. Every
// diameter but a pump's or hydrant's is checked: a pipe or valve of diameter 0 (or below) is
// one the engine refuses to calculate.
std::optional<LinkRefusal> CheckFields(const LinkFields& f, const std::string& name, bool changed,
                                       int32_t stored, int32_t& t) {
    if (auto r = CheckName(name, changed)) return r;
    if (auto r = CheckNodes(f, stored)) return r;
    t = LinkTypeCode(f.type);
    if (t < 0) return Refusal(1188, LinkField::kType);
    const bool pipe = IsPipeType(t), valve = IsValveType(t);
    if (pipe || valve)
        if (auto r = CheckNumber(f.diameter, LinkField::kDiameter, t)) return r;
    if (valve && !stored)
        if (auto r = CheckSetting(f, t)) return r;
    // A check valve's pipe values are pipe values: they get the checks of a pipe.
    if (pipe)
        if (auto r = CheckPipeValues(f, t)) return r;
    if (valve)
        if (auto r = CheckNumber(f.valveLoss, LinkField::kValveLoss, t)) return r;
    if (valve && stored)
        if (auto r = CheckSetting(f, t)) return r;
    if (IsPumpType(t))
        if (auto r = CheckCurve(f, t)) return r;
    if (auto r = CheckQuality(f)) return r;
    if (auto r = CheckComments(f)) return r;
    return CheckReactionComments(f);
}

// ---------------------------------------------------------------------------------------
// Writing

int32_t& GroupCount(LinkGroup g) {
    static int32_t none = 0;
    switch (g) {
        case LinkGroup::kPump:
            return PumpCount;
        case LinkGroup::kHydrant:
            return HydrantCount;
        case LinkGroup::kValve:
            return ValveCount;
        default:
            none = 0;
            return none;
    }
}

// The end of group g, from the counts as they are.
int32_t GroupEnd(LinkGroup g) {
    switch (g) {
        case LinkGroup::kPipe:
            return LinkCount - PumpCount - HydrantCount - ValveCount;
        case LinkGroup::kPump:
            return LinkCount - HydrantCount - ValveCount;
        case LinkGroup::kHydrant:
            return LinkCount - ValveCount;
        default:
            return LinkCount;
    }
}

// An index kept elsewhere follows the link moved from `from` to `to`.
void FollowMove(int32_t& index, int32_t from, int32_t to) {
    if (index == from)
        index = to;
    else if (from < to && index > from && index <= to)
        --index;
    else if (to < from && index >= to && index < from)
        ++index;
}

// Every field of link p from the window's fields: the link arrays, its record and, for a
// valve, its valve record. Only the values its type uses are kept; the others are 0.
void WriteLink(int32_t p, const LinkFields& f, int32_t t, const std::string& name) {
    const int32_t n1 = FindNodeIndex(f.node1), n2 = FindNodeIndex(f.node2);
    const LinkGroup g = GroupOfType(t);
    const bool pipe = g == LinkGroup::kPipe, valve = g == LinkGroup::kValve;
    LinkNames(p) = name;
    LinkNode1(p) = n1;
    LinkNode2(p) = n2;
    LinkNode1Names(p) = NodeNames(n1);
    LinkNode2Names(p) = NodeNames(n2);
    const double dx = NodeX(n2) - NodeX(n1), dy = NodeY(n2) - NodeY(n1);
    LinkMapLengths(p) = float(0.5 * std::sqrt(dx * dx + dy * dy));
    const float diameter = pipe || valve ? Value(f.diameter) : 0.0f;
    const float length = pipe ? Value(f.length) : 0.0f;
    const float roughness = pipe ? Value(f.roughness) : 0.0f;
    const float loss = pipe ? Value(f.pipeLoss) : valve ? Value(f.valveLoss) : 0.0f;
    LinkCurveNumbers(p) = IsPumpType(t) ? SafeCLng(Clean(f.curve)) : 0;
    LinkDiameters(p) = diameter;
    LinkLengths(p) = length;
    LinkRoughness(p) = roughness;
    LinkKinds(p) = t == kLinkPipe && f.closable ? kLinkClosablePipe : t;
    LinkMapValues(p) = LinkParamChoice == 7 ? roughness : diameter;
    LinkLocalLosses(p) = loss;
    LinkRecord& rec = LinkRecords(p);
    rec.Node1Name = NodeNames(n1);
    rec.Node2Name = NodeNames(n2);
    rec.Diameter = diameter;
    rec.Length = length;
    rec.Roughness = roughness;
    rec.LocalLoss = loss;
    rec.KindCode = float(t);
    rec.Comment = f.comment;
    if (!valve) return;
    ValveRecord& v = Valves(ValveCount - (LinkCount - p));
    v.ValveName = name;
    v.Node1Name = NodeNames(n1);
    v.Node2Name = NodeNames(n2);
    v.Diameter = diameter;
    v.KindCode = float(t);
    v.Setting = Value(f.setting);
    v.LocalLoss = loss;
    v.Comment = f.comment;
}

// The link's bulk and wall reaction records under its name: a rate of its own is kept in
// its record (updated, or added); at the global rate the link keeps none, as the
// water-quality file keeps no line for it, so that OK on a link does not pin the global
// values and what the save writes is what the model holds.
void WriteReactions(const std::string& name, const LinkFields& f) {
    if (Qualflag() != 1) return;
    const QualityTexts global = GlobalQualityTexts();
    const auto write = [&name](VArray<ReactionRecord>& table, const std::string& value,
                               const std::string& comment, float coefficient,
                               const std::string& globalValue) {
        if (AtGlobalRate(value, coefficient, globalValue)) {
            RemoveAllNamed(table, name, &ReactionRecord::ElementName);
            return;
        }
        const float v = Value(value);
        Upsert(table, name, &ReactionRecord::ElementName, true, [&](ReactionRecord& r) {
            r.Coefficient = v;
            r.Comment = comment;
        });
    };
    write(BulkReactions, f.bulk, f.bulkComment, GlobalBulkCoeff, global.bulk);
    write(WallReactions, f.wall, f.wallComment, GlobalWallCoeff, global.wall);
}

// The names kept by link name in the model besides the link's own: the reliability
// selection, whose reader refuses a name that is no link.
void RenameInNetwork(const std::string& oldKey, const std::string& newName) {
    for (int32_t i = std::max(ReliabilityItems.LBound(), 1); i <= ReliabilityItems.UBound(); ++i)
        if (SameName(ReliabilityItems(i).Name.str(), oldKey)) ReliabilityItems(i).Name = newName;
}

void Finish(int32_t p, LinkCommit& commit) {
    LinkInfoMask = 0;
    AddedLinkIndex = p;
    CurrentLinkIndex = p;
    BuildLinkIndex();
    // The supply sections follow a link's new name, kind or place, as after a removal.
    RefreshSupplySections();
    ProjectModified = true;
    DialogCancelled = false;
    commit.link = p;
}

LinkCommit Refused(LinkRefusal r) {
    LinkCommit commit;
    commit.refusal = std::move(r);
    return commit;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Boxes

std::string LinkFieldCaption(LinkField field) {
    return FieldCaption(field);
}

ValueField LinkFieldRow(LinkField field, int32_t typeCode) {
    return LimitsOf(field, typeCode);
}

std::string LinkBoxRefusal(LinkField field, int32_t typeCode, const std::string& text) {
    const double zero = 0;
    const bool emptyIsZero = field == LinkField::kBulk || field == LinkField::kWall;
    const FieldNumber n =
        ReadFieldNumber(LimitsOf(field, typeCode), text, FieldCaption(field), emptyIsZero ? &zero : nullptr);
    return n.ok ? std::string() : n.reason;
}

// ---------------------------------------------------------------------------------------
// Types, lists and units

int32_t LinkTypeCode(const std::string& typeText) {
    static constexpr int32_t kIds[] = {1905, 1902, 1903, 1904, 1906, 1907, 1908, 1909, 1910};
    for (int32_t code = 0; code <= 8; ++code)
        if (typeText == Str(kIds[code])) return code;
    return -1;
}

LinkGroup GroupOfType(int32_t t) {
    return t == kLinkPump      ? LinkGroup::kPump
           : t == kLinkHydrant ? LinkGroup::kHydrant
           : IsValveType(t)    ? LinkGroup::kValve
                               : LinkGroup::kPipe;
}

LinkGroup GroupOfLink(int32_t link) {
    if (link <= GroupEnd(LinkGroup::kPipe)) return LinkGroup::kPipe;
    if (link <= GroupEnd(LinkGroup::kPump)) return LinkGroup::kPump;
    if (link <= GroupEnd(LinkGroup::kHydrant)) return LinkGroup::kHydrant;
    return LinkGroup::kValve;
}

std::string CurveItemText(int32_t number) {
    return (number >= 0 ? " " : "") + std::to_string(number);
}

std::vector<std::string> CurveItemsOf(int32_t t) {
    std::vector<std::string> items;
    if (!IsPumpType(t)) return items;
    const VArray<PumpCurve>& curves = t == kLinkPump ? PumpCurves : HydrantCurves;
    for (int32_t i = 1; i <= curves.UBound(); ++i) items.push_back(CurveItemText(curves(i).CurveNumber));
    return items;
}

std::string CurveItemOf(int32_t link, const std::vector<std::string>& items) {
    const int32_t n = LinkCurveNumbers(link);
    if (n != 0) {
        for (const std::string& item : items)
            if (SafeCLng(item) == n) return item;
        return std::string();
    }
    const int32_t kind = LinkKinds(link);
    const bool library = (kind == kLinkPump && PumpCurves.UBound() >= 1) ||
                         (kind == kLinkHydrant && HydrantCurves.UBound() >= 1);
    return library && !items.empty() ? items.front() : std::string();
}

std::string ValveSettingUnit(int32_t t, const std::string& pressureUnit) {
    switch (t) {
        case kLinkPRV:
        case kLinkPSV:
            return Str(1171) + " " + Str(1747);
        case kLinkPBV:
            return pressureUnit;
        case kLinkFCV: {
            const int32_t q = AppObject().Settings().QUnits;
            return FlowUnitLabels.InRange(q) ? FlowUnitLabels(q) : std::string();
        }
        default:
            return std::string();
    }
}

std::string RoughnessUnit() {
    return HeadLossFormula == 0 ? Str(2680) : HeadLossFormula == 3 ? Str(2681) : Str(401);
}

float OfferedRoughness() {
    const int32_t kind = FormulaKind(HeadLossFormula);
    // A kept value no pipe may hold (none kept yet) is no default.
    if (kind == FormulaKind(DefaultRoughnessFormula) &&
        WithinRange(ValueField::kPipeRoughness, DefaultRoughness))
        return DefaultRoughness;
    if (kind == 0) return kHazenWilliamsC;
    if (kind == 3) return kManningN;
    const float setting = AppObject().Settings().DefRoughness;
    return setting > 0 ? setting : 0.1f;
}

// ---------------------------------------------------------------------------------------
// Showing

LinkFields NewLinkFields() {
    LinkFields f;
    const int32_t n = LinkCount;
    if (n < 1) throw std::out_of_range("no link slot prepared");
    f.name = NewLinkName();
    f.type = LinkKindNames(kLinkPipe);
    f.node1 = Clean(LinkNode1Names(n));
    f.node2 = Clean(LinkNode2Names(n));
    f.closed = LinkStatus(n) == kStatusClosed;
    f.closedShown = ControlsLoaded;
    const int32_t a = LinkNode1(n), b = LinkNode2(n);
    double distance = 0;
    if (NodeX.InRange(a) && NodeX.InRange(b)) distance = std::hypot(NodeX(a) - NodeX(b), NodeY(a) - NodeY(b));
    f.length = FormatDecimals(RegionalNumberText(distance), 1);
    const float setting = AppObject().Settings().DefDiameter;
    f.diameter = Single(WithinRange(ValueField::kPipeDiameter, DefaultDiameter) ? DefaultDiameter
                        : setting > 0                                           ? setting
                                                                                : 100.0f);
    f.roughness = Single(OfferedRoughness());
    f.pipeLoss = Single(DefaultMinorLoss);
    const QualityTexts q = GlobalQualityTexts();
    f.bulk = q.bulk;
    f.bulkComment = q.bulkComment;
    f.wall = q.wall;
    f.wallComment = q.wallComment;
    return f;
}

LinkFields LinkFieldsOf(int32_t i) {
    if (i < 1 || i > LinkCount) throw std::out_of_range("link " + std::to_string(i));
    LinkFields f;
    const int32_t kind = LinkKinds(i);
    f.name = Clean(LinkNames(i));
    f.type = LinkKindNames(kind == kLinkClosablePipe ? kLinkPipe : kind);
    f.closable = kind == kLinkClosablePipe;
    const bool pipe = kind == kLinkPipe || kind == kLinkClosablePipe;
    f.closed = pipe && LinkStatus(i) == kStatusClosed;
    f.closedShown = pipe && ControlsLoaded;
    f.comment = Clean(LinkRecords(i).Comment.str());
    f.node1 = Clean(LinkNode1Names(i));
    f.node2 = Clean(LinkNode2Names(i));
    if (IsValveKind(kind)) {
        const int32_t v = ValveCount + i - LinkCount;
        if (v >= 1 && v <= ValveCount && v <= Valves.UBound()) {
            const ValveRecord& r = Valves(v);
            f.node1 = Clean(r.Node1Name.str());
            f.node2 = Clean(r.Node2Name.str());
            f.diameter = Single(r.Diameter);
            f.setting = Single(r.Setting);
            f.valveLoss = Single(r.LocalLoss);
        }
    } else if (IsPumpType(kind)) {
        f.curveItems = CurveItemsOf(kind);
        f.curve = CurveItemOf(i, f.curveItems);
        // A number the library does not hold is shown as it is, not hidden: OK then says so.
        if (f.curve.empty() && LinkCurveNumbers(i) != 0) f.curve = std::to_string(LinkCurveNumbers(i));
    } else {
        // The values the basic-data file is written from.
        f.diameter = Single(LinkDiameters(i));
        f.length = Single(LinkLengths(i));
        f.roughness = Single(LinkRoughness(i));
        f.pipeLoss = Single(LinkLocalLosses(i));
    }
    if (Qualflag() == 1) {
        const QualityTexts q = GlobalQualityTexts();
        f.bulk = q.bulk;
        f.bulkComment = q.bulkComment;
        f.wall = q.wall;
        f.wallComment = q.wallComment;
        const std::string key = NameKey(LinkNames(i));
        if (int32_t r = FirstNamed(BulkReactions, key, &ReactionRecord::ElementName)) {
            f.bulk = Single(BulkReactions(r).Coefficient);
            f.bulkComment = Clean(BulkReactions(r).Comment.str());
        }
        if (int32_t r = FirstNamed(WallReactions, key, &ReactionRecord::ElementName)) {
            f.wall = Single(WallReactions(r).Coefficient);
            f.wallComment = Clean(WallReactions(r).Comment.str());
        }
    }
    return f;
}

void ApplyLinkType(int32_t i, int32_t t, LinkFields& f) {
    if (i < 1 || i > LinkCount) return;
    f.type = t >= 0 ? LinkKindNames(t) : f.type;
    switch (GroupOfType(t)) {
        case LinkGroup::kPipe: {
            const float d = LinkDiameters(i), l = LinkLengths(i), r = LinkRoughness(i);
            f.diameter = Single(d == 0 ? DefaultDiameter : d);
            f.length = l == 0 ? "25" : Single(l);
            f.roughness = Single(r == 0 ? OfferedRoughness() : r);
            f.pipeLoss = Single(LinkLocalLosses(i));
            break;
        }
        case LinkGroup::kPump:
        case LinkGroup::kHydrant:
            f.curveItems = CurveItemsOf(t);
            f.curve = CurveItemOf(i, f.curveItems);
            break;
        case LinkGroup::kValve: {
            f.setting = "0";
            f.valveLoss = "0";
            f.diameter = Single(LinkDiameters(i));
            const std::string key = NameKey(LinkNames(i));
            for (int32_t v = 1; v <= ValveCount && v <= Valves.UBound(); ++v) {
                const ValveRecord& r = Valves(v);
                if (!SameName(r.ValveName.str(), key)) continue;
                f.node1 = Clean(r.Node1Name.str());
                f.node2 = Clean(r.Node2Name.str());
                f.diameter = Single(r.Diameter);
                f.setting = Single(r.Setting);
                f.valveLoss = Single(r.LocalLoss);
                break;
            }
            break;
        }
    }
}

RepairedLinkName RepairLinkName(const std::string& text, bool signBlank) {
    RepairedLinkName r{text, {}};
    for (std::size_t at = r.text.find_first_of(" \t"); at != std::string::npos;
         at = r.text.find_first_of(" \t", at)) {
        r.messages.push_back(Str(1180));
        r.text.erase(at, 1);
    }
    if (Clean(r.text).size() > kLinkNameWidth) {
        r.messages.push_back(Str(1181) + " " + (signBlank ? " " : "") + std::to_string(kLinkNameWidth) + " " +
                             Str(1182));
        r.text.resize(kLinkNameWidth);
    }
    return r;
}

// ---------------------------------------------------------------------------------------
// Group moves and status

int32_t MoveLinkToGroup(int32_t i, LinkGroup to) {
    if (i < 1 || i > LinkCount) throw std::out_of_range("link " + std::to_string(i));
    const LinkGroup from = GroupOfLink(i);
    if (from == to) return i;
    if (from == LinkGroup::kValve) {
        // Its valve record goes; the records behind it move down with their links.
        const int32_t k = i - (LinkCount - ValveCount);
        for (int32_t j = k; j < ValveCount; ++j) Valves(j) = Valves(j + 1);
    }
    --GroupCount(from);
    ++GroupCount(to);
    const int32_t final = GroupEnd(to);
    MoveLinkSlot(i, final);
    if (from == LinkGroup::kValve) Valves.ReDimPreserve(1, ValveCount);
    if (to == LinkGroup::kValve) {
        Valves.ReDimPreserve(1, ValveCount);
        Valves(ValveCount) = ValveRecord{};
    }
    return final;
}

int32_t LinkStatusAfterOk(int32_t t, const std::string& diameter, bool closedShown, bool closed,
                          int32_t kept) {
    if (IsPumpType(t)) return kept ? kept : kStatusOpen;
    if (Value(diameter) <= 1) return kStatusClosed;
    if (closedShown) return closed ? kStatusClosed : kStatusOpen;
    return kept ? kept : kStatusOpen;
}

// ---------------------------------------------------------------------------------------
// Renames

bool LinkUsedInQualityData(const std::string& name) {
    const std::string key = NameKey(name);
    return FirstNamed(BulkReactions, key, &ReactionRecord::ElementName) ||
           FirstNamed(WallReactions, key, &ReactionRecord::ElementName);
}

void RenameLinkInQualityData(const std::string& oldName, const std::string& newName) {
    const std::string key = NameKey(oldName);
    RenameAll(BulkReactions, key, newName, &ReactionRecord::ElementName);
    RenameAll(WallReactions, key, newName, &ReactionRecord::ElementName);
}

// ---------------------------------------------------------------------------------------
// Commits

namespace {

// Whether a control or flushing rule names the link after LINK.
bool RulesNameLink(const std::string& name) {
    if (IsUsedInControls(name, 1)) return true;
    for (int32_t k = FlushRules.LBound(); k <= FlushRules.UBound(); ++k) {
        const std::string text(FlushRules(k).RuleText.str());
        if (RenamedRuleText(text, name, name + "_", 1, true) != RenamedRuleText(text, name, name, 1, true))
            return true;
    }
    return false;
}

// What a link's diameter and status were before an OK that put its diameter at 1 mm or less
// or took it from there (the editor closes a link of such a diameter): a diameter put back
// gives back that status, the file's CLOSED or OPEN included. Kept by the link's name while
// the link stays as that OK left it (its ends, diameter and status), so that no other link
// of the name, nor a link changed elsewhere since, takes it.
struct ShutLink {
    std::string node1, node2;
    float diameter = 0;
    int32_t status = 0;
    float nowDiameter = 0;
    int32_t nowStatus = 0;
};
std::map<std::string, ShutLink>& ShutLinks() {
    static std::map<std::string, ShutLink> links;
    return links;
}

// The kept state of link i, named `key` before the OK, while it still holds.
std::optional<ShutLink> ShutLinkOf(int32_t i, const std::string& key) {
    const auto kept = ShutLinks().find(key);
    if (kept == ShutLinks().end()) return std::nullopt;
    const ShutLink& s = kept->second;
    if (s.node1 != NameKey(LinkNode1Names(i)) || s.node2 != NameKey(LinkNode2Names(i)) ||
        s.nowDiameter != LinkDiameters(i) || s.nowStatus != LinkStatus(i))
        return std::nullopt;
    return s;
}

struct StatusAfterEdit {
    int32_t status = 0;
    std::optional<ShutLink> kept;  // what to keep for the link afterwards
};

// The status OK gives link i, of type t afterwards, named `key` before the OK. A pump or a
// link changing its group as LinkStatusAfterOk says; the closed box when it was changed (a
// diameter typed that shuts the link closes it); else the diameter decides: one of 1 mm or less typed closes
// the link, one put back gives back the status it had with it, and a diameter kept keeps the status.
StatusAfterEdit StatusOfEditedLink(int32_t i, const LinkFields& f, int32_t t, const std::string& key,
                                   bool staying) {
    if (!staying || IsPumpType(t)) {
        const int32_t kept = staying && ControlsLoaded && !f.closedShown ? LinkStatus(i) : 0;
        return {LinkStatusAfterOk(t, f.diameter, f.closedShown, f.closed, kept), std::nullopt};
    }
    const float before = LinkDiameters(i), after = Value(f.diameter);
    // The box changed: as it says, unless a diameter typed with it shuts the link.
    const bool boxChanged = f.closedShown && f.closed != (LinkStatus(i) == kStatusClosed);
    if (boxChanged && (after == before || after > 1))
        return {f.closed ? kStatusClosed : kStatusOpen, std::nullopt};
    if (boxChanged) return {kStatusClosed, std::nullopt};
    const std::optional<ShutLink> kept = ShutLinkOf(i, key);
    if (kept && after == kept->diameter) return {kept->status, std::nullopt};
    // The status apart from the diameter: the one kept from before a diameter that shut the
    // link, open for a link that came shut (the basic data close such a pipe).
    int32_t apart = f.closedShown    ? (f.closed ? kStatusClosed : kStatusOpen)
                    : ControlsLoaded ? LinkStatus(i)
                                     : kStatusOpen;
    if (kept && kept->diameter > 1)
        apart = kept->status;
    else if (before <= 1)
        apart = kStatusOpen;
    const int32_t status = after > 1 ? apart : after == before ? LinkStatus(i) : kStatusClosed;
    if (kept || after == before || (before > 1 && after > 1)) return {status, kept};
    // What a plain OK gives the link at the diameter it had.
    return {status, ShutLink{{}, {}, before, before > 1 ? apart : LinkStatus(i), 0, 0}};
}

}  // namespace

LinkCommit StoreNewLink(LinkFields f) {
    const int32_t n = LinkCount;
    if (n < 1) throw std::out_of_range("no link slot prepared");
    const std::string name = NameKey(f.name);
    int32_t t = -1;
    if (auto r = CheckFields(f, name, true, 0, t)) return Refused(*r);

    const LinkGroup g = GroupOfType(t);
    const int32_t p = g == LinkGroup::kValve ? n : GroupEnd(g);
    ++GroupCount(g);
    // Nothing of an earlier link stays in the slot.
    ForEachLinkArray([n](auto& a) { a(n) = {}; });
    MoveLinkSlot(n, p);
    if (g == LinkGroup::kValve) {
        Valves.ReDimPreserve(1, ValveCount);
        Valves(ValveCount) = ValveRecord{};
    }
    WriteLink(p, f, t, name);
    LinkInfoFlags(p) = 0;
    WriteReactions(name, f);
    LinkStatus(p) = LinkStatusAfterOk(t, f.diameter, f.closedShown, f.closed);
    FollowMove(HighlightLinkIndex, n, p);
    // What the next new link offers: the values typed where they are ones a link may hold.
    double v = 0;
    if (ReadTypedNumber(f.diameter, v) && WithinRange(ValueField::kPipeDiameter, v))
        DefaultDiameter = float(v);
    if (ReadTypedNumber(f.roughness, v) && WithinRange(ValueField::kPipeRoughness, v)) {
        DefaultRoughness = float(v);
        DefaultRoughnessFormula = HeadLossFormula;
    }
    if (ReadTypedNumber(f.pipeLoss, v) && WithinRange(ValueField::kLocalLoss, v)) DefaultMinorLoss = float(v);
    FullRedrawNeeded = true;
    LinkCommit commit;
    Finish(p, commit);
    return commit;
}

void DropNewLinkSlot() {
    if (LinkCount >= 1) {
        --LinkCount;
        ResizeLinkArrays(LinkCount);
    }
    DialogCancelled = true;
}

LinkCommit StoreModifiedLink(int32_t i, LinkFields f, const LinkQuestion& ask) {
    if (i < 1 || i > LinkCount) throw std::out_of_range("link " + std::to_string(i));
    const std::string newName = NameKey(f.name);
    const std::string oldName = NameKey(LinkNames(i));
    const bool changed = newName != oldName;
    int32_t t = -1;
    if (auto r = CheckFields(f, newName, changed, i, t)) return Refused(*r);
    if (changed && ControlsLoaded)
        if (const int32_t rule = RuleOverflowingAfterRename(oldName, newName, 1, true)) {
            LinkRefusal r = Refusal(2646, LinkField::kName);
            ReplaceAll(r.message, "%Number", std::to_string(rule));
            ReplaceAll(r.message, "%Rule", ControlRules(rule).RuleText.Trimmed());
            return Refused(r);
        }

    // The questions come before the first change, so that nothing is half written.
    const bool renameRules = changed && ControlsLoaded && IsUsedInControls(oldName, 1) && ask && ask(1199);
    const bool renameQuality = changed && WqiFileLoaded && LinkUsedInQualityData(oldName) && ask && ask(1200);

    if (changed) RenameInNetwork(oldName, newName);
    // The rules' kept comments follow unless a rule keeps the old name; those of the start
    // states ([INITIAL]) follow with the network, as their lines do.
    const bool rulesKeepOld = changed && ControlsLoaded && !renameRules && RulesNameLink(oldName);
    if (changed) RenameInKeptComments(true, oldName, newName, {true, !rulesKeepOld, renameQuality});
    // Every use after LINK, also a second one in one rule: none is left naming no link.
    for (int32_t pass = 0; renameRules && pass < 8 && IsUsedInControls(oldName, 1); ++pass)
        RenameInControls(oldName, newName, 1);
    if (renameQuality) RenameLinkInQualityData(oldName, newName);

    const LinkGroup to = GroupOfType(t);
    const bool staying = GroupOfLink(i) == to;
    // A status the controls file gives and the window offers no box for stays; a CLOSED that a
    // diameter of 1 mm or less set (a valve shows no box for it) follows the diameter.
    StatusAfterEdit status = StatusOfEditedLink(i, f, t, oldName, staying);
    const int32_t p = MoveLinkToGroup(i, to);
    // Its kept comments follow it to the section of its group.
    if (!staying) KindChangedInKeptComments(true, newName, t);
    WriteLink(p, f, t, newName);
    WriteReactions(newName, f);
    LinkStatus(p) = status.status;
    ShutLinks().erase(oldName);
    if (status.kept) {
        ShutLink& kept = ShutLinks()[newName] = *status.kept;
        kept.node1 = NameKey(LinkNode1Names(p));
        kept.node2 = NameKey(LinkNode2Names(p));
        kept.nowDiameter = LinkDiameters(p);
        kept.nowStatus = LinkStatus(p);
    }
    FollowMove(HighlightLinkIndex, i, p);
    LinkCommit commit;
    Finish(p, commit);
    return commit;
}

}  // namespace pelmo
