#pragma once
// The window-free part of the main window's toolbars: the "Toolbars" section of pelmo.cfg,
// which toolbars show and where, and which buttons can be pressed.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pelmo {

// Toolbars in their order on the strip.
enum : int32_t { kToolbarStandard = 0, kToolbarZoom = 1, kToolbarToolbox = 2, kToolbarResults = 3 };

// The check marks of View > Toolbars (0 .. 3) and View > Status Bar.
struct ToolbarChecks {
    std::array<bool, 4> toolbar{true, true, true, false};  // as the window starts
    bool statusBar = true;
    bool operator==(const ToolbarChecks&) const = default;
};

// "True"/"False" (any case) or a number, true when not 0; nothing for other text.
std::optional<bool> ParseTruthValue(const std::string& text);

// Reads "StandardVisible", "ZoomVisible", "ToolboxVisible", "ResultsVisible" and
// "StatusbarVisible" ("True" when missing). A value that is no truth value is told once,
// naming pelmo.cfg and the key, and "True" taken.
std::optional<ToolbarChecks> ReadToolbarSettings();
// Writes the recent-projects list (through its hook), then the five keys as "True" or
// "False". False after the message "Error saving Pelmo settings", naming the file and why, when
// a key cannot be written.
bool SaveToolbarSettings(const ToolbarChecks& checks);

struct ToolbarLayout {
    std::array<bool, 4> itemVisible{};  // View > Toolbars items shown by the model state
    std::array<bool, 4> shown{};        // toolbars shown
    std::array<int32_t, 4> left{};      // left edge of each shown toolbar
    bool stripVisible = false;          // the strip holding the toolbars
    bool statusBar = false;
    // Leading separators of the zoom, toolbox and results toolbars.
    bool zoomSeparator = false, toolboxSeparator = false, resultsSeparator = false;
};
// Which toolbars show for the check marks and the model state (0 nothing, 1 a project, 2 a
// results file), laid out from the left in their order; the standard toolbar keeps its own
// left edge.
ToolbarLayout ComputeToolbarLayout(const ToolbarChecks& checks, int32_t status,
                                   const std::array<int32_t, 4>& widths, int32_t standardLeft = 0);

// Enabled state of the buttons whose state follows the model, by button key.
std::vector<std::pair<std::string, bool>> ToolbarButtonStates(int32_t status, bool lockedByOther,
                                                              bool reportFileExists);

}  // namespace pelmo
