#include "model/conversions.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "model/app_objects.h"
#include "model/fixed_string.h"
#include "platform/bytes8.h"
#include "platform/regional.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"

namespace pelmo {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}
bool StartsWith(std::string_view text, std::size_t pos, std::string_view prefix) {
    return !prefix.empty() && text.substr(pos, prefix.size()) == prefix;
}

[[noreturn]] void Overflow() {
    throw std::overflow_error("Overflow");
}

constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Converts digits, a point and an exponent (already checked) to a double. A value too small
// for a double gives 0; one too large an infinity of its sign, for the caller to refuse.
double DecimalToDouble(bool negative, std::string_view intDigits, std::string_view fracDigits,
                       int64_t exponent) {
    std::size_t firstNonZero = intDigits.find_first_not_of('0');
    if (firstNonZero == std::string_view::npos) {
        const std::size_t inFrac = fracDigits.find_first_not_of('0');
        if (inFrac == std::string_view::npos) return negative ? -0.0 : 0.0;
        firstNonZero = intDigits.size() + inFrac;
    }
    // Decimal exponent of the first significant digit decides overflow against underflow.
    int64_t magnitude = int64_t(intDigits.size()) - int64_t(firstNonZero) - 1 + exponent;
    constexpr double kBeyond = std::numeric_limits<double>::infinity();
    if (magnitude > 400) return negative ? -kBeyond : kBeyond;
    if (magnitude < -400) return negative ? -0.0 : 0.0;
    // Up to 15 digits from the first significant one and a power of ten that a double holds
    // exactly: one multiplication or division rounds correctly, as the text conversion does.
    const std::size_t total = intDigits.size() + fracDigits.size();
    const int64_t scale = exponent - int64_t(fracDigits.size());
    if (total - firstNonZero <= 15 && scale >= -22 && scale <= 22) {
        int64_t mantissa = 0;
        for (std::size_t k = firstNonZero; k < intDigits.size(); ++k)
            mantissa = mantissa * 10 + (intDigits[k] - '0');
        for (std::size_t k = firstNonZero > intDigits.size() ? firstNonZero - intDigits.size() : 0;
             k < fracDigits.size(); ++k)
            mantissa = mantissa * 10 + (fracDigits[k] - '0');
        const double value =
            scale < 0 ? double(mantissa) / kPowersOfTen[-scale] : double(mantissa) * kPowersOfTen[scale];
        return negative ? -value : value;
    }
    // "<int>.<frac>e<exponent>", on the stack unless the digits are many.
    char small[128];
    std::string large;
    const std::size_t need = intDigits.size() + fracDigits.size() + 32;
    char* const start = need <= sizeof small ? small : (large.resize(need), large.data());
    char* p = start;
    if (intDigits.empty())
        *p++ = '0';
    else
        p = std::copy(intDigits.begin(), intDigits.end(), p);
    *p++ = '.';
    p = std::copy(fracDigits.begin(), fracDigits.end(), p);
    *p++ = 'e';
    p = std::to_chars(p, start + need, exponent).ptr;
    double value = 0;
    auto result = std::from_chars(start, p, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        value = magnitude >= 0 ? kBeyond : 0;
    } else if (result.ec != std::errc()) {
        value = 0;
    }
    return negative ? -value : value;
}

// Reads an exponent "E[+-]digits" at pos; returns false (pos unchanged) when there is none.
bool ReadExponent(std::string_view text, std::size_t& pos, int64_t& exponent, bool allowD) {
    std::size_t p = pos;
    if (p >= text.size()) return false;
    char e = text[p];
    if (!(e == 'E' || e == 'e' || (allowD && (e == 'D' || e == 'd')))) return false;
    ++p;
    bool negative = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
    if (p >= text.size() || !IsDigit(text[p])) return false;
    int64_t value = 0;
    while (p < text.size() && IsDigit(text[p])) {
        if (value < 100000) value = value * 10 + (text[p] - '0');
        ++p;
    }
    exponent = negative ? -value : value;
    pos = p;
    return true;
}

// The digits are views into the text read, or into `grouped` when grouping symbols had to be
// left out of the whole part. Filled in place: the views may point into the object itself.
struct ParsedNumber {
    ParsedNumber() = default;
    ParsedNumber(const ParsedNumber&) = delete;
    ParsedNumber& operator=(const ParsedNumber&) = delete;
    bool ok = false;
    bool negative = false;
    std::string_view intDigits, fracDigits;
    std::string grouped;
    int64_t exponent = 0;
};

