#pragma once
// The project settings file: the project's map display settings in "<project>.ini" beside
// the project file (section "Map"), and the switches of periodic control rules (section
// "PERIOD"). Legend colours and class limits live in the model (NodeLegendColors,
// LinkLegendColors, NodeClassLimits written, NodeScaleLimits read, and the link tables alike); what belongs
// to windows (the legend menu check marks, the colouring mode, the map's aspect ratio) travels in
// ProjectViewSettings, which the map fills before saving and applies after loading. The
// section "LockFiles" of the same file belongs to the project lock and is never touched here.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace pelmo {

struct ProjectViewSettings {
    bool nodeLegend = false;
    bool linkLegend = false;
    int32_t gradientMode = 2;  // LegendGradientMode
    double aspectRatio = 1;    // MapAspectRatio
    // The colours a missing or short colour key falls back to.
    std::array<int32_t, 10> defaultColors{};
    // The settings file of the project these settings belong to (empty before the first).
    std::string settingsPath;
};

// The view settings of the open project: the windows that show them keep them here.
ProjectViewSettings& ProjectView();

// clsFiles.Path + the project file's name without extension + ".ini".
std::string ProjectSettingsPath();

// One key of the settings file with the text the writer gives it.
struct ProjectSettingValue {
    std::string section, key, value;
    bool operator==(const ProjectSettingValue&) const = default;
};
// Every key the settings file keeps of the open project, in the order they are written, with
// the texts SaveProjectSettings writes: section "Map" (the scale key of water quality only with
// a water-quality analysis), then section "PERIOD" (PERIODCTRL and SKIPNULL).
std::vector<ProjectSettingValue> ProjectSettingValues(const ProjectViewSettings& view);

// Writes section "Map" and, for a save of the project (`projectSave`) while a controls file is
// loaded, section "PERIOD": the periodic switches belong to the controls and reach the file
// only with them, so a change whose save was declined is not kept (the display settings are
// written on every close). Nothing with no project loaded; with no project file name the error
// "Projectname is empty" is shown.
void SaveProjectSettings(const ProjectViewSettings& view, bool projectSave);
// Writes one legend the user set: the class limits in use of the quantity (node or link, the
// quantities of the "Map" keys; others are not kept), the legend's colours and the gradient
// mode, the file's other keys left as they are. Nothing with no project loaded.
void SaveProjectLegend(bool node, int32_t quantity, const ProjectViewSettings& view);
// What a project starts from before its settings file is read: both legends shown, gradient
// mode 2, aspect ratio 1, the default legend colours (view.defaultColors, once given).
void StartProjectView(ProjectViewSettings& view);
// Reads the project's settings back into the model (the class limits into the stored
// limits NodeScaleLimits and LinkScaleLimits) and view: only keys that are present and well
// formed change anything. Another project than the one the view belongs to starts from
// StartProjectView, so that nothing of the previous one stays, with or without a settings
// file; the same project read again (after a calculation) keeps what it shows. The periodic
// switches are the controls' and are read afresh every time: without a settings file, or
// without the key, they are 0 and 1. Nothing happens with no project loaded; with no project
// file name "Projectname is missing!" is shown. Gives false after a shown error.
bool LoadProjectFileSettings(ProjectViewSettings& view);

// The periodic switches as the project's settings file holds them, that is as the project was
// last saved: what a calculation of the files as saved runs with. A missing file or key gives
// the defaults (PeriodControl 0, SkipNullPeriods 1); a value the file cannot give is told and
// takes its default.
struct PeriodSwitches {
    int32_t periodControl = 0;
    int32_t skipNullPeriods = 1;
};
PeriodSwitches SavedPeriodSwitches();

}  // namespace pelmo
