#include "platform/partial_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <set>
#include <utility>

#include "platform/fs.h"
#include "platform/text1252.h"

namespace pelmo {

namespace {
constexpr const char* kStart = ".~";
constexpr const char* kEnding = ".part";
}  // namespace

std::string PartialFilePath(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t name = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(0, name) + kStart + path.substr(name) + kEnding;
}

std::string FreePartialFilePath(const std::string& path) {
    const std::string partial = PartialFilePath(path);
    const std::size_t slash = partial.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : partial.substr(0, slash);
    struct stat st;
    if (::lstat(OsPath(partial).c_str(), &st) != 0 &&
        FindFileNoCase(folder, partial.substr(slash + 1)).empty())
        return partial;
    return FreeNameBeside(partial);
}

bool IsPartialFileName(const std::string& name) {
    const std::string start = kStart, ending = kEnding;
    return name.size() > start.size() + ending.size() && name.compare(0, start.size(), start) == 0 &&
           name.compare(name.size() - ending.size(), ending.size(), ending) == 0;
}

std::string BackupFilePath(const std::string& path) {
    return path + ".BAK";
}

bool PutPartialInPlace(const std::string& path, const std::string& partialPath) {
    const KeptFilesTold told;
    const std::string target = OsPath(path), partial = OsPath(partialPath),
                      backup = OsPath(BackupFilePath(path));
    struct stat st;
    if (::lstat(partial.c_str(), &st) != 0) return false;
    const bool replaces = ::lstat(target.c_str(), &st) == 0;
    if (replaces && !KeepUsersFileAt(BackupFilePath(path))) return false;
    if (replaces && std::rename(target.c_str(), backup.c_str()) != 0) return false;
    if (std::rename(partial.c_str(), target.c_str()) == 0) {
        if (replaces) NoteOwnFile(BackupFilePath(path));
        return true;
    }
    if (replaces) std::rename(backup.c_str(), target.c_str());
    return false;
}

bool KeepBackupBefore(const std::string& path, const std::string& bytes, bool* kept) {
    if (kept) *kept = false;
    if (!IsRegularFile(path)) return true;
    std::string before;
    if (!ReadFileContents(path, before)) return false;
    if (before == bytes) return true;
    const KeptFilesTold told;
    const std::string backup = BackupFilePath(path);
    if (!KeepUsersFileAt(backup) || !ReplaceFileContents(backup, before)) return false;
    NoteOwnFile(backup);
    if (kept) *kept = true;
    return true;
}

// ---------------------------------------------------------------------------------------
// The record of the files the program wrote under names of its picking.

namespace {

constexpr const char* kRecordHeader = "; Pelmo: files it wrote itself under names of its own picking\n";
// The oldest notes go beyond this many: a file whose note went is kept as another's would be.
constexpr std::size_t kRecordNotes = 500;

// The size and an FNV-1a hash of the bytes, as text.
std::string MarkOfBytes(const std::string& bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ull;
    }
    char text[48];
    std::snprintf(text, sizeof text, "%zu:%016llx", bytes.size(), static_cast<unsigned long long>(hash));
    return text;
}

// The file's place as the system finds it: its links followed, its folder's too.
std::string PlaceOf(const std::string& path) {
    auto real = [](const std::string& p) -> std::string {
        char* found = ::realpath(OsPath(p).c_str(), nullptr);
        if (!found) return "";
        std::string text = FromOsPath(found);
        ::free(found);
        return text;
    };
    if (std::string file = real(path); !file.empty()) return file;
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string inFolder = real(folder);
    return inFolder.empty() ? path
                            : JoinPath(inFolder, path.substr(slash == std::string::npos ? 0 : slash + 1));
}

// The folder of a place ("." for a bare name).
std::string FolderOfPlace(const std::string& place) {
    const std::size_t slash = place.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : place.substr(0, slash);
}

// The record of the files of the folder of `place`: beside them, where every user of the
// folder finds it.
std::string RecordPath(const std::string& place) {
    return JoinPath(FolderOfPlace(place), kOwnFilesRecord);
}

using Notes = std::vector<std::pair<std::string, std::string>>;  // place, mark; the last is newest

// The notes of the record; `usable` false when a file of that name is not the record (the
// user's own: it is never written then).
Notes ReadRecord(const std::string& path, bool& usable) {
    Notes notes;
    usable = true;
    std::string text;
    struct stat st;
    if (path.empty() || ::lstat(OsPath(path).c_str(), &st) != 0) return notes;
    // Only a regular file of that one name is the record: a link, a folder or a file with other
    // names under it is someone's own, never read as notes nor written.
    const std::string header = kRecordHeader;
    if (!S_ISREG(st.st_mode) || st.st_nlink != 1 || !ReadFileContents(path, text) ||
        text.compare(0, header.size(), header) != 0) {
        usable = false;
        return notes;
    }
    for (std::size_t at = header.size(); at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        const std::size_t tab = line.find('\t');
        if (tab != std::string::npos) notes.emplace_back(line.substr(tab + 1), line.substr(0, tab));
    }
    return notes;
}

// Writes the record: as a whole where the folder lets this user replace it, else in place (a
// shared folder whose sticky bit keeps another user's record from being replaced). A record
// made here may be added to by every user of the folder.
void WriteRecord(const std::string& path, const std::string& text) {
    struct stat st;
    const bool made = ::lstat(OsPath(path).c_str(), &st) != 0;
    if (ReplaceFileContents(path, text)) {
        if (made) ::chmod(OsPath(path).c_str(), 0666);
        return;
    }
    const RegularFile file = OpenRegularFile(path, O_WRONLY | O_NOFOLLOW);
    if (file.fd < 0) return;
    bool ok = ::ftruncate(file.fd, 0) == 0;
    for (std::size_t done = 0; ok && done < text.size();) {
        const ssize_t n = ::pwrite(file.fd, text.data() + done, text.size() - done, off_t(done));
        if (n > 0)
            done += std::size_t(n);
        else if (n < 0 && errno != EINTR)
            ok = false;
    }
    ::close(file.fd);
}

// The first bytes of the regular file at path (a link not followed), at most kFormHeadBytes;
// false when it is no regular file or cannot be read.
bool ReadHead(const std::string& path, std::string& head) {
    head.clear();
    const RegularFile file = OpenRegularFile(path, O_RDONLY | O_NOFOLLOW);
    if (file.fd < 0) return false;
    head.resize(kFormHeadBytes);
    std::size_t got = 0;
    bool ok = true;
    while (got < head.size()) {
        const ssize_t n = ::read(file.fd, head.data() + got, head.size() - got);
        if (n > 0) {
            got += std::size_t(n);
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            ok = false;
            break;
        }
    }
    ::close(file.fd);
    head.resize(ok ? got : 0);
    return ok;
}

// What this run of the program noted, for a record it cannot keep.
Notes& SessionNotes() {
    static Notes notes;
    return notes;
}

void Forget(Notes& notes, const std::string& place) {
    std::erase_if(notes, [&](const auto& note) { return note.first == place; });
}

std::string RecordText(const Notes& notes) {
    std::string text = kRecordHeader;
    for (const auto& [at, noted] : notes) text += noted + "\t" + at + "\n";
    return text;
}

struct Pending {
    std::vector<KeptFile> files;
    int scopes = 0;
};
Pending& PendingKept() {
    static Pending pending;
    return pending;
}

void TellPending() {
    std::vector<KeptFile> files = std::move(PendingKept().files);
    PendingKept().files.clear();
    if (!files.empty() && KeptFilesTeller()) KeptFilesTeller()(files);
}

// Moves the file to `to` unless a file has that name by then.
bool MoveNotOver(const std::string& from, const std::string& to) {
    const std::string a = OsPath(from), b = OsPath(to);
    if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the flag: looked at just before.
    struct stat st;
    if (::lstat(b.c_str(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return std::rename(a.c_str(), b.c_str()) == 0;
}

}  // namespace

bool IsOwnFile(const std::string& path) {
    std::string bytes;
    if (!IsRegularFile(path) || !ReadFileContents(path, bytes)) return false;
    const std::string place = PlaceOf(path), mark = MarkOfBytes(bytes);
    bool usable = true;
    // This session's notes by place; the folder's record by the name in the folder.
    const std::string name = place.substr(place.rfind('/') + 1);
    for (const auto& [notes, key] :
         {std::pair{SessionNotes(), place}, {ReadRecord(RecordPath(place), usable), name}})
        for (auto it = notes.rbegin(); it != notes.rend(); ++it)
            if (it->first == key) {
                if (it->second == mark) return true;
                break;
            }
    return false;
}

void NoteOwnFile(const std::string& path) {
    NoteOwnFiles({path});
}

void NoteOwnFiles(const std::vector<std::string>& paths) {
    Notes added;
    for (const std::string& path : paths) {
        std::string bytes;
        if (!IsRegularFile(path) || !ReadFileContents(path, bytes)) continue;
        const std::string place = PlaceOf(path);
        // A line of the record holds one place.
        if (std::any_of(place.begin(), place.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
            continue;
        Forget(SessionNotes(), place);
        SessionNotes().emplace_back(place, MarkOfBytes(bytes));
        added.push_back(SessionNotes().back());
    }
    // Each folder's record, read and written once.
    std::map<std::string, Notes> byRecord;
    // The record lies beside the files: it names each by its name in the folder, and holds
    // true wherever the folder is reached from or moved to.
    for (const auto& [place, mark] : added)
        byRecord[RecordPath(place)].emplace_back(place.substr(place.rfind('/') + 1), mark);
    const int saved = errno;
    for (const auto& [record, fresh] : byRecord) {
        bool usable = true;
        Notes notes = ReadRecord(record, usable);
        if (!usable) continue;
        for (const auto& note : fresh) {
            Forget(notes, note.first);
            notes.push_back(note);
        }
        if (notes.size() > kRecordNotes)
            notes.erase(notes.begin(), notes.end() - std::ptrdiff_t(kRecordNotes));
        const std::string text = RecordText(notes);
        // Without the record the program knows only this session's files: nothing is lost by it.
        WriteRecord(record, text);
    }
    errno = saved;
}

std::string FreeNameBeside(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    const std::size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    const std::string ext = name.substr(stem.size());
    std::set<std::string> taken;
    for (const std::string& entry : FolderEntries(folder)) taken.insert(UCase(entry));
    for (int n = 1; n <= 1000; ++n) {
        const std::string free = stem + " (" + std::to_string(n) + ")" + ext;
        if (!taken.count(UCase(free)))
            return slash == std::string::npos ? free : path.substr(0, slash + 1) + free;
    }
    return "";
}

namespace {

// A file the program removed leaves the folder's record: the record names only what is there.
void ForgetOwnFile(const std::string& path) {
    const std::string place = PlaceOf(path), record = RecordPath(place);
    Forget(SessionNotes(), place);
    bool usable = true;
    Notes notes = ReadRecord(record, usable);
    const std::size_t before = notes.size();
    Forget(notes, place.substr(place.rfind('/') + 1));
    if (!usable || notes.size() == before) return;
    const int saved = errno;
    WriteRecord(record, RecordText(notes));
    errno = saved;
}

// True when the regular file at path (st its lstat) is the program's: noted there as it
// stands, or, with that one name, of the program's form.
bool ProgramsFileAt(const std::string& path, const struct stat& st, ProgramsForm programsForm) {
    if (!S_ISREG(st.st_mode)) return false;
    if (IsOwnFile(path)) return true;
    std::string head;
    return programsForm && st.st_nlink == 1 && ReadHead(path, head) && programsForm(head);
}

}  // namespace

bool KeepUsersFileAt(const std::string& path, ProgramsForm programsForm) {
    struct stat st;
    if (::lstat(OsPath(path).c_str(), &st) != 0) return true;
    if (ProgramsFileAt(path, st, programsForm)) return true;
    // Anything else -- a file of the user's, one that cannot be read, a folder, a link, a
    // file with other names -- goes to a free name, as it is.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::string free = FreeNameBeside(path);
        if (free.empty()) {
            errno = EEXIST;
            return false;
        }
        if (MoveNotOver(path, free)) {
            PendingKept().files.push_back({path, free});
            if (PendingKept().scopes == 0) TellPending();
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

Removal RemoveOwnFile(const std::string& path, ProgramsForm programsForm, const FileStamp* made) {
    struct stat st;
    if (::lstat(OsPath(path).c_str(), &st) != 0) return errno == ENOENT ? Removal::kNothing : Removal::kKept;
    if (!S_ISREG(st.st_mode)) return Removal::kKept;
    const bool theMade = made && made->exists && StampOf(path) == *made;
    if (!theMade && (st.st_nlink != 1 || !ProgramsFileAt(path, st, programsForm))) return Removal::kKept;
    if (::unlink(OsPath(path).c_str()) != 0) return Removal::kFailed;
    ForgetOwnFile(path);
    return Removal::kRemoved;
}

bool EmptyForm(const std::string& head) {
    return head.empty();
}

bool PartialPrintForm(const std::string& head) {
    return head.empty() || head.rfind("%PDF", 0) == 0;
}

bool ResultsForm(const std::string& head) {
    // The signatures of this release's results files and of the older ones.
    constexpr std::int32_t kSignatures[] = {0x2902473B, 0x1EC34859};
    std::int32_t signature = 0;
    if (head.size() < sizeof signature) return false;
    std::memcpy(&signature, head.data(), sizeof signature);
    return std::find(std::begin(kSignatures), std::end(kSignatures), signature) != std::end(kSignatures);
}

bool HydraulicsForm(const std::string& head) {
    return head.rfind("QHBI", 0) == 0;
}

bool RunPartForm(const std::string& head) {
    return head.empty() || ResultsForm(head) || HydraulicsForm(head);
}

bool SectionTemporaryForm(const std::string& head) {
    if (head.empty()) return true;
    // The first line that holds anything: a section head or a comment.
    std::size_t first = 0;
    while (head.compare(first, 2, "\r\n") == 0) first += 2;
    if (first < head.size() && head[first] != '[' && head[first] != ';') return false;
    if (head.find('\0') != std::string::npos) return false;
    for (std::size_t at = head.find('\n'); at != std::string::npos; at = head.find('\n', at + 1))
        if (at == 0 || head[at - 1] != '\r') return false;
    return true;
}

std::function<void(const std::vector<KeptFile>&)>& KeptFilesTeller() {
    static std::function<void(const std::vector<KeptFile>&)> teller;
    return teller;
}

KeptFilesTold::KeptFilesTold() : outermost_(PendingKept().scopes++ == 0) {}

KeptFilesTold::~KeptFilesTold() {
    --PendingKept().scopes;
    if (outermost_) TellPending();
}

}  // namespace pelmo
