#include "model/value_limits.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <utility>

#include "model/conversions.h"
#include "model/fixed_string.h"
#include "resources/string_table.h"

namespace pelmo {

namespace {

constexpr double kSingle = double(FLT_MAX);

// One entry per ValueField, in its order: low, high, low included, whole, kept as a Single.
const ValueRange kRanges[] = {
    {-1E10, 1E10, true, false, false},  // coordinate (m): beyond, the map's sums lose the metre
    {-1E5, 1E5, true, false, false},    // ground level (m)
    {-1E6, 1E6, true, false, true},     // demand (m3/h): a large city's whole supply at one node
    {0, 999, true, true, true},         // pattern number: three digits
    {0, 1E5, false, false, true},       // pipe diameter (mm): the engine takes none of 0 or below
    {0, 1E6, false, false, true},       // pipe length (m)
    {0, 1E4, false, false, true},       // pipe roughness (mm, or a C or n factor)
    {0, 1E6, true, false, true},        // local loss coefficient
    {0, 1E5, false, false, true},       // valve diameter (mm)
    {-1E10, 1E10, true, false, true},   // valve setting: a throttle valve's coefficient is large
    {-1E5, 1E5, true, false, true},     // reservoir level (m)
    {0, 1E5, false, false, true},       // reservoir diameter (m)
    {0, 1E10, true, false, true},       // reservoir volume (m3)
    {-1E5, 1E5, true, false, true},     // pressure threshold (m; below 0: the general one)
    {0, 1E6, true, false, true},        // initial quality: mg/l, hours or percent
    {-1E6, 1E6, true, false, true},     // source concentration, reaction coefficient
};
static_assert(sizeof kRanges / sizeof kRanges[0] == std::size_t(ValueField::kQualityValue) + 1);

const char* const kFieldNames[] = {
    "coordinate",       "ground level",       "demand",          "pattern number",
    "pipe diameter",    "pipe length",        "pipe roughness",  "local loss",
    "valve diameter",   "valve setting",      "reservoir level", "reservoir diameter",
    "reservoir volume", "pressure threshold", "initial quality", "quality value"};
static_assert(sizeof kFieldNames / sizeof kFieldNames[0] == sizeof kRanges / sizeof kRanges[0]);

std::string LimitText(double v) {
    return RegionalNumberText(v, 7);
}

}  // namespace

const ValueRange& RangeOf(ValueField field) {
    return kRanges[std::size_t(field)];
}

double StoredValue(ValueField field, double value) {
    if (!RangeOf(field).single || std::isnan(value)) return value;
    if (std::fabs(value) > kSingle) return std::copysign(double(INFINITY), value);
    return double(float(value));
}

bool WithinRange(ValueField field, double value) {
    const ValueRange& r = RangeOf(field);
    const double v = StoredValue(field, value);
    if (!(v <= r.high)) return false;
    if (r.lowIncluded ? !(v >= r.low) : !(v > r.low)) return false;
    return !r.whole || v == std::floor(v);
}

const char* FieldName(ValueField field) {
    return kFieldNames[std::size_t(field)];
}

std::string RangeText(ValueField field) {
    const ValueRange& r = RangeOf(field);
    if (r.whole) return StrFilled(2915, {LimitText(r.low), LimitText(r.high)});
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
        return StrFilled(2160,
                         {"\"" + std::string(TrimBlanksView(text)) + "\"", RegionalNumberText(kept, 9)}) +
               " " + RangeText(field);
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
    n.ok = true;
    n.value = StoredValue(field, v);
    return n;
}

std::string OutsideCodePageText(const std::string& caption, const std::string& character) {
    const std::string why = StrFilled(2069, {character});
    return caption.empty() ? why : caption + ": " + why;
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
