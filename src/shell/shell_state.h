#pragma once
// Shared state of the application shell: the current user, the command line, the file the
// Open command is to open without its dialog, the graph and popup context that the menus
// hand to other windows, and the hooks through which the shell reaches windows and
// operations that other parts of the program provide. A hook that nobody has set leaves its
// menu item disabled; the shell never pretends to have done the work.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace pelmo {

struct MenuStateInput;

// ---------------------------------------------------------------------------------------
// Start-up and command line

extern std::string CurrentUserName;  // logon name, trimmed and upper-cased; the lock owner
extern std::string CommandLineFile;  // the file named on the command line
extern bool DataFileEnabled;         // "/data" was given: View > Datafile is shown
extern bool DataFileShown;           // View > Datafile is on: a data file's points are shown
extern bool OpenFileGiven;           // the Open command opens GivenFileName without its dialog
extern std::string GivenFileName;
extern bool ProjectLockedByOther;   // the project is open read-only: another user holds its lock
extern std::string ProjectIniFile;  // the open project's settings file; "" when none

// ---------------------------------------------------------------------------------------
// Time units and result time

// Localised names of the result time units (day, hr, min, sec) and the name of the unit of
// the loaded results.
extern std::string TimeUnitDay, TimeUnitHour, TimeUnitMinute, TimeUnitSecond;
extern std::string ResultTimeUnitName;
// Puts the shell's shared values above into their start-up state (tests).
void ResetShellState();

// Sets the four names from the string table and ResultTimeUnitName from ResultTimeUnit
// (1 day, 2 hour, 3 minute, 4 second; any other value keeps its text).
void SetTimeUnitNames();

// ---------------------------------------------------------------------------------------
// Graph, map-mode and popup context shared with other windows

extern int32_t GraphKind;  // 3 node series, 4 pipe series, 7 pump/hydrant curve, 8 demand graph
extern int32_t NodeGraphParameter, LinkGraphParameter;
extern bool DemandGraphPicked;
extern int32_t ToolkitStep;       // 1 inline pipe, 3 inline node, 5 perpendicular pipe, 7 split pipe
extern int32_t RightClickFinish;  // 1 while Info > Information Overview collects elements
extern bool SumDemandPick, ReliabilityDemandPick;
extern int32_t TablePickMode;
extern int32_t EnginePageSize;  // one of the pelmo.cfg defaults of model/app_objects.h
extern bool MoveNodeMode;

extern std::string PopupSourceKind;  // "Picture", "COGraph", "Grid", "Grid1", "Grid2"
extern std::string PopupNodeName, PopupLinkName;
extern int32_t PopupInfoButton;
extern bool InfoFromPopup;

// ---------------------------------------------------------------------------------------
// Hooks filled by the parts of the program that own the operation

struct ShellHooks {
    // Clears the model (argument as every caller passes it: true).
    std::function<void(bool)> clearModel;
    // Reads the map settings of pelmo.cfg and, when asked, the recent-projects list.
    std::function<void(bool)> loadProjectSettings;
    // The map's start-up defaults (option flags, symbol sizes, pick modes, legend limits).
    std::function<void()> initMapDefaults;
    // Writes the open project's display settings to its .ini file (not the periodic switches,
    // which only a save writes).
    std::function<void()> saveProjectSettings;
    // The Open command: with OpenFileGiven it opens GivenFileName, else it asks for a file.
    std::function<void()> fileOpen;
    std::function<void()> fileSave;
    std::function<void()> fileSaveAs;
    std::function<void()> fileClose;
    // Asks to save changed input (withCancel adds a Cancel button); returns the answer
    // (2 Cancel, 7 otherwise). Without the hook nothing is asked and 7 is returned.
    std::function<int32_t(bool)> askSaveChanges;
    // Asked first by the save question: a window holding edits not yet in the model (the
    // network data overview) offers to keep them (withCancel adds a Cancel button); 2
    // Cancel stops the command that asked.
    std::function<int32_t(bool)> keepWindowEdits;
    // Writes the recent-projects list (part of saving the toolbar settings at exit).
    std::function<void()> saveRecentFiles;
    // Ends whatever the map window is doing (a right click on the map).
    std::function<void()> endMapAction;
    // Fills the reliability inputs of the menu state (sections built, selection, results).
    std::function<void(MenuStateInput&)> fillReliabilityState;
    // Results of one time step, filled by the results reader: flow directions, node values,
    // link values; the time label; the time typed by the user in the results' unit.
    std::function<void(int32_t step)> loadFlowDirections;
    std::function<void(int32_t parameter, int32_t step)> readNodeStepValues;
    std::function<void(int32_t parameter, int32_t step)> readLinkStepValues;
    std::function<void(int32_t step)> copyReverseFlowValues;
    std::function<void()> showTimeLabel;
    // Before the time bar shows another step: nothing when the results of the step can be
    // read; else the bar stays where it was, telling the text (why not, the file named), or
    // quietly for an empty text (the same state of the file was told before).
    std::function<std::optional<std::string>(int32_t step)> stepUnreadable;
    std::function<float(const std::string& text)> askTimeStep;
    std::function<void()> drawMap;
    // The commands of the menus, toolbars and popup menus that other windows carry out,
    // by the name of the menu item or button key ("mnuEditDemand", "mnuPopEN", "AddNode").
    // The shell does its own part first (ending the map action, the status text); an item
    // whose command nobody has registered is disabled.
    std::map<std::string, std::function<void()>> commands;
    // True when the named command, arriving now, waits for another that is at work (its
    // dialog open, a calculation running): RunCommand then runs nothing.
    std::function<bool(const std::string& name)> commandHeldOff;
};
// The command that arms the map toolkit (Edit > Toolkit): its items are offered once it is
// registered.
inline constexpr const char* kToolkitCommand = "ToolkitPointer";
// True when a command is registered under the name.
bool HasCommand(const std::string& name);
// Runs the registered command; false when there is none or it is held off.
bool RunCommand(const std::string& name);
// The shell's one set of hooks.
ShellHooks& Shell();

}  // namespace pelmo
