#include "shell/leftovers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "files/file_paths.h"
#include "files/project.h"
#include "files/project_settings.h"
#include "files/save_journal.h"
#include "files/xy_file.h"
#include "model/app_objects.h"
#include "model/run_errors.h"
#include "platform/fs.h"
#include "platform/partial_file.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/run_mark.h"
#include "shell/shell_state.h"

namespace pelmo {

namespace {

bool EndsWithNoCase(const std::string& name, const std::string& ending) {
    return name.size() > ending.size() && EqualsNoCaseAscii(name.substr(name.size() - ending.size()), ending);
}

// The form of a leftover of that name: the bytes only the program leaves under it (no bytes
// at all included: nothing is lost with an empty file); nullptr for no leftover's name.
// `legacyTemporaries` when the shared temporary names of earlier versions ("~TMP.BAS" ...) may
// go, the temporary files of `project`'s saves unless it is "", and `runFiles` when those may
// go.
ProgramsForm LeftoverForm(const std::string& name, bool legacyTemporaries, const std::string& project,
                          bool runFiles) {
    if (IsPartialFileName(name)) return PartialPrintForm;
    if ((legacyTemporaries && IsSaveTemporaryName(name)) ||
        (!project.empty() && IsSaveFileName(name, project, SaveFileTag::kTemp)))
        return SectionTemporaryForm;
    if (runFiles && (EndsWithNoCase(name, ".OUT.part") || EndsWithNoCase(name, ".HBI.part")))
        return RunPartForm;
    return nullptr;
}

// A temporary file a whole-file write leaves when it is cut short (platform/fs.h,
// ReplaceFileContents: ".~NAME.XXXXXX") of one of `own` (any case): the project file as the
// project dialog writes it, its section files, its settings, and the backups of those three.
bool OwnTemporaryName(const std::string& name, const std::vector<std::string>& own) {
    if (name.size() < 2 + 1 + 7 || name.compare(0, 2, ".~") != 0 || name[name.size() - 7] != '.')
        return false;
    for (std::size_t i = name.size() - 6; i < name.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
    const std::string of = name.substr(2, name.size() - 2 - 7);
    return std::any_of(own.begin(), own.end(),
                       [&](const std::string& o) { return EqualsNoCaseAscii(o, of); });
}

// The project's own files, by name.
std::vector<std::string> OwnFileNames() {
    const clsFiles& f = AppObject().Files();
    std::vector<std::string> own = {f.PROfile, "QORSIM.INI", NameOfPath(ProjectSettingsPath())};
    for (const std::string* name :
         {&f.BASfile, &f.XYfile, &f.PATfile, &f.STFfile, &f.WQIfile, &f.BRKfile, &f.PHFfile, &f.CONfile})
        if (!name->empty()) own.push_back(BareFileName(*name));
    if (!f.XYfile.empty()) own.push_back(PxyFileName(BareFileName(f.XYfile)));
    // The backups written whole beside the project file (the project dialog's), the
    // calculation's settings and the project's settings.
    for (std::size_t i = 0, n = std::min<std::size_t>(own.size(), 3); i < n; ++i)
        if (!own[i].empty()) own.push_back(BareFileName(BackupFilePath(own[i])));
    std::erase(own, std::string());
    return own;
}

// The tag of one of the project's save files ("~TOWN.PAT.TMP" ...), none for another name.
std::optional<SaveFileTag> SaveFileTagOf(const std::string& name, const std::string& project) {
    if (project.empty()) return std::nullopt;
    for (const SaveFileTag tag :
         {SaveFileTag::kTemp, SaveFileTag::kOld, SaveFileTag::kOldBackup, SaveFileTag::kCopy})
        if (IsSaveFileName(name, project, tag)) return tag;
    return std::nullopt;
}

// The project's file of a save file's kind ("TOWN.PAT" for "~TOWN.PAT.TMP"); "" when the
// project names none of the kind.
std::string OwnFileOfKind(const std::string& name, const std::string& project,
                          const std::vector<std::string>& own) {
    const std::string rest = name.substr(project.size() + 2);
    const std::string ext = rest.substr(0, rest.find('.'));
    for (const std::string& o : own)
        if (EqualsNoCaseAscii(GetFileExtension(o), ext)) return o;
    return "";
}

// The backups a save may have left of the file, as the folder spells them.
std::vector<std::string> BackupsOf(const std::string& folder, const std::string& file) {
    std::vector<std::string> found;
    for (const std::string& backup : {KindBackupName(GetFileExtension(file)), file + ".BAK"}) {
        if (backup.empty()) continue;
        if (const std::string path = FindFileNoCase(folder, backup); !path.empty())
            found.push_back(NameOfPath(path));
    }
    return found;
}

// True when the file's bytes are also the file's or one of its backups': nothing is lost
// when it goes.
bool HeldElsewhere(const std::string& folder, const std::string& path, const std::string& file) {
    std::string bytes, other;
    if (!ReadFileContents(path, bytes)) return false;
    std::vector<std::string> names = BackupsOf(folder, file);
    names.push_back(file);
    for (const std::string& name : names) {
        const std::string at = FindFileNoCase(folder, name);
        if (!at.empty() && IsRegularFile(at) && ReadFileContents(at, other) && other == bytes) return true;
    }
    return false;
}

// What a save cut short left that is kept: for each file of the project that is missing, its
// copies; each earlier contents of a file that nothing else holds.
struct KeptLeftovers {
    std::string project;
    std::vector<std::pair<std::string, std::vector<std::string>>> missing;
    std::vector<std::string> earlier;  // lines
    void Copy(const std::string& file, const std::string& copy) {
        for (auto& [name, copies] : missing)
            if (name == file) return copies.push_back(copy);
        missing.push_back({file, {copy}});
    }
    void Tell(const std::string& folder) const {
        std::string text;
        for (const auto& [file, copies] : missing) {
            std::string list;
            for (const std::string& copy : copies) {
                const std::optional<SaveFileTag> tag = SaveFileTagOf(copy, project);
                list +=
                    (list.empty() ? "" : ", ") + (tag == SaveFileTag::kTemp ? StrFilled(2800, {copy}) : copy);
            }
            for (const std::string& backup : BackupsOf(folder, file))
                list += ", " + StrFilled(2801, {backup});
            text += (text.empty() ? "" : "\r\n\r\n") + StrFilled(2534, {file, list});
        }
        for (const std::string& line : earlier) text += (text.empty() ? "" : "\r\n\r\n") + line;
        if (text.empty()) return;
        Ui().SetMousePointer(vbDefault);
        MsgBox(text, vbExclamation, DisplayName());
    }
};

}  // namespace

void RemoveLeftovers() {
    if (AppObject().Status != 1 || ProjectLockedByOther) return;
    const std::string folder = AppObject().Files().Path();
    const std::string& proFile = AppObject().Files().PROfile;
    // The temporary files of this project's saves, while no journal of it is there to need them;
    // another project's are that project's to judge at its open.
    const bool journalThere = !FindFileNoCase(folder, NameOfPath(SaveJournalPath(proFile))).empty();
    const std::string project = journalThere || proFile.empty() ? std::string() : ProjectOfJournal(proFile);
    // The shared names of earlier versions: a journal that cannot be read may name any of them.
    const std::optional<std::vector<std::string>> journals = FilesNamedBySaveJournals(folder);
    const bool legacyTemporaries = journals.has_value();
    const std::vector<std::string> named = journals.value_or(std::vector<std::string>());
    const bool runFiles = !LiveRunInFolder(folder).has_value();
    const std::vector<std::string> own = OwnFileNames();
    std::vector<std::string> removed, notOwn;
    KeptLeftovers kept{project, {}, {}};
    for (const std::string& name : FolderEntries(folder)) {
        // The mark of a calculation that ended without letting it go (killed).
        const bool runMark = runFiles && EqualsNoCaseAscii(name, kRunMarkFile);
        const std::optional<SaveFileTag> tag = SaveFileTagOf(name, project);
        ProgramsForm form = LeftoverForm(name, legacyTemporaries, project, runFiles);
        if (runMark) form = MarksForm;
        if (!form && OwnTemporaryName(name, own)) form = SectionTemporaryForm;
        if (!tag && !form) continue;
        const std::string path = JoinPath(folder, name);
        if (std::find(named.begin(), named.end(), path) != named.end()) continue;
        struct stat st;
        if (::lstat(OsPath(path).c_str(), &st) != 0) continue;
        // Another user's is that user's to judge; a folder, a link or a file with other names
        // of a leftover's name is no leftover.
        if (S_ISREG(st.st_mode) && !OtherUsersFile(path).empty()) continue;
        FileStamp held;
        if (tag && S_ISREG(st.st_mode) && st.st_nlink == 1) {
            // A save's file of a file the project names and lacks may be its only whole copy:
            // kept, and said where it is. One holding earlier contents goes only when the file
            // or its backup holds them too.
            const std::string file = OwnFileOfKind(name, project, own);
            if (!file.empty() && FindFileNoCase(folder, file).empty()) {
                kept.Copy(file, name);
                continue;
            }
            if (*tag != SaveFileTag::kTemp) {
                const FileStamp before = StampOf(path);
                if (!(!file.empty() && HeldElsewhere(folder, path, file))) {
                    kept.earlier.push_back(StrFilled(2535, {name, file.empty() ? name : file}));
                    continue;
                }
                held = before;
            }
        }
        switch (RemoveOwnFile(path, form, held.exists ? &held : nullptr)) {
            case Removal::kRemoved:
                removed.push_back(name);
                break;
            case Removal::kKept:
                notOwn.push_back(name);
                break;
            default:
                break;
        }
    }
    kept.Tell(folder);
    std::string text;
    for (const auto& [names, id] : {std::pair{&removed, 2813}, {&notOwn, 2429}}) {
        if (names->empty()) continue;
        std::sort(names->begin(), names->end());
        text += (text.empty() ? "" : "\r\n\r\n") + Str(id);
        for (const std::string& name : *names) text += "\r\n   " + name;
    }
    if (text.empty()) return;
    Ui().SetMousePointer(vbDefault);
    MsgBox(text, notOwn.empty() ? vbInformation : vbExclamation, DisplayName());
}

}  // namespace pelmo
