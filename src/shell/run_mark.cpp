#include "shell/run_mark.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <sstream>

#include "platform/fs.h"
#include "platform/partial_file.h"
#include "platform/process.h"
#include "resources/string_table.h"
#include "shell/shell_state.h"

namespace pelmo {

namespace {

constexpr int kOpenFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;

std::string NowText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char text[32];
    if (!localtime_r(&now, &local) || !std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local))
        return "?";
    return text;
}

std::string MarkText(const RunMarkHolder& h) {
    return "[Calculation running]\r\nProject=" + h.project + "\r\nUser=" + h.user +
           "\r\nStarted=" + h.started + "\r\nSession=" + h.session + "\r\n";
}

RunMarkHolder ReadHolder(int fd) {
    std::string text;
    char buffer[1024];
    for (off_t at = 0; text.size() < 16384;) {
        const ssize_t got = ::pread(fd, buffer, sizeof buffer, at);
        if (got <= 0) break;
        text.append(buffer, std::size_t(got));
        at += got;
    }
    RunMarkHolder h;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "Project") h.project = value;
        if (key == "User") h.user = value;
        if (key == "Started") h.started = value;
        if (key == "Session") h.session = value;
    }
    return h;
}

// Whether another open of the mark holds it: its lock, or where the file system keeps no such
// locks, the program it names.
bool HeldElsewhere(int fd, const RunMarkHolder& holder) {
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_GETLK, &lock) == 0) return lock.l_type != F_UNLCK;
    return SessionRunning(holder.session);
}

bool OpenRegularFile(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// The mark's name in the folder as it is on disk, or as this program makes it.
std::string MarkPath(const std::string& folder) {
    const std::string found = FindFileNoCase(folder, kRunMarkFile);
    return found.empty() ? JoinPath(folder, kRunMarkFile) : found;
}

std::string NotRegularText(const std::string& path) {
    return BareFileName(path) + " " + Str(2470);
}

}  // namespace

bool MarksForm(const std::string& head) {
    return head.empty() || head.rfind("[Calculation running]", 0) == 0;
}

std::optional<RunMarkHolder> LiveRunInFolder(const std::string& folder) {
    const std::string path = FindFileNoCase(folder, kRunMarkFile);
    if (path.empty()) return std::nullopt;
    const int fd = ::open(OsPath(path).c_str(), O_RDONLY | kOpenFlags);
    if (fd < 0) return std::nullopt;
    std::optional<RunMarkHolder> live;
    if (OpenRegularFile(fd)) {
        const RunMarkHolder holder = ReadHolder(fd);
        if (HeldElsewhere(fd, holder)) live = holder;
    }
    ::close(fd);
    return live;
}

std::string LiveRunText(const RunMarkHolder& run) {
    std::istringstream session(run.session);
    std::string host, pid;
    session >> host >> pid;
    auto known = [](const std::string& text) { return text.empty() ? std::string("?") : text; };
    return StrFilled(2421,
                     {known(run.project), known(run.user), known(run.started), known(pid), known(host)});
}

std::string RunMark::Take(const std::string& folder, const std::string& project) {
    const std::string path = MarkPath(folder);
    if (Held() && path == path_) return "";
    // A hold of another folder's mark is none of this run's.
    Release();
    // A file of the user's of the mark's name is kept under a free name: the mark's is made.
    if (!KeepUsersFileAt(path, MarksForm)) return StrFilled(2419, {BareFileName(path), std::strerror(errno)});
    // A mark let go by a run that ended may be removed under this one's hands: then again.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int fd = ::open(OsPath(path).c_str(), O_RDWR | O_CREAT | kOpenFlags, 0666);
        if (fd < 0) {
            if (errno == EISDIR || errno == ELOOP) return NotRegularText(path);
            if (errno != EACCES && errno != EPERM) return "";
            // Another user's mark, which this user may not write: live, or left by a run that
            // ended, and made anew.
            if (const std::optional<RunMarkHolder> live = LiveRunInFolder(folder)) return LiveRunText(*live);
            if (RemoveOwnFile(path, MarksForm) != Removal::kRemoved) return "";
            continue;
        }
        if (!OpenRegularFile(fd)) {
            ::close(fd);
            return NotRegularText(path);
        }
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
            const int why = errno;
            const RunMarkHolder holder = ReadHolder(fd);
            const bool live = why == EAGAIN || why == EACCES || SessionRunning(holder.session);
            if (live) {
                ::close(fd);
                return LiveRunText(holder);
            }
        }
        // Still the file under the mark's name: a run that ended removes its mark.
        struct stat held {
        }, named{};
        if (::fstat(fd, &held) != 0 || ::stat(OsPath(path).c_str(), &named) != 0 ||
            held.st_ino != named.st_ino || held.st_dev != named.st_dev) {
            ::close(fd);
            continue;
        }
        RunMarkHolder mine{BareFileName(project), CurrentUserName, NowText(), ThisProcessSession()};
        const std::string text = MarkText(mine);
        const bool said =
            ::ftruncate(fd, 0) == 0 && ::pwrite(fd, text.data(), text.size(), 0) == ssize_t(text.size());
        (void)said;  // a mark that could not say who holds it still holds the folder ("?" shown)
        fd_ = fd;
        path_ = path;
        return "";
    }
    return "";
}

void RunMark::Release() {
    if (fd_ < 0) return;
    struct stat held {
    }, named{};
    if (::fstat(fd_, &held) == 0 && ::stat(OsPath(path_).c_str(), &named) == 0 &&
        held.st_ino == named.st_ino && held.st_dev == named.st_dev)
        RemoveOwnFile(path_, MarksForm);
    ::close(fd_);
    fd_ = -1;
    path_.clear();
}

RunMark& CalculationMark() {
    static RunMark mark;
    return mark;
}

}  // namespace pelmo
