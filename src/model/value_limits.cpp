#include "model/value_limits.h"

#include <array>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "model/conversions.h"
#include "model/fixed_string.h"
#include "model/model_state.h"
#include "platform/shown_text.h"
#include "resources/string_table.h"

namespace pelmo {

namespace {

constexpr double kSingle = double(FLT_MAX);

// One entry per ValueField, in its order: low, high, low included, whole, kept as a Single.
constexpr ValueRange kRanges[] = {
    {-1E10, 1E10, true, false, false},  // coordinate (m): beyond, the map's sums lose the metre
    {-1E5, 1E5, true, false, false},    // ground level (m)
    {-1E6, 1E6, true, false, true},     // demand (m3/h): a large city's whole supply at one node
    {0, 999, true, true, true},         // pattern number: three digits
    {0, 1E5, false, false, true},       // pipe diameter (mm): the engine takes none of 0 or below
    {0, 1E6, false, false, true},       // pipe length (m)
    {0, 1E4, false, false, true},       // pipe roughness (mm, or a C or n factor)
    // A local-loss coefficient: a nearly shut valve is modelled by one in the millions. Up to
    // 1E10 the engine solves it even where all of a district's water must pass it; far beyond,
    // the drop that asks outgrows what the heads hold to their accuracy.
    {0, 1E10, true, false, true},
    {0, 1E5, false, false, true},  // valve diameter (mm)
    // A throttle valve's setting, its loss coefficient, as large as a local loss's; below 0 it
    // is taken as 0.
    {-1E10, 1E10, true, false, true},
    {-1E5, 1E5, true, false, true},   // reservoir level (m)
    {0, 1E5, false, false, true},     // reservoir diameter (m)
    {0, 1E10, true, false, true},     // reservoir volume (m3)
    {-1E5, 1E5, true, false, true},   // pressure threshold (m; below 0: the general one)
    {0, 1E6, true, false, true},      // initial quality: mg/l, hours or percent
    {-1E6, 1E6, true, false, true},   // source concentration, reaction coefficient
    {1900, 3000, true, true, false},  // growth year: a Long, the years the growth grid takes
    // A growth percentage: -100 ends the demand; above, 25 % over the 300 years between the
    // earliest planning year and the latest calculation year keeps a growth factor below
    // 1E30, so that the largest demand stays a finite Single. What it makes of a demand by the
    // calculation's year is held to the demand's row (calc/demand_bound.h).
    {-100, 25, true, false, true},
    // Specific gravity: water's is 1 (9.81: heads in kPa); a density in kg/m3 is taken too.
    {0, 1E4, false, false, true},
    // Kinematic viscosity (m2/s): water's is about 1.3E-6; far beyond, the friction of the
    // pipes leaves no flow to solve for.
    {0, 1E-2, false, false, true},
    {0, 1E-3, true, false, true},  // diffusivity (m2/s; 0: the usual 1.21E-9)
    {0, 1E6, true, false, true},   // limiting concentration (mg/l)
    // A pump's relative speed (1 full speed, 0 off): its head grows with the square of it. At
    // 100 times its speed the highest head a curve may give (1E6 m) becomes 1E10 m, which the
    // solver still settles to a tenth of a millimetre; far beyond, the heads lose that in the
    // rounding.
    {0, 100, true, false, false},
    {-1E10, 1E10, true, false, false},  // a rule's number for another link: 0 closes it
    {1E-7, 1E4, true, false, false},    // a percentage rule's share (%)
    {-1E10, 1E10, true, false, true},   // a pattern's multiplier or factor
    {1, 32767, true, true, false},      // a concentration pattern's number: an Integer above 0
    {1, 32767, true, true, false},      // a curve's number: the library keeps an Integer
    {-1E6, 1E6, true, false, true},     // a curve's flow, head, volume or level
    // A formula curve's coefficient: any a Single holds. A row is judged by the heads it gives
    // within its flows (the row above; files/phf_file.h, CurveRowHeadRefusal): a fitted curve's
    // first row over a few litres an hour takes coefficients in the millions.
    {-kSingle, kSingle, true, false, true},
    // A polyline's point: a Single up to the file's largest X (1E+20 as a Single).
    {-double(float(1E20)), double(float(1E20)), true, false, true},
    // A pressure valve's setting is a head: beyond the heads the levels can have (a reservoir's
    // level), no valve holds it and the solver loses the water's balance in the rounding.
    {-1E5, 1E5, true, false, true},
    // A flow-control valve's setting (m3/h) is the most it passes forward, up to the flows a
    // node can ask. It stands open to reverse flow, so below 0 no state settles: held at the
    // setting it would drive water back, which opens it, and open it passes more.
    {0, 1E6, true, false, true},
    {-kSingle, kSingle, true, false, true},   // legend limit: any Single
    {-kSingle, kSingle, true, false, true},   // graph scale: any Single
    {0, 5, true, true, false},                // consumption categories
    {-10, 10, true, false, true},             // aspect ratio (0 is refused by the page)
    {0, 500, false, false, true},             // font size (points)
    {-32768, 32767, true, false, false},      // line width: an Integer, rounded
    {-32768, 32767, true, false, false},      // diameter limit: an Integer, rounded
    {-kSingle, kSingle, true, false, true},   // the interval or lowest value: any Single
    {0, 6, true, true, false},                // decimals shown
    {1, 2147483647, true, true, false},       // pattern time step: a Long above 0
    {0, 1E3, true, false, true},              // page margin (also to fit the page)
    {0, 32767, true, true, false},            // copies
    {-kSingle, kSingle, true, false, true},   // conversion factor: any Single
    {-DBL_MAX, DBL_MAX, true, false, false},  // filter value: any Double
};
static_assert(sizeof kRanges / sizeof kRanges[0] == std::size_t(kValueFieldCount));

// The limits as each field holds them, so that a limit typed as it is (0.001 in a Single,
// which holds 0.00100000005) is taken: narrowed once, when the program is built.
constexpr double Held(const ValueRange& r, double limit) {
    return r.single ? double(float(limit)) : limit;
}
constexpr auto MakeHeld() {
    std::array<HeldRange, kValueFieldCount> held{};
    for (std::size_t f = 0; f < held.size(); ++f) {
        const ValueRange& r = kRanges[f];
        held[f] = {Held(r, r.low), Held(r, r.high), r.lowIncluded, r.whole, r.single};
    }
    return held;
}
// A whole field's limits lie well within a 64-bit integer: a value between them is whole
// when its integer part is itself.
static_assert([] {
    for (const HeldRange& h : MakeHeld())
        if (h.whole && !(h.low > -0x1p62 && h.high < 0x1p62)) return false;
    return true;
}());

const char* const kFieldNames[] = {"coordinate",
                                   "ground level",
                                   "demand",
                                   "pattern number",
                                   "pipe diameter",
                                   "pipe length",
                                   "pipe roughness",
                                   "local loss",
                                   "valve diameter",
                                   "valve setting",
                                   "reservoir level",
                                   "reservoir diameter",
                                   "reservoir volume",
                                   "pressure threshold",
                                   "initial quality",
                                   "quality value",
                                   "growth year",
                                   "growth percentage",
                                   "specific gravity",
                                   "viscosity",
                                   "diffusivity",
                                   "limiting potential",
                                   "pump speed",
                                   "rule setting",
                                   "rule percentage",
                                   "pattern value",
                                   "concentration pattern number",
                                   "curve number",
                                   "curve value",
                                   "curve coefficient",
                                   "polyline coordinate",
                                   "pressure valve setting",
                                   "flow valve setting",
                                   "legend limit",
                                   "graph scale",
                                   "consumption categories",
                                   "aspect ratio",
                                   "font size",
                                   "line width",
                                   "diameter limit",
                                   "line width step",
                                   "decimals",
                                   "pattern time step",
                                   "page margin",
                                   "copies",
                                   "conversion factor",
                                   "filter value"};
static_assert(sizeof kFieldNames / sizeof kFieldNames[0] == sizeof kRanges / sizeof kRanges[0]);

std::string LimitText(double v) {
    return RegionalNumberText(v, 7);
}

}  // namespace

// Made when the program is built: no reader that runs before main finds it empty.
constinit const std::array<HeldRange, kValueFieldCount> kHeldRanges = MakeHeld();

const ValueRange& RangeOf(ValueField field) {
    return kRanges[std::size_t(field)];
}

double StoredValue(ValueField field, double value) {
    if (!RangeOf(field).single || std::isnan(value)) return value;
    if (std::fabs(value) > kSingle) return std::copysign(double(INFINITY), value);
    return double(float(value));
}

std::string RangeWords(ValueField field) {
    const ValueRange& r = RangeOf(field);
    auto number = [&r](double v) {
        char text[32];
        std::snprintf(text, sizeof text, r.whole ? "%.15g" : "%.7g", v);
        return std::string(text);
    };
    return std::string(r.whole ? "a whole number " : "a number ") + (r.lowIncluded ? "from " : "above ") +
           number(r.low) + (r.lowIncluded ? " to " : ", up to ") + number(r.high);
}

int32_t CrossedLimit(ValueField field, double value) {
    const ValueRange& r = RangeOf(field);
    // As the field keeps it, or as it is: a value made from others (a curve's head at a flow)
    // may lie beyond a limit by less than a Single tells.
    const double v = StoredValue(field, value), high = StoredValue(field, r.high),
                 low = StoredValue(field, r.low);
    if (v > high || value > r.high) return 1;
    if (r.lowIncluded ? v < low || value < r.low : v <= low || value <= r.low) return -1;
    return 0;
}

namespace {
// The crossed limit's wording (at most, at least, above; both limits where the value crossed
// neither), from `put`, which words a string id's text with its numbers.
std::string CrossedLimitWith(ValueField field, double value,
                             const std::function<std::string(int32_t, std::vector<double>)>& put) {
    const ValueRange& r = RangeOf(field);
    switch (CrossedLimit(field, value)) {
        case 1:
            return put(1954, {r.high});
        case -1:
            return put(r.lowIncluded ? 1955 : 1956, {r.low});
        default:
            return put(r.lowIncluded ? 1957 : 1958, {r.low, r.high});
    }
}
}  // namespace

std::string CrossedLimitText(ValueField field, double value) {
    const bool whole = RangeOf(field).whole;
    return CrossedLimitWith(field, value, [whole](int32_t id, const std::vector<double>& limits) {
        auto number = [whole](double limit) { return RegionalNumberText(limit, whole ? 15 : 7); };
        return StrFilled(id, {number(limits.front()), number(limits.back())});
    });
}

std::string CrossedLimitWords(ValueField field, double value) {
    const bool whole = RangeOf(field).whole;
    return CrossedLimitWith(field, value, [whole](int32_t id, const std::vector<double>& limits) {
        char low[32], high[32];
        std::snprintf(low, sizeof low, whole ? "%.15g" : "%.7g", limits.front());
        std::snprintf(high, sizeof high, whole ? "%.15g" : "%.7g", limits.back());
        switch (id) {
            case 1954:
                return std::string("at most ") + high;
            case 1955:
                return std::string("at least ") + low;
            case 1956:
                return std::string("above ") + low;
            case 1957:
                return std::string("from ") + low + " to " + high;
            default:
                return std::string("above ") + low + ", up to " + high;
        }
    });
}

const char* FieldName(ValueField field) {
    return kFieldNames[std::size_t(field)];
}

std::string RowName(ValueField field) {
    return std::string("value:") + FieldName(field);
}

bool FieldOfRowName(std::string_view name, ValueField& field) {
    for (int32_t f = 0; f < kValueFieldCount; ++f)
        if (name == RowName(ValueField(f))) {
            field = ValueField(f);
            return true;
        }
    return false;
}

int32_t FieldNameId(ValueField field) {
    // The first fields' names run from 2162, the later ones' are listed.
    static constexpr int32_t kLater[] = {2700, 2701, 2702, 2703, 2704, 2705, 2706, 2707, 2708, 2736, 2737,
                                         2738, 2726, 2727, 2728, 2770, 2771, 2739, 2740, 2741, 2742, 2743,
                                         2744, 2745, 2746, 2747, 2748, 2749, 2210, 2211, 2212};
    static_assert(sizeof kLater / sizeof kLater[0] == std::size_t(kValueFieldCount) - 16);
    const int32_t f = int32_t(field);
    return f <= int32_t(ValueField::kQualityValue) ? 2162 + f : kLater[f - int32_t(ValueField::kGrowthYear)];
}

ValueField ValveSettingField(int32_t linkKind) {
    switch (linkKind) {
        case kLinkPRV:
        case kLinkPSV:
        case kLinkPBV:
            return ValueField::kPressureValveSetting;
        case kLinkFCV:
            return ValueField::kFlowValveSetting;
        default:
            return ValueField::kValveSetting;
    }
}

ValueField RuleSettingField(bool tank, int32_t linkKind) {
    if (tank) return ValueField::kTankLevel;
    if (linkKind == kLinkPump) return ValueField::kPumpSpeed;
    if (IsValveKind(linkKind)) return ValveSettingField(linkKind);
    return ValueField::kRuleSetting;
}

std::string RangeText(ValueField field) {
    const ValueRange& r = RangeOf(field);
    // Whole numbers to their last digit.
    if (r.whole) return StrFilled(2915, {RegionalNumberText(r.low, 15), RegionalNumberText(r.high, 15)});
    return StrFilled(r.lowIncluded ? 2914 : 2916, {LimitText(r.low), LimitText(r.high)});
}

std::string RangeRefusal(ValueField field, double value, std::string_view text) {
    if (WithinRange(field, value)) return {};
    const ValueRange& r = RangeOf(field);
    // Within the range as typed, outside it as kept (1E-46 becomes a Single's 0): say so.
    const double kept = StoredValue(field, value);
    const bool withinAsTyped = value <= r.high && (r.lowIncluded ? value >= r.low : value > r.low) &&
                               (!r.whole || value == std::floor(value));
    if (withinAsTyped && kept != value)
        return StrFilled(2160, {QuotedText(TrimBlanksView(text)), RegionalNumberText(kept, 9)}) + " " +
               RangeText(field);
    return RangeText(field);
}

FieldNumber ReadFieldNumber(ValueField field, std::string_view text, const std::string& caption,
                            const double* emptyIs) {
    FieldNumber n;
    auto refuse = [&](std::string why) {
        n.reason = caption.empty() ? why : caption + ": " + why;
        return n;
    };
    double v = 0;
    std::string why;
    if (!ReadTypedNumber(text, v, &why)) {
        const bool empty = TrimBlanksView(text).empty();
        if (empty && !emptyIs) return refuse(RangeText(field));
        if (!empty) return refuse(why + " " + RangeText(field));
        v = *emptyIs;
    }
    if (std::string range = RangeRefusal(field, v, text); !range.empty()) return refuse(std::move(range));
    const double kept = StoredValue(field, v);
    // What the files write of the value reads back as what was typed, or the box says what
    // would be kept: a Single holds about seven digits ("10000000001" would come back 1E+10).
    const std::string written = RangeOf(field).single ? ShortNumberText(float(kept)) : ShortNumberText(kept);
    if (double back = 0; ReadPointNumber(written, back) && back != v)
        return refuse(StrPlaced(
            2124, {{"%Typed", QuotedText(TrimBlanksView(text))}, {"%Kept", RegionalNumberText(back, 9)}}));
    n.ok = true;
    // A typed "-0" is zero: the files keep no sign of zero, so the model keeps none either.
    n.value = kept == 0 ? 0.0 : kept;
    return n;
}

std::string OutsideCodePageText(const std::string& caption, const std::string& character) {
    const std::string why = StrFilled(2069, {character});
    return caption.empty() ? why : caption + ": " + why;
}

std::string FirstControlCharacter(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\t') return Str(868);
        if (c == '\r' || c == '\n') return Str(869);
        if (c < 0x20 || c == 0x7F) {
            char code[8];
            std::snprintf(code, sizeof code, "U+%04X", unsigned(c));
            return StrFilled(870, {code});
        }
    }
    return {};
}

std::string ArrivedControlText(const std::string& caption, const std::string& character) {
    const std::string why = StrFilled(871, {character});
    return caption.empty() ? why : caption + ": " + why;
}

std::string ControlCellReason(const std::string& character) {
    return StrFilled(872, {character});
}

bool StorableElementName(const std::string& name, std::size_t maxLength) {
    if (name.empty() || name.size() > maxLength) return false;
    if (name.rfind("$$", 0) == 0) return false;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || c == '[' || std::strchr("\" '<>/\\+=|*,;:.", c)) return false;
    }
    return true;
}

}  // namespace pelmo
