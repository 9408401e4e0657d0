#include "model/local_cfg.h"

#include <cerrno>

#include "model/run_errors.h"
#include "model/fixed_string.h"
#include "platform/folders.h"
#include "platform/fs.h"
#include "platform/profile.h"
#include "platform/ui_port.h"

namespace pelmo {
namespace {
// The settings file's path; "" when there is no settings folder, so that nothing is ever
// read from or written to a file at the file-system root instead.
std::string CfgPath(const std::string& fileName) {
    std::string folder = GetLocalAppDir();
    std::string name = BareFileName(fileName);
    if (folder.empty() || name.empty()) return "";
    return JoinPath(folder, name);
}
}  // namespace

std::string TrimNullW(const std::string& text) {
    return text.substr(0, text.find('\0'));
}

std::string GetSpecialFolder(int32_t folderNumber) {
    // Only the application-data folder is asked for; on this platform it is the user's own
    // configuration folder.
    if (folderNumber != kFolderAppData) return "";
    return TrimNullW(UserConfigHome());
}

std::string GetLocalAppDir() {
    if (GetSpecialFolder(kFolderAppData).empty()) return "";
    // The application-data folder, then the company words, the product and "major.minor".
    std::string folder = UserSettingsDir();
    // Told once, not at every key: without the folder no setting is kept.
    static std::string reported;
    errno = 0;
    if (MakeDirectoryPath(folder)) {
        reported.clear();
    } else if (reported != folder) {
        reported = folder;
        const int err = errno == 0 || errno == EEXIST ? ENOTDIR : errno;  // a file in the way
        ShowErrorMessage(ErrorNumberFromErrno(err), vbExclamation, folder);
    }
    return folder;
}

std::string ReadLocalCfg(const std::string& section, const std::string& key, const std::string& def,
                         const std::string& fileName) {
    std::string path = CfgPath(fileName);
    std::string value = path.empty() ? def : profile::GetString(path, section, key, def);
    // The text before a NUL, without blanks at either end.
    return TrimBlanks(TrimNullW(value));
}

int32_t WriteLocalCfg(const std::string& section, const std::string& key, const std::string& value,
                      const std::string& fileName) {
    std::string path = CfgPath(fileName);
    if (path.empty()) return 0;
    // The user's own settings, in no project's folder: a link of theirs is theirs to follow.
    const WriteThroughLink own(path);
    return profile::WriteString(path, section, key, value) ? 1 : 0;
}

}  // namespace pelmo
