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

}  // namespace pelmo
