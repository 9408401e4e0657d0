#include "model/run_limits.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <utility>

#include "model/conversions.h"
#include "resources/string_table.h"

namespace pelmo {

namespace {

struct Entry {
    RunLimit limit;
    const char* what;    // the report's name of the setting
    const char* suffix;  // after its range
};

// One entry per RunField, in its order. A time is an Integer of its unit, as the dialog's
// fields hold it; trials an Integer above 0; the year one a network's growth can be taken
// to without its factors overflowing; an accuracy a Single above 0; a pipe's parcels are
// counted in 16 bits.
const Entry kEntries[] = {
    {{0, 32767, true, false, false}, "a time", " of its unit"},
    {{1900, 2200, true, true, false}, "a year", ""},
    {{1, 32767, true, true, false}, "a number of trials", ""},
    {{0, 1E6, false, false, true}, "accuracies", ""},
    {{1, 60000, true, true, false}, "a number of segments", ""},
    {{11, 255, true, true, false}, "a page length", " lines"},
};
static_assert(sizeof kEntries / sizeof kEntries[0] == std::size_t(RunField::kPageSize) + 1);

}  // namespace

const RunLimit& RunLimitOf(RunField field) {
    return kEntries[std::size_t(field)].limit;
}

double RunValue(RunField field, double value) {
    const RunLimit& r = RunLimitOf(field);
    if (r.whole) return RoundHalfEvenValue(value);
    if (r.single && std::isfinite(value)) {
        float single = 0;
        return NarrowToSingle(value, single) ? double(single) : std::copysign(double(INFINITY), value);
    }
    return value;
}

bool WithinRunLimit(RunField field, double value) {
    const RunLimit& r = RunLimitOf(field);
    const double v = RunValue(field, value);
    if (!(v <= r.high)) return false;
    return r.lowIncluded ? v >= r.low : v > r.low;
}

std::string RunLimitText(RunField field) {
    const RunLimit& r = RunLimitOf(field);
    const std::string low = RegionalNumberText(r.low, 7), high = RegionalNumberText(r.high, 7);
    if (r.whole) return StrFilled(2915, {low, high});
    return StrFilled(r.lowIncluded ? 2914 : 2916, {low, high});
}

std::string RunLimitWords(RunField field) {
    const Entry& e = kEntries[std::size_t(field)];
    char text[96];
    std::snprintf(text, sizeof text,
                  e.limit.lowIncluded ? "%s from %.7g to %.7g%s" : "%s above %.7g, up to %.7g%s", e.what,
                  e.limit.low, e.limit.high, e.suffix);
    return text;
}

std::string RowName(RunField field) {
    return std::string("run:") + kEntries[std::size_t(field)].what;
}

bool FieldOfRowName(std::string_view name, RunField& field) {
    for (std::size_t f = 0; f < sizeof kEntries / sizeof kEntries[0]; ++f)
        if (name == RowName(RunField(f))) {
            field = RunField(f);
            return true;
        }
    return false;
}

}  // namespace pelmo
