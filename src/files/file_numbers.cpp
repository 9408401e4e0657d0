/*
 * Converts words read from files into numbers, and numbers into text for display or storage. The
 * word readers all go through FileWordNumber, and WordToDouble turns its failure into an
 * exception, which the narrower conversions let pass. On the way out, values are rounded on their
 * decimal digits first, and a Single is first taken to its shortest decimal form so that binary
 * noise does not reach the text.
 */
#include "files/file_numbers.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "model/conversions.h"
#include "platform/regional.h"

namespace pelmo {

bool FileWordNumber(std::string_view word, double& value, bool* tooLarge) {
    if (tooLarge) *tooLarge = false;
    // Under a decimal mark other than a point, a word with a point is refused with tooLarge still
    // false, so WordToDouble reports a type mismatch, not an overflow.
    if (word.find('.') != std::string_view::npos && Regional().decimal != ".") return false;
    return ReadSplitWord(word, value, tooLarge);
}

double WordToDouble(std::string_view word) {
    double value = 0;
    bool tooLarge = false;
    if (FileWordNumber(word, value, &tooLarge)) return value;
    if (tooLarge) throw std::overflow_error("Overflow");
    throw std::invalid_argument("Type mismatch");
}

float WordToSingle(std::string_view word) {
    return SafeCSng(WordToDouble(word));
}

int16_t WordToInteger(std::string_view word) {
    return RoundHalfEvenInt16(WordToDouble(word));
}

int32_t WordToLong(std::string_view word) {
    return RoundHalfEven(WordToDouble(word));
}

std::string ZeroFilledText(int32_t value, int digits) {
    // Widened before negating, as the lowest int32_t has no positive counterpart. The sign is not
    // counted in digits: -5 with 3 digits gives "-005".
    std::string digitsText = std::to_string(value < 0 ? -int64_t(value) : int64_t(value));
    if (int(digitsText.size()) < digits) digitsText.insert(0, std::size_t(digits) - digitsText.size(), '0');
    return value < 0 ? "-" + digitsText : digitsText;
}

namespace {
// printf with "%.*f"/"%.*e" is locale-dependent only in its decimal mark; the program keeps
// the C locale (regional symbols come through platform/regional.h), but make sure anyway.
std::string PointDecimal(std::string text) {
    for (char& c : text)
        if (c == ',') c = '.';
    return text;
}
// Half away from zero on the decimal digits, as the masks round.
double RoundAway(double value, int decimals) {
    double scale = std::pow(10.0, decimals);
    double scaled = value * scale;
    // From 2^52 on a double holds whole numbers only; this also returns a value whose scaling
    // overflowed unchanged.
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 4503599627370496.0) return value;  // no fraction left
    // The binary value may sit just below a half that its decimal text shows (2.675 ->
    // 2.67499..); nudge by a few units in the last place before rounding.
    double nudged = scaled + std::copysign(std::fabs(scaled) * 4 * 2.220446049250313e-16, scaled);
    return std::round(nudged) / scale;
}
}  // namespace

std::string MaskedNumberText(double value, int minDecimals, int maxDecimals) {
    double rounded = RoundAway(value, maxDecimals);
    if (rounded == 0) rounded = 0;  // no "-0.00"
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*f", maxDecimals, rounded);
    std::string text = PointDecimal(buf);
    std::size_t point = text.find('.');
    if (point != std::string::npos) {
        // With 1 to 3 decimals 2.5 is printed "2.500" and cut to "2.5"; with 0 to 3, 3 becomes
        // "3." and then loses its point. Without a point nothing is cut, so "100" keeps its zeros.
        std::size_t keep = point + 1 + std::size_t(minDecimals);
        while (text.size() > keep && text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    return text;
}

double RoundToDecimals(double value, int decimals) {
    return RoundAway(value, decimals);
}

double RoundToSignificant(double value, int digits) {
    if (value == 0 || !std::isfinite(value)) return value;
    char buf[64];
    // %e puts one digit before the point, hence digits - 1: 1234.5 to 3 digits is "1.23e+03", read
    // back as 1230.
    std::snprintf(buf, sizeof buf, "%.*e", digits - 1, value);
    return Val(PointDecimal(buf));
}

double DecimalValue(float value) {
    if (!std::isfinite(value)) return double(value);
    char buf[64];
    // Gives the shortest text that reads back as this float, so 0.1f becomes the double 0.1, not
    // 0.10000000149.
    auto result = std::to_chars(buf, buf + sizeof buf, value);
    return Val(std::string_view(buf, std::size_t(result.ptr - buf)));
}

std::string SingleMaskedText(float value, int minDecimals, int maxDecimals) {
    const double decimal = DecimalValue(value);
    std::string text = MaskedNumberText(decimal, minDecimals, maxDecimals);
    if (!std::isfinite(value)) return text;
    // Adds decimals until the text gives the same Single: 0.12345 with at most 2 goes through
    // "0.12", "0.123" and "0.1235" to "0.12345". After 12 extra decimals, as for very small
    // values, the short form is used.
    for (int more = 1; !ReadsBackAsSingle(text, value); ++more) {
        if (more > 12) return ShortNumberText(value);
        text = MaskedNumberText(decimal, minDecimals, maxDecimals + more);
    }
    return text;
}

std::string SingleTextOr(const std::string& preferred, float value) {
    return ReadsBackAsSingle(preferred, value) || !std::isfinite(value) ? preferred : ShortNumberText(value);
}

std::string RightAligned(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

}  // namespace pelmo
