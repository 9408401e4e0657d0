#include "files/section_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

#include "model/app_objects.h"
#include "model/conversions.h"
#include "platform/bytes8.h"
#include "platform/fs.h"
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
void SplitLineViews(std::string_view text, std::vector<std::string_view>& lines, bool& zero,
                    std::size_t& longest) {
    const char* const data = text.data();
    const std::size_t n = text.size();
    lines.clear();
    // Room for lines of 32 characters or more; shorter ones grow the vector as usual.
    lines.reserve(n / 32 + 2);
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
            lines.emplace_back(data + start, end - start);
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
        lines.emplace_back(data + start, n - start);
        longestSeen = std::max(longestSeen, n - start);
    }
    zero = zeroSeen;
    longest = longestSeen;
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
    return true;
}

bool ReadSectionText(const std::string& path, SectionText& section, int32_t* errNumber, BadLine* bad) {
    std::vector<std::string_view>& lines = section.lines;
    lines.clear();
    if (bad) *bad = BadLine();
    auto fail = [&](int32_t number) {
        lines.clear();
        if (errNumber) *errNumber = number;
        return false;
    };
    // Only a regular file is read: a FIFO would hang the open and a device would never end.
    struct stat st;
    if (!path.empty() && ::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return fail(kErrPathFileAccess);
        if (!S_ISREG(st.st_mode)) return fail(kErrBadFileMode);
    }
    errno = 0;
    std::size_t size = 0;
    if (!ReadFileBuffer(path, section.bytes, size)) {
        const int err = errno;
        return fail(err ? ErrorNumberFromErrno(err) : kErrFileNotFound);
    }
    std::string_view text(section.bytes.get(), size);
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
    bool zero = false;
    std::size_t longest = 0;
    SplitLineViews(text, lines, zero, longest);
    if ((zero || longest > kMaxSectionLineLength) && bad) {
        // The first line at fault (the one the error number tells of), for the message; the
        // failure is rare, so it is looked for afresh.
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (zero ? lines[i].find('\0') != std::string_view::npos
                     : lines[i].size() > kMaxSectionLineLength) {
                bad->number = int32_t(i + 1);
                bad->text = std::string(lines[i].substr(0, kMaxShownLineLength + 1));
                break;
            }
        }
    }
    // A zero byte has no place in a text file; its lines would not survive a save unchanged.
    if (zero) return fail(kErrBadFileMode);
    if (longest > kMaxSectionLineLength) return fail(kErrBadRecordLength);
    if (errNumber) *errNumber = 0;
    return true;
}

std::string ShownLine(std::string_view line) {
    if (line.size() <= kMaxShownLineLength) return std::string(line);
    return std::string(line.substr(0, kMaxShownLineLength)) + "...";
}

std::string LineErrorText(int32_t lineNumber, int32_t fileTextId, const std::string& fileName,
                          const std::string& line, int32_t errorInLineId) {
    return Str(errorInLineId) + ShortNumberText(lineNumber) + " " + Str(fileTextId) + " " + fileName +
           ":\r\n" + ShownLine(line);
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

bool WriteWholeFile(const std::string& path, const std::string& contents, int& err) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        err = errno;
        return false;
    }
    std::size_t done = 0;
    while (done < contents.size()) {
        ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            ::close(fd);
            return false;
        }
        done += std::size_t(n);
    }
    if (::close(fd) != 0) {
        err = errno;
        return false;
    }
    return true;
}

bool IsFolder(const std::string& path) {
    struct stat st;
    return ::stat(path.empty() ? "." : path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The temporary file of a failed save goes; a folder of that name is the user's and stays.
void RemoveTempFile(const std::string& path) {
    if (!IsFolder(path)) std::remove(path.c_str());
}

}  // namespace

namespace {
bool keepBackups = false;
}  // namespace

void SetKeepSectionBackups(bool keep) {
    keepBackups = keep;
}

bool KeepSectionBackups() {
    return keepBackups;
}

bool SaveSectionFile(const std::string& folder, const std::string& tempName, const std::string& fileName,
                     const std::string& backupName, const std::string& contents) {
    if (!IsFolder(folder)) {
        ShowErrorMessage(kErrPathNotFound, vbExclamation, fileName);
        return false;
    }
    if (BareFileName(fileName) != fileName || fileName.empty() || BareFileName(tempName) != tempName ||
        BareFileName(backupName) != backupName) {
        ShowErrorMessage(kErrBadFileName, vbExclamation, fileName);
        return false;
    }
    bool tempExists = false;
    const std::string tempPath = ExistingOrExact(folder, tempName, tempExists);
    int err = 0;
    if (!WriteWholeFile(tempPath, contents, err)) {
        RemoveTempFile(tempPath);
        ShowErrorMessage(ErrorNumberFromErrno(err), vbExclamation, fileName);
        return false;
    }
    bool backupExists = false;
    const std::string backupPath = ExistingOrExact(folder, backupName, backupExists);
    if (backupExists && KeepSectionBackups()) {
        // The backup holds the file as it was when a project that dropped elements was
        // opened: the new version replaces the file and the backup stays.
        bool previousExists = false;
        const std::string filePath = ExistingOrExact(folder, fileName, previousExists);
        if (std::rename(tempPath.c_str(), filePath.c_str()) != 0) {
            err = errno;
            std::remove(tempPath.c_str());
            ShowErrorMessage(ErrorNumberFromErrno(err), vbExclamation, fileName);
            return false;
        }
        return true;
    }
    if (backupExists && std::remove(backupPath.c_str()) != 0) {
        err = errno;
        RemoveTempFile(tempPath);
        ShowErrorMessage(ErrorNumberFromErrno(err), vbExclamation, fileName);
        return false;
    }
    bool previousExists = false;
    const std::string filePath = ExistingOrExact(folder, fileName, previousExists);
    if (previousExists && std::rename(filePath.c_str(), backupPath.c_str()) != 0) {
        err = errno;
        RemoveTempFile(tempPath);
        ShowErrorMessage(ErrorNumberFromErrno(err), vbExclamation, fileName);
        return false;
    }
    if (std::rename(tempPath.c_str(), filePath.c_str()) != 0) {
        err = errno;
        // Put the previous file back so that the project stays whole.
        if (previousExists) std::rename(backupPath.c_str(), filePath.c_str());
        RemoveTempFile(tempPath);
        ShowErrorMessage(ErrorNumberFromErrno(err), vbExclamation, fileName);
        return false;
    }
    return true;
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
    int err = 0;
    if (!WriteWholeFile(path, contents, err)) {
        ShowErrorMessage(ErrorNumberFromErrno(err), vbExclamation, reportName);
        return false;
    }
    return true;
}

}  // namespace pelmo
