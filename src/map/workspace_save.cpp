/*
 * Saves workspace files by turning each path and its bytes into a section file entry, with folder,
 * final, temporary and backup names, and handing the whole list over in one call; it also words
 * the refusal for a path that belongs to the open project.
 */
#include "map/workspace_save.h"

#include <utility>

#include "files/file_paths.h"
#include "files/section_io.h"
#include "platform/fs.h"
#include "platform/partial_file.h"
#include "resources/string_table.h"
#include "shell/own_files.h"

namespace pelmo {

std::string WorkspaceTargetRefusal(const std::string& path) {
    const OwnFile own = OwnFileAt(path);
    return own.name.empty() ? std::string() : StrFilled(2270, {own.name, own.what});
}

std::string WorkspaceBackupName(const std::string& path) {
    return BareFileName(path) + ".BAK";
}

bool SaveWorkspaceFiles(const std::vector<WorkspaceWrite>& writes) {
    std::vector<SectionFileWrite> files;
    for (const WorkspaceWrite& w : writes) {
        SectionFileWrite f;
        f.folder = GetFolder(w.path, true);
        // An empty folder still needs a directory: "/net.wci" gives "/", a bare "net.wci" gives
        // ".".
        if (f.folder.empty()) f.folder = w.path.rfind('/', 0) == 0 ? "/" : ".";
        f.fileName = BareFileName(w.path);
        f.tempName = BareFileName(PartialFilePath(w.path));
        f.backupName = WorkspaceBackupName(w.path);
        f.contents = w.bytes;
        files.push_back(std::move(f));
    }
    return SaveSectionFiles(files);
}

}  // namespace pelmo
