#pragma once
// Every number box and number cell of a window carries the row of the one table of limits
// (model/value_limits.h, model/run_limits.h) its value is checked by: a box as a property of
// its widget, a cell in its cell type. A census of the windows finds a number field without
// one.
#include <cstdint>
#include <string>

#include "model/run_limits.h"
#include "model/value_limits.h"
#include "platform/qt/spread_grid.h"

class QLineEdit;
class QWidget;

namespace pelmo {

// A box that takes a number (a numeric key filter, the number paste guard): the census
// finds every one by it.
void MarkNumberBox(QWidget* box);
bool IsNumberBox(const QWidget* box);
// Marks the box a number box checked by the row.
void SetNumberRow(QWidget* box, ValueField field);
void SetNumberRow(QWidget* box, RunField field);
// A number box checked by the row, which it carries: a paste is taken only when the box then
// holds a number the row takes, as the field keeps it (an empty box is left to the window's
// OK); otherwise it is refused with a message naming the box (`caption`) and saying why, and
// the box keeps its text. `blanks`: the box's notation holds blanks, which the reading leaves
// out.
void GuardRowNumberBox(QLineEdit* box, const std::string& caption, ValueField field, bool blanks = false);
// The name of the row the box carries; "" for none.
std::string NumberRowOf(const QWidget* box);
// Whether a name is that of a row of the table.
bool IsNumberRowName(const std::string& name);
// A number cell checked by the row: the row's limits, with the decimals shown (a whole-number
// cell for kWholeCell).
inline constexpr int32_t kWholeCell = -1;
GridCellType RowCell(ValueField field, int32_t decimals);
// The check of a number cell by its row (SpreadGrid::SetRowCheck): ReadFieldNumber's, which
// refuses a number its field would not keep as typed.
std::string CellRowRefusal(const std::string& row, const std::string& text);

}  // namespace pelmo
