#pragma once
// Which menu items of the main window can be chosen, as a function of the program's state.
// Each top-level menu, when opened, sets the items it names; an item not named keeps the
// state it had. The window gathers the state, asks for the changes and applies them.
#include <cstdint>
#include <string>
#include <vector>

namespace pelmo {

enum class MenuProperty { Enabled, Checked, Visible };

struct MenuChange {
    std::string item;  // the menu item's name ("mnuFileSave")
    MenuProperty property = MenuProperty::Enabled;
    bool value = false;
    bool operator==(const MenuChange&) const = default;
};
using MenuChanges = std::vector<MenuChange>;

struct MenuStateInput {
    int32_t status = 0;  // 0 nothing loaded, 1 a project, 2 a results file
    bool runflag = false;
    bool projectLockedByOther = false;
    // Section files the project names.
    std::string patFile, stfFile, phfFile, conFile, wqiFile, rptFile;
    bool editorExists = false;  // the external text editor of the settings exists
    int32_t qualflag = 0;
    bool phfLoaded = false, conLoaded = false, brkLoaded = false, controlsLoaded = false;
    // The project's library or water-quality file was refused when it was opened: its editors
    // stay offered, to say so.
    bool phfNotRead = false, wqiNotRead = false;
    bool wqiLoaded = false;
    int32_t nodeMapParameter = 0, linkMapParameter = 0;
    int32_t nodeParamChoice = 0, linkParamChoice = 0;
    float simulationDuration = 0;
    // The View menu's switches: the legends wanted (the project's display settings), the
    // data file's points shown, and the data-file item offered at all (started with "/data").
    bool nodeLegend = true, linkLegend = true;
    bool dataFileEnabled = false, dataFileShown = false;
    // Edit > Toolkit: the step armed (ToolkitStep) and the split registered by the map.
    int32_t toolkitStep = 0;
    bool splitPipeOffered = false;
    // Supply reliability: its menu is there only with its add-in installed and on.
    bool reliabilityAddIn = false;
    bool modelPresent = false;  // sections have been built
    bool reliabilityCalculated = false;
    bool sectionSelectMode = false;
    bool sectionSelected = false;  // Set Section is on: the sections are shown on the map
    std::string selectedSectionName;
    bool selectedSectionClosed = false;  // the selected section is in the set of closed sections
    // Windows.
    int32_t printerCount = 0;
    int32_t loadedWindowCount = 1;  // the main window included
    bool hasActiveChild = false;
    bool activeChildMinimised = false;
    bool activeChildIsGraph = false;
    // The popups: the window a copy popup was raised for, and the graph and table windows the
    // results popups open.
    std::string popupSourceKind;
    bool graphWindows = false, tableWindows = false;
};

// The model's part of the input, from the shared state (the window adds its own facts).
MenuStateInput CurrentMenuStateInput();
// The editor is looked for again at the next input (the Edit menu opens): it is otherwise
// looked for only when its setting or the search path changes.
void ForgetEditorLookup();

MenuChanges FileMenuState(const MenuStateInput& in);
MenuChanges EditMenuState(const MenuStateInput& in);
MenuChanges ViewMenuState(const MenuStateInput& in);
MenuChanges CalcMenuState(const MenuStateInput& in);
MenuChanges InfoMenuState(const MenuStateInput& in);
MenuChanges GraphMenuState(const MenuStateInput& in);
MenuChanges ReportMenuState(const MenuStateInput& in);
MenuChanges ReliabilityMenuState(const MenuStateInput& in);
MenuChanges ToolsMenuState(const MenuStateInput& in);
MenuChanges WindowMenuState(const MenuStateInput& in);
// The popups by their names ("mnuPopupEdit", "NodePop", "LinkPop", "NodePopOut", "LinkPopOut").
MenuChanges PopupMenuState(const std::string& popup, const MenuStateInput& in);
// By the top-level menu's or the popup's name ("mnuFile" .. "mnuWindow", "NodePopOut"); none
// for others ("mnuHelp").
MenuChanges MenuState(const std::string& menu, const MenuStateInput& in);

}  // namespace pelmo
