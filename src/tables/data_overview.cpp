/*
 * Copies nodes, demands or links from the model arrays into an in-memory record set, lets the copy
 * be filtered and edited, and writes the changed cells back. LoadNetworkRecordset builds the set,
 * CheckCellText and ApplyGlobalAdjustment judge new values, and StoreNetworkRecordset stores them
 * by element name. RenewNetworkRecordset builds the set again after the network has changed and
 * carries unwritten edits along, marking as overtaken those whose network value moved meanwhile.
 * The rows list runs parallel to the records throughout, so each append to one needs an append to
 * the other.
 */
#include "tables/data_overview.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "files/file_keywords.h"
#include "files/xy_file.h"
#include "map/map_logic.h"
#include "map/map_view.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "model/ranges.h"
#include "model/work_progress.h"
#include "platform/regional.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"
#include "tables/data_texts.h"

namespace pelmo {

namespace {

// One column of a record set. Its place in the tables below is the field number used everywhere
// else, so the order must agree with the field constants such as kGeoX and kPipeDiameter. For a
// text column the size is also the greatest length a typed value may have.
struct ColumnDef {
    const char* name;
    int16_t type;
    int32_t size;
    int32_t caption;  // the heading's string id
};

constexpr ColumnDef kGeoColumns[] = {{"naam", kFieldText, 16, 1949},
                                     {"x", kFieldDouble, 20, 1959},
                                     {"y", kFieldDouble, 20, 1960},
                                     {"mv", kFieldDouble, 20, 1961},
                                     {"commentaar", kFieldText, 80, 1962}};
constexpr ColumnDef kDemandColumns[] = {{"naam", kFieldText, 16, 1949},
                                        {"verbruik", kFieldSingle, 20, 1963},
                                        {"uurpatroon", kFieldInteger, 20, 1964},
                                        {"dagpatroon", kFieldInteger, 20, 1965},
                                        {"correctiefactor", kFieldInteger, 20, 1966},
                                        {"lekverlies", kFieldInteger, 20, 1967},
                                        {"groeiprognose", kFieldInteger, 20, 1968}};
constexpr ColumnDef kPipeColumns[] = {{"naam", kFieldText, 16, 1949},
                                      {"knoop1", kFieldText, 16, 1969},
                                      {"knoop2", kFieldText, 16, 1970},
                                      {"diameter", kFieldSingle, 20, 1971},
                                      {"lengte", kFieldSingle, 20, 1972},
                                      {"wandruwheid", kFieldSingle, 20, 1973},
                                      {"lokaalverlies", kFieldSingle, 20, 1974},
                                      {"commentaar", kFieldText, 80, 1962}};

// The default branch serves kDataGeo, so a kind added without a case of its own would get the node
// columns.
std::pair<const ColumnDef*, int32_t> Columns(DataKind kind) {
    switch (kind) {
        case kDataDemand:
            return {kDemandColumns, int32_t(std::size(kDemandColumns))};
        case kDataPipes:
            return {kPipeColumns, int32_t(std::size(kPipeColumns))};
        default:
            return {kGeoColumns, int32_t(std::size(kGeoColumns))};
    }
}

// The clamp gives a field number outside the table the nearest column, so that no read goes past
// the array.
const ColumnDef& Column(DataKind kind, int32_t field) {
    auto [defs, count] = Columns(kind);
    return defs[std::clamp(field, 0, count - 1)];
}

// The field as the filter's criteria name it: its heading.
std::string CriteriaName(const ColumnDef& column) {
    return CriteriaFieldName(FieldDef{column.name, column.type, column.size, true, column.caption});
}

std::string Clean(std::string_view text) {
    return CleanString(text, false);
}

// A pattern number as the model holds it (a short text): blank means none (0); a text
// that is no whole number from 0 to 999 gives no value.
FieldValue PatternValue(const Fixed3& pattern) {
    // "007" is read as 7 and "A1" gives no value. A cell without a value is passed over when
    // writing back, so such a pattern text stays in the model until a number is typed over it.
    const std::string text = Clean(pattern.str());
    if (text.empty()) return int32_t(0);
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return FieldValue{};
    return int32_t(std::stoi(text));
}

// The marker for a missing coordinate becomes an empty cell, so that it is neither shown nor
// calculated with as if it were a position.
FieldValue Coordinate(double v) {
    if (v == kNoCoordinate) return FieldValue{};
    return v;
}

bool IsValveLink(int32_t kind) {
    return IsValveKind(kind);
}

// The valve record of link l (valves are the last ValveCount links, in Valves() order).
int32_t ValveRecordOf(int32_t l) {
    // Counts back from the last link. With 100 links and 4 valves, link 97 gives 4 - 3 = record 1
    // and link 100 gives record 4; link 96 gives 0, which means no valve record.
    const int32_t v = ValveCount - (LinkCount - l);
    return v >= 1 && v <= ValveCount && v <= Valves.UBound() ? v : 0;
}

// The Tanks() record of a reservoir node, by name; 0 when there is none.
int32_t TankRecordOfNode(int32_t node) {
    const std::string key = UCase(Clean(NodeNames(node)));
    // The record at the node's own place after the junctions is tried first: with 50 junctions,
    // node 52 tries record 2. Its name must agree, as the two lists need not run in the same
    // order; otherwise the names are searched.
    const int32_t t = node - JunctionCount;
    auto same = [&](int32_t k) { return UCase(Clean(Tanks(k).NodeName.str())) == key; };
    if (t >= 1 && t <= TankCount && t <= Tanks.UBound() && same(t)) return t;
    // Runs from the end, so of two records with the same name the last one is taken.
    for (int32_t k = std::min(TankCount, Tanks.UBound()); k >= 1; --k)
        if (same(k)) return k;
    return 0;
}

void AppendGeo(DataRecords& d, int32_t i) {
    // A node's comment lives in its first demand record, also for a node whose demand count is 0.
    d.records->Append({Clean(NodeNames(i)), Coordinate(NodeX(i)), Coordinate(NodeY(i)), NodeZ(i),
                       Clean(NodeDemands(1, i).Comment.str())});
    // The element's index, no demand category, and -1 because a node has no link kind.
    d.rows.push_back({i, 0, -1});
}

void AppendDemand(DataRecords& d, int32_t i) {
    // A node has at most five categories, and the clamp keeps a wrong count from reading beyond
    // them. A count of 0 gives no record, so the node is absent from the demand table.
    const int32_t count = std::clamp(NodeDemandCounts(i), 0, 5);
    for (int32_t c = 1; c <= count; ++c) {
        const NodeDemand& n = NodeDemands(c, i);
        d.records->Append({Clean(NodeNames(i)), n.AvgDemand, PatternValue(n.HourPattern),
                           PatternValue(n.DayPattern), PatternValue(n.CorrPattern),
                           PatternValue(n.LeakPattern), PatternValue(n.GrowthPattern)});
        d.rows.push_back({i, c, -1});
    }
}

void AppendLink(DataRecords& d, int32_t l) {
    const int32_t kind = LinkKinds(l);
    // These start without a value and stay so where the link has no such property: a valve keeps
    // length and roughness empty, and a link that is neither pipe nor valve keeps all four empty.
    FieldValue diameter, length, roughness, loss;
    if (IsPipeKind(kind)) {
        diameter = LinkDiameters(l);
        length = LinkLengths(l);
        roughness = LinkRoughness(l);
        loss = LinkLocalLosses(l);
    } else if (IsValveLink(kind)) {
        // What the basic-data file is written from.
        if (const int32_t v = ValveRecordOf(l)) {
            diameter = Valves(v).Diameter;
            loss = Valves(v).LocalLoss;
        } else {
            diameter = LinkDiameters(l);
            loss = LinkLocalLosses(l);
        }
    }
    d.records->Append({Clean(LinkNames(l)), Clean(LinkNode1Names(l)), Clean(LinkNode2Names(l)), diameter,
                       length, roughness, loss, Clean(LinkRecords(l).Comment.str())});
    // The kind is kept with the row because FieldAppliesTo decides by it which cells can be
    // edited.
    d.rows.push_back({l, 0, kind});
}

// A value as the user would type it: a Single field's with the digits a Single holds.
std::string Num(const FieldDef& def, double v) {
    // A Single holds about seven digits. Written with 15, a stored 0.1 would show the digits of
    // its rounding, 0.100000001490116.
    return def.type == kFieldSingle ? RegionalNumberText(double(float(v)), 7) : RegionalNumberText(v, 15);
}

}  // namespace

std::string DataKindEntry(DataKind kind) {
    return Str(kind == kDataPipes ? 284 : 283) + " (" + Str(kind == kDataDemand ? 312 : 311) + ")";
}

void AddDataColumns(clsRsInMem& builder, DataKind kind) {
    auto [defs, count] = Columns(kind);
    for (int32_t i = 0; i < count; ++i)
        builder.AddColumn(defs[i].name, defs[i].type, defs[i].size, true, defs[i].caption);
}

int32_t DataFieldCount(DataKind kind) {
    return Columns(kind).second;
}

namespace {

// Appends the rows of the kind: the named elements in their order when names are given
// (names that name none listed in d.missing), else every node, junction or pipe.
void AppendRows(DataRecords& d, const std::vector<std::string>& names, bool progress) {
    // The two ways of filling differ in what they take in: names can bring in any link, valves and
    // pumps too, while the run without names stops at the last pipe or, for demands, the last
    // junction.
    const DataKind kind = d.kind;
    const bool nodes = kind != kDataPipes;
    auto append = [&](int32_t element) {
        if (kind == kDataGeo)
            AppendGeo(d, element);
        else if (kind == kDataDemand)
            AppendDemand(d, element);
        else
            AppendLink(d, element);
    };
    // Demand sets are left out because their number of records depends on the categories of each
    // node and is not known here.
    if (kind != kDataDemand)
        d.records->Reserve(!names.empty() ? int32_t(names.size()) : kind == kDataGeo ? NodeCount : LinkCount);
    if (!names.empty()) {
        const int32_t total = int32_t(names.size());
        int32_t done = 0;
        for (const std::string& name : names) {
            // The index is checked against the counts before use, so a name that finds nothing
            // ends in the missing list and never as an index into the model arrays.
            const int32_t element = nodes ? FindNodeIndex(name) : FindLinkIndex(name);
            if (element >= 1 && element <= (nodes ? NodeCount : LinkCount))
                append(element);
            else
                d.missing.push_back(name);
            if (progress) SetProgressValue(++done, total);
        }
        return;
    }
    int32_t last = kind == kDataGeo ? NodeCount : JunctionCount;
    if (kind == kDataPipes) {
        // PipeCount is shared model state and is worked out anew here from the other counts. The
        // loop to PipeCount relies on the pipes being the first links.
        PipeCount = LinkCount - PumpCount - HydrantCount - ValveCount;
        last = PipeCount;
    }
    for (int32_t i = 1; i <= last; ++i) {
        append(i);
        if (progress) SetProgressValue(i, last);
    }
}

// What tells a record from the others of its set: the element's name, and the category of
// a consumption row.
std::string RecordKey(const DataRecords& d, int32_t record) {
    // Upper case makes the comparison blind to case, and the line break keeps name and number
    // apart: category 2 of node n1 gives "N1", a line break and "2". The key stays the same while
    // cells are edited, because FieldEditable refuses field 0.
    std::string key = UCase(Clean(TextOf(d.records->Value(record, 0))));
    if (d.kind == kDataDemand) key += '\n' + std::to_string(d.rows[std::size_t(record)].category);
    return key;
}

// The cells of `from` changed and not yet written, carried into `to`: onto the record of the
// same element (its network value becomes the original), or, for an element that has gone,
// as a record of its own at the end, so that its write names it.
void CarryEdits(const DataRecords& from, DataRecords& to) {
    const RecordSet& old = *from.records;
    if (!old.AnyChanged()) return;
    std::unordered_map<std::string, int32_t> records;
    // emplace keeps the first record for a key, so with equal keys the later ones receive no
    // edits.
    for (int32_t r = 0; r < to.records->TotalCount(); ++r) records.emplace(RecordKey(to, r), r);
    for (int32_t r = 0; r < old.TotalCount(); ++r) {
        if (!old.RecordChanged(r)) continue;
        int32_t target = 0;
        if (const auto found = records.find(RecordKey(from, r)); found != records.end()) {
            target = found->second;
        } else {
            // The new record starts with the original values and not the typed ones; the typed
            // ones are set below and so count as changes to be written.
            std::vector<FieldValue> originals;
            for (int32_t f = 0; f < old.FieldCount(); ++f) originals.push_back(old.Original(r, f));
            to.records->Append(originals);
            to.rows.push_back(from.rows[std::size_t(r)]);
            target = to.records->TotalCount() - 1;
        }
        const std::string key = RecordKey(from, r);
        // Suppose a cell was loaded as 100 and 120 was typed, while the network now holds 110. The
        // fresh value 110 differs from the old original 100, so the cell is marked. The mark
        // itself must be carried too: at the next renewal the original is already 110, and the
        // comparison alone would find nothing. It has to come before SetValue, which replaces the
        // value compared.
        for (int32_t f = 0; f < old.FieldCount(); ++f) {
            if (!old.Changed(r, f)) continue;
            // The network's value moved on since the cell was typed: the write is to ask.
            if (from.overtaken.count({key, f}) || to.records->Value(target, f) != old.Original(r, f))
                to.overtaken.insert({key, f});
            to.records->SetValue(target, f, old.Value(r, f));
        }
    }
}

}  // namespace

// Loads the selected elements, or the whole network when nothing is selected, with the pointer and
// progress bar showing the work. The names are stored in the result so that a renewal asks for the
// same elements even if the map selection has changed since.
DataRecords LoadNetworkRecordset(DataKind kind, clsRsInMem& builder) {
    DataRecords d;
    d.kind = kind;
    // A builder that already has its columns is used as it is; adding them again would double the
    // fields and break the field numbers.
    if (builder.Count() == 0) AddDataColumns(builder, kind);
    d.records = builder.Create();
    Ui().SetMousePointer(vbHourglass);
    SetProgressVisible(true, Str(kind == kDataGeo ? 2451 : kind == kDataDemand ? 2453 : 2452));
    const KeyedCollection<std::string>& selection = kind != kDataPipes ? SelectedNodes : SelectedLinks;
    selection.ForEach([&](const std::string& item) { d.names.push_back(Clean(item)); });
    AppendRows(d, d.names, true);
    Ui().SetMousePointer(vbDefault);
    SetProgressVisible(false, "");
    return d;
}

// Builds a second set beside the old one, for the same names, and swaps it in at the end. The
// builder must be empty or hold the columns of the same kind. No progress is shown, as this runs
// while the table is already in use.
void RenewNetworkRecordset(DataRecords& d, clsRsInMem& builder) {
    if (!d.records) return;
    DataRecords fresh;
    fresh.kind = d.kind;
    fresh.names = d.names;
    if (builder.Count() == 0) AddDataColumns(builder, d.kind);
    fresh.records = builder.Create();
    AppendRows(fresh, fresh.names, false);
    fresh.missing.clear();  // told when the set was first loaded
    // Goes before the filter, so that the filter is set on records that already hold the typed
    // values.
    CarryEdits(d, fresh);
    try {
        fresh.records->SetFilter(d.records->Filter());
    } catch (const RecordSetError&) {
        // The criteria were read before, on the same fields: every row stays in view.
    }
    // Comes last because the edits and the filter are still read from the old set above. Should
    // one of those steps throw, d keeps its former content.
    d = std::move(fresh);
}

// ---------------------------------------------------------------------------------------
// Filter and adjustment rows

int32_t ChangeFieldOf(DataKind kind, int32_t position) {
    // Turns the place in the list of changeable fields into a field number, skipping the fields
    // that identify the element: place 0 is field 3, the diameter, for pipes and field 1 for the
    // other kinds.
    return position + (kind == kDataPipes ? 3 : 1);
}

bool ChangeableField(DataKind kind, int32_t field) {
    return field >= (kind == kDataPipes ? 3 : 1) && field < DataFieldCount(kind);
}

bool IsTextField(DataKind kind, int32_t field) {
    return Column(kind, field).type == kFieldText;
}

namespace {

// A comment typed for the field: "" when the basic-data file gives it back as typed, else
// why not (its reader takes a comment from its first character that is no blank).
std::string CommentCellRefusal(DataKind kind, int32_t field, const std::string& text) {
    // The other text fields are names, which are not subject to the comment rule and get an empty
    // answer here.
    const bool comment =
        (kind == kDataGeo && field == kGeoComment) || (kind == kDataPipes && field == kPipeComment);
    return comment ? CommentRefusal(Str(Column(kind, field).caption), text) : std::string();
}

}  // namespace

// Limits the keys to what the column can hold: no sign for pipe properties, digits alone for
// pattern numbers, and a sign for coordinates, levels and demands, which may be negative.
KeyRule FilterKeyRule(DataKind kind, int32_t field) {
    if (IsTextField(kind, field)) return KeyRule::kAnything;
    if (kind == kDataPipes) return KeyRule::kDecimal;
    if (kind == kDataDemand && field >= kDemHour) return KeyRule::kDigits;
    return KeyRule::kSignedDecimal;
}

KeyRule ChangeKeyRule(DataKind kind, int32_t field) {
    return FilterKeyRule(kind, field);
}

namespace {

std::string NotANumber(const std::string& text) {
    return TypedNumberRefusal(text);
}

// The value typed between single quotes, without them (an inner '' is one quote).
std::string Unquoted(const std::string& value) {
    // The loop leaves out the first and last quote and steps over the second of each doubled one:
    // 'a''b' gives a'b. Text that is not enclosed at both ends comes back trimmed and otherwise as
    // typed.
    const std::string t = Clean(value);
    if (t.size() < 2 || t.front() != '\'' || t.back() != '\'') return t;
    std::string inner;
    for (std::size_t i = 1; i + 1 < t.size(); ++i) {
        inner += t[i];
        if (t[i] == '\'' && i + 2 < t.size() && t[i + 1] == '\'') ++i;
    }
    return inner;
}

// The reverse of Unquoted: a'b becomes 'a''b'. Without the doubling, the inner quote would end the
// text in the criteria too early.
std::string Quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out + "'";
}

// Whether the criteria hold OR outside quotes and brackets.
bool HoldsTopLevelOr(const std::string& criteria) {
    // A doubled quote inside a text switches the state twice and so leaves it as it was. The depth
    // is counted outside quotes only, which keeps a bracket in a name from upsetting it.
    int depth = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < criteria.size(); ++i) {
        const char c = criteria[i];
        if (c == '\'') quoted = !quoted;
        if (quoted) continue;
        if (c == '(') ++depth;
        if (c == ')') --depth;
        if (depth == 0 && i + 2 <= criteria.size() && (c == 'O' || c == 'o') &&
            (criteria[i + 1] == 'R' || criteria[i + 1] == 'r')) {
            // OR must stand as a word of its own, next to a blank, a bracket or the end of the
            // text. The "or" in a word such as Floor fails the first test.
            const bool before = i == 0 || criteria[i - 1] == ' ' || criteria[i - 1] == ')';
            const bool after = i + 2 == criteria.size() || criteria[i + 2] == ' ' || criteria[i + 2] == '(';
            if (before && after) return true;
        }
    }
    return false;
}

}  // namespace

