#include "shell/leftovers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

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

// The names of leftovers: `legacyTemporaries` when the shared temporary names of earlier
// versions ("~TMP.BAS" ...) may go, the temporary files of `project`'s saves unless it is "",
// and `runFiles` when those may go.
bool LeftoverName(const std::string& name, bool legacyTemporaries, const std::string& project,
                  bool runFiles) {
    if (IsPartialFileName(name)) return true;
    if (legacyTemporaries && IsSaveTemporaryName(name)) return true;
    if (!project.empty() && IsSaveFileName(name, project, SaveFileTag::kTemp)) return true;
    return runFiles && (EndsWithNoCase(name, ".OUT.part") || EndsWithNoCase(name, ".HBI.part"));
}

// A temporary file a whole-file write leaves when it is cut short (platform/fs.h,
// ReplaceFileContents: ".~NAME.XXXXXX") of one of `own` (any case): the project file as the
// project dialog writes it, its section files, its settings.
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
    std::erase(own, std::string());
    return own;
}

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
    std::vector<std::string> removed;
    for (const std::string& name : FolderEntries(folder)) {
        // The mark of a calculation that ended without letting it go (killed) holds nothing.
        const bool runMark = runFiles && EqualsNoCaseAscii(name, kRunMarkFile);
        if (!runMark && !OwnTemporaryName(name, own) &&
            !LeftoverName(name, legacyTemporaries, project, runFiles))
            continue;
        const std::string path = JoinPath(folder, name);
        if (std::find(named.begin(), named.end(), path) != named.end()) continue;
        struct stat st;
        if (::lstat(OsPath(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !OtherUsersFile(path).empty())
            continue;
        if (::unlink(OsPath(path).c_str()) == 0) removed.push_back(name);
    }
    if (removed.empty()) return;
    std::sort(removed.begin(), removed.end());
    std::string lines;
    for (const std::string& name : removed) lines += "\r\n   " + name;
    Ui().SetMousePointer(vbDefault);
    MsgBox(Str(2813) + lines, vbInformation, DisplayName());
}

}  // namespace pelmo
