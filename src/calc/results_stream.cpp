#include "calc/results_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <optional>

#include "calc/results_file.h"
#include "files/file_paths.h"
#include "files/section_io.h"
#include "model/app_objects.h"
#include "platform/fs.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"

namespace pelmo {

static_assert(std::endian::native == std::endian::little, "the results file is little-endian");

namespace {
[[noreturn]] void PastEnd() {
    throw RunTimeError(62, ErrorDescription(62));
}

// The same name in the same folder, without regard to case (as the results file is found).
bool NamesTheSameFile(const std::string& a, const std::string& b) {
    const std::size_t slashA = a.rfind('/'), slashB = b.rfind('/');
    const std::string folderA = slashA == std::string::npos ? "" : a.substr(0, slashA);
    const std::string folderB = slashB == std::string::npos ? "" : b.substr(0, slashB);
    return folderA == folderB && EqualsNoCaseAscii(a.substr(folderA.size()), b.substr(folderB.size()));
}

ResultsIdentity& Loaded() {
    static ResultsIdentity identity;
    return identity;
}

// The results file as it stood when its change was last told; none before the first.
std::optional<FileStamp>& ToldChange() {
    static std::optional<FileStamp> told;
    return told;
}
}  // namespace

ResultsFileChanged::ResultsFileChanged(const std::string& path)
    : RunTimeError(kErrBadRecordLength, StrFilled(2416, {path})) {}

void SetLoadedResultsIdentity(ResultsIdentity identity) {
    Loaded() = std::move(identity);
    ToldChange().reset();
}

void ForgetLoadedResultsIdentity() {
    Loaded() = ResultsIdentity{};
    ToldChange().reset();
}

bool ResultsChangeToldBefore() {
    const FileStamp now = StampOf(ResultsFilePath());
    if (ToldChange() && *ToldChange() == now) return true;
    ToldChange() = now;
    return false;
}

void TellResultsFileChanged(const std::string& text, bool always) {
    if (ResultsChangeToldBefore() && !always) return;
    MsgBox(text, vbExclamation, DisplayName());
}

const ResultsIdentity& LoadedResultsIdentity() {
    return Loaded();
}

bool LoadedResultsFileChanged() {
    if (Loaded().path.empty()) return false;
    try {
        ResultsStream file(ResultsFilePath());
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
    // The results file is found without regard to case: under its name in other letters
    // another file may stand in its place. Whatever its letters, the file found must be the
    // one the results were read from. The size and time first: only a file that kept both
    // has its header read.
    if (loaded.path.empty() || !NamesTheSameFile(loaded.path, path)) return;
    struct stat st {};
    const bool same = ::fstat(fd_, &st) == 0 && uint64_t(st.st_size) == loaded.size &&
                      int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec == loaded.modifiedNs &&
                      Identity().header == loaded.header;
    if (!same) {
        Close();
        throw ResultsFileChanged(loaded.path);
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
