#pragma once
// The program's current printer (`Printer`): which printer, its page size, orientation,
// paper source, copies and colour mode, and a document to draw on with a QPainter. Besides
// the system's printers a PDF printer is always there, so printing works on machines without
// a printer and in tests.
#include <QPainter>
#include <QPrinter>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace pelmo {

class PrinterPort {
public:
    // The name under which the PDF printer is listed.
    static const char* const kPdfPrinterName;

    // The program's one current printer.
    static PrinterPort& Current();

    PrinterPort();
    ~PrinterPort();
    PrinterPort(const PrinterPort&) = delete;
    PrinterPort& operator=(const PrinterPort&) = delete;

    // The system's printers in the system's order, then the PDF printer. Asks the printing
    // system, which may be slow to answer: for a print dialog, not on every key.
    std::vector<std::string> PrinterNames() const;
    // How many printers the last look-up found, the PDF printer among them (1 before any),
    // without asking the printing system: what the menus read.
    static int32_t KnownPrinterCount();
    // Chooses a printer by name, without regard to case; false (and no change) when there is
    // no printer of that name.
    bool SelectPrinter(const std::string& name);
    std::string DeviceName() const;
    bool IsPdf() const;

    // 1 portrait, 2 landscape.
    int32_t Orientation() const;
    void SetOrientation(int32_t orientation);
    // Paper sizes by their Windows paper code (9 A4, 1 Letter, 8 A3 ...) and name.
    int32_t PaperSize() const;
    bool SetPaperSize(int32_t code);
    std::vector<std::pair<int32_t, std::string>> PaperSizes() const;
    // Paper sources by their Windows bin code (1 upper/only one, 2 lower, 4 manual, 7 auto
    // ...); -1 and an empty list where the system does not tell. The printing system names
    // only the source in use, so the list holds at most that one.
    int32_t PaperBin() const;
    bool SetPaperBin(int32_t code);
    std::vector<std::pair<int32_t, std::string>> PaperBins() const;
    int32_t Copies() const;
    void SetCopies(int32_t copies);
    // 1 monochrome, 2 colour.
    int32_t ColorMode() const;
    void SetColorMode(int32_t mode);
    // 2 for a monochrome printer, 2^24 for a colour one.
    int64_t ColourCount() const;

    // The printable area of the page, in inches, and the paper, in twips.
    double PrintableWidthInches() const;
    double PrintableHeightInches() const;
    double PaperWidthTwips() const;

    // The PDF printer writes this file; without one, BeginDoc asks for a name in a file
    // dialog with this title and filter (the shell gives them in the user's language, before
    // any printer is asked for).
    static void SetPdfDialogTexts(const std::string& title, const std::string& filter);
    static const std::string& PdfDialogTitle();
    // Whether the PDF file may be written at that path, asked before a document is begun
    // there (the shell's: never over a file of the open project, and a file replaced only
    // when the user says so: `chosen` for a name of BeginDoc's own file dialog, whose
    // replacing is asked; a name given before, in the printer dialog, was confirmed there);
    // false when it may not, the user told why. A name chosen in the file dialog is then asked
    // again, one given before is dropped and nothing printed.
    static std::function<bool(const std::string& path, bool chosen)>& PdfTargetCheck();
    void SetOutputFileName(const std::string& path);
    std::string OutputFileName() const;

    // Starts a document and gives the painter to draw on (device units of the printer);
    // nullptr when it cannot start (no PDF file chosen, a PDF file name that is a folder,
    // FIFO or device, printer unreachable). While a
    // document is open the same painter is returned.
    QPainter* BeginDoc();
    // True when the last BeginDoc gave nullptr because the user cancelled the PDF file name.
    bool BeginCancelled() const { return beginCancelled_; }
    bool Printing() const { return painter_ != nullptr; }
    bool NewPage();
    // Ends the document and sends it to the printer (or writes the PDF file: written under
    // its partial name, platform/partial_file.h, it takes its own name once whole, a file
    // that had the name kept as its backup).
    bool EndDoc();
    // Abandons the document; a PDF file begun is removed, and a file of that name before it
    // stays as it was.
    void KillDoc();

    // The Qt printer behind it (for the printer dialog and page painting).
    QPrinter& Device() { return *printer_; }
    // Takes over what a printer dialog chose on Device().
    void AdoptDeviceSettings();

private:
    void UsePdf();
    // The PDF file written: the partial file takes its name when the document is whole (ok),
    // else goes. False when the document is not there under its name.
    bool FinishPdf(bool ok);
    std::string pdfWritten_;  // the PDF file's path while a document is open ("" for none)
    std::string pdfPartial_;  // the name it is written under until it is whole

    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<QPainter> painter_;
    // The name of the PDF file, asked in a dialog; false after a cancel.
    bool ChoosePdfFile();
    std::string pdfFile_;
    bool pdfFileChosenForDoc_ = false;
    bool beginCancelled_ = false;
};

}  // namespace pelmo