void ParseRegional(std::string_view text, ParsedNumber& n) {
    const RegionalSymbols& r = Regional();
    std::string_view dec = r.decimal;
    // A grouping symbol equal to the decimal symbol (refused at start-up) counts as decimal.
    std::string_view grp = r.grouping == r.decimal ? std::string_view() : std::string_view(r.grouping);
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) n.negative = text[i++] == '-';
    // The whole part: digits, with grouping symbols after the first digit left out.
    const std::size_t intStart = i;
    bool grouping = false;
    while (true) {
        const std::size_t run = i;
        while (i < text.size() && IsDigit(text[i])) ++i;
        if (grouping) n.grouped.append(text.substr(run, i - run));
        if (i >= text.size() || i == intStart || StartsWith(text, i, dec) || !StartsWith(text, i, grp)) break;
        if (!grouping) n.grouped.assign(text.substr(intStart, i - intStart));
        grouping = true;
        i += grp.size();
    }
    n.intDigits = grouping ? std::string_view(n.grouped) : text.substr(intStart, i - intStart);
    if (StartsWith(text, i, dec)) {
        i += dec.size();
        const std::size_t fracStart = i;
        while (i < text.size() && IsDigit(text[i])) ++i;
        n.fracDigits = text.substr(fracStart, i - fracStart);
    }
    if (n.intDigits.empty() && n.fracDigits.empty()) return;
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
        if (!ReadExponent(text, i, n.exponent, false)) return;
    }
    while (i < text.size() && IsBlank(text[i])) ++i;
    n.ok = i == text.size();
}

std::string GeneralText(double value, int digits) {
    char buf[64];
    auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, digits);
    std::string s(buf, result.ptr);
    for (char& c : s)
        if (c == 'e')
            c = 'E';
        else if (c == 'i' || c == 'n' || c == 'f' || c == 'a')
            c = char(c - 32);  // INF, NAN
    return s;
}

std::string ShortText(double value, int digits) {
    if (value == 0) return " 0";
    std::string s = GeneralText(std::fabs(value), digits);
    if (s.size() > 1 && s[0] == '0' && s[1] == '.') s.erase(0, 1);
    return (value < 0 ? "-" : " ") + s;
}

}  // namespace

bool ReadsBackAsSingle(std::string_view text, float value) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    // from_chars takes no 0-less fraction (".5"): read it with its 0.
    char buf[512];
    std::size_t n = 0;
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1), buf[n++] = '-';
    if (!text.empty() && text.front() == '.') buf[n++] = '0';
    if (text.size() + n > sizeof buf) return false;
    std::memcpy(buf + n, text.data(), text.size());
    n += text.size();
    double read = 0;
    const auto result = std::from_chars(buf, buf + n, read);
    return result.ec == std::errc() && result.ptr == buf + n && float(read) == value;
}

// ---------------------------------------------------------------------------------------

double RoundHalfEvenValue(double x) {
    if (!std::isfinite(x)) return x;
    double f = std::floor(x);
    double diff = x - f;
    if (diff > 0.5) return f + 1;
    if (diff < 0.5) return f;
    return std::fmod(f, 2.0) == 0 ? f : f + 1;
}

int32_t RoundHalfEven(double x) {
    double r = RoundHalfEvenValue(x);
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) Overflow();
    return int32_t(r);
}

int16_t RoundHalfEvenInt16(double x) {
    double r = RoundHalfEvenValue(x);
    if (!(r >= -32768.0 && r <= 32767.0)) Overflow();
    return int16_t(r);
}

bool RoundToLong(double x, int32_t& out) {
    const double r = RoundHalfEvenValue(x);
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) return false;
    out = int32_t(r);
    return true;
}

bool RoundToInteger(double x, int16_t& out) {
    const double r = RoundHalfEvenValue(x);
    if (!(r >= -32768.0 && r <= 32767.0)) return false;
    out = int16_t(r);
    return true;
}

bool NarrowToSingle(double x, float& out) {
    if (!std::isfinite(x) || std::fabs(x) > double(FLT_MAX)) return false;
    out = float(x);
    return std::isfinite(out);
}

int16_t RoundUpInt(float x) {
    double f = std::floor(double(x));
    double r = double(x) - f <= 0 ? f : f + 1;
    if (!(r >= -32768.0 && r <= 32767.0)) Overflow();
    return int16_t(r);
}

// ---------------------------------------------------------------------------------------

bool IsRegionalNumber(std::string_view text) {
    ParsedNumber n;
    ParseRegional(text, n);
    return n.ok;
}

namespace {
// The common word "[-]digits[<decimal>digits]" of at most 15 significant digits, converted
// as DecimalToDouble converts it (one exact division), without the general parse. False
// for any other text.
bool PlainRegionalNumber(std::string_view text, char decimal, double& value) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    const bool negative = n > 0 && text[0] == '-';
    if (negative) ++i;
    int64_t mantissa = 0;
    int significant = 0, fraction = 0;
    bool digits = false, point = false;
    for (; i < n; ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            digits = true;
            if ((mantissa != 0 || c != '0') && ++significant > 15) return false;
            mantissa = mantissa * 10 + (c - '0');
            if (point) ++fraction;
        } else if (c == decimal && !point) {
            point = true;
        } else {
            return false;
        }
    }
    if (!digits || fraction > 22) return false;
    const double v = fraction > 0 ? double(mantissa) / kPowersOfTen[fraction] : double(mantissa);
    value = negative ? -v : v;
    return true;
}
}  // namespace