// Makes one comparison in the criteria language from a field, an operator and typed text. If a
// number cannot be read, reason is filled and clause stays empty, so the caller has to look at
// reason first.
FilterClause BuildFilterClause(DataKind kind, int32_t field, const std::string& op,
                               const std::string& value) {
    FilterClause result;
    const ColumnDef& column = Column(kind, field);
    std::string written;
    if (column.type == kFieldText) {
        // Taking quotes off and putting them on again lets P1 and 'P1' give the same clause, with
        // inner quotes doubled once.
        written = Quoted(Unquoted(value));
    } else {
        double number = 0;
        if (!ReadTypedNumber(value, number)) {
            result.reason = NotANumber(Clean(value));
            return result;
        }
        written = ShortNumberText(number);
        // A leading zero for the reader: " 0.5", not " .5".
        const std::size_t point = written.find('.');
        // ".5" and "-.5" become "0.5" and "-0.5", while "1.5" has a digit before the point and is
        // left alone.
        if (point != std::string::npos &&
            (point == 0 || written[point - 1] == '-' || written[point - 1] == ' '))
            written.insert(point, "0");
    }
    // Both * and % serve as wildcards. With "=" the value P* gives LIKE 'P%', since an equals sign
    // would look for the character itself; other operators are kept as chosen.
    std::replace(written.begin(), written.end(), '*', '%');
    if (written.find('%') != std::string::npos && op == "=")
        result.clause = CriteriaName(column) + " LIKE " + written;
    else
        result.clause = CriteriaName(column) + " " + op + " " + written;
    return result;
}

