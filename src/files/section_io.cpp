#include "files/section_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "files/file_paths.h"
#include "files/save_journal.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/local_cfg.h"
#include "platform/bytes8.h"
#include "platform/fs.h"
#include "platform/partial_file.h"
#include "platform/process.h"
#include "platform/shown_text.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"

namespace pelmo {

bool WordHasHead(std::string_view word, std::string_view head) {
    if (head.empty()) return true;
    if (head.size() > word.size()) return false;
    // Heads are ASCII, and no other letter upper-cases to an ASCII one: ASCII folding is all
    // the comparison needs.
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - ('a' - 'A')) : c; };
    const char first = upper(head[0]);
    for (std::size_t i = 0; i + head.size() <= word.size(); ++i) {
        if (upper(word[i]) != first) continue;
        std::size_t k = 1;
        while (k < head.size() && upper(word[i + k]) == upper(head[k])) ++k;
        if (k == head.size()) return true;
    }
    return false;
}

namespace {

// The bytes below 0x0E (zero bytes, tabs, line ends and a few others) among the 64 bytes at
// p, as a bit mask: bit k for byte k.
[[gnu::always_inline]] inline uint64_t ControlBits(const char* p) {
    return uint64_t(bytes8::BitsBelow(bytes8::Load16(p), '\r' + 1)) |
           uint64_t(bytes8::BitsBelow(bytes8::Load16(p + 16), '\r' + 1)) << 16 |
           uint64_t(bytes8::BitsBelow(bytes8::Load16(p + 32), '\r' + 1)) << 32 |
           uint64_t(bytes8::BitsBelow(bytes8::Load16(p + 48), '\r' + 1)) << 48;
}

// The lines of the text in one pass over blocks of 64 bytes, each sieved at once for the
// few bytes that may end a line or be a zero byte, which are then looked at one by one: CR
// LF, LF and a lone CR each end a line. zero tells whether the text holds a zero byte,
// longest the length of its longest line.
// Each line goes to line(start, length).
template <class Line>
void SplitLines(std::string_view text, Line&& line, bool& zero, std::size_t& longest) {
    const char* const data = text.data();
    const std::size_t n = text.size();
    bool zeroSeen = false;
    std::size_t start = 0, longestSeen = 0;
    uint64_t passLf = 0;  // 1 when the block begins with the LF of a CR LF, read already
    for (std::size_t at = 0; at < n; at += 64) {
        uint64_t bits;
        if (n - at >= 64) {
            bits = ControlBits(data + at);
        } else {
            // The last bytes, then blanks that mark nothing.
            char tail[64];
            std::memset(tail, ' ', sizeof tail);
            std::memcpy(tail, data + at, n - at);
            bits = ControlBits(tail);
        }
        bits &= ~passLf;
        passLf = 0;
        for (; bits != 0; bits &= bits - 1) {
            const unsigned place = unsigned(std::countr_zero(bits));
            const std::size_t end = at + place;
            const char c = data[end];
            if (c != '\n' && c != '\r') {
                zeroSeen |= c == '\0';
                continue;
            }
            line(data + start, end - start);
            longestSeen = std::max(longestSeen, end - start);
            start = end + 1;
            if (c == '\r' && start < n && data[start] == '\n') {
                // The LF is the next byte marked, here or at the start of the next block.
                ++start;
                if (place == 63)
                    passLf = 1;
                else
                    bits &= bits - 1;
            }
        }
    }
    if (start < n) {
        line(data + start, n - start);
        longestSeen = std::max(longestSeen, n - start);
    }
    zero = zeroSeen;
    longest = longestSeen;
}

void SplitLineViews(std::string_view text, std::vector<std::string_view>& lines, bool& zero,
                    std::size_t& longest) {
    lines.clear();
    // Room for lines of 32 characters or more; shorter ones grow the vector as usual.
    lines.reserve(text.size() / 32 + 2);
    SplitLines(
        text, [&lines](const char* start, std::size_t length) { lines.emplace_back(start, length); }, zero,
        longest);
}

}  // namespace

std::vector<std::string> SplitTextLines(std::string_view text) {
    const std::vector<std::string_view> views = SplitTextLineViews(text);
    return std::vector<std::string>(views.begin(), views.end());
}

std::vector<std::string_view> SplitTextLineViews(std::string_view text) {
    std::vector<std::string_view> lines;
    bool zero = false;
    std::size_t longest = 0;
    SplitLineViews(text, lines, zero, longest);
    return lines;
}

bool ReadSectionLines(const std::string& path, std::vector<std::string>& lines, int32_t* errNumber,
                      BadLine* bad) {
    lines.clear();
    SectionText text;
    if (!ReadSectionText(path, text, errNumber, bad)) return false;
    lines.assign(text.lines.begin(), text.lines.end());
    // Shortened while its lines were taken: what they hold is no text of the file.
    if (!text.mapped.Cut()) return true;
    lines.clear();
    if (errNumber) *errNumber = kErrDeviceIO;
    return false;
}

namespace {
bool mapFiles = false;
}  // namespace

