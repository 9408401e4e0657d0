/*
 * Keeps one QPrinter as the program's current printer and runs a document on it, from BeginDoc
 * through NewPage to EndDoc or KillDoc. A set painter_ means that a document is open. A PDF is
 * written under a partial name, and both endings go through FinishPdf, which puts it in place or
 * removes it. pdfFile_ holds the name asked for, pdfWritten_ the path with links resolved while
 * the PDF is open, and pdfFileChosenForDoc_ tells that the name lasts for this document alone. The
 * settings methods turn Windows codes into Qt's values and back.
 */
#include "platform/qt/printer_port.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrinterInfo>
#include <cstdio>
#include <cstdlib>

#include "platform/common_dialog.h"
#include "platform/fs.h"
#include "platform/partial_file.h"
#include "platform/qt/qtext.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"

namespace pelmo {

const char* const PrinterPort::kPdfPrinterName = "PDF file";

namespace {
// Windows paper-bin codes and the paper sources Qt knows.
struct BinCode {
    QPrinter::PaperSource source;
    int32_t code;
    const char* name;
};
// Read both ways: PaperBin looks for the source, SetPaperBin for the code. A source without a row
// is reported as -1, and a code without one, such as 12, is refused.
const BinCode kBins[] = {
    {QPrinter::OnlyOne, 1, "Only one"},
    {QPrinter::Lower, 2, "Lower"},
    {QPrinter::Middle, 3, "Middle"},
    {QPrinter::Manual, 4, "Manual"},
    {QPrinter::Envelope, 5, "Envelope"},
    {QPrinter::EnvelopeManual, 6, "Envelope manual"},
    {QPrinter::Auto, 7, "Automatic"},
    {QPrinter::Tractor, 8, "Tractor"},
    {QPrinter::SmallFormat, 9, "Small format"},
    {QPrinter::LargeFormat, 10, "Large format"},
    {QPrinter::LargeCapacity, 11, "Large capacity"},
    {QPrinter::Cassette, 14, "Cassette"},
    {QPrinter::FormSource, 15, "Form source"},
};

// Outside the object, so that SetPdfDialogTexts can fill them before Current() builds the printer
// and asks the printing system for its default.
std::string pdfDialogTitle = "Save the printout as a PDF file";
std::string pdfDialogFilter = "PDF files (*.pdf)|*.pdf|";
// Starts at 1 for the PDF printer. PrinterNames, though const, brings it up to date.
int32_t knownPrinterCount = 1;

// The sizes offered by the PDF printer.
const QPageSize::PageSizeId kPdfSizes[] = {QPageSize::A3,     QPageSize::A4,    QPageSize::A5,
                                           QPageSize::Letter, QPageSize::Legal, QPageSize::Tabloid};
}  // namespace

// Built at the first call, which must come after the application object exists, since a QPrinter
// needs one.
PrinterPort& PrinterPort::Current() {
    static PrinterPort printer;
    return printer;
}

PrinterPort::PrinterPort() : printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    QPrinterInfo system = QPrinterInfo::defaultPrinter();
    if (system.isNull())
        UsePdf();
    else
        printer_->setPrinterName(system.printerName());
}

PrinterPort::~PrinterPort() {
    // A painter must end while its device still exists.
    if (painter_) painter_->end();
}

void PrinterPort::UsePdf() {
    printer_->setOutputFormat(QPrinter::PdfFormat);
    printer_->setPrinterName(QString());
}

std::vector<std::string> PrinterPort::PrinterNames() const {
    std::vector<std::string> names;
    for (const QString& name : QPrinterInfo::availablePrinterNames()) names.push_back(FromQ(name));
    names.push_back(kPdfPrinterName);
    // Counts the PDF entry too: two system printers give 3.
    knownPrinterCount = int32_t(names.size());
    return names;
}

int32_t PrinterPort::KnownPrinterCount() {
    return knownPrinterCount;
}

bool PrinterPort::SelectPrinter(const std::string& name) {
    // The printer cannot change under the painter of an open document.
    if (Printing()) return false;
    // Compared first, so this name means the PDF printer even if the system lists one of the same
    // name.
    if (EqualsNoCase(name, kPdfPrinterName)) {
        UsePdf();
        return true;
    }
    for (const QString& system : QPrinterInfo::availablePrinterNames()) {
        if (EqualsNoCase(FromQ(system), name)) {
            printer_->setOutputFormat(QPrinter::NativeFormat);
            printer_->setPrinterName(system);
            return true;
        }
    }
    return false;
}

bool PrinterPort::IsPdf() const {
    return printer_->outputFormat() == QPrinter::PdfFormat;
}

std::string PrinterPort::DeviceName() const {
    return IsPdf() ? kPdfPrinterName : FromQ(printer_->printerName());
}

int32_t PrinterPort::Orientation() const {
    return printer_->pageLayout().orientation() == QPageLayout::Landscape ? 2 : 1;
}