std::string JoinFilterClause(const std::string& applied, const std::string& clause) {
    if (Clean(applied).empty()) return clause;
    if (clause.empty()) return applied;
    // AND binds tighter than OR. Adding c = 3 to a = 1 OR b = 2 without brackets would tie it to b
    // = 2 alone, so the applied part becomes (a = 1 OR b = 2) AND c = 3. The added clause gets no
    // brackets and must therefore be a single comparison.
    return (HoldsTopLevelOr(applied) ? "(" + applied + ")" : applied) + " AND " + clause;
}

// ---------------------------------------------------------------------------------------
// Values

FieldLimits DataFieldLimits(DataKind kind, int32_t field) {
    // Text columns are limited by length and number columns by the range of their value field. The
    // range is named and not copied, so that typed cells, adjustments and the message about limits
    // all use the same bounds.
    FieldLimits l;
    const ColumnDef& column = Column(kind, field);
    if (column.type == kFieldText) {
        l.maxLength = column.size;
        return l;
    }
    l.number = true;
    switch (kind) {
        case kDataGeo:
            l.values = field == kGeoZ ? ValueField::kGroundLevel : ValueField::kCoordinate;
            break;
        case kDataDemand:
            l.values = field == kDemDemand ? ValueField::kDemand : ValueField::kPatternNumber;
            break;
        case kDataPipes:
            // A valve's diameter and loss take what a pipe's do.
            l.values = field == kPipeDiameter    ? ValueField::kPipeDiameter
                       : field == kPipeLength    ? ValueField::kPipeLength
                       : field == kPipeRoughness ? ValueField::kPipeRoughness
                                                 : ValueField::kLocalLoss;
            break;
    }
    // Taken from the range itself, so that the whole-number test in an adjustment agrees with it.
    l.whole = RangeOf(l.values).whole;
    return l;
}

