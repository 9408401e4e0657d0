#pragma once
// Keyboard events as the windows' handlers take them. KeyPress handlers receive the typed
// character's code and may change it (the new character is typed instead) or set it to 0
// (the key is swallowed). KeyDown handlers receive the key's virtual-key code and the shift
// mask (1 Shift, 2 Ctrl, 4 Alt).
#include <QKeyEvent>
#include <QObject>
#include <cstdint>
#include <functional>
#include <string>

class QWidget;

namespace pelmo {

using KeyPressHandler = std::function<void(int16_t& keyAscii)>;
using KeyDownHandler = std::function<void(int16_t& keyCode, int16_t shift)>;

// The character code a key event stands for, 0 when it types none: Ctrl with a letter gives
// 1 to 26 (3 copy, 22 paste), Backspace 8, Enter 13, Esc 27, otherwise the typed character
// in Windows-1252 (0 when it has no Windows-1252 form).
int16_t KeyAsciiOf(const QKeyEvent* event);
// The Windows virtual-key code of a key (letters 65-90, digits 48-57, F1 112 ..., Insert 45,
// Delete 46, arrows 37-40, Enter 13 ...); 0 for keys without one.
int16_t VirtualKeyOf(const QKeyEvent* event);
// The shift mask of a set of modifiers: 1 Shift, 2 Ctrl, 4 Alt.
int16_t ShiftMaskOf(Qt::KeyboardModifiers modifiers);

// The mouse button as the windows number it: 1 left, 2 right, 4 middle.
int16_t MouseButtonOf(Qt::MouseButton button);

// Runs a control's KeyDown and then KeyPress handler for a key event (either may be empty);
// true when one of them swallowed the key.
bool RunKeyHandlers(const QKeyEvent* event, const KeyDownHandler& keyDown, const KeyPressHandler& keyPress);

// Whether a list item's text equals (or, with prefix, begins with) the text; without
// matchCase the ASCII letters compare without regard to case.
bool ItemTextMatches(const std::string& item, const std::string& text, bool prefix, bool matchCase);

// Calls the handler for every typed character of the widget (a line edit, a combo box's
// editor ...) before the widget sees it. The filter belongs to the widget.
QObject* OnKeyPress(QWidget* widget, KeyPressHandler handler);
// Calls the handler for every key pressed in the widget before it sees it; a code set to 0
// swallows the key.
QObject* OnKeyDown(QWidget* widget, KeyDownHandler handler);

}  // namespace pelmo
