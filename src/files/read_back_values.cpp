// The holdings of the section files: what each keeps of the model, in the order it keeps it.
// Each follows its file's writer line by line; the windows that change a value are named by
// the texts of files/read_back.cpp.
#include "files/read_back_values.h"

#include <algorithm>
#include <unordered_set>

#include "files/con_file.h"
#include "files/section_io.h"
#include "files/stf_file.h"
#include "files/xy_file.h"
#include "model/app_objects.h"
#include "model/control_rules.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "model/value_limits.h"
#include "platform/text1252.h"
#include "resources/string_table.h"

namespace pelmo {

namespace {

// Where a value is changed (string ids).
enum : int32_t {
    kSummaryWindow = 2711,
    kNetworkWindows = 2712,
    kBendWindow = 2713,
    kPatternWindow = 2714,
    kControlWindows = 2715,
    kQualityWindow = 2729,
    kBreakListWindow = 2730,
    kCurveWindow = 2731,
    kPolylineWindow = 2732,
};
// Fields and elements without a row in the table of limits (string ids).
enum : int32_t {
    kTitleLine = 2874,
    kHourPattern = 2875,
    kDayPattern = 2876,
    kLeakage = 2877,
    kCorrection = 2878,
    kGrowth = 2879,
    kRule = 2880,
    kFlushRule = 2881,
    kPumpCurve = 2882,
    kHydrantCurve = 2883,
    kTankCurve = 2884,
    kConcPattern = 2885,
    kPolyline = 2886,
    kBends = 2887,
    kBreakEntry = 2888,
    kName = 2932,
    kComment = 2933,
    kKind = 2934,
    kStartNode = 2935,
    kEndNode = 2936,
    kValue = 2937,
    kValueCount = 2938,
    kStatus = 2939,
    kText = 2940,
    kFormula = 2941,
    kTimeUnit = 2942,
    kColour = 2963,
    kShown = 2964,
    kLibraryCurve = 2965,
    kNamed = 2966,
    kBulkReaction = 2840,
    kWallReaction = 2841,
    kTankReaction = 2842,
    kFound = 2967,
    kNotFound = 2968,
    kCategories = 2741,
    kAnalysis = 546,
    kChemical = 595,
    kTraceSource = 540,
};

int32_t Field(ValueField field) {
    return FieldNameId(field);
}

// Builds a holding: families, their elements, and each element's values.
class Holder {
public:
    explicit Holder(int32_t window) : window_(window) {}
    FileHolding Take() { return std::move(holding_); }

