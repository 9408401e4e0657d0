#include <gtest/gtest.h>

#include <string>

#include "model/fixed_string.h"

namespace pelmo {
namespace {

using F5 = FixedString<5>;
using F20 = FixedString<20>;

TEST(FixedStringTest, AFieldReadsAtItsFullWidthHoweverItWasSet) {
    struct Case {
        const char* set;
        const char* reads;
    } cases[] = {
        {"", "     "},      {"   ", "     "},     {"ab", "ab   "},     {" ab", " ab  "},
        {"abcde", "abcde"}, {"abcdefg", "abcde"}, {"     x", "     "},  // the part beyond the width is
                                                                        // dropped, blank as the rest
    };
    for (const Case& c : cases) {
        F5 f(c.set);
        EXPECT_EQ(f.str(), c.reads) << '"' << c.set << '"';
        F5 g = "zzzzz";
        g = c.set;  // over a field that held text
        EXPECT_EQ(g.str(), c.reads) << '"' << c.set << '"';
        EXPECT_EQ(f, g);
        EXPECT_EQ(static_cast<const std::string&>(f), c.reads);
    }
    EXPECT_EQ(F5().str(), "     ");
    EXPECT_EQ(F5(), F5("     "));
    EXPECT_NE(F5(), F5("a"));
    EXPECT_EQ(F5().Trimmed(), "");
    EXPECT_EQ(F5(" a b ").Trimmed(), "a b");
}

TEST(FixedStringTest, FieldsCopyAcrossWidthsAndOntoThemselves) {
    F20 wide = "a long comment text";
    F5 narrow = wide;
    EXPECT_EQ(narrow.str(), "a lon");
    wide = narrow;
    EXPECT_EQ(wide.str(), "a lon" + std::string(15, ' '));
    wide = wide.str();  // its own text
    EXPECT_EQ(wide.str(), "a lon" + std::string(15, ' '));
    wide = std::string_view(wide.str()).substr(2);  // a part of its own text, moved forward
    EXPECT_EQ(wide.str(), "lon" + std::string(17, ' '));
    wide = F5();  // a blank field of another width
    EXPECT_EQ(wide.str(), std::string(20, ' '));
    EXPECT_EQ(wide, F20());
}

}  // namespace
}  // namespace pelmo
