// The spreadsheet grid's blocks as text (cells by tabs, rows by line ends): copy, cut and
// paste through the clipboard, a paste growing the grid up to its limit and giving what it
// refused.
#include <QClipboard>
#include <QGuiApplication>
#include <algorithm>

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
    return PasteRows(SplitClipRows(text), false);
}

SpreadGrid::PasteOutcome SpreadGrid::PasteText(const QString& text) {
    // Tabs and line ends are the same bytes in UTF-8: the blocks split alike.
    return PasteRows(SplitClipRows(text.toStdString()), true);
}

SpreadGrid::PasteOutcome SpreadGrid::PasteRows(std::vector<std::string> rows, bool utf8) {
    PasteOutcome out;
    const int32_t col = std::max(ActiveCol(), 1), row = std::max(ActiveRow(), 1);
    // Empty lines at the end (a copied block's last line end) are no rows to paste.
    while (!rows.empty() && spread_grid::Trimmed(rows.back()).empty()) rows.pop_back();
    out.rowLimit = std::max(rowCount(), pasteRowLimit_);
    const int32_t wanted = row - 1 + int32_t(rows.size());
    if (wanted > rowCount()) SetMaxRows(std::min(wanted, out.rowLimit));
    auto refuse = [&out](int32_t c, int32_t r, const std::string& text) {
        if (out.cellsRefused++ > 0) return;
        out.firstCol = c;
        out.firstRow = r;
        out.firstText = text;
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        const int32_t r = row + int32_t(i);
        if (r > rowCount()) {
            if (!spread_grid::Trimmed(rows[i]).empty()) ++out.rowsRefused;
            continue;
        }
        ++out.rowsPasted;
        std::vector<std::string> cells = SplitClipCells(rows[i]);
        for (size_t j = 0; j < cells.size(); ++j) {
            const int32_t c = col + int32_t(j);
            if (utf8) {
                if (const std::string outside = FirstOutsideCp1252(cells[j]); !outside.empty()) {
                    if (out.cellsRefused == 0) out.firstOutside = outside;
                    // Quoted with the character named where it stands, not as a "?".
                    refuse(c, r, Utf8ToCp1252Named(cells[j]));
                    continue;
                }
                cells[j] = Utf8ToCp1252(cells[j]);
            }
            if (c > columnCount()) {
                if (!spread_grid::Trimmed(cells[j]).empty()) refuse(c, r, cells[j]);
                continue;
            }
            if (!Editable(c, r)) {
                // A cell that cannot change keeps its text; a different one is refused.
                if (spread_grid::Trimmed(cells[j]) != spread_grid::Trimmed(Text(c, r))) {
                    if (out.cellsRefused == 0) out.firstReadOnly = true;
                    refuse(c, r, cells[j]);
                }
                continue;
            }
            if (!Fits(c, r, cells[j])) {
                refuse(c, r, cells[j]);
                continue;
            }
            // The text the cell shows pasted over it again is no change.
            if (spread_grid::Trimmed(cells[j]) == spread_grid::Trimmed(Text(c, r))) continue;
            PutText(c, r, cells[j], true);
            UserEdited(c, r);
        }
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
