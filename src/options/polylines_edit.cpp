/*
 * Edits the global ContourLines in place: whole polylines are added, copied and removed, and
 * single points inserted, appended, removed or replaced in bulk. Element 0 of the lines and of
 * their points is a spare, so an upper bound doubles as a count. Functions that change one
 * existing polyline check its number first and do nothing for an unknown one. PolylineCount brings
 * ContourLineCount up to date, so adding and deleting both end through it.
 */
#include "options/polylines_edit.h"

#include <cmath>

#include "resources/string_table.h"

namespace pelmo {

VArray<ContourLine> ContourLinesBackup;

namespace {

bool ValidLine(int32_t line) {
    return line >= 1 && !ContourLines.Empty() && line <= ContourLines.UBound();
}

// The array always has its spare element 0 (with a spare point 0).
void EnsureSpare() {
    if (ContourLines.Empty()) {
        ContourLines.ReDim(0, 0);
        ContourLines(0).Points.ReDim(0, 0);
    }
}

// The caller must have checked `line`. Points without bounds become 0 .. 0 here, so that UBound()
// + 1 is 1 for the first real point.
VArray<ContourPoint>& PointsOf(int32_t line) {
    VArray<ContourPoint>& points = ContourLines(line).Points;
    if (points.Empty()) points.ReDim(0, 0);
    return points;
}

}  // namespace

void CopyPolylineArray(const VArray<ContourLine>& source, VArray<ContourLine>& destination) {
    // An empty source still gives the destination its spare element. The two must be different
    // arrays, as the destination is redimensioned before the source is read.
    const int32_t last = source.Empty() ? 0 : source.UBound();
    destination.ReDim(0, last);
    destination(0).Points.ReDim(0, 0);
    for (int32_t i = 1; i <= last; ++i) {
        const ContourLine& from = source(i);
        ContourLine& to = destination(i);
        to.Visible = from.Visible;
        to.ColorCode = from.ColorCode;
        to.Label = from.Label;
        const int32_t points = from.Points.Empty() ? 0 : from.Points.UBound();
        to.Points.ReDim(0, points);
        for (int32_t p = 1; p <= points; ++p) to.Points(p) = from.Points(p);
    }
}

int32_t PolylineCount() {
    ContourLineCount = ContourLines.Empty() ? 0 : ContourLines.UBound();
    return ContourLineCount;
}

int32_t AddPolylineEntry() {
    EnsureSpare();
    const int32_t line = ContourLines.UBound() + 1;
    ContourLines.ReDimPreserve(line);
    ContourLine& c = ContourLines(line);
    c.Visible = true;
    c.ColorCode = 0;
    c.Label = std::to_string(line);
    c.Points.ReDim(0, 0);
    PolylineCount();
    return line;
}

int32_t DeletePolylineEntry(int32_t line) {
    // An unknown number comes back unchanged while polylines remain.
    if (!ValidLine(line)) return PolylineCount() == 0 ? 0 : line;
    const int32_t last = ContourLines.UBound();
    // Deleting 2 of 4 moves 3 to 2 and 4 to 3, then cuts off the old 4.
    for (int32_t i = line; i < last; ++i) ContourLines(i) = ContourLines(i + 1);
    ContourLines.ReDimPreserve(last - 1);
    const int32_t count = PolylineCount();
    return line > count ? count : line;
}

void InsertPolylinePoint(int32_t line, int32_t row) {
    if (!ValidLine(line)) return;
    VArray<ContourPoint>& points = PointsOf(line);
    const int32_t last = points.UBound() + 1;
    points.ReDimPreserve(last);
    // Clamped after the array has grown, so a row past the end becomes an append.
    if (row < 1) row = 1;
    if (row > last) row = last;
    // Runs from the top down so that no point is overwritten before it has moved: with 3 points
    // and row 2, 3 goes to 4, then 2 to 3.
    for (int32_t p = last; p > row; --p) points(p) = points(p - 1);
    points(row) = ContourPoint{};
}

void AppendPolylinePoint(int32_t line) {
    if (!ValidLine(line)) return;
    VArray<ContourPoint>& points = PointsOf(line);
    points.ReDimPreserve(points.UBound() + 1);
    points(points.UBound()) = ContourPoint{};
}

void DeletePolylinePoint(int32_t line, int32_t row) {
    if (!ValidLine(line)) return;
    VArray<ContourPoint>& points = PointsOf(line);
    const int32_t last = points.UBound();
    if (row < 1 || row > last) return;
    for (int32_t p = row; p < last; ++p) points(p) = points(p + 1);
    points.ReDimPreserve(last - 1);
}

std::vector<int32_t> StorePolylineRows(int32_t line, const std::vector<PolylineGridRow>& rows) {
    std::vector<int32_t> dropped;
    if (!ValidLine(line)) return dropped;
    const VArray<ContourPoint> old = PointsOf(line);
    // Half a unit of the grid's last decimal: what the grid showed of the stored value.
    const double shown = 0.5 * std::pow(10.0, -kPolylineGridDecimals);
    auto value = [shown](const std::optional<double>& cell, const ContourPoint* before, bool x) {
        if (!cell) return 0.0;
        if (before) {
            const double stored = x ? before->X : before->Y;
            // A stored 12.3456 against a cell of 12.35 differs by 0.0044, within 0.005, and stays;
            // 12.36 replaces it. The small extra terms absorb floating-point error at exactly half
            // a unit.
            if (std::fabs(*cell - stored) <= shown * (1 + 1e-9) + 1e-15 * std::fabs(stored)) return stored;
        }
        return *cell;
    };
    std::vector<ContourPoint> kept;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int32_t r = int32_t(i) + 1;
        const PolylineGridRow& row = rows[i];
        if (!row.x && !row.y) {
            dropped.insert(dropped.begin(), r);
            continue;
        }
        // Matched by grid row, counting dropped rows too, so rows and points must still correspond
        // on entry. A row beyond the old points is taken as typed.
        const ContourPoint* before = old.InRange(r) && r >= 1 ? &old(r) : nullptr;
        // The polylines file keeps its points as singles: the point is what a reopen gives.
        kept.push_back(
            {double(float(value(row.x, before, true))), double(float(value(row.y, before, false)))});
    }
    VArray<ContourPoint>& points = PointsOf(line);
    points.ReDim(0, int32_t(kept.size()));
    for (std::size_t i = 0; i < kept.size(); ++i) points(int32_t(i) + 1) = kept[i];
    return dropped;
}

