#include "platform/regional.h"

#include <langinfo.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstring>

#include "platform/text1252.h"

namespace pelmo {
namespace {
// A locale symbol as program text (Windows-1252). Narrow and thin spaces, which some
// locales group digits with, have no Windows-1252 form: they become the no-break space.
std::string ToProgramText(const char* value, bool utf8) {
    if (!utf8) return value;
    if (!std::strcmp(value, "\u202F") || !std::strcmp(value, "\u2009")) return "\xA0";
    return Utf8ToCp1252(value);
}

RegionalSymbols& Current() {
    static RegionalSymbols symbols;
    return symbols;
}
}  // namespace

namespace regional_detail {
uint32_t generation = 1;
}

const RegionalSymbols& Regional() {
    return Current();
}

void SetRegional(const RegionalSymbols& symbols) {
    Current() = symbols;
    // Never 0, which a reader that has taken no symbol yet holds.
    if (++regional_detail::generation == 0) regional_detail::generation = 1;
}

RegionalSymbols RegionalFromLocale(const std::string& decimal, const std::string& grouping,
                                   const std::string& currencyDecimal, const std::string& currencyGrouping,
                                   const RegionalSymbols& present) {
    RegionalSymbols symbols = present;
    if (!decimal.empty()) symbols.decimal = decimal;
    if (!currencyDecimal.empty()) symbols.currencyDecimal = currencyDecimal;
    symbols.grouping = grouping;
    symbols.currencyGrouping = currencyGrouping;
    return symbols;
}

void LoadRegionalFromSystem() {
    // The process keeps the C locale for its own number text; the user's locale is only
    // looked at here.
    const char* previous = std::setlocale(LC_ALL, nullptr);
    std::string saved = previous ? previous : "C";
    RegionalSymbols symbols = Current();
    if (std::setlocale(LC_ALL, "")) {
        const char* codeset = nl_langinfo(CODESET);
        bool utf8 = codeset && (!std::strcmp(codeset, "UTF-8") || !std::strcmp(codeset, "utf8"));
        const std::lconv* conv = std::localeconv();
        auto text = [utf8](const char* value) {
            return value && *value ? ToProgramText(value, utf8) : std::string();
        };
        symbols = RegionalFromLocale(text(conv->decimal_point), text(conv->thousands_sep),
                                     text(conv->mon_decimal_point), text(conv->mon_thousands_sep), symbols);
    }
    std::setlocale(LC_ALL, saved.c_str());
    SetRegional(symbols);
}

TypedNumberFault ParseTypedNumber(std::string_view text, double& value) {
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    if (text.empty()) return TypedNumberFault::kEmpty;
    const RegionalSymbols& r = Current();
    auto at = [&text](std::size_t i, const std::string& symbol) {
        return !symbol.empty() && text.substr(i, symbol.size()) == symbol;
    };
    // The number as the C library reads it: "-digits.digitsE-digits".
    std::string plain;
    std::size_t i = 0;
    if (text[0] == '+' || text[0] == '-') {
        if (text[0] == '-') plain += '-';
        ++i;
    }
    bool digits = false, mark = false, grouping = false;
    // What tells a mark that may group digits: the whole digits before it (a first 0 makes
    // no group), the digits after it, and whether it is the locale's grouping symbol.
    std::size_t wholeDigits = 0, fractionDigits = 0;
    bool firstZero = false, markGroups = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            plain += c;
            digits = true;
            if (mark) {
                ++fractionDigits;
            } else if (wholeDigits++ == 0) {
                firstZero = c == '0';
            }
            continue;
        }
        const bool decimal = at(i, r.decimal);
        if (decimal || c == '.' || c == ',') {
            // A second mark: the text groups its digits (or is no number at all).
            if (mark) grouping = true;
            mark = true;
            // A mark other than the decimal symbol groups digits in some locale ("1,250" is
            // 1250 to one user and 1.25 to another), whatever this locale groups with.
            markGroups = !decimal;
            plain += '.';
            if (decimal) i += r.decimal.size() - 1;
            continue;
        }
        // A blank within the number groups its digits where the locale groups with a blank
        // (a no-break space, which keyboards do not type): "1 250,5" is grouping, not two words.
        const bool blankGroups = c == ' ' && (r.grouping == "\xA0" || r.grouping == " ");
        if (blankGroups && digits) {
            grouping = true;
            continue;
        }
        if (!r.grouping.empty() && r.grouping != r.decimal && at(i, r.grouping)) {
            grouping = true;
            i += r.grouping.size() - 1;
            continue;
        }
        break;
    }
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e') && digits) {
        plain += 'e';
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) plain += text[j++];
        const std::size_t first = j;
        while (j < text.size() && text[j] >= '0' && text[j] <= '9') plain += text[j++];
        if (j == first) return TypedNumberFault::kNotNumber;
        i = j;
    }
    if (i < text.size() || !digits)
        return grouping && digits ? TypedNumberFault::kGrouping : TypedNumberFault::kNotNumber;
    if (grouping) return TypedNumberFault::kGrouping;
    // "1,250" where "," is not the decimal symbol: 1250 or 1.25, and nothing tells which.
    if (markGroups && wholeDigits >= 1 && wholeDigits <= 3 && !firstZero && fractionDigits == 3)
        return TypedNumberFault::kAmbiguous;
    double v = 0;
    const auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), v);
    if (ec == std::errc::result_out_of_range) {
        // Beyond a Double, or so small it reads as 0.
        const std::size_t e = plain.find('e');
        if (e != std::string::npos && plain.find('-', e) == e + 1) {
            value = plain[0] == '-' ? -0.0 : 0.0;
            return TypedNumberFault::kNone;
        }
        return TypedNumberFault::kTooLarge;
    }
    if (ec != std::errc() || end != plain.data() + plain.size() || !std::isfinite(v))
        return TypedNumberFault::kNotNumber;
    value = v;
    return TypedNumberFault::kNone;
}

}  // namespace pelmo
