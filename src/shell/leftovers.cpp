#include "shell/leftovers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "files/project.h"
#include "files/save_journal.h"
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
    std::vector<std::string> removed;
    for (const std::string& name : FolderEntries(folder)) {
        if (!LeftoverName(name, legacyTemporaries, project, runFiles)) continue;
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
