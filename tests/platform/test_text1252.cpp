#include <gtest/gtest.h>

#include "platform/text1252.h"

using namespace pelmo;

TEST(Text1252, RoundTripsThroughUtf8) {
    std::string cp = "caf\xe9 \x80 \x93quoted\x94";
    std::string utf8 = Cp1252ToUtf8(cp);
    EXPECT_EQ(utf8, "caf\xc3\xa9 \xe2\x82\xac \xe2\x80\x9cquoted\xe2\x80\x9d");
    EXPECT_EQ(Utf8ToCp1252(utf8), cp);
    EXPECT_EQ(Utf8ToCp1252("\xe4\xb8\xad"), "?");       // no Windows-1252 form
    EXPECT_EQ(Utf8ToCp1252("ab\xc3"), "ab?");           // cut sequence
}

TEST(Text1252, CaseBlindComparisonIsAsciiOnly) {
    EXPECT_TRUE(EqualsNoCase("p1", "P1"));
    EXPECT_FALSE(EqualsNoCase("p1", "P12"));
    EXPECT_EQ(UCase("node-\xe9x"), "NODE-\xe9X");
}
