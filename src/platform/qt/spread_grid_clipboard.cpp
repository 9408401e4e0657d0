// The spreadsheet grid's blocks as text (cells by tabs, rows by line ends): copy, cut and
// paste through the clipboard, a paste growing the grid up to its limit and giving what it
// refused.
#include <QClipboard>
#include <QGuiApplication>
#include <algorithm>

#include "platform/clip_block.h"
#include "platform/clipboard.h"
#include "platform/qt/qtext.h"
#include "platform/qt/spread_grid.h"
#include "platform/qt/spread_grid_parts.h"
#include "platform/shown_text.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"

namespace pelmo {

std::string SpreadGrid::Clip(int32_t col, int32_t row, int32_t col2, int32_t row2) const {
    NormaliseBlock(col, row, col2, row2);
    std::string text;
    for (int32_t r = row; r <= row2; ++r) {
        if (r > row) text += '\r';
        for (int32_t c = col; c <= col2; ++c) {
            if (c > col) text += '\t';
            text += Text(c, r);
        }
    }
    return text;
}

void SpreadGrid::SetClip(int32_t col, int32_t row, int32_t col2, int32_t row2, const std::string& text) {
    NormaliseBlock(col, row, col2, row2);
    std::vector<std::string> rows = SplitClipRows(text);
    for (size_t i = 0; i < rows.size() && row + int32_t(i) <= row2; ++i) {
        std::vector<std::string> cells = SplitClipCells(rows[i]);
        for (size_t j = 0; j < cells.size() && col + int32_t(j) <= col2; ++j)
            SetText(col + int32_t(j), row + int32_t(i), cells[j]);
    }
}

void SpreadGrid::ClipboardCopy() {
    int32_t col, row, col2, row2;
    SelectedBlock(col, row, col2, row2);
    if (col < 1 || row < 1) return;
    std::string text;
    // A number goes as the cell holds it: pasted back, it is the same number.
    for (int32_t r = row; r <= row2; ++r) {
        for (int32_t c = col; c <= col2; ++c) {
            if (c > col) text += '\t';
            text += HeldText(c, r);
        }
        text += "\r\n";
    }
    Clipboard().SetText(text);
}

void SpreadGrid::ClipboardCut() {
    ClipboardCopy();
    int32_t col, row, col2, row2;
    SelectedBlock(col, row, col2, row2);
    bool any = false;
    for (int32_t r = std::max(row, 1); r <= row2; ++r)
        for (int32_t c = std::max(col, 1); c <= col2; ++c)
            if (Editable(c, r) && !Text(c, r).empty()) {
                StoreCell(c, r, "", "");
                UserEdited(c, r);
                any = true;
            }
    if (any) changeMade_ = true;
}

SpreadGrid::PasteOutcome SpreadGrid::ClipboardPaste() {
    if (!Clipboard().HasText()) return {};
    // The system's text as it is, where the port holds the same: the port's text has a "?"
    // for each character without a Windows-1252 form.
    const QString system = QGuiApplication::clipboard()->text();
    if (!system.isEmpty() && FromQ(system) == Clipboard().GetText()) return PasteText(system);
    return PasteText(Clipboard().GetText());
}

SpreadGrid::PasteOutcome SpreadGrid::PasteText(const std::string& text) {
    return PasteBlock(text, false);
}

SpreadGrid::PasteOutcome SpreadGrid::PasteText(const QString& text) {
    // Tabs and line ends are the same bytes in UTF-8: the blocks part alike.
    return PasteBlock(text.toStdString(), true);
}

SpreadGrid::PasteOutcome SpreadGrid::PasteBlock(std::string_view text, bool utf8) {
    PasteOutcome out;
    const int32_t col = std::max(ActiveCol(), 1), row = std::max(ActiveRow(), 1);
    out.rowLimit = std::max(rowCount(), pasteRowLimit_);
    auto refuse = [&out, utf8](int32_t c, int32_t r, std::string_view cell) {
        if (out.cellsRefused++ > 0) return;
        out.firstCol = c;
        out.firstRow = r;
        // A cell longer than any cell takes is quoted by its beginning; its reason is its length.
        const std::string text(cell.size() > std::size_t(kLongestCellText)
                                   ? cell.substr(0, std::size_t(spread_grid::kQuotedCellChars))
                                   : cell);
        if (!utf8) {
            out.firstText = text;
        } else {
            // Quoted with a character the files cannot hold named where it stands, not as a "?".
            out.firstOutside = FirstOutsideCp1252(text);
            out.firstText = out.firstOutside.empty() ? Utf8ToCp1252(text) : Utf8ToCp1252Named(text);
        }
    };
    // A row the paste adds takes its column's format.
    auto editable = [this](int32_t c, int32_t r) {
        if (r <= rowCount()) return Editable(c, r);
        const CellFormat& f = FormatAt(c, r);
        return f.type.type != kCellStaticText && !(protect_ && f.locked);
    };
    // Every cell is checked before the grid grows, and it grows only as far as a row that
    // takes a cell: rows and cells beyond the grid are only looked at to be counted.
    struct Taken {
        int32_t c, r;
        std::string text;
    };
    std::vector<Taken> taken;
    ClipRowReader rows(text, " \t");
    std::string_view line;
    for (int32_t r = row; rows.Next(line); ++r) {
        if (r > out.rowLimit) {
            if (!ClipBlank(line, " \t")) ++out.rowsRefused;
            continue;
        }
        ++out.rowsPasted;
        ClipCellReader cells(line);
        std::string_view piece;
        for (int32_t c = col; cells.Next(piece); ++c) {
            if (c > columnCount()) {
                if (!ClipBlank(piece, " \t")) refuse(c, r, piece);
                continue;
            }
            if (utf8 && !FirstOutsideCp1252(std::string(piece)).empty()) {
                refuse(c, r, piece);
                continue;
            }
            const std::string cell = utf8 ? Utf8ToCp1252(std::string(piece)) : std::string(piece);
            const std::string now = r <= rowCount() ? Text(c, r) : std::string();
            if (!editable(c, r)) {
                // A cell that cannot change keeps its text; a different one is refused.
                if (spread_grid::Trimmed(cell) != spread_grid::Trimmed(now)) {
                    if (out.cellsRefused == 0) out.firstReadOnly = true;
                    refuse(c, r, piece);
                }
                continue;
            }
            if (!Fits(c, r, cell)) {
                refuse(c, r, piece);
                continue;
            }
            // The text the cell shows pasted over it again is no change.
            if (spread_grid::Trimmed(cell) == spread_grid::Trimmed(now)) continue;
            taken.push_back({c, r, cell});
        }
    }
    int32_t last = rowCount();
    for (const Taken& t : taken) last = std::max(last, t.r);
    if (last > rowCount()) SetMaxRows(last);
    for (const Taken& t : taken) {
        PutText(t.c, t.r, t.text, true);
        UserEdited(t.c, t.r);
    }
    if (out.Refused()) {
        if (PasteRefused)
            PasteRefused(out);
        else
            pelmo::Beep();
    }
    return out;
}

}  // namespace pelmo
