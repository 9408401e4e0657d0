#pragma once
// What a message shows of a text that is not the program's own: a text typed, pasted or
// dropped, or a name or word read from a file. A message box lays out all it is given, and a
// megabyte quoted in one keeps the program busy for many seconds in a box wider than the
// screen; so a message quotes such a text only through ShownText, which bounds it and keeps
// it on one line.
#include <cstddef>
#include <string>
#include <string_view>

namespace pelmo {

// The most characters of such a text that a message shows.
inline constexpr std::size_t kShownChars = 80;

// The text as a message quotes it (Windows-1252 in and out): its first kShownChars
// characters, and "…" after them when there were more; a line end (CR LF, CR or LF) shown as
// "¶" and any other control character (a tab, U+0000-U+001F, DEL) as "·", so that the quote
// keeps to one line and shows where such a character stands. Looks at no more of the text
// than it shows.
std::string ShownText(std::string_view text);
// The same between double quotes, for a message whose words do not quote it themselves.
std::string QuotedText(std::string_view text);
// UTF-8 text (a paste, a drop) as the program's Windows-1252 text for a message that quotes
// it: a character with no Windows-1252 form is named by its code in its place ("night U+03A9
// x"), never shown as the "?" that Utf8ToCp1252 makes of it.
std::string Utf8ToCp1252Named(const std::string& utf8);

}  // namespace pelmo
