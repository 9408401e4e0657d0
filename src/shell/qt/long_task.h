#pragma once
// A long task on the window thread (the wait for the calculation engine, the printing of a
// table): the windows repaint and the user's input is refused with a beep, but the ways to
// stop it take theirs meanwhile: Escape anywhere, the Stop button in the status bar, and a
// message box or dialog shown meanwhile. A task that offers the exit also lets File > Exit
// (the File menu then holds nothing else) and the main window's close reach the main window,
// which asks what to do with the task.
#include <cstdint>
#include <functional>

namespace pelmo {

struct LongTaskWays {
    std::function<void()> stop;  // what Escape and the Stop button do
    int32_t stopTip = 0;         // the Stop button's tooltip (string id)
    bool exitOffered = false;
    // With the exit offered: what File > Exit and the close box ask (string id); Yes stops the
    // task and the program exits once it has ended. 0: the main window asks itself (the
    // calculation's run).
    int32_t exitQuestion = 0;
};

class LongTaskInput {
public:
    explicit LongTaskInput(LongTaskWays ways);
    ~LongTaskInput();
    LongTaskInput(const LongTaskInput&) = delete;
    LongTaskInput& operator=(const LongTaskInput&) = delete;

    // True while a task holds the input.
    static bool Running();
    // The running task's exit question (0 without one, or without a task).
    static int32_t ExitQuestion();
    // Stops the running task for the exit: it ends as Stop ends it, and says nothing more.
    static void StopForExit();
    // True once the exit stopped the task, until the next task begins.
    static bool StoppedForExit();
    // Lets the windows repaint (and, while a task holds the input, its ways to stop take
    // theirs); without a task no input of the user is taken.
    static void LetWindowsPaint();
};

}  // namespace pelmo