bool MapSectionFiles(bool on) {
    return std::exchange(mapFiles, on);
}

bool ReadSectionText(const std::string& path, SectionText& section, int32_t* errNumber, BadLine* bad,
                     bool views) {
    std::vector<std::string_view>& lines = section.lines;
    lines.clear();
    if (bad) *bad = BadLine();
    auto fail = [&](int32_t number) {
        lines.clear();
        if (errNumber) *errNumber = number;
        return false;
    };
    std::size_t size = 0;
    if (const std::string* held = SectionReadBack::Contents(path)) {
        size = held->size();
        section.bytes.reset(new char[std::max<std::size_t>(size, 1)]);
        std::memcpy(section.bytes.get(), held->data(), size);
    } else {
        // Only a regular file is read: a FIFO would hang the open and a device would never end.
        struct stat st;
        if (!path.empty() && ::stat(OsPath(path).c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode)) return fail(kErrPathFileAccess);
            if (!S_ISREG(st.st_mode)) return fail(kErrBadFileMode);
        }
        errno = 0;
        section.bytes.reset();
        section.mapped = MappedFile();
        if (mapFiles && section.mapped.Map(path)) {
            size = section.mapped.size();
        } else if (!ReadFileBuffer(path, section.bytes, size)) {
            const int err = errno;
            // EINVAL: it stopped being a regular file since it was looked at.
            return fail(err == EINVAL ? kErrBadFileMode : err ? ErrorNumberFromErrno(err) : kErrFileNotFound);
        }
    }
    std::string_view text(section.bytes ? section.bytes.get() : section.mapped.data(), size);
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
    bool zero = false;
    std::size_t longest = 0;
    section.rest = {};
    section.lineCount = 0;
    if (views) {
        SplitLineViews(text, lines, zero, longest);
        section.lineCount = int32_t(lines.size());
    } else {
        std::size_t count = 0;
        SplitLines(
            text, [&count](const char*, std::size_t) { ++count; }, zero, longest);
        section.lineCount = int32_t(std::min<std::size_t>(count, INT32_MAX));
        section.rest = text;
        // The line at fault is looked for in the views, made for the rare failure alone.
        if ((zero || longest > kMaxSectionLineLength) && bad) SplitLineViews(text, lines, zero, longest);
    }
    // A file shortened under its mapping read as zeros from there: a file that cannot be read,
    // not one with a bad line.
    if (section.mapped.Cut()) return section.rest = {}, section.lineCount = 0, fail(kErrDeviceIO);
    if ((zero || longest > kMaxSectionLineLength) && bad) {
        // The first line at fault (the one the error number tells of), for the message; the
        // failure is rare, so it is looked for afresh.
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (zero ? lines[i].find('\0') != std::string_view::npos
                     : lines[i].size() > kMaxSectionLineLength) {
                bad->number = int32_t(i + 1);
                bad->text = std::string(lines[i].substr(0, kShownChars + 1));
                break;
            }
        }
    }
    // A zero byte has no place in a text file; its lines would not survive a save unchanged.
    if (zero || longest > kMaxSectionLineLength) section.rest = {}, section.lineCount = 0;
    if (zero) return fail(kErrBadFileMode);
    if (longest > kMaxSectionLineLength) return fail(kErrBadRecordLength);
    if (errNumber) *errNumber = 0;
    return true;
}

namespace {

// Where the first line of the n bytes at data ends: its first CR or LF, else n.
std::size_t LineEnd(const char* data, std::size_t n) {
    std::size_t at = 0;
    // Sixteen bytes at a time while sixteen are left, sieved for the bytes that may end a line.
    for (; n - at >= 16; at += 16)
        for (uint32_t bits = bytes8::BitsBelow(bytes8::Load16(data + at), '\r' + 1); bits != 0;
             bits &= bits - 1) {
            const std::size_t end = at + std::size_t(std::countr_zero(bits));
            if (data[end] == '\n' || data[end] == '\r') return end;
        }
    while (at < n && data[at] != '\n' && data[at] != '\r') ++at;
    return at;
}

}  // namespace

std::string_view NextSectionLine(std::string_view& rest) {
    const char* const data = rest.data();
    const std::size_t n = rest.size();
    const std::size_t end = LineEnd(data, n);
    const std::string_view line(data, end);
    std::size_t next = end;
    if (end < n) {
        next = end + 1;
        if (data[end] == '\r' && next < n && data[next] == '\n') ++next;
    }
    rest.remove_prefix(next);
    return line;
}

namespace {
SectionReadBack* readBack = nullptr;
}  // namespace

SectionReadBack::SectionReadBack(std::string folder, std::vector<File> files)
    : folder_(std::move(folder)), files_(std::move(files)), outer_(readBack) {
    while (folder_.size() > 1 && folder_.back() == '/') folder_.pop_back();
    readBack = this;
}

SectionReadBack::~SectionReadBack() {
    readBack = outer_;
}

bool SectionReadBack::Active() {
    return readBack != nullptr;
}

