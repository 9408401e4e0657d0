// The spreadsheet grid's layout: column widths in characters, hidden columns, headings and
// their colour, drawing and Tab switches; the active cell and the selection.
#include <QHeaderView>
#include <algorithm>
#include <cmath>

#include "platform/qt/spread_grid.h"
#include "platform/qt/units.h"

namespace pelmo {

// Translates between the grid's numbering, where columns and rows start at 1 and column 0 is the
// row header, and Qt's, which starts at 0. Widths are counted in digits of the current font plus 6
// fixed pixels, so a font change alters what the same pixels read as. Numbers out of range are
// ignored or answered with false by the setters and tests that check them.
double SpreadGrid::ColWidth(int32_t col) const {
    const double unit = std::max(1, fontMetrics().horizontalAdvance(QLatin1Char('0')));
    const double pixels = col == 0 ? verticalHeader()->width() : columnWidth(col - 1);
    // A hidden column is 0 pixels wide in Qt, which would give a negative width here.
    return std::max(0.0, (pixels - 6) / unit);
}

void SpreadGrid::SetColWidth(int32_t col, double chars) {
    const double unit = std::max(1, fontMetrics().horizontalAdvance(QLatin1Char('0')));
    // With a digit 7 pixels wide, 10 characters make 76 pixels and read back as 10; 2.5 make 24
    // and read back as about 2.57, since pixels are whole.
    const int pixels = int(std::lround(std::max(0.0, chars) * unit)) + 6;
    if (col == 0)
        verticalHeader()->setFixedWidth(pixels);
    else if (col >= 1 && col <= columnCount())
        setColumnWidth(col - 1, pixels);
}

// KEEP-UNUSED: tests set up hidden columns with it.
void SpreadGrid::SetColHidden(int32_t col, bool hidden) {
    if (col >= 1 && col <= columnCount()) setColumnHidden(col - 1, hidden);
}
bool SpreadGrid::ColHidden(int32_t col) const {
    return col >= 1 && col <= columnCount() && isColumnHidden(col - 1);
}
void SpreadGrid::SetDisplayRowHeaders(bool shown) {
    verticalHeader()->setVisible(shown);
}
void SpreadGrid::SetDisplayColHeaders(bool shown) {
    horizontalHeader()->setVisible(shown);
}

void SpreadGrid::SetShadowColor(int32_t color) {
    const QString sheet = QStringLiteral(
                              "QHeaderView::section { background-color: %1; border: 1px solid #a0a0a0; "
                              "padding: 1px 3px; }")
                              .arg(ToQColor(color).name());
    horizontalHeader()->setStyleSheet(sheet);
    verticalHeader()->setStyleSheet(sheet);
}

void SpreadGrid::SetReDraw(bool on) {
    setUpdatesEnabled(on);
    // Asks for a full repaint to show what changed while updates were off.
    if (on) viewport()->update();
}

void SpreadGrid::SetProcessTab(bool on) {
    setTabKeyNavigation(on);
}

// Qt gives -1 when there is no current cell, so this returns 0 then.
int32_t SpreadGrid::ActiveCol() const {
    return currentColumn() + 1;
}
int32_t SpreadGrid::ActiveRow() const {
    return currentRow() + 1;
}

void SpreadGrid::SetActiveCell(int32_t col, int32_t row) {
    if (col < 1 || row < 1 || col > columnCount() || row > rowCount()) return;
    setCurrentCell(row - 1, col - 1);
}

// Reports the first range alone when several are selected, and the active cell when none is.
void SpreadGrid::SelectedBlock(int32_t& col, int32_t& row, int32_t& col2, int32_t& row2) const {
    const QList<QTableWidgetSelectionRange> ranges = selectedRanges();
    if (ranges.isEmpty()) {
        col = col2 = ActiveCol();
        row = row2 = ActiveRow();
        return;
    }
    const QTableWidgetSelectionRange& r = ranges.front();
    col = r.leftColumn() + 1;
    col2 = r.rightColumn() + 1;
    row = r.topRow() + 1;
    row2 = r.bottomRow() + 1;
}

// KEEP-UNUSED: tests set up a selection with it.
void SpreadGrid::SetSelection(int32_t col, int32_t row, int32_t col2, int32_t row2) {
    NormaliseBlock(col, row, col2, row2);
    // setRangeSelected adds to a selection, so the old one goes first; it is cleared even if the
    // block is then refused.
    clearSelection();
    if (col < 1 || row < 1) return;
    setRangeSelected(QTableWidgetSelectionRange(row - 1, col - 1, std::min(row2, rowCount()) - 1,
                                                std::min(col2, columnCount()) - 1),
                     true);
}

}  // namespace pelmo
