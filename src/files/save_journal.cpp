// The journal of a save, and the mending of a save cut short at the next open of the project.
#include "files/save_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "files/section_io.h"
#include "model/app_objects.h"
#include "model/run_errors.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"

namespace pelmo {

namespace {

constexpr std::string_view kHead = "PELMO SAVE JOURNAL 1";
constexpr std::string_view kJournalEnding = ".SAVING";

// A path in the journal: a name alone for a file of the journal's own folder (so that a folder
// moved as a whole keeps its journal true); tabs, line ends and "%" as "%XX".
std::string PathField(const std::string& path, const std::string& folder) {
    const std::string shown = !path.empty() && FolderOfPath(path) == folder ? NameOfPath(path) : path;
    std::string out;
    for (const char c : shown) {
        if (c == '%' || c == '\t' || c == '\r' || c == '\n') {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", unsigned(static_cast<unsigned char>(c)));
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

std::string PathOfField(std::string_view field, const std::string& folder) {
    std::string path;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '%' && i + 2 < field.size()) {
            auto digit = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
            path += char(digit(field[i + 1]) * 16 + digit(field[i + 2]));
            i += 2;
        } else {
            path += field[i];
        }
    }
    if (path.empty() || path.find('/') != std::string::npos) return path;
    return JoinPath(folder, path);
}

std::string MarkField(const ContentMark& m) {
    char text[96];
    if (!m.present) return "-";
    if (m.bySum)
        std::snprintf(text, sizeof text, "s:%llu:%016llx", static_cast<unsigned long long>(m.size),
                      static_cast<unsigned long long>(m.sum));
    else
        std::snprintf(text, sizeof text, "i:%llu:%llu:%llu", static_cast<unsigned long long>(m.size),
                      static_cast<unsigned long long>(m.device), static_cast<unsigned long long>(m.inode));
    return text;
}

bool MarkOfField(std::string_view field, ContentMark& m) {
    m = ContentMark();
    if (field == "-") return true;
    const std::string text(field);
    unsigned long long a = 0, b = 0, c = 0;
    if (std::sscanf(text.c_str(), "s:%llu:%llx", &a, &b) == 2 && text[0] == 's') {
        m = {true, true, a, b, 0, 0};
        return true;
    }
    if (std::sscanf(text.c_str(), "i:%llu:%llu:%llu", &a, &b, &c) == 3 && text[0] == 'i') {
        m = {true, false, a, 0, b, c};
        return true;
    }
    return false;
}

std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(
            line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos) break;
        start = tab + 1;
    }
    return fields;
}

struct Journal {
    std::string session;
    std::vector<JournalEntry> entries;
    bool whole = false;  // read to its end line: the save had begun writing its files
};

// The journal's lines: the head, the session of the saving program, one line per file, the end.
bool ReadJournal(const std::string& path, Journal& journal) {
    std::string text;
    if (!ReadFileContents(path, text)) return false;
    const std::string folder = FolderOfPath(path);
    const std::vector<std::string_view> lines = SplitTextLineViews(text);
    if (lines.empty() || lines[0] != kHead) return false;
    // Only lines ended by a line end count: a line cut short by the end of the program is none.
    const std::size_t complete = text.empty() || text.back() == '\n' ? lines.size() : lines.size() - 1;
    for (std::size_t i = 1; i < complete; ++i) {
        const std::vector<std::string_view> f = Fields(lines[i]);
        if (f[0] == "session" && f.size() == 2) {
            journal.session = std::string(f[1]);
        } else if (f[0] == "file" && f.size() == 13) {
            JournalEntry e;
            std::string* paths[] = {&e.target,      &e.temp,        &e.backup,
                                    &e.backupStash, &e.targetStash, &e.backupCopy};
            for (std::size_t k = 0; k < 6; ++k) *paths[k] = PathOfField(f[1 + k], folder);
            e.inPlace = f[7] == "1";
            e.copied = f[8] == "1";
            e.makeBackup = f[9] == "1";
            if (!MarkOfField(f[10], e.fresh) || !MarkOfField(f[11], e.previous) ||
                !MarkOfField(f[12], e.previousBackup))
                return false;
            journal.entries.push_back(std::move(e));
        } else if (f[0] == "end") {
            journal.whole = true;
        } else {
            return false;
        }
    }
    return true;
}

bool Exists(const std::string& path) {
    struct stat st;
    return !path.empty() && ::lstat(OsPath(path).c_str(), &st) == 0;
}

bool Move(const std::string& from, const std::string& to) {
    return ::rename(OsPath(from).c_str(), OsPath(to).c_str()) == 0;
}

// Removes a file of the save when it holds what the save put there (never anything else).
void RemoveIfHolding(const std::string& path, const ContentMark& mark) {
    if (FileHolds(path, mark)) ::unlink(OsPath(path).c_str());
}

// Removes a file the save made, whatever it holds now (a file it was cut short writing).
void RemoveMade(const std::string& path) {
    struct stat st;
    if (!path.empty() && ::lstat(OsPath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode))
        ::unlink(OsPath(path).c_str());
}

bool CopyInto(const std::string& target, const std::string& from) {
    std::string bytes;
    int err = 0;
    return ReadFileContents(from, bytes) && WriteFileInPlace(target, bytes, err);
}

// Whether the save of the file can be carried through: its new contents are in place, or
// whole beside it, and what the file held is there for its backup.
bool CanComplete(const JournalEntry& e) {
    // The previous file still stands under its name (it may hold the same bytes as the new one).
    if (!e.copied && e.previous.present && FileHolds(e.target, e.previous))
        return FileHolds(e.temp, e.fresh) || (!e.makeBackup && FileHolds(e.target, e.fresh));
    if (!FileHolds(e.target, e.fresh) && !FileHolds(e.temp, e.fresh)) return false;
    return !e.makeBackup || !e.previous.present || FileHolds(e.backup, e.previous) ||
           (e.copied && FileHolds(e.backupCopy, e.previous));
}

// The save carried through: every file holds its new contents, its backup what the file held.
bool Forward(const JournalEntry& e) {
    if (!e.copied && e.previous.present && FileHolds(e.target, e.previous)) {
        // The new file takes the place of the previous one, which becomes the backup.
        if (FileHolds(e.temp, e.fresh)) {
            if (e.makeBackup && !Move(e.target, e.backup)) return false;
            if (!Move(e.temp, e.target)) return false;
        } else if (e.makeBackup || !FileHolds(e.target, e.fresh)) {
            return false;
        }
    } else {
        if (e.makeBackup && e.copied && e.previous.present && !FileHolds(e.backup, e.previous) &&
            FileHolds(e.backupCopy, e.previous) && !Move(e.backupCopy, e.backup))
            return false;
        if (!FileHolds(e.target, e.fresh)) {
            if (!FileHolds(e.temp, e.fresh)) return false;
            if (e.inPlace ? !CopyInto(e.target, e.temp) : !Move(e.temp, e.target)) return false;
        }
    }
    if (!FileHolds(e.target, e.fresh) ||
        (e.makeBackup && e.previous.present && !FileHolds(e.backup, e.previous)))
        return false;
    RemoveIfHolding(e.temp, e.fresh);
    RemoveIfHolding(e.backupCopy, e.previous);
    RemoveIfHolding(e.targetStash, e.previous);
    RemoveIfHolding(e.backupStash, e.previousBackup);
    return true;
}

// The save undone: every file and backup as before it.
bool Backward(const JournalEntry& e) {
    if (e.previous.present) {
        if (!FileHolds(e.target, e.previous)) {
            bool back = false;
            for (const std::string* from : {&e.targetStash, &e.backupCopy, &e.backup}) {
                if (!FileHolds(*from, e.previous)) continue;
                // A file written in place gets its contents back in place; its copies stay where
                // they are until it holds them.
                back = e.inPlace ? CopyInto(e.target, *from) : Move(*from, e.target);
                break;
            }
            if (!back) return false;
        }
    } else if (FileHolds(e.target, e.fresh)) {
        ::unlink(OsPath(e.target).c_str());
    }
    if (e.previousBackup.present) {
        if (!FileHolds(e.backup, e.previousBackup) &&
            (!FileHolds(e.backupStash, e.previousBackup) || !Move(e.backupStash, e.backup)))
            return false;
    } else if (e.makeBackup) {
        RemoveIfHolding(e.backup, e.previous);
    }
    if (e.previous.present ? !FileHolds(e.target, e.previous)
                           : Exists(e.target) && FileHolds(e.target, e.fresh))
        return false;
    RemoveMade(e.temp);
    RemoveMade(e.backupCopy);
    RemoveIfHolding(e.targetStash, e.previous);
    RemoveIfHolding(e.backupStash, e.previousBackup);
    return true;
}

// The name of a file as the message gives it: bare in the project folder, else whole.
std::string Shown(const std::string& path, const std::string& folder) {
    return FolderOfPath(path) == folder ? NameOfPath(path) : path;
}

// The lines of a file that could not be mended: where its new and its previous contents are.
std::string NotMendedLine(const JournalEntry& e, const std::string& folder) {
    std::vector<std::string> where;
    for (const std::string* path : {&e.temp, &e.target})
        if (FileHolds(*path, e.fresh)) {
            where.push_back(StrFilled(2814, {Shown(*path, folder)}));
            break;
        }
    for (const std::string* path : {&e.target, &e.targetStash, &e.backupCopy, &e.backup})
        if (e.previous.present && FileHolds(*path, e.previous)) {
            where.push_back(StrFilled(2815, {Shown(*path, folder)}));
            break;
        }
    std::string line = "\r\n   " + Shown(e.target, folder);
    for (std::size_t i = 0; i < where.size(); ++i) line += (i == 0 ? ": " : ", ") + where[i];
    return line;
}

}  // namespace

