#include <gtest/gtest.h>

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
