#pragma once
// The read-only grid of the result table windows: a table view over a model of our own that
// shows a ResultTable (tables/result_table.h). The heading row is the view's horizontal
// header (an entry and its unit on two lines), the heading column its vertical header, and
// the corner cell is drawn on the view's corner. Only the cells on the screen are formatted,
// so a table of tens of thousands of rows is shown as soon as its numbers are read.
#include <QAbstractTableModel>
#include <QFont>
#include <QTableView>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tables/result_table.h"

class QAbstractButton;
class QPrinter;

namespace pelmo {

class PrinterPort;

class ResultTableModel : public QAbstractTableModel {
public:
    explicit ResultTableModel(QObject* parent = nullptr);
    void SetTable(std::unique_ptr<ResultTable> table);
    // The rows or cells of the table changed in place (a filter).
    void TableChanged();
    const ResultTable& Table() const { return *table_; }
    ResultTable& Table() { return *table_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::unique_ptr<ResultTable> table_;
};

class ResultGrid : public QTableView {
public:
    explicit ResultGrid(QWidget* parent = nullptr);

    // Shows the table; the scroll position and the current cell stay where the new table
    // still has them.
    void SetTable(std::unique_ptr<ResultTable> table);
    const ResultTable& Table() const { return model_->Table(); }
    ResultTable& Table() { return model_->Table(); }
    // Shows the table again after its rows changed in place.
    void TableChanged();

    // Counted as the windows count: row 0 the headings, column 0 the row labels.
    int32_t MaxRows() const { return Table().Rows(); }
    int32_t MaxCols() const { return Table().Cols(); }
    std::string Text(int32_t col, int32_t row) const { return Table().Text(col, row); }
    bool ColHidden(int32_t col) const;

    // The width of a character of the grid's font, and a text's width in such characters.
    double CharWidth() const;
    double TextChars(const std::string& text) const;

    // The selected cells as text: cells separated by tabs, rows by CR LF, hidden columns
    // left out; the heading row comes with a block of whole columns and the row labels with
    // a block of whole rows.
    std::string SelectedText() const;
    // Puts SelectedText on the clipboard; false when the clipboard refused it.
    bool ClipboardCopy();
    // Prints the whole table over as many pages as it needs, the headings repeated on each;
    // colour off prints black on white. The header (when not empty) and the title lines (what
    // the table shows: its time step, run, filters) stand above the table on every page; the
    // margins are fractions of the printable page (left, right, top, bottom). The copies are
    // pages of one document, so that a PDF file is asked for once. False when the printer
    // could not start or finish.
    struct PrintRequest {
        bool color = true;
        std::string header;
        std::vector<std::string> titles;
        float marginLeft = 0, marginRight = 0, marginTop = 0, marginBottom = 0;
        int32_t copies = 1;
    };
    bool PrintGrid(PrinterPort& printer, const PrintRequest& request) {
        return PrintGrid(printer, request, {}) == PrintOutcome::kPrinted;
    }
    // The same, `pageDone` told each page as it is done (1, 2 ...): false stops the print,
    // with the document left open for the caller to abandon.
    enum class PrintOutcome { kPrinted, kFailed, kStopped };
    PrintOutcome PrintGrid(PrinterPort& printer, const PrintRequest& request,
                           const std::function<bool(int32_t page)>& pageDone);
    // The pages a print takes on the device as it is set up, before the document begins: the
    // copies of the bands of columns the page's width holds, each over the pages its rows take.
    struct PrintPages {
        int32_t pages = 1, bands = 1, pagesPerBand = 1, copies = 1;
    };
    PrintPages PagesOfPrint(QPrinter& device, const PrintRequest& request) const;
    bool PrintGrid(PrinterPort& printer, bool color) {
        PrintRequest request;
        request.color = color;
        return PrintGrid(printer, request);
    }

    // Off: nothing is drawn until it is switched on again.
    void SetReDraw(bool on);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyLayout();
    int ColumnPixels(int32_t col) const;
    int HeadingPixels() const;

    ResultTableModel* model_ = nullptr;
    QAbstractButton* corner_ = nullptr;
    mutable bool advancesSet_ = false;
    mutable QFont advanceFont_;
    mutable std::array<double, 256> advances_{};
    mutable double charWidth_ = 1;
};

}  // namespace pelmo
