// The project summary's text: the title lines as its description and back, and the counts
// of the network's elements.
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/project_commands.h"
#include "shell/shell_state.h"

namespace pelmo {

std::string TitleDescriptionText() {
    std::string text;
    bool started = false;
    for (int32_t k = 8; k >= 1; --k) {
        const std::string line = CleanString(TitleLines(k).str(), false);
        TitleLines(k) = line;
        if (!started && line.empty()) continue;
        started = true;
        text = line + "\r\n" + text;
    }
    return text;
}

bool StoreTitleDescription(const std::string& text) {
    const std::string before = TitleDescriptionText();
    for (int32_t k = 1; k <= 8; ++k) TitleLines(k) = Fixed80();
    std::string rest = text;
    int32_t k = 0;
    while (!rest.empty()) {
        size_t end = rest.find("\r\n");
        std::string line = rest.substr(0, end);
        rest = end == std::string::npos ? std::string() : rest.substr(end + 2);
        if (++k > 8) {
            MsgBox(Str(26), vbOKOnly, AppObject().Name);
            return false;
        }
        TitleLines(k) = line;
    }
    // Only a project's input can change; a results file has nothing to save.
    if (AppObject().Status == 1 && TitleDescriptionText() != before) ProjectModified = true;
    SetStatusText(Str(1440), 0);
    DialogCancelled = false;
    return true;
}

std::array<int32_t, 5> SummaryElementCounts() {
    return {JunctionCount, TankCount, LinkCount - PumpCount - ValveCount, PumpCount, ValveCount};
}

}  // namespace pelmo
