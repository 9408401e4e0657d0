#pragma once
// An in-memory record set: typed fields, records kept in the order they were appended, a
// view restricted by a criteria text, and the values each record had when it was appended
// (or last accepted), so that a caller can tell what was changed. (The find dialog's sorted
// names come from the name indexes, mapedit/find_names.h, not from a record set.)
// No database, file or connection is involved. The builder `clsRsInMem` makes record sets
// of one shape from a list of column definitions.
//
// Criteria are read by a small closed parser, never evaluated as code:
//   criteria   := or-term
//   or-term    := and-term { OR and-term }
//   and-term   := factor { AND factor }
//   factor     := "(" or-term ")" | field operator value | field LIKE text
//   operator   := < | <= | = | >= | > | <>
//   value      := number | text | NULL          (NULL with = and <> only)
//   field      := a field name or caption, or any text between [ and ]
//   number     := [+|-] digits [. digits] [E [+|-] digits], also .5; a point is the decimal mark
//   text       := ' ... ' with '' standing for one quote
// Keywords and field names are matched without regard to case. Text compares without regard
// to case; in a LIKE pattern "%" and "*" stand for any run of characters. A record whose
// field holds no value passes no comparison but "= NULL". A field of numbers compares with
// numbers (a Single field at single precision, so a value passes "=" when it reads as the
// typed number does; a number beyond a Single, 1E200, as the Double it is, so that every
// value lies below it); a text value for it must hold a number ('12.5'); a field of text
// compares with a number as with the number's text as written.
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pelmo {

// Field type codes of the column definitions.
enum : int16_t { kFieldInteger = 3, kFieldSingle = 4, kFieldDouble = 5, kFieldText = 201 };

// A field's value: none (Null), a whole number, a Single, a Double or a text.
using FieldValue = std::variant<std::monostate, int32_t, float, double, std::string>;
inline bool IsNull(const FieldValue& v) {
    return std::holds_alternative<std::monostate>(v);
}
// The value as a number (0 for Null or a text that is not a regional number).
double NumberOf(const FieldValue& v);
// The value as text: numbers in the regional format (up to 7 significant digits for a
// Single, 15 otherwise), empty for Null.
std::string TextOf(const FieldValue& v);

struct FieldDef {
    std::string name;
    int16_t type = kFieldText;
    int32_t size = 0;  // characters of a text field; the record set keeps longer texts whole
    bool nullable = true;
    // The string id of the field's caption (0: none): the heading a user reads, which
    // criteria may name the field by, in either language.
    int32_t captionId = 0;
};
// The field as a user reads it: its caption in the current language, else its name.
std::string FieldCaption(const FieldDef& field);
// The field as criteria name it: its caption, between [ and ] unless it is one word.
std::string CriteriaFieldName(const FieldDef& field);

// A refused operation of a record set or of its builder; what() says why in the current
// language.
class RecordSetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The value converted to the field's type, as a write of it is: numbers and regional number
// text to numbers (whole fields round half to even), anything to text. RecordSetError for
// text that holds no number, a number beyond the field's range and a missing value for a
// field that needs one.
FieldValue ConvertToField(const FieldDef& field, const FieldValue& value);

class RecordSet {
public:
    explicit RecordSet(std::vector<FieldDef> fields);

    // ---- Fields (numbered from 0 in definition order)
    int32_t FieldCount() const { return int32_t(fields_.size()); }
    const FieldDef& Field(int32_t index) const { return fields_.at(std::size_t(index)); }
    // The field of that name or caption (case-blind); -1 when there is none.
    int32_t FieldIndex(std::string_view name) const;

    // ---- Appending: AddNew, field writes, Update
    // Starts a new record with no values; the cursor stands on it until Update.
    void AddNew();
    // Writes a field of the current record (the new one between AddNew and Update),
    // converted to the field's type. RecordSetError when no record is current or the
    // value cannot be converted; an unknown name is refused too.
    void SetField(int32_t field, const FieldValue& value);
    void SetField(std::string_view name, const FieldValue& value);
    // Appends the new record at the end; it joins the view when it passes the filter. Its
    // values become its original values.
    void Update();
    // Room for that many records, so that appending them moves nothing.
    void Reserve(int32_t records);
    // AddNew, every value in field order, Update.
    void Append(const std::vector<FieldValue>& values);

    // ---- The view, walked with a cursor
    void MoveFirst();
    void MoveNext();
    // The end of the view (the record set's EOF; the name is a macro of the C library).
    bool Eof() const;
    // Records in the view (all, or those that pass the filter).
    int32_t RecordCount() const { return int32_t(view_.size()); }
    // A field of the record under the cursor; RecordSetError at EOF.
    const FieldValue& FieldAt(int32_t field) const;
    const FieldValue& FieldAt(std::string_view name) const;

    // ---- Direct access by record number (0 .. TotalCount-1, in append order)
    int32_t TotalCount() const { return int32_t(records_); }
    // The record shown at view row `row` (0 .. RecordCount-1).
    int32_t ViewRecord(int32_t row) const { return view_.at(std::size_t(row)); }
    const FieldValue& Value(int32_t record, int32_t field) const;
    // Writes a value converted to the field's type (RecordSetError as SetField). The view is
    // not filtered again until Requery or a new filter.
    void SetValue(int32_t record, int32_t field, const FieldValue& value);

    // ---- Changes against the original values (those appended or last accepted)
    const FieldValue& Original(int32_t record, int32_t field) const;
    bool Changed(int32_t record, int32_t field) const;
    bool RecordChanged(int32_t record) const;
    bool AnyChanged() const;
    // The present values become the original ones.
    void AcceptChanges(int32_t record);

    // ---- Filter
    // Restricts the view to the records that pass the criteria; empty text removes the
    // restriction. RecordSetError (the view unchanged) when the criteria cannot be read.
    void SetFilter(std::string_view criteria);
    bool HasFilter() const { return !filterText_.empty(); }
    // The criteria text in force; empty when there is none (the record set's "0").
    const std::string& Filter() const { return filterText_; }
    // Filters again with the criteria in force (after values were written).
    void Requery();

    // Opaque compiled criteria (record_set.cpp).
    struct Criteria;

private:
    void CheckRecord(int32_t record) const;
    bool Passes(int32_t record) const;
    void Rebuild();

    std::vector<FieldDef> fields_;
    std::size_t records_ = 0;
    std::vector<FieldValue> values_;               // record-major
    std::map<std::size_t, FieldValue> originals_;  // by cell, of the cells changed
    std::vector<FieldValue> pending_;              // the record between AddNew and Update
    bool adding_ = false;
    std::vector<int32_t> view_;  // the records of the view, in append order
    std::size_t cursor_ = 0;
    std::string filterText_;
    std::shared_ptr<const Criteria> criteria_;
};

// The builder of record sets from column definitions.
class clsRsInMem {
public:
    // Appends a definition as number Count + 1. The count is a 16-bit number: a definition
    // beyond 32767, or a type code outside -32768 .. 32767, throws std::overflow_error.
    void AddColumn(const std::string& name, int32_t type, int32_t size, bool nullable, int32_t captionId = 0);
    // A new, empty record set with one field per definition; null when there is none.
    // RecordSetError for a type code the record set does not hold.
    std::unique_ptr<RecordSet> Create() const;
    // Forgets every definition.
    void Clear();
    int16_t Count() const { return count_; }
    const FieldDef& Column(int32_t number) const { return defs_.at(std::size_t(number - 1)); }

private:
    int16_t count_ = 0;
    std::vector<FieldDef> defs_;
};

}  // namespace pelmo