bool ReadSplitWord(std::string_view word, double& value, bool* tooLarge) {
    if (tooLarge) *tooLarge = false;
    const std::string& decimal = Regional().decimal;
    if (decimal.size() == 1 && PlainRegionalNumber(word, decimal[0], value)) return true;
    ParsedNumber n;
    ParseRegional(word, n);
    if (!n.ok) return false;
    const double v = DecimalToDouble(n.negative, n.intDigits, n.fracDigits, n.exponent);
    if (std::isinf(v)) {
        if (tooLarge) *tooLarge = true;
        return false;
    }
    value = v;
    return true;
}

bool ReadTypedNumber(std::string_view text, double& value, std::string* why) {
    double v = 0;
    const TypedNumberFault fault = ParseTypedNumber(text, v);
    if (fault == TypedNumberFault::kNone) {
        value = v;
        return true;
    }
    if (!why) return false;
    const std::string quoted = "\"" + std::string(TrimBlanksView(text)) + "\"";
    std::string reason;
    switch (fault) {
        case TypedNumberFault::kEmpty:
            reason = Str(2063);
            break;
        case TypedNumberFault::kGrouping:
            reason = Str(2061);
            break;
        case TypedNumberFault::kTooLarge:
            reason = Str(2062);
            break;
        default:
            reason = Str(2060);
            break;
    }
    for (const auto& [mark, fill] :
         {std::pair<const char*, std::string>{"%1", quoted}, {"%2", "\"" + Regional().decimal + "\""}})
        for (std::size_t at = reason.find(mark); at != std::string::npos;
             at = reason.find(mark, at + fill.size()))
            reason.replace(at, 2, fill);
    *why = reason;
    return false;
}

std::string TypedNumberRefusal(std::string_view text) {
    double v = 0;
    std::string why;
    return ReadTypedNumber(text, v, &why) ? std::string() : why;
}

double SafeCDbl(std::string_view text) {
    double v = 0;
    bool tooLarge = false;
    if (ReadSplitWord(text, v, &tooLarge)) return v;
    if (tooLarge) Overflow();
    return 0.0;
}

float SafeCSng(double v) {
    if (std::isfinite(v) && std::fabs(v) > double(FLT_MAX)) Overflow();
    return float(v);
}

float SafeCSng(std::string_view text) {
    return SafeCSng(SafeCDbl(text));
}
int16_t SafeCInt(std::string_view text) {
    return RoundHalfEvenInt16(SafeCDbl(text));
}
int32_t SafeCLng(std::string_view text) {
    return RoundHalfEven(SafeCDbl(text));
}

std::string RegionalNumberText(double value, int digits) {
    if (value == 0) return "0";
    std::string s = GeneralText(value, digits);
    std::size_t point = s.find('.');
    if (point != std::string::npos) s.replace(point, 1, Regional().decimal);
    return s;
}

bool IsNumericText(std::string_view text) {
    if (IsRegionalNumber(text)) return true;
    return text.size() >= 2 && (text[0] == '.' || text.substr(0, 2) == "-.");
}

std::string FormatDecimals(std::string_view value, int16_t decimals) {
    double x = SafeCDbl(value);
    std::size_t d = decimals > 0 ? std::size_t(decimals) : 0;
    // Round the shortest decimal form of the value, so that a value shown as 2.5 rounds up
    // as it reads, not as its binary approximation happens to lie.
    char buf[400];
    auto result = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::fixed);
    std::string s(buf, result.ptr);
    std::size_t point = s.find('.');
    std::string intPart = point == std::string::npos ? s : s.substr(0, point);
    std::string frac = point == std::string::npos ? std::string() : s.substr(point + 1);
    bool up = frac.size() > d && frac[d] >= '5';
    frac.resize(d, '0');
    if (up) {
        std::string digits = intPart + frac;
        int i = int(digits.size()) - 1;
        while (i >= 0 && digits[std::size_t(i)] == '9') digits[std::size_t(i--)] = '0';
        if (i >= 0)
            ++digits[std::size_t(i)];
        else
            digits.insert(digits.begin(), '1');
        intPart = digits.substr(0, digits.size() - d);
        frac = digits.substr(digits.size() - d);
    }
    bool zero = (intPart + frac).find_first_not_of('0') == std::string::npos;
    std::string text = (x < 0 && !zero ? "-" : "") + intPart;
    if (d > 0) text += Regional().decimal + frac;
    return text;
}

// ---------------------------------------------------------------------------------------

namespace {
// Val's reading: an infinity of its sign for a number beyond a Double.
double LeadingValue(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const std::size_t intStart = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    const std::string_view intDigits = text.substr(intStart, i - intStart);
    std::string_view fracDigits;
    if (i < text.size() && text[i] == '.') {
        const std::size_t fracStart = ++i;
        while (i < text.size() && IsDigit(text[i])) ++i;
        fracDigits = text.substr(fracStart, i - fracStart);
    }
    if (intDigits.empty() && fracDigits.empty()) return 0;
    int64_t exponent = 0;
    ReadExponent(text, i, exponent, true);
    return DecimalToDouble(negative, intDigits, fracDigits, exponent);
}
}  // namespace

