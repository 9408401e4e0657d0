#pragma once
// The regional number symbols. Read from the C locale services at start-up; a test sets
// "." or "," itself so that number text can be checked under both.
#include <cstdint>
#include <string>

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
}  // namespace pelmo
