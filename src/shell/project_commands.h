#pragma once
// The project commands of the workbench: opening a project or results file (file dialog,
// command line, dropped file, recent list), the project lock and the question to save,
// the recent-projects list, saving under the project's own or new names, closing, and the
// text-editor command. Window-free; the dialogs (project dialog, save-as dialog, project
// summary) are reached through ProjectWindows(), which the window layer fills.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmo {

// ---------------------------------------------------------------------------------------
// Settings and shared state

extern int32_t LockFilesSetting;  // 1: a project is locked while it is open
extern int32_t MaxRecentFiles;    // length of the recent-projects list
extern std::string LockUserName;  // the user found in, or last written to, the lock
// The lock read last is this user's, held by another running window of the program.
extern bool LockHeldInOtherWindow;
// The lock read last is another user's, left behind on this machine by a program that has
// ended without giving it back (its "Session" names no running program).
extern bool LockLeftBehind;
// Reads "MaxMenu" (0 or less gives 6) and "LockProjectFiles" of "General Settings".
void LoadProjectCommandSettings();

// ---------------------------------------------------------------------------------------
// The windows of the project commands, filled by the window layer. Unset: the command that
// needs the window does without it (see each).
struct ProjectDialogEntries;
struct ProjectWindows {
    // Fills and shows the project dialog modally for the project file named in clsFiles
    // (`entries` comes holding the names as its project file gives them); true after its
    // Open, with `entries` as the user left them, which File > Open then reads
    // (OpenChosenFiles) once it has closed what was open. False when the user cancelled:
    // nothing was read or written. Unset: the project is read as its project file names it.
    std::function<bool(ProjectDialogEntries& entries)> showProjectDialog;
    // Shows the save-as dialog modally; true when it saved. Unset: AskSaveChanges saves
    // under the current names.
    std::function<bool()> showSaveAsDialog;
    // Disables (false) or enables the main window and its controls around a long command.
    std::function<void(bool enabled)> enableMainWindow;
    // Shows or hides the toolbars for the new state after the model was cleared.
    std::function<void()> showToolbars;
    // Shows the recent-projects list in the File menu (after every change of the list).
    std::function<void()> showRecentFiles;
    // Renews the state of the menus and toolbar buttons after a project was opened, closed or
    // saved under new names, so that no shortcut keeps the state of the previous project.
    std::function<void()> renewMenuState;
    // Opens a results file (clsFiles.OUTfile in clsFiles.Path) as the current results, and
    // puts it on the recent list when asked (File > Open does, a calculation's own results
    // do not). Unset: a results file is not opened.
    std::function<void(bool addToRecent)> openResults;
    // Looks at a results file before File > Open closes what is open: false (after telling
    // why) for a file that would not open, which leaves the open project or results as they
    // are. Unset: the file is opened without a look first.
    std::function<bool(const std::string& path)> checkResults;
    // The calculation settings dialog (modal; Cancel sets DialogCancelled) and the run of
    // the engine with the loading of its results. Calculate > Start is offered once both
    // are set (InstallCalculationCommand).
    std::function<void()> showCalculationSettings;
    std::function<void()> runCalculation;
    // Asks the running engine to end (StopCalculation). Unset: a run cannot be stopped.
    std::function<void()> stopCalculation;
};
ProjectWindows& ProjectDialogs();

// ---------------------------------------------------------------------------------------
// Project lock and the question to save

// clsFiles.Path + the project file's name without extension + ".ini".
std::string ProjectIniPath();
// True when the project named in clsFiles is locked by another user (compared without
// regard to case), or by this user in another running window of the program (the lock's
// "Session": host, process and its start); a lock this user left behind does not count.
// Sets ProjectIniFile, LockUserName, LockHeldInOtherWindow, LockLeftBehind and
// ProjectLockedByOther. A
// "Locked" value that is neither True/False nor a number throws the type-mismatch error (13).
bool ReadProjectLock();
// Whether the lock in the loaded project's .ini is held by another user or window (read
// afresh; nothing is set). The results of a project open another's settings file read-only.
bool SettingsFileHeldByOther();
// Locks (true) or releases (false) the loaded project: the "LockFiles" section of its .ini
// file (with the session of this program) and the write permission of the project file and
// of its basic-data, coordinates, polylines, pattern, library, control and water-quality
// files; the release gives each file back the write permission it had. A project open
// read-only for another user, or one not locked, is left alone.
void LockProjectFiles(bool lock);
// Asks whether to save changed input (with Cancel when withCancel). Gives 2 (Cancel), 6
// (saved) or 7 (go on: nothing to save, or No). Yes goes through the save-as dialog and asks
// again when that was cancelled. `answers`, when given, follows the question: what the
// answers mean for the command that asks.
int32_t AskSaveChanges(bool withCancel, const std::string& answers = "");

