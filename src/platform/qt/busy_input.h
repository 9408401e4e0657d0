#pragma once
// The events a command lets run while it works on the window thread (a progress update, the
// wait for a save): the windows repaint and timers run, but what the user gives meanwhile --
// keys, clicks, the wheel, a window's close box, shortcuts and mnemonics -- waits for the
// command's end. It is held and given again once the command is back in the event loop: keys
// to the widget that has the focus then, as typed keys go, clicks and closes to the window they
// were aimed at. What was aimed at a window the command closed is dropped with a beep. A
// message box or dialog the command opens meanwhile takes its own input.
#include <QEvent>
#include <cstddef>

namespace pelmo {

// Lets the waiting events run, holding the user's input as above. Called inside itself (a
// progress update within a handler that another one let run), it holds the input until the
// outermost call ends.
void RunEventsHoldingInput();

// A task that filters the input itself (the wait for the engine, a print with its Stop button)
// says so while it runs: the events then run as its own filter lets them.
void SetTaskFiltersInput(bool filters);
bool TaskFiltersInput();

// A key, a click, the wheel, a drag or another event of the user's input.
bool UserInputEvent(QEvent::Type type);

// The input held and not yet given again (tests).
std::size_t HeldInputCount();

}  // namespace pelmo
