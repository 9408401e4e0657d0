#pragma once
// The print of a table window's grid as a job the user follows: the pages it takes are said
// before it begins (and asked about when they are many), the pages done show in the status bar
// with Stop (and Escape) while the windows repaint, and a stop or a failure is told. File >
// Exit and the main window's close box ask whether to stop the print and exit.
#include <cstdint>

#include "tables/qt/result_grid.h"

namespace pelmo {

class PrinterPort;

// Above this many pages the print is asked about before it begins.
inline constexpr int32_t kPrintPagesAsked = 50;

// True when the table was printed; false when the user declined or stopped it (the document
// abandoned: nothing printed, no PDF file left) or it failed, each told.
bool PrintTableJob(ResultGrid& grid, PrinterPort& printer, const ResultGrid::PrintRequest& request);

}  // namespace pelmo
