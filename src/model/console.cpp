#include "model/console.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <future>

#include "platform/process.h"

namespace pelmo {

clsConsole::~clsConsole() {
    if (ConsoleHandle != 0) CloseConsole();
}

bool clsConsole::CloseConsole() {
    if (ConsoleHandle != 0 && ::close(ConsoleHandle) == 0) ConsoleHandle = 0;
    return false;
}

// KEEP-UNUSED: part of the console object's interface; nothing calls it yet.
bool clsConsole::OpenConsole() {
    // One console per process: a second open fails, as does a process without an output.
    if (ConsoleHandle != 0) return false;
    int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (fd < 0) return false;
    ConsoleHandle = fd;
    return true;
}

// KEEP-UNUSED: part of the console object's interface; nothing calls it yet.
bool clsConsole::sEndText(const std::string& text) {
    if (ConsoleHandle == 0) return false;
    std::string line = text + "\r\n";
    for (std::size_t done = 0; done < line.size();) {
        ssize_t n = ::write(ConsoleHandle, line.data() + done, line.size() - done);
        if (n > 0)
            done += std::size_t(n);
        else if (n < 0 && errno != EINTR)
            return false;
    }
    return true;
}

int32_t clsConsole::SuperShell(const std::string& program, const std::vector<std::string>& args,
                               int32_t /*windowStyle*/, bool wait,
                               const std::function<void()>& whileWaiting) {
    // A program that cannot be started gives 0 and no wait.
    lastEnding_ = Ending{};
    // A program waited for writes its standard error into memory, kept for its caller.
    const int errors = wait ? MemoryFile("started-program-errors") : -1;
    int32_t taskId = StartProcess(program, args, false, nullptr, true, errors);
    if (wait && taskId != 0) WaitForProcess(taskId, whileWaiting);
    if (errors >= 0) {
        if (taskId != 0) {
            lastEnding_.errorText = FileStart(errors, kKeptErrorBytes);
            for (std::size_t done = 0; done < lastEnding_.errorText.size();) {
                const ssize_t n = ::write(STDERR_FILENO, lastEnding_.errorText.data() + done,
                                          lastEnding_.errorText.size() - done);
                if (n > 0)
                    done += std::size_t(n);
                else if (n < 0 && errno != EINTR)
                    break;
            }
        }
        ::close(errors);
    }
    return taskId;
}

void clsConsole::WaitForProcess(int32_t taskId, const std::function<void()>& whileWaiting) {
    Ending& ending = lastEnding_;
    // A process that is not ours to wait for is not waited for.
    if (!whileWaiting) {
        WaitForProcessEnd(taskId, &ending.exitCode, &ending.signal);
        return;
    }
    auto ended = std::async(std::launch::async, [taskId, &ending] {
        return WaitForProcessEnd(taskId, &ending.exitCode, &ending.signal);
    });
    waitedTask_ = taskId;
    struct Forget {
        int32_t& task;
        ~Forget() { task = 0; }
    } forget{waitedTask_};
    while (ended.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) whileWaiting();
    ended.get();
}

bool clsConsole::StopWaitedProgram(bool now) {
    return waitedTask_ != 0 && StopProcess(waitedTask_, now);
}

clsConsole& Console() {
    static clsConsole console;
    return console;
}

}  // namespace pelmo