std::string LimitsText(const FieldLimits& l) {
    return RangeText(l.values);
}

bool FieldAppliesTo(DataKind kind, const DataRow& row, int32_t field) {
    // Names, end nodes and comments belong to every link. Of the four numbers a pipe has all, a
    // valve has diameter and local loss, and other links have none.
    if (kind != kDataPipes || field <= kPipeNode2 || field == kPipeComment) return true;
    if (IsPipeKind(row.linkKind)) return true;
    if (IsValveLink(row.linkKind)) return field == kPipeDiameter || field == kPipeLoss;
    return false;
}

bool FieldEditable(DataKind kind, const DataRow& row, int32_t field) {
    // The name is how StoreRecord finds the element again, so it cannot be edited here; the end
    // nodes are shown for information.
    if (field == 0 || (kind == kDataPipes && (field == kPipeNode1 || field == kPipeNode2))) return false;
    return FieldAppliesTo(kind, row, field);
}

// Gives nothing when the text is accepted and otherwise the reason to show. The value is set only
// after every check has passed, so a refused text leaves the caller's value as it was.
std::optional<std::string> CheckCellText(DataKind kind, int32_t field, const std::string& text,
                                         FieldValue& value) {
    const FieldLimits l = DataFieldLimits(kind, field);
    if (!l.number) {
        if (std::string why = CommentCellRefusal(kind, field, text); !why.empty()) return why;
        const std::string t = CleanString(text, false);
        // The length counts after trimming: a comment of 81 characters is refused for the 80 of
        // its column, but blanks around it do not count.
        if (l.maxLength > 0 && int32_t(t.size()) > l.maxLength)
            return DataText(2911, {std::to_string(l.maxLength), std::to_string(t.size())});
        value = t;
        return std::nullopt;
    }
    double v = 0;
    // An empty number cell is refused with the permitted range alone; unreadable text gets the
    // reason and the range.
    if (!ReadTypedNumber(text, v)) {
        const std::string t = Clean(text);
        return t.empty() ? LimitsText(l) : NotANumber(t) + "\r\n" + LimitsText(l);
    }
    // Checked as the field keeps it: 1E-46 is a Single's 0, which no pipe may be.
    if (std::string why = RangeRefusal(l.values, v, text); !why.empty()) return why;
    // The conversion to the field's type can still refuse the value; its error becomes a reason
    // like the others and does not leave this method as an exception.
    try {
        value = ConvertToField(FieldDef{Column(kind, field).name, Column(kind, field).type, 20, true},
                               StoredValue(l.values, v));
    } catch (const RecordSetError& e) {
        return std::string(e.what());
    }
    return std::nullopt;
}

