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

}  // namespace
}  // namespace pelmo
