#pragma once
// Number text of the section files, beyond the shared conversions of model/conversions.h.
//
// Reading: the ordinary (strict) conversions of words. SplitLine has already put every word
// written with "." into the regional form, so the words are read as regional numbers. Text
// that is no number throws std::invalid_argument ("Type mismatch"); a number beyond the
// range of the type throws std::overflow_error ("Overflow"). Whole types round half to even.
// The readers let these errors go to the code that opened the file.
//
// Writing: the digit masks some writers use besides ShortNumberText. Their decimal mark is
// always ".", whatever the regional settings.
#include <cstdint>
#include <string>
#include <string_view>

namespace pelmo {

// The one reading of a number word of a section line, as the split gives it: the whole word as
// a number, or none (false, value untouched; *tooLarge set for a number beyond a Double). No
// leading part of a word is read: "15O", "20m", "0x1A" and "nan" are none. A word holding a
// point where the regional decimal symbol is another is one the split kept as no number
// ("1.5.2"), and is none here, whatever the digit grouping would make of it.
bool FileWordNumber(std::string_view word, double& value, bool* tooLarge = nullptr);
double WordToDouble(std::string_view word);
float WordToSingle(std::string_view word);
int16_t WordToInteger(std::string_view word);
int32_t WordToLong(std::string_view word);

// A whole number zero-filled to at least `digits` digits (mask "000": 7 -> "007",
// 1234 -> "1234", -7 -> "-007").
std::string ZeroFilledText(int32_t value, int digits);
// Mask "0.00" (minDecimals = maxDecimals = 2) or "0.########" (0 and 8): at least one digit
// before the point, at most maxDecimals after it, trailing zeros dropped down to minDecimals;
// no point when no decimals remain. Rounded half away from zero; no "-" before a zero.
std::string MaskedNumberText(double value, int minDecimals, int maxDecimals);
// The value rounded to `decimals` decimals (mask "0.000") or to `digits` significant digits
// (mask "0.00e+00" has 3), as a number again.
double RoundToDecimals(double value, int decimals);
double RoundToSignificant(double value, int digits);
// The value of a Single as the decimal number it stands for: the double nearest to the
// shortest decimal text that reads back as the same Single (0.1f gives 0.1, not
// 0.100000001490116). Masks and rounding applied to Singles start from it, so that they do
// not show digits the Single never held.
double DecimalValue(float value);
// The text of a Single in a digit mask (MaskedNumberText of its DecimalValue) when it reads
// back as the same Single; else the mask with as many more decimals as that takes, and for a
// value that even twelve more cannot show, its short number text. A save then never changes
// a stored value, and a value that fits the mask is written as the mask writes it.
std::string SingleMaskedText(float value, int minDecimals, int maxDecimals);
// preferred (a writer's rounded text of the Single) when it reads back as the Single; else
// the Single's short number text.
std::string SingleTextOr(const std::string& preferred, float value);
// The text right-aligned in a field of `width` characters; a longer text is kept whole.
std::string RightAligned(const std::string& text, std::size_t width);

}  // namespace pelmo