// ---------------------------------------------------------------------------------------
// Recent projects

// The paths of the list, newest first (item k of the menu is entry k - 1).
const std::vector<std::string>& RecentFiles();
int32_t RecentFileCount();
// The menu caption of item k (1-based): "&k path".
std::string RecentFileCaption(int32_t k);
void LoadRecentFiles();
void SaveRecentFiles();
// Puts the open project (Status 1) or results file at the top of the list.
void UpdateRecentProjects();
// A file given to open (an item of the list, a dropped file, the command line) that is not
// there: told, and its entry alone taken off the list.
void ForgetGoneFile(std::string path);
// Empties the list in memory (tests, start-up).
void ClearRecentFiles();

// ---------------------------------------------------------------------------------------
// Opening

// The Open command: with OpenFileGiven it opens GivenFileName at once, else it asks for a
// file and shows a project in the project dialog first. Clears OpenFileGiven at its end.
void FileOpen();
// Opens a file named from outside (command line, dropped file, recent list).
void OpenGivenFile(const std::string& path);
// Opens item k (1-based) of the recent list.
void OpenRecentFile(int32_t k);

// The nine names of the project dialog and the save-as dialog, in the order of the
// project dialog's initial names.
enum ProjectKind : int32_t {
    kKindBas = 0,
    kKindPat,
    kKindStf,
    kKindWqi,
    kKindBrk,
    kKindPhf,
    kKindXy,
    kKindCon,
    kKindPro,
    kKindCount
};
// ".BAS" .. ".PRO".
const char* KindExtension(int32_t kind);
// The clsFiles name of the kind.
std::string& KindFileName(int32_t kind);
// The string id of the caption of the kind's name box in the project dialogs, and that
// caption without its access-key mark, as a message names the box.
int32_t KindCaptionId(int32_t kind);
std::string KindCaption(int32_t kind);
// The name of a box as a base name: text without folder and extension.
std::string BoxName(const std::string& storedName);
// A box text that may name a file in the project folder: no separator, drive, NUL, and
// not "." or "..".
bool IsBaseName(const std::string& boxText);
// Why the text of the kind's name box cannot name the kind's file, the box named; "" when it
// can. Refused: a text that could leave the project folder (IsBaseName), and one holding a
// character the box's key filter refuses, unless it is the name the project already gives
// the kind (as its project file wrote it).
std::string NameBoxRefusal(int32_t kind, const std::string& text);
// Why a file of the kind named `name` (the box's text) cannot be made in the folder, said as
// the write would fail ("the name is too long or not allowed"); "" when it can or is there.
// For the project file, also the longest name a save makes of it ("~NAME.PRO.BAKOLD").
std::string NewFileNameRefusal(int32_t kind, const std::string& folder, const std::string& name);

struct ProjectDialogEntries {
    int32_t openMode = 0;                     // 0 original project, 1 modified project
    std::array<std::string, kKindCount> box;  // box texts; "" for an empty or prompt box
    std::string comment;
};
// The project named in clsFiles as the project dialog first shows it (original mode).
ProjectDialogEntries EntriesOfNamedProject();
// The name check before Open: the first box (in kind order) whose text differs, ignoring
// case, from its initial name, or -1. In modified mode every name is accepted.
int32_t FirstChangedName(const ProjectDialogEntries& entries,
                         const std::array<std::string, kKindCount>& initialNames);