bool ReadPointNumber(std::string_view text, double& value) {
    text = TrimBlanksView(text);
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t digits = 0, points = 0;
    for (; i < text.size() && (IsDigit(text[i]) || text[i] == '.'); ++i)
        (text[i] == '.' ? points : digits) += 1;
    if (digits == 0 || points > 1) return false;
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        const std::size_t start = i;
        while (i < text.size() && IsDigit(text[i])) ++i;
        if (i == start) return false;
    }
    if (i != text.size()) return false;
    const double v = LeadingValue(text);
    if (std::isinf(v)) return false;
    value = v;
    return true;
}

double Val(std::string_view text) {
    const double value = LeadingValue(text);
    if (std::isinf(value)) Overflow();
    return value;
}

std::string ShortNumberText(float value) {
    // Seven digits as a rule; more only where seven would read back as another Single (as
    // the readers read it: the nearest Double, then the nearest Single), so that a save
    // never changes a stored value. Seventeen digits give the Double itself.
    std::string text = ShortText(double(value), 7);
    if (!std::isfinite(value)) return text;
    for (int digits = 8; !ReadsBackAsSingle(text, value) && digits <= 17; ++digits)
        text = ShortText(double(value), digits);
    return text;
}
std::string ShortNumberText(double value) {
    return ShortText(value, 15);
}
std::string ShortNumberText(int32_t value) {
    return value < 0 ? std::to_string(value) : " " + std::to_string(value);
}

double ParseStoredNumber(std::string_view text) {
    if (text.find('.') != std::string_view::npos) return LeadingValue(text);
    double value = 0;
    bool tooLarge = false;
    if (ReadSplitWord(text, value, &tooLarge)) return value;
    if (!tooLarge) return 0;
    return TrimBlanksView(text).substr(0, 1) == "-" ? -std::numeric_limits<double>::infinity()
                                                    : std::numeric_limits<double>::infinity();
}

// ---------------------------------------------------------------------------------------

std::string CleanString(std::string_view text, bool removeBlanks) {
    std::size_t nul = text.find('\0');
    if (nul != std::string_view::npos) text = text.substr(0, nul);
    if (!removeBlanks) return TrimBlanks(text);
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != ' ') out += c;
    return out;
}

int16_t StripQuotes(std::string& text) {
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        text = text.substr(1, text.size() - 2);
        return 0;
    }
    return -1;
}

