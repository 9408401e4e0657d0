// The holdings of the section files: what each keeps of the model, in the order it keeps it.
// Each follows its file's writer line by line; the windows that change a value are named by
// the texts of files/read_back.cpp.
#include "files/read_back_values.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "files/con_file.h"
#include "files/read_back_ids.h"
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

using namespace read_back;

namespace {

int32_t Field(ValueField field) {
    return FieldNameId(field);
}

// Builds a holding (families, their elements, and each element's values); or writes it in a
// flat form of bytes, each family, element and value marked and its text measured, so that
// two call sequences give the same bytes only when they give the same holding; or, given such
// bytes, compares what it is given with them as it goes, building nothing. A window is no part
// of the flat form, nor an element's label: the comparison of two holdings looks at neither.
class Holder {
public:
    Holder() = default;
    explicit Holder(std::string& flat) : flat_(&flat) {}
    explicit Holder(std::string_view saved) : checking_(true), saved_(saved) {}
    FileHolding Take() { return std::move(holding_); }
    // Compared: true when what was given is what the bytes hold. False may also be a value the
    // bytes cannot tell the same (a Double that differs in its last digits, not a number).
    bool Matched() const { return !differs_ && at_ == saved_.size(); }

    // A new family; `expected`, when known, the number of its elements.
    void Family(std::size_t expected = 0) {
        if (Building()) {
            holding_.emplace_back().reserve(expected);
            return;
        }
        Put("F", 1);
        family_ = true;
        element_ = false;
    }
    // A new element; `values`, when known, the number of its values.
    void Element(int32_t label, std::string_view name, std::size_t values = 0) {
        if (Building()) {
            if (holding_.empty()) Family();
            holding_.back().push_back({label, std::string(name), {}});
            holding_.back().back().values.reserve(values);
            return;
        }
        if (!family_) Family();
        PutText('E', 0, 0, name);
        element_ = true;
    }
    void Window(int32_t window) { window_ = window; }
    void Text(int32_t field, std::string_view text, int32_t place = 0) {
        if (Building()) {
            Add(field, place, HeldValue::Form::kText, 0).text = text;
            return;
        }
        if (!element_) Element(0, {});
        PutText('T', field, place, text);
    }
    void Single(int32_t field, float value, int32_t place = 0) {
        Number(field, place, HeldValue::Form::kSingle, value);
    }
    void Double(int32_t field, double value, int32_t place = 0) {
        Number(field, place, HeldValue::Form::kDouble, value);
    }
    void Whole(int32_t field, int64_t value, int32_t place = 0) {
        Number(field, place, HeldValue::Form::kWhole, double(value));
    }

private:
    bool Building() const { return !flat_ && !checking_; }
    HeldValue& Add(int32_t field, int32_t place, HeldValue::Form form, double number) {
        if (holding_.empty() || holding_.back().empty()) Element(0, {});
        std::vector<HeldValue>& values = holding_.back().back().values;
        values.push_back({field, place, window_, form, number, {}});
        return values.back();
    }
    void Number(int32_t field, int32_t place, HeldValue::Form form, double number) {
        if (Building()) {
            Add(field, place, form, number);
            return;
        }
        if (!element_) Element(0, {});
        // Not a number is never the same as itself: only the whole comparison may say so.
        if (number != number) differs_ = checking_;
        char bytes[1 + 1 + 2 * sizeof(int32_t) + sizeof(double)];
        bytes[0] = 'N';
        bytes[1] = char(form);
        std::memcpy(bytes + 2, &field, sizeof field);
        std::memcpy(bytes + 6, &place, sizeof place);
        std::memcpy(bytes + 10, &number, sizeof number);
        Put(bytes, sizeof bytes);
    }
    void PutText(char mark, int32_t field, int32_t place, std::string_view text) {
        char bytes[1 + 3 * sizeof(int32_t)];
        const auto size = uint32_t(text.size());
        bytes[0] = mark;
        std::memcpy(bytes + 1, &field, sizeof field);
        std::memcpy(bytes + 5, &place, sizeof place);
        std::memcpy(bytes + 9, &size, sizeof size);
        Put(bytes, sizeof bytes);
        Put(text.data(), text.size());
    }
    // The bytes written, or compared with those at the place reached.
    void Put(const char* bytes, std::size_t n) {
        if (n == 0) return;  // an empty text's data may be null, which memcmp must not see
        if (flat_) {
            flat_->append(bytes, n);
            return;
        }
        if (differs_ || n > saved_.size() - at_ || std::memcmp(saved_.data() + at_, bytes, n) != 0) {
            differs_ = true;
            return;
        }
        at_ += n;
    }

