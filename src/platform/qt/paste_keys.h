#pragma once
// Ctrl+V belongs to the widget with the focus when that widget pastes. The main window's
// menu gives Ctrl+V a command of its own (Edit > Node > Move), and a window shortcut is
// taken before the focused widget sees the key, unless the widget claims it first: the text
// boxes do so themselves; a grid or list that pastes claims the paste keys through this.
#include <functional>

class QWidget;

namespace pelmo {

// The widget takes the paste keys (Ctrl+V, Shift+Insert) ahead of the window's shortcuts
// while it has the focus and `takes` (unset: always) says it can take a paste now; the key
// then reaches the widget's own key handling. Otherwise the shortcut acts.
void TakePasteKeys(QWidget* widget, std::function<bool()> takes = {});

}  // namespace pelmo
