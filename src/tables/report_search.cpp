/*
 * Runs a search in two steps sharing one state: BeginReportSearch picks the starting point and
 * consumes the flag behind it, then FindInReport scans forward and records the hit.
 */
#include "tables/report_search.h"

#include "platform/text1252.h"

namespace pelmo {

bool BeginReportSearch(ReportSearchState& state) {
    if (state.SearchFromStart) {
        state.SearchFromStart = false;
        state.SearchFromCaret = false;
        return true;
    }
    if (state.SearchFromCaret) {
        state.SearchFromCaret = false;
        state.LastMatchPosition = state.SearchCaretPosition;
        return false;
    }
    // A window's first search, before the caret moved, begins at the start.
    return state.LastMatchPosition < 0;
}

// A miss leaves LastMatchPosition unchanged. Successive hits may overlap: "aa" in "aaa" is found
// at 0, then at 1.
int32_t FindInReport(ReportSearchState& state, const std::string& text, const std::string& needle,
                     bool fromStart) {
    if (needle.empty()) return -1;
    const std::size_t from = fromStart ? 0 : std::size_t(state.LastMatchPosition + 1);
    if (from > text.size()) return -1;
    const std::size_t at = LCase(text).find(LCase(needle), from);
    if (at == std::string::npos) return -1;
    state.LastMatchPosition = int32_t(at);
    return int32_t(at);
}

}  // namespace pelmo
