#pragma once
// One command at a time. A command's dialogs and message boxes, and a calculation's wait for
// the engine, run event loops of their own, in which keys typed before they showed, a
// shortcut, a menu item, the recent projects, a click on the map and the close keys of the
// windows still arrive. None of them may act on the project the command works on (the
// command would go on in windows and a model that are gone): they are held off until it has
// returned.
#include <string>

namespace pelmo {

// Marks a command at work for its lifetime (the menus, the toolbars and the map's clicks
// run theirs inside one).
class CommandAtWork {
public:
    CommandAtWork();
    ~CommandAtWork();
    CommandAtWork(const CommandAtWork&) = delete;
    CommandAtWork& operator=(const CommandAtWork&) = delete;
};

// True while a command is at work or a modal dialog or message box is open: another
// command that arrives now is refused (with a beep).
bool CommandsHeldOff();

// CommandsHeldOff, the refusal's beep given.
bool RefusedWhileHeldOff();

// A command a user reaches by an item or a button, run by its name (RunCommand) from
// anywhere while another command's dialog is open or a calculation runs: refused, with a
// beep. The command at work runs its own steps, and the program its own commands, freely.
bool CommandArrivalRefused(const std::string& name);

}  // namespace pelmo
