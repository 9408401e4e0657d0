/*
 * Turns numbers into the texts of graph labels and option boxes. A mask from the caller selects
 * the decimals, a point-decimal text is built from it, and Regionalised then puts in the regional
 * symbols. GraphLimitText also reads its own result back to see whether two decimals are enough.
 */
#include "graphs/graph_text.h"

#include <cmath>

#include "files/file_numbers.h"
#include "model/conversions.h"
#include "platform/regional.h"

namespace pelmo {
namespace {

// Point-decimal text with the regional symbols, grouped when asked.
std::string Regionalised(const std::string& text, bool group) {
    std::string sign, digits = text, fraction;
    // The sign is set aside so that grouping counts digits only; with it, "-123" would gain a
    // separator straight after the minus.
    if (!digits.empty() && digits[0] == '-') {
        sign = "-";
        digits.erase(0, 1);
    }
    const std::size_t point = digits.find('.');
    if (point != std::string::npos) {
        fraction = digits.substr(point + 1);
        digits.resize(point);
    }
    if (group && !Regional().grouping.empty()) {
        std::string grouped;
        const std::size_t n = digits.size();
        for (std::size_t i = 0; i < n; ++i) {
            // A separator goes in where a multiple of three digits remains: "1234567" gets one at
            // i = 1 (six left) and one at i = 4 (three left).
            if (i > 0 && (n - i) % 3 == 0) grouped += Regional().grouping;
            grouped += digits[i];
        }
        digits = grouped;
    }
    return sign + digits + (fraction.empty() ? "" : Regional().decimal + fraction);
}

}  // namespace

std::string FormatGraphNumber(double value, const std::string& format) {
    if (!std::isfinite(value)) return RegionalNumberText(value);
    if (format == "Standard") return Regionalised(MaskedNumberText(value, 2, 2), true);
    if (format == "0.0%") return Regionalised(MaskedNumberText(value * 100, 1, 1), false) + "%";
    if (format.size() >= 2 && format.compare(0, 2, "0.") == 0) {
        // "0.0#" counts one required and one optional digit, so the mask shows one to two
        // decimals.
        int required = 0, optional = 0;
        for (std::size_t i = 2; i < format.size(); ++i) {
            if (format[i] == '0')
                ++required;
            else if (format[i] == '#')
                ++optional;
            else
                return RegionalNumberText(value);
        }
        return Regionalised(MaskedNumberText(value, required, required + optional), false);
    }
    return RegionalNumberText(value);
}

std::string GraphLimitText(double value) {
    if (!std::isfinite(value)) return RegionalNumberText(value);
    // No digit grouping: OK reads the box as every number a user types is read, which takes
    // no grouping.
    const std::string standard = Regionalised(MaskedNumberText(value, 2, 2), false);
    double back = 0;
    // Compared in single precision: 2.5 gives "2.50" and passes, while 0.125 becomes "0.13", reads
    // back differently and goes on to the longer form.
    if (ReadTypedNumber(standard, back) && float(back) == float(value)) return standard;
    const std::string masked = SingleMaskedText(float(value), 2, 2);
    // Beyond what twelve more decimals show: the number's own short form.
    if (masked.find_first_of("Ee") != std::string::npos)
        return RegionalNumberText(DecimalValue(float(value)), 9);
    return Regionalised(masked, false);
}

std::string FixedField(const std::string& text, std::size_t width) {
    std::string field = text.substr(0, std::min(text.size(), width));
    field.resize(width, ' ');
    return field;
}

}  // namespace pelmo
