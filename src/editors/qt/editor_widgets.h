#pragma once
// Buttons and grid messages shared by the editor windows.
#include <cstdint>
#include <functional>

class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QWidget;

namespace pelmo {

class SpreadGrid;
enum class ValueField : int32_t;

// A button named `name` with string `caption` (also its tag, so a change of language renews
// it), never the default button by accident.
QPushButton* EditorButton(QWidget* parent, const char* name, int32_t caption);
// The row of OK (the default button) and Cancel at the bottom right; the caller places the
// row and connects the buttons.
QHBoxLayout* NewOkCancelRow(QWidget* form, QPushButton*& ok, QPushButton*& cancel);
// What the grid refuses, typed or pasted, is told in a message box that says why; `show`
// first brings the grid into view (its tab).
void TellGridRefusals(SpreadGrid& grid, std::function<void()> show = {});
// A number box: what is pasted into it (Ctrl+V, Shift+Insert, the context menu) is taken
// when the box then holds a number as every window reads one (ReadTypedNumber), or nothing;
// otherwise it is refused with a message naming the box (string `caption`) and saying why,
// and the box keeps its text. `blanks`: the box's notation holds blanks (the viscosity's
// "1,31 e-06"), which the reading leaves out. Install it after the box's key filter.
void GuardNumberBox(QLineEdit* box, int32_t caption, bool blanks = false);
// The same for a box checked by a row of the table of limits (model/value_limits.h): a paste
// is taken only when the box then holds a number the row takes, as the field keeps it (an
// empty box is left to the window's OK); the box carries the row.
void GuardNumberBox(QLineEdit* box, int32_t caption, ValueField field, bool blanks = false);

}  // namespace pelmo