void PrinterPort::SetOrientation(int32_t orientation) {
    printer_->setPageOrientation(orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
}

int32_t PrinterPort::PaperSize() const {
    return printer_->pageLayout().pageSize().windowsId();
}

bool PrinterPort::SetPaperSize(int32_t code) {
    QPageSize::PageSizeId id = QPageSize::id(code);
    // Custom is Qt's reply to a code it has no size for; the present size then stays.
    if (id == QPageSize::Custom) return false;
    return printer_->setPageSize(QPageSize(id));
}

std::vector<std::pair<int32_t, std::string>> PrinterPort::PaperSizes() const {
    std::vector<std::pair<int32_t, std::string>> sizes;
    // Leaves out sizes without a Windows code and keeps the first of two with the same code: a
    // second size of code 9 would not be listed.
    auto add = [&sizes](const QPageSize& size) {
        int32_t code = size.windowsId();
        if (code <= 0) return;
        for (const auto& s : sizes)
            if (s.first == code) return;
        sizes.emplace_back(code, FromQ(size.name()));
    };
    if (IsPdf()) {
        for (QPageSize::PageSizeId id : kPdfSizes) add(QPageSize(id));
    } else {
        for (const QPageSize& size : QPrinterInfo(*printer_).supportedPageSizes()) add(size);
    }
    return sizes;
}

int32_t PrinterPort::PaperBin() const {
    // A PDF has no paper source. The -1 also makes PaperBins return an empty list.
    if (IsPdf()) return -1;
    for (const BinCode& b : kBins)
        if (b.source == printer_->paperSource()) return b.code;
    return -1;
}

bool PrinterPort::SetPaperBin(int32_t code) {
    for (const BinCode& b : kBins) {
        // On the PDF printer no row passes, so every code is refused. True means that the code is
        // known, not that the printer has such a tray.
        if (b.code == code && !IsPdf()) {
            printer_->setPaperSource(b.source);
            return true;
        }
    }
    return false;
}

std::vector<std::pair<int32_t, std::string>> PrinterPort::PaperBins() const {
    std::vector<std::pair<int32_t, std::string>> bins;
    // The printing system tells only the source in use, not the list of sources.
    const int32_t current = PaperBin();
    if (current < 0) return bins;
    for (const BinCode& b : kBins)
        if (b.code == current) bins.emplace_back(b.code, b.name);
    return bins;
}

int32_t PrinterPort::Copies() const {
    return printer_->copyCount();
}
void PrinterPort::SetCopies(int32_t copies) {
    // Zero and negative counts become 1.
    printer_->setCopyCount(copies < 1 ? 1 : copies);
}

int32_t PrinterPort::ColorMode() const {
    return printer_->colorMode() == QPrinter::GrayScale ? 1 : 2;
}
// KEEP-UNUSED: tests set up the colour mode with it.
void PrinterPort::SetColorMode(int32_t mode) {
    printer_->setColorMode(mode == 1 ? QPrinter::GrayScale : QPrinter::Color);
}

int64_t PrinterPort::ColourCount() const {
    return ColorMode() == 1 ? 2 : int64_t(1) << 24;
}

double PrinterPort::PrintableWidthInches() const {
    return printer_->pageLayout().paintRect(QPageLayout::Inch).width();
}
double PrinterPort::PrintableHeightInches() const {
    return printer_->pageLayout().paintRect(QPageLayout::Inch).height();
}
double PrinterPort::PaperWidthTwips() const {
    // A point is 20 twips: a page 595 points wide gives 11900.
    return printer_->pageLayout().fullRect(QPageLayout::Point).width() * 20;
}

void PrinterPort::SetPdfDialogTexts(const std::string& title, const std::string& filter) {
    pdfDialogTitle = title;
    pdfDialogFilter = filter;
}
// KEEP-UNUSED: tests read the title the shell gave in the user's language with it.
const std::string& PrinterPort::PdfDialogTitle() {
    return pdfDialogTitle;
}
std::function<bool(const std::string& path, bool chosen)>& PrinterPort::PdfTargetCheck() {
    // Returned by reference for the shell to assign. While it is unset, BeginDoc takes a name
    // without asking.
    static std::function<bool(const std::string&, bool)> check;
    return check;
}

// KEEP-UNUSED: tests print to a file in their temporary folder with it.
void PrinterPort::SetOutputFileName(const std::string& path) {
    pdfFile_ = path;
}
std::string PrinterPort::OutputFileName() const {
    return pdfFile_;
}

bool PrinterPort::ChoosePdfFile() {
    FileDialogRequest request;
    request.title = pdfDialogTitle;
    request.filter = pdfDialogFilter;
    request.save = true;
    // The question to replace a file is the target check's, after its refusals.
    request.flags = cdlOFNHideReadOnly;
    request.defaultExt = "pdf";
    // After a refusal the dialog opens again on the name refused.
    request.fileName = pdfFile_;
    FileDialogResult chosen = Ui().FileDialog(request);
    if (chosen.cancelled || chosen.fileName.empty()) return false;
    pdfFile_ = chosen.fileName;
    pdfFileChosenForDoc_ = true;
    return true;
}

// Settles the PDF's name and partial path before the painter begins, as the output name must be
// set by then. A system printer skips straight to clearing that name.
QPainter* PrinterPort::BeginDoc() {
    if (painter_) return painter_.get();
    pdfFileChosenForDoc_ = false;
    beginCancelled_ = false;
    if (IsPdf()) {
        bool ask = pdfFile_.empty();
        // Ends with a name accepted or returns nullptr. With no name given, the user picks a.pdf,
        // the check refuses it, and the dialog asks again; a cancel there clears the name and sets
        // beginCancelled_.
        for (;;) {
            if (ask && !ChoosePdfFile()) {
                pdfFile_.clear();
                beginCancelled_ = true;
                return nullptr;
            }
            // A folder, FIFO or device of that name is never opened: a FIFO would hold the print.
            if (FileExists(pdfFile_) && !IsRegularFile(pdfFile_)) {
                // beginCancelled_ stays false here, so the caller can tell this failure from a
                // cancel.
                if (pdfFileChosenForDoc_) pdfFile_.clear();
                return nullptr;
            }
            if (!PdfTargetCheck() || PdfTargetCheck()(pdfFile_, pdfFileChosenForDoc_)) break;
            // Refused or kept: a name given before is dropped (the printer dialog offers it no
            // more), a chosen one is asked for again.
            if (!pdfFileChosenForDoc_) {
                pdfFile_.clear();
                printer_->setOutputFileName(QString());
                beginCancelled_ = true;
                return nullptr;
            }
            ask = true;
        }
        // A link keeps its name: the document is written beside the file it leads to.
        pdfWritten_ = pdfFile_;
        // realpath gives nullptr for a file that does not exist yet, so a new file keeps the path
        // as given. Otherwise it allocates the string, which is freed here.
        if (char* real = ::realpath(OsPath(pdfFile_).c_str(), nullptr)) {
            pdfWritten_ = FromOsPath(real);
            ::free(real);
        }
        pdfPartial_ = FreePartialFilePath(pdfWritten_);
        printer_->setOutputFileName(ToQ(pdfPartial_));
    } else {
        // A file name left by an earlier PDF would send the pages to that file instead of the
        // printer.
        printer_->setOutputFileName(QString());
    }
    auto painter = std::make_unique<QPainter>();
    if (!painter->begin(printer_.get())) {
        // Removes what was begun of the partial file; for a system printer it does nothing.
        FinishPdf(false);
        if (pdfFileChosenForDoc_) pdfFile_.clear();
        return nullptr;
    }
    // Set only after a successful begin, so that Printing() stays false for a document that failed
    // to start.
    painter_ = std::move(painter);
    return painter_.get();
}

bool PrinterPort::NewPage() {
    return painter_ && printer_->newPage();
}

bool PrinterPort::FinishPdf(bool ok) {
    // Empty for a system printer, whose result passes through unchanged.
    if (pdfWritten_.empty()) return ok;
    if (ok) ok = PutPartialInPlace(pdfWritten_, pdfPartial_);
    if (!ok) RemoveOwnFile(pdfPartial_, PartialPrintForm);
    // A printer dialog shows the name asked for, not the partial one.
    printer_->setOutputFileName(ToQ(pdfFile_));
    // Marks that no PDF is open, so that a later system print is not taken for one.
    pdfWritten_.clear();
    return ok;
}

bool PrinterPort::EndDoc() {
    if (!painter_) return false;
    // The painter ends first: that completes the file which FinishPdf moves, and the printer takes
    // no new output name while it is active.
    bool ok = painter_->end();
    painter_.reset();
    ok = FinishPdf(ok);
    // A name asked for this document is asked again for the next one.
    if (pdfFileChosenForDoc_) pdfFile_.clear();
    return ok;
}

void PrinterPort::KillDoc() {
    if (!painter_) return;
    // Aborts before the painter ends, since ending it normally would finish the job.
    printer_->abort();
    if (painter_->isActive()) painter_->end();
    painter_.reset();
    FinishPdf(false);
    if (pdfFileChosenForDoc_) pdfFile_.clear();
}

// A name taken over here counts as given before: the next BeginDoc skips its file dialog and
// passes `chosen` as false to the target check.
void PrinterPort::AdoptDeviceSettings() {
    // The dialog works on Device() itself; only the PDF choice needs a name kept.
    if (IsPdf() && !printer_->outputFileName().isEmpty()) pdfFile_ = FromQ(printer_->outputFileName());
}

}  // namespace pelmo
