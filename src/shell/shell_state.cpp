/*
 * Holds the shell's shared values as plain globals, and the one hook set through which commands
 * are looked up by name and run. Menus can ask whether a command is there before they offer it;
 * running it looks it up again and also asks whether it is held off.
 */
#include "shell/shell_state.h"

#include "model/model_state.h"
#include "resources/string_table.h"

namespace pelmo {

std::string CurrentUserName;
std::string CommandLineFile;
bool DataFileEnabled = false;
bool DataFileShown = false;
bool OpenFileGiven = false;
std::string GivenFileName;
bool ProjectLockedByOther = false;
std::string ProjectIniFile;

std::string TimeUnitDay, TimeUnitHour, TimeUnitMinute, TimeUnitSecond;
std::string ResultTimeUnitName;

int32_t GraphKind = 0;
int32_t NodeGraphParameter = 0;
int32_t LinkGraphParameter = 0;
bool DemandGraphPicked = false;
int32_t ToolkitStep = 0;
int32_t RightClickFinish = 0;
bool SumDemandPick = false;
bool ReliabilityDemandPick = false;
int32_t TablePickMode = 0;
bool MoveNodeMode = false;

std::string PopupSourceKind;
std::string PopupNodeName, PopupLinkName;
int32_t PopupInfoButton = 0;
bool InfoFromPopup = false;

// KEEP-UNUSED: test fixtures reset the shell with it.
void ResetShellState() {
    // The time unit names and the registered hooks are not touched here.
    CurrentUserName.clear();
    CommandLineFile.clear();
    DataFileEnabled = DataFileShown = false;
    OpenFileGiven = false;
    GivenFileName.clear();
    ProjectLockedByOther = false;
    ProjectIniFile.clear();
    GraphKind = NodeGraphParameter = LinkGraphParameter = 0;
    DemandGraphPicked = false;
    ToolkitStep = RightClickFinish = TablePickMode = EnginePageSize = 0;
    SumDemandPick = ReliabilityDemandPick = MoveNodeMode = false;
    PopupSourceKind.clear();
    PopupNodeName.clear();
    PopupLinkName.clear();
    PopupInfoButton = 0;
    InfoFromPopup = false;
}

void SetTimeUnitNames() {
    TimeUnitDay = Str(95);
    TimeUnitHour = Str(96);
    TimeUnitMinute = Str(97);
    TimeUnitSecond = Str(98);
    // The name is a copy, so this must run again after ResultTimeUnit changes; 3, for example,
    // copies the minute text.
    switch (ResultTimeUnit) {
        case 1:
            ResultTimeUnitName = TimeUnitDay;
            break;
        case 2:
            ResultTimeUnitName = TimeUnitHour;
            break;
        case 3:
            ResultTimeUnitName = TimeUnitMinute;
            break;
        case 4:
            ResultTimeUnitName = TimeUnitSecond;
            break;
        default:
            break;
    }
}

ShellHooks& Shell() {
    // Built on the first call, so code that registers hooks during static initialisation finds it
    // ready.
    static ShellHooks hooks;
    return hooks;
}

bool HasCommand(const std::string& name) {
    auto it = Shell().commands.find(name);
    // An entry can exist with an empty function, which counts as no command. Holding off is not
    // asked here, so RunCommand may still return false.
    return it != Shell().commands.end() && it->second;
}

bool RunCommand(const std::string& name) {
    auto it = Shell().commands.find(name);
    if (it == Shell().commands.end() || !it->second) return false;
    if (Shell().commandHeldOff && Shell().commandHeldOff(name)) return false;
    // A copy: the command may register or remove commands while it runs.
    std::function<void()> command = it->second;
    // The iterator must not be used after this call, as the command may have erased its own entry.
    command();
    // True says that the command ran, not that it succeeded.
    return true;
}

}  // namespace pelmo
