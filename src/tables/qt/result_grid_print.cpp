// The result grid on paper: the page's room within its margins, the columns in bands the
// page's width holds, and the pages of each band with the header, titles and headings on top.
// A page is drawn in few steps, whatever its cells: its backgrounds a rectangle per column,
// its rules in one pass, and each row's texts as one run of glyphs laid out from the widths of
// the font's characters, taken once per print.
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QLine>
#include <QPainter>
#include <QRawFont>
#include <algorithm>
#include <array>
#include <functional>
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

// The glyph and width of each character a cell can hold (the Windows-1252 set) in the
// printer's font, so that a row's texts are placed without being laid out one by one. A
// character the font lacks has none, and its cell is laid out as text.
class CellGlyphs {
public:
    explicit CellGlyphs(const QFont& printerFont) : raw_(QRawFont::fromFont(printerFont)) {
        if (!raw_.isValid()) return;
        for (int c = 1; c < 256; ++c) {
            const QString one = ToQ(std::string(1, char(c)));
            const QList<quint32> glyphs = raw_.glyphIndexesForString(one);
            if (one.size() != 1 || glyphs.size() != 1 || (glyphs[0] == 0 && c != ' ')) continue;
            glyph_[std::size_t(c)] = glyphs[0];
            advance_[std::size_t(c)] = raw_.advancesForGlyphIndexes(glyphs).value(0).x();
            known_[std::size_t(c)] = true;
        }
    }
    const QRawFont& Font() const { return raw_; }
    // The text's width; false when a character of it has no glyph here.
    bool Width(const std::string& text, double& width) const {
        width = 0;
        if (!raw_.isValid()) return false;
        for (unsigned char c : text) {
            if (!known_[c]) return false;
            width += advance_[c];
        }
        return true;
    }
    // The text's glyphs from x on along the baseline.
    void Place(const std::string& text, double x, double baseline, QList<quint32>& glyphs,
               QList<QPointF>& positions) const {
        for (unsigned char c : text) {
            glyphs.push_back(glyph_[c]);
            positions.push_back(QPointF(x, baseline));
            x += advance_[c];
        }
    }

private:
    QRawFont raw_;
    std::array<quint32, 256> glyph_{};
    std::array<double, 256> advance_{};
    std::array<bool, 256> known_{};
};

// What a print of the table takes: the layout on the page and the pages of each band.
struct PrintPlan {
    PageRoom room;
    std::vector<int> widths;  // index = column (0 unused)
    std::vector<std::vector<int32_t>> bands;
    int headWidth = 0;
    int lineHeight = 0, rowHeight = 0, headHeight = 0;
    int pad = 0;
    int topHeight = 0;  // the header and title lines with a blank line under them
    int32_t rowsPerPage = 1, pagesPerBand = 1, copies = 1;
    int32_t Pages() const { return copies * int32_t(bands.size()) * pagesPerBand; }
};

// Draws the table's pages, band after band, for each copy.
class TablePages {
public:
    TablePages(PrinterPort& printer, QPainter& p, const ResultTable& t,
               const ResultGrid::PrintRequest& request, const PrintPlan& plan, const QFont& printerFont)
        : printer_(printer), p_(p), t_(t), request_(request), l_(plan), glyphs_(printerFont) {
        const QFontMetricsF fm(printerFont);
        ascent_ = fm.ascent();
        textHeight_ = fm.ascent() + fm.descent();
        // The header and the title lines above the table on every page.
        if (!request.header.empty()) lines_.push_back(request.header);
        for (const std::string& title : request.titles)
            if (!title.empty()) lines_.push_back(title);
    }

