#include "platform/fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/partial_file.h"
#include "platform/text1252.h"

namespace pelmo {

namespace {
bool IsAscii(const std::string& text) {
    unsigned char any = 0;
    for (const char c : text) any |= static_cast<unsigned char>(c);
    return any < 0x80;
}

// The length of the UTF-8 sequence at text[i] and its code point; 0 when the bytes there are
// no whole, shortest UTF-8 sequence.
std::size_t Utf8Sequence(const std::string& text, std::size_t i, char32_t& c) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    const std::size_t len = b < 0x80             ? 1
                            : (b & 0xE0) == 0xC0 ? 2
                            : (b & 0xF0) == 0xE0 ? 3
                            : (b & 0xF8) == 0xF0 ? 4
                                                 : 0;
    if (len == 0 || i + len > text.size()) return 0;
    c = len == 1 ? b : len == 2 ? b & 0x1F : len == 3 ? b & 0x0F : b & 0x07;
    for (std::size_t k = 1; k < len; ++k) {
        const unsigned char cb = static_cast<unsigned char>(text[i + k]);
        if ((cb & 0xC0) != 0x80) return 0;
        c = (c << 6) | (cb & 0x3F);
    }
    static constexpr char32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kLeast[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    return len;
}

// A byte of a system name that program text cannot hold (not UTF-8, or a character without a
// Windows-1252 form) is kept as kEscape and its two hexadecimal digits: the byte is undefined
// in Windows-1252, so no text of the program holds it otherwise, and the name goes back to
// the system byte for byte.
constexpr char kEscape = '\x81';

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// True when the system's bytes are one name of a folder.
bool IsOneSystemName(std::string_view os) {
    return !os.empty() && os != "." && os != ".." && os.find('/') == std::string_view::npos &&
           os.find('\0') == std::string_view::npos;
}
}  // namespace

std::string OsPath(const std::string& path) {
    if (IsAscii(path)) return path;
    if (path.find(kEscape) == std::string::npos) return Cp1252ToUtf8(path);
    std::string os, run;
    os.reserve(path.size() * 2);
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] == kEscape && i + 2 < path.size() && HexValue(path[i + 1]) >= 0 &&
            HexValue(path[i + 2]) >= 0) {
            os += Cp1252ToUtf8(run);
            run.clear();
            os += char(HexValue(path[i + 1]) * 16 + HexValue(path[i + 2]));
            i += 2;
        } else {
            run += path[i];
        }
    }
    return os + Cp1252ToUtf8(run);
}

std::string FromOsPath(const std::string& osPath) {
    if (IsAscii(osPath)) return osPath;
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(osPath.size());
    for (std::size_t i = 0; i < osPath.size();) {
        char32_t c = 0;
        std::size_t len = Utf8Sequence(osPath, i, c);
        if (len != 0) {
            const std::string character = osPath.substr(i, len);
            const std::string program = Utf8ToCp1252(character);
            // Only a character that comes back as the same bytes is taken as text.
            if (program.size() == 1 && program[0] != kEscape && Cp1252ToUtf8(program) == character) {
                text += program;
                i += len;
                continue;
            }
        } else {
            len = 1;
        }
        for (std::size_t k = 0; k < len; ++k) {
            const unsigned char b = static_cast<unsigned char>(osPath[i + k]);
            text += kEscape;
            text += kHex[b >> 4];
            text += kHex[b & 15];
        }
        i += len;
    }
    return text;
}

bool FileExists(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(OsPath(path).c_str(), &st) == 0;
}

namespace {

// Where the system's path leads, its links followed, as an absolute path of the system's bytes;
// "" for a loop. realpath says it for a file that is there; a name that is not (a link that
// leads nowhere, a folder missing on the way) is followed one name at a time.
std::string LeadsOs(const std::string& os, int& hops) {
    if (char* real = ::realpath(os.empty() ? "." : os.c_str(), nullptr)) {
        std::string at = real;
        ::free(real);
        return at;
    }
    if (errno == ELOOP || ++hops > 64) return "";
    std::string path = os;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    if (name.empty()) return "/";
    const std::string base = LeadsOs(folder, hops);
    if (base.empty()) return "";
    if (name == ".") return base;
    if (name == "..") {
        const std::size_t up = base.rfind('/');
        return up == 0 || up == std::string::npos ? "/" : base.substr(0, up);
    }
    const std::string at = base == "/" ? "/" + name : base + "/" + name;
    struct stat st;
    if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
    std::string text(PATH_MAX, '\0');
    const ssize_t n = ::readlink(at.c_str(), text.data(), text.size());
    if (n <= 0) return "";
    text.resize(std::size_t(n));
    return LeadsOs(text[0] == '/' ? text : base + "/" + text, hops);
}

// The folder part of a system path: "." for a bare name.
std::string FolderOfOs(const std::string& os) {
    const std::size_t slash = os.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : os.substr(0, slash);
}

}  // namespace