namespace {

// RegionalNumberText(Val(word)) (decimal the regional symbol) for the common word "[+-]digits.digits" whose
// value has at most 15 significant digits and a decimal exponent from -4 to 14: such a value comes back from
// the 15-digit general text digit for digit, so the text is the word's own digits, cut to their significant
// part. False (out untouched) for any other word.
bool PlainDecimalText(std::string_view word, std::string_view decimal, std::string& out) {
    std::size_t i = 0;
    const bool negative = !word.empty() && word[0] == '-';
    if (!word.empty() && (word[0] == '+' || word[0] == '-')) ++i;
    const std::size_t intStart = i;
    while (i < word.size() && IsDigit(word[i])) ++i;
    const std::size_t intCount = i - intStart;
    if (i >= word.size() || word[i] != '.') return false;
    const std::size_t fracStart = ++i;
    while (i < word.size() && IsDigit(word[i])) ++i;
    if (i != word.size()) return false;
    // The digits of int + frac in one row; significant from the first to the last non-zero.
    char digits[40];
    const std::size_t total = intCount + (word.size() - fracStart);
    if (total > sizeof digits) return false;
    std::copy(word.begin() + std::ptrdiff_t(intStart), word.begin() + std::ptrdiff_t(intStart + intCount),
              digits);
    std::copy(word.begin() + std::ptrdiff_t(fracStart), word.end(), digits + intCount);
    std::size_t first = 0;
    while (first < total && digits[first] == '0') ++first;
    if (first == total) {
        out.assign("0");
        return true;
    }
    std::size_t last = total - 1;
    while (digits[last] == '0') --last;
    const int64_t exponent = int64_t(intCount) - int64_t(first) - 1;
    if (last - first + 1 > 15 || exponent < -4 || exponent > 14) return false;
    if (decimal.size() > 8) return false;
    // Built whole on the stack (sign, 15 digits, up to 4 zeros, the symbol), then one copy.
    char text[64];
    char* p = text;
    if (negative) *p++ = '-';
    if (exponent < 0) {
        *p++ = '0';
        p = std::copy(decimal.begin(), decimal.end(), p);
        p = std::fill_n(p, std::size_t(-exponent - 1), '0');
        p = std::copy(digits + first, digits + last + 1, p);
        out.clear();
        out.append(text, p);
        return true;
    }
    // Whole part: the digits up to the units (zeros where the significant digits end).
    const std::size_t units = first + std::size_t(exponent);
    for (std::size_t k = first; k <= units; ++k) *p++ = k <= last ? digits[k] : '0';
    if (last > units) {
        p = std::copy(decimal.begin(), decimal.end(), p);
        p = std::copy(digits + units + 1, digits + last + 1, p);
    }
    out.clear();
    out.append(text, p);
    return true;
}

// The digits of a plain decimal word written with a point: its significant digits as a
// whole number, their count and the decimal exponent of the first.
struct PointDigits {
    int64_t mantissa = 0;
    int8_t significant = 0;
    int8_t exponent = 0;
    bool negative = false;
};

// The words PlainDecimalText takes (whatever the symbol), read in one pass: their
// significant digits as a whole number, with their count and exponent.
bool ReadPointDigits(std::string_view word, PointDigits& d) {
    const char* p = word.data();
    const char* const end = p + word.size();
    d.negative = p < end && *p == '-';
    if (p < end && (*p == '+' || *p == '-')) ++p;
    int64_t mantissa = 0;
    int significant = 0;  // from the first non-zero digit to the last one so far
    int zeros = 0;        // zeros after the last non-zero digit
    int digits = 0, intDigits = -1, firstAt = 0;
    for (; p < end; ++p) {
        const char c = *p;
        if (c == '0') {
            zeros += significant > 0;
            ++digits;
        } else if (c >= '1' && c <= '9') {
            if (significant == 0) {
                firstAt = digits;
                significant = 1;
                mantissa = c - '0';
            } else {
                significant += zeros + 1;
                if (significant > 15) return false;
                for (; zeros > 0; --zeros) mantissa *= 10;
                mantissa = mantissa * 10 + (c - '0');
            }
            zeros = 0;
            ++digits;
        } else if (c == '.' && intDigits < 0) {
            intDigits = digits;
        } else {
            return false;
        }
    }
    if (intDigits < 0 || digits > 40) return false;
    d.mantissa = mantissa;
    d.significant = int8_t(significant);
    d.exponent = significant == 0 ? 0 : int8_t(std::clamp(intDigits - firstAt - 1, -100, 100));
    return significant == 0 || (d.exponent >= -4 && d.exponent <= 14);
}

// The usual point word, "[+-]digits.digits" of at most 15 digits whose value is 0 or at least
// 1E-4, sixteen bytes at a time: ReadPointDigits takes it, and its digits as one whole number
// divided once by the power of ten of its decimals give the value PointDigitsValue gives (the
// same quotient of numbers held exactly, rounded once). False for any other word. The word
// runs from start to end in the line, whose first `size` bytes may be read.
[[gnu::always_inline]] inline bool ShortPointValue(const char* line, std::size_t size, std::size_t start,
                                                   std::size_t end, double& value) {
    const char* p = line + start;
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    const std::size_t n = std::size_t(line + end - p);
    if (n > 16) return false;
    // The digit values of the word's last sixteen bytes, zeros before it.
    bytes8::Block16 d;
    if (end >= 16) {
        d = bytes8::LastBytes(bytes8::DigitValues(bytes8::Load16(line + end - 16)), unsigned(n), 0);
    } else {
        char padded[32];
        std::memset(padded, '0', 16);
        if (size - std::size_t(p - line) >= 16)
            std::memcpy(padded + 16, p, 16);
        else
            std::memcpy(padded + 16, p, n);
        d = bytes8::DigitValues(bytes8::Load16(padded + n));
    }
    const uint32_t points = bytes8::BitsEqualTo(d, char('.' - '0'));
    if (points == 0) return false;
    const unsigned point = unsigned(std::countr_zero(points));
    d = bytes8::DropByte(d, point, 0);
    if (bytes8::BitsBelow(d, 10) != 0xffff) return false;  // another point, or no digit
    const uint64_t digits = bytes8::ValuesNumber(d);
    if (digits == 0) {
        value = 0.0;  // rewritten as "0", without its sign
        return true;
    }
    const unsigned decimals = 15 - point;
    // By decimals: the least digits that make 1E-4 or more.
    static constexpr uint64_t kLeastDigits[] = {
        0,     0,      0,       0,        0,         10,         100,         1000,
        10000, 100000, 1000000, 10000000, 100000000, 1000000000, 10000000000, 100000000000};
    if (digits < kLeastDigits[decimals]) return false;
    const double v = double(int64_t(digits)) / kPowersOfTen[decimals];
    value = negative ? -v : v;
    return true;
}

// The value that text reads as: its digits as one whole number of at most 15 digits, with
// one exact multiplication or division by a power of ten, as the regional parse of the text
// gives it (for a decimal symbol that is no digit). A zero is +0, as the text "0" is.
double PointDigitsValue(const PointDigits& d) {
    if (d.mantissa == 0) return 0.0;
    const int scale = d.exponent - d.significant + 1;
    const double m = double(d.mantissa);
    const double v = scale < 0 ? m / kPowersOfTen[-scale] : m * kPowersOfTen[scale];
    return d.negative ? -v : v;
}

// The upper bound the word array has after a line of count words (it grows in the same
// steps as it always has, from a bound of 1).
int32_t WordArrayBound(int32_t count) {
    int32_t bound = 1;
    for (int32_t n = 1; n <= count; ++n)
        if (bound < n) bound = n < 10 ? 10 : n + n / 2;
    return bound < 10 ? 10 : bound;
}

// Separators (blanks, tabs and the given comma), points and semicolons among the bytes of
// a block of the line, as bit masks: bit k for byte k of the block.
struct LineMarks {
    uint64_t separators = 0, points = 0, semicolons = 0;
};
template <bool keepText>
[[gnu::always_inline]] inline void MarkChunk(LineMarks& m, bytes8::Block16 b, unsigned at, unsigned drop) {
    const uint32_t separators =
        keepText ? bytes8::BitsEqualTo(b, ' ', '\t') : bytes8::BitsEqualTo(b, ' ', '\t', ',');
    m.separators |= uint64_t(separators >> drop) << at;
    m.points |= uint64_t(bytes8::BitsEqualTo(b, '.') >> drop) << at;
    m.semicolons |= uint64_t(bytes8::BitsEqualTo(b, ';') >> drop) << at;
}
// The block of the line at `at`: its first 64 bytes, or fewer at the end of the line (the
// bytes past the end flag nothing).
template <bool keepText>
[[gnu::always_inline]] inline LineMarks MarkBlock(const char* line, std::size_t size, std::size_t at) {
    LineMarks m;
    const char* const p = line + at;
    if (size - at >= 64) {
        MarkChunk<keepText>(m, bytes8::Load16(p), 0, 0);
        MarkChunk<keepText>(m, bytes8::Load16(p + 16), 16, 0);
        MarkChunk<keepText>(m, bytes8::Load16(p + 32), 32, 0);
        MarkChunk<keepText>(m, bytes8::Load16(p + 48), 48, 0);
        return m;
    }
    const unsigned n = unsigned(size - at);
    if (n >= 16) MarkChunk<keepText>(m, bytes8::Load16(p), 0, 0);
    if (n >= 32) MarkChunk<keepText>(m, bytes8::Load16(p + 16), 16, 0);
    if (n >= 48) MarkChunk<keepText>(m, bytes8::Load16(p + 32), 32, 0);
    if (n % 16 == 0) return m;
    if (n >= 16) {
        // The last sixteen bytes of the line, over bytes marked already (marked alike).
        MarkChunk<keepText>(m, bytes8::Load16(line + size - 16), n - 16, 0);
    } else if (size >= 16) {
        // The last bytes of the line, after the ones of the block before.
        MarkChunk<keepText>(m, bytes8::Load16(line + size - 16), 0, 16 - n);
    } else {
        // A short line: its bytes and zeros, which mark nothing.
        char padded[16] = {};
        std::memcpy(padded, p, n);
        MarkChunk<keepText>(m, bytes8::Load16(padded), 0, 0);
    }
    return m;
}

}  // namespace

