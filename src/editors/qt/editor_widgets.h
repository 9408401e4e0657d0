#pragma once
// Buttons and grid messages shared by the editor windows.
#include <cstdint>
#include <functional>

class QHBoxLayout;
class QPushButton;
class QWidget;

namespace pelmo {

class SpreadGrid;

// A button named `name` with string `caption` (also its tag, so a change of language renews
// it), never the default button by accident.
QPushButton* EditorButton(QWidget* parent, const char* name, int32_t caption);
// The row of OK (the default button) and Cancel at the bottom right; the caller places the
// row and connects the buttons.
QHBoxLayout* NewOkCancelRow(QWidget* form, QPushButton*& ok, QPushButton*& cancel);
// What the grid refuses, typed or pasted, is told in a message box that says why; `show`
// first brings the grid into view (its tab).
void TellGridRefusals(SpreadGrid& grid, std::function<void()> show = {});

}  // namespace pelmo
