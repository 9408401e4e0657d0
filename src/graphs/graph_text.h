#pragma once
// Number and label texts of the graphs, in the user's regional format.
#include <string>

namespace pelmo {

// The value as a format text of the graphs asks: "0." a whole number; "0.#" and "0.##" at
// most one or two decimals; "0.0", "0.00" .. exactly that many; "0.0%" the value times 100
// with one decimal and "%"; "Standard" grouped thousands and two decimals. Halves round
// away from zero; the regional decimal and grouping symbols are used. Any other format
// gives the number as regional text.
std::string FormatGraphNumber(double value, const std::string& format);
// A limit or interval in a box of the options dialog: "Standard" without digit grouping where
// that reads back as the same Single, else with the decimals the value needs (0.000001, not
// 0.00), so that OK on the dialog as it opened reads every box and changes nothing.
std::string GraphLimitText(double value);
// The text cut to `width` characters or filled with blanks on the right.
std::string FixedField(const std::string& text, std::size_t width);

}  // namespace pelmo