// The words of one block of the line at `at`: each begins where a byte of a word follows
// none, ends where a byte of none follows one. carry is 1 when the block before ended inside
// a word, pointCarry when that word holds a point; both are handed on to the next block.
// single: the line's only block (at 0, nothing carried in).
template <bool keepText, bool read, bool single>
[[gnu::always_inline]] inline void LineWords::SpanBlock(uint64_t bits, uint64_t pointMarks, std::size_t at,
                                                        uint64_t& carry, uint64_t& pointCarry, int32_t& count,
                                                        int32_t& ended) {
    uint32_t* const starts = starts_.data();
    uint32_t* const ends = ends_.data();
    Kind* const kinds = kinds_.data();
    const uint64_t follows = bits << 1 | carry;  // the bytes after a byte of a word
    carry = bits >> 63;
    if (!single) {
        for (uint64_t begins = bits & ~follows; begins != 0; begins &= begins - 1)
            starts[count++] = uint32_t(at) + uint32_t(std::countr_zero(begins));
    }
    // The points added to the word bytes carry from each point through the rest of its word
    // into the separator after it (as one long sum over the blocks): the words that hold a
    // point are the ones whose end that sum sets.
    uint64_t pointed = 0;
    if (!keepText) {
        uint64_t sum = 0;
        const bool over = __builtin_add_overflow(bits, pointMarks & bits, &sum);
        const bool overCarry = __builtin_add_overflow(sum, pointCarry, &sum);
        pointCarry = uint64_t(over | overCarry);
        pointed = sum & ~bits;
    }
    static_assert(kAsIs == 0 && kPoint == 1);
    if (single) {
        // The only block, from the line's start: its word edges alternate, a start first. A
        // word that runs to the block's end has no end here (carry).
        for (uint64_t edges = bits ^ follows; edges != 0;) {
            const uint32_t start = uint32_t(std::countr_zero(edges));
            edges &= edges - 1;
            const std::size_t k = std::size_t(count++);
            starts[k] = start;
            if (edges == 0) break;
            const unsigned place = unsigned(std::countr_zero(edges));
            edges &= edges - 1;
            ends[k] = place;
            const uint32_t point = keepText ? 0 : uint32_t(pointed >> place) & 1;
            kinds[k] = Kind(point);
            if (read && point != 0) ReadPoint(k, start, place);
        }
        ended = count - int32_t(carry);
        return;
    }
    for (uint64_t stops = ~bits & follows; stops != 0; stops &= stops - 1) {
        const unsigned place = unsigned(std::countr_zero(stops));
        const uint32_t end = uint32_t(at) + place;
        const std::size_t k = std::size_t(ended++);
        ends[k] = end;
        const uint32_t point = keepText ? 0 : uint32_t(pointed >> place) & 1;
        kinds[k] = Kind(point);
        if (read && point != 0) ReadPoint(k, starts[k], end);
    }
}

