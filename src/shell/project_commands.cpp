// The project commands' settings and window hooks, the pieces their files share, the nine
// names of a project by kind, and the installation of the commands into the shell.
#include "shell/project_commands.h"

#include <filesystem>
#include <system_error>

#include "files/file_paths.h"
#include "files/project.h"
#include "files/project_settings.h"
#include "files/section_io.h"
#include "model/app_objects.h"
#include "model/local_cfg.h"
#include "model/setting_values.h"
#include "model/window_utils_logic.h"
#include "platform/fs.h"
#include "platform/shown_text.h"
#include "platform/text1252.h"
#include "resources/string_table.h"
#include "shell/main_logic.h"
#include "shell/own_files.h"
#include "shell/project_area.h"
#include "shell/project_commands_parts.h"
#include "shell/shell_state.h"

namespace pelmo {

namespace fs = std::filesystem;

int32_t LockFilesSetting = 0;
int32_t MaxRecentFiles = 6;
std::string LockUserName;
bool LockHeldInOtherWindow = false;
bool LockLeftBehind = false;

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

namespace project_commands {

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
    if (LockLeftBehind) return StrFilled(2281, {StripPath(proName, true), LockUserName});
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

}  // namespace project_commands

// ---------------------------------------------------------------------------------------
// Kinds

namespace {
constexpr const char* kExtensions[kKindCount] = {".BAS", ".PAT", ".STF", ".WQI", ".BRK",
                                                 ".PHF", ".XY",  ".CON", ".PRO"};
constexpr int32_t kCaptions[kKindCount] = {481, 490, 495, 496, 489, 491, 486, 485, 493};
}  // namespace

const char* KindExtension(int32_t kind) {
    return kind >= 0 && kind < kKindCount ? kExtensions[kind] : "";
}

int32_t KindCaptionId(int32_t kind) {
    return kind >= 0 && kind < kKindCount ? kCaptions[kind] : 0;
}

std::string KindCaption(int32_t kind) {
    std::string caption = Str(KindCaptionId(kind));
    std::erase(caption, '&');
    return caption;
}

std::string NameBoxRefusal(int32_t kind, const std::string& text) {
    if (!IsBaseName(text)) return KindCaption(kind) + ": " + Str(1530);
    if (EqualsNoCase(text, BoxName(KindFileName(kind)))) return {};
    const std::string chars = FileNameForbiddenChars(text);
    return chars.empty() ? std::string() : StrFilled(2183, {KindCaption(kind), ShownText(text), chars});
}

std::string NewFileNameRefusal(int32_t kind, const std::string& folder, const std::string& name) {
    const std::string file = name + KindExtension(kind);
    if (SectionFileExists(folder, file)) return {};
    int err = NewFileError(JoinPath(folder, file));
    // A save of the project names its own files after it, the longest with a tag and a number.
    if (err == 0 && kind == kKindPro) err = NewFileError(JoinPath(folder, "~" + file + ".BAKOLD99"));
    if (err == 0) return {};
    return KindCaption(kind) + ": " + QuotedText(file) + " " + Str(2484) + " " + WriteFailureReason(err) +
           ".";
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
// Installation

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
    project_commands::ForgetDeclinedSave();
    LoadProjectFileSettings(view);
}

// The open project's display settings, never those of a project open read-only: written
// whenever the project closes or a window changes them, but not after the user declined to
// save the project: No keeps every file of it as it was saved, and the view of the declined
// session is not taken up again either, should the project be read again.
void WriteProjectDisplaySettings() {
    if (!ProjectWritable()) return;
    if (project_commands::SaveDeclined()) {
        ProjectView().settingsPath.clear();
        return;
    }
    SaveProjectSettings(ProjectView(), false);
}
// With a save of the project, its periodic switches too.
void WriteSavedProjectSettings() {
    project_commands::ForgetDeclinedSave();
    if (ProjectWritable()) SaveProjectSettings(ProjectView(), true);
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
    keep(project.saveProjectSettings, &WriteSavedProjectSettings);
    keep(project.ownFileRefusal, [](const std::string& path, int32_t refusalId) {
        const OwnFile own = OwnFileAt(path);
        return own.name.empty() ? std::string() : StrFilled(refusalId, {own.name, own.what});
    });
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
