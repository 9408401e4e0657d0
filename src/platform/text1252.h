#pragma once
// Windows-1252 text helpers: the program keeps text as the section files hold it.
#include <string>

namespace pelmo {
std::string Cp1252ToUtf8(const std::string& text);
// Characters with no Windows-1252 form become "?".
std::string Utf8ToCp1252(const std::string& text);
// ASCII-only case mapping, as the stored files need (names are compared case-blind).
std::string UCase(const std::string& text);
std::string LCase(const std::string& text);
bool EqualsNoCase(const std::string& a, const std::string& b);
}  // namespace pelmo