// The check of the project dialog's names before its Open: the first box (in kind order) whose
// name NameBoxRefusal refuses, then in modified mode the first of the basic-data,
// coordinates and project boxes left empty; its kind with the message, or -1.
int32_t ChosenNamesRefusal(const ProjectDialogEntries& entries, std::string& message);
// The project dialog's Open: in modified mode writes the new project file (refused when a
// project of that name exists and another user holds it); then takes the names, creates
// named section files that are missing and reads the project. Status is 1 afterwards when
// the project is open.
void OpenChosenFiles(const ProjectDialogEntries& entries);

// ---------------------------------------------------------------------------------------
// Saving and closing

// True when the open project is this user's to write: a project, not open read-only.
bool ProjectWritable();
// The Save command; does nothing unless the project is writable.
void FileSave();
// The Save As command: the save-as dialog, unless the project is not writable.
void FileSaveAs();
// The Close command: asks to save, writes the display settings and clears the model.
void FileClose();

struct SaveAsEntries {
    std::string folder;                       // target folder
    std::array<std::string, kKindCount> box;  // base names by kind
    std::string comment;
};
// What the save-as dialog shows for the loaded project.
SaveAsEntries CurrentSaveAsEntries();
// Whether the kind's box is shown (basic data, coordinates and project always).
bool SaveAsBoxVisible(int32_t kind);
// The first refused box (in the dialog's check order) with its message, or -1.
int32_t SaveAsRefusal(const SaveAsEntries& entries, std::string& message);
// After the project name changed: asks whether the boxes that still hold the old project
// name follow it (nothing is asked when none does), and on Yes gives them the new name.
void RenameWithProject(SaveAsEntries& entries);
enum class SaveAsResult { kSaved, kRefused, kDeclined, kFailed };
// The save-as dialog's OK: checks, asks before overwriting, saves under the new names and
// locks them. Refused (with a message) for a project open read-only and for the name of an
// existing project that another user holds. Every path that does not save leaves the names, title, folder and
// lock as they were.
SaveAsResult SaveProjectAs(const SaveAsEntries& entries, int32_t* refusedKind = nullptr);

// ---------------------------------------------------------------------------------------
// Other commands

// Calculate > Start: asks to save changed input (Yes/No: the engine reads the saved files;
// Cancel, Escape or the close box end the command with the edits kept, unsaved), shows the calculation
// settings and, unless cancelled, runs the calculation with the main window disabled. The project and
// control file names are the project's own again afterwards (periodic rules make the run name their
// expanded files), whether the calculation ran or not.
// Refused, saying why, for a project another user or window holds (as its save is) and while
// a calculation runs in the project's folder (LiveRunInFolder, naming that run).
void StartCalculation();
void RunSimulation();
// True while RunSimulation runs: from the engine's start until its results are shown or the
// run has ended without them.
extern bool CalculationRunning;
// The user chose to stop the running calculation and exit: the main window closes once the
// run has ended.
extern bool ExitAfterCalculation;
// The close of the program while a calculation runs: asks "A calculation is running: stop it
// and exit?"; Yes stops the engine and sets ExitAfterCalculation (true), No lets both go on.
bool AskStopCalculationAndExit();
// Registers Calculate > Start ("mnuCalcStandard") when the calculation's hooks are set.
void InstallCalculationCommand();

// Edit > Editor: asks for a file and starts the editor of the settings with the file's
// path as its one argument (no shell). The project folder is left alone.
void EditSectionFile();
// The file-type list of the editor's dialog.
std::string EditorFilter();

// The project summary: the title lines as the description text, and the description stored
// back. Every line is checked first: 0 when stored, else the number of the line refused (a
// ninth line, a line the basic-data file would not give back), told in a message, and nothing
// is stored.
std::string TitleDescriptionText();
int32_t StoreTitleDescription(const std::string& text);
// Why the description box cannot hold its text as a paste would leave it (lines ending in
// LF): more than 8 lines, or a line longer than 80 characters; "" when it can. Checked
// before the paste goes in, so that no paste loads the box with a line of a million.
std::string DescriptionPasteRefusal(std::string_view text);
// The five counts of the summary: nodes, reservoirs, pipes (with hydrants), pumps, valves.
std::array<int32_t, 5> SummaryElementCounts();

// Connects the commands to the shell (ShellHooks) and to the project operations
// (ProjectHooks). Hooks set by others before are kept and chained where both must run.
void InstallProjectCommands();

}  // namespace pelmo
