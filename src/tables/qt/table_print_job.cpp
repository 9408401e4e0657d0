/*
 * Runs a grid print from the page count to the closing message. The grid is asked for its page
 * layout first, then PrintGrid calls back after a page, and that callback shows the progress and
 * answers whether to go on. The outcome decides between success, a stop and a failure, and the
 * last two abandon a document that is still open.
 */
#include "tables/qt/table_print_job.h"

#include <chrono>
#include <optional>
#include <string>

#include "model/run_errors.h"
#include "platform/qt/printer_port.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/qt/long_task.h"

namespace pelmo {

bool PrintTableJob(ResultGrid& grid, PrinterPort& printer, const ResultGrid::PrintRequest& request) {
    const ResultGrid::PrintPages pages = grid.PagesOfPrint(printer.Device(), request);
    auto number = [](int32_t n) { return std::to_string(n); };
    // Exactly 50 pages print without a question; declining returns before the printer has been
    // given anything.
    if (pages.pages > kPrintPagesAsked) {
        const std::string question =
            pages.copies > 1
                ? StrFilled(2425, {number(pages.pages), number(pages.copies), number(pages.bands),
                                   number(pages.pagesPerBand)})
                : StrFilled(2424, {number(pages.pages), number(pages.bands), number(pages.pagesPerBand)});
        if (MsgBox(question, vbYesNo | vbQuestion, DisplayName()) != vbYes) return false;
    }
    // Stop and the progress come with the first page, once the document has begun (a PDF
    // file named).
    std::optional<LongTaskInput> input;
    bool stopAsked = false;
    int32_t done = 0;
    auto shown = std::chrono::steady_clock::now();
    const auto pageDone = [&](int32_t page) {
        done = page;
        const auto now = std::chrono::steady_clock::now();
        const std::string text = StrFilled(2427, {number(page), number(pages.pages)});
        if (!input) {
            input.emplace(LongTaskWays{[&stopAsked] { stopAsked = true; }, 2426, true, 2087});
            // Updates less than 100 ms apart are skipped to keep printing quick, but the last page
            // is shown however soon it comes.
            SetProgressVisible(true, text);
        } else if (now - shown < std::chrono::milliseconds(100) && page < pages.pages) {
            return !stopAsked;
        }
        shown = now;
        Ui().ShowStatusText(text, 0);
        // Multiplied in 64 bits so that a large page number cannot overflow: page 30 of 120 gives
        // 25.
        Ui().ShowProgress(true, int32_t(int64_t(page) * 100 / std::max(1, pages.pages)));
        LongTaskInput::LetWindowsPaint();
        return !stopAsked;
    };
    const ResultGrid::PrintOutcome outcome = grid.PrintGrid(printer, request, pageDone);
    // Ends the stop input before a message box can open, and while stopAsked, which its callback
    // refers to, still exists.
    input.reset();
    SetProgressVisible(false, "");
    SetStatusText(Str(1440), 0);
    if (outcome == ResultGrid::PrintOutcome::kPrinted) return true;
    if (printer.Printing()) printer.KillDoc();
    // Stopped for the exit: the program ends, which says enough.
    if (outcome == ResultGrid::PrintOutcome::kStopped) {
        if (!LongTaskInput::StoppedForExit())
            MsgBox(StrFilled(2428, {number(done), number(pages.pages)}), vbOKOnly | vbInformation,
                   DisplayName());
    } else if (!printer.BeginCancelled()) {
        MsgBox(Str(2756), vbExclamation, DisplayName());
    }
    return false;
}

}  // namespace pelmo
