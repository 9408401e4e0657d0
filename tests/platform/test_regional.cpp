#include <gtest/gtest.h>

#include <clocale>
#include <cstring>

#include "platform/regional.h"

using namespace pelmo;

TEST(Regional, SymbolsCanBeSetAndLoaded) {
    RegionalSymbols saved = Regional();
    SetRegional({",", ".", ",", "."});
    EXPECT_EQ(Regional().decimal, ",");
    EXPECT_EQ(Regional().grouping, ".");
    EXPECT_EQ(Regional().currencyDecimal, ",");
    EXPECT_EQ(Regional().currencyGrouping, ".");

    // The test main runs under LC_ALL=C: "." as decimal symbol; the C locale names no
    // grouping, which stays empty. The process stays in the C locale.
    LoadRegionalFromSystem();
    EXPECT_EQ(Regional().decimal, ".");
    EXPECT_EQ(Regional().grouping, "");
    EXPECT_EQ(Regional().currencyGrouping, "");
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    SetRegional(saved);
}