std::string PolylineRowsRefusal(int32_t line, const std::vector<PolylineGridRow>& rows, int32_t& row,
                                int32_t& col) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].x.has_value() == rows[i].y.has_value()) continue;
        row = int32_t(i) + 1;
        // The column reported is the empty one: 2 when X is filled, else 1.
        col = rows[i].x ? 2 : 1;
        const std::string label = ValidLine(line) ? ContourLines(line).Label : std::to_string(line);
        return StrFilled(2323, {StrFilled(2187, {label}), std::to_string(row), Str(col == 1 ? 47 : 48)});
    }
    row = col = 0;
    return {};
}

void SetPolylinePoints(int32_t line, const std::vector<std::pair<double, double>>& points) {
    if (!ValidLine(line)) return;
    VArray<ContourPoint>& to = PointsOf(line);
    // Four entries give points 1 .. 3; an empty list, or the spare alone, clears the polyline.
    const int32_t last = points.empty() ? 0 : int32_t(points.size()) - 1;
    to.ReDim(0, last);
    for (int32_t p = 1; p <= last; ++p)
        to(p) = {double(float(points[std::size_t(p)].first)), double(float(points[std::size_t(p)].second))};
}

void SetAllPolylinesVisible(bool visible) {
    for (int32_t i = 1; i <= PolylineCount(); ++i) ContourLines(i).Visible = visible;
}

}  // namespace pelmo