template <bool keepText, bool read>
[[gnu::always_inline]] inline void LineWords::SplitSpans(std::string_view line) {
    failed_ = kNoFailure;
    comment_ = {};
    line_ = line.data();
    lineSize_ = line.size();
    // The line in blocks of 64 bytes, each marked at once; the words are the runs of bytes
    // that separate nothing, their starts and ends read from the block's bits. A word may go
    // on from one block into the next. Only the bytes before the first ";" hold words.
    // Trailing blanks separate like any other, so the line is taken as it stands.
    const char* const data = line.data();
    const std::size_t size = line.size();
    int32_t count = 0, ended = 0;
    uint64_t carry = 0, pointCarry = 0;
    std::size_t semicolon = size;
    // The block at `at`; true when it is the last that holds words.
    auto block = [&](std::size_t at, auto single) __attribute__((always_inline)) {
        // At most 32 words start in a block.
        if (room_ < count + 32) MakeRoom(count);
        const std::size_t n = size - at;
        const LineMarks m = MarkBlock<keepText>(data, size, at);
        uint64_t bits = n < 64 ? ~m.separators & ~(~uint64_t(0) << n) : ~m.separators;
        bool last = n <= 64;
        if (m.semicolons != 0) {
            const unsigned q = unsigned(std::countr_zero(m.semicolons));
            semicolon = at + q;
            bits &= ~(~uint64_t(0) << q);
            last = true;
        }
        SpanBlock<keepText, read, decltype(single)::value>(bits, m.points, at, carry, pointCarry, count,
                                                           ended);
        return last;
    };
    // Most lines are one block: read without the steps between blocks.
    if (size <= 64) {
        if (size != 0) block(0, std::true_type());
    } else {
        for (std::size_t at = 0; at < size; at += 64)
            if (block(at, std::false_type())) break;
    }
    if (carry != 0) {
        // The last word runs to the end of the line.
        const std::size_t k = std::size_t(ended);
        ends_[k] = uint32_t(size);
        kinds_[k] = Kind(pointCarry);
        if (read && pointCarry != 0) ReadPoint(k, starts_[k], uint32_t(size));
    }
    count_ = count;
    if (semicolon < size) {
        // The comment without its outer blanks, cut at a zero byte as the writers'
        // CleanString does, so a save keeps what was read.
        const char* from = data + semicolon + 1;
        const char* to = data + size;
        while (from < to && *from == ' ') ++from;
        if (from < to) {
            const void* nul = std::memchr(from, 0, std::size_t(to - from));
            if (nul != nullptr) to = static_cast<const char*>(nul);
            while (to > from && to[-1] == ' ') --to;
        }
        comment_ = std::string_view(from, std::size_t(to - from));
    }
}

void LineWords::MakeRoom(int32_t count) {
    const std::size_t room = std::size_t(count) + 64 + std::size_t(count) / 2;
    starts_.resize(room);
    ends_.resize(room);
    kinds_.resize(room);
    values_.resize(room);
    scratch_.resize(room);
    room_ = int32_t(room);
}

[[gnu::always_inline]] inline void LineWords::ReadPoint(std::size_t k, uint32_t start, uint32_t end) {
    if (shortDecimal_ && ShortPointValue(line_, lineSize_, start, end, values_[k])) {
        kinds_[k] = kPointDecimal;
        return;
    }
    ReadOtherPoint(k);
}

void LineWords::ReadOtherPoint(std::size_t k) {
    // Nothing after a word that could not be rewritten is read, as SplitLine stops there.
    if (failed_ != kNoFailure) return;
    const std::string_view word = Raw(k);
    PointDigits digits;
    if (ReadPointDigits(word, digits) && (digits.mantissa == 0 || shortDecimal_)) {
        kinds_[k] = kPointDecimal;
        values_[k] = PointDigitsValue(digits);
        return;
    }
    // The rare word beyond the short way: rewritten now, as SplitLine does.
    kinds_[k] = kRewritten;
    try {
        scratch_[k] = RegionalNumberText(Val(word));
    } catch (const std::overflow_error&) {
        failed_ = int32_t(k) + 1;
    }
}

