// The project summary's text: the title lines as its description and back, and the counts
// of the network's elements.
#include <algorithm>
#include <vector>

#include "files/file_keywords.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/project_commands.h"
#include "shell/shell_state.h"

namespace pelmo {

std::string TitleDescriptionText() {
    // Read only: the window's Cancel leaves the lines as they were.
    std::string text;
    bool started = false;
    for (int32_t k = 8; k >= 1; --k) {
        const std::string line = CleanString(TitleLines(k).str(), false);
        if (!started && line.empty()) continue;
        started = true;
        text = line + "\r\n" + text;
    }
    return text;
}

int32_t StoreTitleDescription(const std::string& text) {
    // Every line is checked before any is stored: a refused OK stores nothing.
    std::vector<std::string> lines;
    for (std::size_t from = 0; from < text.size();) {
        const std::size_t end = text.find("\r\n", from);
        lines.push_back(text.substr(from, end == std::string::npos ? std::string::npos : end - from));
        from = end == std::string::npos ? text.size() : end + 2;
    }
    if (lines.size() > 8) {
        MsgBox(Str(26), vbOKOnly, AppObject().Name);
        return 9;
    }
    for (std::size_t k = 0; k < lines.size(); ++k)
        if (const std::string why = TitleLineRefusal(int32_t(k + 1), lines[k]); !why.empty()) {
            MsgBox(why, vbExclamation, AppObject().Name);
            return int32_t(k + 1);
        }
    const std::string before = TitleDescriptionText();
    for (int32_t k = 1; k <= 8; ++k)
        TitleLines(k) = k <= int32_t(lines.size()) ? lines[std::size_t(k - 1)] : "";
    // Only a project's input can change; a results file has nothing to save.
    if (AppObject().Status == 1 && TitleDescriptionText() != before) ProjectModified = true;
    SetStatusText(Str(1440), 0);
    DialogCancelled = false;
    return 0;
}

std::string DescriptionPasteRefusal(std::string_view text) {
    // Lines as the store splits them: a last line end opens no line.
    int32_t lines = 0;
    for (std::size_t from = 0; from < text.size(); ++lines) {
        const std::size_t end = std::min(text.find('\n', from), text.size());
        if (end - from > kTitleLineWidth)
            return StrFilled(2186, {std::to_string(lines + 1), std::to_string(end - from)});
        from = end + 1;
    }
    return lines > 8 ? StrFilled(2185, {std::to_string(lines)}) : std::string();
}

std::array<int32_t, 5> SummaryElementCounts() {
    return {JunctionCount, TankCount, LinkCount - PumpCount - ValveCount, PumpCount, ValveCount};
}

}  // namespace pelmo
