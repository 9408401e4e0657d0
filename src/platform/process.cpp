#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "platform/fs.h"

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

// The state of a child started without wait and not yet waited for; null when none.
std::shared_ptr<ChildState> ChildOf(int32_t pid) {
    std::lock_guard lock(TheChildren().mutex);
    auto it = TheChildren().running.find(pid_t(pid));
    return it == TheChildren().running.end() ? nullptr : it->second;
}

int ExitCode(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
int EndingSignal(int status) {
    return status != -1 && WIFSIGNALED(status) ? WTERMSIG(status) : 0;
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
    const std::string os = OsPath(path);
    return ::stat(os.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(os.c_str(), X_OK) == 0;
}

std::string HostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return "localhost";
    std::string host = name;
    // One word, so that the session splits back into its parts.
    for (char& c : host)
        if (c == ' ' || c == '\t') c = '_';
    return host.empty() ? "localhost" : host;
}

// The start time of a process in clock ticks since boot (field 22 of its stat line); "" when
// there is no such process.
std::string ProcessStart(long pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return "";
    // The name in parentheses may hold blanks: fields are counted after its end.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) return "";
    std::istringstream fields(line.substr(close + 1));
    std::string field;
    for (int k = 3; k <= 22; ++k)
        if (!(fields >> field)) return "";
    return field;
}

// Starts the program (a path) as a child that ends with this program: the death signal is
// armed in the child before the program replaces it, and a parent that ended before that is
// seen in the child's parent id. Only calls that are safe between fork and exec in a program
// with threads are made there; an exec that fails reports its error through a pipe that the
// exec closes. The process id, or 0 when it could not be started.
pid_t SpawnEndingWithUs(const std::string& path, char* const argv[], int errorFile) {
    const pid_t parent = ::getpid();
    // Where a kernel cannot mark a range of files, each is marked, up to the limit.
    const long most = std::min(::sysconf(_SC_OPEN_MAX), 65536L);
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return 0;
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(127);
        if (errorFile >= 0 && errorFile != 2 && ::dup2(errorFile, 2) != 2) ::_exit(127);
        // Files this program has open (the project lock among them) stay ours.
        if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0)
            for (int fd = 3; fd < most; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::execve(path.c_str(), argv, environ);
        const int err = errno;
        [[maybe_unused]] const ssize_t written = ::write(report[1], &err, sizeof err);
        ::_exit(127);
    }
    ::close(report[1]);
    if (pid < 0) {
        ::close(report[0]);
        return 0;
    }
    // Nothing comes through the pipe when the exec succeeded.
    int err = 0;
    ssize_t n = 0;
    do {
        n = ::read(report[0], &err, sizeof err);
    } while (n < 0 && errno == EINTR);
    ::close(report[0]);
    if (n > 0) {
        int status = 0;
        WaitPid(pid, status);
        return 0;
    }
    return pid;
}

// A child just started: waited for at once, or collected by a thread of its own.
int32_t Started(pid_t pid, bool wait, int* exitCode) {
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

}  // namespace

std::string SignalText(int signal) {
    const char* abbrev = ::sigabbrev_np(signal);
    const char* description = ::sigdescr_np(signal);
    if (!abbrev) return "signal " + std::to_string(signal);
    return "SIG" + std::string(abbrev) + (description ? " (" + std::string(description) + ")" : "");
}

std::string FindProgram(const std::string& program) {
    if (program.empty()) return "";
    if (program.find('/') != std::string::npos) return IsExecutableFile(program) ? program : "";
    // As posix_spawnp searches: an empty entry is the current folder.
    const char* path = std::getenv("PATH");
    const std::string folders = FromOsPath(path ? path : "/bin:/usr/bin");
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
                     int* exitCode, bool endsWithThisProgram, int errorFile) {
    if (program.empty()) return 0;
    // The program's texts as the started program reads them: UTF-8, like the names on disk.
    const std::string programOs = OsPath(program);
    std::vector<std::string> argsOs;
    for (const std::string& arg : args) argsOs.push_back(OsPath(arg));
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(programOs.c_str()));
    for (std::string& arg : argsOs) argv.push_back(arg.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    if (endsWithThisProgram) {
        const std::string path = OsPath(FindProgram(program));
        pid = path.empty() ? 0 : SpawnEndingWithUs(path, argv.data(), errorFile);
        if (pid <= 0) return 0;
        return Started(pid, wait, exitCode);
    }
    // A name without a folder is looked up on PATH, a path is taken as it stands. The start
    // reports a missing or unusable program at once (glibc reports the exec failure).
    posix_spawn_file_actions_t actions;
    if (::posix_spawn_file_actions_init(&actions) != 0) return 0;
    if (errorFile >= 0 && errorFile != 2) ::posix_spawn_file_actions_adddup2(&actions, errorFile, 2);
#if defined(__GLIBC__) && __GLIBC_PREREQ(2, 34)
    // Files this program has open (the project lock among them) stay ours.
    ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif
    int rc = program.find('/') == std::string::npos
                 ? ::posix_spawnp(&pid, programOs.c_str(), &actions, nullptr, argv.data(), environ)
                 : ::posix_spawn(&pid, programOs.c_str(), &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    if (rc != 0 || pid <= 0) return 0;
    return Started(pid, wait, exitCode);
}

int MemoryFile(const char* name) {
    return ::memfd_create(name, MFD_CLOEXEC);
}

std::string FileStart(int fd, std::size_t limit) {
    std::string text(limit, '\0');
    std::size_t got = 0;
    while (got < limit) {
        const ssize_t n = ::pread(fd, text.data() + got, limit - got, off_t(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += std::size_t(n);
    }
    text.resize(got);
    return text;
}

std::string ProcessSession(long pid) {
    const std::string start = ProcessStart(pid);
    return start.empty() ? std::string() : HostName() + " " + std::to_string(pid) + " " + start;
}

std::string ThisProcessSession() {
    return ProcessSession(long(::getpid()));
}

bool SessionRunning(const std::string& session) {
    std::istringstream parts(session);
    std::string host, start;
    long pid = 0;
    if (!(parts >> host >> pid >> start) || pid <= 0) return false;
    if (host != HostName()) return true;
    return ProcessStart(pid) == start;
}

bool WaitForProcessEnd(int32_t pid, int* exitCode, int* signal) {
    const std::shared_ptr<ChildState> state = ChildOf(pid);
    if (!state) return false;
    std::unique_lock lock(state->mutex);
    state->ended.wait(lock, [&] { return state->done; });
    if (exitCode) *exitCode = state->status == -1 ? -1 : ExitCode(state->status);
    if (signal) *signal = EndingSignal(state->status);
    lock.unlock();
    std::lock_guard listLock(TheChildren().mutex);
    TheChildren().running.erase(pid_t(pid));
    return true;
}

bool StopProcess(int32_t pid, bool now) {
    const std::shared_ptr<ChildState> state = ChildOf(pid);
    if (!state) return false;
    // Under the state's lock the collector has not reported the end: the id is still ours.
    std::lock_guard lock(state->mutex);
    return !state->done && ::kill(pid_t(pid), now ? SIGKILL : SIGTERM) == 0;
}

}  // namespace pelmo
