#pragma once
// The program's application object and its last line of defence: an exception that leaves
// an event handler (a command, a key, a click, a timer, drawing ...) is told to the user --
// what failed, in which window and why -- and the program goes on with its data as it is.
// Handlers that run outside the event dispatch (the project of the command line opened at
// start-up, slots run while a window is destroyed) go through RunGuarded for the same.
#include <QApplication>
#include <functional>
#include <string>

namespace pelmo {

class PelmoApplication : public QApplication {
public:
    PelmoApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// The message of a handler that failed: what (as "The command Print"), the window's name and
// the reason, and that the program goes on.
std::string HandlerFaultText(const std::string& what, const std::string& window, const std::string& reason);

// Tells a failed handler: written to the standard error at once and shown in a message box
// once the events of the moment have run (never from inside a drawing step). While one such
// message waits or is shown, a further one is only written to the standard error, so that a
// step that fails at every repaint cannot stack up boxes.
void TellHandlerFault(const std::string& what, const std::string& window, const std::string& reason);

// Runs a handler outside the event dispatch; an exception is told as above, the window named
// by `window`'s title (the active window when null). False when it failed.
bool RunGuarded(const std::string& what, const QObject* window, const std::function<void()>& handler);

// What failed, for the message: the command, button or key of the event, else the kind of
// event ("Drawing", "A mouse click" ...). And the window, by its title: the document
// window that holds the receiver, else its top-level window.
std::string FailedHandlerName(const QObject* receiver, const QEvent* event);
std::string FailedHandlerWindow(const QObject* receiver);

}  // namespace pelmo
