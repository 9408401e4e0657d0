#pragma once
// Buttons shared by the editor windows.
#include <cstdint>

class QHBoxLayout;
class QPushButton;
class QWidget;

namespace pelmo {

// A button named `name` with string `caption` (also its tag, so a change of language renews
// it), never the default button by accident.
QPushButton* EditorButton(QWidget* parent, const char* name, int32_t caption);
// The row of OK (the default button) and Cancel at the bottom right; the caller places the
// row and connects the buttons.
QHBoxLayout* NewOkCancelRow(QWidget* form, QPushButton*& ok, QPushButton*& cancel);

}  // namespace pelmo
