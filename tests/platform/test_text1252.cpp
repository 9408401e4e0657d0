#include <gtest/gtest.h>

#include <random>

#include "platform/text1252.h"

using namespace pelmo;

TEST(Text1252, RoundTripsThroughUtf8) {
    std::string cp = "caf\xe9 \x80 \x93quoted\x94";
    std::string utf8 = Cp1252ToUtf8(cp);
    EXPECT_EQ(utf8, "caf\xc3\xa9 \xe2\x82\xac \xe2\x80\x9cquoted\xe2\x80\x9d");
    EXPECT_EQ(Utf8ToCp1252(utf8), cp);
    EXPECT_EQ(Utf8ToCp1252("\xe4\xb8\xad"), "?");  // no Windows-1252 form
    EXPECT_EQ(Utf8ToCp1252("ab\xc3"), "ab?");      // cut sequence
    const std::string ascii("a\0b\x7f;", 5);       // every byte below 0x80 stays
    EXPECT_EQ(Utf8ToCp1252(ascii), ascii);
    EXPECT_EQ(Utf8ToCp1252("x\xc3\xa9\x7f"), "x\xe9\x7f");
}

TEST(Text1252, CaseMappingTakesAccentedLettersAsLetters) {
    EXPECT_TRUE(EqualsNoCase("p1", "P1"));
    EXPECT_FALSE(EqualsNoCase("p1", "P12"));
    EXPECT_EQ(UCase("node-\xe9x"), "NODE-\xc9X");
    // Small and capital letters of Windows-1252.
    const std::pair<std::string, std::string> letters[] = {
        {"a", "A"},       {"\xe0", "\xc0"}, {"\xe9", "\xc9"}, {"\xf6", "\xd6"}, {"\xf8", "\xd8"},
        {"\xfe", "\xde"}, {"\x9a", "\x8a"}, {"\x9c", "\x8c"}, {"\x9e", "\x8e"}, {"\xff", "\x9f"},
    };
    for (const auto& [small, capital] : letters) {
        EXPECT_EQ(UCase(small), capital) << small;
        EXPECT_EQ(LCase(capital), small) << capital;
        EXPECT_TRUE(EqualsNoCase(small, capital)) << small;
    }
    // No case of their own: sharp s, micro, f-hook, division and multiplication signs.
    for (const char* text : {"\xdf", "\xb5", "\x83", "\xf7", "\xd7", "1", "-"}) {
        const std::string other = text;
        EXPECT_EQ(UCase(other), other) << other;
        EXPECT_EQ(LCase(other), other) << other;
    }
    EXPECT_FALSE(EqualsNoCase("e", "\xe9"));  // the accent is a difference
    EXPECT_FALSE(EqualsNoCase("\xf7", "\xd7"));
    EXPECT_TRUE(EqualsNoCaseAscii("p1", "P1"));
    EXPECT_FALSE(EqualsNoCaseAscii("\xe9", "\xc9"));
}

// Long names are compared eight bytes at a time; every pair must agree with the comparison of
// the upper-cased texts, whatever the length, the place of a difference and the bytes (the
// edges of a-z, bytes whose low seven bits are letters, accented letters).
TEST(Text1252, CaseBlindComparisonAgreesWithUpperCaseForEveryLengthAndByte) {
    const std::string alphabet = "aAzZ`@{[09-\xe9\xc9\xf7\xd7\x9a\x8a\xff\x9f\xe1\xc1\x7f";
    std::mt19937 rng(13);
    for (int round = 0; round < 20000; ++round) {
        const size_t length = rng() % 26;
        std::string a, b;
        for (size_t i = 0; i < length; ++i) {
            a += alphabet[rng() % alphabet.size()];
            // Mostly the same letter in either case, so that long runs match.
            const char c = a.back();
            b += rng() % 4 ? (rng() % 2 ? UCase(std::string(1, c))[0] : LCase(std::string(1, c))[0])
                           : alphabet[rng() % alphabet.size()];
        }
        ASSERT_EQ(EqualsNoCase(a, b), UCase(a) == UCase(b)) << a << " / " << b;
    }
    for (int c = 0; c < 256; ++c) {
        const std::string one(1, char(c)), upper = UCase(one);
        const std::string a = "JUNCTION-" + one + "42", b = "junction-" + upper + "42";
        EXPECT_TRUE(EqualsNoCase(a, b)) << c;
        for (int d = 0; d < 256; ++d) {
            if (UCase(std::string(1, char(d))) == upper) continue;
            ASSERT_FALSE(EqualsNoCase(a, "JUNCTION-" + std::string(1, char(d)) + "42")) << c << ' ' << d;
        }
    }
}
