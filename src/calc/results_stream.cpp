#include "calc/results_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>

#include "files/file_paths.h"
#include "files/section_io.h"
#include "model/app_objects.h"
#include "platform/fs.h"

namespace pelmo {

static_assert(std::endian::native == std::endian::little, "the results file is little-endian");

namespace {
[[noreturn]] void PastEnd() {
    throw RunTimeError(62, ErrorDescription(62));
}
}  // namespace

ResultsStream::ResultsStream(const std::string& path) {
    Open(path);
}

ResultsStream::~ResultsStream() {
    Close();
}

void ResultsStream::Open(const std::string& path) {
    Close();
    path_ = path;
    if (path.empty()) throw RunTimeError(53, ErrorDescription(53));
    // Opened without waiting: a FIFO under the name would hold the open until a writer came.
    fd_ = ::open(OsPath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd_ < 0) {
        int32_t number = ErrorNumberFromErrno(errno);
        throw RunTimeError(number, ErrorDescription(number));
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        Close();
        throw RunTimeError(75, ErrorDescription(75));
    }
    length_ = int64_t(st.st_size);
}

void ResultsStream::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    length_ = 0;
}

void ResultsStream::Read(int64_t offset, void* data, std::size_t n) const {
    if (fd_ < 0) throw RunTimeError(52, ErrorDescription(52));
    if (offset < 0 || int64_t(n) > length_ || offset > length_ - int64_t(n)) PastEnd();
    auto* out = static_cast<char*>(data);
    while (n > 0) {
        ssize_t got = ::pread(fd_, out, n, off_t(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) PastEnd();  // the file has shrunk since it was opened, or cannot be read
        out += got;
        offset += got;
        n -= std::size_t(got);
    }
}

int32_t ResultsStream::ReadLong(int64_t offset) const {
    int32_t v = 0;
    Read(offset, &v, sizeof v);
    return v;
}

std::string ResultsFilePath() {
    const clsFiles& files = AppObject().Files();
    return SectionFilePath(files.Path(), files.OUTfile);
}

}  // namespace pelmo