    FileHolding holding_;
    int32_t window_ = 0;
    std::string* flat_ = nullptr;
    bool checking_ = false;
    std::string_view saved_;
    std::size_t at_ = 0;
    bool differs_ = false;
    bool family_ = false, element_ = false;
};

// Names as the readers keep them: cut at a zero byte, trimmed, node and link names
// upper-cased. A view of the name itself when it is so already (as the model keeps most),
// else of `spare`, made here.
// True when no byte of the name is one a reader would change or cut (a lower-case letter, a
// blank, a control character, a byte of a letter with a mark): eight bytes at a time.
bool PlainUpperName(std::string_view name) {
    constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull,
                       kLow = 0x7F7F7F7F7F7F7F7Full;
    for (std::size_t at = 0; at < name.size(); at += 8) {
        uint64_t w = 0x4141414141414141ull;  // "AAAAAAAA" after the last byte
        if (name.size() - at >= 8)
            std::memcpy(&w, name.data() + at, 8);
        else
            for (std::size_t k = 0; at + k < name.size(); ++k)
                reinterpret_cast<unsigned char*>(&w)[k] = static_cast<unsigned char>(name[at + k]);
        const uint64_t below = (w - kOnes * 0x21) & ~w & kHigh;  // a blank, a control, a zero byte
        const uint64_t lower =
            (kOnes * (127 + 0x7B) - (w & kLow)) & ~w & ((w & kLow) + kOnes * (127 - 0x60)) & kHigh;
        if (below | lower | (w & kHigh)) return false;
    }
    return true;
}

std::string_view NameView(std::string_view name, std::string& spare) {
    // A name of a fixed field ends in blanks.
    std::size_t n = name.size();
    while (n > 0 && name[n - 1] == ' ') --n;
    if (PlainUpperName(name.substr(0, n))) return name.substr(0, n);
    const unsigned char* upper = UpperCaseTable();
    bool same = true;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c == 0) {
            name = name.substr(0, i);
            break;
        }
        same = same && upper[c] == c;
    }
    if (!name.empty() && (name.front() == ' ' || name.back() == ' ')) name = TrimBlanksView(name);
    if (same) return name;
    spare = UCase(name);
    return spare;
}
std::string Name(std::string_view name) {
    std::string spare;
    return std::string(NameView(name, spare));
}
std::string Trimmed(std::string_view text) {
    return CleanString(text, false);
}
// A comment as the readers give it back, cut at a zero byte and without its end blanks; a
// blank before it is lost to the file, so it counts (the windows refuse one).
std::string_view CommentText(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    // A field of blanks is most comments: passed over eight at a time.
    std::size_t n = text.size();
    for (uint64_t word; n >= 8; n -= 8) {
        std::memcpy(&word, text.data() + n - 8, 8);
        if (word != 0x2020202020202020ull) break;
    }
    while (n > 0 && text[n - 1] == ' ') --n;
    return text.substr(0, n);
}
// A pattern number field: a blank and "0" both name no pattern.
std::string_view PatternField(const Fixed3& field) {
    const std::string_view text = TrimBlanksView(field.str());
    return text.empty() ? std::string_view("0") : text;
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

// The number of elements a loop over 1 .. n gives, to size a family once.
std::size_t Count(int32_t n) {
    return std::size_t(std::max(n, 0));
}

void Junctions(Holder& h) {
    std::string spare;
    h.Family(Count(JunctionCount));
    for (int32_t i = 1; i <= JunctionCount; ++i) {
        const int32_t m = std::clamp<int32_t>(NodeDemandCounts(i), 0, 5);
        h.Element(kHeldNodeLabel - kNodeJunction, NameView(NodeNames(i), spare), std::size_t(2 + 6 * m));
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
    std::string spare;
    h.Family(Count(std::min(TankCount, Upper(Tanks))));
    for (int32_t t = 1; t <= TankCount && t <= Upper(Tanks); ++t) {
        const TankRecord& r = Tanks(t);
        h.Element(kHeldNodeLabel - kNodeTank, NameView(r.NodeName.str(), spare));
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
    std::string spare;
    h.Family(Count(LinkCount));
    for (int32_t l = 1; l <= LinkCount - ValveCount; ++l) {
        const int32_t kind = LinkKinds(l);
        h.Element(kHeldLinkLabel - std::clamp(kind, 0, 9), NameView(LinkNames(l), spare), 8);
        h.Whole(kKind, kind);
        h.Text(kStartNode, NameView(LinkNode1Names(l), spare));
        h.Text(kEndNode, NameView(LinkNode2Names(l), spare));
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
        h.Element(kHeldLinkLabel - std::clamp(kind, 0, 9), NameView(r.ValveName.str(), spare), 7);
        h.Whole(kKind, kind);
        h.Text(kStartNode, NameView(r.Node1Name.str(), spare));
        h.Text(kEndNode, NameView(r.Node2Name.str(), spare));
        h.Single(Field(ValueField::kValveDiameter), r.Diameter);
        h.Single(Field(ValueField::kValveSetting), r.Setting);
        h.Single(Field(ValueField::kLocalLoss), r.LocalLoss);
        h.Text(kComment, CommentText(r.Comment.str()));
    }
}

void BasHolding(Holder& h) {
    h.Window(kNetworkWindows);
    TitleLines_(h);
    h.Window(kNetworkWindows);
    Junctions(h);
    Reservoirs(h);
    Links(h);
}

void XyHolding(Holder& h) {
    h.Window(kNetworkWindows);
    h.Family(Count(JunctionCount + std::min(TankCount, Upper(Tanks))));
    std::string spare;
    ForEachNodeInFileOrder([&h, &spare](int32_t n, std::string_view name) {
        h.Element(kHeldNodeLabel - (ValidNode(n) ? NodeKinds(n) : 0), NameView(name, spare), 3);
        if (!ValidNode(n)) return;
        h.Double(Field(ValueField::kCoordinate), NodeX(n), 1);
        h.Double(Field(ValueField::kCoordinate), NodeY(n), 2);
        h.Double(Field(ValueField::kGroundLevel), NodeZ(n));
    });
    // The kept places the save writes, in no order of their own: one whose anchor node went is
    // written at the end, and read back there.
    if (XyKeptPlaceLines.empty()) return;
    std::unordered_set<std::string> names;
    for (int32_t i = 1; i <= NodeCount; ++i) names.insert(TrimBlanks(UCase(NodeNames(i))));
    std::vector<std::string> kept;
    for (const XyKeptPlace& place : XyKeptPlaceLines)
        if (!XyKeptPlaceGivesWay(place.line, names)) kept.push_back(Trimmed(place.line));
    std::sort(kept.begin(), kept.end());
    for (std::size_t k = 0; k < kept.size(); ++k) h.Text(kText, kept[k], int32_t(k) + 1);
}

void PxyHolding(Holder& h) {
    h.Window(kBendWindow);
    h.Family();
    // Bends read only in part are not written over the file.
    if (PxyFileIncomplete) return;
    for (int32_t n = 1; n <= Upper(Polylines); ++n) {
        const Polyline& p = Polylines(n);
        const int32_t points = std::min(p.X.UBound(), p.Y.UBound());
        if (points < 1) continue;
        h.Element(kBends, Name(p.PolylineId), std::size_t(1 + 2 * points));
        h.Whole(kValueCount, points);
        for (int32_t m = 1; m <= points; ++m) {
            h.Double(Field(ValueField::kCoordinate), p.X(m), m);
            h.Double(Field(ValueField::kCoordinate), p.Y(m), m);
        }
    }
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
        h.Element(kHourPattern, std::to_string(number), std::size_t(length) + 2);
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

void PatHolding(Holder& h) {
    h.Window(kPatternWindow);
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
}

// ---- Controls

std::string RuleText(const ControlRecord& rule) {
    // Written with the numbers in their plain form and read back in the regional one:
    // compared in the regional form, a rule must say what it said.
    return UCase(Trimmed(RuleTextToLocale(rule.RuleText.str())));
}

// A rule's comment as the user gave it: what its text holds after a ";" (which the file
// would not keep with the rule), then its comment.
std::string RuleComment(const ControlRecord& rule) {
    const std::string_view text = rule.RuleText.str();
    const std::size_t at = text.find(';');
    const std::string tail = at == std::string_view::npos ? std::string() : TrimBlanks(text.substr(at + 1));
    const std::string comment = rule.Comment.Trimmed();
    return tail.empty() || comment.empty() ? tail + comment : tail + " " + comment;
}

void StfHolding(Holder& h) {
    h.Window(kControlWindows);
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
        h.Text(kComment, RuleComment(ControlRules(i)));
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
        h.Element(kConcPattern, std::to_string(RoundHalfEven(ConcPatternNumbers(s))),
                  std::size_t(length) + 2);
        h.Whole(kValueCount, length);
        for (int32_t j = 1; j <= length; ++j) h.Single(kValue, values(s, j), j);
        h.Text(kComment, ConcPatternComments(s).Trimmed());
    }
}

void WqiHolding(Holder& h) {
    h.Window(kQualityWindow);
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
}

// ---- Pipe break list, library, polylines

void BrkHolding(Holder& h) {
    h.Window(kBreakListWindow);
    h.Family();
    for (int32_t i = 1; i <= Upper(ReliabilityItems); ++i) {
        h.Element(kBreakEntry, std::to_string(i));
        h.Text(kName, Trimmed(ReliabilityItems(i).Name.str()));
        h.Text(kKind, ReliabilityItems(i).IsSection ? "SECTION" : "PIPE");
    }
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

void PhfHolding(Holder& h) {
    h.Window(kCurveWindow);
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
}

void ConHolding(Holder& h) {
    h.Window(kPolylineWindow);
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

void BasReferences(Holder& h) {
    h.Window(kNetworkWindows);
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
}

bool NodeFound(std::string_view name) {
    return FindNodeIndex(Trimmed(name)) > 0;
}
bool LinkFound(std::string_view name) {
    return FindLinkIndex(Trimmed(name)) > 0;
}

void StfReferences(Holder& h) {
    h.Window(kControlWindows);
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
}

void WqiReferences(Holder& h) {
    h.Window(kQualityWindow);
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
}

void BrkReferences(Holder& h) {
    h.Window(kBreakListWindow);
    h.Family();
    for (int32_t i = 1; i <= Upper(ReliabilityItems); ++i) {
        h.Element(kBreakEntry, std::to_string(i));
        const std::string name = Trimmed(ReliabilityItems(i).Name.str());
        h.Text(kNamed, Found(name, LinkFound(name)));
    }
}

// What the file of the kind keeps (references: what it names in other files), given to h.
void Hold(SectionKind kind, Holder& h, bool references) {
    using Maker = void (*)(Holder&);
    struct Makers {
        SectionKind kind;
        Maker holding, references;
    };
    static constexpr Makers kMakers[] = {
        {SectionKind::kBas, BasHolding, BasReferences}, {SectionKind::kXy, XyHolding, nullptr},
        {SectionKind::kPxy, PxyHolding, nullptr},       {SectionKind::kPat, PatHolding, nullptr},
        {SectionKind::kStf, StfHolding, StfReferences}, {SectionKind::kWqi, WqiHolding, WqiReferences},
        {SectionKind::kBrk, BrkHolding, BrkReferences}, {SectionKind::kPhf, PhfHolding, nullptr},
        {SectionKind::kCon, ConHolding, nullptr},
    };
    for (const Makers& m : kMakers)
        if (m.kind == kind) {
            if (Maker make = references ? m.references : m.holding) make(h);
            return;
        }
}

}  // namespace

FileHolding HoldingOf(SectionKind kind) {
    Holder h;
    Hold(kind, h, false);
    return h.Take();
}

FileHolding ReferencesOf(SectionKind kind) {
    Holder h;
    Hold(kind, h, true);
    return h.Take();
}

std::string FlatHolding(SectionKind kind, bool references, std::size_t expected) {
    std::string flat;
    flat.reserve(expected);
    Holder h(flat);
    Hold(kind, h, references);
    return flat;
}

bool HoldsFlat(SectionKind kind, bool references, std::string_view flat) {
    Holder h(flat);
    Hold(kind, h, references);
    return h.Matched();
}

}  // namespace pelmo
