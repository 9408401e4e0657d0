#include "platform/process.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

extern char** environ;

namespace pelmo {
namespace {

// A child started without waiting is collected by a thread of its own as soon as it ends,
// so that it leaves no zombie; WaitForProcessEnd waits for that thread's report.
struct ChildState {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    int status = 0;
};

struct Children {
    std::mutex mutex;
    std::map<pid_t, std::shared_ptr<ChildState>> running;
};

// Never destroyed: collector threads may still report while the program ends.
Children& TheChildren() {
    static Children* children = new Children;
    return *children;
}

int ExitCode(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int WaitPid(pid_t pid, int& status) {
    int rc;
    do {
        rc = ::waitpid(pid, &status, 0);
    } while (rc < 0 && errno == EINTR);
    return rc;
}

bool IsExecutableFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string FindProgram(const std::string& program) {
    if (program.empty()) return "";
    if (program.find('/') != std::string::npos) return IsExecutableFile(program) ? program : "";
    // As posix_spawnp searches: an empty entry is the current folder.
    const char* path = std::getenv("PATH");
    const std::string folders = path ? path : "/bin:/usr/bin";
    std::size_t start = 0;
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const std::string folder = folders.substr(start, end - start);
        const std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + program;
        if (IsExecutableFile(candidate)) return candidate;
        start = end + 1;
    }
    return "";
}

int32_t StartProcess(const std::string& program, const std::vector<std::string>& args, bool wait,
                     int* exitCode) {
    if (program.empty()) return 0;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    // A name without a folder is looked up on PATH, a path is taken as it stands. The start
    // reports a missing or unusable program at once (glibc reports the exec failure).
    posix_spawn_file_actions_t actions;
    if (::posix_spawn_file_actions_init(&actions) != 0) return 0;
#if defined(__GLIBC__) && __GLIBC_PREREQ(2, 34)
    // Files this program has open (the project lock among them) stay ours.
    ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif
    pid_t pid = 0;
    int rc = program.find('/') == std::string::npos
                 ? ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ)
                 : ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    if (rc != 0 || pid <= 0) return 0;

    if (wait) {
        int status = 0;
        bool waited = WaitPid(pid, status) >= 0;
        if (exitCode) *exitCode = waited ? ExitCode(status) : -1;
        return int32_t(pid);
    }
    auto state = std::make_shared<ChildState>();
    {
        std::lock_guard lock(TheChildren().mutex);
        TheChildren().running[pid] = state;
    }
    std::thread([pid, state] {
        int status = 0;
        if (WaitPid(pid, status) < 0) status = -1;
        std::lock_guard lock(state->mutex);
        state->done = true;
        state->status = status;
        state->ended.notify_all();
    }).detach();
    return int32_t(pid);
}

bool WaitForProcessEnd(int32_t pid, int* exitCode) {
    std::shared_ptr<ChildState> state;
    {
        std::lock_guard lock(TheChildren().mutex);
        auto it = TheChildren().running.find(pid_t(pid));
        if (it == TheChildren().running.end()) return false;
        state = it->second;
    }
    std::unique_lock lock(state->mutex);
    state->ended.wait(lock, [&] { return state->done; });
    if (exitCode) *exitCode = state->status == -1 ? -1 : ExitCode(state->status);
    lock.unlock();
    std::lock_guard listLock(TheChildren().mutex);
    TheChildren().running.erase(pid_t(pid));
    return true;
}

}  // namespace pelmo