    ResultGrid::PrintOutcome Print(const std::function<bool(int32_t page)>& pageDone) {
        int32_t page = 0;
        for (int32_t copy = 1; copy <= l_.copies; ++copy)
            for (const auto& band : l_.bands)
                for (int32_t first = 1; first == 1 || first <= t_.Rows(); first += l_.rowsPerPage) {
                    if (page > 0 && !NewPage()) return ResultGrid::PrintOutcome::kFailed;
                    DrawPage(band, first, std::min(t_.Rows(), first + l_.rowsPerPage - 1));
                    ++page;
                    if (pageDone && !pageDone(page)) return ResultGrid::PrintOutcome::kStopped;
                }
        return ResultGrid::PrintOutcome::kPrinted;
    }

private:
    // The header and title lines (the room they take is the plan's topHeight).
    void PageTop() {
        int y = 0;
        for (const std::string& line : lines_) {
            p_.drawText(QRect(0, y, l_.room.page.width(), l_.lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                        ToQ(line));
            y += l_.lineHeight;
        }
    }

    // Rows first .. last (none when last < first) of a band under its heading row.
    void DrawPage(const std::vector<int32_t>& band, int32_t first, int32_t last) {
        p_.setPen(Qt::black);
        PageTop();
        const int top = l_.topHeight, body = top + l_.headHeight;
        const int rows = std::max(0, last - first + 1), bottom = body + rows * l_.rowHeight;
        std::vector<int> edges{0, l_.headWidth};
        for (int32_t c : band) edges.push_back(edges.back() + l_.widths[std::size_t(c)]);
        if (request_.color) {
            p_.fillRect(QRect(0, top, edges.back(), l_.headHeight), QColor(224, 224, 224));
            p_.fillRect(QRect(0, body, l_.headWidth, bottom - body), QColor(224, 224, 224));
            for (std::size_t i = 0; i < band.size(); ++i)
                if (const int32_t back = t_.Column(band[i]).backColor; back >= 0)
                    p_.fillRect(QRect(edges[i + 1], body, edges[i + 2] - edges[i + 1], bottom - body),
                                ToQColor(back));
        }
        QList<QLine> rules;
        for (int y : {top, body}) rules.push_back(QLine(0, y, edges.back(), y));
        for (int r = 1; r <= rows; ++r)
            rules.push_back(QLine(0, body + r * l_.rowHeight, edges.back(), body + r * l_.rowHeight));
        for (int x : edges) rules.push_back(QLine(x, top, x, bottom));
        p_.drawLines(rules);
        HeadingRow(top, band, edges);
        for (int32_t r = first; r <= last; ++r) DataRow(body + (r - first) * l_.rowHeight, r, band, edges);
    }

    void HeadingRow(int y, const std::vector<int32_t>& band, const std::vector<int>& edges) {
        const QRect corner(0, y, l_.headWidth, l_.headHeight);
        p_.drawText(corner.adjusted(l_.pad, 0, -l_.pad, 0), Qt::AlignLeft | Qt::AlignVCenter, ToQ(t_.corner));
        for (std::size_t i = 0; i < band.size(); ++i) {
            const TableColumn& column = t_.Column(band[i]);
            const QString text = column.withUnit && !column.unit.empty()
                                     ? ToQ(column.entry) + "\n" + ToQ(column.unit)
                                     : ToQ(column.entry);
            const QRect box(edges[i + 1], y, edges[i + 2] - edges[i + 1], l_.headHeight);
            p_.drawText(box.adjusted(l_.pad, 0, -l_.pad, 0), Qt::AlignCenter, text);
        }
    }

    // A row's label and cells as one run of glyphs; a cell with a character the font lacks
    // is laid out as text.
    void DataRow(int y, int32_t r, const std::vector<int32_t>& band, const std::vector<int>& edges) {
        const double baseline = y + (l_.rowHeight - textHeight_) / 2 + ascent_;
        QList<quint32> glyphs;
        QList<QPointF> positions;
        auto cell = [&](const std::string& text, int left, int right, bool number) {
            double width = 0;
            if (!glyphs_.Width(text, width)) {
                p_.drawText(QRect(left, y, right - left, l_.rowHeight).adjusted(l_.pad, 0, -l_.pad, 0),
                            Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft), ToQ(text));
                return;
            }
            glyphs_.Place(text, number ? right - l_.pad - width : left + l_.pad, baseline, glyphs, positions);
        };
        cell(t_.rowLabels[std::size_t(r - 1)], 0, l_.headWidth, false);
        for (std::size_t i = 0; i < band.size(); ++i)
            cell(t_.Text(band[i], r), edges[i + 1], edges[i + 2], t_.NumberCell(band[i], r));
        if (glyphs.isEmpty()) return;
        QGlyphRun run;
        run.setRawFont(glyphs_.Font());
        run.setGlyphIndexes(glyphs);
        run.setPositions(positions);
        p_.drawGlyphRun(QPointF(0, 0), run);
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
    const PrintPlan& l_;
    CellGlyphs glyphs_;
    double ascent_ = 0, textHeight_ = 0;
    std::vector<std::string> lines_;
};

// The layout of a print on the printer's pages, from the grid as it shows the table.
PrintPlan PlanOf(const ResultGrid& grid, QPrinter& device, const ResultGrid::PrintRequest& request,
                 int headingPixels) {
    PrintPlan plan;
    plan.room = RoomWithin(device.pageLayout().paintRectPixels(device.resolution()), request);
    const double scale = double(device.resolution()) / std::max(1, grid.logicalDpiX());
    const QFontMetrics fm(grid.font(), &device);
    plan.lineHeight = fm.height();
    plan.pad = int(3 * scale);
    const ResultTable& t = grid.Table();
    plan.headWidth = int(headingPixels * scale);
    // A heading with a unit takes two lines.
    int headLines = 1;
    for (int32_t c = 1; c <= t.Cols(); ++c)
        if (t.Column(c).withUnit && !t.Column(c).unit.empty()) headLines = 2;
    plan.rowHeight = std::max(1, int(plan.lineHeight * 1.4));
    plan.headHeight = plan.lineHeight * headLines + int(plan.lineHeight * 0.4);
    plan.widths.assign(std::size_t(t.Cols()) + 1, 0);
    std::vector<bool> hidden(plan.widths.size(), false);
    for (int32_t c = 1; c <= t.Cols(); ++c) {
        hidden[std::size_t(c)] = grid.ColHidden(c);
        plan.widths[std::size_t(c)] = int(grid.columnWidth(c - 1) * scale);
    }
    plan.bands = ColumnBands(plan.widths, hidden, plan.headWidth, plan.room.page.width());
    int lines = request.header.empty() ? 0 : 1;
    for (const std::string& title : request.titles) lines += title.empty() ? 0 : 1;
    plan.topHeight = lines == 0 ? 0 : (lines + 1) * plan.lineHeight;
    // At least one row on a page, however little room the headings leave.
    plan.rowsPerPage =
        std::max(1, (plan.room.page.height() - plan.topHeight - plan.headHeight) / plan.rowHeight);
    plan.pagesPerBand = std::max(1, (t.Rows() + plan.rowsPerPage - 1) / plan.rowsPerPage);
    plan.copies = std::max(1, request.copies);
    return plan;
}

}  // namespace

