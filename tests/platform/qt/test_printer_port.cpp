// Printing through the PDF printer, which is always there.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "platform/qt/printer_port.h"
#include "platform/qt/qtext.h"
#include "platform/recording_ui.h"
#include "support/test_env.h"

using namespace pelmo;
namespace fs = std::filesystem;

// Selects the PDF printer by name, sets up the page and prints documents to files in temporary
// folders. A document runs from BeginDoc, which gives the painter or null, through NewPage to
// EndDoc, which keeps the file, or KillDoc, which drops it. The output name must be set before
// BeginDoc; without one the printer asks for it in a save dialog. The later tests follow the files
// on disk through these steps.
TEST(PrinterPort, APdfPrinterIsAlwaysListed) {
    PrinterPort printer;
    std::vector<std::string> names = printer.PrinterNames();
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.back(), PrinterPort::kPdfPrinterName);
    EXPECT_TRUE(printer.SelectPrinter("pdf FILE"));  // case-blind
    EXPECT_TRUE(printer.IsPdf());
    EXPECT_EQ(printer.DeviceName(), PrinterPort::kPdfPrinterName);
    // A name that is not found leaves the printer chosen before it selected.
    EXPECT_FALSE(printer.SelectPrinter("No such printer"));
    EXPECT_TRUE(printer.IsPdf());
}

TEST(PrinterPort, PageSizeOrientationAndPrintableArea) {
    PrinterPort printer;
    ASSERT_TRUE(printer.SelectPrinter(PrinterPort::kPdfPrinterName));
    ASSERT_TRUE(printer.SetPaperSize(9));  // A4
    EXPECT_EQ(printer.PaperSize(), 9);
    // Orientation 1 is upright and 2 is on its side, as the printable width and height show.
    printer.SetOrientation(1);
    const double portraitW = printer.PrintableWidthInches(), portraitH = printer.PrintableHeightInches();
    EXPECT_GT(portraitH, portraitW);
    // A twip is 1/1440 inch, so the 210 mm of A4 are 210 / 25.4 * 1440 = about 11906 twips. The
    // slack of 20 twips is about 0.35 mm.
    EXPECT_NEAR(printer.PaperWidthTwips(), 210 / 25.4 * 1440, 20);
    printer.SetOrientation(2);
    EXPECT_EQ(printer.Orientation(), 2);
    EXPECT_GT(printer.PrintableWidthInches(), printer.PrintableHeightInches());
    auto sizes = printer.PaperSizes();
    EXPECT_TRUE(std::any_of(sizes.begin(), sizes.end(), [](const auto& s) { return s.first == 9; }));
    printer.SetColorMode(1);
    // Colour mode 1 is black and white, two colours; mode 2 has 24 bits of colour.
    EXPECT_EQ(printer.ColourCount(), 2);
    printer.SetColorMode(2);
    EXPECT_EQ(printer.ColourCount(), int64_t(1) << 24);
    // The PDF printer has no paper bins: the current bin is -1 and the list is empty.
    EXPECT_EQ(printer.PaperBin(), -1);
    EXPECT_TRUE(printer.PaperBins().empty());
}

TEST(PrinterPort, APdfPrintProducesAPdfFile) {
    fs::path file = test::MakeTempDir("print") / "page.pdf";
    PrinterPort printer;
    ASSERT_TRUE(printer.SelectPrinter(PrinterPort::kPdfPrinterName));
    printer.SetOutputFileName(file.string());
    // The painter stays with the printer and is not deleted here. The same pointer goes on drawing
    // after NewPage.
    QPainter* p = printer.BeginDoc();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(printer.Printing());
    p->drawText(100, 100, "Node N1: 12.5 m");
    p->drawLine(100, 200, 2000, 200);
    EXPECT_TRUE(printer.NewPage());
    p->drawText(100, 100, "Page 2");
    EXPECT_TRUE(printer.EndDoc());
    EXPECT_FALSE(printer.Printing());
    std::string bytes = test::ReadFileBytes(file);
    ASSERT_GT(bytes.size(), 500u);
    EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
    EXPECT_FALSE(printer.EndDoc());  // nothing open any more
}

