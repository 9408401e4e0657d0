// The result grid on paper: the page's room within its margins, the columns in bands the
// page's width holds, and the pages of each band with the header, titles and headings on top.
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/qt/printer_port.h"
#include "platform/qt/qtext.h"
#include "platform/qt/units.h"
#include "tables/qt/result_grid.h"

namespace pelmo {

namespace {

// The room for the table: the printable area less the margins (fractions of it, at most
// 0.45 each), with the offset of its top left corner.
struct PageRoom {
    int left = 0, top = 0;
    QRect page;
};

PageRoom RoomWithin(const QRect& printable, const ResultGrid::PrintRequest& request) {
    auto fraction = [](float f) { return std::clamp(double(f), 0.0, 0.45); };
    PageRoom room;
    room.left = int(printable.width() * fraction(request.marginLeft));
    room.top = int(printable.height() * fraction(request.marginTop));
    room.page = QRect(
        0, 0,
        std::max(1, printable.width() - room.left - int(printable.width() * fraction(request.marginRight))),
        std::max(1,
                 printable.height() - room.top - int(printable.height() * fraction(request.marginBottom))));
    return room;
}

// The shown columns in bands that fit the page's width, the heading column starting each
// band; widths[c] is column c's width on paper.
std::vector<std::vector<int32_t>> ColumnBands(const std::vector<int>& widths, const std::vector<bool>& hidden,
                                              int headWidth, int pageWidth) {
    std::vector<std::vector<int32_t>> bands(1);
    int used = headWidth;
    for (int32_t c = 1; c < int32_t(widths.size()); ++c) {
        if (hidden[std::size_t(c)]) continue;
        const int w = widths[std::size_t(c)];
        if (!bands.back().empty() && used + w > pageWidth) {
            bands.emplace_back();
            used = headWidth;
        }
        bands.back().push_back(c);
        used += w;
    }
    return bands;
}

// Draws the table's pages, band after band, for each copy.
class TablePages {
public:
    struct Layout {
        PageRoom room;
        std::vector<int> widths;  // index = column (0 unused)
        int headWidth = 0;
        int lineHeight = 0, rowHeight = 0, headHeight = 0;
        int pad = 0;
    };

    TablePages(PrinterPort& printer, QPainter& p, const ResultTable& t,
               const ResultGrid::PrintRequest& request, Layout layout)
        : printer_(printer), p_(p), t_(t), request_(request), l_(std::move(layout)) {
        // The header and the title lines above the table on every page.
        if (!request.header.empty()) lines_.push_back(request.header);
        for (const std::string& title : request.titles)
            if (!title.empty()) lines_.push_back(title);
    }

    // False when a new page could not be started.
    bool Print(const std::vector<std::vector<int32_t>>& bands) {
        bool firstPage = true;
        for (int32_t copy = 1; copy <= std::max(1, request_.copies); ++copy)
            for (const auto& band : bands) {
                if (!firstPage && !NewPage()) return false;
                firstPage = false;
                if (!PrintBand(band)) return false;
            }
        return true;
    }

private:
    bool PrintBand(const std::vector<int32_t>& band) {
        int y = PageTop();
        HeadingRow(y, band);
        y += l_.headHeight;
        for (int32_t r = 1; r <= t_.Rows(); ++r) {
            if (y + l_.rowHeight > l_.room.page.height()) {
                if (!NewPage()) return false;
                y = PageTop();
                HeadingRow(y, band);
                y += l_.headHeight;
            }
            DataRow(y, r, band);
            y += l_.rowHeight;
        }
        return true;
    }

    void Cell(const QRect& box, const QString& text, int alignment, int32_t back, bool heading) {
        if (request_.color && heading) p_.fillRect(box, QColor(224, 224, 224));
        if (request_.color && back >= 0) p_.fillRect(box, ToQColor(back));
        p_.setPen(Qt::black);
        p_.drawRect(box);
        p_.drawText(box.adjusted(l_.pad, 0, -l_.pad, 0), alignment, text);
    }

