#include "shell/project_commands.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <system_error>

#include "files/file_paths.h"
#include "files/model_text.h"
#include "files/pro_file.h"
#include "files/project.h"
#include "files/project_settings.h"
#include "files/section_io.h"
#include "files/xy_file.h"
#include "model/app_objects.h"
#include "model/control_rules.h"
#include "model/conversions.h"
#include "model/local_cfg.h"
#include "model/model_state.h"
#include "model/reg_settings.h"
#include "model/setting_values.h"
#include "platform/app_info.h"
#include "platform/common_dialog.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/main_logic.h"
#include "shell/project_area.h"
#include "shell/shell_state.h"

namespace pelmo {

namespace fs = std::filesystem;

int32_t LockFilesSetting = 0;
int32_t MaxRecentFiles = 6;
std::string LockUserName;
bool LockHeldInOtherWindow = false;

ProjectWindows& ProjectDialogs() {
    static ProjectWindows windows;
    return windows;
}

void LoadProjectCommandSettings() {
    auto read = [](const char* key, int32_t def, int32_t low, int32_t high) {
        return SettingWhole({kConfigFileName, "General Settings", key},
                            ReadLocalCfg("General Settings", key, "", kConfigFileName), def, low, high);
    };
    // Whole numbers of a Long: 0 or less recent projects gives 6, more than the Options
    // dialog's 20 is told; locking is on at 1.
    const int32_t maxMenu = read("MaxMenu", 6, INT32_MIN, 20);
    MaxRecentFiles = maxMenu <= 0 ? 6 : maxMenu;
    LockFilesSetting = read("LockProjectFiles", 0, INT32_MIN, INT32_MAX);
}

namespace {

void EnableMain(bool enabled) {
    if (ProjectDialogs().enableMainWindow) ProjectDialogs().enableMainWindow(enabled);
}

void RenewMenus() {
    if (ProjectDialogs().renewMenuState) ProjectDialogs().renewMenuState();
}

// The message when another user, or another window of this user, holds a project.
std::string HeldByOtherText(const std::string& proName) {
    if (LockHeldInOtherWindow)
        return "Project " + StripPath(proName, true) + " " + Str(2482) + " " + LockUserName + ".";
    return "Project " + StripPath(proName, true) + " is already opened exclusively by " + LockUserName + ".";
}

std::string CurrentDirectory() {
    std::error_code ec;
    std::string dir = fs::current_path(ec).string();
    return ec ? std::string() : FromOsPath(dir);
}

void SetCurrentDirectory(const std::string& dir) {
    std::error_code ec;
    if (!dir.empty()) fs::current_path(OsPath(dir), ec);
}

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

struct ProjectLock {
    bool held = false;         // by another user, or by another running window of this user
    bool otherWindow = false;  // this user's other window
    std::string user;
};
// The lock of the project whose settings file is iniPath, as the "LockFiles" section holds
// it. A "Locked" value that is neither True/False nor a number throws the type mismatch.
ProjectLock LockOf(const std::string& iniPath) {
    ProjectLock lock;
    const std::string locked =
        CleanString(profile::GetString(iniPath, "LockFiles", "Locked", "False"), false);
    lock.user = UCase(CleanString(profile::GetString(iniPath, "LockFiles", "UserName", ""), false));
    if (!LockTextToBool(locked)) return lock;
    if (!EqualsNoCase(lock.user, CurrentUserName)) {
        lock.held = true;
        return lock;
    }
    // This user's lock: another running window's keeps the project, one left behind does not.
    const std::string session = CleanString(profile::GetString(iniPath, "LockFiles", "Session", ""), false);
    lock.otherWindow = !session.empty() && session != ThisProcessSession() && SessionRunning(session);
    lock.held = lock.otherWindow;
    return lock;
}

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

// ---------------------------------------------------------------------------------------
// Lock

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

int32_t AskSaveChanges(bool withCancel) {
    if (Shell().keepWindowEdits && Shell().keepWindowEdits(withCancel) == vbCancel) return vbCancel;
    while (true) {
        if (!ProjectModified || ProjectLockedByOther) return vbNo;
        int32_t answer = MsgBox(Str(1406) + " " + AppObject().Files().PROfile,
                                (withCancel ? vbYesNoCancel : vbYesNo) + vbQuestion, AppObject().Name);
        if (answer == vbCancel) return vbCancel;
        if (answer == vbYes) {
            bool saved =
                ProjectDialogs().showSaveAsDialog ? ProjectDialogs().showSaveAsDialog() : SaveProject();
            if (!saved) continue;
        }
        ProjectModified = false;
        return answer == vbYes ? vbYes : vbNo;
    }
}

// ---------------------------------------------------------------------------------------
// Recent projects

namespace {

constexpr const char* kRecentSection = "Recent File List";

std::vector<std::string>& Recent() {
    static std::vector<std::string> list;
    return list;
}

void ShowRecent() {
    if (ProjectDialogs().showRecentFiles) ProjectDialogs().showRecentFiles();
}

}  // namespace

// KEEP-UNUSED: tests read the recent-file list through it.
const std::vector<std::string>& RecentFiles() {
    return Recent();
}

int32_t RecentFileCount() {
    return int32_t(Recent().size());
}

std::string RecentFileCaption(int32_t k) {
    if (k < 1 || k > RecentFileCount()) return "";
    return "&" + std::to_string(k) + " " + Recent()[size_t(k - 1)];
}

// KEEP-UNUSED: test fixtures empty the recent-file list with it.
void ClearRecentFiles() {
    Recent().clear();
    ShowRecent();
}

void LoadRecentFiles() {
    try {
        Recent().clear();
        VArray2<std::string> rows = RegSettings().GetAllSettings(kHiveCurrentUser, kRecentSection);
        bool missing = false;
        if (!rows.Empty()) {
            const int32_t count = rows.UBound(1) - rows.LBound(1) + 1;
            const int32_t m = std::min(count, MaxRecentFiles);
            for (int32_t i = 0; i < m; ++i) {
                const std::string& path = rows(rows.LBound(1) + i, rows.LBound(2) + 1);
                if (FileExists(path))
                    Recent().push_back(path);
                else
                    missing = true;
            }
        }
        ShowRecent();
        if (missing) SaveRecentFiles();
    } catch (const std::exception& e) {
        ShowErrorMessage(ErrorNumberOf(e), vbExclamation, "", e.what());
        ShowRecent();
    }
}

void SaveRecentFiles() {
    try {
        RegSettings().DeleteSetting(kRecentSection, "");
        for (size_t k = 0; k < Recent().size(); ++k)
            RegSettings().SaveSetting(kRecentSection, "File" + std::to_string(k + 1), Recent()[k]);
    } catch (const std::exception& e) {
        ShowErrorMessage(ErrorNumberOf(e), vbExclamation, "", e.what());
    }
}

void UpdateRecentProjects() {
    const clsFiles& files = AppObject().Files();
    // The name keeps its case: on this file system another case names another file.
    const std::string entry = files.Path() + (AppObject().Status == 1 ? files.PROfile : files.OUTfile);
    std::vector<std::string>& list = Recent();
    auto found =
        std::find_if(list.begin(), list.end(), [&](const std::string& p) { return EqualsNoCase(p, entry); });
    if (found == list.begin() && found != list.end()) return;
    if (found != list.end()) {
        list.erase(found);
    } else if (int32_t(list.size()) + 1 > MaxRecentFiles && !list.empty()) {
        list.pop_back();
    }
    list.insert(list.begin(), entry);
    ShowRecent();
}

void ReloadRecentFiles() {
    LoadRecentFiles();
}

// ---------------------------------------------------------------------------------------
// Kinds

namespace {
constexpr const char* kExtensions[kKindCount] = {".BAS", ".PAT", ".STF", ".WQI", ".BRK",
                                                 ".PHF", ".XY",  ".CON", ".PRO"};
}

const char* KindExtension(int32_t kind) {
    return kind >= 0 && kind < kKindCount ? kExtensions[kind] : "";
}

std::string& KindFileName(int32_t kind) {
    clsFiles& f = AppObject().Files();
    switch (kind) {
        case kKindBas:
            return f.BASfile;
        case kKindPat:
            return f.PATfile;
        case kKindStf:
            return f.STFfile;
        case kKindWqi:
            return f.WQIfile;
        case kKindBrk:
            return f.BRKfile;
        case kKindPhf:
            return f.PHFfile;
        case kKindXy:
            return f.XYfile;
        case kKindCon:
            return f.CONfile;
        default:
            return f.PROfile;
    }
}

std::string BoxName(const std::string& storedName) {
    return storedName.empty() ? std::string() : StripPath(storedName, true);
}

bool IsBaseName(const std::string& boxText) {
    if (boxText.empty() || boxText == "." || boxText == "..") return false;
    return boxText.find_first_of(std::string("/\\:\0", 4)) == std::string::npos;
}

// ---------------------------------------------------------------------------------------
// Opening

namespace {

void ShowInputLog() {
    if (!InputErrorsLogged || LogFileName.empty()) return;
    if (NewReportWindowHook) NewReportWindowHook(LogFileName, "Logbook errors");
}

void OpenProFileNamed(const std::string& path) {
    clsFiles& files = AppObject().Files();
    files.SetPath(GetFolder(path, false));
    files.PROfile = StripPath(path, false);
}

}  // namespace

namespace {

// What File > Open reads of the chosen project before the user has confirmed the open: the
// names of the section files, the title and the lock. Taken of the open project first and
// put back when the open is not made, so that the open project, its map, results, changed
// flag and lock stay as they were; taken of the chosen one to carry it over the clearing.
struct OpenedNames {
    clsFiles files;
    Fixed80 title;
    std::string iniFile, lockUser;
    bool otherWindow = false, lockedByOther = false, proLoaded = false;

