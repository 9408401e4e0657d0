#include "shell/qt/command_gate.h"

#include <QApplication>
#include <QThread>
#include <vector>

#include "platform/ui_port.h"
#include "shell/qt/long_task.h"
#include "shell/qt/mdi_main.h"

namespace pelmo {

namespace {
// The event loop each command at work began in, the innermost last: what runs in a loop
// nested deeper (its dialog's) arrived from outside it.
std::vector<int> loopsAtWork;

int LoopLevel() {
    return QThread::currentThread()->loopLevel();
}
}  // namespace

CommandAtWork::CommandAtWork() {
    loopsAtWork.push_back(LoopLevel());
}

CommandAtWork::~CommandAtWork() {
    loopsAtWork.pop_back();
}

bool CommandsHeldOff() {
    return !loopsAtWork.empty() || QApplication::activeModalWidget() != nullptr;
}

bool RefusedWhileHeldOff() {
    if (!CommandsHeldOff()) return false;
    Beep();
    return true;
}

bool CommandArrivalRefused(const std::string& name) {
    const MDIMain* main = MainWindow();
    if (!main || !main->ReachedByUser(name)) return false;
    // A task's wait lets events through in its own loop; a dialog runs one of its own.
    const bool arrived = LongTaskInput::Running() ||
                         (loopsAtWork.empty() ? QApplication::activeModalWidget() != nullptr
                                              : LoopLevel() > loopsAtWork.back());
    if (arrived) Beep();
    return arrived;
}

}  // namespace pelmo
