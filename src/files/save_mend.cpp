// The mending of a save cut short, at the next open of its project: the journal's files are
// looked at in the project folder alone, each summed once; both ways out (complete the save,
// put the previous files back) are planned before anything changes, and the user chooses.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>

#include "files/file_paths.h"
#include "files/pro_file.h"
#include "files/save_journal.h"
#include "files/section_io.h"
#include "files/xy_file.h"
#include "model/app_objects.h"
#include "model/run_errors.h"
#include "platform/fs.h"
#include "platform/partial_file.h"
#include "platform/process.h"
#include "platform/text1252.h"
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
    std::string bytes;  // a small file's contents, kept as it was summed
};

// The largest file whose contents are kept as it is summed (a project file).
constexpr uint64_t kKeptBytes = 1 << 20;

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

    // Whether this user may rename or remove the name: a file of this user's, or one the folder
    // lets this user replace (a folder they may write, where only a file's owner may remove it
    // unless the folder is theirs).
    bool MayRename(const std::string& name) {
        const Found& f = Look(name);
        if (!f.exists || f.mine) return f.exists;
        struct stat st {};
        return ::fstat(fd_, &st) == 0 && ::faccessat(fd_, ".", W_OK | X_OK, AT_EACCESS) == 0 &&
               (!(st.st_mode & S_ISVTX) || st.st_uid == ::geteuid());
    }
    // Whether this user may write the file's contents.
    bool MayWrite(const std::string& name) {
        const Found& f = Look(name);
        return f.exists && f.regular &&
               (f.mine || ::faccessat(fd_, OsPath(name).c_str(), W_OK, AT_EACCESS) == 0);
    }
    // The contents of a small file whose bytes carry the mark; nothing otherwise.
    std::optional<std::string> Contents(const std::string& name, const ContentMark& m) {
        if (!Holds(name, m)) return std::nullopt;
        const Found& f = found_[name];
        if (f.link || uint64_t(f.bytes.size()) != m.size) return std::nullopt;
        return f.bytes;
    }
    // The name a file set aside beside `name` takes: "NAME.ASIDE", or "NAME.ASIDE2" ... where
    // that is taken.
    std::string AsideName(const std::string& name) {
        for (int n = 1;; ++n) {
            const std::string aside = name + ".ASIDE" + (n > 1 ? std::to_string(n) : std::string());
            struct stat st {};
            if (::fstatat(fd_, OsPath(aside).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return aside;
        }
    }
    // Renames the name to its AsideName, never over another file; the new name, or "" with
    // errno set.
    std::string SetAside(const std::string& name) {
        const std::string aside = AsideName(name);
        if (!Move(name, aside, false)) return "";
        Sync();
        return aside;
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
    ContentMark Sum(const std::string& name, Found& f) const {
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
        ContentMark mark;
        if (same && uint64_t(st.st_size) <= kKeptBytes) {
            // Read whole once, its contents kept for what the open reads of it (a project file).
            std::string bytes(std::size_t(st.st_size) + 1, '\0');
            std::size_t got = 0;
            while (got < bytes.size()) {
                const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) {
                    if (n < 0) got = bytes.size() + 1;
                    break;
                }
                got += std::size_t(n);
            }
            if (got <= bytes.size() - 1) {
                bytes.resize(got);
                mark = MarkOfBytes(bytes);
                f.bytes = std::move(bytes);
            }
        } else if (same) {
            mark = MarkOfOpenFile(fd);
        }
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
    // A file this user may rename or remove: this user's, or another's where the folder lets
    // this user replace it (a save of this user's renamed it there).
    bool Mine(const std::string& name) {
        const std::string at = Now(name);
        return !at.empty() && folder_.MayRename(at);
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
    // `to` holds `was` and gets what `from` holds, in place. A file with other names (hard
    // links, perhaps outside the folder) is replaced instead: written in place, every other
    // name would take the new contents.
    bool Write(const std::string& to, const ContentMark& was, const std::string& from) {
        if (!Holds(to, was) || was.kind != ContentMark::Kind::kBytes) return false;
        const std::string at = Now(to);
        if (folder_.Look(at).st.st_nlink > 1) {
            if (!Move(from, to, &was)) return false;
            replacedLinked.push_back(to);
            return true;
        }
        if (!folder_.MayWrite(at)) return false;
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
    // Whether the way out removes one of the save's new files, which held its contents whole.
    bool DropsNew(const SaveJournal& journal) const {
        for (const Op& op : ops)
            for (const JournalEntry& e : journal.entries)
                if (op.kind == Op::Kind::kRemove && op.to == e.temp) return true;
        return false;
    }
    // The files with other names that the way out replaces rather than writes into.
    std::vector<std::string> replacedLinked;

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

// The names as a message lists them, each bounded and readable.
std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + ShownFileName(name);
    return text;
}

// The files with other names a way out replaces by files of their own, as its message says it.
std::string LinkedNotes(const Plan& plan) {
    std::string text;
    for (const std::string& name : plan.replacedLinked)
        text += "\r\n" + StrFilled(2499, {ShownFileName(name)});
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
            where.push_back(StrFilled(2814, {ShownFileName(*name)}));
            break;
        }
    for (const std::string* name : {&e.target, &e.targetStash, &e.backupCopy, &e.backup})
        if (folder.Holds(*name, e.previous)) {
            where.push_back(StrFilled(2815, {ShownFileName(*name)}));
            break;
        }
    std::string line = "\r\n   " + ShownFileName(e.target);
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

// The question of a cut save, with both ways out or the one there is; the way the user takes,
// or the only one when it renames or writes nothing and drops no whole new file.
Way Choose(Folder& dir, Ways& w, const SaveJournal& journal, const std::string& project,
           const std::string& journalName, const std::string& links, bool otherHost, bool& asked) {
    const bool both = w.forwardOk && w.backwardOk && !(w.forward.ops.empty() && w.backward.ops.empty());
    // The save's new files all whole, yet the save cannot be completed here: dropping them is
    // asked about too.
    bool allNew = journal.whole;
    for (const JournalEntry& e : journal.entries)
        allNew = allNew && (e.viaLink || dir.Holds(e.temp, e.fresh) || dir.Holds(e.target, e.fresh));
    const bool dropsWhole = !w.forwardOk && allNew && w.backward.DropsNew(journal);
    // Cut short before it had written every new file (no file is replaced before all are):
    // a file it did not change may hold its new contents, but the save is not complete.
    bool begun = false, allWritten = true;
    for (const JournalEntry& e : journal.entries) {
        if (e.viaLink) continue;
        begun = begun || (!e.targetStash.empty() && dir.Look(e.targetStash).exists) ||
                (!e.backupStash.empty() && dir.Look(e.backupStash).exists) ||
                (dir.Holds(e.target, e.fresh) && !dir.Holds(e.target, e.previous));
        allWritten = allWritten && dir.Holds(e.temp, e.fresh);
    }
    const bool unwritten = !begun && !allWritten;
    asked = both || otherHost || dropsWhole || (w.forwardOk ? w.forward.Moves() : w.backward.Moves());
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
        prompt += "\r\n\r\n" + Str(910) + Changes(w.forward.ops) + LinkedNotes(w.forward) + "\r\n\r\n" +
                  Str(drop ? 921 : 911) + Changes(w.backward.ops) + LinkedNotes(w.backward) + "\r\n\r\n" +
                  Str(912) + leave;
        Ui().SetMousePointer(vbDefault);
        const int32_t answer = MsgBox(prompt, vbYesNoCancel + vbQuestion + vbDefaultButton3, DisplayName());
        return answer == vbYes ? Way::kForward : answer == vbNo ? Way::kBackward : Way::kLeave;
    }
    const bool forward = w.forwardOk;
    const int32_t reason = forward ? 916 : unwritten ? 2537 : dropsWhole ? 2500 : 915;
    const int32_t yes = forward ? 910 : drop ? 2501 : 913;
    const Plan& plan = forward ? w.forward : w.backward;
    prompt += "\r\n" + Str(reason) + "\r\n\r\n" + Str(yes) + Changes(plan.ops) + LinkedNotes(plan) +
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

// A journal the open cannot act on is set aside under a name of its own, told with that
// name, so that the project can be saved again; where it could have named files that save
// replaced, that the files may be a mix of two saves.
// (A journal the user chose to set aside, `asked`, is told only when it could not be.)
void SetAsideJournal(Folder& dir, const std::string& project, const std::string& journalName,
                     const std::string& why, bool mix, bool tell = true) {
    const std::string aside = dir.SetAside(journalName);
    if (aside.empty()) {
        Tell(StrFilled(2495, {project, journalName, why, std::strerror(errno)}), vbExclamation);
        return;
    }
    if (tell)
        Tell(StrFilled(2493, {project, journalName, why, aside}) + (mix ? "\r\n" + Str(2494) : std::string()),
             vbExclamation);
}

// Another user's cut save is theirs to complete or undo at their next open; while it is not,
// this user may set its journal aside, where the folder lets them, and save again.
void OtherUsersSave(Folder& dir, const std::string& project, const std::string& owner,
                    const std::string& journalName, const std::string& path) {
    const JournalFile read = ReadJournalFile(path);
    // A save of theirs that still runs here finishes its own work.
    if (read.journal && !read.journal->session.empty() && SessionRunning(read.journal->session)) return;
    std::string said = StrFilled(2979, {project, owner, journalName});
    // A file of the project that stands only as a temporary file or a backup is named, with
    // where its contents are: setting the journal aside leaves it missing.
    if (read.journal && dir.Opened()) {
        std::string missing;
        for (const JournalEntry& e : read.journal->entries)
            if (!e.viaLink && !dir.Look(e.target).exists) missing += WhereLine(e, dir);
        if (!missing.empty()) said += "\r\n\r\n" + Str(2536) + missing;
    }
    if (!dir.Opened() || !dir.MayRename(journalName)) {
        Tell(said + "\r\n" + StrFilled(2498, {owner}), vbExclamation);
        return;
    }
    // What becomes of the new files their save had written: kept, and named to them.
    std::vector<std::string> fresh;
    if (read.journal)
        for (const JournalEntry& e : read.journal->entries)
            if (!e.temp.empty() && dir.Look(e.temp).exists) fresh.push_back(e.temp);
    const std::string theirs = fresh.empty() ? "" : " " + StrFilled(2697, {Joined(fresh), owner});
    Ui().SetMousePointer(vbDefault);
    if (MsgBox(said + "\r\n\r\n" + StrFilled(2497, {dir.AsideName(journalName)}) + theirs + "\r\n" + Str(914),
               vbYesNo + vbExclamation + vbDefaultButton2, DisplayName()) != vbYes)
        return;
    SetAsideJournal(dir, project, journalName, StrFilled(2502, {owner}), read.mayNameReplaced, false);
}

// The names of the project's files as its project file gives them: the one before the save
// and the one it wrote, wherever the folder holds them by their marks. Nothing when the journal
// names no project file or neither is found.
std::optional<std::vector<std::string>> ProjectFileNames(Folder& dir, const SaveJournal& journal,
                                                         const std::string& proName) {
    std::optional<std::vector<std::string>> names;
    for (const JournalEntry& e : journal.entries) {
        if (e.target != proName || e.viaLink) continue;
        for (const ContentMark* m : {&e.fresh, &e.previous})
            for (const std::string* name : {&e.target, &e.temp, &e.targetStash, &e.backupCopy}) {
                const std::optional<std::string> bytes =
                    name->empty() ? std::nullopt : dir.Contents(*name, *m);
                if (!bytes) continue;
                if (!names) names.emplace();
                for (const std::string& n : ProFileNames(SplitTextLines(*bytes))) {
                    names->push_back(n);
                    if (EqualsNoCaseAscii(GetFileExtension(n), "XY")) names->push_back(PxyFileName(n));
                }
                break;
            }
    }
    return names;
}

// Whether `name` is the name a save of the project writes the file the project file names
// `named` under: as named, or as the folder spells it where no file has the name as named.
bool SpeltAsSaved(Folder& dir, const std::string& name, const std::string& named) {
    return name == named || (EqualsNoCaseAscii(name, named) && !dir.Look(named).exists);
}

// Why a file the journal names is none that a save of the project makes, as the save spells
// it ("" when each is): its targets are the files the project file names, its backups their
// kinds' or theirs.
std::string UnconfirmedName(Folder& dir, const SaveJournal& journal, const std::string& proName,
                            const std::vector<std::string>& names) {
    for (std::size_t i = 0; i < journal.entries.size(); ++i) {
        const JournalEntry& e = journal.entries[i];
        if (e.target == proName) continue;
        const std::string line = std::to_string(i + 3);
        const std::string* named = nullptr;
        for (const std::string& n : names)
            if (!named && SpeltAsSaved(dir, e.target, n)) named = &n;
        // A file the project file before the save does not name (a new one), of which nothing
        // is in the folder, names nothing to act on.
        bool any = e.makeBackup && dir.Look(e.backup).exists;
        for (const std::string* name : {&e.target, &e.temp, &e.backupStash, &e.targetStash, &e.backupCopy})
            any = any || (!name->empty() && dir.Look(*name).exists);
        if (!named && !any) continue;
        if (!named) return StrFilled(2492, {line, ShownFileName(e.target)});
        if (!e.backup.empty() && !SpeltAsSaved(dir, e.backup, KindBackupName(GetFileExtension(*named))) &&
            !SpeltAsSaved(dir, e.backup, *named + ".BAK"))
            return StrFilled(2492, {line, ShownFileName(e.backup)});
    }
    return "";
}

// True when nothing of the project was replaced yet: every name but the targets and backups
// is free, and those hold what they held before the save.
bool NothingReplaced(Folder& dir, const SaveJournal& journal) {
    for (const JournalEntry& e : journal.entries) {
        if (e.viaLink) return false;
        for (const std::string* name : {&e.temp, &e.backupStash, &e.targetStash, &e.backupCopy})
            if (!name->empty() && dir.Look(*name).exists) return false;
        if (e.previous.present() ? !dir.Holds(e.target, e.previous) : dir.Look(e.target).exists) return false;
        if (e.makeBackup &&
            (e.previousBackup.present() ? !dir.Holds(e.backup, e.previousBackup) : dir.Look(e.backup).exists))
            return false;
    }
    return true;
}

// Why the journal cannot be acted on although it reads ("" when it can): it names a file that
// a save of its project does not make, or the project file it names is not there to say which
// files those are. `cleared` when it names nothing the save replaced: it can simply go.
std::string JournalRefusal(Folder& dir, const SaveJournal& journal, const std::string& journalName,
                           bool& cleared) {
    cleared = false;
    const std::string proName = journalName.substr(0, journalName.size() - std::string(".SAVING").size());
    // Every save writes the project file first.
    if (!journal.entries.empty() && journal.entries[0].target != proName) return StrFilled(2488, {proName});
    const std::optional<std::vector<std::string>> names = ProjectFileNames(dir, journal, proName);
    const std::string why =
        names ? UnconfirmedName(dir, journal, proName, *names) : StrFilled(2486, {proName});
    // A journal whose files are all as they were before the save needs nothing done but its
    // removal, whatever it names.
    cleared = !why.empty() && NothingReplaced(dir, journal);
    return cleared ? "" : why;
}

// Both ways planned and taken as the user chooses; told.
void MendJournal(Folder& dir, const SaveJournal& journal, const std::string& project,
                 const std::string& journalName, const std::string& path, bool otherHost) {
    Ways w(dir);
    // Completed only from a journal written whole, every new file whole; a journal cut short
    // was written before any file was.
    w.forwardOk = journal.whole;
    for (const JournalEntry& e : journal.entries)
        w.forwardOk = w.forwardOk && (e.viaLink ? PlanLinkForward(e, w.forward) : PlanForward(e, w.forward));
    for (auto e = journal.entries.rbegin(); e != journal.entries.rend(); ++e)
        w.backwardOk =
            w.backwardOk && (e->viaLink ? PlanLinkBackward(*e, w.backward) : PlanBackward(*e, w.backward));
    std::string links, names;
    for (const JournalEntry& e : journal.entries) {
        names += "\r\n   " + ShownFileName(e.target);
        if (e.viaLink) links += "\r\n" + StrFilled(938, {ShownFileName(e.target)});
    }
    if (!w.forwardOk && !w.backwardOk) {
        // Neither way is whole: the journal may be set aside, the files opened as they are.
        std::string lines;
        for (const JournalEntry& e : journal.entries)
            if (!e.viaLink) lines += WhereLine(e, dir);
        Ui().SetMousePointer(vbDefault);
        if (MsgBox(StrFilled(935, {project, journalName}) + lines + links + "\r\n\r\n" +
                       StrFilled(2503, {dir.AsideName(journalName)}) + "\r\n" + Str(914),
                   vbYesNo + vbExclamation + vbDefaultButton2, DisplayName()) == vbYes)
            SetAsideJournal(dir, project, journalName, Str(2504), true, false);
        return;
    }
    bool asked = false;
    const Way way = Choose(dir, w, journal, project, journalName, links, otherHost, asked);
    if (way == Way::kLeave) return;
    const Plan& plan = way == Way::kForward ? w.forward : w.backward;
    // Nothing may have changed while the question was open.
    if (asked && !dir.AllAsSeen()) {
        Tell(StrFilled(936, {project, journalName}), vbExclamation);
        return;
    }
    if (!Carry(dir, plan.ops, journal, path)) return;
    // A save completed here leaves backups of the program's, known as such at the next save.
    if (way == Way::kForward) {
        std::vector<std::string> backups;
        for (const JournalEntry& e : journal.entries)
            if (e.makeBackup && !e.backup.empty()) backups.push_back(JoinPath(FolderOfPath(path), e.backup));
        NoteOwnFiles(backups);
    }
    if (asked) return;
    const int32_t said = way == Way::kForward ? 2809 : plan.ops.empty() ? 920 : 2811;
    Tell(StrFilled(said, {project}) + names + links + LinkedNotes(plan), vbInformation);
}

// The mend of one project's journal.
void MendJournalOf(const std::string& projectPath) {
    const std::string folder = FolderOfPath(projectPath), project = NameOfPath(projectPath);
    // Named as the save named the project, which may differ in case from the name opened.
    const std::string path = FindFileNoCase(folder, NameOfPath(SaveJournalPath(projectPath)));
    struct stat st;
    if (path.empty() || ::lstat(OsPath(path).c_str(), &st) != 0) return;
    const std::string journalName = NameOfPath(path);
    Folder dir(folder);
    // Another user's save is theirs to complete: their files are not renamed or written here.
    if (const std::string owner = OtherUsersFile(path); !owner.empty())
        return OtherUsersSave(dir, project, owner, journalName, path);
    if (!dir.Opened()) return;
    const JournalFile read = ReadJournalFile(path);
    // Cut short as it began: it names nothing, and goes.
    if (read.namesNothing) {
        if (dir.Remove(journalName)) {
            dir.Sync();
            Tell(StrFilled(2496, {project, journalName}), vbInformation);
        }
        return;
    }
    if (!read.journal) return SetAsideJournal(dir, project, journalName, read.why, read.mayNameReplaced);
    const SaveJournal& journal = *read.journal;
    const std::string host = HostOf(journal.session);
    const bool otherHost = !host.empty() && host != HostOf(ThisProcessSession());
    // A save that still runs, in another window of the program here, finishes its own work.
    if (!otherHost && !journal.session.empty() && journal.session != ThisProcessSession() &&
        SessionRunning(journal.session))
        return;
    bool cleared = false;
    if (const std::string why = JournalRefusal(dir, journal, journalName, cleared); !why.empty())
        return SetAsideJournal(dir, project, journalName, why, true);
    if (cleared) {
        std::string names;
        for (const JournalEntry& e : journal.entries) names += "\r\n   " + ShownFileName(e.target);
        RemoveSaveJournal(path);
        Tell(StrFilled(920, {project}) + names, vbInformation);
        return;
    }
    MendJournal(dir, journal, project, journalName, path, otherHost);
}

// The new contents a save of this user's had written, once its journal was set aside (by
// another user's open, or as it could not be acted on): kept under names of their own beside
// the files they were for, and named, so that no sweep of leftovers takes the only copy of
// the last edit. Only a temporary file written before the journal was set aside, that no
// unfinished save still names.
void KeepSetAsideSave(Folder& dir, const std::string& folder, const std::string& project,
                      const std::string& asideName, const std::string& journalName,
                      const std::vector<std::string>& live) {
    const Found aside = dir.Look(asideName);
    if (!aside.regular || !aside.mine) return;
    const JournalFile read = ReadJournalFile(JoinPath(folder, asideName), journalName);
    // Only a journal whose files are those a save of the project makes names what to keep.
    bool cleared = false;
    if (!read.journal || !JournalRefusal(dir, *read.journal, journalName, cleared).empty()) return;
    std::string lines;
    for (const JournalEntry& e : read.journal->entries) {
        if (e.temp.empty() || std::find(live.begin(), live.end(), e.temp) != live.end()) continue;
        const Found temp = dir.Look(e.temp);
        const auto written = [](const struct stat& st) {
            return std::pair(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
        };
        const auto setAside = std::pair(aside.st.st_ctim.tv_sec, aside.st.st_ctim.tv_nsec);
        if (!temp.regular || !temp.mine || written(temp.st) > setAside) continue;
        const bool whole = dir.Holds(e.temp, e.fresh);
        const std::string kept = dir.AsideName(e.target);
        if (!dir.Move(e.temp, kept, false)) continue;
        lines += "\r\n   " + StrFilled(whole ? 2695 : 2696, {ShownFileName(kept), ShownFileName(e.target)});
    }
    if (lines.empty()) return;
    dir.Sync();
    Tell(StrFilled(2694, {project, asideName}) + lines, vbExclamation);
}

// The set-aside journals of the project's saves in its folder.
std::vector<std::string> SetAsideJournals(const std::string& projectPath) {
    const std::string journalName = NameOfPath(SaveJournalPath(projectPath));
    std::vector<std::string> names;
    for (const std::string& name : FolderEntries(FolderOfPath(projectPath)))
        if (const std::string of = SetAsideJournalOf(name); !of.empty() && EqualsNoCaseAscii(of, journalName))
            names.push_back(name);
    return names;
}

// The saves of this user's whose journals were set aside before this open (one this open set
// aside it has told already).
void KeepSetAsideSaves(const std::string& projectPath, const std::vector<std::string>& asides) {
    if (asides.empty()) return;
    const std::string folder = FolderOfPath(projectPath);
    std::vector<std::string> live;
    for (const std::string& path : FilesNamedBySaveJournals(folder).value_or(std::vector<std::string>()))
        live.push_back(NameOfPath(path));
    Folder dir(folder);
    if (!dir.Opened()) return;
    for (const std::string& name : asides)
        KeepSetAsideSave(dir, folder, NameOfPath(projectPath), name, SetAsideJournalOf(name), live);
}

}  // namespace

void MendUnfinishedSave(const std::string& projectPath) {
    const std::vector<std::string> asides = SetAsideJournals(projectPath);
    MendJournalOf(projectPath);
    KeepSetAsideSaves(projectPath, asides);
    // A save under new names cut short before their project file existed has no project to
    // open it: its journal is this user's to mend at the open of any project of the folder.
    const std::string folder = FolderOfPath(projectPath);
    for (const std::string& name : FolderEntries(folder)) {
        if (!IsSaveJournalName(name) || EqualsNoCaseAscii(name, NameOfPath(SaveJournalPath(projectPath))))
            continue;
        const std::string journal = JoinPath(folder, name);
        const std::string project = journal.substr(0, journal.size() - std::string(".SAVING").size());
        if (OtherUsersFile(journal).empty() && FindFileNoCase(folder, NameOfPath(project)).empty())
            MendJournalOf(project);
    }
}

}  // namespace pelmo