    // The header and title lines; the height they take with a blank line under them.
    int PageTop() {
        if (lines_.empty()) return 0;
        p_.setPen(Qt::black);
        int y = 0;
        for (const std::string& line : lines_) {
            p_.drawText(QRect(0, y, l_.room.page.width(), l_.lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                        ToQ(line));
            y += l_.lineHeight;
        }
        return y + l_.lineHeight;
    }

    void HeadingRow(int y, const std::vector<int32_t>& band) {
        Cell(QRect(0, y, l_.headWidth, l_.headHeight), ToQ(t_.corner), Qt::AlignLeft | Qt::AlignVCenter, -1,
             true);
        int x = l_.headWidth;
        for (int32_t c : band) {
            const int w = l_.widths[std::size_t(c)];
            const TableColumn& column = t_.Column(c);
            const QString text = column.withUnit && !column.unit.empty()
                                     ? ToQ(column.entry) + "\n" + ToQ(column.unit)
                                     : ToQ(column.entry);
            Cell(QRect(x, y, w, l_.headHeight), text, Qt::AlignCenter, -1, true);
            x += w;
        }
    }

    void DataRow(int y, int32_t r, const std::vector<int32_t>& band) {
        Cell(QRect(0, y, l_.headWidth, l_.rowHeight), ToQ(t_.rowLabels[std::size_t(r - 1)]),
             Qt::AlignLeft | Qt::AlignVCenter, -1, true);
        int x = l_.headWidth;
        for (int32_t c : band) {
            const int w = l_.widths[std::size_t(c)];
            Cell(QRect(x, y, w, l_.rowHeight), ToQ(t_.Text(c, r)),
                 Qt::AlignVCenter | (t_.NumberCell(c, r) ? Qt::AlignRight : Qt::AlignLeft),
                 t_.Column(c).backColor, false);
            x += w;
        }
    }

    // The margins' offset holds on the new page too.
    bool NewPage() {
        p_.restore();
        const bool ok = printer_.NewPage();
        p_.save();
        p_.translate(l_.room.left, l_.room.top);
        return ok;
    }

    PrinterPort& printer_;
    QPainter& p_;
    const ResultTable& t_;
    const ResultGrid::PrintRequest& request_;
    const Layout l_;
    std::vector<std::string> lines_;
};

}  // namespace

bool ResultGrid::PrintGrid(PrinterPort& printer, const PrintRequest& request) {
    QPainter* p = printer.BeginDoc();
    if (!p) return false;
    QPrinter& device = printer.Device();
    TablePages::Layout layout;
    layout.room = RoomWithin(device.pageLayout().paintRectPixels(device.resolution()), request);
    p->save();
    p->translate(layout.room.left, layout.room.top);
    const double scale = double(device.resolution()) / std::max(1, logicalDpiX());
    p->setFont(font());
    const QFontMetrics fm(p->font(), &device);
    layout.lineHeight = fm.height();
    layout.pad = int(3 * scale);
    const ResultTable& t = Table();
    layout.headWidth = int(HeadingPixels() * scale);
    // A heading with a unit takes two lines.
    int headLines = 1;
    for (int32_t c = 1; c <= t.Cols(); ++c)
        if (t.Column(c).withUnit && !t.Column(c).unit.empty()) headLines = 2;
    layout.rowHeight = int(layout.lineHeight * 1.4);
    layout.headHeight = layout.lineHeight * headLines + int(layout.lineHeight * 0.4);
    layout.widths.assign(std::size_t(t.Cols()) + 1, 0);
    std::vector<bool> hidden(layout.widths.size(), false);
    for (int32_t c = 1; c <= t.Cols(); ++c) {
        hidden[std::size_t(c)] = ColHidden(c);
        layout.widths[std::size_t(c)] = int(columnWidth(c - 1) * scale);
    }
    const auto bands = ColumnBands(layout.widths, hidden, layout.headWidth, layout.room.page.width());
    TablePages pages(printer, *p, t, request, std::move(layout));
    if (!pages.Print(bands)) return false;
    p->restore();
    return printer.EndDoc();
}

}  // namespace pelmo