// Gives the number of decimals to show, or -1 for a field shown without formatting, such as names,
// comments and pattern numbers.
int32_t DataFieldDecimals(DataKind kind, int32_t field) {
    auto decimals = [](const VArray<int16_t>& a, int32_t i) -> int32_t {
        // Limits the setting to 0 to 6 decimals and takes 2 when the table has no entry for the
        // parameter.
        return a.InRange(i) ? std::clamp<int32_t>(a(i), 0, 6) : 2;
    };
    switch (kind) {
        case kDataGeo:
            return field >= kGeoX && field <= kGeoZ ? decimals(NodeParamDecimals, 3) : -1;
        case kDataDemand:
            return field == kDemDemand ? decimals(NodeParamDecimals, 0) : -1;
        case kDataPipes:
            // The link parameters start at the diameter, so subtracting its field number makes it
            // entry 0 and the fields after it follow in order.
            return field >= kPipeDiameter && field <= kPipeLoss
                       ? decimals(LinkParamDecimals, field - kPipeDiameter)
                       : -1;
    }
    return -1;
}

std::string DataCellText(DataKind kind, int32_t field, const FieldValue& value) {
    // An empty cell must stay empty; formatting it as a number could show a 0 that the model does
    // not hold.
    if (IsNull(value)) return {};
    const int32_t decimals = DataFieldDecimals(kind, field);
    if (decimals < 0 || std::holds_alternative<std::string>(value)) return TextOf(value);
    return FormatDecimals(TextOf(value), int16_t(decimals));
}

