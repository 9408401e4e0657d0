#pragma once
// clsConsole: starts another program (the calculation engine) and can wait for its end;
// also a text console for the program's own output.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pelmo {

// Window styles of a started program (kept for the callers; a started program on this
// platform opens whatever windows it opens itself).
enum : int32_t {
    vbHide = 0,
    vbNormalFocus = 1,
    vbMinimizedFocus = 2,
    vbMaximizedFocus = 3,
    vbNormalNoFocus = 4,
    vbMinimizedNoFocus = 6
};

class clsConsole {
public:
    clsConsole() = default;
    clsConsole(const clsConsole&) = delete;
    clsConsole& operator=(const clsConsole&) = delete;
    ~clsConsole();

    // Closes the console output; returns false (as it always has).
    bool CloseConsole();
    // Opens a console output on the process's standard output; false when one is open already.
    bool OpenConsole();
    // Writes the text and CR LF to the open console; true when written.
    bool sEndText(const std::string& text);
    // Starts program with its arguments (no shell: each argument arrives as given, whatever
    // blanks or quotes it holds); the program is ended when this one ends, however that
    // comes. With wait, returns after the program has ended; while it runs, `whileWaiting`
    // (when given) is called about every 50 ms, so that windows can repaint. Returns the task
    // (process) id, or 0 at once when the program cannot be started.
    int32_t SuperShell(const std::string& program, const std::vector<std::string>& args, int32_t windowStyle,
                       bool wait, const std::function<void()>& whileWaiting = {});

    // How the program SuperShell last waited for ended: its exit status (-1 when a signal
    // ended it), and the signal (0 when none did); and what it wrote on its standard error
    // (the first kKeptErrorBytes), which is also passed on to this program's standard error
    // once it has ended: where a program that could not write its own files says why.
    static constexpr std::size_t kKeptErrorBytes = 16384;
    struct Ending {
        int exitCode = -1;
        int signal = 0;
        std::string errorText;
    };
    const Ending& LastEnding() const { return lastEnding_; }

    // Ends the program SuperShell is waiting for (StopProcess: asked, or with `now` made to);
    // false when none is waited for or it has ended.
    bool StopWaitedProgram(bool now = false);

    int32_t ConsoleHandle = 0;  // the open console output; 0 when none

private:
    void WaitForProcess(int32_t taskId, const std::function<void()>& whileWaiting);
    int32_t waitedTask_ = 0;
    Ending lastEnding_;
};

// The one instance, made on first use.
clsConsole& Console();

}  // namespace pelmo
