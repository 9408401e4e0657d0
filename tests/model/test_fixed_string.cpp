#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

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
        EXPECT_EQ(static_cast<std::string_view>(f), c.reads);
    }
    EXPECT_EQ(F5().str(), "     ");
    EXPECT_EQ(F5(), F5("     "));
    EXPECT_NE(F5(), F5("a"));
    EXPECT_EQ(F5().Trimmed(), "");
    EXPECT_EQ(F5(" a b ").Trimmed(), "a b");
}

// Every text length up to past the width, for each way in-place fields copy their text.
template <std::size_t N>
void ExpectEveryLengthStoresPadded() {
    const std::string source = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (std::size_t n = 0; n <= N + 2; ++n) {
        const std::string text = source.substr(0, n);
        std::string expected = text.substr(0, N);
        expected.resize(N, ' ');
        FixedString<N> f(text);
        EXPECT_EQ(f.str(), expected) << "width " << N << ", length " << n;
        f = std::string_view(f.str()).substr(0, n / 2);  // part of its own text
        expected = text.substr(0, std::min(n / 2, N));
        expected.resize(N, ' ');
        EXPECT_EQ(f.str(), expected) << "width " << N << ", own text of length " << n / 2;
    }
}

TEST(FixedStringTest, InPlaceFieldsStoreEveryLengthPadded) {
    ExpectEveryLengthStoresPadded<1>();
    ExpectEveryLengthStoresPadded<3>();
    ExpectEveryLengthStoresPadded<16>();
    ExpectEveryLengthStoresPadded<32>();
}

// Narrow fields hold their characters in place, wide ones on the heap once set: both must
// read, copy and account alike.
TEST(FixedStringTest, WideFieldsReadLikeNarrowOnesAndOwnHeapOnlyWhenSet) {
    using F40 = FixedString<40>;
    static_assert(F5::kInline && FixedString<16>::kInline && !F40::kInline);
    static_assert(sizeof(FixedString<16>) == 16);
    for (const char* text : {"", "   ", "ab", " a long comment of more than forty characters"}) {
        const std::string full = (std::string(text) + std::string(40, ' ')).substr(0, 40);
        F40 w(text);
        EXPECT_EQ(w.str(), full) << '"' << text << '"';
        EXPECT_EQ(w.Trimmed(), TrimBlanks(full));
        F40 copy = w;
        copy = std::string_view(copy.str()).substr(1);  // its own text, moved forward
        EXPECT_EQ(copy.str(), full.substr(1) + " ");
        EXPECT_EQ(w.HeapBytes() > 0, !TrimBlanks(full).empty()) << '"' << text << '"';
        EXPECT_EQ(FixedString<16>(text).HeapBytes(), 0u);
    }
    const FixedString<16> narrow = F40("a name cut from a comment");
    EXPECT_EQ(narrow.str(), "a name cut from ");
    const F40 back = narrow;
    EXPECT_EQ(back.str(), "a name cut from " + std::string(24, ' '));
    F40 w = "x";
    w = "";  // blanked again: reads blank, as a field never set
    EXPECT_EQ(w, F40());
    EXPECT_EQ(w.str(), std::string(40, ' '));

    // A wide field is one pointer in its record; copies own their text apart, a field copied
    // onto itself keeps it, a field moved away from reads blank.
    static_assert(sizeof(F40) == sizeof(void*));
    F40 first = "first";
    F40 second = first;
    second = "second";
    EXPECT_EQ(first.Trimmed(), "first");
    const F40& alias = first;
    first = alias;
    EXPECT_EQ(first.Trimmed(), "first");
    F40 moved = std::move(second);
    EXPECT_EQ(moved.Trimmed(), "second");
    EXPECT_EQ(second.str(), std::string(40, ' '));  // NOLINT: read after the move on purpose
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
