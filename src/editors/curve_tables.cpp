/*
 * Holds the working copies in which pump, hydrant and tank curves are edited, and turns each curve
 * into rows of cell texts and back. LoadCurves has to run first: it fills the copies and notes the
 * number each curve came with. The edit functions then change the copies in place, adding and
 * removing in step with those noted numbers. SaveCurves uses both to renumber the kept comments
 * before it overwrites the libraries. The refusal functions only report, so a caller has to ask
 * them before it stores or saves.
 */
#include "editors/curve_tables.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "editors/grid_refusals.h"
#include "files/phf_file.h"
#include "files/project.h"
#include "files/section_text.h"
#include "model/conversions.h"
#include "model/curve_shape.h"
#include "model/model_state.h"
#include "model/value_limits.h"
#include "platform/text1252.h"
#include "resources/string_table.h"

namespace pelmo {

int32_t CurveToShow = 0;

namespace {

// Every kind but hydrants gets the pump copy, kTankCurves included, so callers must branch off
// tank tables before they come here.
VArray<PumpCurve>& PumpCopy(int32_t kind) {
    return kind == kHydrantCurves ? EditHydrantCurves : EditPumpCurves;
}

// Copies elements 1 and up; element 0 is not carried over. An upper bound below 0 is taken as 0,
// so the target is still dimensioned when there are no curves.
template <class T>
void CopyWhole(const VArray<T>& from, VArray<T>& to) {
    to.ReDim(0, std::max(0, from.UBound()));
    for (int32_t i = 1; i <= from.UBound(); ++i) to(i) = from(i);
}

// A value as the grid holds it: read back, the same Single.
std::string Number(float v) {
    return RegionalSingleText(v);
}

// A row with no cells at all counts as empty too.
bool Empty(const std::vector<std::string>& row) {
    return std::all_of(row.begin(), row.end(), [](const std::string& t) { return TrimBlanks(t).empty(); });
}

// Drops empty rows from the end only. Filled, empty, filled, empty gives 3, so a gap inside the
// table remains a row that later tests can refuse.
int32_t DataRows(const GridRows& rows) {
    int32_t n = int32_t(rows.size());
    while (n > 0 && Empty(rows[std::size_t(n - 1)])) --n;
    return n;
}

// r and c count from 1. A row shorter than c reads as an empty cell, but r must lie within the
// rows, as it is not tested.
std::string CellOf(const GridRows& rows, int32_t r, int32_t c) {
    const auto& row = rows[std::size_t(r - 1)];
    return c <= int32_t(row.size()) ? row[std::size_t(c - 1)] : std::string();
}

// A points cell's number, read as typed or pasted; 0 for an empty cell (and for text the
// grid's number cells never hold).
float CellValue(const GridRows& rows, int32_t r, int32_t c) {
    float v = 0;
    return ReadTypedSingle(CellOf(rows, r, c), v) ? v : 0.0f;
}

// A curve's row count as its record keeps it (two characters).
int32_t RowCountOf(const PumpCurve& p) {
    int32_t n = 0;
    // ReadTypedWhole leaves n alone when it fails, so a blank or unreadable count comes out as 0
    // rows.
    ReadTypedWhole(p.RowCount.Trimmed(), n);
    return n;
}

// By kind, the number each edited curve had when the editor loaded it (0: one added since), so
// that the comments kept after a curve's lines follow it when it is renumbered or removed.
std::array<std::vector<int32_t>, 3>& CurveOrigins() {
    // Entry i - 1 of a kind's list belongs to working curve i. Whatever adds or removes a curve
    // has to change this list as well, or comments would follow the wrong curve.
    static std::array<std::vector<int32_t>, 3> origins;
    return origins;
}

// Reads the numbers from the working copies, so these must be filled before the call.
void NoteCurveOrigins() {
    for (int32_t kind : {kPumpCurves, kHydrantCurves, kTankCurves}) {
        std::vector<int32_t>& origins = CurveOrigins()[std::size_t(kind)];
        origins.clear();
        for (int32_t i = 1; i <= EditCurveCount(kind); ++i) origins.push_back(EditCurveNumber(kind, i));
    }
}

// The section of the pump and hydrant library that holds the kind's curves.
const char* CurveHead(int32_t kind) {
    return kind == kPumpCurves ? "[PUMP CURVE]" : kind == kHydrantCurves ? "[HYDRANT CURVE]" : "[TDATA]";
}

}  // namespace

// Replaces whatever the working copies held, so edits that were not saved are lost.
void LoadCurves() {
    CopyWhole(PumpCurves, EditPumpCurves);
    CopyWhole(HydrantCurves, EditHydrantCurves);
    CopyWhole(TankCurves, EditTankCurves);
    NoteCurveOrigins();
}

void SaveCurves() {
    // What each curve loaded became: its number now, 0 when it was removed.
    for (int32_t kind : {kPumpCurves, kHydrantCurves, kTankCurves}) {
        const std::vector<int32_t>& origins = CurveOrigins()[std::size_t(kind)];
        std::vector<std::pair<int32_t, int32_t>> became;
        for (const int32_t was : origins) became.emplace_back(was, 0);
        // Working curve i is paired with the number it was loaded under: loaded as 3 and numbered
        // 5 now gives the pair (3, 5). An origin of 0 is a curve added since, which has no earlier
        // number to map from.
        for (int32_t i = 1; i <= EditCurveCount(kind) && std::size_t(i) <= origins.size(); ++i)
            if (const int32_t was = origins[std::size_t(i - 1)]; was != 0)
                for (auto& [from, to] : became)
                    if (from == was) to = EditCurveNumber(kind, i);
        NumbersStoredInKeptComments(CurveHead(kind), became);
    }
    CopyWhole(EditPumpCurves, PumpCurves);
    CopyWhole(EditHydrantCurves, HydrantCurves);
    CopyWhole(EditTankCurves, TankCurves);
    // The upper bound is the number of curves, since they are numbered from element 1.
    PumpCurveCount = EditPumpCurves.UBound();
    HydrantCurveCount = EditHydrantCurves.UBound();
    // The numbers just stored become the starting point of the next save. If curve 3 was saved as
    // 5 and is then changed to 6, the second save has to report (5, 6), not (3, 6).
    NoteCurveOrigins();
}

int32_t EditCurveCount(int32_t kind) {
    return std::max(0, kind == kTankCurves ? EditTankCurves.UBound() : PumpCopy(kind).UBound());
}

// The new curve starts with number 0, a blank comment and one row of zeros until the head and the
// rows are set.
int32_t AddEditCurve(int32_t kind, bool formula) {
    const int32_t index = EditCurveCount(kind) + 1;
    if (kind == kTankCurves) {
        EditTankCurves.ReDimPreserve(0, index);
        EditTankCurves(index) = TankCurve{};
        EditTankCurves(index).RowCount = 1;
    } else {
        VArray<PumpCurve>& copy = PumpCopy(kind);
        copy.ReDimPreserve(0, index);
        copy(index) = PumpCurve{};
        copy(index).CurveType = formula ? "QH" : "P ";
        copy(index).RowCount = "1";
    }
    std::vector<int32_t>& origins = CurveOrigins()[std::size_t(kind)];
    // Brings the list to exactly index - 1 entries before the new one is added, so that it lines
    // up with the copy even if it was shorter or longer before.
    origins.resize(std::size_t(index - 1), 0);
    origins.push_back(0);
    return index;
}

// Moves the later curves down one place and cuts off the last; an index out of range changes
// nothing. Indexes a caller holds for later curves are one too high afterwards.
void RemoveEditCurve(int32_t kind, int32_t index) {
    auto remove = [index](auto& copy) {
        if (index < 1 || index > copy.UBound()) return;
        for (int32_t i = index; i < copy.UBound(); ++i) copy(i) = copy(i + 1);
        copy.ReDimPreserve(copy.UBound() - 1);
    };
    // The origin must go before the copy shrinks, because this test uses the current count. With
    // three curves and index 3, the count would already be 2 afterwards and the origin would stay
    // behind.
    if (index >= 1 && index <= EditCurveCount(kind)) {
        std::vector<int32_t>& origins = CurveOrigins()[std::size_t(kind)];
        if (std::size_t(index) <= origins.size()) origins.erase(origins.begin() + (index - 1));
    }
    if (kind == kTankCurves)
        remove(EditTankCurves);
    else
        remove(PumpCopy(kind));
}

// index must be 1 .. EditCurveCount(kind); it is not tested here, nor in the two comment and head
// functions below.
int32_t EditCurveNumber(int32_t kind, int32_t index) {
    return kind == kTankCurves ? EditTankCurves(index).TankCurveNumber : PumpCopy(kind)(index).CurveNumber;
}

std::string EditCurveComment(int32_t kind, int32_t index) {
    // Taken by reference: reading the comment also writes its cleaned form back into the working
    // copy, and SaveCurves then stores that form.
    Fixed80& comment = kind == kTankCurves ? EditTankCurves(index).Comment : PumpCopy(kind)(index).Comment;
    comment = CleanString(comment.str(), false);
    return comment.Trimmed();
}

// Does not look for a number already in use; DuplicateCurveRow is the test for that. The noted
// origin stays as it was, which lets SaveCurves pair the old number with the new one.
void SetEditCurveHead(int32_t kind, int32_t index, int32_t number, const std::string& comment) {
    if (kind == kTankCurves) {
        EditTankCurves(index).TankCurveNumber = number;
        EditTankCurves(index).Comment = CleanString(comment, false);
    } else {
        PumpCopy(kind)(index).CurveNumber = number;
        PumpCopy(kind)(index).Comment = CleanString(comment, false);
    }
}

bool EditCurveIsFormula(int32_t kind, int32_t index) {
    return kind != kTankCurves && PumpCopy(kind)(index).CurveType.str() == "QH";
}

// Changes the type alone. The stored columns and the row count stay, so switching to points and
// back does not lose the coefficients.
void SetEditCurveFormula(int32_t kind, int32_t index, bool formula) {
    if (kind != kTankCurves && index >= 1 && index <= EditCurveCount(kind))
        PumpCopy(kind)(index).CurveType = formula ? "QH" : "P ";
}

int32_t CurveRowLimit(int32_t kind) {
    return kind == kTankCurves ? 10 : 99;
}

// The number of cells follows the formula argument, not the type stored in the curve, so the
// caller has to pass the form it wants to show. An index out of range gives no rows.
GridRows CurveRows(int32_t kind, int32_t index, bool formula) {
    GridRows rows;
    if (index < 1 || index > EditCurveCount(kind)) return rows;
    if (kind == kTankCurves) {
        const TankCurve& t = EditTankCurves(index);
        // A record may hold any count; the clamp keeps r - 1 within 0 .. 9.
        const int32_t n = std::clamp(t.RowCount, 0, 10);
        for (int32_t r = 1; r <= n; ++r)
            rows.push_back({Number(t.Levels[std::size_t(r - 1)]), Number(t.Volumes[std::size_t(r - 1)])});
        return rows;
    }
    const PumpCurve& p = PumpCopy(kind)(index);
    const int32_t n = std::clamp(RowCountOf(p), 0, 99);
    for (int32_t r = 1; r <= n; ++r) {
        const std::size_t i = std::size_t(r - 1);
        std::vector<std::string> row = {Number(p.Column1[i]), Number(p.Column2[i])};
        if (formula)
            for (const auto* column : {&p.Column3, &p.Column4, &p.Column5})
                row.push_back(Number((*column)[i]));
        rows.push_back(std::move(row));
    }
    return rows;
}

// Rows (0, 10), (10, 20), (25, 30) give 3, because the 20 above does not meet the 25. Fewer than
// two data rows have no join to test.
int32_t ContinuityBreak(const GridRows& rows) {
    const int32_t n = DataRows(rows);
    if (n < 2) return 0;
    // A last row without flows counts as unfinished: then every join above it is tested.
    const bool lastEmpty = CellValue(rows, n, 1) == 0 && CellValue(rows, n, 2) == 0;
    for (int32_t r = n; r >= 2; --r) {
        // The flows are compared exactly, which works because equal texts read as the same Single.
        if (CellValue(rows, r - 1, 2) != CellValue(rows, r, 1)) return r;
        if (!lastEmpty) break;
    }
    return 0;
}

// Trailing empty rows must be gone already, since each row passed in is counted and blank cells
// are stored as 0. With 12 rows for a tank table, the first 10 are kept, RowCount becomes 10 and
// the result is false. Record rows beyond the new count keep their old values, and only RowCount
// hides them.
bool StoreCurveRows(int32_t kind, int32_t index, bool formula, const GridRows& rows) {
    if (index < 1 || index > EditCurveCount(kind)) return true;
    const int32_t limit = CurveRowLimit(kind);
    const int32_t n = std::min<int32_t>(int32_t(rows.size()), limit);
    if (kind == kTankCurves) {
        TankCurve& t = EditTankCurves(index);
        t.RowCount = n;
        for (int32_t r = 1; r <= n; ++r) {
            t.Levels[std::size_t(r - 1)] = CellValue(rows, r, 1);
            t.Volumes[std::size_t(r - 1)] = CellValue(rows, r, 2);
        }
    } else {
        PumpCurve& p = PumpCopy(kind)(index);
        p.RowCount = std::to_string(n);
        const std::array columns{&p.Column1, &p.Column2, &p.Column3, &p.Column4, &p.Column5};
        // A points curve writes the first two columns only; the coefficient columns keep what they
        // held.
        for (int32_t r = 1; r <= n; ++r)
            for (int32_t c = 1; c <= (formula ? 5 : 2); ++c)
                (*columns[std::size_t(c - 1)])[std::size_t(r - 1)] = CellValue(rows, r, c);
    }
    return int32_t(rows.size()) <= limit;
}

std::vector<std::pair<float, float>> FormulaToPoints(int32_t kind, bool formula, const GridRows& rows) {
    std::vector<std::pair<float, float>> points;
    const int32_t m = DataRows(rows);
    if (!formula || kind == kTankCurves) {
        for (int32_t r = 1; r <= m; ++r) {
            const float a = CellValue(rows, r, 1), b = CellValue(rows, r, 2);
            // A tank row is (level, volume) in the grid but is charted with the volume across, so
            // its cells change places.
            points.emplace_back(kind == kTankCurves ? b : a, kind == kTankCurves ? a : b);
        }
        return points;
    }
    for (int32_t r = 1; r <= m; ++r) {
        const float qmin = CellValue(rows, r, 1), qmax = CellValue(rows, r, 2);
        const float a = CellValue(rows, r, 3), b = CellValue(rows, r, 4), c = CellValue(rows, r, 5);
        for (int16_t i = 1; i <= 10; ++i) {
            const float x = InterpolateStep(qmin, qmax, i, 10);
            const double xd = x;
            // Evaluates a*x*x + b*x + c in double and rounds once at the end. With a = -0.5, b =
            // 0, c = 50, a flow of 4 gives -8 + 50 = 42.
            points.emplace_back(x, float(xd * xd * a + double(b) * xd + c));
        }
    }
    return points;
}

// Searches by the earlier row first: for 3, 5, 5, 3 the result is row 4 with duplicate 3, not row
// 3, because row 1 is compared with all later rows before row 2 is. When nothing repeats,
// duplicate is left unchanged.
int32_t DuplicateCurveRow(const std::vector<std::string>& numbers, int32_t& duplicate) {
    const int32_t n = int32_t(numbers.size());
    auto number = [&numbers](int32_t i) {
        int32_t n = 0;
        return ReadTypedWhole(numbers[std::size_t(i - 1)], n) ? n : 0;
    };
    for (int32_t i = 1; i <= n; ++i)
        for (int32_t j = i + 1; j <= n; ++j)
            if (number(j) >= 1 && number(j) == number(i)) {
                duplicate = number(j);
                return j;
            }
    return 0;
}

namespace {

// "Pump No. 3" and the like.
std::string CurveName(int32_t kind, int32_t number) {
    const int32_t prefix = kind == kPumpCurves ? 1011 : kind == kHydrantCurves ? 1015 : 606;
    return Str(prefix) + " " + std::to_string(number);
}

}  // namespace

std::string DuplicateCurveMessage(int32_t kind, int32_t number) {
    return CurveName(kind, number) + " " + Str(1012);
}

namespace {

// Why a tank relation's elevations, or else its volumes, do not rise from row to row, naming
// the curve and the row ("" when they rise); `row` gets the row (2 ..) and `col` its cell.
std::string FallingRowText(int32_t number, const float* levels, const float* volumes, int32_t rows,
                           int32_t& row, int32_t& col) {
    // A fault's point is the lower row of the failing pair, so its value and the one above it are
    // quoted. row and col are set only when there is a fault.
    const TankTableFault f = FindTankTableFault(levels, volumes, rows);
    if (f.point == 0) return {};
    const bool level = f.reason == kReasonLevelFalls;
    const float* values = level ? levels : volumes;
    row = f.point, col = level ? 1 : 2;
    return StrFilled(level ? 2324 : 1874, {CurveName(kTankCurves, number), std::to_string(f.point),
                                           Number(values[f.point - 1]), Number(values[f.point - 2])});
}

}  // namespace

std::string CurvePointsRefusal(int32_t kind, bool formula, int32_t number, const GridRows& rows,
                               const std::vector<std::string>& headings, int32_t& row, int32_t& col) {
    const int32_t n = DataRows(rows);
    const int32_t columns = kind != kTankCurves && formula ? 5 : 2;
    std::vector<float> levels, volumes;
    for (int32_t r = 1; r <= n; ++r) {
        for (int32_t c = 1; c <= columns; ++c) {
            const std::string text = TrimBlanks(CellOf(rows, r, c));
            // Set before the cell is tested, so that either refusal below returns with the
            // position of the cell at fault.
            row = r, col = c;
            const std::string heading = c <= int32_t(headings.size()) ? headings[std::size_t(c - 1)] : "";
            // A formula row's blank coefficient is 0 (shown so when the curve is shown again);
            // a blank flow, head, level or volume is no point.
            if (text.empty() && c > 2) continue;
            if (text.empty()) return StrFilled(2323, {CurveName(kind, number), std::to_string(r), heading});
            float v = 0;
            std::string why;
            if (!ReadTypedSingle(text, v, &why))
                return CurveName(kind, number) + ", " + heading + ": " + TypedRefusalText(text, why);
            (c == 1 ? levels : volumes).push_back(v);
        }
    }
    // Tank tables have two columns and blank cells were refused above, so levels and volumes hold
    // one value per row here and the row numbers match.
    if (kind == kTankCurves)
        if (std::string why = FallingRowText(number, levels.data(), volumes.data(), n, row, col);
            !why.empty())
            return why;
    // The loop leaves row and col at the last cell it looked at; a table that passes must not
    // point at a cell.
    row = col = 0;
    return {};
}

RefusedCurve FirstRefusedEditCurve() {
    for (int32_t kind : {kPumpCurves, kHydrantCurves, kTankCurves}) {
        for (int32_t i = 1; i <= EditCurveCount(kind); ++i) {
            int32_t reason = 0;
            if (kind == kTankCurves) {
                const TankCurve& t = EditTankCurves(i);
                reason = CurveRowsRefusal(true, true, t.RowCount);
                // The row count has not been accepted yet, so the clamp keeps the rise test inside
                // the arrays even when the count is out of range.
                const int32_t rows = std::clamp(t.RowCount, 0, int32_t(t.Levels.size()));
                int32_t row = 0, col = 0;
                // The rise test runs in any case, but its text is used only when the row count
                // itself is accepted; otherwise the count's reason is reported below.
                if (std::string why =
                        FallingRowText(t.TankCurveNumber, t.Levels.data(), t.Volumes.data(), rows, row, col);
                    reason == 0 && !why.empty())
                    return {kind, i, std::move(why)};
            } else {
                const PumpCurve& p = PumpCopy(kind)(i);
                reason =
                    CurveRowsRefusal(false, UCase(std::string(p.CurveType.str())) == "P ", RowCountOf(p));
            }
            if (reason != 0) return {kind, i, CurveName(kind, EditCurveNumber(kind, i)) + ": " + Str(reason)};
        }
    }
    return {};
}

// Tank tables are left out, as they relate level to volume and have no flow to balance.
RefusedCurve FirstUnsolvableEditCurve() {
    const double most = RangeOf(ValueField::kCurveValue).high;
    auto number = [](double v) { return RegionalNumberText(v, 7); };
    for (int32_t kind : {kPumpCurves, kHydrantCurves}) {
        for (int32_t i = 1; i <= EditCurveCount(kind); ++i) {
            const PumpCurve& p = PumpCopy(kind)(i);
            const bool points = UCase(std::string(p.CurveType.str())) == "P ";
            std::vector<CurveShapeRow> rows;
            // Stops at the end of the columns if the stored count is larger; a negative count
            // gives no rows.
            for (int32_t r = 0; r < std::min(RowCountOf(p), int32_t(p.Column1.size())); ++r) {
                const std::size_t at = std::size_t(r);
                // A points row puts its head in the last field, where a formula row has its
                // constant term, so both forms share one row type and the points flag tells them
                // apart.
                if (points)
                    rows.push_back({p.Column1[at], 0, 0, 0, p.Column2[at]});
                else
                    rows.push_back(
                        {p.Column1[at], p.Column2[at], p.Column3[at], p.Column4[at], p.Column5[at]});
            }
            const bool hydrant = kind == kHydrantCurves;
            const CurveShapeFault f = FindCurveShapeFault(rows, points, hydrant, most);
            const std::string name = CurveName(kind, EditCurveNumber(kind, i));
            // This fault lies in one row and quotes its head and flow; the wrong-way fault below
            // compares two points and quotes both. Pumps and hydrants have separate texts for
            // each.
            if (f.kind == CurveShapeFault::kBeyond)
                return {
                    kind, i,
                    StrFilled(hydrant ? 2947 : 2945, {name, std::to_string(f.row), number(f.h), number(f.q),
                                                      CrossedLimitText(ValueField::kCurveValue, f.h)})};
            if (f.kind == CurveShapeFault::kWrongWay)
                return {kind, i,
                        StrFilled(hydrant ? 2948 : 2946,
                                  {name, number(f.h0), number(f.q0), number(f.h1), number(f.q1)})};
        }
    }
    return {};
}

}  // namespace pelmo