// ---------------------------------------------------------------------------------------
// Adjustment

AdjustmentResult ApplyGlobalAdjustment(DataRecords& data, int32_t field, const std::string& op,
                                       const std::string& value) {
    AdjustmentResult result;
    RecordSet& rs = *data.records;
    const FieldLimits limits = DataFieldLimits(data.kind, field);
    const std::string fieldName = Str(Column(data.kind, field).caption);
    if (!limits.number) {
        // Text can be replaced but not calculated with. An empty value is accepted for text, where
        // it clears the field, and refused for numbers.
        if (op != "=") {
            result.message = Str(2908);
            return result;
        }
    } else if (Clean(value).empty()) {
        result.message = Str(2906);
        return result;
    }
    double number = 0;
    if (limits.number && !ReadTypedNumber(value, number)) {
        result.message = NotANumber(Clean(value));
        return result;
    }
    // Tested once here, because the divisor is the same for all records.
    if (op == "/" && number == 0) {
        result.message = Str(2907);
        return result;
    }
    // An unknown operator changes nothing and gives neither done nor a message.
    if (op != "=" && op != "+" && op != "-" && op != "*" && op != "/") return result;
    if (!limits.number) {
        if (std::string why = CommentCellRefusal(data.kind, field, value); !why.empty()) {
            result.message = why;
            return result;
        }
    }
    const std::string text = CleanString(value, false);
    if (!limits.number && limits.maxLength > 0 && int32_t(text.size()) > limits.maxLength) {
        result.message = DataText(2911, {std::to_string(limits.maxLength), std::to_string(text.size())});
        return result;
    }
    // Every new value first: nothing is written when one of them is refused.
    std::vector<std::pair<int32_t, FieldValue>> writes;
    writes.reserve(std::size_t(rs.RecordCount()));
    const FieldDef& def = rs.Field(field);
    for (int32_t row = 0; row < rs.RecordCount(); ++row) {
        // A row number counts within the filtered view, while the rows list and SetValue count
        // over all records, so it has to be translated first.
        const int32_t record = rs.ViewRecord(row);
        if (!FieldAppliesTo(data.kind, data.rows[std::size_t(record)], field)) {
            ++result.skipped;
            continue;
        }
        if (!limits.number) {
            writes.emplace_back(record, text);
            continue;
        }
        const FieldValue& present = rs.Value(record, field);
        const std::string name = TextOf(rs.Value(record, 0));
        // An empty cell has no number to calculate with, so the whole adjustment is refused and
        // the element named. With "=" the present value plays no part and an empty cell can be
        // filled.
        if (op != "=" && IsNull(present)) {
            result.message = DataText(2913, {name, fieldName});
            return result;
        }
        const double p = NumberOf(present);
        double v = number;
        if (op == "+") v = p + number;
        if (op == "-") v = p - number;
        if (op == "*") v = p * number;
        if (op == "/") v = p / number;
        // Rounded to what the field will hold before the checks, so that the value judged is the
        // value stored. The size test comes first because converting a double beyond the range of
        // a float is undefined; such a value goes on unrounded to the range check.
        if (def.type == kFieldSingle && std::isfinite(v) && std::fabs(v) <= double(FLT_MAX))
            v = double(float(v));
        // Refused and not rounded: pattern 5 times 1.5 gives 7.5, and a rounded number would point
        // to a different pattern.
        if (limits.whole && std::isfinite(v) && v != std::floor(v)) {
            result.message = DataText(2910, {name, fieldName, Num(def, v)});
            return result;
        }
        if (!WithinRange(limits.values, v)) {
            result.message = DataText(2909, {name, fieldName, Num(def, v)}) + " " + LimitsText(limits);
            return result;
        }
        // The value is whole and in range by now, so the conversion drops no fraction.
        if (def.type == kFieldInteger)
            writes.emplace_back(record, int32_t(v));
        else
            writes.emplace_back(record, v);
    }
    for (const auto& [record, v] : writes) rs.SetValue(record, field, v);
    result.done = true;
    result.changed = int32_t(writes.size());
    if (result.skipped > 0) result.message = DataText(2912, {std::to_string(result.skipped), fieldName});
    // The view is renewed after all writes, since the new values can change which records meet the
    // filter.
    rs.Requery();
    return result;
}

// ---------------------------------------------------------------------------------------
// Write-back

