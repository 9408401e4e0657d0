// The spreadsheet grid's cell formats: type, lock, colours and alignment set over blocks of
// cells or whole columns (now and for rows added later), and which cells may be edited.
#include <algorithm>

#include "platform/qt/spread_grid.h"
#include "platform/qt/qtext.h"
#include "platform/qt/spread_grid_parts.h"

namespace pelmo {

namespace spread_grid {

// Formats live in two stores: one per column, which also serves rows added later, and one per
// cell, which wins over its column's. The setters hand a small change to ForBlock, which applies
// it to either or both, and the getters, Editable and the printing read the result through
// FormatAt. A cell's entry is a full format of its own, so column changes must be written into it
// too.
Qt::Alignment AlignmentOf(const GridCellType& t) {
    Qt::Alignment h;
    int32_t align = t.hAlign;
    if (align < 0) align = (t.type == kCellFloat || t.type == kCellInteger) ? kAlignRight : kAlignLeft;
    h = align == kAlignCenter ? Qt::AlignHCenter : align == kAlignRight ? Qt::AlignRight : Qt::AlignLeft;
    Qt::Alignment v = t.vAlign == kVAlignTop      ? Qt::AlignTop
                      : t.vAlign == kVAlignBottom ? Qt::AlignBottom
                                                  : Qt::AlignVCenter;
    return h | v;
}

}  // namespace spread_grid

const SpreadGrid::CellFormat& SpreadGrid::FormatAt(int32_t col, int32_t row) const {
    // Keys are row first, then column, the reverse of the parameters.
    auto it = cellFormats_.find({row, col});
    if (it != cellFormats_.end()) return it->second;
    // Static because a reference is returned; it answers for column 0 and columns out of range.
    static const CellFormat plain;
    if (col >= 1 && size_t(col) < colFormats_.size()) return colFormats_[size_t(col)];
    return plain;
}

template <class F>
void SpreadGrid::ForBlock(int32_t col, int32_t row, int32_t col2, int32_t row2, F&& change) {
    // Taken from the caller's own values, before NormaliseBlock may change them. With 10 rows, a
    // negative row or 1 to 10 means the whole column, 2 to 10 single cells.
    const bool allRows = row < 0 || (row <= 1 && row2 >= rowCount());
    NormaliseBlock(col, row, col2, row2);
    col = std::max(col, 1);
    col2 = std::min(col2, columnCount());
    for (int32_t c = col; c <= col2; ++c) {
        if (allRows) {
            change(colFormats_[size_t(c)]);
            // FormatAt prefers these entries, so without this step such cells would keep their old
            // value.
            for (auto& [key, format] : cellFormats_)
                if (key.second == c) change(format);
        } else {
            for (int32_t r = std::max(row, 1); r <= std::min(row2, rowCount()); ++r) {
                // A cell's first change starts from a copy of its column's format, keeping the
                // settings the change leaves alone.
                auto [it, added] = cellFormats_.try_emplace({r, c}, colFormats_[size_t(c)]);
                change(it->second);
            }
        }
    }
    viewport()->update();
}

void SpreadGrid::SetCellType(int32_t col, int32_t row, int32_t col2, int32_t row2, const GridCellType& type) {
    ForBlock(col, row, col2, row2, [&type](CellFormat& f) { f.type = type; });
    // Text already in the cells takes the new form; what they hold stays.
    NormaliseBlock(col, row, col2, row2);
    for (int32_t r = std::max(row, 1); r <= std::min(row2, rowCount()); ++r)
        for (int32_t c = std::max(col, 1); c <= std::min(col2, columnCount()); ++c) Reformat(c, r);
}

GridCellType SpreadGrid::CellType(int32_t col, int32_t row) const {
    return FormatAt(col, row).type;
}

void SpreadGrid::SetLock(int32_t col, int32_t row, int32_t col2, int32_t row2, bool locked) {
    ForBlock(col, row, col2, row2, [locked](CellFormat& f) { f.locked = locked; });
}

bool SpreadGrid::Locked(int32_t col, int32_t row) const {
    return FormatAt(col, row).locked;
}

void SpreadGrid::SetBackColor(int32_t col, int32_t row, int32_t col2, int32_t row2, int32_t color) {
    ForBlock(col, row, col2, row2, [color](CellFormat& f) { f.back = color; });
}

void SpreadGrid::SetForeColor(int32_t col, int32_t row, int32_t col2, int32_t row2, int32_t color) {
    ForBlock(col, row, col2, row2, [color](CellFormat& f) { f.fore = color; });
}

// The alignment is part of the type, so a later SetCellType replaces it.
void SpreadGrid::SetHAlign(int32_t col, int32_t row, int32_t col2, int32_t row2, int32_t align) {
    ForBlock(col, row, col2, row2, [align](CellFormat& f) { f.type.hAlign = align; });
}

std::optional<int32_t> SpreadGrid::BackColor(int32_t col, int32_t row) const {
    return FormatAt(col, row).back;
}
std::optional<int32_t> SpreadGrid::ForeColor(int32_t col, int32_t row) const {
    return FormatAt(col, row).fore;
}

bool SpreadGrid::Editable(int32_t col, int32_t row) const {
    if (col < 1 || row < 1 || col > columnCount() || row > rowCount()) return false;
    const CellFormat& f = FormatAt(col, row);
    if (f.type.type == kCellStaticText) return false;
    // A lock counts only while protect_ is on.
    return !(protect_ && f.locked);
}

}  // namespace pelmo
