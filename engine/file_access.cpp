#include "engine/file_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qorsim {

namespace {
constexpr const char* kNotRegular = "is not a regular file (a FIFO or a device)";
constexpr const char* kOthers = "is another user's file, which you may not write";

std::string Reason(const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return "is a folder";
    if (S_ISLNK(st.st_mode)) return "is a symbolic link";
    return kNotRegular;
}

std::string Failure(const char* what, int error) {
    return std::string(what) + " (" + std::strerror(error) + ")";
}

// The folder of a path as the system takes it: "." for a bare name.
std::string FolderOf(const std::string& os_path) {
    const size_t slash = os_path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : os_path.substr(0, slash);
}
}  // namespace

std::string CannotWrite(const std::string& os, bool replace) {
    struct stat st {};
    const bool there = ::lstat(os.c_str(), &st) == 0;
    if (there && !S_ISREG(st.st_mode)) return Reason(st);
    const uid_t me = ::geteuid();
    const bool others = there && st.st_uid != me;
    if (there) {
        // The administrator passes every access check: a file that no one may write is
        // left alone all the same, and so is another user's that its bits let no one but
        // its owner write.
        if ((st.st_mode & 0222) == 0) return "is read-only";
        if (others && me == 0 && (st.st_mode & 0022) == 0) return kOthers;
        errno = 0;
        if (::faccessat(AT_FDCWD, os.c_str(), W_OK, AT_EACCESS) != 0) {
            const int error = errno;
            if (error == EACCES && others) return kOthers;
            return Failure("cannot be written", error);
        }
    }
    if (replace) {
        const std::string folder = FolderOf(os);
        struct stat fs {};
        if (::stat(folder.c_str(), &fs) != 0 ||
            ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
            return "is in a folder you may not write";
        if (others && (fs.st_mode & S_ISVTX) && me != 0 && fs.st_uid != me)
            return "is another user's file in a folder where only a file's owner may remove it";
        // A file put in its place would be the run's own: its owner would lose it.
        if (others) return "is another user's file, which the run would replace with a file of its own";
    }
    return "";
}

int OpenToWrite(const std::string& os, std::string* why) {
    std::string refused = CannotWrite(os, false);
    int fd = -1;
    if (refused.empty()) {
        // Not blocking: a FIFO put there since the check fails the open or is refused below.
        fd = ::open(os.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd < 0)
            refused = errno == ELOOP   ? "is a symbolic link"
                      : errno == ENXIO ? kNotRegular
                                       : Failure("cannot be written", errno);
    }
    struct stat st {};
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) refused = Reason(st);
    if (fd >= 0 && refused.empty()) {
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 || ::ftruncate(fd, 0) != 0)
            refused = Failure("cannot be written", errno);
    }
    if (refused.empty()) return fd;
    if (fd >= 0) ::close(fd);
    if (why) *why = refused;
    return -1;
}

int OpenToRead(const std::string& os, std::string* why) {
    struct stat st {};
    std::string refused;
    int fd = -1;
    if (::stat(os.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        refused = Reason(st);
    } else {
        fd = ::open(os.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) refused = Failure("cannot be opened", errno);
    }
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) refused = Reason(st);
    if (fd >= 0 && refused.empty()) {
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
            refused = Failure("cannot be opened", errno);
    }
    if (refused.empty()) return fd;
    if (fd >= 0) ::close(fd);
    if (why) *why = refused;
    return -1;
}

}  // namespace qorsim
