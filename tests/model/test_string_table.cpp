#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/text1252.h"
#include "resources/string_table.h"

namespace pelmo {
namespace {

// Two entries of one id give the first text only: the other is silently lost.
TEST(StringTable, EveryIdNamesOneText) {
    EXPECT_EQ(DuplicateStringIds(), std::vector<int32_t>{});
}

TEST(StringTable, EnglishStandsAtTheIdPlus3000) {
    EXPECT_EQ(LoadResString(3000 + 82), "Time");
    EXPECT_EQ(LoadResString(82), "Tijd");
}

// Every id, and those beside the table's ends, against the entries' own files read here: the
// Dutch text at its id, the English one 3000 higher, nothing for any other number.
TEST(StringTable, EveryIdGivesItsEntrysTextInBothLanguages) {
    struct Entry {
        int32_t id;
        const char* dutch;
        const char* english;
    };
    const Entry entries[] = {
#include "resources/strings_arrivals.inc"
#include "resources/strings_calc.inc"
#include "resources/strings_common.inc"
#include "resources/strings_data.inc"
#include "resources/strings_editors.inc"
#include "resources/strings_files.inc"
#include "resources/strings_files2.inc"
#include "resources/strings_graphs.inc"
#include "resources/strings_limits.inc"
#include "resources/strings_lines.inc"
#include "resources/strings_links.inc"
#include "resources/strings_m5edit.inc"
#include "resources/strings_m5read.inc"
#include "resources/strings_m5save.inc"
#include "resources/strings_m6map.inc"
#include "resources/strings_map.inc"
#include "resources/strings_mapedit.inc"
#include "resources/strings_mapedit2.inc"
#include "resources/strings_model.inc"
#include "resources/strings_nodes.inc"
#include "resources/strings_objmodel.inc"
#include "resources/strings_options.inc"
#include "resources/strings_picks.inc"
#include "resources/strings_process.inc"
#include "resources/strings_projects.inc"
#include "resources/strings_readers.inc"
#include "resources/strings_reliab.inc"
#include "resources/strings_results.inc"
#include "resources/strings_save.inc"
#include "resources/strings_shell.inc"
#include "resources/strings_tables.inc"
#include "resources/strings_values.inc"
#include "resources/strings_whole.inc"
#include "resources/strings_window.inc"
    };
    std::map<int32_t, const Entry*> by_id;
    for (const Entry& e : entries) by_id.emplace(e.id, &e);
    std::vector<int32_t> ids = {INT32_MIN, -3001, -3000, -1, 6000, 6001, 9000, INT32_MAX};
    for (int32_t id = 0; id < 6000; ++id) ids.push_back(id);
    for (const int32_t id : ids) {
        const bool english = id >= 3000 && id < 6000;
        const auto it = by_id.find(english ? id - 3000 : id);
        const bool known = id >= 0 && id < 6000 && it != by_id.end();
        EXPECT_EQ(HasResString(id), known) << id;
        EXPECT_EQ(LoadResString(id),
                  known ? Utf8ToCp1252(english ? it->second->english : it->second->dutch) : std::string())
            << id;
    }
    // Every id of the table's files has its entry here.
    int32_t found = 0;
    for (int32_t id = 0; id < 3000; ++id) found += HasResString(id);
    EXPECT_EQ(found, int32_t(by_id.size()));
}

// Where a message joins a reason that is a sentence of its own, one full stop ends it.
TEST(StringTable, AJoinedSentenceEndsWithOneStop) {
    const int32_t saved = LanguageOffset;
    LanguageOffset = 3000;
    // "%1: the value \"%2\" of %3 cannot be taken. %4" and "%Default is taken instead."
    EXPECT_EQ(StrFilled(2075, {"P1", "0", "DIAM", "Type a number above 0, up to 100000."}),
              "P1: the value \"0\" of DIAM cannot be taken. Type a number above 0, up to 100000.");
    EXPECT_EQ(StrPlaced(2612, {{"%Default", "100."}}), "100. is taken instead.");
    EXPECT_EQ(StrPlaced(2547, {{"%Cells", "1"},
                               {"%Text", "0"},
                               {"%Row", "2"},
                               {"%Col", "3"},
                               {"%Why", "Type a number above 0."}}),
              "Pasted cells not taken: 1. The first, \"0\" in row 2, column 3: Type a number above 0.");
    EXPECT_EQ(EndSentence("a number from 0 to 20 is expected"), "a number from 0 to 20 is expected.");
    EXPECT_EQ(EndSentence("Type a number above 0, up to 100000."), "Type a number above 0, up to 100000.");
    EXPECT_EQ(EndSentence("Is it? \r\n"), "Is it?");
    LanguageOffset = saved;
}

}  // namespace
}  // namespace pelmo
