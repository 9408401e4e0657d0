// The numbers of text: typed numbers and regional text read and checked, the file numbers
// read and written, the roundings and checked narrowings, and small text helpers. The
// splitting of a line into its words is in line_words.cpp.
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
#include "model/number_digits.h"
#include "model/result_steps.h"
#include "platform/bytes8.h"
#include "platform/regional.h"
#include "platform/shown_text.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"

namespace pelmo {

using namespace number_digits;

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}
bool StartsWith(std::string_view text, std::size_t pos, std::string_view prefix) {
    return !prefix.empty() && text.substr(pos, prefix.size()) == prefix;
}

// Converts digits, a point and an exponent (already checked) to a double. A value too large
// for a double gives an infinity of its sign; one too small, not zero but read as 0, gives 0
// with tooSmall set: both for the caller to refuse, as a 0 kept would change the value given.
double DecimalToDouble(bool negative, std::string_view intDigits, std::string_view fracDigits,
                       int64_t exponent, bool& tooSmall) {
    tooSmall = false;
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
    if (magnitude < -400) {
        tooSmall = true;
        return negative ? -0.0 : 0.0;
    }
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
    // Its digits are not all zero: a 0 here is a number too small for a double.
    tooSmall = value == 0;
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

// Whether the text ("." as decimal mark) reads as exactly the value.
bool ReadsBackAs(const std::string& text, double value) {
    double read = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), read);
    return result.ec == std::errc() && result.ptr == text.data() + text.size() && read == value;
}

std::string ShortText(double value, int digits) {
    if (value == 0) return " 0";
    std::string s = GeneralText(std::fabs(value), digits);
    if (s.size() > 1 && s[0] == '0' && s[1] == '.') s.erase(0, 1);
    return (value < 0 ? "-" : " ") + s;
}

// The short number text (or a plain decimal) as the readers read it: the nearest Double.
bool ReadShortNumber(std::string_view text, double& read) {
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
    const auto result = std::from_chars(buf, buf + n, read);
    return result.ec == std::errc() && result.ptr == buf + n;
}

}  // namespace

