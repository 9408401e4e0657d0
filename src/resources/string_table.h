#pragma once
// The string table: every caption and message in Dutch (at its id) and English
// (at id + 3000). Texts are returned as Windows-1252 bytes.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace pelmo {
// The text stored at an absolute id (language offset included); empty when absent.
std::string LoadResString(int32_t id);
// The text of id in the current language (LanguageOffset + id).
std::string Str(int32_t id);
// The same with its places %1, %2 ... filled in by the values in turn.
std::string StrFilled(int32_t id, std::initializer_list<std::string> values);
// True when the table holds the absolute id.
bool HasResString(int32_t id);
// Ids that more than one entry of the table gives (the first entry wins): a mistake, since
// every id names one text.
std::vector<int32_t> DuplicateStringIds();
// The language offset: 0 Dutch, 3000 English.
extern int32_t LanguageOffset;
}  // namespace pelmo