const std::string* SectionReadBack::Contents(const std::string& path) {
    if (!readBack || path.empty()) return nullptr;
    const std::size_t slash = path.find_last_of('/');
    std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (folder != readBack->folder_) return nullptr;
    const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    for (const File& f : readBack->files_)
        if (EqualsNoCase(f.name, name)) return &f.contents;
    return nullptr;
}

namespace {
// What a symbolic link names, as it stands in the link ("" when it cannot be read).
std::string LinkText(const std::string& link) {
    std::string named(std::size_t(PATH_MAX), '\0');
    const ssize_t n = ::readlink(OsPath(link).c_str(), named.data(), named.size());
    named.resize(std::size_t(std::max<ssize_t>(n, 0)));
    return FromOsPath(named);
}
}  // namespace

std::string ReadFailureText(const std::string& path, int32_t errNumber) {
    struct stat st;
    // A link that leads round to itself: said so, with where it leads.
    if (!path.empty() && ::lstat(OsPath(path).c_str(), &st) == 0 && S_ISLNK(st.st_mode) &&
        ::stat(OsPath(path).c_str(), &st) != 0 && errno == ELOOP)
        return Str(2601) + " " + LinkText(path) + ", " + Str(1872);
    // A folder, device or pipe under the name: said so, not as the error number's text.
    if ((errNumber == kErrPathFileAccess || errNumber == kErrBadFileMode) && !path.empty() &&
        ::stat(OsPath(path).c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return BareFileName(path) + " " + Str(2470);
    if (errNumber == kErrFileNotFound && !path.empty() && ::lstat(OsPath(path).c_str(), &st) == 0 &&
        S_ISLNK(st.st_mode)) {
        if (const std::string named = LinkText(path); !named.empty())
            return Str(2601) + " " + named + ", " + Str(2642);
    }
    return ErrorDescription(errNumber);
}

std::string LineErrorText(int32_t lineNumber, int32_t fileTextId, const std::string& fileName,
                          const std::string& line, int32_t errorInLineId) {
    return Str(errorInLineId) + ShortNumberText(lineNumber) + " " + Str(fileTextId) + " " + fileName +
           ":\r\n" + ShownText(line);
}

void ReportLineError(int32_t lineNumber, int32_t fileTextId, const std::string& fileName,
                     const std::string& line, int32_t errorInLineId) {
    Ui().SetMousePointer(vbDefault);
    MsgBox(LineErrorText(lineNumber, fileTextId, fileName, line, errorInLineId), vbExclamation,
           DisplayName());
}

void ReportLineError(int32_t lineNumber, int32_t errorInLineId, int32_t fileTextId,
                     const std::string& fileName, const std::string& line) {
    ReportLineError(lineNumber, fileTextId, fileName, line, errorInLineId);
}

std::string NumberField(std::string_view text, std::size_t width) {
    std::string out(text);
    if (out.size() < width)
        out.resize(width, ' ');
    else
        out += ' ';
    return out;
}

std::string NameField(std::string_view text, std::size_t width) {
    std::string out(text.substr(0, width));
    out.resize(width, ' ');
    return out;
}

std::string NameThenNumber(std::string_view name, std::size_t width, std::string_view number) {
    std::string out = NameField(name, width);
    if (out.back() != ' ' && !number.empty() && number[0] != ' ') out += ' ';
    return out.append(number);
}

std::string RTrim(std::string_view text) {
    std::size_t end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string() : std::string(text.substr(0, end + 1));
}

// ---------------------------------------------------------------------------------------

namespace {

// The path of an existing file of that name in the folder (any case), or the exact path.
std::string ExistingOrExact(const std::string& folder, const std::string& name, bool& exists) {
    std::string found = FindFileNoCase(folder, name);
    exists = !found.empty();
    return exists ? found : JoinPath(folder, name);
}

// The system calls of a save, on program paths.
bool Lstat(const std::string& path, struct stat& st) {
    return ::lstat(OsPath(path).c_str(), &st) == 0;
}
bool Rename(const std::string& from, const std::string& to) {
    return ::rename(OsPath(from).c_str(), OsPath(to).c_str()) == 0;
}
void Unlink(const std::string& path) {
    ::unlink(OsPath(path).c_str());
}

bool IsFolder(const std::string& path) {
    struct stat st;
    return ::stat(path.empty() ? "." : OsPath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A name of the save's own files (files/save_journal.h) in the folder that no file has and
// that this save has not chosen already: never a file of someone else's.
std::string FreeName(const std::string& folder, const std::string& project, const std::string& ext,
                     SaveFileTag tag, std::vector<std::string>& chosen) {
    for (int n = 0;; ++n) {
        const std::string path = JoinPath(folder, SaveFileName(project, ext, tag, n));
        struct stat st;
        if (std::find(chosen.begin(), chosen.end(), path) != chosen.end()) continue;
        // A name the folder cannot hold is given as it is: its use fails and is reported.
        if (!Lstat(path, st)) {
            chosen.push_back(path);
            return path;
        }
    }
}

// Writes a new file that must not exist yet (never through a link), with the mode given
// (or the usual one for new files when mode is negative), flushed to disk: a file the save
// puts in place must be whole there after a power cut too.
bool WriteNewFile(const std::string& path, const std::string& contents, int mode, int& err) {
    const int fd = ::open(OsPath(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
        err = errno;
        return false;
    }
    const bool ok = WriteFlushClose(fd, contents, err, mode);
    if (!ok) Unlink(path);
    return ok;
}

// One file of a save on its way: what was prepared, and how far putting it in place got.
struct PreparedFile {
    std::string temp;    // the new contents, written
    std::string target;  // where they go (a link followed)
    std::string named;   // the file's name in the folder (the link itself for a link)
    bool targetExists = false;
    bool viaLink = false;
    // The new contents are written into the file (WrittenInPlace); `previous` holds what it
    // held, to put back.
    bool inPlace = false;
    std::string previous;
    std::string backup;  // "" for none
    bool backupExists = false;
    bool makeBackup = false;
    // The backup's name holds a file no save of the program's left (the user's).
    bool usersBackup = false;
    // The previous contents of a file that stays where it is: its backup to be, or (written
    // in place without a backup) their copy until the file is whole.
    std::string backupCopy;
    bool keepCopy = false;  // the copy holds what a file written in place could not get back
    std::string backupStash, targetStash;
    // The previous file is kept meanwhile as a second name of itself, so that the file is
    // never missing under its own name.
    bool stashLinked = false;
    // Reached through a link that leads out of the folder (the user let the save write there).
    bool outside = false;
    // The backup was made beside the previous file (a second name or a copy), which kept its own.
    bool backupLinked = false;
    int mode = -1;
    int stage = 0;
    JournalEntry journal;

    bool Copied() const { return viaLink || inPlace; }
};

}  // namespace

std::string WriteFailureReason(int err) {
    switch (err) {
        case ENOENT:
        case ENOTDIR:
            return Str(2602);
        case EACCES:
        case EPERM:
        case EROFS:
            return Str(2603);
        case ENOSPC:
#ifdef EDQUOT
        case EDQUOT:
#endif
            return Str(2604);
        case EFBIG:
            return Str(2605);
        case ENAMETOOLONG:
        case EILSEQ:
            return Str(2606);
        case EISDIR:
            return Str(2607);
        case EIO:
            return Str(2608);
        default:
            return std::strerror(err);
    }
}

std::string SettingsWriteFailure(const std::string& fileName, int err) {
    const std::string path = JoinPath(GetLocalAppDir(), BareFileName(fileName));
    // A folder or device in the file's place is refused before any call that sets an error
    // number.
    const int why = FileExists(path) && !IsRegularFile(path) ? EISDIR : err != 0 ? err : EIO;
    return StrFilled(2855, {path, WriteFailureReason(why)});
}

namespace {

// The one message of a failed save: the file, what is wrong, and that nothing was replaced.
void ReportWriteFailure(const std::string& name, const std::string& reason) {
    Ui().SetMousePointer(vbDefault);
    MsgBox(name + " " + Str(2484) + " " + reason + ".\r\n" + Str(2472), vbExclamation, DisplayName());
}

// A file whose link leads out of the folder, which the save was not let write through.
void ReportOutsideLink(const std::string& name, const std::string& outside) {
    Ui().SetMousePointer(vbDefault);
    MsgBox(StrFilled(2799, {name, outside}) + "\r\n" + Str(2472), vbExclamation, DisplayName());
}

void ReportNotRegular(const std::string& name) {
    Ui().SetMousePointer(vbDefault);
    MsgBox(name + " " + Str(2470) + "\r\n" + Str(2472), vbExclamation, DisplayName());
}

// Where a symbolic link leads, every link of a chain followed, also to a file not there yet;
// "" when it cannot be followed (a loop).
std::string LinkTarget(const std::string& link, bool& exists) {
    exists = FileExists(link);
    return WhereNameLeads(link);
}

// Whether the new contents are written into the file where it stands: only into a file a link
// leads to out of the folder, with the user's leave (nothing of the save's own is made there).
// A file with other names (hard links, perhaps outside the folder) is replaced by a file of its
// own as any other is: written in place, every other name would take the new contents.
bool WrittenInPlace(const PreparedFile& p) {
    return p.outside;
}

// Where the contents go, and what is there now; false after a reported failure.
bool FindTarget(const SectionFileWrite& w, PreparedFile& p, std::string& shown) {
    auto fail = [&](int e) {
        ReportWriteFailure(shown, WriteFailureReason(e));
        return false;
    };
    bool exists = false;
    const std::string found = ExistingOrExact(w.folder, w.fileName, exists);
    if (!exists) {
        // A link that leads nowhere is no file for FindFileNoCase, but it is there.
        struct stat st;
        if (Lstat(found, st)) exists = true;
    }
    p.target = p.named = found;
    if (exists) {
        struct stat st;
        if (!Lstat(found, st)) return fail(errno);
        if (S_ISLNK(st.st_mode)) {
            p.viaLink = true;
            errno = 0;
            p.target = LinkTarget(found, exists);
            if (p.target.empty()) return fail(errno ? errno : EINVAL);
            shown = w.fileName + " (" + Str(2601) + " " + p.target + ")";
            if (const std::string outside = LeadsOutsideFolder(found); !outside.empty()) {
                if (!w.throughLink) {
                    ReportOutsideLink(w.fileName, outside);
                    return false;
                }
                // Written into where it leads, in place: nothing of the save's own is made
                // in a folder outside the project's.
                p.outside = true;
            }
            if (exists && ::stat(OsPath(p.target).c_str(), &st) != 0) return fail(errno);
            // A link to a file not there yet makes that file, in a folder that must be there.
            if (!exists && !IsFolder(FolderOfPath(p.target))) return fail(ENOENT);
        }
        if (exists && !S_ISREG(st.st_mode)) {
            // A folder, FIFO or device is never written over, and never read for a backup.
            ReportNotRegular(shown);
            return false;
        }
        if (exists) p.mode = int(st.st_mode & 07777);
        p.inPlace = WrittenInPlace(p);
    }
    p.targetExists = exists;
    return true;
}

// The names of the save's own files for the file: its new contents beside the file they
// replace, and where the previous file and backup are kept meanwhile. With a journal they are
// the project's (`project`); without one the temporary file is tempName, and any other name
// is the file's own. False after a reported failure.
bool ChooseSaveNames(const SectionFileWrite& w, PreparedFile& p, std::vector<std::string>& chosen,
                     const std::string& project) {
    const std::string ext =
        GetFileExtension(w.tempName).empty() ? GetFileExtension(w.fileName) : GetFileExtension(w.tempName);
    const std::string owner = project.empty() ? StripPath(w.fileName, true) : project;
    const std::string targetFolder = FolderOfPath(p.target);
    if (p.Copied() || !project.empty()) {
        // Through a link out of the folder the file is written into where it stands, and
        // nothing is made beside it.
        if (!p.outside)
            p.temp = FreeName(p.Copied() ? targetFolder : w.folder, owner, ext, SaveFileTag::kTemp, chosen);
    } else {
        bool tempExists = false;
        const std::string temp = ExistingOrExact(w.folder, w.tempName, tempExists);
        struct stat st;
        if (tempExists && Lstat(temp, st) && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
            ReportNotRegular(BareFileName(temp));
            return false;
        }
        // A file of that name may be the user's: it stays, and the file is written under a free
        // name of the same form (what a save cut short left goes at the next open).
        p.temp = tempExists ? FreeNameBeside(JoinPath(w.folder, w.tempName)) : temp;
        if (p.temp.empty()) {
            ReportWriteFailure(w.fileName, WriteFailureReason(EEXIST));
            return false;
        }
    }
    if (p.Copied() && p.targetExists) {
        // The file stays where it is: the backup is a copy of what it held.
        errno = 0;
        if (!ReadFileContents(p.target, p.previous)) {
            ReportWriteFailure(w.fileName, WriteFailureReason(errno ? errno : EIO));
            return false;
        }
        // A file written in place has its previous contents on disk until it is whole again.
        if (p.makeBackup || p.inPlace)
            p.backupCopy = FreeName(w.folder, owner, ext, SaveFileTag::kCopy, chosen);
    }
    if (p.makeBackup && p.backupExists)
        p.backupStash = FreeName(w.folder, owner, ext, SaveFileTag::kOldBackup, chosen);
    if (p.targetExists && !p.inPlace && !(!p.Copied() && p.makeBackup))
        p.targetStash = FreeName(targetFolder, owner, ext, SaveFileTag::kOld, chosen);
    return true;
}

// What the journal says of the file: the names in its folder, and the marks of the bytes of
// the new contents, the previous file and the previous backup. A file reached through a link
// is named by the link; the names beside the file it leads to are not the journal's.
bool NoteJournal(const SectionFileWrite& w, PreparedFile& p) {
    auto bare = [](const std::string& path) { return path.empty() ? std::string() : NameOfPath(path); };
    JournalEntry& j = p.journal;
    j.target = bare(p.viaLink ? p.named : p.target);
    j.temp = p.viaLink ? std::string() : bare(p.temp);
    j.backup = bare(p.backup);
    j.backupStash = bare(p.backupStash);
    j.targetStash = p.viaLink ? std::string() : bare(p.targetStash);
    j.backupCopy = bare(p.backupCopy);
    j.inPlace = p.inPlace && !p.viaLink;
    j.viaLink = p.viaLink;
    j.makeBackup = p.makeBackup;
    j.fresh = MarkOfBytes(w.contents);
    if (p.targetExists) j.previous = p.Copied() ? MarkOfBytes(p.previous) : MarkOfFile(p.target);
    if (p.makeBackup && p.backupExists) j.previousBackup = MarkOfFile(p.backup);
    // A previous file or backup that could not be read whole has no mark to be known by.
    if ((p.targetExists && !j.previous.present()) ||
        (p.makeBackup && p.backupExists && !j.previousBackup.present())) {
        ReportWriteFailure(w.fileName, WriteFailureReason(EIO));
        return false;
    }
    return true;
}

// Every name the file's way into place takes, and what the journal must know of it, before
// anything is written; false after a reported failure.
bool Plan(const SectionFileWrite& w, PreparedFile& p, std::vector<std::string>& chosen,
          const std::string& project) {
    // The name the messages give: the file's, and for a link where it leads.
    std::string shown = w.fileName;
    auto fail = [&](int e) {
        ReportWriteFailure(shown, WriteFailureReason(e));
        return false;
    };
    if (!IsFolder(w.folder)) return fail(ENOENT);
    if (w.fileName.empty() || BareFileName(w.fileName) != w.fileName || w.tempName.empty() ||
        BareFileName(w.tempName) != w.tempName || BareFileName(w.backupName) != w.backupName)
        return fail(ENAMETOOLONG);
    if (!FindTarget(w, p, shown)) return false;
    // The backup: made only from a previous file.
    if (!w.backupName.empty()) {
        p.backup = ExistingOrExact(w.folder, w.backupName, p.backupExists);
        struct stat st;
        if (!p.backupExists && Lstat(p.backup, st)) p.backupExists = true;
        if (p.backupExists) {
            if (!Lstat(p.backup, st)) return fail(errno);
            if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
                ReportNotRegular(BareFileName(p.backup));
                return false;
            }
        }
        p.makeBackup = p.targetExists && !(w.keepBackup && p.backupExists);
        p.usersBackup = p.makeBackup && p.backupExists && !IsOwnFile(p.backup);
    }
    return ChooseSaveNames(w, p, chosen, project) && NoteJournal(w, p);
}

// Every file planned: false after a reported failure. A file of the user's under a backup's
// name is kept under a free name (KeepUsersFileAt) once every file is known possible; then again.
bool PlanAll(const std::vector<SectionFileWrite>& writes, std::vector<PreparedFile>& prepared,
             const std::string& project) {
    for (int round = 0; round < 3; ++round) {
        std::vector<std::string> chosen;
        prepared.assign(writes.size(), PreparedFile());
        for (std::size_t i = 0; i < writes.size(); ++i)
            if (!Plan(writes[i], prepared[i], chosen, project)) return false;
        bool kept = false;
        for (const PreparedFile& p : prepared)
            if (p.usersBackup && !(kept = KeepUsersFileAt(p.backup))) {
                ReportWriteFailure(BareFileName(p.backup), WriteFailureReason(errno));
                return false;
            }
        if (!kept) return true;
    }
    ReportWriteFailure(writes.front().fileName, WriteFailureReason(EEXIST));
    return false;
}

// Written whole before anything is replaced: a write that fails (a full disk, a limit on the
// size of files) leaves every file as it was.
bool WriteTemporaries(const SectionFileWrite& w, PreparedFile& p) {
    int err = 0;
    auto fail = [&](int e) {
        ReportWriteFailure(p.viaLink ? w.fileName + " (" + Str(2601) + " " + p.target + ")" : w.fileName,
                           WriteFailureReason(e));
        return false;
    };
    SaveStep();
    if (!p.temp.empty() && !WriteNewFile(p.temp, w.contents, p.mode, err)) {
        p.temp.clear();
        return fail(err);
    }
    if (p.backupCopy.empty()) return true;
    SaveStep();
    if (!WriteNewFile(p.backupCopy, p.previous, p.mode, err)) {
        p.backupCopy.clear();
        return fail(err);
    }
    return true;
}

bool PutInPlace(PreparedFile& p, const SectionFileWrite& w, int& err) {
    auto failed = [&] {
        err = errno;
        return false;
    };
    if (p.makeBackup && p.backupExists) {
        SaveStep();
        if (!Rename(p.backup, p.backupStash)) return failed();
    }
    p.stage = 1;
    const bool copied = p.Copied();
    if (p.targetExists && !p.inPlace) {
        SaveStep();
        if (!copied && p.makeBackup) {
            // A file that keeps its name gets its backup beside it: a second name, or where the
            // system links no file of another user's, a copy.
            std::string previous;
            int copyErr = 0;
            p.backupLinked =
                w.keepsName &&
                (::link(OsPath(p.target).c_str(), OsPath(p.backup).c_str()) == 0 ||
                 (ReadFileContents(p.target, previous) && WriteNewFile(p.backup, previous, p.mode, copyErr)));
            if (!p.backupLinked && !Rename(p.target, p.backup)) return failed();
        } else {
            // Without a backup the file keeps its name until the new one takes it.
            // (Also for a file reached through a link, which is then never missing either.)
            p.stashLinked = (!copied || p.viaLink) &&
                            ::link(OsPath(p.target).c_str(), OsPath(p.targetStash).c_str()) == 0;
            if (!p.stashLinked && !Rename(p.target, p.targetStash)) return failed();
        }
    }
    p.stage = 2;
    if (copied && p.makeBackup) {
        SaveStep();
        if (!Rename(p.backupCopy, p.backup)) return failed();
    }
    p.stage = 3;
    SaveStep();
    if (p.inPlace) {
        // The new contents are known to fit: they were written whole beside the file (but
        // through a link out of the folder, where nothing is made beside it; a file not there
        // yet is made).
        if (!p.targetExists) {
            const RegularFile made = OpenRegularFile(p.target, O_WRONLY | O_CREAT | O_EXCL);
            if (made.fd < 0) return failed();
            ::close(made.fd);
        }
        if (!WriteFileInPlace(p.target, w.contents, err)) return false;
        if (!p.temp.empty()) Unlink(p.temp);
    } else if (!Rename(p.temp, p.target)) {
        return failed();
    }
    p.stage = 4;
    return true;
}

// Back to how the file and its backup were before PutInPlace. False when a file written in
// place could not get its previous contents back.
bool TakeBack(PreparedFile& p) {
    bool whole = true;
    if (p.inPlace && p.stage >= 3) {
        int err = 0;
        whole = WriteFileInPlace(p.target, p.previous, err);
    }
    if (p.stage >= 4 && !p.targetExists) Unlink(p.target);
    const bool copied = p.Copied();
    // A backup copy stays when it is all that holds the file's previous contents.
    if (p.stage >= 3 && copied && p.makeBackup && whole) Unlink(p.backup);
    if (p.stage >= 2 && p.targetExists && !p.inPlace) {
        if (!copied && p.makeBackup) {
            // A second name of a file that kept its own (the new one did not take it yet) goes.
            if (p.backupLinked && p.stage < 4)
                Unlink(p.backup);
            else
                Rename(p.backup, p.target);
        } else {
            Rename(p.targetStash, p.target);
            // A second name of a file that kept its own is no longer wanted.
            if (p.stashLinked) Unlink(p.targetStash);
        }
    }
    if (p.stage >= 1 && !p.backupStash.empty() && whole) Rename(p.backupStash, p.backup);
    p.keepCopy = !whole;
    p.stage = 0;
    return whole;
}

// Where the previous contents of a file that could not get them back now are.
std::string PreviousContentsAt(const PreparedFile& p) {
    return p.makeBackup && !p.backupCopy.empty() && !FileExists(p.backupCopy) ? p.backup : p.backupCopy;
}

SectionWriteCapture*& ActiveCapture() {
    static SectionWriteCapture* capture = nullptr;
    return capture;
}

// Puts every prepared file in place, one after the other; on a failure every one is taken
// back and the failure told. False then; `kept` when a file written in place could not get
// its previous contents back (its copy and the journal stay for the next open).
bool PutAllInPlace(const std::vector<SectionFileWrite>& writes, std::vector<PreparedFile>& prepared,
                   bool& kept) {
    for (std::size_t i = 0; i < writes.size(); ++i) {
        int err = 0;
        if (PutInPlace(prepared[i], writes[i], err)) continue;
        std::vector<std::string> notBack;
        for (std::size_t k = i + 1; k-- > 0;)
            if (!TakeBack(prepared[k]))
                notBack.push_back(writes[k].fileName + ": " + NameOfPath(PreviousContentsAt(prepared[k])));
        ReportWriteFailure(writes[i].fileName, WriteFailureReason(err));
        kept = !notBack.empty();
        if (kept) {
            // Said plainly: where the previous contents of a file written in place now are.
            std::string lines;
            for (const std::string& line : notBack) lines += "\r\n   " + line;
            MsgBox(Str(2609) + lines, vbExclamation, DisplayName());
        }
        return false;
    }
    return true;
}

// Writes the journal of the prepared files; false after a reported failure.
bool WriteJournal(const std::string& path, const std::vector<PreparedFile>& prepared) {
    SaveJournal journal{ThisProcessSession(), {}, true};
    for (const PreparedFile& p : prepared) journal.entries.push_back(p.journal);
    int err = 0;
    std::string refusal;
    SaveStep();
    if (WriteSaveJournal(path, journal, err, refusal)) return true;
    if (refusal.empty()) {
        ReportWriteFailure(NameOfPath(path), WriteFailureReason(err));
    } else {
        Ui().SetMousePointer(vbDefault);
        const std::string name = NameOfPath(path);
        MsgBox(StrFilled(937, {name.substr(0, name.size() - std::min<std::size_t>(name.size(), 7)), refusal}),
               vbExclamation, DisplayName());
    }
    return false;
}

}  // namespace

SectionWriteCapture::SectionWriteCapture() : outer_(ActiveCapture()) {
    ActiveCapture() = this;
}

SectionWriteCapture::~SectionWriteCapture() {
    ActiveCapture() = outer_;
}

bool SaveSectionFiles(const std::vector<SectionFileWrite>& writes, const std::string& journal) {
    const KeptFilesTold told;
    StartSaveSteps();
    // Not while a save of this project cut short is unmended, nor over a file that another
    // project's unfinished save still needs.
    if (!journal.empty()) {
        // A save of this project cut short is offered its mend first, as the open offers it: a
        // journal that named nothing, or that cannot be used, goes out of the way then.
        if (!FindFileNoCase(FolderOfPath(journal), NameOfPath(journal)).empty()) {
            MendUnfinishedSave(journal.substr(0, journal.size() - std::string(".SAVING").size()));
        }
        std::vector<std::string> names;
        for (const SectionFileWrite& w : writes)
            for (const std::string* name : {&w.fileName, &w.backupName})
                if (!name->empty()) names.push_back(*name);
        if (const std::string blocked = SaveBlockedBy(journal, names); !blocked.empty()) {
            Ui().SetMousePointer(vbDefault);
            MsgBox(blocked, vbExclamation, DisplayName());
            return false;
        }
    }
    const std::string project = journal.empty() ? std::string() : ProjectOfJournal(NameOfPath(journal));
    std::vector<PreparedFile> prepared;
    if (!PlanAll(writes, prepared, project)) return false;
    // The journal first: from here on a save cut short is mended at the next open.
    if (!journal.empty() && !WriteJournal(journal, prepared)) return false;
    // What is not in place is not wanted: the temporary files and backup copies go.
    bool kept = false;
    auto removeLeftovers = [&] {
        for (PreparedFile& p : prepared) {
            if (!p.temp.empty()) Unlink(p.temp);
            if (!p.backupCopy.empty() && !p.keepCopy) Unlink(p.backupCopy);
        }
        if (!kept) RemoveSaveJournal(journal);
    };
    for (std::size_t i = 0; i < writes.size(); ++i) {
        if (!WriteTemporaries(writes[i], prepared[i])) {
            removeLeftovers();
            return false;
        }
    }
    if (!PutAllInPlace(writes, prepared, kept)) {
        removeLeftovers();
        return false;
    }
    std::vector<std::string> backups;
    for (PreparedFile& p : prepared) {
        if (p.makeBackup) backups.push_back(p.backup);
        for (const std::string* path : {&p.backupStash, &p.targetStash})
            if (!path->empty()) {
                SaveStep();
                Unlink(*path);
            }
        if (!p.makeBackup && !p.backupCopy.empty()) {
            SaveStep();
            Unlink(p.backupCopy);
        }
    }
    // Every name on disk before the journal goes.
    std::vector<std::string> folders;
    for (const PreparedFile& p : prepared)
        for (const std::string& folder : {FolderOfPath(p.target), FolderOfPath(p.temp)})
            if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
    for (const std::string& folder : folders) SyncFolder(folder);
    NoteOwnFiles(backups);
    if (!journal.empty()) {
        SaveStep();
        RemoveSaveJournal(journal);
    }
    return true;
}

bool SaveSectionFile(const std::string& folder, const std::string& tempName, const std::string& fileName,
                     const std::string& backupName, const std::string& contents) {
    SectionFileWrite write{folder, tempName, fileName, backupName, contents};
    if (SectionWriteCapture* capture = ActiveCapture()) {
        capture->writes.push_back(std::move(write));
        return true;
    }
    return SaveSectionFiles({write}, "");
}

bool WriteSectionFileDirect(const std::string& folder, const std::string& fileName,
                            const std::string& reportName, const std::string& contents) {
    if (!IsFolder(folder)) {
        ShowErrorMessage(kErrPathNotFound, vbExclamation, reportName);
        return false;
    }
    if (fileName.empty() || BareFileName(fileName) != fileName) {
        ShowErrorMessage(kErrBadFileName, vbExclamation, reportName);
        return false;
    }
    bool exists = false;
    const std::string path = ExistingOrExact(folder, fileName, exists);
    if (const std::string outside = LeadsOutsideFolder(path); !outside.empty()) {
        Ui().SetMousePointer(vbDefault);
        MsgBox(StrFilled(2799, {BareFileName(path), outside}), vbExclamation, DisplayName());
        return false;
    }
    // Written in place below: a file with other names gets one of its own first.
    if (exists && !SeparateFromOtherNames(path)) {
        ShowErrorMessage(ErrorNumberFromErrno(errno), vbExclamation, reportName);
        return false;
    }
    int err = 0;
    // What the file held is kept beside it when the new contents differ (a line written by
    // hand is not lost with the run's own).
    if (exists && !KeepBackupBefore(path, contents)) {
        ShowErrorMessage(ErrorNumberFromErrno(errno), vbExclamation, BareFileName(BackupFilePath(path)));
        return false;
    }
    // Never waits on a FIFO, never writes into a device.
    const RegularFile file = OpenRegularFile(path, O_WRONLY | O_CREAT);
    const int fd = file.fd;
    bool ok = fd >= 0;
    if (!ok) err = file.notRegular ? EINVAL : errno;
    if (ok && ::ftruncate(fd, 0) != 0) {
        ok = false;
        err = errno;
    }
    ok = ok && WriteAllBytes(fd, contents, err);
    if (fd >= 0 && ::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ShowErrorMessage(ErrorNumberFromErrno(err), vbExclamation, reportName);
        return false;
    }
    return true;
}

}  // namespace pelmo
