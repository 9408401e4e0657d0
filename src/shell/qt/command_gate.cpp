#include "shell/qt/command_gate.h"

#include <QApplication>

#include "platform/ui_port.h"

namespace pelmo {

namespace {
int commandsAtWork = 0;
}  // namespace

CommandAtWork::CommandAtWork() {
    ++commandsAtWork;
}

CommandAtWork::~CommandAtWork() {
    --commandsAtWork;
}

bool CommandsHeldOff() {
    return commandsAtWork > 0 || QApplication::activeModalWidget() != nullptr;
}

bool RefusedWhileHeldOff() {
    if (!CommandsHeldOff()) return false;
    Beep();
    return true;
}

}  // namespace pelmo
