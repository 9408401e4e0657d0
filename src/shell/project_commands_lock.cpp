// The project lock: who holds a project (another user, or this user in another running
// window), and the taking and giving back of the write permission of its files.
#include <cstdio>
#include <filesystem>
#include <map>
#include <system_error>

#include "files/file_paths.h"
#include "files/project_settings.h"
#include "files/section_io.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/run_errors.h"
#include "model/setting_values.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/project_commands.h"
#include "shell/project_commands_parts.h"
#include "shell/shell_state.h"

namespace pelmo {

namespace fs = std::filesystem;

namespace {

// "True"/"False" in any case, or a number (not 0 is true); anything else is a type mismatch.
bool LockTextToBool(const std::string& text) {
    const std::optional<bool> truth = ReadTruth(text);
    if (!truth) throw RunTimeError(13, ErrorDescription(13));
    return *truth;
}

bool IsReadOnly(const std::string& path) {
    std::error_code ec;
    fs::perms perms = fs::status(OsPath(path), ec).permissions();
    return !ec && (perms & fs::perms::owner_write) == fs::perms::none;
}

// The mode each locked file had before the lock took its write permission, by path: the
// release gives back exactly that.
std::map<std::string, fs::perms>& ModesBeforeLock() {
    static std::map<std::string, fs::perms> modes;
    return modes;
}

// What the save asks of (files/section_io.h): the lock's own marks are no user's.
const bool kModeBeforeLockGiven = [] {
    ModeBeforeOwnLock() = [](const std::string& path) {
        const auto it = ModesBeforeLock().find(path);
        return it == ModesBeforeLock().end() ? -1 : int(it->second);
    };
    return true;
}();

// The lock's record of a file's mode in the "LockFiles" section (key "Mode" + the kind's
// extension, value the octal mode and the file's name), so that a lock left behind by a
// program that ended without releasing it gives the modes back as exactly.
struct ModeRecord {
    bool found = false;
    fs::perms mode = fs::perms::none;
};
ModeRecord ReadModeRecord(const std::string& iniPath, const std::string& key, const std::string& name) {
    ModeRecord record;
    const std::string text = profile::GetString(iniPath, "LockFiles", key, "");
    const std::size_t blank = text.find(' ');
    if (blank == std::string::npos || !EqualsNoCase(text.substr(blank + 1), name)) return record;
    unsigned mode = 0;
    for (std::size_t i = 0; i < blank; ++i) {
        if (text[i] < '0' || text[i] > '7' || mode > 07777) return record;
        mode = mode * 8 + unsigned(text[i] - '0');
    }
    if (blank == 0 || mode > 07777) return record;
    record.found = true;
    record.mode = fs::perms(mode);
    return record;
}
std::string ModeRecordText(fs::perms mode, const std::string& name) {
    char octal[8];
    std::snprintf(octal, sizeof octal, "%04o", unsigned(mode));
    return std::string(octal) + " " + name;
}

}  // namespace

namespace project_commands {

ProjectLock LockOf(const std::string& iniPath) {
    ProjectLock lock;
    // Another user's settings file this user cannot read may hold that user's lock: the
    // project is theirs until it can be read (never written over meanwhile).
    if (CannotBeRead(iniPath)) {
        lock.user = UCase(OtherUsersFile(iniPath));
        lock.held = !lock.user.empty();
        return lock;
    }
    const std::string locked =
        CleanString(profile::GetString(iniPath, "LockFiles", "Locked", "False"), false);
    lock.user = UCase(CleanString(profile::GetString(iniPath, "LockFiles", "UserName", ""), false));
    if (!LockTextToBool(locked)) return lock;
    const std::string session = CleanString(profile::GetString(iniPath, "LockFiles", "Session", ""), false);
    if (!EqualsNoCase(lock.user, CurrentUserName)) {
        // Another user's lock holds, but is told for what it is when its program has ended.
        lock.held = true;
        lock.leftBehind = !session.empty() && !SessionRunning(session);
        return lock;
    }
    // This user's lock: another running window's keeps the project, one left behind does not.
    lock.otherWindow = !session.empty() && session != ThisProcessSession() && SessionRunning(session);
    lock.held = lock.otherWindow;
    return lock;
}

}  // namespace project_commands

using namespace project_commands;

namespace {

// The "LockFiles" section says this user holds the project (in any window, or left behind).
bool LockedByThisUser(const std::string& iniPath) {
    try {
        return LockTextToBool(
                   CleanString(profile::GetString(iniPath, "LockFiles", "Locked", "False"), false)) &&
               EqualsNoCase(CleanString(profile::GetString(iniPath, "LockFiles", "UserName", ""), false),
                            CurrentUserName);
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

std::string ProjectIniPath() {
    return ProjectSettingsPath();
}

bool SettingsFileHeldByOther() {
    return LockOf(ProjectIniPath()).held;
}

bool ReadProjectLock() {
    ProjectIniFile = ProjectIniPath();
    const ProjectLock lock = LockOf(ProjectIniFile);
    LockUserName = lock.user;
    LockHeldInOtherWindow = lock.otherWindow;
    LockLeftBehind = lock.leftBehind;
    ProjectLockedByOther = lock.held;
    return ProjectLockedByOther;
}

void LockProjectFiles(bool lock) {
    clsFiles& files = AppObject().Files();
    if (AppObject().Status != 1 || files.PROfile.empty()) return;
    const std::string proPath = SectionFilePath(files.Path(), files.PROfile);
    if (proPath.empty() || !FileExists(proPath)) return;
    if (ProjectLockedByOther) return;
    // The lock belongs to the project now named, which a dialog may have renamed.
    const std::string iniPath = ProjectIniPath();
    // The reliability selection, the polyline coordinates and the .ini file stay writable.
    const std::pair<const char*, const std::string*> kinds[] = {
        {"ModePRO", &files.PROfile}, {"ModeBAS", &files.BASfile}, {"ModeXY", &files.XYfile},
        {"ModeCON", &files.CONfile}, {"ModePAT", &files.PATfile}, {"ModePHF", &files.PHFfile},
        {"ModeSTF", &files.STFfile}, {"ModeWQI", &files.WQIfile}};
    if (!lock) {
        // Only a lock this program made, or one of this user's left behind, is released:
        // another file that happens to be read-only is the user's own.
        bool ours = false;
        for (const auto& [key, name] : kinds)
            ours = ours || ModesBeforeLock().count(SectionFilePath(files.Path(), *name)) != 0;
        if (!ours && !(IsReadOnly(proPath) && LockedByThisUser(iniPath))) return;
    }
    // This user's lock left behind by a program that ended without releasing it: its files
    // lack the write permission the lock took.
    bool leftBehind = lock && LockedByThisUser(iniPath);
    for (const auto& [key, name] : kinds)
        leftBehind = leftBehind && ModesBeforeLock().count(SectionFilePath(files.Path(), *name)) == 0;
    ProjectIniFile = iniPath;
    LockUserName = lock ? CurrentUserName : std::string();
    constexpr fs::perms kWrite = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    std::vector<std::pair<std::string, std::string>> records;
    bool failed = false;
    std::string failedName;
    for (const auto& [key, name] : kinds) {
        if (name->empty() || !SectionFileExists(files.Path(), *name)) continue;
        const std::string path = SectionFilePath(files.Path(), *name);
        const fs::path os = OsPath(path);
        std::error_code ec;
        const fs::perms now = fs::status(os, ec).permissions() & fs::perms::mask;
        if (ec) continue;
        // What the lock left of a mode: the same without its write permission.
        const ModeRecord record = ReadModeRecord(iniPath, key, BareFileName(*name));
        const bool recordHolds = record.found && (record.mode & ~kWrite) == now;
        if (lock) {
            // A file this program locked already keeps the mode it had; one a lock left behind
            // took the write permission of gets the mode its record holds (without a record,
            // as an older program left it, the owner's write permission).
            const fs::perms had = recordHolds ? record.mode
                                  : leftBehind && !record.found && (now & kWrite) == fs::perms::none
                                      ? now | fs::perms::owner_write
                                      : now;
            const fs::perms before = ModesBeforeLock().try_emplace(path, had).first->second;
            records.emplace_back(key, ModeRecordText(before, BareFileName(*name)));
            if ((now & kWrite) != fs::perms::none)
                fs::permissions(os, now & ~kWrite, fs::perm_options::replace, ec);
        } else {
            const auto held = ModesBeforeLock().find(path);
            if (held != ModesBeforeLock().end()) {
                fs::permissions(os, held->second, fs::perm_options::replace, ec);
                ModesBeforeLock().erase(held);
            } else if (recordHolds) {
                fs::permissions(os, record.mode, fs::perm_options::replace, ec);
            } else if (!record.found && (now & kWrite) == fs::perms::none) {
                // A lock left behind by a program that kept no record: the owner may write again.
                fs::permissions(os, fs::perms::owner_write, fs::perm_options::add, ec);
            }
            records.emplace_back(key, "");
        }
        if (ec && !failed) {
            failed = true;
            failedName = *name;
        }
    }
    profile::WriteString(ProjectIniFile, "LockFiles", "Locked", lock ? "True" : "False");
    profile::WriteString(ProjectIniFile, "LockFiles", "UserName", LockUserName);
    // Which running program holds it, so that another window of this user sees it; the two
    // keys above stay as other installations read them.
    profile::WriteString(ProjectIniFile, "LockFiles", "Session", lock ? ThisProcessSession() : std::string());
    for (const auto& [key, text] : records) {
        if (text.empty())
            profile::DeleteKey(ProjectIniFile, "LockFiles", key);
        else
            profile::WriteString(ProjectIniFile, "LockFiles", key, text);
    }
    if (failed)
        MsgBox(Str(410) + Str(411) + "\r\n\r\n" + Str(412), vbExclamation, Str(409) + " " + failedName);
}

}  // namespace pelmo
