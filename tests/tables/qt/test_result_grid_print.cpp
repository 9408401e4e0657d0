// A result grid printed to the PDF printer: rows over as many pages as they need, columns in
// bands the page's width holds, the header and title lines taking room on every page.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/qt/printer_port.h"
#include "support/pdf_content.h"
#include "support/test_env.h"
#include "tables/qt/result_grid.h"

namespace pelmo::test {
namespace {

namespace fs = std::filesystem;

std::unique_ptr<ResultTable> Table(int32_t rows, int32_t cols) {
    auto t = std::make_unique<ResultTable>();
    t->Reset(rows, cols);
    t->corner = "Node";
    for (int32_t r = 0; r < rows; ++r) t->rowLabels[std::size_t(r)] = "N" + std::to_string(r + 1);
    for (int32_t c = 1; c <= cols; ++c) {
        TableColumn& column = t->Column(c);
        column.entry = "Head " + std::to_string(c);
        column.unit = "m";
        column.withUnit = c % 2 == 0;
        column.width = 14;
        column.backColor = c == 2 ? 0xC0FFC0 : -1;
        column.style = CellStyle::Fixed2;
        column.values.assign(std::size_t(rows), 12.5f);
    }
    return t;
}

// The pages of the PDF the grid printed; -1 when the print failed. The pages foreseen before
// the print are the pages printed.
int32_t PrintedPages(ResultGrid& grid, const ResultGrid::PrintRequest& request) {
    const fs::path pdf = MakeTempDir("gridprint") / "grid.pdf";
    PrinterPort printer;
    EXPECT_TRUE(printer.SelectPrinter(PrinterPort::kPdfPrinterName));
    printer.SetOutputFileName(pdf.string());
    const ResultGrid::PrintPages foreseen = grid.PagesOfPrint(printer.Device(), request);
    if (!grid.PrintGrid(printer, request)) return -1;
    const std::string bytes = ReadFileBytes(pdf);
    EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
    const int32_t pages = PdfPageCount(bytes);
    EXPECT_EQ(foreseen.pages, pages);
    EXPECT_EQ(foreseen.pages, foreseen.copies * foreseen.bands * foreseen.pagesPerBand);
    return pages;
}

TEST(ResultGridPrint, RowsAndColumnsTakeThePagesTheyNeed) {
    struct Case {
        const char* what;
        int32_t rows, cols;
        bool color;
        bool many;  // more than one page
    };
    for (const Case& c :
         {Case{"a small table", 5, 3, true, false}, Case{"no rows", 0, 3, true, false},
          Case{"tall, colour", 300, 3, true, true}, Case{"tall, black on white", 300, 3, false, true},
          Case{"wide: columns in bands", 5, 40, true, true}, Case{"tall and wide", 300, 40, true, true}}) {
        ResultGrid grid;
        grid.SetTable(Table(c.rows, c.cols));
        ResultGrid::PrintRequest request;
        request.color = c.color;
        const int32_t pages = PrintedPages(grid, request);
        ASSERT_GE(pages, 1) << c.what;
        EXPECT_EQ(pages > 1, c.many) << c.what;
    }
}

TEST(ResultGridPrint, HeaderTitlesMarginsAndCopiesTakeTheirRoom) {
    ResultGrid grid;
    grid.SetTable(Table(300, 3));
    ResultGrid::PrintRequest plain;
    const int32_t pages = PrintedPages(grid, plain);
    ASSERT_GT(pages, 1);

    ResultGrid::PrintRequest framed = plain;
    framed.header = "Town";
    framed.titles = {"Nodes at 03:00", "", "Filter: Head > 30"};
    framed.marginTop = 0.2f;
    framed.marginBottom = 0.2f;
    EXPECT_GT(PrintedPages(grid, framed), pages);

    ResultGrid::PrintRequest twice = plain;
    twice.copies = 2;
    EXPECT_EQ(PrintedPages(grid, twice), 2 * pages);
}

// Every cell's text is on the page, numbers and names alike, also a name with a character
// outside the plain letters.
TEST(ResultGridPrint, EveryCellsTextIsPrinted) {
    auto table = Table(3, 2);
    table->rowLabels = {"N1", "KNOOP\xC9", "N3"};
    table->Column(2).values = {1.25f, -7.5f, 1234.5f};
    ResultGrid grid;
    grid.SetTable(std::move(table));
    const fs::path pdf = MakeTempDir("gridtext") / "grid.pdf";
    PrinterPort printer;
    ASSERT_TRUE(printer.SelectPrinter(PrinterPort::kPdfPrinterName));
    printer.SetOutputFileName(pdf.string());
    ASSERT_TRUE(grid.PrintGrid(printer, ResultGrid::PrintRequest{}));
    std::string text;
    for (const std::string& line : PdfTextLines(ReadFileBytes(pdf))) text += line + "|";
    for (const char* shown : {"Node", "Head 1", "Head 2", "N1", "N3", "12.50", "1.25", "-7.50", "1234.50"})
        EXPECT_NE(text.find(shown), std::string::npos) << shown << " in " << text;
    EXPECT_NE(text.find("KNOOP\xC3\x89"), std::string::npos) << text;
}

}  // namespace
}  // namespace pelmo::test
