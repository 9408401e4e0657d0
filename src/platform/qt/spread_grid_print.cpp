// The spreadsheet grid printed whole, headings included: columns in bands the page width
// holds, rows over as many pages as needed, in colour or black and white.
#include <QHeaderView>
#include <QPainter>
#include <algorithm>
#include <vector>

#include "platform/qt/printer_port.h"
#include "platform/qt/qtext.h"
#include "platform/qt/spread_grid.h"
#include "platform/qt/spread_grid_parts.h"
#include "platform/qt/units.h"

namespace pelmo {

// Splits the visible columns into bands as wide as the page, then prints all rows of one band over
// its pages before starting the next. Row headers and column headings, if shown on screen, are
// repeated for each band, the headings on every page. Screen widths are scaled to the printer's
// resolution, and the formats come from FormatAt. The result is false if the document can't begin,
// otherwise what EndDoc reports.
bool SpreadGrid::PrintGrid(PrinterPort& printer, bool color) {
    QPainter* p = printer.BeginDoc();
    if (!p) return false;
    QPrinter& device = printer.Device();
    const QRect page = device.pageLayout().paintRectPixels(device.resolution());
    // Printer dots per screen pixel: at 600 and 96 dots per inch it is 6.25, so a column of 100
    // pixels takes 625.
    const double scale = double(device.resolution()) / std::max(1, logicalDpiX());
    QFont f = font();
    p->setFont(f);
    // Measured for the printer, not the screen, so that the row height fits the printed font.
    const QFontMetrics fm(p->font(), &device);
    const int rowHeight = int(fm.height() * 1.5);
    const int pad = int(3 * scale);
    const bool rowHeads = verticalHeader()->isVisible();
    const int headWidth = rowHeads ? int(verticalHeader()->width() * scale) : 0;

    // Columns in bands that fit the page width.
    std::vector<std::vector<int32_t>> bands(1);
    int used = headWidth;
    for (int32_t c = 1; c <= MaxCols(); ++c) {
        if (ColHidden(c)) continue;
        const int w = int(columnWidth(c - 1) * scale);
        // On a page 1000 wide with a header of 100, columns of 400, 400 and 300 give two bands, as
        // 900 + 300 is too much. A column wider than the page still gets a band, never leaving an
        // empty one before it.
        if (!bands.back().empty() && used + w > page.width()) {
            bands.emplace_back();
            used = headWidth;
        }
        bands.back().push_back(c);
        used += w;
    }
    const int lastRow = std::max(DataRowCnt(), 0);
    bool firstPage = true;
    auto cellRect = [&](int x, int y, int w) { return QRect(x, y, w, rowHeight); };
    auto drawRow = [&](int y, int32_t r, const std::vector<int32_t>& band) {
        int x = 0;
        // Row 0 holds the headings, which ignore the column's own colours and alignment.
        const bool heading = r == 0;
        if (rowHeads) {
            QRect box = cellRect(x, y, headWidth);
            if (color && shadowColor_ >= 0) p->fillRect(box, ToQColor(shadowColor_));
            p->drawRect(box);
            p->drawText(box.adjusted(pad, 0, -pad, 0), Qt::AlignLeft | Qt::AlignVCenter, ToQ(Text(0, r)));
            x += headWidth;
        }
        for (int32_t c : band) {
            const int w = int(columnWidth(c - 1) * scale);
            QRect box = cellRect(x, y, w);
            const CellFormat& fmt = FormatAt(c, r);
            if (color) {
                if (heading && shadowColor_ >= 0)
                    p->fillRect(box, ToQColor(shadowColor_));
                else if (!heading && fmt.back)
                    p->fillRect(box, ToQColor(*fmt.back));
            }
            p->setPen(color && !heading && fmt.fore ? ToQColor(*fmt.fore) : QColor(Qt::black));
            p->drawText(box.adjusted(pad, 0, -pad, 0),
                        heading ? Qt::AlignCenter : spread_grid::AlignmentOf(fmt.type), ToQ(Text(c, r)));
            // Back to black before the frame, or it and the next row's header would take the
            // cell's text colour.
            p->setPen(Qt::black);
            p->drawRect(box);
            x += w;
        }
    };
    for (const auto& band : bands) {
        if (!firstPage) printer.NewPage();
        firstPage = false;
        int y = 0;
        const bool headings = horizontalHeader()->isVisible();
        if (headings) {
            drawRow(y, 0, band);
            y += rowHeight;
        }
        for (int32_t r = 1; r <= lastRow; ++r) {
            if (isRowHidden(r - 1)) continue;
            // The row must fit whole: with rows of 40 on a page of 100, a heading and one row fit,
            // and the next row starts a new page.
            if (y + rowHeight > page.height()) {
                printer.NewPage();
                y = 0;
                if (headings) {
                    drawRow(y, 0, band);
                    y += rowHeight;
                }
            }
            drawRow(y, r, band);
            y += rowHeight;
        }
    }
    return printer.EndDoc();
}

}  // namespace pelmo
