#pragma once
// The project as a whole: clearing the model, opening the optional section files, opening a
// project's files in their fixed order, and saving every section file the project names.
// Services of windows and of later parts of the program (closing windows, the map, the
// project lock, the recent list, the display settings, the reliability selection file) are
// reached through ProjectHooks; a hook that is not set is skipped.
#include <cstdint>
#include <functional>
#include <string>

#include "files/kept_comments.h"

namespace pelmo {

struct ProjectHooks {
    // Project lock: release (false) or take (true); the owner checks the locking setting.
    std::function<void(bool lock)> lockProjectFiles;
    std::function<void()> closeResultsFile;
    // Closes every window that shows project data (data, map, rule, selection, project and
    // save-as dialogs, curve editor, report, table and graph windows) and resets the map's
    // mode flags.
    std::function<void()> closeProjectWindows;
    // The defaults of pelmo.cfg kept outside clsSettings (page size, recent-list length,
    // locking, map font, value precision, new-element defaults), the statistic names and the
    // main window's caption.
    std::function<void()> loadShellDefaults;
    std::function<void()> setUnitLabels;
    // Display settings of the project's .ini file.
    std::function<void(bool reloadRecentList)> loadProjectSettings;
    // After the files of a save: the .ini file, the periodic switches with it.
    std::function<void()> saveProjectSettings;
    // Creates the map window, which draws the network.
    std::function<void()> showNetwork;
    std::function<void()> updateRecentProjects;
    std::function<void()> setMainCaption;
    std::function<void()> closeSaveAsDialog;
    // The reliability selection file: read (true when read) and write through the temporary
    // name. Unset, the open and the save call ReadBrkFile and WriteBrkFile
    // (files/brk_file.h) themselves.
    std::function<bool()> readBrkFile;
    std::function<bool(const std::string& tempName)> writeBrkFile;
    // Lets the windows repaint during a long save, without taking the user's input; unset, the
    // save lets waiting events run.
    std::function<void()> letWindowsPaint;
    // Why a file the user names for the project to write may not be the one at path: it is a
    // file of the open project or of its results (shell/own_files.h), told in the message
    // refusalId ("%1 is the %2 of the open project: ..."); "" when it may.
    std::function<std::string(const std::string& path, int32_t refusalId)> ownFileRefusal;
};
ProjectHooks& Hooks();

// Returns the program to "nothing loaded": with a project or results file loaded it
// releases the lock, drops the loaded flags (not BrkFileLoaded, PhfFileLoaded), erases the
// network, pattern, control, quality, reliability and result arrays and closes the project
// windows; then in every case a new application object with the display name and the
// per-user defaults, and no object model (Model empty, no selected sections). Counts,
// capacities and name indexes are left for the next reader.
void ClearModel();
// The arrays of the network, the section files and the results, erased as ClearModel erases
// them (the title lines blanked), so that what a reader leaves alone is as an open finds it.
void EraseModelArrays();

// The open operations of the optional section files. Each reads clsFiles' file of its kind
// from the project folder and sets the kind's loaded flag only when the reader succeeded.
// The Boolean ones give false only after a run-time failure (reported as each says).
bool OpenPatFile();
bool OpenStfFile();
bool OpenWqiFile();
bool OpenBrkFile();
void OpenConFile();
// Reads the coordinates (and, with `polylines`, the PXY) files for an opened results file and
// places the nodes.
void OpenCoordinates(bool polylines = true);

// Reads every section file whose name is in clsFiles, in order: basic data (with the
// coordinates), patterns, controls, water quality, reliability selection, library,
// polylines; then the input check when it is asked for, the display settings and the map.
// Status is 1 afterwards when the project is open, 0 when the open stopped (reported).
void OpenProject();

// Writes the project file and every section file whose name is set, then the display
// settings. Every file is made first and all are put in place together: a failure (a writer
// that cannot write, a file that is no regular file, a full disk) replaces nothing and
// leaves the input changed. Files that were not read whole when the project was opened (a
// refused file, or the basic data and coordinates of a network read with elements left out)
// are never replaced unasked: unchanged data keeps the file as it is (said once), changed
// data asks first; No keeps the file and the input stays changed. Files changed on disk since
// they were read or written here are replaced only after the user agrees. True when the files
// were written (ProjectModified then false unless the user kept changes unsaved).
bool SaveProject();

// The shared temporary names that saves of earlier versions wrote the files under ("~TMP.BAS"
// ...), compared without regard to case: what one cut short leaves is the program's own. (A
// save now writes under the project's own names, files/save_journal.h.)
bool IsSaveTemporaryName(const std::string& name);
// The backups a save of the open project keeps: the project file's ("TOWN.PRO.BAK"), each
// kind's shared backup ("BAS.BAK" ...) and each of its section files' own ("TOWN.BAS.BAK",
// where another project of the folder has a file of the kind), compared without regard to case.
bool IsSaveBackupName(const std::string& name);

// The section files of a project, in the order a save takes them.
enum class SectionKind { kBas, kXy, kPxy, kPat, kStf, kWqi, kBrk, kPhf, kCon };
// True when the kind's file is there but was not read whole when the project was opened (and
// has not been written from the project's data since): its data in the program is not the
// file's.
bool SectionFileNotRead(SectionKind kind);
// The same, telling the user that the file's data cannot be edited: the editors of the kind
// call it as they open, and take no edits when it is true.
bool ReportSectionFileNotRead(SectionKind kind);

// A node (link false) or link renamed, in the files `in` names: the comment lines a hand added
// after its lines follow it to its new name at the next save.
void RenameInKeptComments(bool link, const std::string& oldName, const std::string& newName, RenamedIn in);
// Nodes and links gone from the network (trimmed names): the comment lines after their lines
// are told as gone at the next save, and an element given one of their names later does not
// take them.
void RemovedFromKeptComments(const std::vector<std::string>& nodes, const std::vector<std::string>& links);
// A node or link whose kind changed to `kind` (a node or link kind of model/model_state.h): the
// comment lines after its lines in the basic data follow it to the section of that kind.
void KindChangedInKeptComments(bool link, const std::string& name, int32_t kind);
// The numbered entries of the section `head` (patterns, curves) as an editor stored them: each
// number as it was and what it became (0: removed). Their comment lines follow them.
void NumbersStoredInKeptComments(const std::string& head,
                                 const std::vector<std::pair<int32_t, int32_t>>& became);
// The control rules as the rule editor stored them (files/kept_comments.h): `before` the texts
// it found, and each rule now with the number of the rule it was.
void ControlRulesStoredInKeptComments(const std::vector<std::string>& before,
                                      const std::vector<StoredRule>& now);

}  // namespace pelmo
