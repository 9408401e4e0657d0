#pragma once
// The string table: every caption and message in Dutch (at its id) and English
// (at id + 3000). Texts are returned as Windows-1252 bytes.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pelmo {
// The text stored at an absolute id (language offset included); empty when absent.
std::string LoadResString(int32_t id);
// The text of id in the current language (LanguageOffset + id).
std::string Str(int32_t id);
// The text of id with its named places ("%Name", "%1" ...) filled in, in turn, wherever they
// stand. A value that ends a sentence itself (a reason, a range: "... up to 100000.") takes
// the place of the text's own full stop after it, so no message shows "..".
std::string StrPlaced(int32_t id, std::initializer_list<std::pair<std::string_view, std::string>> places);
// The same with the places %1, %2 ... filled in by the values in turn.
std::string StrFilled(int32_t id, std::initializer_list<std::string> values);
// The text ended as a sentence: a full stop added unless it ends with ".", "!" or "?"
// (blanks and line ends at its end left out), so that a message joining a reason that is a
// sentence of its own shows one stop.
std::string EndSentence(std::string text);
// True when the table holds the absolute id.
bool HasResString(int32_t id);
// Ids that more than one entry of the table gives (the first entry wins): a mistake, since
// every id names one text.
std::vector<int32_t> DuplicateStringIds();
// The language offset: 0 Dutch, 3000 English.
extern int32_t LanguageOffset;
}  // namespace pelmo