void LineWords::TakeDecimalSymbol() {
    // The symbol as it is when the line is read, as SplitLine's rewritten text has it.
    decimal_ = Regional().decimal;
    pointValues_ = decimal_.size() == 1 && !IsDigit(decimal_[0]);
    shortDecimal_ = decimal_.size() <= 8;
    generation_ = RegionalGeneration();
}

void LineWords::Split(std::string_view line, bool keepText) {
    if (keepText) {
        SplitSpans<true, false>(line);  // no word is read as a number
        return;
    }
    if (generation_ != RegionalGeneration()) TakeDecimalSymbol();
    SplitSpans<false, true>(line);
}

std::string_view LineWords::RewrittenText(std::size_t k) const {
    std::string& text = scratch_[k];
    if (kinds_[k] == kPointDecimal) {
        PlainDecimalText(Raw(k), decimal_, text);
        kinds_[k] = kPointDecimalText;
    }
    return text;
}

bool LineWords::OtherNumber(std::size_t k, double& value) const {
    bool tooLarge = false;
    if (ReadSplitWord(kinds_[k] != kAsIs ? RewrittenText(k) : Raw(k), value, &tooLarge)) return true;
    if (tooLarge) Overflow();  // the reader's line error: a number beyond its field
    return false;
}

void SplitLine(std::string_view line, VArray<std::string>& words, int32_t& count, std::string& comment,
               bool keepText) {
    count = 0;
    if (line.empty()) {
        words.ReDim(0, 10);
        return;
    }
    // The line is copied first: it may be one of the words. The buffers keep their room from
    // line to line, so a reader's loop allocates nothing for its words.
    thread_local std::string text;
    thread_local LineWords split;
    text.assign(line);
    if (keepText)
        split.SplitSpans<true, false>(text);
    else
        split.SplitSpans<false, false>(text);
    comment.assign(split.Comment());
    count = split.Count();
    const int32_t bound = WordArrayBound(count);
    if (words.LBound() != 0) words.ReDim(0, bound);
    std::vector<std::string>& slots = words.Storage();
    if (slots.size() != std::size_t(bound) + 1) slots.resize(std::size_t(bound) + 1);
    slots[0].clear();
    const std::string* decimal = nullptr;
    for (int32_t n = 1; n <= count; ++n) {
        const std::string_view word = split.Raw(std::size_t(n - 1));
        std::string& slot = slots[std::size_t(n)];
        if (split.kinds_[std::size_t(n - 1)] == LineWords::kAsIs) {
            slot.clear();  // then an append: no overlap to weigh, the room is kept
            slot.append(word);
        } else if (!PlainDecimalText(word, *(decimal ? decimal : (decimal = &Regional().decimal)), slot)) {
            slot = RegionalNumberText(Val(word));
        }
    }
    for (std::size_t n = std::size_t(count) + 1; n < slots.size(); ++n) slots[n].clear();
}

void SplitComment(std::string_view line, std::string& text, std::string& comment) {
    std::size_t p = line.find(';');
    if (p != std::string_view::npos && p + 1 < line.size()) {
        comment = std::string(line.substr(p + 1));
        text = CleanString(line.substr(0, p), false);
    } else {
        text = CleanString(line, false);
    }
}

float TimeToHours(std::string_view text) {
    std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return SafeCSng(text);
    double hours = RoundHalfEven(SafeCSng(text.substr(0, colon)));
    double minutes = RoundHalfEven(SafeCSng(text.substr(colon + 1)));
    return float(hours + minutes / 60.0);
}

float InterpolateStep(float a, float b, int16_t i, int16_t n) {
    return float(double(a) + (double(b) - double(a)) * (double(i) - 1) / (double(n) - 1));
}

// ---------------------------------------------------------------------------------------

std::string GetLocaleSymbol(int32_t selector) {
    const RegionalSymbols& r = Regional();
    switch (selector) {
        case 0:
            return r.decimal;
        case 1:
            return r.grouping;
        case 2:
            return r.currencyDecimal;
        case 3:
            return r.currencyGrouping;
        default:
            return {};
    }
}

int16_t CheckRegionalSettings(const std::function<void()>& beforeMessage) {
    if (GetLocaleSymbol(0) != GetLocaleSymbol(3)) return 1;
    if (beforeMessage) beforeMessage();
    MsgBox(Str(2150) + "\r\n" + Str(2151) + "\r\n" + Str(2152), vbOKOnly, AppObject().Name);
    return 0;
}

int32_t LastResultStep(float duration, float step) {
    if (!(step > 0)) return 0;
    const double steps = double(duration) / double(step) + 0.0001;
    if (std::isnan(steps) || steps < 0) return 0;
    if (steps > 32767) return 32767;
    return RoundHalfEven(steps);
}

}  // namespace pelmo