TEST(PrinterPort, WithoutAFileNameThePrinterAsksAndACancelPrintsNothing) {
    ScopedRecordingUi ui;
    PrinterPort printer;
    ASSERT_TRUE(printer.SelectPrinter(PrinterPort::kPdfPrinterName));
    // No answer is queued in the recording UI, so its file dialog counts as cancelled and BeginDoc
    // gives null.
    EXPECT_EQ(printer.BeginDoc(), nullptr);
    ASSERT_EQ(ui.fileDialogs.size(), 1u);
    EXPECT_TRUE(ui.fileDialogs[0].save);

    fs::path file = test::MakeTempDir("ask") / "asked.pdf";
    FileDialogResult chosen;
    chosen.cancelled = false;
    chosen.fileName = file.string();
    ui.fileDialogAnswers.push_back(chosen);
    ASSERT_NE(printer.BeginDoc(), nullptr);
    EXPECT_TRUE(printer.EndDoc());
    EXPECT_TRUE(fs::exists(file));
    // A name given in the dialog serves one document. A name set with SetOutputFileName stays
    // after EndDoc.
    EXPECT_EQ(printer.OutputFileName(), "");  // asked again next time
}

TEST(PrinterPort, KillDocLeavesNoFile) {
    fs::path file = test::MakeTempDir("kill") / "gone.pdf";
    PrinterPort printer;
    ASSERT_TRUE(printer.SelectPrinter(PrinterPort::kPdfPrinterName));
    printer.SetOutputFileName(file.string());
    ASSERT_NE(printer.BeginDoc(), nullptr);
    printer.KillDoc();
    EXPECT_FALSE(printer.Printing());
    EXPECT_FALSE(fs::exists(file));
    // The folder must be empty as well, so a partial file under another name may not stay behind
    // either.
    EXPECT_TRUE(fs::is_empty(file.parent_path()));
}

// A document is written under its partial name (which the next open of a project in that
// folder removes when a print was cut short there) and takes its own name only when whole: the
// file of that name before it stays as it was until then, and after a stopped print.
TEST(PrinterPort, APdfTakesItsNameOnlyWhenWhole) {
    const fs::path dir = test::MakeTempDir("partial");
    const fs::path file = dir / "map.pdf", partial = dir / ".~map.pdf.part";
    for (const bool stopped : {true, false}) {
        SCOPED_TRACE(stopped ? "stopped" : "ended");
        // Written anew in each round, so that both the stopped and the ended print start with an
        // older file under the final name.
        test::WriteFileBytes(file, "the print before");
        PrinterPort printer;
        ASSERT_TRUE(printer.SelectPrinter(PrinterPort::kPdfPrinterName));
        printer.SetOutputFileName(file.string());
        QPainter* p = printer.BeginDoc();
        ASSERT_NE(p, nullptr);
        p->drawText(100, 100, "Node N1: 12.5 m");
        EXPECT_TRUE(printer.NewPage());
        // In the middle of the print both files are there: the partial one being written and the
        // old one with its bytes unchanged.
        EXPECT_TRUE(fs::exists(partial));
        EXPECT_EQ(test::ReadFileBytes(file), "the print before");
        if (stopped) {
            printer.KillDoc();
            EXPECT_EQ(test::ReadFileBytes(file), "the print before");
        } else {
            EXPECT_TRUE(printer.EndDoc());
            EXPECT_EQ(test::ReadFileBytes(file).substr(0, 5), "%PDF-");
            // The port and the Qt device beneath it must both report the final name after the
            // print, not the partial one.
            EXPECT_EQ(printer.OutputFileName(), file.string());
            EXPECT_EQ(FromQ(printer.Device().outputFileName()), file.string());
        }
        EXPECT_FALSE(fs::exists(partial));
    }
}

// A PDF file name that is a FIFO is never opened: the print does not start, and waits on
// nothing.
TEST(PrinterPort, APdfFileNameThatIsAFifoIsNotPrintedTo) {
    const fs::path fifo = test::MakeTempDir("fifo") / "map.pdf";
    // Opening a FIFO to write normally blocks until a reader opens it, and there is none here: a
    // BeginDoc that opened it would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    PrinterPort printer;
    ASSERT_TRUE(printer.SelectPrinter(PrinterPort::kPdfPrinterName));
    printer.SetOutputFileName(fifo.string());
    EXPECT_EQ(printer.BeginDoc(), nullptr);
    EXPECT_FALSE(printer.Printing());
    // KillDoc without an open document must do nothing, and above all not remove the FIFO.
    printer.KillDoc();
    EXPECT_TRUE(fs::is_fifo(fifo));
}