    void Family() { holding_.emplace_back(); }
    void Element(int32_t label, std::string name) {
        if (holding_.empty()) Family();
        holding_.back().push_back({label, std::move(name), {}});
    }
    void Window(int32_t window) { window_ = window; }
    void Text(int32_t field, std::string text, int32_t place = 0) {
        Add(field, place, HeldValue::Form::kText, 0).text = std::move(text);
    }
    void Single(int32_t field, float value, int32_t place = 0) {
        Add(field, place, HeldValue::Form::kSingle, value);
    }
    void Double(int32_t field, double value, int32_t place = 0) {
        Add(field, place, HeldValue::Form::kDouble, value);
    }
    void Whole(int32_t field, int64_t value, int32_t place = 0) {
        Add(field, place, HeldValue::Form::kWhole, double(value));
    }

private:
    HeldValue& Add(int32_t field, int32_t place, HeldValue::Form form, double number) {
        if (holding_.empty() || holding_.back().empty()) Element(0, {});
        std::vector<HeldValue>& values = holding_.back().back().values;
        values.push_back({field, place, window_, form, number, {}});
        return values.back();
    }
    FileHolding holding_;
    int32_t window_;
};

// Names as the readers keep them: trimmed, node and link names upper-cased.
std::string Name(std::string_view name) {
    return UCase(CleanString(name, false));
}
std::string Trimmed(std::string_view text) {
    return CleanString(text, false);
}
// A comment as the readers give it back, cut at a zero byte and without its end blanks; a
// blank before it is lost to the file, so it counts (the windows refuse one).
std::string CommentText(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return std::string(text);
}
// A pattern number field: a blank and "0" both name no pattern.
std::string PatternField(const Fixed3& field) {
    const std::string text = field.Trimmed();
    return text.empty() ? "0" : text;
}
template <class A>
int32_t Upper(const A& a) {
    return a.Empty() ? -1 : a.UBound();
}

// ---- Basic data and coordinates

void TitleLines_(Holder& h) {
    h.Window(kSummaryWindow);
    h.Element(0, {});
    // The file keeps the lines that are not blank, in order.
    int32_t line = 0;
    for (int32_t i = 1; i <= 8 && i <= Upper(TitleLines); ++i) {
        const std::string text = RTrim(TitleLines(i).str());
        if (!CleanString(text, false).empty()) h.Text(kTitleLine, text, ++line);
    }
}

// Nodes in the order the basic-data file keeps them: the junctions, then the reservoirs in
// the order of their records.
template <class Each>
void ForEachNodeInFileOrder(Each each) {
    for (int32_t i = 1; i <= JunctionCount; ++i) each(i, NodeNames(i));
    for (int32_t t = 1; t <= TankCount && t <= Upper(Tanks); ++t) {
        const int32_t n = FindNodeIndex(Tanks(t).NodeName.Trimmed());
        each(n, Tanks(t).NodeName.str());
    }
}

void Junctions(Holder& h) {
    h.Family();
    for (int32_t i = 1; i <= JunctionCount; ++i) {
        h.Element(kHeldNodeLabel - kNodeJunction, Name(NodeNames(i)));
        const int32_t m = std::clamp<int32_t>(NodeDemandCounts(i), 0, 5);
        h.Whole(kCategories, m);
        h.Text(kComment, CommentText(NodeDemands(1, i).Comment.str()));
        for (int32_t k = 1; k <= m; ++k) {
            const NodeDemand& d = NodeDemands(k, i);
            h.Single(Field(ValueField::kDemand), d.AvgDemand, k);
            h.Text(kHourPattern, PatternField(d.HourPattern), k);
            h.Text(kDayPattern, PatternField(d.DayPattern), k);
            h.Text(kLeakage, PatternField(d.LeakPattern), k);
            h.Text(kCorrection, PatternField(d.CorrPattern), k);
            h.Text(kGrowth, PatternField(d.GrowthPattern), k);
        }
    }
}

void Reservoirs(Holder& h) {
    h.Family();
    for (int32_t t = 1; t <= TankCount && t <= Upper(Tanks); ++t) {
        const TankRecord& r = Tanks(t);
        h.Element(kHeldNodeLabel - kNodeTank, Name(r.NodeName.str()));
        // A record of no known type is written, and read back, as one of a fixed head.
        const int32_t type =
            r.TankType == kTankCylindrical || r.TankType == kTankVolumeCurve ? r.TankType : kTankFixedHead;
        h.Whole(kKind, type);
        h.Single(Field(ValueField::kTankLevel), r.InitLevel, 1);
        if (type == kTankCylindrical) {
            h.Single(Field(ValueField::kTankLevel), r.MinLevel, 2);
            h.Single(Field(ValueField::kTankLevel), r.MaxLevel, 3);
            h.Single(Field(ValueField::kTankDiameter), r.Diameter);
            h.Single(Field(ValueField::kTankVolume), r.MinVolume);
        } else if (type == kTankVolumeCurve) {
            h.Whole(Field(ValueField::kCurveNumber), r.CurveID);
        }
        h.Text(kComment, CommentText(r.Comment.str()));
    }
}

void Links(Holder& h) {
    h.Family();
    for (int32_t l = 1; l <= LinkCount - ValveCount; ++l) {
        const int32_t kind = LinkKinds(l);
        h.Element(kHeldLinkLabel - std::clamp(kind, 0, 9), Name(LinkNames(l)));
        h.Whole(kKind, kind);
        h.Text(kStartNode, Name(LinkNode1Names(l)));
        h.Text(kEndNode, Name(LinkNode2Names(l)));
        if (kind == kLinkPump || kind == kLinkHydrant) {
            h.Whole(Field(ValueField::kCurveNumber), LinkCurveNumbers(l));
        } else {
            h.Single(Field(ValueField::kPipeDiameter), LinkDiameters(l));
            h.Single(Field(ValueField::kPipeLength), LinkLengths(l));
            h.Single(Field(ValueField::kPipeRoughness), LinkRoughness(l));
            h.Single(Field(ValueField::kLocalLoss), LinkLocalLosses(l));
        }
        h.Text(kComment, CommentText(LinkRecords(l).Comment.str()));
    }
    for (int32_t v = 1; v <= ValveCount && v <= Upper(Valves); ++v) {
        const ValveRecord& r = Valves(v);
        const int32_t kind = RoundHalfEven(r.KindCode);
        h.Element(kHeldLinkLabel - std::clamp(kind, 0, 9), Name(r.ValveName.str()));
        h.Whole(kKind, kind);
        h.Text(kStartNode, Name(r.Node1Name.str()));
        h.Text(kEndNode, Name(r.Node2Name.str()));
        h.Single(Field(ValueField::kValveDiameter), r.Diameter);
        h.Single(Field(ValueField::kValveSetting), r.Setting);
        h.Single(Field(ValueField::kLocalLoss), r.LocalLoss);
        h.Text(kComment, CommentText(r.Comment.str()));
    }
}

FileHolding BasHolding() {
    Holder h(kNetworkWindows);
    TitleLines_(h);
    h.Window(kNetworkWindows);
    Junctions(h);
    Reservoirs(h);
    Links(h);
    return h.Take();
}

FileHolding XyHolding() {
    Holder h(kNetworkWindows);
    h.Family();
    ForEachNodeInFileOrder([&h](int32_t n, std::string_view name) {
        h.Element(kHeldNodeLabel - (ValidNode(n) ? NodeKinds(n) : 0), Name(name));
        if (!ValidNode(n)) return;
        h.Double(Field(ValueField::kCoordinate), NodeX(n), 1);
        h.Double(Field(ValueField::kCoordinate), NodeY(n), 2);
        h.Double(Field(ValueField::kGroundLevel), NodeZ(n));
    });
    return h.Take();
}

FileHolding PxyHolding() {
    Holder h(kBendWindow);
    h.Family();
    // Bends read only in part are not written over the file.
    if (PxyFileIncomplete) return h.Take();
    for (int32_t n = 1; n <= Upper(Polylines); ++n) {
        const Polyline& p = Polylines(n);
        const int32_t points = std::min(p.X.UBound(), p.Y.UBound());
        if (points < 1) continue;
        h.Element(kBends, Name(p.PolylineId));
        h.Whole(kValueCount, points);
        for (int32_t m = 1; m <= points; ++m) {
            h.Double(Field(ValueField::kCoordinate), p.X(m), m);
            h.Double(Field(ValueField::kCoordinate), p.Y(m), m);
        }
    }
    return h.Take();
}

// ---- Patterns

void HourPatterns(Holder& h) {
    h.Family();
    // Read only: a row is not made longer by looking at it.
    const VArrayRows<float>& values = HourPatternValues;
    const int32_t lastSlot = std::min(HourPatternValues.UBound(1), Upper(HourPatternNumbers));
    for (int32_t s = std::max(1, HourPatternNumbers.LBound()); s <= lastSlot; ++s) {
        const int32_t number = HourPatternNumbers(s);
        const int32_t length = std::min(HourPatternLengths(s), HourPatternValues.UBound(2));
        // A negative number is not written back; an empty pattern has no line.
        if (number < 0 || length < 1) continue;
        h.Element(kHourPattern, std::to_string(number));
        h.Whole(kValueCount, length);
        for (int32_t j = 1; j <= length; ++j) h.Single(kValue, values(s, j), j);
        h.Text(kComment, HourPatternComments(s).Trimmed());
    }
}

void DayPatterns(Holder& h) {
    h.Family();
    for (int32_t n = 1; n <= DayPatternValues.UBound(2); ++n) {
        if (!DayPatternNumbers.InRange(n) || DayPatternNumbers(n) <= 0) continue;
        h.Element(kDayPattern, std::to_string(n));
        const int32_t days = std::min(DayPatternNumbers(n), 7);
        h.Whole(kValueCount, days);
        for (int32_t d = 1; d <= days; ++d) h.Single(kValue, DayPatternValues(d, n), d);
        h.Text(kComment, DayPatternComments.InRange(n) ? DayPatternComments(n).Trimmed() : std::string());
    }
}

void Factors(Holder& h, int32_t label, const VArray<FactorRecord>& records, const VArray<int32_t>& defined) {
    h.Family();
    for (int32_t n = 1; n <= Upper(records); ++n) {
        if (!defined.InRange(n) || defined(n) == 0) continue;
        h.Element(label, std::to_string(n));
        h.Single(Field(ValueField::kPatternValue), records(n).Value);
        h.Text(kComment, records(n).Comment.Trimmed());
    }
}

void GrowthPatterns(Holder& h) {
    h.Family();
    for (int32_t n = 1; n <= Upper(GrowthRates); ++n) {
        const GrowthRecord& g = GrowthRates(n);
        int64_t yearSum = 0;
        for (int32_t j = 1; j <= 5; ++j) yearSum += g.Years(j);
        if (yearSum == 0) continue;
        h.Element(kGrowth, std::to_string(n));
        // The file closes up the places where both the year and the percentage are 0.
        int32_t place = 0;
        for (int32_t j = 1; j <= 5; ++j) {
            if (g.Years(j) == 0 && g.Percentages(j) == 0) continue;
            h.Whole(Field(ValueField::kGrowthYear), g.Years(j), ++place);
            h.Single(Field(ValueField::kGrowthPercentage), g.Percentages(j), place);
        }
        h.Text(kComment, g.Comment.Trimmed());
    }
}

FileHolding PatHolding() {
    Holder h(kPatternWindow);
    h.Family();
    h.Element(0, {});
    // A time step of 0 is written as 1; a unit of no known code as hours.
    h.Whole(Field(ValueField::kPatternTimeStep), PatternTimeStep == 0 ? 1 : PatternTimeStep);
    h.Whole(kTimeUnit, PatternTimeUnit == 0 || PatternTimeUnit == 1 ? PatternTimeUnit : 2);
    h.Text(kComment, Trimmed(PatternTimeComment));
    HourPatterns(h);
    DayPatterns(h);
    Factors(h, kLeakage, LeakageRates, LeakageDefined);
    Factors(h, kCorrection, CorrectionFactors, CorrectionDefined);
    GrowthPatterns(h);
    return h.Take();
}

// ---- Controls

std::string RuleText(const ControlRecord& rule) {
    // Written with the numbers in their plain form and read back in the regional one:
    // compared in the regional form, a rule must say what it said.
    return UCase(Trimmed(RuleTextToLocale(rule.RuleText.str())));
}

FileHolding StfHolding() {
    Holder h(kControlWindows);
    h.Family();
    for (int32_t l = 1; l <= LinkCount && l <= Upper(LinkStatus); ++l)
        if (LinkStatus(l) == kStatusClosed) {
            h.Element(kHeldLinkLabel - std::clamp(LinkKinds(l), 0, 9), Name(LinkNames(l)));
            h.Text(kStatus, "CLOSED");
        }
    h.Family();
    for (int32_t i = 1; i <= Upper(ControlRules); ++i) {
        h.Element(kRule, std::to_string(i));
        h.Text(kText, RuleText(ControlRules(i)));
        h.Text(kComment, ControlRules(i).Comment.Trimmed());
    }
    // Flushing rules share the reader's count of entries with the sections before them:
    // they are told by their order among themselves.
    h.Family();
    for (int32_t i = 1, n = 0; i <= Upper(FlushRules); ++i)
        if (!FlushRules(i).RuleText.Trimmed().empty()) {
            h.Element(kFlushRule, std::to_string(++n));
            h.Text(kText, RuleText(FlushRules(i)));
            h.Text(kComment, FlushRules(i).Comment.Trimmed());
        }
    h.Window(kNetworkWindows);
    h.Family();
    for (int32_t i = 1; i <= Upper(PressureSettings); ++i) {
        h.Element(kHeldNodeLabel - kNodeJunction, Name(PressureSettings(i).NodeName.str()));
        h.Single(Field(ValueField::kPressureThreshold), PressureSettings(i).Setting);
    }
    h.Window(kControlWindows);
    h.Family();
    h.Element(0, {});
    h.Single(Field(ValueField::kPressureThreshold), DefaultPressureThreshold);
    auto comment = [&h](int32_t i) {
        h.Text(kComment, i <= Upper(StfOptionComments) ? StfOptionComments(i).Trimmed() : std::string(),
               i + 1);
    };
    comment(4);
    comment(0);
    // Any code but the four is written as the second.
    h.Whole(kFormula, HeadLossFormula >= 0 && HeadLossFormula <= 3 ? HeadLossFormula : 1);
    comment(1);
    // A value of 0 has no line, nor its comment.
    if (Density != 0) {
        h.Single(Field(ValueField::kSpecificGravity), Density);
        comment(2);
    }
    if (Viscosity != 0) {
        h.Single(Field(ValueField::kViscosity), Viscosity);
        comment(3);
    }
    for (std::size_t k = 0; k < StfKeptInitialLines.size(); ++k)
        h.Text(kText, Trimmed(StfKeptInitialLines[k]), int32_t(k) + 1);
    return h.Take();
}

// ---- Water quality

std::string AnalysisName(int32_t flag) {
    static constexpr int32_t kCaptions[] = {5, 403, 543, 545};  // by Qualflag 0 .. 3
    std::string caption = Str(kCaptions[flag]);
    caption.erase(std::remove(caption.begin(), caption.end(), '&'), caption.end());
    return caption;
}

void QualityOptions(Holder& h) {
    h.Family();
    h.Element(0, {});
    const int32_t flag = AppObject().Settings().Qualflag;
    // Any other code writes no analysis line.
    if (flag >= 0 && flag <= 3) {
        h.Text(kAnalysis, AnalysisName(flag));
        // A chemical without a name is written as CHEMICAL and keeps the name it had.
        if (flag == 1 && !Trimmed(ChemicalName).empty()) h.Text(kChemical, Name(ChemicalName));
        if (flag == 3) h.Text(kTraceSource, Name(TraceNodeName.str()));
        // (The writer stores this one back trimmed, as the file keeps it.)
        h.Text(kComment, CommentText(QualityOptionsComment));
    }
    h.Single(Field(ValueField::kDiffusivity), Diffusivity);
    h.Text(kComment, CommentText(DiffusivityComment), 1);
    // A global coefficient of 0 has no line, nor its comment.
    if (GlobalBulkCoeff != 0) {
        h.Single(Field(ValueField::kQualityValue), GlobalBulkCoeff, 1);
        h.Text(kComment, CommentText(GlobalBulkComment), 2);
    }
    if (GlobalWallCoeff != 0) {
        h.Single(Field(ValueField::kQualityValue), GlobalWallCoeff, 2);
        h.Text(kComment, CommentText(GlobalWallComment), 3);
    }
    if (LimitingPotential != -99) {
        h.Single(Field(ValueField::kLimitingPotential), LimitingPotential);
        h.Text(kComment, CommentText(LimitingPotentialComment), 4);
    }
}

// Whether the file has a line for the reaction entry: a link's entry equal to its global
// coefficient is not written.
bool ReactionWritten(const ReactionRecord& r, const float* global) {
    return !global || r.Coefficient != *global;
}

void Reactions(Holder& h, int32_t label, int32_t field, const VArray<ReactionRecord>& table,
               const float* global) {
    h.Family();
    for (int32_t i = 1; i <= Upper(table); ++i) {
        if (!ReactionWritten(table(i), global)) continue;
        h.Element(label, Name(table(i).ElementName.str()));
        h.Single(field, table(i).Coefficient);
        h.Text(kComment, CommentText(table(i).Comment.str()));
    }
}

void ConcPatterns(Holder& h) {
    h.Family();
    const VArrayRows<float>& values = ConcPatternValues;
    const int32_t lastSlot = std::min(ConcPatternValues.UBound(1), Upper(ConcPatternNumbers));
    for (int32_t s = std::max(1, ConcPatternNumbers.LBound()); s <= lastSlot; ++s) {
        if (ConcPatternNumbers(s) == 0) continue;
        const int32_t length =
            std::min(ConcPatternLengths.InRange(s) ? ConcPatternLengths(s) : 0, ConcPatternValues.UBound(2));
        if (length < 1) continue;
        h.Element(kConcPattern, std::to_string(RoundHalfEven(ConcPatternNumbers(s))));
        h.Whole(kValueCount, length);
        for (int32_t j = 1; j <= length; ++j) h.Single(kValue, values(s, j), j);
        h.Text(kComment, ConcPatternComments(s).Trimmed());
    }
}

FileHolding WqiHolding() {
    Holder h(kQualityWindow);
    QualityOptions(h);
    h.Window(kNetworkWindows);
    h.Family();
    for (int32_t i = 1; i <= Upper(InitialQualities); ++i) {
        h.Element(kHeldNodeLabel - kNodeJunction, Name(InitialQualities(i).NodeName.str()));
        h.Single(Field(ValueField::kInitialQuality), InitialQualities(i).InitialQuality);
        h.Text(kComment, CommentText(InitialQualities(i).Comment));
    }
    Reactions(h, kHeldLinkLabel - kLinkPipe, kBulkReaction, BulkReactions, &GlobalBulkCoeff);
    Reactions(h, kHeldLinkLabel - kLinkPipe, kWallReaction, WallReactions, &GlobalWallCoeff);
    Reactions(h, kHeldNodeLabel - kNodeTank, kTankReaction, TankReactions, nullptr);
    h.Family();
    for (int32_t i = 1; i <= Upper(QualitySources); ++i) {
        const QualitySource& s = QualitySources(i);
        h.Element(kHeldNodeLabel - kNodeJunction, Name(s.NodeName.str()));
        h.Single(Field(ValueField::kQualityValue), s.Concentration);
        h.Whole(Field(ValueField::kConcPatternNumber), s.PatternNumber);
        h.Text(kComment, CommentText(s.Comment));
    }
    h.Window(kQualityWindow);
    ConcPatterns(h);
    return h.Take();
}

// ---- Pipe break list, library, polylines

FileHolding BrkHolding() {
    Holder h(kBreakListWindow);
    h.Family();
    for (int32_t i = 1; i <= Upper(ReliabilityItems); ++i) {
        h.Element(kBreakEntry, std::to_string(i));
        h.Text(kName, Trimmed(ReliabilityItems(i).Name.str()));
        h.Text(kKind, ReliabilityItems(i).IsSection ? "SECTION" : "PIPE");
    }
    return h.Take();
}

void PumpCurves_(Holder& h, int32_t label, const VArray<PumpCurve>& curves) {
    h.Family();
    for (int32_t i = 1; i <= Upper(curves); ++i) {
        const PumpCurve& c = curves(i);
        const std::string type = UCase(c.CurveType.Trimmed());
        // A curve of no known type is not written.
        if (type != "QH" && type != "P") continue;
        h.Element(label, std::to_string(c.CurveNumber));
        h.Text(kKind, type);
        const int32_t rows = std::clamp<int32_t>(SafeCInt(c.RowCount.str()), 0, int32_t(c.Column1.size()));
        h.Whole(kValueCount, rows);
        for (int32_t r = 0; r < rows; ++r) {
            const std::size_t k = std::size_t(r);
            h.Single(Field(ValueField::kCurveValue), c.Column1[k], r + 1);
            h.Single(Field(ValueField::kCurveValue), c.Column2[k], r + 1);
            if (type != "QH") continue;
            for (const std::array<float, 100>* column : {&c.Column3, &c.Column4, &c.Column5})
                h.Single(Field(ValueField::kCurveCoefficient), (*column)[k], r + 1);
        }
        h.Text(kComment, c.Comment.Trimmed());
    }
}

FileHolding PhfHolding() {
    Holder h(kCurveWindow);
    PumpCurves_(h, kPumpCurve, PumpCurves);
    PumpCurves_(h, kHydrantCurve, HydrantCurves);
    h.Family();
    for (int32_t t = 0; t <= Upper(TankCurves); ++t) {
        const TankCurve& c = TankCurves(t);
        const int32_t points = std::min<int32_t>(c.RowCount, int32_t(c.Volumes.size()));
        if (points < 1) continue;
        h.Element(kTankCurve, std::to_string(c.TankCurveNumber));
        h.Whole(kValueCount, points);
        for (int32_t p = 0; p < points; ++p) {
            h.Single(Field(ValueField::kCurveValue), c.Volumes[std::size_t(p)], p + 1);
            h.Single(Field(ValueField::kCurveValue), c.Levels[std::size_t(p)], p + 1);
        }
        h.Text(kComment, c.Comment.Trimmed());
    }
    return h.Take();
}

FileHolding ConHolding() {
    Holder h(kPolylineWindow);
    h.Family();
    h.Element(0, {});
    h.Text(kComment, Trimmed(PolylineFileComment));
    h.Family();
    for (int32_t k = 1; k <= Upper(ContourLines); ++k) {
        const ContourLine& c = ContourLines(k);
        // An empty label is written as the line's number.
        h.Element(kPolyline, c.Label.empty() ? std::to_string(k) : c.Label);
        h.Text(kShown, c.Visible ? "ON" : "OFF");
        h.Whole(kColour, c.ColorCode);
        h.Whole(kValueCount, std::max(0, Upper(c.Points)));
        for (int32_t p = 1; p <= Upper(c.Points); ++p) {
            const ContourPoint& pt = c.Points(p);
            // A point beyond the largest is a break of the line; the file keeps points as
            // Singles.
            if (pt.X > kConLargestX) {
                h.Text(kValue, "*", p);
                continue;
            }
            h.Single(Field(ValueField::kPolylineCoordinate), float(pt.X), p);
            h.Single(Field(ValueField::kPolylineCoordinate), float(pt.Y), p);
        }
    }
    return h.Take();
}

// ---- References

std::string Found(const std::string& name, bool found) {
    return name + ": " + Str(found ? kFound : kNotFound);
}

// The numbers of the curves a library kind writes.
std::unordered_set<int32_t> WrittenCurves(const VArray<PumpCurve>& curves) {
    std::unordered_set<int32_t> numbers;
    for (int32_t i = 1; i <= Upper(curves); ++i) {
        const std::string type = UCase(curves(i).CurveType.Trimmed());
        if ((type == "QH" || type == "P") && SafeCInt(curves(i).RowCount.str()) > 0)
            numbers.insert(curves(i).CurveNumber);
    }
    return numbers;
}

FileHolding BasReferences() {
    Holder h(kNetworkWindows);
    h.Family();
    const std::unordered_set<int32_t> pumps = WrittenCurves(PumpCurves),
                                      hydrants = WrittenCurves(HydrantCurves);
    for (int32_t l = 1; l <= LinkCount - ValveCount; ++l) {
        const int32_t kind = LinkKinds(l);
        if (kind != kLinkPump && kind != kLinkHydrant) continue;
        h.Element(kHeldLinkLabel - std::clamp(kind, 0, 9), Name(LinkNames(l)));
        const bool found = (kind == kLinkPump ? pumps : hydrants).count(LinkCurveNumbers(l)) > 0;
        h.Text(kLibraryCurve, Found(std::to_string(LinkCurveNumbers(l)), found));
    }
    std::unordered_set<int32_t> tables;
    for (int32_t t = 0; t <= Upper(TankCurves); ++t)
        if (TankCurves(t).RowCount > 0) tables.insert(TankCurves(t).TankCurveNumber);
    for (int32_t t = 1; t <= TankCount && t <= Upper(Tanks); ++t) {
        const TankRecord& r = Tanks(t);
        if (r.TankType != kTankVolumeCurve) continue;
        h.Element(kHeldNodeLabel - kNodeTank, Name(r.NodeName.str()));
        h.Text(kLibraryCurve, Found(std::to_string(r.CurveID), tables.count(r.CurveID) > 0));
    }
    return h.Take();
}

bool NodeFound(std::string_view name) {
    return FindNodeIndex(Trimmed(name)) > 0;
}
bool LinkFound(std::string_view name) {
    return FindLinkIndex(Trimmed(name)) > 0;
}

FileHolding StfReferences() {
    Holder h(kControlWindows);
    h.Family();
    for (int32_t i = 1; i <= Upper(ControlRules); ++i) {
        h.Element(kRule, std::to_string(i));
        // The word after LINK, TANK or NODE names an element.
        const std::vector<std::string> words = RuleWords(ControlRules(i).RuleText.str());
        for (std::size_t w = 1; w + 1 < words.size(); ++w) {
            const int16_t kind = RuleElementKind(words[w]);
            if (kind == 0) continue;
            const std::string& name = words[w + 1];
            h.Text(kNamed, Found(Name(name), RuleElementIndex(Trimmed(name), kind) > 0));
        }
    }
    h.Window(kNetworkWindows);
    h.Family();
    for (int32_t i = 1; i <= Upper(PressureSettings); ++i) {
        const std::string name = Name(PressureSettings(i).NodeName.str());
        h.Element(kHeldNodeLabel - kNodeJunction, name);
        h.Text(kNamed, Found(name, NodeFound(name)));
    }
    return h.Take();
}

FileHolding WqiReferences() {
    Holder h(kQualityWindow);
    h.Family();
    h.Element(0, {});
    if (AppObject().Settings().Qualflag == 3)
        h.Text(kTraceSource, Found(Name(TraceNodeName.str()), NodeFound(TraceNodeName.str())));
    h.Window(kNetworkWindows);
    auto named = [&h](int32_t label, std::string_view name, bool link) {
        h.Element(label, Name(name));
        h.Text(kNamed, Found(Name(name), link ? LinkFound(name) : NodeFound(name)));
    };
    h.Family();
    for (int32_t i = 1; i <= Upper(InitialQualities); ++i)
        named(kHeldNodeLabel - kNodeJunction, InitialQualities(i).NodeName.str(), false);
    h.Family();
    // The entries the file keeps, as its holding has them.
    for (int32_t i = 1; i <= Upper(BulkReactions); ++i)
        if (ReactionWritten(BulkReactions(i), &GlobalBulkCoeff))
            named(kHeldLinkLabel - kLinkPipe, BulkReactions(i).ElementName.str(), true);
    for (int32_t i = 1; i <= Upper(WallReactions); ++i)
        if (ReactionWritten(WallReactions(i), &GlobalWallCoeff))
            named(kHeldLinkLabel - kLinkPipe, WallReactions(i).ElementName.str(), true);
    h.Family();
    for (int32_t i = 1; i <= Upper(TankReactions); ++i)
        named(kHeldNodeLabel - kNodeTank, TankReactions(i).ElementName.str(), false);
    h.Family();
    for (int32_t i = 1; i <= Upper(QualitySources); ++i)
        named(kHeldNodeLabel - kNodeJunction, QualitySources(i).NodeName.str(), false);
    return h.Take();
}

FileHolding BrkReferences() {
    Holder h(kBreakListWindow);
    h.Family();
    for (int32_t i = 1; i <= Upper(ReliabilityItems); ++i) {
        h.Element(kBreakEntry, std::to_string(i));
        const std::string name = Trimmed(ReliabilityItems(i).Name.str());
        h.Text(kNamed, Found(name, LinkFound(name)));
    }
    return h.Take();
}

// ---- The difference

std::string ElementText(const HeldElement& e, const std::string& fileName) {
    if (e.label == 0) return fileName;
    std::string kind;
    if (e.label <= kHeldNodeLabel)
        kind = NodeKindNames(kHeldNodeLabel - e.label);
    else if (e.label <= kHeldLinkLabel)
        kind = LinkKindNames(kHeldLinkLabel - e.label);
    else
        kind = Str(e.label);
    return kind + " " + e.name;
}

std::string FieldText(const HeldValue& v) {
    std::string caption = Str(v.field);
    caption.erase(std::remove(caption.begin(), caption.end(), '&'), caption.end());
    return v.place > 0 ? caption + " " + std::to_string(v.place) : caption;
}

std::string ValueText(const HeldValue& v) {
    switch (v.form) {
        case HeldValue::Form::kText:
            return "\"" + v.text + "\"";
        case HeldValue::Form::kSingle:
            return TrimBlanks(ShortNumberText(float(v.number)));
        case HeldValue::Form::kDouble:
            return TrimBlanks(ShortNumberText(v.number));
        case HeldValue::Form::kWhole:
            return std::to_string(int64_t(v.number));
    }
    return {};
}

bool SameValue(const HeldValue& a, const HeldValue& b) {
    if (a.form != b.form || a.field != b.field || a.place != b.place) return false;
    switch (a.form) {
        case HeldValue::Form::kText:
            return a.text == b.text;
        case HeldValue::Form::kDouble:
            // The file keeps a Double in 15 digits.
            return a.number == b.number || ShortNumberText(a.number) == ShortNumberText(b.number);
        default:
            return a.number == b.number;
    }
}

// An element the file saved would keep and the file read back does not (or the reverse,
// `saved` false), told by what it keeps first: a value, or for what one file names in
// another, the naming itself.
std::string ElementMissing(const HeldElement& e, bool saved, const std::string& fileName) {
    const std::string element = ElementText(e, fileName);
    if (e.values.empty()) return StrFilled(saved ? 2871 : 2872, {element});
    const HeldValue& first = e.values.front();
    const std::string told =
        first.field == kNamed
            ? StrFilled(saved ? 2835 : 2837, {element, fileName})
            : StrFilled(saved ? 2834 : 2836, {element, fileName, FieldText(first), ValueText(first)});
    return told + "\r\n\r\n" + Str(first.window);
}

// The element's first value that differs (a missing one counts), as told.
std::string Difference(const HeldElement* saved, const HeldElement* read, const std::string& fileName) {
    if (!saved || !read) return ElementMissing(saved ? *saved : *read, saved != nullptr, fileName);
    const std::string element = ElementText(*saved, fileName);
    for (std::size_t i = 0; i < std::max(saved->values.size(), read->values.size()); ++i) {
        const HeldValue* a = i < saved->values.size() ? &saved->values[i] : nullptr;
        const HeldValue* b = i < read->values.size() ? &read->values[i] : nullptr;
        if (a && b && SameValue(*a, *b)) continue;
        const HeldValue& field = a ? *a : *b;
        const std::string told =
            a && b ? StrFilled(2870, {element, FieldText(field), ValueText(*a), ValueText(*b)})
                   : StrFilled(a ? 2838 : 2839, {element, FieldText(field), ValueText(field), fileName});
        return told + "\r\n\r\n" + Str(field.window);
    }
    return {};
}

// The first element of `of` whose name `in` has not, or nullptr.
const HeldElement* FirstNotIn(const HeldFamily& of, const HeldFamily& in) {
    std::unordered_set<std::string> names;
    for (const HeldElement& e : in) names.insert(e.name);
    for (const HeldElement& e : of)
        if (!names.count(e.name)) return &e;
    return nullptr;
}

}  // namespace

FileHolding ReferencesOf(SectionKind kind) {
    switch (kind) {
        case SectionKind::kBas:
            return BasReferences();
        case SectionKind::kStf:
            return StfReferences();
        case SectionKind::kWqi:
            return WqiReferences();
        case SectionKind::kBrk:
            return BrkReferences();
        default:
            return {};
    }
}

std::string MissingReferenceText(const HeldElement& element, const HeldValue& value) {
    const std::string notFound = ": " + Str(kNotFound);
    if (value.form != HeldValue::Form::kText || !value.text.ends_with(notFound)) return {};
    return ElementText(element, {}) + ", " + FieldText(value) + " " + value.text;
}

std::string FirstHoldingDifference(const FileHolding& saved, const FileHolding& read,
                                   const std::string& fileName) {
    static const HeldFamily kNone;
    for (std::size_t f = 0; f < std::max(saved.size(), read.size()); ++f) {
        const HeldFamily& s = f < saved.size() ? saved[f] : kNone;
        const HeldFamily& r = f < read.size() ? read[f] : kNone;
        if (s.size() != r.size()) {
            // An element lost or gained is named before any value that moved with it.
            if (const HeldElement* lost = FirstNotIn(s, r)) return Difference(lost, nullptr, fileName);
            if (const HeldElement* gained = FirstNotIn(r, s)) return Difference(nullptr, gained, fileName);
        }
        for (std::size_t i = 0; i < std::max(s.size(), r.size()); ++i) {
            const HeldElement* a = i < s.size() ? &s[i] : nullptr;
            const HeldElement* b = i < r.size() ? &r[i] : nullptr;
            if (a && b && a->name != b->name) {
                // Another element in this place: told by its name.
                return StrFilled(2870, {ElementText(*a, fileName), Str(kName), "\"" + a->name + "\"",
                                        "\"" + b->name + "\""}) +
                       "\r\n\r\n" + Str(a->values.empty() ? kNetworkWindows : a->values.front().window);
            }
            if (std::string told = Difference(a, b, fileName); !told.empty()) return told;
        }
    }
    return {};
}

FileHolding HoldingOf(SectionKind kind) {
    switch (kind) {
        case SectionKind::kBas:
            return BasHolding();
        case SectionKind::kXy:
            return XyHolding();
        case SectionKind::kPxy:
            return PxyHolding();
        case SectionKind::kPat:
            return PatHolding();
        case SectionKind::kStf:
            return StfHolding();
        case SectionKind::kWqi:
            return WqiHolding();
        case SectionKind::kBrk:
            return BrkHolding();
        case SectionKind::kPhf:
            return PhfHolding();
        case SectionKind::kCon:
            return ConHolding();
    }
    return {};
}

}  // namespace pelmo
