#pragma once
// The network data overview without its window: the three data kinds and their fields,
// loading a kind from the network arrays into a record set, the filter clauses built from
// the filter row, the adjustment of one field of every shown row, the checks of a typed
// cell, and the write-back of what was changed into the network arrays.
//
// Fields by kind (field numbers from 0):
//   0 nodes (geo):    naam, x, y, mv, commentaar
//   1 consumption:    naam, verbruik, uurpatroon, dagpatroon, correctiefactor, lekverlies,
//                     groeiprognose (one row per consumption category, in category order)
//   2 pipes (geo):    naam, knoop1, knoop2, diameter, lengte, wandruwheid, lokaalverlies,
//                     commentaar
// Those are the fields' names within the record set; the user reads each field by its heading
// from the string table (Name, X, Y, Ground level ...), and the filter's criteria name it so.
// A field an element does not carry (a node without coordinates, a pump's diameter, a
// valve's length) holds no value and cannot be changed.
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "model/value_limits.h"
#include "tables/record_set.h"

namespace pelmo {

enum DataKind : int32_t { kDataGeo = 0, kDataDemand = 1, kDataPipes = 2 };

// Field numbers.
enum : int32_t { kGeoName = 0, kGeoX, kGeoY, kGeoZ, kGeoComment };
enum : int32_t { kDemName = 0, kDemDemand, kDemHour, kDemDay, kDemCorr, kDemLeak, kDemGrowth };
enum : int32_t {
    kPipeName = 0,
    kPipeNode1,
    kPipeNode2,
    kPipeDiameter,
    kPipeLength,
    kPipeRoughness,
    kPipeLoss,
    kPipeComment
};

// The data list's entry of a kind: "Nodes (Geo)", "Nodes (Demand)", "Pipes (Geo)".
std::string DataKindEntry(DataKind kind);
// The kind's column definitions given to a builder, in field order.
void AddDataColumns(clsRsInMem& builder, DataKind kind);
int32_t DataFieldCount(DataKind kind);

// What a record stands for beyond its fields: the element's number and kind when it was
// loaded, and the consumption category (kind 1).
struct DataRow {
    int32_t element = 0;
    int32_t category = 0;
    int32_t linkKind = -1;  // kind 2: the link's kind
};

struct DataRecords {
    DataKind kind = kDataGeo;
    std::unique_ptr<RecordSet> records;
    std::vector<DataRow> rows;         // by record number
    std::vector<std::string> missing;  // names of the map selection that name no element
    std::vector<std::string> names;    // the map selection it was loaded for; empty: every element
    // Cells typed here whose network value was changed elsewhere after they were typed, by
    // record key (the element's name, and the category of a consumption row) and field.
    std::set<std::pair<std::string, int32_t>> overtaken;
};

// Loads a kind from the network arrays through the builder (its columns added first): the
// map selection (SelectedNodes for the node kinds, SelectedLinks for pipes) in its order when
// it holds a name, else every node (kind 0), every junction (kind 1) or every pipe (kind 2,
// PipeCount set first). Shows the progress indicator while it reads.
DataRecords LoadNetworkRecordset(DataKind kind, clsRsInMem& builder);
// The set loaded again from the network arrays after they changed elsewhere (another
// editor, a move on the map), quietly: the same rows (every element of the kind, or the
// names it was loaded for that still name one) with the network's present values. A cell
// changed in the overview and not yet written keeps what was typed, the network's value
// becoming its original; the record of an element that has gone keeps its edits at the end
// (its write names it). A typed cell whose network value changed since it was typed is
// marked overtaken, so that the write can ask before it puts the typed value over the newer
// one. The filter in force stays.
void RenewNetworkRecordset(DataRecords& set, clsRsInMem& builder);
// The cells typed and not yet written whose network value changed elsewhere after they were
// typed, one line each: the element, the field, what was typed and the newer value.
std::vector<std::string> OvertakenCells(const std::vector<const DataRecords*>& sets);
// Those cells take the network's value again: what was typed there is dropped.
void DropOvertakenCells(const std::vector<DataRecords*>& sets);

// ---- The filter and adjustment rows

// The record-set field of a position in the adjustment's field list.
int32_t ChangeFieldOf(DataKind kind, int32_t position);
// Whether a field is offered in the adjustment's field list (not the names and end nodes).
bool ChangeableField(DataKind kind, int32_t field);
bool IsTextField(DataKind kind, int32_t field);

// The keys a value box takes for a field.
enum class KeyRule { kAnything, kSignedDecimal, kDecimal, kDigits };
KeyRule FilterKeyRule(DataKind kind, int32_t field);
KeyRule ChangeKeyRule(DataKind kind, int32_t field);

// A clause of the filter built from the field, the operator and the value typed: text
// values between single quotes with an embedded quote doubled (a value typed between
// quotes is taken without them), numbers read as every window reads one and written with a
// point and a leading blank when not negative; "*" stands for "%", and "=" with a "%" in the
// value becomes LIKE. `reason` says why no clause could be built.
struct FilterClause {
    std::string clause;
    std::string reason;
};
FilterClause BuildFilterClause(DataKind kind, int32_t field, const std::string& op, const std::string& value);
// The applied criteria with a clause added (" AND "; criteria holding OR are bracketed first).
std::string JoinFilterClause(const std::string& applied, const std::string& clause);

// ---- Values of the fields

// What a field takes: a number within the values the files and the engine take for it
// (value_limits.h), or text of a length.
struct FieldLimits {
    bool number = false;
    ValueField values = ValueField::kDemand;  // number fields
    bool whole = false;                       // pattern numbers
    int32_t maxLength = 0;                    // text fields
};
FieldLimits DataFieldLimits(DataKind kind, int32_t field);
// The text that tells the field's limits ("Type a number above 0.").
std::string LimitsText(const FieldLimits& limits);
// Whether the row's element carries the field (pumps and hydrants carry only their comment,
// valves their diameter, local loss and comment).
bool FieldAppliesTo(DataKind kind, const DataRow& row, int32_t field);
// Whether the user may change the cell: not the names nor the end nodes, and a field the
// element carries.
bool FieldEditable(DataKind kind, const DataRow& row, int32_t field);
// A typed cell: the value to write, or why it is refused.
std::optional<std::string> CheckCellText(DataKind kind, int32_t field, const std::string& text,
                                         FieldValue& value);
// The decimals the grid shows for a numeric field (the number precision settings); -1 for
// the others.
int32_t DataFieldDecimals(DataKind kind, int32_t field);
// A cell's text as the grid shows it.
std::string DataCellText(DataKind kind, int32_t field, const FieldValue& value);

// ---- Adjustment

// Changes `field` of every record in the view: "=" sets the typed value, "+", "-", "*" and
// "/" combine it with the present one. Nothing changes (and `message` says why) when the
// value is missing or no number, a division is by zero, an operator other than "=" meets a
// text field, or any result would leave the field's limits; rows whose element does not
// carry the field are left alone and counted. The view is filtered again afterwards.
struct AdjustmentResult {
    bool done = false;
    int32_t changed = 0;  // rows written
    int32_t skipped = 0;  // rows whose element does not carry the field
    std::string message;  // why nothing changed, or what was left alone
};
AdjustmentResult ApplyGlobalAdjustment(DataRecords& data, int32_t field, const std::string& op,
                                       const std::string& value);

// ---- Write-back

// Writes the changed fields of every changed record of the given record sets (filtered or
// not) into the network arrays: the element found by its name, the consumption category by
// the row. Those records then count as unchanged. A record whose element (or category) is
// gone is not written and named in `notWritten`. ProjectModified is set when anything was
// written.
struct StoreResult {
    int32_t written = 0;
    std::vector<std::string> notWritten;
    bool coordinates = false;  // node coordinates changed (extents and link lengths renewed)
    bool links = false;        // pipe values changed
};
StoreResult StoreNetworkRecordset(const std::vector<DataRecords*>& sets);
// Whether any of the record sets holds a change not yet written.
bool HasUnwrittenChanges(const std::vector<const DataRecords*>& sets);

// The names of the records in the view, each once, in view order (the map's marks).
std::vector<std::string> ViewNames(const RecordSet& records);

}  // namespace pelmo
