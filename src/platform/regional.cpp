#include "platform/regional.h"

#include <langinfo.h>

#include <clocale>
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

}  // namespace pelmo
