#pragma once
// Helpers of the element editors for names and the tables kept by name (reaction records,
// initial qualities, sources, thresholds): names compared trimmed and upper-cased, records
// found, renamed, added and removed by name. Entry 0 of such a table is spare.
#include <algorithm>
#include <string>
#include <string_view>

#include "model/conversions.h"
#include "platform/text1252.h"
#include "platform/varray.h"

namespace pelmo::named {

inline std::string Clean(std::string_view text) {
    return CleanString(text, false);
}
// A name as the element arrays hold it and as names are compared.
inline std::string NameKey(std::string_view text) {
    return UCase(Clean(text));
}
inline bool SameName(std::string_view stored, const std::string& key) {
    return NameKey(stored) == key;
}

// Every "%Placeholder" of a message text replaced by the value.
inline void ReplaceAll(std::string& text, const std::string& placeholder, const std::string& value) {
    for (std::size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size()))
        text.replace(at, placeholder.size(), value);
}

// The first record whose name field is the key, 0 when none is.
template <class Record, class Field>
int32_t FirstNamed(const VArray<Record>& table, const std::string& key, Field field) {
    for (int32_t i = std::max(1, table.LBound()); i <= table.UBound(); ++i)
        if (SameName((table(i).*field).str(), key)) return i;
    return 0;
}

template <class Record, class Field>
void RenameAll(VArray<Record>& table, const std::string& oldKey, const std::string& newName, Field field) {
    for (int32_t i = std::max(1, table.LBound()); i <= table.UBound(); ++i)
        if (SameName((table(i).*field).str(), oldKey)) table(i).*field = newName;
}

// A new record at the end of the table.
template <class Record>
Record& Append(VArray<Record>& table) {
    const int32_t upper = std::max(table.UBound(), 0);
    table.ReDimPreserve(0, upper + 1);
    table(upper + 1) = Record{};
    return table(upper + 1);
}

template <class Record, class Field>
void RemoveAllNamed(VArray<Record>& table, const std::string& key, Field field) {
    int32_t kept = std::max(0, table.LBound());
    for (int32_t i = std::max(1, table.LBound()); i <= table.UBound(); ++i)
        if (!SameName((table(i).*field).str(), key)) {
            if (++kept != i) table(kept) = table(i);
        }
    if (kept < table.UBound()) table.ReDimPreserve(table.LBound(), kept);
}

// The first record named `name` takes the values (`set` writes them); without one a record
// is added only when `add`.
template <class Record, class Field, class Set>
void Upsert(VArray<Record>& table, const std::string& name, Field field, bool add, Set set) {
    if (int32_t i = FirstNamed(table, name, field)) return set(table(i));
    if (!add) return;
    Record& r = Append(table);
    r.*field = name;
    set(r);
}

}  // namespace pelmo::named