ResultGrid::PrintPages ResultGrid::PagesOfPrint(QPrinter& device, const PrintRequest& request) const {
    const PrintPlan plan = PlanOf(*this, device, request, HeadingPixels());
    return {plan.Pages(), int32_t(plan.bands.size()), plan.pagesPerBand, plan.copies};
}

ResultGrid::PrintOutcome ResultGrid::PrintGrid(PrinterPort& printer, const PrintRequest& request,
                                               const std::function<bool(int32_t page)>& pageDone) {
    QPainter* p = printer.BeginDoc();
    if (!p) return PrintOutcome::kFailed;
    // The table as it is once the document has begun: what the windows do while the pages are
    // made (a time bar moved by the playback) does not reach the print.
    const ResultTable table = Table();
    QPrinter& device = printer.Device();
    const PrintPlan plan = PlanOf(*this, device, request, HeadingPixels());
    p->save();
    p->translate(plan.room.left, plan.room.top);
    p->setFont(font());
    const QFont printerFont(font(), &device);
    TablePages pages(printer, *p, table, request, plan, printerFont);
    const PrintOutcome outcome = pages.Print(pageDone);
    p->restore();
    if (outcome != PrintOutcome::kPrinted) return outcome;
    return printer.EndDoc() ? PrintOutcome::kPrinted : PrintOutcome::kFailed;
}

}  // namespace pelmo
