#pragma once
// Windows-1252 text helpers: the program keeps text as the section files hold it.
#include <string>
#include <string_view>

namespace pelmo {
std::string Cp1252ToUtf8(const std::string& text);
// Characters with no Windows-1252 form become "?".
std::string Utf8ToCp1252(const std::string& text);
// The first character of UTF-8 text that has no Windows-1252 form (so Utf8ToCp1252 would
// make it "?"), named by its code point ("U+0141"); "" when every character has one.
std::string FirstOutsideCp1252(const std::string& utf8);
// The first byte of Windows-1252 text that stands for no character of the code page (0x81,
// 0x8D, 0x8F, 0x90, 0x9D: bytes of another encoding), named as "0x81"; "" when there is none.
std::string FirstNonCp1252Byte(std::string_view cp1252);
// Case mapping of Windows-1252 text, accented letters included (names are compared
// case-blind: "é" and "É" are one name, "e" and "é" are not).
std::string UCase(std::string_view text);
std::string LCase(std::string_view text);
bool EqualsNoCase(std::string_view a, std::string_view b);
// UCase of each byte as a table of 256, for code that maps text in place.
const unsigned char* UpperCaseTable();
// Only a-z and A-Z taken as one: for names whose bytes are not Windows-1252 text (the
// names of files on disk).
bool EqualsNoCaseAscii(const std::string& a, const std::string& b);
}  // namespace pelmo