ContentMark MarkOfBytes(std::string_view bytes) {
    // Eight bytes at a time, each step mixed through a multiplication: quick, and for the files
    // of a save as good as a cryptographic sum at telling contents apart.
    uint64_t h = 0x9E3779B97F4A7C15ull ^ bytes.size();
    const char* p = bytes.data();
    std::size_t n = bytes.size();
    for (; n >= 8; p += 8, n -= 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 29;
    }
    uint64_t last = 0;
    std::memcpy(&last, p, n);
    h = (h ^ last ^ (uint64_t(n) << 56)) * 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 32;
    return {true, true, bytes.size(), h, 0, 0};
}

ContentMark MarkOfFile(const std::string& path) {
    struct stat st;
    if (path.empty() || ::lstat(OsPath(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    return {true, false, uint64_t(st.st_size), 0, uint64_t(st.st_dev), uint64_t(st.st_ino)};
}

bool FileHolds(const std::string& path, const ContentMark& mark) {
    if (!mark.present) return false;
    const ContentMark here = MarkOfFile(path);
    if (!here.present || here.size != mark.size) return false;
    if (!mark.bySum) return here.device == mark.device && here.inode == mark.inode;
    std::string bytes;
    return ReadFileContents(path, bytes) && MarkOfBytes(bytes).sum == mark.sum;
}

std::string FolderOfPath(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

std::string NameOfPath(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string SaveJournalPath(const std::string& projectPath) {
    return projectPath.empty() ? std::string() : projectPath + std::string(kJournalEnding);
}

bool IsSaveJournalName(std::string_view name) {
    return name.size() > kJournalEnding.size() &&
           EqualsNoCaseAscii(std::string(name.substr(name.size() - kJournalEnding.size())),
                             std::string(kJournalEnding));
}

bool WriteSaveJournal(const std::string& path, const std::vector<JournalEntry>& entries, int& err) {
    const std::string folder = FolderOfPath(path);
    std::string text = std::string(kHead) + "\n";
    text += "session\t" + PathField(ThisProcessSession(), "") + "\n";
    for (const JournalEntry& e : entries) {
        text += "file";
        for (const std::string* p :
             {&e.target, &e.temp, &e.backup, &e.backupStash, &e.targetStash, &e.backupCopy})
            text += "\t" + PathField(*p, folder);
        text += std::string("\t") + (e.inPlace ? "1" : "0") + "\t" + (e.copied ? "1" : "0") + "\t" +
                (e.makeBackup ? "1" : "0");
        for (const ContentMark* m : {&e.fresh, &e.previous, &e.previousBackup}) text += "\t" + MarkField(*m);
        text += "\n";
    }
    text += "end\n";
    // A FIFO of the journal's name would hold a plain open for ever: refused as not a file.
    const RegularFile file = OpenRegularFile(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW);
    if (file.fd < 0) {
        err = file.notRegular ? EINVAL : errno;
        return false;
    }
    if (!WriteFlushClose(file.fd, text, err)) {
        ::unlink(OsPath(path).c_str());
        return false;
    }
    SyncFolder(folder);
    return true;
}

void RemoveSaveJournal(const std::string& path) {
    if (path.empty()) return;
    ::unlink(OsPath(path).c_str());
    SyncFolder(FolderOfPath(path));
}

void SyncFolder(const std::string& folder) {
    const int fd = ::open(OsPath(folder.empty() ? "." : folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool WriteAllBytes(int fd, std::string_view bytes, int& err) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            return false;
        }
        done += std::size_t(n);
    }
    return true;
}

bool WriteFlushClose(int fd, std::string_view bytes, int& err, int mode, bool cut) {
    bool ok = WriteAllBytes(fd, bytes, err);
    auto step = [&ok, &err](bool done) {
        if (ok && !done) {
            err = errno;
            ok = false;
        }
    };
    if (mode >= 0) step(::fchmod(fd, mode_t(mode)) == 0);
    if (cut) step(::ftruncate(fd, off_t(bytes.size())) == 0);
    step(::fsync(fd) == 0);
    step(::close(fd) == 0);
    return ok;
}

bool WriteFileInPlace(const std::string& path, std::string_view contents, int& err) {
    const RegularFile file = OpenRegularFile(path, O_WRONLY);
    if (file.fd < 0) {
        err = file.notRegular ? EINVAL : errno;
        return false;
    }
    return WriteFlushClose(file.fd, contents, err, -1, true);
}

namespace {
int32_t saveStep = 0;
}  // namespace

std::function<void(int32_t step)>& SaveStepHook() {
    static std::function<void(int32_t)> hook;
    return hook;
}

void StartSaveSteps() {
    saveStep = 0;
}

void SaveStep() {
    ++saveStep;
    if (SaveStepHook()) SaveStepHook()(saveStep);
}

void MendUnfinishedSave(const std::string& projectPath) {
    const std::string folder = FolderOfPath(projectPath), project = NameOfPath(projectPath);
    // Named as the save named the project, which may differ in case from the name opened.
    const std::string path = FindFileNoCase(folder, NameOfPath(SaveJournalPath(projectPath)));
    struct stat st;
    if (path.empty() || ::lstat(OsPath(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    // Another user's save is theirs to complete: their files are not renamed or written here.
    if (const std::string owner = OtherUsersFile(path); !owner.empty()) {
        Ui().SetMousePointer(vbDefault);
        MsgBox(StrFilled(2979, {project, owner, NameOfPath(path)}), vbExclamation, DisplayName());
        return;
    }
    Journal journal;
    if (!ReadJournal(path, journal)) {
        Ui().SetMousePointer(vbDefault);
        MsgBox(StrFilled(2816, {project, NameOfPath(path)}), vbExclamation, DisplayName());
        return;
    }
    // A save that still runs, in another window of the program, finishes its own work.
    if (!journal.session.empty() && journal.session != ThisProcessSession() &&
        SessionRunning(journal.session))
        return;
    // Completed when every new file is whole, else undone; a journal cut short was written before
    // any file was.
    bool forward = journal.whole && !journal.entries.empty();
    bool replaced = false;
    for (const JournalEntry& e : journal.entries) {
        forward = forward && CanComplete(e);
        replaced = replaced || (e.previous.present ? !FileHolds(e.target, e.previous) : Exists(e.target));
    }
    std::string names, notMended;
    if (forward) {
        for (const JournalEntry& e : journal.entries) {
            if (!Forward(e)) notMended += NotMendedLine(e, folder);
            names += "\r\n   " + Shown(e.target, folder);
        }
    } else {
        for (auto e = journal.entries.rbegin(); e != journal.entries.rend(); ++e) {
            if (!Backward(*e)) notMended += NotMendedLine(*e, folder);
            names = "\r\n   " + Shown(e->target, folder) + names;
        }
    }
    for (const JournalEntry& e : journal.entries)
        if (FolderOfPath(e.target) != folder) SyncFolder(FolderOfPath(e.target));
    SyncFolder(folder);
    // What could not be mended is looked at again at the next open.
    if (notMended.empty()) RemoveSaveJournal(path);
    std::string message = StrFilled(forward ? 2809 : replaced ? 2810 : 2811, {project}) + names;
    if (!notMended.empty()) message += "\r\n\r\n" + StrFilled(2812, {NameOfPath(path)}) + notMended;
    Ui().SetMousePointer(vbDefault);
    MsgBox(message, notMended.empty() ? vbInformation : vbExclamation, DisplayName());
}

std::optional<std::vector<std::string>> FilesNamedBySaveJournals(const std::string& folder) {
    std::vector<std::string> named;
    for (const std::string& name : FolderEntries(folder)) {
        if (!IsSaveJournalName(name)) continue;
        Journal journal;
        if (!ReadJournal(JoinPath(folder, name), journal)) return std::nullopt;
        for (const JournalEntry& e : journal.entries)
            for (const std::string* p :
                 {&e.target, &e.temp, &e.backup, &e.backupStash, &e.targetStash, &e.backupCopy})
                if (!p->empty()) named.push_back(*p);
    }
    return named;
}

}  // namespace pelmo
