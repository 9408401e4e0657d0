#pragma once
// The regional number symbols. Read from the C locale services at start-up; a test sets
// "." or "," itself so that number text can be checked under both.
#include <cstdint>
#include <string>
#include <string_view>

namespace pelmo {
struct RegionalSymbols {
    std::string decimal = ".";   // decimal symbol
    std::string grouping = ",";  // digit grouping symbol
    std::string currencyDecimal = ".";
    std::string currencyGrouping = ",";
};
const RegionalSymbols& Regional();
void SetRegional(const RegionalSymbols& symbols);
// Changes whenever the symbols are set, so that a reader holding a copy of one can tell
// cheaply whether it still holds.
namespace regional_detail {
extern uint32_t generation;
}
inline uint32_t RegionalGeneration() {
    return regional_detail::generation;
}
// Fills the symbols from the user's locale (setlocale(LC_ALL, "") then localeconv, through
// RegionalFromLocale). The C locale of the process is restored.
void LoadRegionalFromSystem();
// The symbols a locale gives, as program text. A grouping symbol the locale leaves empty
// (no grouping, as some locales have) stays empty, so that it never matches the decimal
// symbol; an empty decimal symbol keeps the present one.
RegionalSymbols RegionalFromLocale(const std::string& decimal, const std::string& grouping,
                                   const std::string& currencyDecimal, const std::string& currencyGrouping,
                                   const RegionalSymbols& present);

// A number the user typed or pasted, read the one way every window reads it: blanks
// around it, an optional sign, digits with at most one decimal mark, an optional exponent
// (E or e, an optional sign, digits). The decimal mark is the regional decimal symbol, "."
// or "," (a paste reads as typing does).
// Digit grouping is not read: a grouping symbol (and a blank between digits where the locale
// groups with a no-break space, "1 250,5"), two marks ("1,234.5", "1.234.567") or a mark
// between digits of a group make the text refused, never a number a factor of ten or
// a thousand off. So is a number whose one mark is not the locale's decimal symbol and is
// followed by exactly three digits, after one to three digits not starting with 0 ("1,250"
// under a decimal point, also where the locale groups no digits; "1.250" under a decimal
// comma): it reads as 1250 as well as 1.25. Any other "." or "," is the decimal mark ("1.5",
// "1.2500", "0.250" under a decimal comma).
enum class TypedNumberFault {
    kNone,
    kEmpty,      // nothing but blanks
    kNotNumber,  // a character no number holds
    kGrouping,   // digit grouping or more than one decimal mark
    kTooLarge,   // beyond the range of a Double
    kAmbiguous,  // one grouping symbol before three digits: grouped or decimal
};
TypedNumberFault ParseTypedNumber(std::string_view text, double& value);
}  // namespace pelmo
