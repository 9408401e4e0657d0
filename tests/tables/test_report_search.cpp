// Where a report window's search continues, and what it finds.
#include <gtest/gtest.h>

#include <string>

#include "tables/report_search.h"

namespace pelmo {
namespace {

// One search as the find button runs it (without the question at the end).
int32_t Search(ReportSearchState& s, const std::string& text, const std::string& needle) {
    const bool fromStart = BeginReportSearch(s);
    return FindInReport(s, text, needle, fromStart);
}

TEST(ReportSearchTest, WhereTheNextSearchBegins) {
    struct Case {
        const char* what;
        std::string text, needle;
        int32_t caret;  // -1: no caret movement before the searches
        std::vector<int32_t> hits;
    };
    const Case cases[] = {
        {"a window's first search finds the first character", "*** warning", "***", -1, {0, -1}},
        {"a match overlapping the last by all but one character", "aaa", "aa", -1, {0, 1, -1}},
        {"without regard to case and inside words", "Tank TOWER is full; tower", "tower", -1, {5, 20, -1}},
        {"the caret at p skips a match at p", "ab ab ab", "ab", 3, {6, -1}},
        {"nothing found", "abc", "x", -1, {-1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReportSearchState s;
        if (c.caret >= 0) {
            s.SearchFromCaret = true;
            s.SearchCaretPosition = c.caret;
        }
        for (int32_t hit : c.hits) EXPECT_EQ(Search(s, c.text, c.needle), hit);
    }
    // The marker search starts at the beginning whatever came before.
    ReportSearchState s;
    EXPECT_EQ(Search(s, "*** a *** b", "***"), 0);
    EXPECT_EQ(Search(s, "*** a *** b", "***"), 6);
    s.SearchFromStart = true;
    EXPECT_EQ(Search(s, "*** a *** b", "***"), 0);
}

}  // namespace
}  // namespace pelmo