std::string WhereNameLeads(const std::string& path) {
    int hops = 0;
    const std::string at = LeadsOs(OsPath(path), hops);
    return at.empty() ? "" : FromOsPath(at);
}

std::string LeadsOutsideFolder(const std::string& path) {
    if (path.empty()) return "";
    const std::string os = OsPath(path);
    int hops = 0;
    const std::string folder = LeadsOs(FolderOfOs(os), hops);
    hops = 0;
    const std::string at = LeadsOs(os, hops);
    if (folder.empty() || at.empty() || at == folder) return "";
    if (at.compare(0, folder.size(), folder) == 0 && (folder == "/" || at[folder.size()] == '/')) return "";
    return FromOsPath(at);
}

bool IsRegularFile(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(OsPath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int CannotBeRead(const std::string& path) {
    if (!IsRegularFile(path)) return 0;
    const int fd = ::open(OsPath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return errno;
    ::close(fd);
    return 0;
}

bool HasOtherNames(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(OsPath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink > 1;
}

bool SeparateFromOtherNames(const std::string& path) {
    if (!HasOtherNames(path)) return true;
    std::string bytes;
    // ReplaceFileContents writes a new file beside it that then takes the name.
    return ReadFileContents(path, bytes) && ReplaceFileContents(path, bytes);
}

std::string OtherUsersFile(const std::string& path) {
    struct stat st;
    if (path.empty() || ::lstat(OsPath(path).c_str(), &st) != 0 || st.st_uid == ::geteuid()) return "";
    std::vector<char> buffer(16384);
    passwd pw;
    passwd* found = nullptr;
    if (::getpwuid_r(st.st_uid, &pw, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name &&
        *found->pw_name)
        return FromOsPath(found->pw_name);
    return std::to_string(st.st_uid);
}

FileStamp StampOf(const std::string& path) {
    FileStamp stamp;
    struct stat st;
    if (path.empty() || ::stat(OsPath(path).c_str(), &st) != 0) return stamp;
    stamp.exists = true;
    stamp.device = uint64_t(st.st_dev);
    stamp.inode = uint64_t(st.st_ino);
    stamp.size = uint64_t(st.st_size);
    stamp.modifiedNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + int64_t(st.st_mtim.tv_nsec);
    return stamp;
}

bool MakeDirectoryPath(const std::string& path) {
    if (path.empty()) return false;
    std::string p = OsPath(path);
    for (char& c : p)
        if (c == '\\') c = '/';
    // Each level in turn; a level that exists already is no error.
    std::size_t pos = 0;
    while (pos != std::string::npos) {
        pos = p.find('/', pos + 1);
        std::string level = p.substr(0, pos);
        if (level.empty() || level == "/") continue;
        if (::mkdir(level.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsWindowsFileName(const std::string& name) {
    if (name.empty()) return false;
    for (char c : name)
        if (static_cast<unsigned char>(c) < 32 || std::strchr("\\/:*?\"<>|", c)) return false;
    return true;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

std::string FolderShown(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

StoredNameFault StoredNameFaultOf(std::string_view name) {
    if (name.empty()) return StoredNameFault::kEmpty;
    if (name.find(kEscape) != std::string_view::npos) return StoredNameFault::kEscape;
    const std::string os = OsPath(std::string(name));
    for (const char c : os) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) return StoredNameFault::kControl;
        if (c == '/' || c == '\\') return StoredNameFault::kSeparator;
    }
    if (os == "." || os.find("..") != std::string::npos) return StoredNameFault::kDots;
    return StoredNameFault::kNone;
}

std::string FindFileNoCase(const std::string& folder, const std::string& name) {
    if (!IsOneSystemName(OsPath(name))) return "";
    std::string exact = JoinPath(folder, name);
    if (FileExists(exact)) return exact;
    DIR* dir = ::opendir(folder.empty() ? "." : OsPath(folder).c_str());
    if (!dir) return "";
    std::string found;
    while (dirent* entry = ::readdir(dir)) {
        const std::string entryName = FromOsPath(entry->d_name);
        if (EqualsNoCaseAscii(entryName, name)) {
            found = JoinPath(folder, entryName);
            break;
        }
    }
    ::closedir(dir);
    return found;
}

std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.empty() ? "." : OsPath(folder).c_str());
    if (!dir) return names;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(FromOsPath(name));
    }
    ::closedir(dir);
    return names;
}

std::string WithoutFolderPart(const std::string& storedName) {
    std::size_t cut = storedName.find_last_of("\\/");
    std::string name = cut == std::string::npos ? storedName : storedName.substr(cut + 1);
    // A drive without a folder ("C:name"); every such prefix goes, so that the bare name of a
    // bare name is itself ("C:D:name" would otherwise read back as another name after a save).
    while (name.size() >= 2 && name[1] == ':' &&
           ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
        name.erase(0, 2);
    return name;
}

std::string BareFileName(const std::string& storedName) {
    std::string name = WithoutFolderPart(storedName);
    // What the system would receive as another folder's name, or as no name, is none here
    // either: an escaped "/" or NUL, "." and "..".
    if (name.empty() || !IsOneSystemName(OsPath(name))) return "";
    return name;
}

RegularFile OpenRegularFile(const std::string& path, int flags, unsigned mode) {
    RegularFile file;
    const int fd = ::open(OsPath(path).c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, mode_t(mode));
    if (fd < 0) return file;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        errno = err;
        return file;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        file.notRegular = true;
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return file;
    }
    file.fd = fd;
    file.size = std::int64_t(st.st_size);
    return file;
}

bool ReadFileBuffer(const std::string& path, std::unique_ptr<char[]>& bytes, std::size_t& size) {
    size = 0;
    bytes.reset();
    if (path.empty()) return false;
    const RegularFile file = OpenRegularFile(path, O_RDONLY);
    const int fd = file.fd;
    if (fd < 0) return false;
    // One byte over the stated size, so that the end is seen in the first pass.
    std::size_t room = (file.size > 0 ? std::size_t(file.size) : 0) + 1;
    bytes.reset(new char[room]);
    for (;;) {
        if (size == room) {
            // The file grew while it was read.
            std::unique_ptr<char[]> larger(new char[room * 2]);
            std::memcpy(larger.get(), bytes.get(), size);
            bytes = std::move(larger);
            room *= 2;
        }
        const ssize_t got = ::read(fd, bytes.get() + size, room - size);
        if (got > 0) {
            size += std::size_t(got);
        } else if (got == 0) {
            break;
        } else if (errno != EINTR) {
            const int err = errno;
            ::close(fd);
            bytes.reset();
            size = 0;
            errno = err;
            return false;
        }
    }
    ::close(fd);
    return true;
}

namespace {
// The live mappings, as the bus-error handler sees them: fixed slots of atomics, read
// without a lock or an allocation. A slot is live while its base is not 0.
struct MapSlot {
    std::atomic<std::uintptr_t> base{0};
    std::atomic<std::size_t> length{0};  // whole pages
    std::atomic<bool> cut{false};
};
static_assert(std::atomic<std::uintptr_t>::is_always_lock_free &&
              std::atomic<std::size_t>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);
constexpr int kMapSlots = 64;
MapSlot mapSlots[kMapSlots];

// What the slots' owners share (never the handler): which slots are taken, how many, the
// handler that was there before the first, and the cut files not yet taken.
struct MapRegistry {
    std::mutex lock;
    bool taken[kMapSlots] = {};
    int live = 0;
    struct sigaction before {};
    std::vector<std::string> cutFiles;
};
MapRegistry& Registry() {
    static MapRegistry registry;
    return registry;
}

// A page past the end of a shortened file: zeros over its whole mapping, and the reading goes
// on. Anything else (a fault elsewhere, a signal sent) ends the program as it would have.
void OnBusError(int, siginfo_t* info, void*) {
    const int savedErrno = errno;
    if (info != nullptr && info->si_code > 0) {
        const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
        for (MapSlot& slot : mapSlots) {
            const std::uintptr_t base = slot.base.load();
            const std::size_t length = slot.length.load();
            if (base == 0 || at - base >= length) continue;
            if (::mmap(reinterpret_cast<void*>(base), length, PROT_READ,
                       MAP_FIXED | MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) == MAP_FAILED)
                break;
            slot.cut.store(true);
            errno = savedErrno;
            return;
        }
    }
    ::signal(SIGBUS, SIG_DFL);
    ::raise(SIGBUS);
}

// A slot for the mapping, the handler in place with the first; -1 when every slot is taken.
int TakeMapSlot(void* base, std::size_t size) {
    MapRegistry& r = Registry();
    const std::lock_guard<std::mutex> hold(r.lock);
    int slot = 0;
    while (slot < kMapSlots && r.taken[slot]) ++slot;
    if (slot == kMapSlots) return -1;
    if (r.live++ == 0) {
        struct sigaction action {};
        action.sa_sigaction = OnBusError;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &r.before);
    }
    r.taken[slot] = true;
    const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
    mapSlots[slot].cut.store(false);
    mapSlots[slot].length.store((size + page - 1) / page * page);
    mapSlots[slot].base.store(reinterpret_cast<std::uintptr_t>(base));
    return slot;
}

// The slot given back (a cut file kept for TakeCutMappedFiles), the handler before back with
// the last.
void GiveMapSlot(int slot, std::string& path, bool cut) {
    MapRegistry& r = Registry();
    const std::lock_guard<std::mutex> hold(r.lock);
    mapSlots[slot].base.store(0);
    mapSlots[slot].length.store(0);
    mapSlots[slot].cut.store(false);
    if (cut) r.cutFiles.push_back(std::move(path));
    r.taken[slot] = false;
    if (--r.live == 0) ::sigaction(SIGBUS, &r.before, nullptr);
}
}  // namespace

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
    if (this != &other) {
        Unmap();
        base_ = std::exchange(other.base_, nullptr);
        size_ = std::exchange(other.size_, 0);
        slot_ = std::exchange(other.slot_, -1);
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

bool MappedFile::Cut() const {
    if (slot_ < 0) return false;
    if (mapSlots[slot_].cut.load()) return true;
    // Shortened within its last page, the file faults nowhere but reads as zeros past its end.
    struct stat st {};
    return ::fstat(fd_, &st) == 0 && std::uint64_t(st.st_size) < size_;
}

void MappedFile::Unmap() {
    if (slot_ >= 0) GiveMapSlot(slot_, path_, Cut());
    if (size_ > 0) ::munmap(base_, size_);
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    base_ = nullptr;
    size_ = 0;
    slot_ = -1;
    path_.clear();
}

bool MappedFile::Map(const std::string& path) {
    Unmap();
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    const RegularFile file = OpenRegularFile(path, O_RDONLY);
    if (file.fd < 0) return false;
    bool ok = true;
    if (file.size > 0) {
        void* base = ::mmap(nullptr, std::size_t(file.size), PROT_READ, MAP_PRIVATE, file.fd, 0);
        ok = base != MAP_FAILED;
        if (ok) {
            slot_ = TakeMapSlot(base, std::size_t(file.size));
            // Unguarded, a mapping could stop the process: too many at once are not made.
            if (slot_ < 0) {
                ::munmap(base, std::size_t(file.size));
                errno = EMFILE;
                ok = false;
            }
        }
        if (ok) base_ = base, size_ = std::size_t(file.size), path_ = path, fd_ = file.fd;
    }
    const int err = errno;
    // Kept open while mapped, to see whether the file shrank.
    if (fd_ < 0) ::close(file.fd);
    if (ok && MappedFileHook()) MappedFileHook()(path);
    errno = err;
    return ok;
}

std::vector<std::string> TakeCutMappedFiles() {
    MapRegistry& r = Registry();
    const std::lock_guard<std::mutex> hold(r.lock);
    return std::exchange(r.cutFiles, {});
}

std::function<void(const std::string& path)>& MappedFileHook() {
    static std::function<void(const std::string&)> hook;
    return hook;
}

bool ReadFileContents(const std::string& path, std::string& bytes) {
    std::unique_ptr<char[]> buffer;
    std::size_t size = 0;
    if (!ReadFileBuffer(path, buffer, size)) {
        bytes.clear();
        return false;
    }
    bytes.assign(buffer.get(), size);
    return true;
}

namespace {

// The temporary file's name ReplaceFileContents writes beside the target: ".~NAME.XXXXXX".
std::string TemporaryBeside(const std::string& target) {
    const std::size_t slash = target.rfind('/');
    return (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + ".~" +
           (slash == std::string::npos ? target : target.substr(slash + 1)) + ".XXXXXX";
}

}  // namespace

std::function<void(int)>& ReplaceStepHook() {
    static std::function<void(int)> hook;
    return hook;
}

int NewFileError(const std::string& path) {
    if (path.empty()) return ENOENT;
    const std::string os = OsPath(path);
    struct stat st;
    if (::lstat(os.c_str(), &st) == 0) return 0;
    for (const std::string& made : {os, TemporaryBeside(os)}) {
        const int fd = ::open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return errno;
        }
        ::close(fd);
        const FileStamp stamp = StampOf(FromOsPath(made));
        RemoveOwnFile(FromOsPath(made), nullptr, &stamp);
    }
    return 0;
}

namespace {

WriteThroughLink*& ThroughLinks() {
    static WriteThroughLink* innermost = nullptr;
    return innermost;
}

// The bytes written into the file a link leads to outside the link's folder: the file keeps
// its place, and no name is made beside it.
bool WriteThroughInPlace(const std::string& target, const std::string& bytes) {
    const RegularFile file = OpenRegularFile(target, O_WRONLY | O_CREAT);
    if (file.fd < 0) return false;
    bool ok = true;
    for (std::size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::pwrite(file.fd, bytes.data() + done, bytes.size() - done, off_t(done));
        if (n > 0)
            done += std::size_t(n);
        else if (n < 0 && errno != EINTR)
            ok = false;
    }
    ok = ok && ::ftruncate(file.fd, off_t(bytes.size())) == 0 && ::fsync(file.fd) == 0;
    const int err = errno;
    ok = ::close(file.fd) == 0 && ok;
    if (!ok) errno = err ? err : EIO;
    return ok;
}

}  // namespace

WriteThroughLink::WriteThroughLink(std::string path) : path_(std::move(path)), outer_(ThroughLinks()) {
    ThroughLinks() = this;
}

WriteThroughLink::~WriteThroughLink() {
    ThroughLinks() = outer_;
}

bool WriteThroughLink::Allowed(const std::string& path) {
    for (const WriteThroughLink* w = ThroughLinks(); w; w = w->outer_)
        if (w->path_ == path) return true;
    return false;
}

bool ReplaceFileContents(const std::string& path, const std::string& bytes) {
    if (path.empty()) return false;
    if (const std::string outside = LeadsOutsideFolder(path); !outside.empty()) {
        if (!WriteThroughLink::Allowed(path)) {
            errno = EXDEV;
            return false;
        }
        return WriteThroughInPlace(outside, bytes);
    }
    std::string target = OsPath(path);
    if (char* real = ::realpath(target.c_str(), nullptr)) {
        target = real;
        ::free(real);
    }
    mode_t mode = 0666 & ~[] {
        mode_t mask = ::umask(0);
        ::umask(mask);
        return mask;
    }();
    struct stat st;
    if (::stat(target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return false;
        mode = st.st_mode & 07777;
    }
    std::function<void(int)>& step = ReplaceStepHook();
    std::string temp = TemporaryBeside(target);
    if (step) step(1);
    int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    bool ok = true;
    if (step) step(2);
    for (std::size_t done = 0; ok && done < bytes.size();) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0)
            done += std::size_t(n);
        else if (n < 0 && errno != EINTR)
            ok = false;
    }
    ok = ok && ::fchmod(fd, mode) == 0;
    // On the disk before it takes the name: a power cut leaves the old file or the new one.
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    const FileStamp made = StampOf(FromOsPath(temp));
    if (ok && step) step(3);
    ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) RemoveOwnFile(FromOsPath(temp), nullptr, &made);
    return ok;
}

}  // namespace pelmo
