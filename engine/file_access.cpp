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
    // A file with other names (hard links, perhaps outside the folder) is not written into:
    // its name is given a new file, and the other names keep what they hold.
    if (struct stat st{}; refused.empty() && ::lstat(os.c_str(), &st) == 0 && st.st_nlink > 1) {
        refused = CannotWrite(os, true);
        if (refused.empty() && ::unlink(os.c_str()) != 0) refused = Failure("cannot be written", errno);
    }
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

ReservedFile::~ReservedFile() {
    if (fd_ >= 0) ::close(fd_);
}

bool ReservedFile::Open(const std::string& path, size_t room, std::string* why) {
    path_ = path;
    fd_ = OpenToWrite(path, why);
    if (fd_ < 0) return false;
    // Blocks taken without a byte of content; where the file system cannot, the write at the
    // end takes its chance.
    if (room > 0) ::fallocate(fd_, FALLOC_FL_KEEP_SIZE, 0, off_t(room));
    return true;
}

bool ReservedFile::Write(const std::string& text, std::string* why) {
    if (fd_ < 0 && (fd_ = OpenToWrite(path_, why)) < 0) return false;
    errno = 0;
    bool ok = true;
    for (size_t done = 0; ok && done < text.size();) {
        const ssize_t n = ::pwrite(fd_, text.data() + done, text.size() - done, off_t(done));
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        done += ok ? size_t(n) : 0;
    }
    // The room beyond the text is given back.
    ok = ok && ::ftruncate(fd_, off_t(text.size())) == 0;
    int error = ok ? 0 : errno;
    // A second descriptor's close tells what the file system only writes at a close (NFS),
    // while this one stays open for a text written over this one.
    if (const int second = ok ? ::dup(fd_) : -1; second >= 0 && ::close(second) != 0)
        ok = false, error = errno;
    if (ok) return true;
    // Shrinking takes no room: whatever was written goes.
    ::ftruncate(fd_, 0);
    *why = Failure("could not be written", error ? error : EIO);
    return false;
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
