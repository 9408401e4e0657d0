#pragma once
// Word splitting and number reading for the engine's text inputs (settings file, rules):
// text after ";" is a comment; blanks, tabs and commas separate words; numbers always use
// a decimal point, whatever the locale.
#include <optional>
#include <string>
#include <vector>

namespace qorsim {

std::vector<std::string> SplitWords(const std::string& line, bool commas_separate = true);
// The whole word as a number ("1.5", ".5", "-.25", "1E+07"); nothing when it is not one.
std::optional<double> WordNumber(const std::string& word);
// The leading number of a word (sign, digits, one point, exponent), reading stops at the
// first character that does not fit; 0 when the word does not start with a number.
double LeadingNumber(const std::string& word);
std::string Upper(std::string s);
bool ContainsNoCase(const std::string& text, const std::string& part);

}  // namespace qorsim
