// The save of the project: every file it names written as one save, with the questions
// about files not read whole, shared with other projects or leading out of the folder.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <iterator>
#include <map>
#include <optional>
#include <vector>

#include "files/bas_file.h"
#include "files/bas_problems.h"
#include "files/brk_file.h"
#include "files/con_file.h"
#include "files/file_paths.h"
#include "files/input_check.h"
#include "files/kept_comments.h"
#include "files/model_arrays.h"
#include "files/open_checks.h"
#include "files/pat_file.h"
#include "files/phf_file.h"
#include "files/pro_file.h"
#include "files/project.h"
#include "files/project_parts.h"
#include "files/project_settings.h"
#include "files/read_back.h"
#include "files/save_journal.h"
#include "files/save_progress.h"
#include "files/section_io.h"
#include "files/section_text.h"
#include "files/stf_file.h"
#include "files/wqi_file.h"
#include "files/xy_file.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/object_model.h"
#include "model/ranges.h"
#include "model/sections.h"
#include "platform/end_guard.h"
#include "platform/fs.h"
#include "platform/partial_file.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"

namespace pelmo {

using namespace project_parts;

namespace {

// One file of a save: what it writes, for which kind (the project file has none).
struct PlannedWrite {
    bool project = false;
    SectionKind kind = SectionKind::kBas;
    SectionFileWrite write;
    bool drop = false;  // the file stays as it is on disk
    // Where the kind's kept comments stand in it (none for a file that keeps none).
    PlacedComments comments;
};

// True when another project of the folder names a file of this one's extension that is not
// this file: the kind's one backup may then be that project's, and this file's backup is
// named after the file instead.
bool BackupShared(const std::vector<FolderProject>& others, const std::string& fileName) {
    const std::string ext = GetFileExtension(fileName);
    for (const FolderProject& other : others) {
        for (const std::string& name : other.names) {
            std::vector<std::string> own = {name};
            if (EqualsNoCaseAscii(GetFileExtension(name), "XY")) own.push_back(PxyFileName(name));
            for (const std::string& n : own)
                if (EqualsNoCase(GetFileExtension(n), ext) && !EqualsNoCase(n, fileName)) return true;
        }
    }
    return false;
}

// Reads the file not read whole as it stands, for a copy under a new name.
bool TakeFileAsRead(const UnreadFile& unread, SectionFileWrite& write) {
    errno = 0;
    if (ReadFileContents(unread.path, write.contents)) return true;
    Ui().SetMousePointer(vbDefault);
    if (FileExists(unread.path) && !IsRegularFile(unread.path))
        MsgBox(BareFileName(unread.path) + " " + Str(2470) + "\r\n" + Str(2485), vbExclamation,
               DisplayName());
    else
        MsgBox(Str(kReasonUnreadable) + " " + BareFileName(unread.path) + "\r\n" +
                   ReadFailureText(unread.path, errno ? ErrorNumberFromErrno(errno) : kErrFileNotFound) +
                   "\r\n" + Str(2485),
               vbExclamation, DisplayName());
    return false;
}

// The kind's one backup unless another project of the folder has a file of the kind; kept
// as they are after a save of a network read in part.
void ChooseBackups(std::vector<PlannedWrite>& plan, const std::string& folder) {
    const ProjectFileState& state = State();
    std::vector<FolderProject> others = ProjectsInFolder(folder);
    std::erase_if(
        others, [&](const FolderProject& o) { return EqualsNoCase(o.proName, AppObject().Files().PROfile); });
    for (PlannedWrite& p : plan) {
        if (!p.write.backupName.empty() && BackupShared(others, p.write.fileName))
            p.write.backupName = p.write.fileName + ".BAK";
        p.write.keepBackup = state.keepBackups && state.keepBackupsFolder == folder;
    }
}

// Files changed on disk since they were read or written here are not replaced unasked. False
// when the user keeps them.
bool ReplaceChangedFiles(const std::vector<PlannedWrite>& plan, const std::string& folder) {
    const ProjectFileState& state = State();
    std::string changedLines;
    for (const PlannedWrite& p : plan) {
        if (p.drop) continue;
        const std::string path = SectionFilePath(folder, p.write.fileName);
        const auto seen = state.stamps.find(path);
        if (seen != state.stamps.end() && StampOf(path) != seen->second)
            changedLines += "\r\n   " + p.write.fileName;
    }
    if (changedLines.empty()) return true;
    Ui().SetMousePointer(vbDefault);
    if (MsgBox(Str(2479) + changedLines + "\r\n\r\n" + Str(2480), vbYesNo + vbExclamation + vbDefaultButton2,
               DisplayName()) != vbYes)
        return false;
    Ui().SetMousePointer(vbHourglass);
    return true;
}

// The file a planned write of the kind makes under `name`; nullptr when none does.
PlannedWrite* PlannedFile(std::vector<PlannedWrite>& plan, SectionKind kind, const std::string& name) {
    for (PlannedWrite& p : plan)
        if (!p.project && p.kind == kind && EqualsNoCaseAscii(p.write.fileName, BareFileName(name)))
            return &p;
    return nullptr;
}

std::string TargetPath(const std::string& folder, const PlannedWrite& p) {
    return SectionFilePath(folder, p.write.fileName);
}

// Every file the save writes, made before any is written: a writer that fails leaves every
// file as it was (false then, told).
bool PlanWrites(std::vector<PlannedWrite>& plan, const std::string& folder, SaveProgress& progress) {
    const clsFiles& files = AppObject().Files();
    {
        SectionWriteCapture capture;
        if (!WriteProFile()) return false;
        for (SectionFileWrite& w : capture.writes) {
            w.keepsName = true;
            plan.push_back({true, SectionKind::kBas, std::move(w), false, {}});
        }
    }
    for (const KindFiles& k : kKinds) {
        if (k.kind == SectionKind::kPxy && !Unread(k.kind).failed) continue;
        std::vector<SectionFileWrite> writes;
        std::vector<PlacedComments> placed;
        // Told before each writer and before its comments are put back: a city network's
        // basic data takes a while, and the indicator shows from then on.
        const int32_t done = int32_t(40 * std::size_t(k.kind) / kKindCount);
        if (!CollectKind(k.kind, writes, false, &placed, [&] { progress.At(done, 2817); })) return false;
        for (std::size_t i = 0; i < writes.size(); ++i)
            plan.push_back({false, k.kind, std::move(writes[i]), false, std::move(placed[i])});
        progress.At(int32_t(40 * (std::size_t(k.kind) + 1) / kKindCount), 2817);
    }
    // The writers said what they made; nothing is written yet.
    SetStatusText(Str(1537), 0);
    // A PXY file of another project under the new names, which the coordinates writer leaves
    // alone when the network has no polylines, would be read with these coordinates: it gets
    // the polylines of this one.
    if (!files.XYfile.empty() && !PxyFileIncomplete) {
        const std::string pxy = PxyFileName(files.XYfile);
        const std::string path = SectionFilePath(folder, pxy);
        bool ours = false;
        for (const std::string& read : State().networkPaths) ours = ours || SameFile(read, path);
        if (!PlannedFile(plan, SectionKind::kXy, pxy) && FileExists(path) && !ours)
            plan.push_back({false,
                            SectionKind::kXy,
                            {folder, KindOf(SectionKind::kPxy).temp, pxy, KindOf(SectionKind::kPxy).backup,
                             PxyFileText()},
                            false,
                            {}});
    }
    return true;
}

// A file the save asked the user about before replacing it.
struct Asked {
    PlannedWrite* write;
    const UnreadFile& unread;
    bool inPlace;
};
// What the user was asked and answered about the files not read whole.
struct UnreadAnswers {
    std::vector<Asked> asked;
    bool unsaved = false;  // the user kept files: changes stay unwritten
};

// Files not read whole: kept, or copied under new names, unless their data changed and the
// user lets the save replace them. False when a file to copy cannot be read (told).
bool DecideUnreadFiles(std::vector<PlannedWrite>& plan, const std::string& folder, UnreadAnswers& answers) {
    ProjectFileState& state = State();
    std::vector<Asked>& asked = answers.asked;
    std::string askedLines, keptLines;
    for (const KindFiles& k : kKinds) {
        const UnreadFile& unread = Unread(k.kind);
        const std::string name = KindFileName(k.kind);
        PlannedWrite* p = unread.failed && !name.empty() ? PlannedFile(plan, k.kind, name) : nullptr;
        if (!p) continue;
        const bool inPlace = SameFile(unread.path, TargetPath(folder, *p));
        if (unread.missing && unread.haveOpenText && p->write.contents == unread.openText) {
            // Nothing to keep or copy: the file stays missing, as the open said.
            p->drop = true;
        } else if (!unread.haveOpenText || p->write.contents != unread.openText) {
            asked.push_back({p, unread, inPlace});
            askedLines +=
                "\r\n   " + p->write.fileName + ": " + (unread.why.empty() ? Str(2475) : unread.why);
        } else if (inPlace) {
            p->drop = true;
            // With the reason the open gave for keeping it, as the question names it.
            keptLines += "\r\n   " + p->write.fileName + (unread.why.empty() ? "" : ": " + unread.why);
        } else if (!TakeFileAsRead(unread, p->write)) {
            return false;
        }
    }
    if (!asked.empty()) {
        Ui().SetMousePointer(vbDefault);
        const int32_t answer = MsgBox(Str(2473) + askedLines + "\r\n\r\n" + Str(2476) + "\r\n" + Str(2477),
                                      vbYesNo + vbQuestion, DisplayName());
        Ui().SetMousePointer(vbHourglass);
        if (answer != vbYes) {
            answers.unsaved = true;
            for (Asked& a : asked) {
                if (a.inPlace || a.unread.missing)
                    a.write->drop = true;
                else if (!TakeFileAsRead(a.unread, a.write->write))
                    return false;
            }
        }
    }
    if (!keptLines.empty() && !state.keptTold) {
        Ui().SetMousePointer(vbDefault);
        MsgBox(Str(2478) + keptLines, vbInformation, DisplayName());
        state.keptTold = true;
    }
    return true;
}

// What the files on disk are now, after the save wrote them.
void NoteSavedFiles(const UnreadAnswers& answers, const std::string& folder) {
    ProjectFileState& state = State();
    for (const Asked& a : answers.asked) {
        if (answers.unsaved) continue;
        // Replaced with the user's leave: the backups now hold the files as opened.
        if (!a.unread.why.empty()) {
            state.keepBackups = true;
            state.keepBackupsFolder = folder;
        }
        // The file holds the project's data now.
        Unread(a.write->kind) = UnreadFile{};
        if (a.write->kind == SectionKind::kPxy) PxyFileIncomplete = false;
    }
    for (const KindFiles& k : kKinds) {
        UnreadFile& unread = Unread(k.kind);
        const std::string name = KindFileName(k.kind);
        if (unread.failed && !name.empty()) unread.path = SectionFilePath(folder, name);
    }
    NoteFilesAsRead(false);
}

// The comment lines a save's message names one by one: more are counted, and listed in a file
// beside the project.
constexpr std::size_t kMovedCommentsShown = 10;

// The list of moved comments as the program writes it: it begins with one of its headings,
// in either language.
bool MovedCommentsForm(const std::string& bytes) {
    for (const int32_t id : {2653, 2698})
        for (const int32_t offset : {0, 3000})
            if (const std::string head = LoadResString(id + offset);
                !head.empty() && bytes.rfind(head, 0) == 0)
                return true;
    return false;
}

// The whole list written beside the project under its name for it (a file of the user's of
// that name is kept under a free one first): "" when it is written, else why not.
std::string WriteMovedCommentsList(const std::string& folder, const std::string& text, std::string& path) {
    path = SectionFilePath(folder, StripPath(AppObject().Files().PROfile, true) + " moved comments.txt");
    if (path.empty()) return Str(2659);
    errno = 0;
    if (!KeepUsersFileAt(path, MovedCommentsForm) || !ReplaceFileContents(path, text))
        return errno != 0 ? std::string(std::strerror(errno)) : Str(2659);
    NoteOwnFile(path);
    return {};
}

// The kept comments of each file the save wrote stand where it put them; those whose line it
// no longer writes are told with their new place, once: the first few by name, all of them
// in a file beside the project when there are more.
void NoteSavedComments(std::vector<PlannedWrite>& plan, const std::string& folder) {
    std::vector<std::string> moved, changed;
    for (PlannedWrite& p : plan) {
        if (p.project || p.drop || p.comments.kept.Empty()) continue;
        State().comments[std::size_t(WrittenKind(p.kind, p.write.fileName))] = std::move(p.comments.kept);
        for (const MovedComment& m : p.comments.moved)
            (m.changed ? changed : moved)
                .push_back(
                    StrFilled(m.changed ? 2699 : 2654, {p.write.fileName, m.head, TrimBlanks(m.comment),
                                                        m.gone, m.now.empty() ? Str(2655) : m.now}));
    }
    if (moved.empty() && changed.empty()) return;
    auto listed = [](int32_t head, const std::vector<std::string>& lines, std::size_t most) {
        std::string text;
        if (lines.empty()) return text;
        text = Str(head);
        for (std::size_t i = 0; i < lines.size() && i < most; ++i) text += "\r\n   " + lines[i];
        return text;
    };
    auto both = [&](std::size_t most) {
        const std::string a = listed(2653, moved, most), b = listed(2698, changed, most);
        return a + (a.empty() || b.empty() ? "" : "\r\n\r\n") + b;
    };
    std::string text = both(kMovedCommentsShown);
    const std::size_t total = moved.size() + changed.size();
    const std::size_t shown =
        std::min(moved.size(), kMovedCommentsShown) + std::min(changed.size(), kMovedCommentsShown);
    if (shown < total) {
        std::string path;
        const std::string why = WriteMovedCommentsList(folder, both(total) + "\r\n", path);
        text += "\r\n\r\n" +
                StrFilled(why.empty() ? 2657 : 2658,
                          {std::to_string(total - shown), std::to_string(total), BareFileName(path), why});
    }
    Ui().SetMousePointer(vbDefault);
    MsgBox(text, vbInformation, DisplayName());
    Ui().SetMousePointer(vbHourglass);
}

// Files whose links lead out of the project folder (the settings file too) are written there
// only when the user agrees; No leaves them as they are, their changes unsaved, and saves the
// others; Cancel saves nothing (false). `settingsThrough` tells whether the settings file may
// be written through its link.
bool DecideOutsideLinks(std::vector<PlannedWrite>& plan, const std::string& folder, UnreadAnswers& answers,
                        bool& settingsThrough) {
    settingsThrough = false;
    std::vector<PlannedWrite*> outside;
    std::string lines;
    for (PlannedWrite& p : plan) {
        if (p.drop) continue;
        const std::string line = OutsideLinkLine(TargetPath(folder, p));
        if (line.empty()) continue;
        outside.push_back(&p);
        lines += line;
    }
    const std::string settings = OutsideLinkLine(ProjectSettingsPath());
    lines += settings;
    if (lines.empty()) return true;
    Ui().SetMousePointer(vbDefault);
    const int32_t answer = MsgBox(Str(2797) + lines + "\r\n\r\n" + Str(2798),
                                  vbYesNoCancel + vbExclamation + vbDefaultButton2, DisplayName());
    Ui().SetMousePointer(vbHourglass);
    if (answer == vbCancel) return false;
    for (PlannedWrite* p : outside) {
        if (answer == vbYes)
            p->write.throughLink = true;
        else
            p->drop = true;
    }
    settingsThrough = answer == vbYes && !settings.empty();
    answers.unsaved = answers.unsaved || answer != vbYes;
    return true;
}

// Every file the writers made, as they made it, for the read-back.
std::vector<ReadBackFile> WrittenFiles(const std::vector<PlannedWrite>& plan) {
    std::vector<ReadBackFile> files;
    for (const PlannedWrite& p : plan) {
        SectionKind kind = p.kind;
        // The coordinates writer writes the PXY file beside its own.
        if (kind == SectionKind::kXy && EqualsNoCaseAscii(GetFileExtension(p.write.fileName), "PXY"))
            kind = SectionKind::kPxy;
        files.push_back({p.project, kind, p.write.fileName, p.write.contents, false});
    }
    return files;
}

// Judged are the files the save writes as the writers made them: not those it keeps, nor
// those it copies as they were read.
const std::vector<ReadBackFile>& JudgedFiles(std::vector<ReadBackFile>& files,
                                             const std::vector<PlannedWrite>& plan) {
    for (std::size_t i = 0; i < files.size() && i < plan.size(); ++i)
        files[i].judged = !plan[i].drop && plan[i].write.contents == files[i].contents;
    return files;
}

bool SaveProjectFiles() {
    const clsFiles& files = AppObject().Files();
    ProjectHooks& hooks = Hooks();
    const std::string& folder = files.Path();
    SetStatusText(Str(1537), 0);
    Ui().SetMousePointer(vbHourglass);
    Call(hooks.lockProjectFiles, false);
    struct Relock {
        ~Relock() {
            AtEnd([] {
                Call(Hooks().lockProjectFiles, true);
                Ui().SetMousePointer(vbDefault);
            });
        }
    } relock;

    // 1. Every file the save writes, made before any is written.
    SaveProgress progress;
    std::vector<PlannedWrite> plan;
    if (!PlanWrites(plan, folder, progress)) return false;
    std::vector<ReadBackFile> written = WrittenFiles(plan);

    // 2. Files not read whole.
    UnreadAnswers answers;
    if (!DecideUnreadFiles(plan, folder, answers)) return false;

    // 3. Backups.
    ChooseBackups(plan, folder);

    // 4. Files changed on disk since they were read or written here.
    if (!ReplaceChangedFiles(plan, folder)) return false;

    // 4b. Files whose links lead out of the project folder.
    bool settingsThrough = false;
    if (!DecideOutsideLinks(plan, folder, answers, settingsThrough)) return false;

    // What the writers made, read back by the program's own readers: a file they would not
    // read whole replaces nothing. (The model is not whole while it is read back: no window
    // repaints meanwhile.)
    progress.At(40, 2818);
    if (const std::string refusal = ReadBackRefusal(folder, JudgedFiles(written, plan)); !refusal.empty()) {
        Ui().SetMousePointer(vbDefault);
        SetStatusText(Str(1440), 0);
        MsgBox(refusal, vbExclamation, DisplayName());
        return false;
    }

    // 5. All at once.
    progress.At(80, 2819);
    std::vector<SectionFileWrite> writes;
    for (const PlannedWrite& p : plan)
        if (!p.drop) writes.push_back(p.write);
    if (!SaveSectionFiles(writes, SaveJournalPath(SectionFilePath(folder, files.PROfile)))) return false;

    // 6. What the files on disk are now.
    NoteSavedFiles(answers, folder);
    NoteSavedComments(plan, folder);
    {
        std::optional<WriteThroughLink> settingsLink;
        if (settingsThrough) settingsLink.emplace(ProjectSettingsPath());
        Call(hooks.saveProjectSettings);
    }
    Call(hooks.setMainCaption);
    Call(hooks.updateRecentProjects);
    SetStatusText(Str(1440), 0);
    // Changes the user chose not to write leave the input changed.
    if (answers.unsaved) return true;
    ProjectModified = false;
    Call(hooks.closeSaveAsDialog);
    return true;
}

}  // namespace

bool IsSaveTemporaryName(const std::string& name) {
    if (EqualsNoCaseAscii(name, kProjectTemporary)) return true;
    for (const KindFiles& k : kKinds)
        if (EqualsNoCaseAscii(name, k.temp)) return true;
    return false;
}

bool IsSaveBackupName(const std::string& name) {
    const std::string& pro = AppObject().Files().PROfile;
    if (!pro.empty() && EqualsNoCaseAscii(name, ProBackupName(BareFileName(pro)))) return true;
    for (const KindFiles& k : kKinds) {
        if (EqualsNoCaseAscii(name, k.backup)) return true;
        const std::string file = BareFileName(KindFileName(k.kind));
        if (!file.empty() && EqualsNoCaseAscii(name, file + ".BAK")) return true;
    }
    return false;
}

bool SectionFileNotRead(SectionKind kind) {
    return AppObject().Status == 1 && Unread(kind).failed && !KindFileName(kind).empty();
}

bool ReportSectionFileNotRead(SectionKind kind) {
    if (!SectionFileNotRead(kind)) return false;
    Ui().SetMousePointer(vbDefault);
    MsgBox(BareFileName(KindFileName(kind)) + " " + Str(2483), vbExclamation, DisplayName());
    return true;
}

void RenameInKeptComments(bool link, const std::string& oldName, const std::string& newName, RenamedIn in) {
    for (KeptComments& kept : State().comments) RenameInKeptComments(kept, link, oldName, newName, in);
}

void RemovedFromKeptComments(const std::vector<std::string>& nodes, const std::vector<std::string>& links) {
    // Water-quality records go with their element only while an analysis is on.
    const RenamedIn in{true, false, AppObject().Settings().Qualflag >= 1};
    for (KeptComments& kept : State().comments) {
        if (kept.Empty()) continue;
        for (const std::string& name : nodes) RemovedInKeptComments(kept, false, name, in);
        for (const std::string& name : links) RemovedInKeptComments(kept, true, name, in);
    }
}

void KindChangedInKeptComments(bool link, const std::string& name, int32_t kind) {
    // The sections of the basic data file that hold the nodes, and the links, by kind.
    static const std::vector<std::string_view> kNodeHeads{"[CONSUMPTION]", "[TANKS]"},
        kLinkHeads{"[PIPES]", "[PUMPS]", "[HYDRANTS]", "[VALVES]"};
    const std::string_view to = !link                  ? kNodeHeads[kind == kNodeJunction ? 0 : 1]
                                : IsPipeKind(kind)     ? kLinkHeads[0]
                                : kind == kLinkPump    ? kLinkHeads[1]
                                : kind == kLinkHydrant ? kLinkHeads[2]
                                                       : kLinkHeads[3];
    MovedInKeptComments(State().comments[std::size_t(SectionKind::kBas)], link, name,
                        link ? kLinkHeads : kNodeHeads, to);
}

void NumbersStoredInKeptComments(const std::string& head,
                                 const std::vector<std::pair<int32_t, int32_t>>& became) {
    for (KeptComments& kept : State().comments) RenumberedInKeptComments(kept, head, became);
}

void ControlRulesStoredInKeptComments(const std::vector<std::string>& before,
                                      const std::vector<StoredRule>& now) {
    for (KeptComments& kept : State().comments) RulesStoredInKeptComments(kept, "[CONTROLS]", before, now);
}

bool SaveProject() {
    try {
        return SaveProjectFiles();
    } catch (const std::exception& e) {
        // Nothing the save meets ends the program: the save fails with the reason.
        Ui().SetMousePointer(vbDefault);
        SetProgressVisible(false, "");
        ShowErrorMessage(ErrorNumberOf(e), vbExclamation, "", std::string(e.what()) + "\r\n" + Str(2481));
        return false;
    }
}

}  // namespace pelmo