namespace {

float SingleOf(const FieldValue& v) {
    return float(NumberOf(v));
}

std::string PatternText(const FieldValue& v) {
    // A 0 is stored as "0" and not as a blank; PatternValue reads both as 0.
    return std::to_string(int32_t(NumberOf(v)));
}

// Keeps half the straight distance between the end nodes of each link: from (0, 0) to (3, 4) that
// is 2.5. The array grows first if it does not reach the last link.
void RenewLinkMapLengths() {
    if (LinkMapLengths.LBound() != 1 || LinkMapLengths.UBound() < LinkCount)
        LinkMapLengths.ReDimPreserve(1, LinkCount);
    for (int32_t l = 1; l <= LinkCount; ++l) {
        const int32_t a = LinkNode1(l), b = LinkNode2(l);
        // A link without two valid end nodes, or below with an end that has no coordinates, keeps
        // the length it had.
        if (a < 1 || b < 1 || a > NodeCount || b > NodeCount) continue;
        const double xa = NodeX(a), ya = NodeY(a), xb = NodeX(b), yb = NodeY(b);
        if (xa == kNoCoordinate || ya == kNoCoordinate || xb == kNoCoordinate || yb == kNoCoordinate)
            continue;
        LinkMapLengths(l) = float(0.5 * std::sqrt((xb - xa) * (xb - xa) + (yb - ya) * (yb - ya)));
    }
}

// Writes the changed fields of one record; false when its element (or category) is gone or
// no longer carries a changed field.
bool StoreRecord(const DataRecords& d, int32_t record, StoreResult& result) {
    // The element is looked up by name and not by the index noted at loading, because the network
    // may have been changed or renumbered since.
    const RecordSet& rs = *d.records;
    const std::string name = Clean(TextOf(rs.Value(record, 0)));
    auto changed = [&](int32_t field) { return rs.Changed(record, field); };
    if (d.kind == kDataGeo) {
        const int32_t i = FindNodeIndex(name);
        if (i < 1 || i > NodeCount) return false;
        for (int32_t f : {kGeoX, kGeoY, kGeoZ}) {
            // A changed cell that is now empty is not written, as the model's numbers have no
            // empty state; the old number stays.
            if (!changed(f) || IsNull(rs.Value(record, f))) continue;
            const double v = NumberOf(rs.Value(record, f));
            (f == kGeoX ? NodeX(i) : f == kGeoY ? NodeY(i) : NodeZ(i)) = v;
            // Only x and y move something on the map, so a new ground level does not call for new
            // lengths and extents.
            if (f != kGeoZ) result.coordinates = true;
        }
        if (changed(kGeoComment)) {
            const std::string comment = TextOf(rs.Value(record, kGeoComment));
            NodeDemands(1, i).Comment = comment;
            // A reservoir's comment is written to the file from its tank record.
            if (i > JunctionCount)
                if (const int32_t t = TankRecordOfNode(i)) Tanks(t).Comment = comment;
        }
        return true;
    }
    if (d.kind == kDataDemand) {
        const int32_t i = FindNodeIndex(name);
        const int32_t c = d.rows[std::size_t(record)].category;
        // The category must still exist: if category 3 was edited and the node now has two, the
        // record is reported as not written.
        if (i < 1 || i > NodeCount || c < 1 || c > NodeDemandCounts(i)) return false;
        NodeDemand& n = NodeDemands(c, i);
        if (changed(kDemDemand) && !IsNull(rs.Value(record, kDemDemand)))
            n.AvgDemand = SingleOf(rs.Value(record, kDemDemand));
        // Pairs each pattern field with its member, so that one loop applies the same test and
        // conversion to all five.
        const std::pair<int32_t, Fixed3 NodeDemand::*> patterns[] = {
            {kDemHour, &NodeDemand::HourPattern},
            {kDemDay, &NodeDemand::DayPattern},
            {kDemCorr, &NodeDemand::CorrPattern},
            {kDemLeak, &NodeDemand::LeakPattern},
            {kDemGrowth, &NodeDemand::GrowthPattern}};
        for (const auto& [f, member] : patterns)
            if (changed(f) && !IsNull(rs.Value(record, f))) n.*member = PatternText(rs.Value(record, f));
        return true;
    }
    const int32_t l = FindLinkIndex(name);
    if (l < 1 || l > LinkCount) return false;
    // The kind is read afresh from the model, because a link of this name may have become another
    // kind since loading.
    DataRow present;
    present.linkKind = LinkKinds(l);
    // All changed fields are tested before the first write, so a link that no longer carries one
    // of them is left wholly untouched and not half written.
    for (int32_t f = kPipeDiameter; f <= kPipeLoss; ++f)
        if (changed(f) && !FieldAppliesTo(kDataPipes, present, f)) return false;
    LinkRecord& rec = LinkRecords(l);
    const int32_t v = IsValveLink(present.linkKind) ? ValveRecordOf(l) : 0;
    // Gives true, with the value filled in, only for a field that was changed and is not empty, so
    // each block below runs just for real edits.
    auto number = [&](int32_t f, float& value) {
        if (!changed(f) || IsNull(rs.Value(record, f))) return false;
        value = SingleOf(rs.Value(record, f));
        return true;
    };
    float value = 0;
    if (number(kPipeDiameter, value)) {
        // The model keeps the same number in the parameter array, the link record and, for a
        // valve, the valve record. All must be set together, or the screen and the file would
        // disagree.
        LinkDiameters(l) = rec.Diameter = value;
        if (v) Valves(v).Diameter = value;
        result.links = true;
    }
    if (number(kPipeLength, value)) {
        LinkLengths(l) = rec.Length = value;
        result.links = true;
    }
    if (number(kPipeRoughness, value)) {
        LinkRoughness(l) = rec.Roughness = value;
        result.links = true;
    }
    if (number(kPipeLoss, value)) {
        LinkLocalLosses(l) = rec.LocalLoss = value;
        if (v) Valves(v).LocalLoss = value;
        result.links = true;
    }
    if (changed(kPipeComment)) {
        const std::string comment = TextOf(rs.Value(record, kPipeComment));
        rec.Comment = comment;
        if (v) Valves(v).Comment = comment;
    }
    return true;
}

}  // namespace

