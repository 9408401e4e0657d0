#pragma once
// The small pieces the number readings (conversions.cpp) and the line splitter
// (line_words.cpp) share; inline, as both lie on the section readers' hot path.
#include <stdexcept>

namespace pelmo::number_digits {

inline bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

[[noreturn]] inline void Overflow() {
    throw std::overflow_error("Overflow");
}

// The powers of ten a double holds exactly.
inline constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                          1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

}  // namespace pelmo::number_digits
