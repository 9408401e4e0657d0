// File > Open: the file asked for or given, the chosen project read as far as the user
// confirms it, and the open made once the model is cleared.
#include <filesystem>
#include <system_error>

#include "files/file_paths.h"
#include "files/model_text.h"
#include "files/pro_file.h"
#include "files/project.h"
#include "files/save_journal.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "model/run_errors.h"
#include "platform/app_info.h"
#include "platform/common_dialog.h"
#include "platform/end_guard.h"
#include "platform/fs.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/leftovers.h"
#include "shell/main_logic.h"
#include "shell/project_commands.h"
#include "shell/project_commands_parts.h"
#include "shell/shell_state.h"
#include "shell/unfinished_run.h"

namespace pelmo {

namespace fs = std::filesystem;
using namespace project_commands;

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

// What File > Open reads of the chosen project before the user has confirmed the open: the
// names of the section files, the title and the lock. Taken of the open project first and
// put back when the open is not made, so that the open project, its map, results, changed
// flag and lock stay as they were; taken of the chosen one to carry it over the clearing.
struct OpenedNames {
    clsFiles files;
    Fixed80 title;
    std::string iniFile, lockUser;
    bool otherWindow = false, leftBehind = false, lockedByOther = false, proLoaded = false;

    static OpenedNames Now() {
        OpenedNames n;
        n.files = AppObject().Files();
        n.title = ProjectTitle;
        n.iniFile = ProjectIniFile;
        n.lockUser = LockUserName;
        n.otherWindow = LockHeldInOtherWindow;
        n.leftBehind = LockLeftBehind;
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
        LockLeftBehind = leftBehind;
        ProjectLockedByOther = lockedByOther;
        ProFileLoaded = proLoaded;
    }
};

// The file to open: the one given (made absolute, its folder the current one) or the one
// chosen in the file dialog; "" when there is none (a given file that is gone is told and
// taken off the recent list).
std::string FileToOpen() {
    if (OpenFileGiven) {
        if (!FileExists(GivenFileName)) {
            ForgetGoneFile(GivenFileName);
            return "";
        }
        // Made absolute before the folder becomes the current one.
        std::error_code ec;
        fs::path absolute = fs::absolute(OsPath(GivenFileName), ec);
        const std::string name = ec ? GivenFileName : FromOsPath(absolute.lexically_normal().string());
        SetCurrentDirectory(GetFolder(name, true));
        return name;
    }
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
    const std::string name = dlg.FileName;
    SetStatusText(Str(1440), 0);
    return name;
}

// A project is read as far as the user confirms it (the lock's question, the project
// dialog) into the names of the application object, which the open project gets back
// when the open is not made (false). `opened` takes the chosen project's names, to carry
// them over the clearing; `chosen` says whether `entries` hold the project dialog's.
bool ConfirmProject(const std::string& name, bool given, ProjectDialogEntries& entries, bool& chosen,
                    OpenedNames& opened) {
    const OpenedNames before = OpenedNames::Now();
    AppObject().Files() = clsFiles();
    ProjectTitle = "";
    ProjectLockedByOther = false;
    OpenProFileNamed(name);
    try {
        if (ReadProjectLock()) {
            std::string question = HeldByOtherText(name) + "\r\nDo you want to open it READ-ONLY?";
            if (MsgBox(question, vbYesNo + vbExclamation, kProductName) != vbYes) {
                before.Restore();
                return false;
            }
        }
    } catch (const std::exception& e) {
        ShowErrorMessage(ErrorNumberOf(e), vbExclamation, "", e.what());
        before.Restore();
        return false;
    }
    // A save of this project cut short is completed or undone before its files are read; one
    // of a project another user holds is theirs.
    if (!ProjectLockedByOther) MendUnfinishedSave(name);
    ProFileLoaded = false;
    OpenProFile();
    if (!ProFileLoaded) {
        before.Restore();
        return false;
    }
    if (!given && ProjectDialogs().showProjectDialog) {
        entries = EntriesOfNamedProject();
        if (!ProjectDialogs().showProjectDialog(entries)) {
            before.Restore();
            return false;
        }
        chosen = true;
    }
    opened = OpenedNames::Now();
    // The open project is closed under its own names: its lock is released as it was taken.
    before.Restore();
    return true;
}

// The open once the model is cleared: the confirmed project under its names (as the project
// dialog left them when it was shown), or the results file.
void OpenConfirmed(const std::string& name, const std::string& ext, bool chosen,
                   const ProjectDialogEntries& entries, const OpenedNames& opened) {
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
        // A calculation the program ran when it ended left files set aside or half-written.
        if (now.Status == 1) MendUnfinishedRun();
        // Then what a save, a run or a print cut short left behind.
        RemoveLeftovers();
        if (now.Status == 1) ShowInputLog();
    } else {
        now.Files().SetPath(GetFolder(name, false));
        now.Files().OUTfile = StripPath(name, false);
        if (ProjectDialogs().openResults) ProjectDialogs().openResults(true);
    }
    // A refused open leaves nothing open: the status line shows no project's description (the
    // title the basic-data reader read before it stopped).
    if (AppObject().Status == 0) ClearProjectTitle();
    if (Hooks().setMainCaption) Hooks().setMainCaption();
    SetStatusText(Str(1440), 0);
    Ui().SetMousePointer(vbDefault);
    if (AppObject().Status != 0) {
        ProjectModified = false;
        UpdateRecentProjects();
    }
}

}  // namespace

void FileOpen() {
    // Whatever the menu or a key left: the project a calculation runs on stays open meanwhile.
    if (CalculationRunning) return;
    clsPelmo& app = AppObject();
    struct Ending {
        ~Ending() {
            OpenFileGiven = false;
            AtEnd([] {
                EnableMain(true);
                RenewMenus();
            });
        }
    } ending;
    EnableMain(false);
    // Changes the user chose not to save are still the open project's while the open may
    // yet not be made.
    const bool modifiedBefore = ProjectModified;
    int32_t saveAnswer = vbNo;
    if (app.Status == 1 && (saveAnswer = AskSaveChanges(true)) == vbCancel) return;
    // After the question: a declined save writes nothing. A project open read-only belongs to
    // another user: its settings file is not ours to write.
    if (app.Status != 0 && !ProjectLockedByOther && Shell().saveProjectSettings) {
        try {
            Shell().saveProjectSettings();
        } catch (const std::exception& e) {
            ShowErrorMessage(ErrorNumberOf(e), vbExclamation, "", e.what());
        }
    }
    struct KeptChanges {
        bool restore;
        bool modified;
        ~KeptChanges() {
            if (restore) ProjectModified = modified;
        }
    } kept{saveAnswer == vbNo, modifiedBefore};

    const std::string name = FileToOpen();
    if (name.empty()) return;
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

    ProjectDialogEntries entries;
    bool chosen = false;
    OpenedNames opened;
    if (ext == "PRO" && !ConfirmProject(name, given, entries, chosen, opened)) return;

    kept.restore = false;
    ClearModel();
    if (ProjectDialogs().showToolbars) ProjectDialogs().showToolbars();
    OpenConfirmed(name, ext, chosen, entries, opened);
}

void OpenGivenFile(const std::string& path) {
    // Told before the open project is asked about or closed.
    if (!FileExists(path)) return ForgetGoneFile(path);
    DialogCancelled = false;
    OpenFileGiven = true;
    GivenFileName = path;
    FileOpen();
}

}  // namespace pelmo
