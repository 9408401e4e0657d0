#pragma once
// Small text pieces shared by the section-file readers and writers.
#include <string>
#include <string_view>

#include "platform/text1252.h"

namespace pelmo {

// A section head is recognised when the line's first word contains the head's prefix,
// compared without regard to case ("[Patterns" matches "[PATTERNS]" and "x[patterns").
inline bool HeadContains(const std::string& firstWord, std::string_view prefix) {
    return UCase(firstWord).find(UCase(std::string(prefix))) != std::string::npos;
}

// The text without trailing blanks.
inline std::string RTrimmed(std::string_view text) {
    std::size_t end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string() : std::string(text.substr(0, end + 1));
}

// The rule line of the writers' comment blocks: ";" and 72 "=".
inline const std::string& SectionRuleLine() {
    static const std::string rule = ";" + std::string(72, '=');
    return rule;
}

}  // namespace pelmo