// Writes all changed records of the given sets into the model and reports how many were written
// and which could not be. Null entries and sets without records are passed over. The derived map
// data are renewed afterwards, once for all records.
StoreResult StoreNetworkRecordset(const std::vector<DataRecords*>& sets) {
    StoreResult result;
    // Every pipe of a city network changed takes a while.
    int64_t total = 0, done = 0;
    // Unchanged records count as well, since the loop below reports progress for every record it
    // looks at.
    for (const DataRecords* d : sets)
        if (d && d->records) total += d->records->TotalCount();
    WorkProgress progress(Str(2465));
    for (DataRecords* d : sets) {
        if (!d || !d->records) continue;
        RecordSet& rs = *d->records;
        for (int32_t r = 0; r < rs.TotalCount(); ++r) {
            progress.At(++done, total);
            if (!rs.RecordChanged(r)) continue;
            if (StoreRecord(*d, r, result)) {
                ++result.written;
            } else {
                std::string name = Clean(TextOf(rs.Value(r, 0)));
                // A node can have several demand records, so the category is added to tell them
                // apart: "N1 (2)".
                if (d->kind == kDataDemand)
                    name += " (" + std::to_string(d->rows[std::size_t(r)].category) + ")";
                result.notWritten.push_back(name);
            }
            // Told once: a record that could not be written is not offered again.
            rs.AcceptChanges(r);
        }
    }
    // Done after the loop because the length of a link depends on both end nodes, and both may
    // have moved in this run.
    if (result.coordinates) {
        RenewLinkMapLengths();
        UpdateNodeExtents();
    }
    if (result.links) FillLinkParamValues();
    // The flag is only ever raised here, so changes made elsewhere and not yet saved are not
    // forgotten when nothing was written.
    if (result.written > 0) ProjectModified = true;
    // No cell has an unwritten change any more, so the marks have lost their meaning.
    for (DataRecords* d : sets)
        if (d) d->overtaken.clear();
    return result;
}

namespace {

// Each overtaken cell still holding a typed value: its set, record and field.
template <class Set, class Visit>
void ForEachOvertaken(const std::vector<Set*>& sets, Visit visit) {
    for (Set* d : sets) {
        if (!d || !d->records || d->overtaken.empty()) continue;
        const RecordSet& rs = *d->records;
        for (int32_t r = 0; r < rs.TotalCount(); ++r) {
            if (!rs.RecordChanged(r)) continue;
            const std::string key = RecordKey(*d, r);
            for (int32_t f = 0; f < rs.FieldCount(); ++f)
                if (rs.Changed(r, f) && d->overtaken.count({key, f})) visit(*d, r, f);
        }
    }
}

}  // namespace

// Each line gives the element, the field's heading, the typed value and the value the network now
// holds, which the last renewal made the original.
std::vector<std::string> OvertakenCells(const std::vector<const DataRecords*>& sets) {
    std::vector<std::string> lines;
    ForEachOvertaken(sets, [&lines](const DataRecords& d, int32_t r, int32_t f) {
        const RecordSet& rs = *d.records;
        std::string name = Clean(TextOf(rs.Value(r, 0)));
        if (d.kind == kDataDemand) name += " (" + std::to_string(d.rows[std::size_t(r)].category) + ")";
        lines.push_back(
            StrFilled(2329, {name, FieldCaption(rs.Field(f)), DataCellText(d.kind, f, rs.Value(r, f)),
                             DataCellText(d.kind, f, rs.Original(r, f))}));
    });
    return lines;
}

// Sets the marked cells back to the network's value and keeps the other edits, so that a following
// write stores only cells nobody else has changed.
void DropOvertakenCells(const std::vector<DataRecords*>& sets) {
    ForEachOvertaken(sets, [](DataRecords& d, int32_t r, int32_t f) {
        d.records->SetValue(r, f, d.records->Original(r, f));
    });
    for (DataRecords* d : sets)
        if (d) d->overtaken.clear();
}

// Looks at all records of a set, including those the filter hides.
bool HasUnwrittenChanges(const std::vector<const DataRecords*>& sets) {
    for (const DataRecords* d : sets)
        if (d && d->records && d->records->AnyChanged()) return true;
    return false;
}

// Lists the elements of the current view once each, in view order and in the spelling met first.
// Demand sets repeat a node for every category, and names differing only in case count as the
// same.
std::vector<std::string> ViewNames(const RecordSet& records) {
    std::vector<std::string> names;
    std::unordered_set<std::string> seen;
    for (int32_t row = 0; row < records.RecordCount(); ++row) {
        std::string name = Clean(TextOf(records.Value(records.ViewRecord(row), 0)));
        if (seen.insert(UCase(name)).second) names.push_back(std::move(name));
    }
    return names;
}

}  // namespace pelmo