bool ReadsBackAsSingle(std::string_view text, float value) {
    double read = 0;
    return ReadShortNumber(text, read) && float(read) == value;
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

int32_t RoundHalfEven(double x) {
    int32_t r = 0;
    if (!RoundToLong(x, r)) Overflow();
    return r;
}

int16_t RoundHalfEvenInt16(double x) {
    int16_t r = 0;
    if (!RoundToInteger(x, r)) Overflow();
    return r;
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

namespace {
enum class SplitWordRead { kNumber, kNoNumber, kTooLarge, kTooSmall };

SplitWordRead ReadSplitWordAs(std::string_view word, double& value) {
    const std::string& decimal = Regional().decimal;
    if (decimal.size() == 1 && PlainRegionalNumber(word, decimal[0], value)) return SplitWordRead::kNumber;
    ParsedNumber n;
    ParseRegional(word, n);
    if (!n.ok) return SplitWordRead::kNoNumber;
    bool tooSmall = false;
    const double v = DecimalToDouble(n.negative, n.intDigits, n.fracDigits, n.exponent, tooSmall);
    if (std::isinf(v)) return SplitWordRead::kTooLarge;
    if (tooSmall) return SplitWordRead::kTooSmall;
    value = v;
    return SplitWordRead::kNumber;
}
}  // namespace

bool ReadSplitWord(std::string_view word, double& value, bool* tooLarge) {
    const SplitWordRead read = ReadSplitWordAs(word, value);
    if (tooLarge) *tooLarge = read == SplitWordRead::kTooLarge || read == SplitWordRead::kTooSmall;
    return read == SplitWordRead::kNumber;
}

namespace {
// The refusal of a number whose one mark may group its digits or be the decimal mark: both
// readings, each written as it reads without doubt.
std::string AmbiguousReadings(std::string_view text) {
    const std::size_t mark = text.find_first_of(".,");
    const std::string grouped = std::string(text.substr(0, mark)) + std::string(text.substr(mark + 1));
    const std::string decimal =
        std::string(text.substr(0, mark)) + Regional().decimal + std::string(text.substr(mark + 1));
    double asGrouped = 0, asDecimal = 0;
    ParseTypedNumber(grouped, asGrouped);
    ParseTypedNumber(decimal, asDecimal);
    return StrFilled(2950, {QuotedText(text), RegionalNumberText(asGrouped), RegionalNumberText(asDecimal)});
}
}  // namespace

bool ReadTypedNumber(std::string_view text, double& value, std::string* why) {
    double v = 0;
    const TypedNumberFault fault = ParseTypedNumber(text, v);
    if (fault == TypedNumberFault::kNone) {
        value = v;
        return true;
    }
    if (!why) return false;
    const std::string quoted = QuotedText(TrimBlanksView(text));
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
        case TypedNumberFault::kAmbiguous:
            reason = AmbiguousReadings(TrimBlanksView(text));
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
    // A value not zero that a Single would hold only as 0 is beyond it as well.
    const float single = float(v);
    if (single == 0 && v != 0) Overflow();
    return single;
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
    // From 15 digits on, the fewest up to the 17 a Double may need that read back as it.
    for (int more = digits + 1; digits >= 15 && more <= 17 && std::isfinite(value) && !ReadsBackAs(s, value);
         ++more)
        s = GeneralText(value, more);
    std::size_t point = s.find('.');
    if (point != std::string::npos) s.replace(point, 1, Regional().decimal);
    return s;
}

std::string RegionalSingleText(float value) {
    for (int digits = 7; digits < 9; ++digits) {
        std::string text = RegionalNumberText(value, digits);
        double back = 0;
        if (ReadTypedNumber(text, back) && float(back) == value) return text;
    }
    return RegionalNumberText(value, 9);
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
// Val's reading: an infinity of its sign for a number too large for a Double; 0 with
// tooSmall set for one too small.
double LeadingValue(std::string_view text, bool& tooSmall) {
    tooSmall = false;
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
    return DecimalToDouble(negative, intDigits, fracDigits, exponent, tooSmall);
}
}  // namespace

// The form the files write numbers in (the regional readers take the user's notation).
bool IsPointNumber(std::string_view text) {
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
    return i == text.size();
}

bool ReadPointNumber(std::string_view text, double& value) {
    text = TrimBlanksView(text);
    if (!IsPointNumber(text)) return false;
    bool tooSmall = false;
    const double v = LeadingValue(text, tooSmall);
    if (std::isinf(v) || tooSmall) return false;
    value = v;
    return true;
}

double Val(std::string_view text) {
    bool tooSmall = false;
    const double value = LeadingValue(text, tooSmall);
    if (std::isinf(value) || tooSmall) Overflow();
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
    // Fifteen digits as a rule; the fewest up to the seventeen a Double may need where fifteen
    // would read back as another (a place moved on the map, a text of more digits), so that a
    // save never changes a stored value.
    std::string text = ShortText(value, 15);
    double read = 0;
    for (int digits = 16;
         digits <= 17 && std::isfinite(value) && !(ReadShortNumber(text, read) && read == value); ++digits)
        text = ShortText(value, digits);
    return text;
}
std::string ShortNumberText(int32_t value) {
    return value < 0 ? std::to_string(value) : " " + std::to_string(value);
}

double ParseStoredNumber(std::string_view text) {
    // A number too small for a Double is kept as 0 in settings.
    bool tooSmall = false;
    if (text.find('.') != std::string_view::npos) return LeadingValue(text, tooSmall);
    double value = 0;
    const SplitWordRead read = ReadSplitWordAs(text, value);
    if (read == SplitWordRead::kNumber) return value;
    if (read != SplitWordRead::kTooLarge) return 0;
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
    if (steps >= double(kMostResultSteps)) return kMostResultSteps;
    return RoundHalfEven(steps);
}

}  // namespace pelmo
