#include "calc/results_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

#include "calc/results_file.h"
#include "files/file_paths.h"
#include "files/section_io.h"
#include "model/app_objects.h"
#include "platform/fs.h"
#include "resources/string_table.h"

namespace pelmo {

static_assert(std::endian::native == std::endian::little, "the results file is little-endian");

namespace {
[[noreturn]] void PastEnd() {
    throw RunTimeError(62, ErrorDescription(62));
}

ResultsIdentity& Loaded() {
    static ResultsIdentity identity;
    return identity;
}
}  // namespace

ResultsFileChanged::ResultsFileChanged(const std::string& path)
    : RunTimeError(kErrBadRecordLength, StrFilled(2416, {path})) {}

void SetLoadedResultsIdentity(ResultsIdentity identity) {
    Loaded() = std::move(identity);
}

void ForgetLoadedResultsIdentity() {
    Loaded() = ResultsIdentity{};
}

bool LoadedResultsFileChanged() {
    if (Loaded().path.empty()) return false;
    try {
        ResultsStream file(Loaded().path);
    } catch (const ResultsFileChanged&) {
        return true;
    } catch (const std::exception&) {
        // Gone or unreadable: told by whoever reads it.
    }
    return false;
}

ResultsStream::ResultsStream(const std::string& path) {
    Open(path);
}

ResultsStream::~ResultsStream() {
    Close();
}

void ResultsStream::Open(const std::string& path) {
    OpenNew(path);
    const ResultsIdentity& loaded = Loaded();
    if (loaded.path.empty() || loaded.path != path) return;
    // The size and time first: only a file that kept both has its header read.
    struct stat st {};
    const bool same = ::fstat(fd_, &st) == 0 && uint64_t(st.st_size) == loaded.size &&
                      int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec == loaded.modifiedNs &&
                      Identity().header == loaded.header;
    if (!same) {
        Close();
        throw ResultsFileChanged(path);
    }
}

ResultsIdentity ResultsStream::Identity() const {
    ResultsIdentity identity;
    identity.path = path_;
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return identity;
    identity.size = uint64_t(st.st_size);
    identity.modifiedNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    identity.header.resize(std::size_t(std::min<int64_t>(kResultsHeaderSize, int64_t(st.st_size))));
    std::size_t done = 0;
    while (done < identity.header.size()) {
        const ssize_t got =
            ::pread(fd_, identity.header.data() + done, identity.header.size() - done, off_t(done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += std::size_t(got);
    }
    identity.header.resize(done);
    return identity;
}

void ResultsStream::OpenNew(const std::string& path) {
    Close();
    path_ = path;
    if (path.empty()) throw RunTimeError(53, ErrorDescription(53));
    const RegularFile file = OpenRegularFile(path, O_RDONLY);
    if (file.fd < 0) {
        const int32_t number = file.notRegular ? 75 : ErrorNumberFromErrno(errno);
        throw RunTimeError(number, ErrorDescription(number));
    }
    fd_ = file.fd;
    length_ = file.size;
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
