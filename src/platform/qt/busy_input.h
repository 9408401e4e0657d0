#pragma once
// The events a command lets run while it works on the window thread (a progress update, the
// wait for a save): the windows repaint and timers run, but what the user gives meanwhile --
// keys, clicks, the wheel, a window's close box, shortcuts and mnemonics -- waits for the
// command's end. It is held and given again once the command is back in the event loop: keys
// to the widget they were typed into (the focus of that window when it is gone or disabled),
// clicks and closes to the window they were aimed at, a shortcut to its action or button. What
// was aimed at a window the command closed is dropped with a beep. A message box or dialog the
// command opens meanwhile takes its own input.
//
// Nor is any window freed under a handler of its own: while such a loop runs (and while a
// modal dialog runs its own), an object's deleteLater waits until the outermost loop has
// ended, and a button, slider or spin box does not act by its timer (a mnemonic's delayed
// click, an auto-repeat) before then. While a modal dialog runs its own loop, no button under
// it acts by its timer either.
#include <QEvent>
#include <QObject>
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

// Keeps windows whole while it lives, as said above; a loop that runs events inside a handler
// (a task's own, a modal dialog's) makes one. Objects of `answering` (the dialog the loop is
// for) and of a dialog opened later are freed and act as usual. A modal dialog's loop keeps
// only the timers back: what its own OK frees (a toolbar made anew) goes at once, as its
// caller looks for the new one by name.
class WindowsKeptWhole {
public:
    explicit WindowsKeptWhole(QObject* answering = nullptr);
    ~WindowsKeptWhole();
    WindowsKeptWhole(const WindowsKeptWhole&) = delete;
    WindowsKeptWhole& operator=(const WindowsKeptWhole&) = delete;
};

// True while such a loop runs inside a command (a renewal waits for its end).
bool WindowsKeptNow();

// A key, a click, the wheel, a drag or another event of the user's input.
bool UserInputEvent(QEvent::Type type);

// The input held and not yet given again (tests).
std::size_t HeldInputCount();

}  // namespace pelmo