    static OpenedNames Now() {
        OpenedNames n;
        n.files = AppObject().Files();
        n.title = ProjectTitle;
        n.iniFile = ProjectIniFile;
        n.lockUser = LockUserName;
        n.otherWindow = LockHeldInOtherWindow;
        n.lockedByOther = ProjectLockedByOther;
        n.proLoaded = ProFileLoaded;
        return n;
    }
    void Restore() const {
        AppObject().Files() = files;
        ProjectTitle = title;
        ProjectIniFile = iniFile;
        LockUserName = lockUser;
        LockHeldInOtherWindow = otherWindow;
        ProjectLockedByOther = lockedByOther;
        ProFileLoaded = proLoaded;
    }
};

}  // namespace

ProjectDialogEntries EntriesOfNamedProject() {
    ProjectDialogEntries entries;
    for (int32_t k = 0; k < kKindCount; ++k) entries.box[size_t(k)] = BoxName(KindFileName(k));
    entries.comment = CleanString(ProjectTitle.str(), false);
    return entries;
}

void FileOpen() {
    clsPelmo& app = AppObject();
    struct Ending {
        ~Ending() {
            OpenFileGiven = false;
            EnableMain(true);
            RenewMenus();
        }
    } ending;
    // A project open read-only belongs to another user: its settings file is not ours to write.
    if (app.Status != 0 && !ProjectLockedByOther && Shell().saveProjectSettings) {
        try {
            Shell().saveProjectSettings();
        } catch (const std::exception& e) {
            ShowErrorMessage(ErrorNumberOf(e), vbExclamation, "", e.what());
        }
    }
    EnableMain(false);
    // Changes the user chose not to save are still the open project's while the open may
    // yet not be made.
    const bool modifiedBefore = ProjectModified;
    int32_t saveAnswer = vbNo;
    if (app.Status == 1 && (saveAnswer = AskSaveChanges(true)) == vbCancel) return;
    struct KeptChanges {
        bool restore;
        bool modified;
        ~KeptChanges() {
            if (restore) ProjectModified = modified;
        }
    } kept{saveAnswer == vbNo, modifiedBefore};

    std::string name;
    if (OpenFileGiven) {
        if (!FileExists(GivenFileName)) {
            ReloadRecentFiles();
            return;
        }
        // Made absolute before the folder becomes the current one.
        std::error_code ec;
        fs::path absolute = fs::absolute(OsPath(GivenFileName), ec);
        name = ec ? GivenFileName : FromOsPath(absolute.lexically_normal().string());
        SetCurrentDirectory(GetFolder(name, true));
    } else {
        SetStatusText(Str(1436), 1);
        CommonDialog& dlg = ComDlg();
        dlg.DialogTitle = Str(1547);
        dlg.InitDir = CurrentDirectory();
        dlg.FileName.clear();
        dlg.Filter = Str(1452) + Str(1546) + Str(1446);
        dlg.FilterIndex = 0;
        dlg.Flags = cdlOFNFileMustExist | cdlOFNHideReadOnly;
        dlg.CancelError = false;
        dlg.ShowOpen();
        name = dlg.FileName;
        SetStatusText(Str(1440), 0);
        if (name.empty()) return;
    }

    const bool given = OpenFileGiven;
    const std::string ext = UCase(GetFileExtension(name));
    // A file of another kind (dropped on the window) closes what is open and opens nothing.
    if (ext != "PRO" && ext != "OUT") {
        kept.restore = false;
        ClearModel();
        if (ProjectDialogs().showToolbars) ProjectDialogs().showToolbars();
        return;
    }
    // A results file that would not open leaves what is open as it is.
    if (ext == "OUT" && ProjectDialogs().checkResults && !ProjectDialogs().checkResults(name)) return;

    // A project is read as far as the user confirms it (the lock's question, the project
    // dialog) into the names of the application object, which the open project gets back
    // when the open is not made.
    ProjectDialogEntries entries;
    bool chosen = false;
    OpenedNames opened;
    if (ext == "PRO") {
        const OpenedNames before = OpenedNames::Now();
        AppObject().Files() = clsFiles();
        ProjectTitle = "";
        ProjectLockedByOther = false;
        OpenProFileNamed(name);
        try {
            if (ReadProjectLock()) {
                std::string question = HeldByOtherText(name) + "\r\nDo you want to open it READ-ONLY?";
                if (MsgBox(question, vbYesNo + vbExclamation, kProductName) != vbYes) return before.Restore();
            }
        } catch (const std::exception& e) {
            ShowErrorMessage(ErrorNumberOf(e), vbExclamation, "", e.what());
            return before.Restore();
        }
        ProFileLoaded = false;
        OpenProFile();
        if (!ProFileLoaded) return before.Restore();
        if (!given && ProjectDialogs().showProjectDialog) {
            entries = EntriesOfNamedProject();
            if (!ProjectDialogs().showProjectDialog(entries)) return before.Restore();
            chosen = true;
        }
        opened = OpenedNames::Now();
        // The open project is closed under its own names: its lock is released as it was taken.
        before.Restore();
    }

    kept.restore = false;
    ClearModel();
    if (ProjectDialogs().showToolbars) ProjectDialogs().showToolbars();
    ProjectLockedByOther = false;
    ProFileLoaded = true;
    clsPelmo& now = AppObject();  // ClearModel made a new application object
    if (ext == "PRO") {
        opened.Restore();
        if (chosen)
            OpenChosenFiles(entries);
        else
            OpenProject();
        if (LockFilesSetting == 1) LockProjectFiles(true);
        if (now.Status == 1) ShowInputLog();
    } else {
        now.Files().SetPath(GetFolder(name, false));
        now.Files().OUTfile = StripPath(name, false);
        if (ProjectDialogs().openResults) ProjectDialogs().openResults(true);
    }
    if (Hooks().setMainCaption) Hooks().setMainCaption();
    SetStatusText(Str(1440), 0);
    Ui().SetMousePointer(vbDefault);
    if (AppObject().Status != 0) {
        ProjectModified = false;
        UpdateRecentProjects();
    }
}

void OpenGivenFile(const std::string& path) {
    DialogCancelled = false;
    OpenFileGiven = true;
    GivenFileName = path;
    FileOpen();
}

void OpenRecentFile(int32_t k) {
    if (k < 1 || k > RecentFileCount()) return;
    OpenGivenFile(Recent()[size_t(k - 1)]);
}

int32_t FirstChangedName(const ProjectDialogEntries& entries,
                         const std::array<std::string, kKindCount>& initialNames) {
    if (entries.openMode > 0) return -1;
    for (int32_t k = 0; k < kKindCount; ++k)
        if (!EqualsNoCase(entries.box[size_t(k)], BoxName(initialNames[size_t(k)]))) return k;
    return -1;
}

namespace {

void StopChosenOpen(const std::string& message) {
    Ui().SetMousePointer(vbDefault);
    MsgBox(message, vbExclamation, AppObject().Name);
    AppObject().Status = 0;
}

bool CreateEmptyFile(const std::string& name) {
    const clsFiles& files = AppObject().Files();
    if (SectionFileExists(files.Path(), name)) return false;
    const std::string path = SectionFilePath(files.Path(), name);
    if (path.empty()) return false;
    return ReplaceFileContents(path, "");
}

}  // namespace

void OpenChosenFiles(const ProjectDialogEntries& entries) {
    clsPelmo& app = AppObject();
    clsFiles& files = app.Files();
    auto box = [&](int32_t kind) { return TrimBlanks(entries.box[size_t(kind)]); };
    // Names come from the boxes; one that could leave the project folder is refused.
    for (int32_t k = 0; k < kKindCount; ++k) {
        if (!box(k).empty() && !IsBaseName(box(k))) {
            StopChosenOpen(Str(1530));
            return;
        }
    }
    if (entries.openMode > 0) {
        PhfFileLoaded = false;
        if (box(kKindBas).empty()) return StopChosenOpen(Str(1535));
        if (box(kKindXy).empty()) return StopChosenOpen(Str(1536));
        if (box(kKindPro).empty()) return StopChosenOpen(Str(1538));
        const std::string newPro = box(kKindPro) + ".PRO";
        if (!EqualsNoCase(newPro, files.PROfile) && SectionFileExists(files.Path(), newPro)) {
            // An existing project of that name may be another user's: it is not replaced then.
            const std::string before = files.PROfile;
            const bool readOnlyBefore = ProjectLockedByOther;
            files.PROfile = newPro;
            bool held = false, unreadable = false;
            try {
                held = ReadProjectLock();
            } catch (const std::exception& e) {
                ShowErrorMessage(ErrorNumberOf(e), vbExclamation, "", e.what());
                unreadable = true;
            }
            ProjectLockedByOther = readOnlyBefore;
            if (held || unreadable) {
                if (held) MsgBox(HeldByOtherText(newPro), vbExclamation, kProductName);
                files.PROfile = before;
                ProjectIniFile = ProjectIniPath();
                app.Status = 0;
                return;
            }
        }
        SetStatusText(Str(1537), 0);
        files.PROfile = newPro;
        std::string text = "; " + entries.comment + "\r\n";
        for (int32_t k : {kKindBas, kKindPat, kKindStf, kKindWqi, kKindBrk, kKindXy, kKindPhf, kKindCon})
            text += (box(k).empty() ? std::string() : box(k) + KindExtension(k)) + "\r\n";
        const std::string proPath = SectionFilePath(files.Path(), files.PROfile);
        if (!ReplaceFileContents(proPath, text)) {
            ShowErrorMessage(75, vbExclamation, proPath);
            app.Status = 0;
            return;
        }
        SetStatusText(Str(1440), 0);
    }
    auto nameOf = [&](int32_t kind) {
        return box(kind).empty() ? std::string() : box(kind) + KindExtension(kind);
    };
    for (int32_t k = 0; k < kKindPro; ++k) KindFileName(k) = nameOf(k);
    // A section file the dialog names but the folder lacks is created empty and read.
    bool libraryCreated = false;
    for (int32_t k : {kKindCon, kKindPat, kKindStf, kKindWqi, kKindBrk, kKindPhf}) {
        if (KindFileName(k).empty()) continue;
        bool created = CreateEmptyFile(KindFileName(k));
        if (k == kKindPhf) libraryCreated = created;
    }
    OpenProject();
    if (app.Status == 1 && libraryCreated) PhfFileLoaded = true;
}

// ---------------------------------------------------------------------------------------
// Saving and closing

bool ProjectWritable() {
    return AppObject().Status == 1 && !ProjectLockedByOther;
}

void FileSave() {
    // Whatever the menu shows: another user's project is never written.
    if (!ProjectWritable()) return;
    EnableMain(false);
    SaveProject();
    EnableMain(true);
}

void FileSaveAs() {
    if (!ProjectWritable()) return;
    if (ProjectDialogs().showSaveAsDialog) ProjectDialogs().showSaveAsDialog();
    RenewMenus();
}

void FileClose() {
    if (AppObject().Status == 0) return;
    if (AskSaveChanges(true) == vbCancel) return;
    if (AppObject().Status == 1 && !ProjectLockedByOther && Shell().saveProjectSettings) {
        try {
            Shell().saveProjectSettings();
        } catch (const std::exception& e) {
            ShowErrorMessage(ErrorNumberOf(e), vbExclamation, "", e.what());
        }
    }
    ClearModel();
    ProjectLockedByOther = false;
    if (ProjectDialogs().showToolbars) ProjectDialogs().showToolbars();
    RenewMenus();
    SetStatusText(Str(1420), 1);
}

namespace {

struct SaveAsKind {
    int32_t kind;
    int32_t message;  // first line of the refusal (0: none for the kind)
    bool second;      // the message has the second line
};
// The check order of the dialog.
constexpr SaveAsKind kSaveAsChecks[] = {
    {kKindPro, 1560, false}, {kKindBas, 1535, false}, {kKindPat, 1562, true},
    {kKindStf, 1564, true},  {kKindWqi, 1565, true},  {kKindBrk, 1566, true},
    {kKindXy, 1536, false},  {kKindPhf, 1568, true},  {kKindCon, 1569, true}};

bool EmptyRefused(int32_t kind) {
    switch (kind) {
        case kKindPro:
        case kKindBas:
        case kKindXy:
            return true;
        case kKindCon:
            return ConFileLoaded;
        default:
            return !KindFileName(kind).empty();
    }
}

}  // namespace

SaveAsEntries CurrentSaveAsEntries() {
    SaveAsEntries e;
    e.folder = GetFolder(AppObject().Files().Path(), false);
    for (int32_t k = 0; k < kKindCount; ++k) e.box[size_t(k)] = BoxName(KindFileName(k));
    e.comment = CleanString(ProjectTitle.str(), false);
    return e;
}

bool SaveAsBoxVisible(int32_t kind) {
    switch (kind) {
        case kKindPat:
            return PatFileLoaded;
        case kKindStf:
            return ControlsLoaded;
        case kKindWqi:
            return WqiFileLoaded;
        case kKindBrk:
            return BrkFileLoaded;
        case kKindPhf:
            return PhfFileLoaded;
        case kKindCon:
            return ConFileLoaded;
        default:
            return true;
    }
}

int32_t SaveAsRefusal(const SaveAsEntries& entries, std::string& message) {
    for (const SaveAsKind& c : kSaveAsChecks) {
        const std::string& text = entries.box[size_t(c.kind)];
        if (text.empty()) {
            if (!EmptyRefused(c.kind)) continue;
            message = Str(c.message) + (c.second ? "\r\n" + Str(1563) : std::string());
            return c.kind;
        }
        // A pasted name could leave the target folder.
        if (!IsBaseName(TrimBlanks(text))) {
            message = Str(1530);
            return c.kind;
        }
    }
    return -1;
}

void RenameWithProject(SaveAsEntries& entries) {
    const std::string old = StripPath(AppObject().Files().PROfile, true);
    const std::string& now = entries.box[kKindPro];
    if (now.empty() || now == old) return;
    // The names as the boxes show them: a name the user typed over is not the old one, and
    // with no box left holding the old name there is nothing to ask.
    constexpr int32_t kinds[] = {kKindBas, kKindPat, kKindStf, kKindWqi,
                                 kKindBrk, kKindXy,  kKindPhf, kKindCon};
    auto holdsOld = [&](int32_t k) {
        return !KindFileName(k).empty() && EqualsNoCase(TrimBlanks(entries.box[size_t(k)]), old);
    };
    if (std::none_of(std::begin(kinds), std::end(kinds), holdsOld)) return;
    if (MsgBox(Str(1980), vbYesNo + vbQuestion, Str(1981)) != vbYes) return;
    for (int32_t k : kinds)
        if (holdsOld(k)) entries.box[size_t(k)] = now;
}

SaveAsResult SaveProjectAs(const SaveAsEntries& entries, int32_t* refusedKind) {
    clsPelmo& app = AppObject();
    clsFiles& files = app.Files();
    const clsFiles before = files;
    const Fixed80 titleBefore = ProjectTitle;
    const std::string iniBefore = ProjectIniFile;
    const std::string lockUserBefore = LockUserName;
    auto restore = [&] {
        files = before;
        ProjectTitle = titleBefore;
        ProjectIniFile = iniBefore;
        LockUserName = lockUserBefore;
        ProjectLockedByOther = false;
        // The lock of the project the user kept.
        if (LockFilesSetting == 1) LockProjectFiles(true);
    };
    // Another user's project is not this user's to write, under any name: its section files
    // would be written too.
    if (!ProjectWritable()) {
        if (ProjectLockedByOther) MsgBox(HeldByOtherText(files.PROfile), vbExclamation, kProductName);
        return SaveAsResult::kRefused;
    }
    LockProjectFiles(false);
    std::string message;
    const int32_t refused = SaveAsRefusal(entries, message);
    if (refused >= 0) {
        MsgBox(message, vbExclamation, app.Name);
        if (refusedKind) *refusedKind = refused;
        restore();
        return SaveAsResult::kRefused;
    }
    files.SetPath(entries.folder);
    files.PROfile = TrimBlanks(entries.box[kKindPro]) + ".PRO";
    ProjectTitle = CleanString(entries.comment, false);
    for (int32_t k = 0; k < kKindPro; ++k) {
        const std::string text = TrimBlanks(entries.box[size_t(k)]);
        if (!text.empty()) KindFileName(k) = text + KindExtension(k);
    }
    // The files this save would replace, and every project of the folder that has one of
    // them: none may be held by another user or another window.
    std::vector<std::string> replaced;
    auto note = [&](const std::string& name) {
        if (!name.empty() && SectionFileExists(files.Path(), name))
            replaced.push_back(StripPath(SectionFilePath(files.Path(), name), false));
    };
    if (ProFileLoaded) note(files.PROfile);
    for (int32_t k : {kKindBas, kKindPat, kKindStf, kKindWqi, kKindBrk, kKindCon, kKindPhf, kKindXy})
        note(KindFileName(k));
    if (!files.XYfile.empty()) note(PxyFileName(files.XYfile));
    auto replaces = [&](const std::string& name) {
        return std::any_of(replaced.begin(), replaced.end(),
                           [&](const std::string& r) { return EqualsNoCase(r, name); });
    };
    const std::string ownPro = SectionFilePath(before.Path(), before.PROfile);
    for (const FolderProject& project : ProjectsInFolder(files.Path())) {
        const std::string proPath = JoinPath(files.Path(), project.proName);
        if (EqualsNoCase(proPath, ownPro)) continue;
        bool uses = replaces(project.proName) || EqualsNoCase(project.proName, files.PROfile);
        for (const std::string& name : project.names) {
            uses = uses || replaces(name);
            if (EqualsNoCase(GetFileExtension(name), "XY")) uses = uses || replaces(PxyFileName(name));
        }
        if (!uses) continue;
        ProjectLock lock;
        try {
            lock = LockOf(JoinPath(files.Path(), StripPath(project.proName, true) + ".ini"));
            if (!lock.held) continue;
            LockUserName = lock.user;
            LockHeldInOtherWindow = lock.otherWindow;
            MsgBox(HeldByOtherText(project.proName), vbExclamation, kProductName);
            LockHeldInOtherWindow = false;
        } catch (const std::exception& e) {
            // A lock that cannot be read may be held.
            ShowErrorMessage(ErrorNumberOf(e), vbExclamation, "", e.what());
        }
        restore();
        return SaveAsResult::kRefused;
    }
    if (!replaced.empty()) {
        std::string existing;
        for (const std::string& name : replaced)
            existing += Str(1573) + " " + name + " " + Str(1574) + " \r\n";
        Ui().SetMousePointer(vbDefault);
        if (MsgBox(existing + "\r\n" + Str(1676), vbYesNo + vbExclamation, app.Name) != vbYes) {
            restore();
            return SaveAsResult::kDeclined;
        }
    }
    ProjectIniFile = ProjectIniPath();
    if (!SaveProject()) {
        // Nothing was written under the new names.
        restore();
        return SaveAsResult::kFailed;
    }
    if (LockFilesSetting == 1) LockProjectFiles(true);
    return SaveAsResult::kSaved;
}

// ---------------------------------------------------------------------------------------
// Calculation

void RunSimulation() {
    SetStatusText(Str(1449), 0);
    EnableMain(false);
    if (ProjectDialogs().runCalculation) ProjectDialogs().runCalculation();
    EnableMain(true);
    SetStatusText(Str(1440), 0);
}

void StartCalculation() {
    const bool modified = ProjectModified;
    const int32_t saved = AskSaveChanges(false);
    // The engine stops on a rule that names an element the network does not hold. What it
    // reads is what the model holds, unless changes were left unsaved.
    if (!modified || saved == vbYes) {
        const std::vector<std::string> dangling = RulesNamingMissingElements();
        if (!dangling.empty()) {
            MsgBox(MissingElementRulesText(2828, dangling), vbExclamation, AppObject().Name);
            SetStatusText(Str(1440), 0);
            return;
        }
    }
    SetStatusText(Str(1418), 1);
    clsFiles& files = AppObject().Files();
    const bool remember = PeriodControl == 1 && !files.STFfile.empty();
    const std::string proBefore = files.PROfile, stfBefore = files.STFfile;
    DialogCancelled = false;
    if (ProjectDialogs().showCalculationSettings) ProjectDialogs().showCalculationSettings();
    if (!DialogCancelled) RunSimulation();
    // A No leaves the edits in memory: while no results replaced them (the settings were
    // cancelled, or the run failed) they are still unsaved, and a later close must ask.
    if (modified && saved != vbYes && AppObject().Status == 1) ProjectModified = true;
    if (remember) {
        // The run loaded a new application object; the names go to the one now current.
        AppObject().Files().PROfile = proBefore;
        AppObject().Files().STFfile = stfBefore;
    }
    SetStatusText(Str(1440), 0);
}

void InstallCalculationCommand() {
    if (ProjectDialogs().showCalculationSettings && ProjectDialogs().runCalculation)
        Shell().commands["mnuCalcStandard"] = [] { StartCalculation(); };
}

// ---------------------------------------------------------------------------------------
// Editor

std::string EditorFilter() {
    return Str(798) + " (*.*)|*.*|" + Str(790) + "|*.bas;*.con;*.pat;*.phf;*.pro;*.stf;*.xy;*.wqi|" +
           Str(791) + " (*.pro)|*.pro|" + Str(792) + " (*.bas)|*.bas|" + Str(793) + " (*.stf)|*.stf|" +
           Str(794) + " (*.pat)|*.pat|" + Str(795) + " (*.phf)|*.phf|" + Str(796) + " (*.xy)|*.xy|" +
           Str(797) + " (*.con)|*.con|" + Str(799) + " (*.wqi)|*.wqi";
}

void EditSectionFile() {
    clsPelmo& app = AppObject();
    if (app.Status != 0 && Shell().endMapAction) Shell().endMapAction();
    SetStatusText(Str(1430), 1);
    // Kept apart from the project folder, which stays where the project is.
    const std::string remembered = CurrentDirectory();
    CommonDialog& dlg = ComDlg();
    dlg.DialogTitle = Str(1431);
    dlg.FileName.clear();
    dlg.InitDir = remembered;
    dlg.Flags = cdlOFNFileMustExist | cdlOFNHideReadOnly;
    dlg.Filter = EditorFilter();
    dlg.FilterIndex = 2;
    dlg.CancelError = true;
    if (dlg.ShowOpen() != 0 || dlg.FileName.empty()) {
        SetStatusText(Str(1440), 0);
        return;
    }
    SetStatusText(Str(1433), 0);
    const std::string path = dlg.FileName;
    const std::string editor = app.Settings().Editor;
    // The file is one argument of the editor; no shell reads it.
    const int32_t pid = editor.empty() ? 0 : StartProcess(editor, {path}, false);
    SetCurrentDirectory(remembered);
    if (pid == 0) {
        MsgBox(Str(1412) + " " + editor + ".", vbExclamation, app.Name);
        return;
    }
    SetStatusText(app.Status != 0 ? Str(1440) : Str(1420), 0);
}

// ---------------------------------------------------------------------------------------
// Project summary

std::string TitleDescriptionText() {
    std::string text;
    bool started = false;
    for (int32_t k = 8; k >= 1; --k) {
        const std::string line = CleanString(TitleLines(k).str(), false);
        TitleLines(k) = line;
        if (!started && line.empty()) continue;
        started = true;
        text = line + "\r\n" + text;
    }
    return text;
}

bool StoreTitleDescription(const std::string& text) {
    const std::string before = TitleDescriptionText();
    for (int32_t k = 1; k <= 8; ++k) TitleLines(k) = Fixed80();
    std::string rest = text;
    int32_t k = 0;
    while (!rest.empty()) {
        size_t end = rest.find("\r\n");
        std::string line = rest.substr(0, end);
        rest = end == std::string::npos ? std::string() : rest.substr(end + 2);
        if (++k > 8) {
            MsgBox(Str(26), vbOKOnly, AppObject().Name);
            return false;
        }
        TitleLines(k) = line;
    }
    // Only a project's input can change; a results file has nothing to save.
    if (AppObject().Status == 1 && TitleDescriptionText() != before) ProjectModified = true;
    SetStatusText(Str(1440), 0);
    DialogCancelled = false;
    return true;
}

std::array<int32_t, 5> SummaryElementCounts() {
    return {JunctionCount, TankCount, LinkCount - PumpCount - ValveCount, PumpCount, ValveCount};
}

// ---------------------------------------------------------------------------------------

namespace {

// What was installed before the project commands chained themselves in; kept so that a
// second installation does not chain twice.
std::function<void()>& EarlierShellDefaults() {
    static std::function<void()> hook;
    return hook;
}
std::function<void(bool)>& EarlierProjectSettings() {
    static std::function<void(bool)> hook;
    return hook;
}
void ShellDefaults() {
    if (EarlierShellDefaults()) EarlierShellDefaults()();
    LoadProjectCommandSettings();
}
void ProjectSettings(bool recentList) {
    if (EarlierProjectSettings()) EarlierProjectSettings()(recentList);
    if (recentList) LoadRecentFiles();
    ProjectViewSettings& view = ProjectView();
    for (int32_t i = 0; i <= 9; ++i)
        view.defaultColors[std::size_t(i)] = DefaultLegendColors.InRange(i) ? DefaultLegendColors(i) : 0;
    LoadProjectFileSettings(view);
}

// The open project's display settings, never those of a project open read-only.
void WriteProjectDisplaySettings() {
    if (ProjectWritable()) SaveProjectSettings(ProjectView());
}

}  // namespace

void InstallProjectCommands() {
    // Hooks that are already set (a test's, or a later part's own) are kept.
    auto keep = [](auto& hook, auto value) {
        if (!hook) hook = value;
    };
    ProjectHooks& project = Hooks();
    keep(project.lockProjectFiles, [](bool lock) {
        if (LockFilesSetting == 1) LockProjectFiles(lock);
    });
    keep(project.updateRecentProjects, [] { UpdateRecentProjects(); });
    keep(project.saveProjectSettings, &WriteProjectDisplaySettings);
    keep(project.loadProjectSettings, [](bool recentList) {
        if (Shell().loadProjectSettings) Shell().loadProjectSettings(recentList);
    });
    using DefaultsFn = void (*)();
    const DefaultsFn* defaults = project.loadShellDefaults.target<DefaultsFn>();
    if (!defaults || *defaults != &ShellDefaults) {
        EarlierShellDefaults() = project.loadShellDefaults;
        project.loadShellDefaults = &ShellDefaults;
    }
    ShellHooks& shell = Shell();
    keep(shell.fileOpen, [] { FileOpen(); });
    keep(shell.fileSave, [] { FileSave(); });
    keep(shell.fileClose, [] { FileClose(); });
    keep(shell.askSaveChanges, [](bool withCancel) { return AskSaveChanges(withCancel); });
    keep(shell.saveRecentFiles, [] { SaveRecentFiles(); });
    keep(shell.saveProjectSettings, &WriteProjectDisplaySettings);
    using SettingsFn = void (*)(bool);
    const SettingsFn* settings = shell.loadProjectSettings.target<SettingsFn>();
    if (!settings || *settings != &ProjectSettings) {
        EarlierProjectSettings() = shell.loadProjectSettings;
        shell.loadProjectSettings = &ProjectSettings;
    }
    keep(shell.commands["mnuEditEditor"], [] { EditSectionFile(); });
    keep(shell.commands["mnuEditRemoveAreaIn"], [] { RemoveAreaCommand(true); });
    keep(shell.commands["mnuEditRemoveAreaOut"], [] { RemoveAreaCommand(false); });
    LoadProjectCommandSettings();
}

}  // namespace pelmo
