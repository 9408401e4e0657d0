#pragma once
// The report, table and graph windows that can be open several times, kept in arrays of
// window references beside the in-use flags and counts of shell/form_arrays.h. The windows
// themselves belong to the reports, tables and graphs; they register a factory here.
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "platform/varray.h"

namespace pelmo {

extern VArray<QPointer<QWidget>> ReportForms, TableForms, GraphForms;

// Makes a new window of the kind and runs its load (a graph window sets DialogCancelled
// when it has nothing to show). nullptr when the window cannot be made.
struct FormFactories {
    std::function<QWidget*()> graph;
    std::function<QWidget*()> table;
    std::function<QWidget*()> report;
};
FormFactories& WindowFactories();

// Opens a new graph window for the graph the graph globals describe, in a free slot; sized
// and placed when width and height are both not 0 (twips). Returns the slot, or 0 when the
// window had nothing to show (the slot is then free again) or no graph window is
// available. GraphKind is 0 afterwards.
int32_t OpenChartWindow(float left, float top, float height, float width, int32_t unused = 0);
// Opens a new table window in a free slot; returns the slot, 0 without a table window.
int32_t OpenTableWindow(float left, float top, float height, float width, int32_t unused = 0);
// Reserves a report-window slot, making a window in it when it holds none; -1 without a
// report window.
int32_t NewReportFormSlot();
// Closes every open window of the report, table and graph arrays, in that order.
void UnloadAllFormArrays();

}  // namespace pelmo
