#pragma once
// The regional number symbols. Read from the C locale services at start-up; a test sets
// "." or "," itself so that number text can be checked under both.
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
// Fills the symbols from the user's locale (setlocale(LC_ALL, "") then localeconv); symbols
// the locale leaves empty keep their present value. The C locale of the process is restored.
void LoadRegionalFromSystem();
}  // namespace pelmo
