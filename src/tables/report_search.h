#pragma once
// The search of a report window: where the next search starts (the start of the text, the
// caret, or the last match) and the case-blind search from there to the end.
#include <cstdint>
#include <string>

namespace pelmo {

struct ReportSearchState {
    bool SearchFromStart = false;     // the next search begins at the start of the text
    bool SearchFromCaret = false;     // the caret moved since the last search
    int32_t SearchCaretPosition = 0;  // where the caret last moved to
    int32_t LastMatchPosition = -1;   // where the next search continues; -1 before any search
};

// Chooses the position to continue from (and clears the flag that chose it); true when the
// search examines the text from its first character.
bool BeginReportSearch(ReportSearchState& state);
// The first occurrence of needle in text (without regard to case, also inside words), from
// the first character (fromStart) or from one character after LastMatchPosition; -1 when
// there is none. A match becomes LastMatchPosition.
int32_t FindInReport(ReportSearchState& state, const std::string& text, const std::string& needle,
                     bool fromStart);

}  // namespace pelmo
