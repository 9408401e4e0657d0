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

// One entry per ValueField, in its order.
const ValueRange kRanges[] = {
    {-1E30, 1E30, true, false},        // coordinate: beyond it the map's extents overflow
    {-1E6, 1E6, true, false},          // ground level: beyond it heads and pressures do
    {-kSingle, kSingle, true, false},  // demand
    {0, 999, true, true},              // pattern number: three digits
    {0, kSingle, false, false},        // pipe diameter: the engine takes none of 0 or below
    {0, kSingle, false, false},        // pipe length
    {0, kSingle, false, false},        // pipe roughness
    {0, kSingle, true, false},         // local loss
    {0, kSingle, false, false},        // valve diameter
    {-kSingle, kSingle, true, false},  // valve setting
    {-kSingle, kSingle, true, false},  // reservoir level
    {0, kSingle, false, false},        // reservoir diameter
    {-kSingle, kSingle, true, false},  // reservoir volume
    {-kSingle, kSingle, true, false},  // pressure threshold
    {0, kSingle, true, false},         // initial quality
    {-kSingle, kSingle, true, false},  // source concentration, reaction coefficient
};
static_assert(sizeof kRanges / sizeof kRanges[0] == std::size_t(ValueField::kQualityValue) + 1);

std::string LimitText(double v) {
    return RegionalNumberText(v, 7);
}

std::string Filled(int32_t id, const std::string& a, const std::string& b = {}) {
    std::string text = Str(id);
    for (const auto& [mark, value] : {std::pair<const char*, const std::string&>{"%1", a}, {"%2", b}})
        if (const std::size_t at = text.find(mark); at != std::string::npos) text.replace(at, 2, value);
    return text;
}

}  // namespace

const ValueRange& RangeOf(ValueField field) {
    return kRanges[std::size_t(field)];
}

bool WithinRange(ValueField field, double value) {
    const ValueRange& r = RangeOf(field);
    if (!(value <= r.high)) return false;
    if (r.lowIncluded ? !(value >= r.low) : !(value > r.low)) return false;
    return !r.whole || value == std::floor(value);
}

std::string RangeText(ValueField field) {
    const ValueRange& r = RangeOf(field);
    if (r.whole) return Filled(2915, LimitText(r.low), LimitText(r.high));
    if (r.high >= kSingle) {
        if (r.low <= -kSingle) return Str(2066);
        return Filled(r.lowIncluded ? 2065 : 2064, LimitText(r.low));
    }
    return Filled(r.lowIncluded ? 2914 : 2916, LimitText(r.low), LimitText(r.high));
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
    if (!WithinRange(field, v)) {
        // Beyond what a Single holds: the number itself is too large, whatever the field.
        const ValueRange& r = RangeOf(field);
        if (r.high >= kSingle && std::fabs(v) > kSingle)
            return refuse(Filled(2062, "\"" + std::string(TrimBlanksView(text)) + "\""));
        return refuse(RangeText(field));
    }
    n.ok = true;
    n.value = v;
    return n;
}

std::string OutsideCodePageText(const std::string& caption, const std::string& character) {
    const std::string why = Filled(2069, character);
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
