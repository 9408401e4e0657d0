#include "model/conversions.h"

#include <cfloat>
#include <charconv>
#include <limits>
#include <stdexcept>

#include "model/app_objects.h"
#include "model/fixed_string.h"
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

// Converts digits, a point and an exponent (already checked) to a double. A value too small
// for a double gives 0; one too large is an overflow.
double DecimalToDouble(bool negative, const std::string& intDigits, const std::string& fracDigits,
                       int64_t exponent) {
    std::string digits = intDigits + fracDigits;
    std::size_t firstNonZero = digits.find_first_not_of('0');
    if (firstNonZero == std::string::npos) return negative ? -0.0 : 0.0;
    // Decimal exponent of the first significant digit decides overflow against underflow.
    int64_t magnitude = int64_t(intDigits.size()) - int64_t(firstNonZero) - 1 + exponent;
    if (magnitude > 400) Overflow();
    if (magnitude < -400) return negative ? -0.0 : 0.0;
    std::string text = (intDigits.empty() ? std::string("0") : intDigits) + "." + fracDigits + "e" +
                       std::to_string(exponent);
    double value = 0;
    auto result = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        if (magnitude >= 0) Overflow();
        value = 0;
    } else if (result.ec != std::errc()) {
        value = 0;
    }
    if (std::isinf(value)) Overflow();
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

struct ParsedNumber {
    bool ok = false;
    bool negative = false;
    std::string intDigits, fracDigits;
    int64_t exponent = 0;
};

ParsedNumber ParseRegional(std::string_view text) {
    ParsedNumber n;
    const RegionalSymbols& r = Regional();
    std::string_view dec = r.decimal;
    // A grouping symbol equal to the decimal symbol (refused at start-up) counts as decimal.
    std::string_view grp = r.grouping == r.decimal ? std::string_view() : std::string_view(r.grouping);
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) n.negative = text[i++] == '-';
    bool point = false;
    while (i < text.size()) {
        if (IsDigit(text[i])) {
            (point ? n.fracDigits : n.intDigits) += text[i++];
        } else if (!point && StartsWith(text, i, dec)) {
            point = true;
            i += dec.size();
        } else if (!point && !n.intDigits.empty() && StartsWith(text, i, grp)) {
            i += grp.size();
        } else {
            break;
        }
    }
    if (n.intDigits.empty() && n.fracDigits.empty()) return n;
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
        if (!ReadExponent(text, i, n.exponent, false)) return n;
    }
    while (i < text.size() && IsBlank(text[i])) ++i;
    n.ok = i == text.size();
    return n;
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

int16_t RoundUpInt(float x) {
    double f = std::floor(double(x));
    double r = double(x) - f <= 0 ? f : f + 1;
    if (!(r >= -32768.0 && r <= 32767.0)) Overflow();
    return int16_t(r);
}

// ---------------------------------------------------------------------------------------

bool IsRegionalNumber(std::string_view text) {
    return ParseRegional(text).ok;
}

bool ParseRegionalNumber(std::string_view text, double& value) {
    ParsedNumber n = ParseRegional(text);
    if (!n.ok) return false;
    value = DecimalToDouble(n.negative, n.intDigits, n.fracDigits, n.exponent);
    return true;
}

double SafeCDbl(std::string_view text) {
    double v = 0;
    return ParseRegionalNumber(text, v) ? v : 0.0;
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

double Val(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::string intDigits, fracDigits;
    while (i < text.size() && IsDigit(text[i])) intDigits += text[i++];
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDigit(text[i])) fracDigits += text[i++];
    }
    if (intDigits.empty() && fracDigits.empty()) return 0;
    int64_t exponent = 0;
    ReadExponent(text, i, exponent, true);
    return DecimalToDouble(negative, intDigits, fracDigits, exponent);
}

std::string ShortNumberText(float value) {
    return ShortText(double(value), 7);
}
std::string ShortNumberText(double value) {
    return ShortText(value, 15);
}
std::string ShortNumberText(int32_t value) {
    return value < 0 ? std::to_string(value) : " " + std::to_string(value);
}

std::string StoredNumberText(double value) {
    std::string s = ShortNumberText(value);
    return s[0] == ' ' ? s.substr(1) : s;
}

double ParseStoredNumber(std::string_view text) {
    return text.find('.') != std::string_view::npos ? Val(text) : SafeCDbl(text);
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

void SplitLine(std::string_view line, VArray<std::string>& words, int32_t& count, std::string& comment,
               bool keepText) {
    count = 0;
    words.ReDim(0, 1);
    if (line.empty()) {
        words.ReDim(0, 10);
        return;
    }
    std::string text = TrimBlanks(line);
    comment.clear();
    std::size_t semi = text.find(';');
    if (semi != std::string::npos) {
        comment = TrimBlanks(std::string_view(text).substr(semi + 1));
        text = TrimBlanks(std::string_view(text).substr(0, semi));
    }
    for (char& c : text)
        if ((c == ',' && !keepText) || c == '\t') c = ' ';
    // Words are counted from the start of the line up to its end; several blanks in a row
    // separate like one.
    std::size_t i = 0;
    while (true) {
        while (i < text.size() && text[i] == ' ') ++i;
        if (i >= text.size()) break;
        std::size_t end = text.find(' ', i);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(i, end - i);
        i = end;
        if (!keepText && word.find('.') != std::string::npos) word = RegionalNumberText(Val(word));
        ++count;
        if (words.UBound() < count) words.ReDimPreserve(count < 10 ? 10 : count + count / 2);
        words(count) = std::move(word);
    }
    if (words.UBound() < 10) words.ReDimPreserve(10);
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

void GetMinMaxAvg(const VArray<float>& values, VArray<float>& result) {
    int32_t n = values.UBound();
    float minimum = 1E10f, maximum = -1E10f, sum = 0;
    for (int32_t i = 1; i <= n; ++i) {
        float v = values(i);
        if (v < minimum) minimum = v;
        if (v > maximum) maximum = v;
        sum += v;
    }
    result.ReDim(1, 3);
    result(1) = minimum;
    result(2) = maximum;
    result(3) = sum / float(n);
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

}  // namespace pelmo
