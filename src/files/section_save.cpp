// Writing section files: a save's new contents, its journal and the files it puts in place.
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
#include "files/section_io.h"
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
    // A backup of the user's goes to a free name before anything is written, and the save is
    // planned again without it.
    if (p.makeBackup && p.backupExists && !p.usersBackup) j.previousBackup = MarkOfFile(p.backup);
    // A previous file or backup that could not be read whole has no mark to be known by (nor
    // has any when the sum cannot be made).
    if (!j.fresh.present() || (p.targetExists && !j.previous.present()) ||
        (p.makeBackup && p.backupExists && !p.usersBackup && !j.previousBackup.present())) {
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
        if (p.backupExists && !Lstat(p.backup, st)) return fail(errno);
        p.makeBackup = p.targetExists && !(w.keepBackup && p.backupExists);
        // What stands under the backup's name and is not the program's backup -- a file of the
        // user's, one that cannot be read, a folder, a link -- is kept under a free name first.
        p.usersBackup = p.makeBackup && p.backupExists && (!S_ISREG(st.st_mode) || !IsOwnFile(p.backup));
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

std::function<int(const std::string& path)>& ModeBeforeOwnLock() {
    static std::function<int(const std::string& path)> mode;
    return mode;
}

// A file the user marked read-only (no one may write it) is replaced only when the user says
// so; it keeps the mark. False, nothing written, on No.
bool ReadOnlyMarksAllowed(const std::vector<SectionFileWrite>& writes,
                          const std::vector<PreparedFile>& prepared) {
    std::string marked;
    for (std::size_t i = 0; i < prepared.size(); ++i) {
        const PreparedFile& p = prepared[i];
        int mode = p.mode;
        if (ModeBeforeOwnLock())
            for (const std::string* path : {&p.named, &p.target})
                if (const int before = ModeBeforeOwnLock()(*path); before >= 0) mode = before;
        if (p.targetExists && mode >= 0 && (mode & 0222) == 0) marked += "\r\n   " + writes[i].fileName;
    }
    if (marked.empty()) return true;
    Ui().SetMousePointer(vbDefault);
    return MsgBox(StrFilled(2432, {marked}), vbYesNo | vbQuestion, DisplayName()) == vbYes;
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
    if (!ReadOnlyMarksAllowed(writes, prepared)) return false;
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
    // The calculation's own file: what removes it again knows it as the program's.
    NoteOwnFile(path);
    return true;
}

}  // namespace pelmo
