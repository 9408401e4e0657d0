// The mending of a save cut short, at the next open of its project: the journal's files are
// looked at in the project folder alone, each summed once; both ways out (complete the save,
// put the previous files back) are planned before anything changes, and the user chooses.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <memory>

#include "files/save_journal.h"
#include "model/app_objects.h"
#include "model/run_errors.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"

namespace pelmo {

namespace {

// What a name of the folder held when first looked at.
struct Found {
    bool exists = false, regular = false, link = false, mine = true;
    struct stat st {};
    bool summed = false;
    ContentMark mark;
};

bool SameStat(const struct stat& a, const struct stat& b) {
    return a.st_ino == b.st_ino && a.st_dev == b.st_dev && a.st_size == b.st_size && a.st_mode == b.st_mode &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// The project folder, opened once: every name is looked at and changed as a name of that
// folder, never followed through a link, and each file is summed once however often a plan
// asks what it holds.
class Folder {
public:
    explicit Folder(const std::string& path)
        : fd_(::open(OsPath(path.empty() ? "." : path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~Folder() {
        if (fd_ >= 0) ::close(fd_);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    bool Opened() const { return fd_ >= 0; }

    const Found& Look(const std::string& name) {
        const auto known = found_.find(name);
        if (known != found_.end()) return known->second;
        Found& f = found_[name];
        if (::fstatat(fd_, OsPath(name).c_str(), &f.st, AT_SYMLINK_NOFOLLOW) != 0) return f;
        f.exists = true;
        f.regular = S_ISREG(f.st.st_mode);
        f.link = S_ISLNK(f.st.st_mode);
        f.mine = f.st.st_uid == ::geteuid();
        return f;
    }

    bool Holds(const std::string& name, const ContentMark& m) {
        if (name.empty() || !m.present()) return false;
        Look(name);
        Found& f = found_[name];
        const bool kind = m.kind == ContentMark::Kind::kLink ? f.link : f.regular;
        // Only a file of the mark's size is ever read.
        if (!f.exists || !kind || uint64_t(f.st.st_size) != m.size) return false;
        if (!f.summed) {
            f.summed = true;
            f.mark = Sum(name, f);
        }
        return f.mark == m;
    }

    // Every name looked at is still as it was then.
    bool AllAsSeen() const {
        for (const auto& [name, f] : found_) {
            struct stat now {};
            const bool exists = ::fstatat(fd_, OsPath(name).c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0;
            if (exists != f.exists || (exists && !SameStat(now, f.st))) return false;
        }
        return true;
    }
    void Forget() { found_.clear(); }

    bool Move(const std::string& from, const std::string& to, bool replace) {
        const std::string a = OsPath(from), b = OsPath(to);
        if (replace) return ::renameat(fd_, a.c_str(), fd_, b.c_str()) == 0;
        if (::renameat2(fd_, a.c_str(), fd_, b.c_str(), RENAME_NOREPLACE) == 0) return true;
        if (errno != EINVAL && errno != ENOSYS) return false;
        // A file system without a rename that refuses to replace: looked at first.
        struct stat st;
        return ::fstatat(fd_, b.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT &&
               ::renameat(fd_, a.c_str(), fd_, b.c_str()) == 0;
    }
    // The bytes of `from` written into `to`, which keeps its identity and its other names.
    bool Write(const std::string& to, const std::string& from) {
        const int in = OpenAt(from, O_RDONLY);
        if (in < 0) return false;
        const int out = OpenAt(to, O_WRONLY);
        bool ok = out >= 0;
        uint64_t size = 0;
        std::unique_ptr<char[]> buffer(new char[1 << 16]);
        while (ok) {
            const ssize_t n = ::read(in, buffer.get(), 1 << 16);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                ok = n == 0;
                break;
            }
            int err = 0;
            ok = WriteAllBytes(out, std::string_view(buffer.get(), std::size_t(n)), err);
            size += uint64_t(n);
        }
        ::close(in);
        if (out < 0) return false;
        ok = ok && ::ftruncate(out, off_t(size)) == 0 && ::fsync(out) == 0;
        return ::close(out) == 0 && ok;
    }
    bool Remove(const std::string& name) { return ::unlinkat(fd_, OsPath(name).c_str(), 0) == 0; }
    void Sync() const { ::fsync(fd_); }

private:
    // A regular file of the folder, opened without following a link or waiting on a FIFO.
    int OpenAt(const std::string& name, int flags) const {
        const int fd =
            ::openat(fd_, OsPath(name).c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        struct stat st;
        if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
            ::close(fd);
            return -1;
        }
        return fd;
    }
    ContentMark Sum(const std::string& name, const Found& f) const {
        if (f.link) {
            std::string text(std::size_t(f.st.st_size) + 1, '\0');
            const ssize_t n = ::readlinkat(fd_, OsPath(name).c_str(), text.data(), text.size());
            if (n < 0 || std::size_t(n) >= text.size()) return {};
            text.resize(std::size_t(n));
            return MarkOfLinkText(text);
        }
        const int fd = OpenAt(name, O_RDONLY);
        if (fd < 0) return {};
        struct stat st;
        const bool same = ::fstat(fd, &st) == 0 && st.st_ino == f.st.st_ino && st.st_dev == f.st.st_dev;
        const ContentMark mark = same ? MarkOfOpenFile(fd) : ContentMark();
        ::close(fd);
        return mark;
    }

    int fd_;
    std::map<std::string, Found> found_;
};

// One step of a way out of the cut save.
struct Op {
    enum class Kind { kMove, kWrite, kRemove } kind;
    std::string from, to;
    bool replace = false;
};

// The steps of one way out, planned over the folder as the steps before leave it: each name
// holds what some name held at the start (or nothing), so that no file is looked at twice.
class Plan {
public:
    explicit Plan(Folder& folder) : folder_(folder) {}
    std::vector<Op> ops;

    bool Holds(const std::string& name, const ContentMark& m) {
        const std::string at = Now(name);
        return !at.empty() && folder_.Holds(at, m);
    }
    bool Absent(const std::string& name) {
        const std::string at = Now(name);
        return at.empty() || !folder_.Look(at).exists;
    }
    // A file of this user's: no other user's file is renamed, written or removed.
    bool Mine(const std::string& name) {
        const std::string at = Now(name);
        return !at.empty() && folder_.Look(at).mine;
    }
    // `to` must be free, or hold `drop`, which the way out does not keep.
    bool Move(const std::string& from, const std::string& to, const ContentMark* drop) {
        if (from.empty() || to.empty() || !Mine(from)) return false;
        bool replace = false;
        if (!Absent(to)) {
            if (!drop || !Holds(to, *drop) || !Mine(to)) return false;
            replace = true;
        }
        ops.push_back({Op::Kind::kMove, from, to, replace});
        now_[to] = Now(from);
        now_[from] = "";
        return true;
    }
    // `to` holds `was` and gets what `from` holds, in place.
    bool Write(const std::string& to, const ContentMark& was, const std::string& from) {
        if (!Holds(to, was) || !Mine(to) || was.kind != ContentMark::Kind::kBytes) return false;
        ops.push_back({Op::Kind::kWrite, from, to, true});
        now_[to] = Now(from);
        return true;
    }
    void RemoveIf(const std::string& name, const ContentMark& m) {
        if (!Holds(name, m) || !Mine(name)) return;
        ops.push_back({Op::Kind::kRemove, "", name});
        now_[name] = "";
    }
    bool Moves() const {
        for (const Op& op : ops)
            if (op.kind != Op::Kind::kRemove) return true;
        return false;
    }

private:
    std::string Now(const std::string& name) const {
        if (name.empty()) return "";
        const auto it = now_.find(name);
        return it == now_.end() ? name : it->second;
    }
    Folder& folder_;
    std::map<std::string, std::string> now_;
};

// The save carried through for the file: it holds the new contents, its backup what it held.
bool PlanForward(const JournalEntry& e, Plan& p) {
    const ContentMark* oldBackup = e.previousBackup.present() ? &e.previousBackup : nullptr;
    if (e.makeBackup && e.previous.present() && !p.Holds(e.backup, e.previous)) {
        if (!e.inPlace && p.Holds(e.target, e.previous)) {
            if (!p.Move(e.target, e.backup, oldBackup)) return false;
        } else if (!p.Holds(e.backupCopy, e.previous) || !p.Move(e.backupCopy, e.backup, oldBackup)) {
            return false;
        }
    }
    if (!p.Holds(e.target, e.fresh)) {
        if (!p.Holds(e.temp, e.fresh)) return false;
        if (e.inPlace) {
            if (!p.Write(e.target, e.previous, e.temp)) return false;
        } else {
            // The previous contents go when the backup keeps them, or when no backup is made.
            const bool kept = !e.makeBackup || p.Holds(e.backup, e.previous);
            if (!p.Move(e.temp, e.target, e.previous.present() && kept ? &e.previous : nullptr)) return false;
        }
    }
    p.RemoveIf(e.temp, e.fresh);
    p.RemoveIf(e.targetStash, e.previous);
    p.RemoveIf(e.backupStash, e.previousBackup);
    p.RemoveIf(e.backupCopy, e.previous);
    return true;
}

// The save undone for the file: it and its backup as they were before it.
bool PlanBackward(const JournalEntry& e, Plan& p) {
    if (e.previous.present() && !p.Holds(e.target, e.previous)) {
        const bool fresh = p.Holds(e.target, e.fresh);
        if (!fresh && !p.Absent(e.target)) return false;
        std::string from;
        for (const std::string* name : {&e.targetStash, &e.backupCopy, &e.backup})
            if (from.empty() && p.Holds(*name, e.previous)) from = *name;
        if (from.empty()) return false;
        if (e.inPlace ? !p.Write(e.target, e.fresh, from)
                      : !p.Move(from, e.target, fresh ? &e.fresh : nullptr))
            return false;
    } else if (!e.previous.present()) {
        p.RemoveIf(e.target, e.fresh);
    }
    const bool targetBack = !e.previous.present() || p.Holds(e.target, e.previous);
    if (e.previousBackup.present() && !p.Holds(e.backup, e.previousBackup)) {
        // What the backup holds now is the previous contents, which the file holds again.
        if (!p.Holds(e.backupStash, e.previousBackup) ||
            !p.Move(e.backupStash, e.backup, targetBack && e.previous.present() ? &e.previous : nullptr))
            return false;
    } else if (!e.previousBackup.present() && e.makeBackup && targetBack && e.previous.present()) {
        p.RemoveIf(e.backup, e.previous);
    }
    p.RemoveIf(e.temp, e.fresh);
    if (targetBack) {
        p.RemoveIf(e.targetStash, e.previous);
        p.RemoveIf(e.backupCopy, e.previous);
    }
    if (p.Holds(e.backup, e.previousBackup)) p.RemoveIf(e.backupStash, e.previousBackup);
    return true;
}

// For a file reached through a link the save wrote the file outside the folder, which the
// open never looks at; only its backup is put in order. Completed, the backup holds the
// previous contents; put back, the backup is the one before the save, and the previous
// contents stay in the save's copy, which may hold the only one.
bool PlanLinkForward(const JournalEntry& e, Plan& p) {
    if (e.makeBackup && e.previous.present() && !p.Holds(e.backup, e.previous) &&
        (!p.Holds(e.backupCopy, e.previous) ||
         !p.Move(e.backupCopy, e.backup, e.previousBackup.present() ? &e.previousBackup : nullptr)))
        return false;
    p.RemoveIf(e.backupStash, e.previousBackup);
    if (e.makeBackup && p.Holds(e.backup, e.previous)) p.RemoveIf(e.backupCopy, e.previous);
    return true;
}

bool PlanLinkBackward(const JournalEntry& e, Plan& p) {
    const bool restore = e.previousBackup.present() && !p.Holds(e.backup, e.previousBackup);
    if (restore && !p.Holds(e.backupStash, e.previousBackup)) return false;
    // The backup takes the previous contents before the file behind the link is replaced.
    const bool replaced = e.makeBackup && e.previous.present() && p.Holds(e.backup, e.previous);
    if (replaced && (restore || !e.previousBackup.present())) {
        // The previous contents, perhaps the only ones left, are kept in the copy.
        if (p.Absent(e.backupCopy)) {
            if (!p.Move(e.backup, e.backupCopy, nullptr)) return false;
        } else if (!p.Holds(e.backupCopy, e.previous)) {
            return false;
        } else if (!restore) {
            p.RemoveIf(e.backup, e.previous);
        }
    }
    if (restore &&
        !p.Move(e.backupStash, e.backup, p.Holds(e.backupCopy, e.previous) ? &e.previous : nullptr))
        return false;
    if (p.Holds(e.backup, e.previousBackup)) p.RemoveIf(e.backupStash, e.previousBackup);
    if (e.makeBackup && !replaced) p.RemoveIf(e.backupCopy, e.previous);
    return true;
}

bool Do(Folder& folder, const Op& op) {
    switch (op.kind) {
        case Op::Kind::kMove:
            return folder.Move(op.from, op.to, op.replace);
        case Op::Kind::kWrite:
            return folder.Write(op.to, op.from);
        case Op::Kind::kRemove:
            return folder.Remove(op.to);
    }
    return false;
}

std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

// What a way out changes, as the question says it: the files it puts in place, then the files
// of the save it clears away.
std::string Changes(const std::vector<Op>& ops) {
    std::vector<std::string> changed, cleared;
    for (const Op& op : ops)
        if (op.kind != Op::Kind::kRemove && std::find(changed.begin(), changed.end(), op.to) == changed.end())
            changed.push_back(op.to);
    for (const Op& op : ops) {
        const std::string& gone = op.kind == Op::Kind::kMove ? op.from : op.to;
        if (op.kind != Op::Kind::kWrite && std::find(changed.begin(), changed.end(), gone) == changed.end())
            cleared.push_back(gone);
    }
    std::string text;
    if (!changed.empty()) text += "\r\n" + StrFilled(917, {Joined(changed)});
    if (!cleared.empty()) text += "\r\n" + StrFilled(918, {Joined(cleared)});
    return text;
}

// Where a file's new and previous contents are, for a file that is not mended.
std::string WhereLine(const JournalEntry& e, Folder& folder) {
    std::vector<std::string> where;
    for (const std::string* name : {&e.temp, &e.target})
        if (folder.Holds(*name, e.fresh)) {
            where.push_back(StrFilled(2814, {*name}));
            break;
        }
    for (const std::string* name : {&e.target, &e.targetStash, &e.backupCopy, &e.backup})
        if (folder.Holds(*name, e.previous)) {
            where.push_back(StrFilled(2815, {*name}));
            break;
        }
    std::string line = "\r\n   " + e.target;
    for (std::size_t i = 0; i < where.size(); ++i) line += (i == 0 ? ": " : ", ") + where[i];
    return line;
}

std::string HostOf(const std::string& session) {
    return session.substr(0, session.find(' '));
}

void Tell(const std::string& text, int32_t icon) {
    Ui().SetMousePointer(vbDefault);
    MsgBox(text, icon, DisplayName());
}

enum class Way { kLeave, kForward, kBackward };

// Both ways out planned; the way the user takes (or the only one, when it renames or writes
// nothing).
struct Ways {
    Plan forward, backward;
    bool forwardOk = false, backwardOk = true;
    explicit Ways(Folder& folder) : forward(folder), backward(folder) {}
};

Way Choose(Folder& dir, Ways& w, const SaveJournal& journal, const std::string& project,
           const std::string& journalName, const std::string& links, bool otherHost, bool& asked) {
    const bool both = w.forwardOk && w.backwardOk && !(w.forward.ops.empty() && w.backward.ops.empty());
    asked = both || otherHost || (w.forwardOk ? w.forward.Moves() : w.backward.Moves());
    if (!asked) return w.forwardOk ? Way::kForward : Way::kBackward;
    std::string prompt = StrFilled(906, {project});
    if (otherHost) prompt += " " + StrFilled(907, {HostOf(journal.session)});
    std::vector<std::string> inPlace;
    for (const JournalEntry& e : journal.entries)
        if (!e.viaLink && dir.Holds(e.target, e.fresh) && !dir.Holds(e.target, e.previous))
            inPlace.push_back(e.target);
    prompt += "\r\n" + (inPlace.empty() ? Str(909) : StrFilled(908, {Joined(inPlace)})) + links;
    const std::string leave = "\r\n" + StrFilled(919, {journalName});
    const bool drop = !w.backward.Moves();
    if (w.forwardOk && w.backwardOk) {
        prompt += "\r\n\r\n" + Str(910) + Changes(w.forward.ops) + "\r\n\r\n" + Str(drop ? 921 : 911) +
                  Changes(w.backward.ops) + "\r\n\r\n" + Str(912) + leave;
        Ui().SetMousePointer(vbDefault);
        const int32_t answer = MsgBox(prompt, vbYesNoCancel + vbQuestion + vbDefaultButton3, DisplayName());
        return answer == vbYes ? Way::kForward : answer == vbNo ? Way::kBackward : Way::kLeave;
    }
    const bool forward = w.forwardOk;
    prompt += "\r\n" + Str(forward ? 916 : 915) + "\r\n\r\n" +
              (forward ? Str(910) + Changes(w.forward.ops) : Str(913) + Changes(w.backward.ops)) +
              "\r\n\r\n" + Str(914) + leave;
    Ui().SetMousePointer(vbDefault);
    const int32_t answer = MsgBox(prompt, vbYesNo + vbQuestion + vbDefaultButton2, DisplayName());
    if (answer != vbYes) return Way::kLeave;
    return forward ? Way::kForward : Way::kBackward;
}

// The way out taken; false when a step failed (told, with where each file's contents are).
bool Carry(Folder& folder, const std::vector<Op>& ops, const SaveJournal& journal, const std::string& path) {
    bool done = true;
    for (const Op& op : ops)
        if (done) done = Do(folder, op);
    folder.Sync();
    if (done) {
        RemoveSaveJournal(path);
        return true;
    }
    folder.Forget();
    std::string lines;
    for (const JournalEntry& e : journal.entries)
        if (!e.viaLink) lines += WhereLine(e, folder);
    Tell(StrFilled(2812, {NameOfPath(path)}) + lines, vbExclamation);
    return false;
}

}  // namespace

void MendUnfinishedSave(const std::string& projectPath) {
    const std::string folder = FolderOfPath(projectPath), project = NameOfPath(projectPath);
    // Named as the save named the project, which may differ in case from the name opened.
    const std::string path = FindFileNoCase(folder, NameOfPath(SaveJournalPath(projectPath)));
    struct stat st;
    if (path.empty() || ::lstat(OsPath(path).c_str(), &st) != 0) return;
    const std::string journalName = NameOfPath(path);
    // Another user's save is theirs to complete: their files are not renamed or written here.
    if (const std::string owner = OtherUsersFile(path); !owner.empty()) {
        Tell(StrFilled(2979, {project, owner, journalName}), vbExclamation);
        return;
    }
    std::string why;
    const std::optional<SaveJournal> journal = ReadSaveJournal(path, why);
    if (!journal) {
        Tell(StrFilled(922, {project, journalName, why}), vbExclamation);
        return;
    }
    const std::string host = HostOf(journal->session);
    const bool otherHost = !host.empty() && host != HostOf(ThisProcessSession());
    // A save that still runs, in another window of the program here, finishes its own work.
    if (!otherHost && !journal->session.empty() && journal->session != ThisProcessSession() &&
        SessionRunning(journal->session))
        return;
    Folder dir(folder);
    if (!dir.Opened()) return;
    Ways w(dir);
    // Completed only from a journal written whole, every new file whole; a journal cut short
    // was written before any file was.
    w.forwardOk = journal->whole;
    for (const JournalEntry& e : journal->entries)
        w.forwardOk = w.forwardOk && (e.viaLink ? PlanLinkForward(e, w.forward) : PlanForward(e, w.forward));
    for (auto e = journal->entries.rbegin(); e != journal->entries.rend(); ++e)
        w.backwardOk =
            w.backwardOk && (e->viaLink ? PlanLinkBackward(*e, w.backward) : PlanBackward(*e, w.backward));
    std::string links, names;
    for (const JournalEntry& e : journal->entries) {
        names += "\r\n   " + e.target;
        if (e.viaLink) links += "\r\n" + StrFilled(938, {e.target});
    }
    if (!w.forwardOk && !w.backwardOk) {
        std::string lines;
        for (const JournalEntry& e : journal->entries)
            if (!e.viaLink) lines += WhereLine(e, dir);
        Tell(StrFilled(935, {project, journalName}) + lines + links, vbExclamation);
        return;
    }
    bool asked = false;
    const Way way = Choose(dir, w, *journal, project, journalName, links, otherHost, asked);
    if (way == Way::kLeave) return;
    const Plan& plan = way == Way::kForward ? w.forward : w.backward;
    // Nothing may have changed while the question was open.
    if (asked && !dir.AllAsSeen()) {
        Tell(StrFilled(936, {project, journalName}), vbExclamation);
        return;
    }
    if (!Carry(dir, plan.ops, *journal, path) || asked) return;
    const int32_t said = way == Way::kForward ? 2809 : plan.ops.empty() ? 920 : 2811;
    Tell(StrFilled(said, {project}) + names + links, vbInformation);
}

}  // namespace pelmo
