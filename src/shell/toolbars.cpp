/*
 * Moves the toolbar check marks between the configuration file and memory, and works out from them
 * and the model state what the window shows. ReadToolbarSettings and SaveToolbarSettings share one
 * section and key list. ComputeToolbarLayout and ToolbarButtonStates only calculate and leave it
 * to their caller to apply the result.
 */
#include "shell/toolbars.h"

#include <cerrno>
#include <cstdlib>

#include "files/section_io.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/local_cfg.h"
#include "model/setting_values.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/shell_state.h"

namespace pelmo {
namespace {
const char* kSection = "Toolbars";
// The position carries the meaning: the first four follow the toolbar numbers 0 to 3 and the fifth
// is the status bar. Reading and saving both index this list, so another order would exchange the
// settings.
const char* kKeys[5] = {"StandardVisible", "ZoomVisible", "ToolboxVisible", "ResultsVisible",
                        "StatusbarVisible"};
}  // namespace

std::optional<bool> ParseTruthValue(const std::string& text) {
    return ReadTruth(CleanString(text, false));
}

std::optional<ToolbarChecks> ReadToolbarSettings() {
    std::array<bool, 5> values{};
    for (int i = 0; i < 5; ++i) {
        std::string text = ReadLocalCfg(kSection, kKeys[i], "True", kConfigFileName);
        std::optional<bool> value = ParseTruthValue(text);
        // A value that is no truth value is told, naming the file and the key; the bar shows.
        if (!value) TellUnusableSetting({kConfigFileName, kSection, kKeys[i]}, text, Str(2617), "True");
        values[std::size_t(i)] = value.value_or(true);
    }
    ToolbarChecks checks;
    for (int i = 0; i < 4; ++i) checks.toolbar[std::size_t(i)] = values[std::size_t(i)];
    checks.statusBar = values[4];
    return checks;
}

bool SaveToolbarSettings(const ToolbarChecks& checks) {
    if (Shell().saveRecentFiles) Shell().saveRecentFiles();
    for (int i = 0; i < 5; ++i) {
        bool value = i < 4 ? checks.toolbar[std::size_t(i)] : checks.statusBar;
        // Cleared before each write so that the message does not give the cause of some earlier
        // call. The first failure ends the loop, and keys written before it keep their new values.
        errno = 0;
        if (WriteLocalCfg(kSection, kKeys[i], value ? "True" : "False", kConfigFileName) == 0) {
            MsgBox(SettingsWriteFailure(kConfigFileName, errno), vbExclamation,
                   "Error saving Pelmo settings");
            return false;
        }
    }
    return true;
}

ToolbarLayout ComputeToolbarLayout(const ToolbarChecks& checks, int32_t status,
                                   const std::array<int32_t, 4>& widths, int32_t standardLeft) {
    ToolbarLayout layout;
    layout.itemVisible = {true, status != 0, status == 1, status == 2};
    layout.shown = {checks.toolbar[0], checks.toolbar[1] && status != 0, checks.toolbar[2] && status == 1,
                    checks.toolbar[3] && status == 2};
    layout.statusBar = checks.statusBar;
    // Shown toolbars are packed without gaps. With widths 200, 80, 120 and 90, all four checked,
    // status 1 and standardLeft 0, the left edges are 0, 200 and 280; the results toolbar is
    // passed over and its edge stays 0.
    int32_t position = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        if (!layout.shown[i]) continue;
        if (i == 0) {
            layout.left[0] = standardLeft;
            position = widths[0];
        } else {
            layout.left[i] = position;
            position += widths[i];
        }
        layout.stripVisible = true;
    }
    layout.zoomSeparator = layout.shown[0];
    layout.toolboxSeparator = layout.shown[0] || layout.shown[1];
    // The toolbox needs no mention: it shows at status 1 and the results toolbar at status 2, so
    // the two are never side by side.
    layout.resultsSeparator = layout.shown[0] || layout.shown[1];
    return layout;
}

std::vector<std::pair<std::string, bool>> ToolbarButtonStates(int32_t status, bool lockedByOther,
                                                              bool reportFileExists) {
    bool loaded = status != 0;
    return {{"Open", true},
            {"About", true},
            {"Save", status == 1 && !lockedByOther},
            // A calculation writes in the project's folder, as a save does.
            {"Calculate", status == 1 && !lockedByOther},
            {"Close", loaded},
            {"Print", loaded},
            {"Copy", loaded},
            {"ZoomIn", loaded},
            {"ZoomOut", loaded},
            {"ZoomAll", loaded},
            {"Information", reportFileExists}};
}

}  // namespace pelmo
