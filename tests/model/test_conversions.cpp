#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

#include "files/file_numbers.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/result_steps.h"
#include "model_test_util.h"
#include "platform/recording_ui.h"
#include "platform/regional.h"
#include "resources/string_table.h"

namespace pelmo {
namespace {

using test::CommaSymbols;
using test::ModelTest;
using test::PointSymbols;
using test::ScopedRegional;

using ConversionTest = ModelTest;

TEST(RoundHalfEvenTest, HalvesGoToTheEvenNeighbour) {
    struct Case {
        double x;
        int32_t expected;
    } cases[] = {{2.5, 2},
                 {3.5, 4},
                 {-2.5, -2},
                 {-3.5, -4},
                 {0.5, 0},
                 {1.5, 2},
                 {2.4999, 2},
                 {2.5001, 3},
                 {-0.5, 0},
                 {-1.2, -1},
                 {7.0, 7},
                 {1e9 + 0.5, 1000000000},
                 {2147483647.4, 2147483647}};
    for (const Case& c : cases) {
        EXPECT_EQ(RoundHalfEven(c.x), c.expected) << c.x;
        if (c.expected >= -32768 && c.expected <= 32767) {
            EXPECT_EQ(RoundHalfEvenInt16(c.x), c.expected) << c.x;
        }
    }
}

TEST(RoundHalfEvenTest, OutOfRangeIsAnOverflow) {
    EXPECT_THROW(RoundHalfEven(2147483647.5), std::overflow_error);  // rounds to 2^31
    EXPECT_THROW(RoundHalfEven(-2147483649.0), std::overflow_error);
    EXPECT_EQ(RoundHalfEven(-2147483648.4), INT32_MIN);
    EXPECT_THROW(RoundHalfEvenInt16(32767.5), std::overflow_error);
    EXPECT_EQ(RoundHalfEvenInt16(-32768.5), -32768);  // -32768 is even
    EXPECT_THROW(RoundHalfEvenInt16(std::nan("")), std::overflow_error);
}

TEST(RoundUpIntTest, SmallestWholeNumberNotBelow) {
    EXPECT_EQ(RoundUpInt(2.0f), 2);
    EXPECT_EQ(RoundUpInt(2.1f), 3);
    EXPECT_EQ(RoundUpInt(-2.5f), -2);
    EXPECT_THROW(RoundUpInt(40000.0f), std::overflow_error);
}

// Regional text -> value, under a point and under a comma decimal symbol.
TEST_F(ConversionTest, SafeConversionsFollowTheRegionalSymbols) {
    struct Case {
        const char* text;
        double point;  // with "." decimal, "," grouping
        double comma;  // with "," decimal, "." grouping
    } cases[] = {
        {"12.5", 12.5, 125}, {"12,5", 125, 12.5},     {"1,234.5", 1234.5, 0},
        {" 7 ", 7, 7},       {"-3", -3, -3},          {"+4", 4, 4},
        {"1E3", 1000, 1000}, {"2.5e-2", 0.025, 0.25}, {"abc", 0, 0},
        {"", 0, 0},          {"12a", 0, 0},           {"E5", 0, 0},
        {"1E", 0, 0},        {"1.2.3", 0, 123},       {".", 0, 0},
        {"-", 0, 0},         {"1 2", 0, 0},
    };
    for (const Case& c : cases) {
        {
            ScopedRegional r(PointSymbols());
            EXPECT_DOUBLE_EQ(SafeCDbl(c.text), c.point) << '"' << c.text << "\" under .";
        }
        {
            ScopedRegional r(CommaSymbols());
            EXPECT_DOUBLE_EQ(SafeCDbl(c.text), c.comma) << '"' << c.text << "\" under ,";
        }
    }
}

// The program's own regional text of a Double reads back as that Double, with the 16 or 17
// digits some values need, under either decimal symbol; others keep their short form.
TEST_F(ConversionTest, RegionalNumberTextReadsBackAsTheSameDouble) {
    const struct {
        double value;
        const char* text;  // under ".": "," under a decimal comma
    } cases[] = {
        {0.1 + 0.2, "0.30000000000000004"},
        {1.0 / 3, "0.3333333333333333"},
        {2.0 / 3, "0.6666666666666666"},
        {1.7976931348623157e308, "1.7976931348623157E+308"},
        {4.9406564584124654e-324, "4.94065645841247E-324"},
        {123456789.12345679, "123456789.12345679"},
        {-9007199254740993.0, "-9007199254740992"},
        {0.1, "0.1"},
        {100, "100"},
        {1e15, "1E+15"},
        {1.5e-7, "1.5E-07"},
        {12.5, "12.5"},
    };
    for (const RegionalSymbols& symbols : {PointSymbols(), CommaSymbols()}) {
        ScopedRegional regional(symbols);
        for (const auto& c : cases) {
            std::string expected = c.text;
            std::replace(expected.begin(), expected.end(), '.', symbols.decimal[0]);
            const std::string text = RegionalNumberText(c.value);
            EXPECT_EQ(text, expected) << c.text;
            EXPECT_EQ(SafeCDbl(text), c.value) << text;
            double typed = 0;
            EXPECT_TRUE(ReadTypedNumber(text, typed)) << text;
            EXPECT_EQ(typed, c.value) << text;
        }
        // Fewer digits round for showing.
        EXPECT_EQ(RegionalNumberText(0.1 + 0.2, 7), std::string("0") + symbols.decimal + "3");
    }
}

TEST_F(ConversionTest, WholeNumberConversionsRoundHalfToEvenAndOverflow) {
    for (auto symbols : {PointSymbols(), CommaSymbols()}) {
        ScopedRegional r(symbols);
        std::string half = "2" + symbols.decimal + "5";
        std::string threeHalf = "3" + symbols.decimal + "5";
        EXPECT_EQ(SafeCInt(half), 2);
        EXPECT_EQ(SafeCInt(threeHalf), 4);
        EXPECT_EQ(SafeCLng("-" + half), -2);
        EXPECT_EQ(SafeCLng("x"), 0);
        EXPECT_FLOAT_EQ(SafeCSng(half), 2.5f);
        EXPECT_THROW(SafeCInt("70000"), std::overflow_error);
        EXPECT_EQ(SafeCLng("70000"), 70000);
        EXPECT_THROW(SafeCSng("1E39"), std::overflow_error);
        EXPECT_THROW(SafeCDbl("1E400"), std::overflow_error);
        // Too small to be held but not zero: beyond its field, as too large is.
        EXPECT_THROW(SafeCDbl("1E-400"), std::overflow_error);
        EXPECT_EQ(SafeCDbl("0E-400"), 0.0);
    }
}

struct SplitCase {
    const char* line;
    bool keepText;
    std::vector<std::string> pointWords;  // with "." decimal
    std::vector<std::string> commaWords;  // with "," decimal
    const char* comment;                  // nullptr: comment keeps its previous value
};

// The writers cut a comment at a zero byte; reading cuts it there too, so that a save and a
// reopen give the comment that was read.
TEST_F(ConversionTest, SplitLineCutsTheCommentAtAZeroByte) {
    using namespace std::string_literals;
    VArray<std::string> words;
    int32_t count = 0;
    std::string comment;
    SplitLine("001 1 .8 ; week\xff\0 tail  "s, words, count, comment, false);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(comment, "week\xff");
    EXPECT_EQ(CleanString(comment, false), comment);
}

TEST_F(ConversionTest, SplitLineTable) {
    const SplitCase cases[] = {
        {"  N1   N2\t12.5 ; first node", false, {"N1", "N2", "12.5"}, {"N1", "N2", "12,5"}, "first node"},
        {"a,b,c", false, {"a", "b", "c"}, {"a", "b", "c"}, ""},
        {"a,b,c", true, {"a,b,c"}, {"a,b,c"}, ""},
        {"; only a comment ", false, {}, {}, "only a comment"},
        {"", false, {}, {}, nullptr},
        // A word with a point that is no number stays as it is: no leading part is read.
        {"P.1 10", false, {"P.1", "10"}, {"P.1", "10"}, ""},
        {"P.1 10", true, {"P.1", "10"}, {"P.1", "10"}, ""},
        {"1.5.2", false, {"1.5.2"}, {"1.5.2"}, ""},
        {"15O.00 1.31E-06x .5q", false, {"15O.00", "1.31E-06x", ".5q"}, {"15O.00", "1.31E-06x", ".5q"}, ""},
        {"x ; a ; b", false, {"x"}, {"x"}, "a ; b"},
        {"\t \t", false, {}, {}, ""},
        {"-.25 1.5E-07 .5", false, {"-0.25", "1.5E-07", "0.5"}, {"-0,25", "1,5E-07", "0,5"}, ""},
        {"N12 007", false, {"N12", "007"}, {"N12", "007"}, ""},
    };
    for (bool comma : {false, true}) {
        ScopedRegional r(comma ? CommaSymbols() : PointSymbols());
        for (const SplitCase& c : cases) {
            VArray<std::string> words;
            int32_t count = -1;
            std::string comment = "previous";
            SplitLine(c.line, words, count, comment, c.keepText);
            const auto& expected = comma ? c.commaWords : c.pointWords;
            SCOPED_TRACE(std::string("line \"") + c.line + "\"" + (comma ? " under ," : " under ."));
            ASSERT_EQ(count, int32_t(expected.size()));
            ASSERT_GE(words.UBound(), 10);
            EXPECT_EQ(words.LBound(), 0);
            for (int32_t i = 1; i <= 10; ++i)
                EXPECT_EQ(words(i), i <= count ? expected[std::size_t(i - 1)] : std::string())
                    << "word " << i;
            EXPECT_EQ(comment, c.comment ? c.comment : "previous");
        }
    }
}

TEST_F(ConversionTest, SplitLineWordsReadBackWithTheSafeConversions) {
    for (bool comma : {false, true}) {
        ScopedRegional r(comma ? CommaSymbols() : PointSymbols());
        VArray<std::string> words;
        int32_t count = 0;
        std::string comment;
        SplitLine("12.5 -0.001 463000.123456789 1E+20 3", words, count, comment, false);
        ASSERT_EQ(count, 5);
        EXPECT_DOUBLE_EQ(SafeCDbl(words(1)), 12.5);
        EXPECT_DOUBLE_EQ(SafeCDbl(words(2)), -0.001);
        EXPECT_DOUBLE_EQ(SafeCDbl(words(3)), 463000.123456789);
        EXPECT_DOUBLE_EQ(SafeCDbl(words(4)), 1E20);
        EXPECT_EQ(SafeCInt(words(5)), 3);
    }
}

TEST_F(ConversionTest, SplitLineHandlesManyWords) {
    std::string line;
    for (int i = 1; i <= 40; ++i) line += "w" + std::to_string(i) + " ";
    VArray<std::string> words;
    int32_t count = 0;
    std::string comment;
    SplitLine(line, words, count, comment, false);
    ASSERT_EQ(count, 40);
    EXPECT_EQ(words(40), "w40");
    EXPECT_EQ(words(1), "w1");
}

// Decimals around the edges of the short way of reading them: digits, exponents, zeros,
// each also negative.
void AddDecimalSweep(std::vector<std::string>& texts) {
    for (const char* mantissa : {"1", "25", "1000001", "123456789012345", "1234567890123456"})
        for (int shift = -8; shift <= 17; ++shift) {
            const std::string digits = mantissa;
            std::string text;
            if (shift < 0)
                text = "0." + std::string(std::size_t(-shift), '0') + digits;
            else if (std::size_t(shift) < digits.size())
                text = digits.substr(0, std::size_t(shift)) + "." + digits.substr(std::size_t(shift));
            else
                text = digits + std::string(std::size_t(shift) - digits.size(), '0') + ".0";
            texts.push_back(text);
            texts.push_back("-" + text);
        }
}

// A word with a point becomes the regional text of its Val value; the reader's short way for
// plain decimals must give exactly that text.
TEST_F(ConversionTest, SplitLineDecimalWordsMatchTheirValText) {
    std::vector<std::string> texts = {"0.0",
                                      "-0.0",
                                      "+1.5",
                                      "00012.500",
                                      "100.",
                                      "1.",
                                      "-.5",
                                      ".",
                                      "-.",
                                      "+.",
                                      "0.0001",
                                      "0.00001",
                                      "-0.00012",
                                      "12345678901234.5",
                                      "123456789012345.",
                                      "1234567890123456.",
                                      "0.123456789012345",
                                      "0.1234567890123456",
                                      "99999999999999.9",
                                      "1.5E3",
                                      "1.5e-2",
                                      "2.5D1",
                                      "1.5x",
                                      "+-1.5",
                                      "--1.5",
                                      "1.2.3",
                                      "A.B",
                                      "463000.123456789",
                                      "0.30000000000000004",
                                      "1000000.000000",
                                      "7.000000000000001"};
    AddDecimalSweep(texts);
    for (bool comma : {false, true}) {
        ScopedRegional r(comma ? CommaSymbols() : PointSymbols());
        for (const std::string& text : texts) {
            VArray<std::string> words;
            int32_t count = 0;
            std::string comment;
            SplitLine("N " + text, words, count, comment, false);
            ASSERT_EQ(count, 2) << text;
            // A number in the files' form is rewritten; any other word stays as it is.
            EXPECT_EQ(words(2), IsPointNumber(text) ? RegionalNumberText(Val(text)) : text)
                << text << (comma ? " under ," : " under .");
        }
    }
    ScopedRegional r(CommaSymbols());
    VArray<std::string> words;
    int32_t count = 0;
    std::string comment;
    SplitLine("00012.500 -0.0 100. 0.0001 -.5", words, count, comment, false);
    EXPECT_EQ(words(1), "12,5");
    EXPECT_EQ(words(2), "0");
    EXPECT_EQ(words(3), "100");
    EXPECT_EQ(words(4), "0,0001");
    EXPECT_EQ(words(5), "-0,5");
}

// The word array keeps the bounds it has always had, and a shorter line leaves no word of
// the longer one behind.
TEST_F(ConversionTest, SplitLineArrayBoundsAndReuse) {
    VArray<std::string> words(5, 7);
    words(5) = "stale";
    int32_t count = 0;
    std::string comment;
    const std::pair<int, int32_t> steps[] = {{0, 10},  {3, 10},  {10, 10}, {11, 16},
                                             {17, 25}, {40, 60}, {2, 10}};
    for (const auto& [n, bound] : steps) {
        std::string line = n == 0 ? " " : "";
        for (int i = 1; i <= n; ++i) line += "w" + std::to_string(i) + " ";
        SplitLine(line, words, count, comment, false);
        ASSERT_EQ(count, n);
        EXPECT_EQ(words.LBound(), 0);
        EXPECT_EQ(words.UBound(), bound) << n << " words";
        for (int32_t i = 0; i <= words.UBound(); ++i)
            EXPECT_EQ(words(i), i >= 1 && i <= n ? "w" + std::to_string(i) : std::string()) << i;
    }
    // The line may be one of the words it is split into.
    SplitLine("a b", words, count, comment, false);
    SplitLine(words(1) + " " + words(2), words, count, comment, false);
    const std::string held = "x y z";
    words(1) = held;
    SplitLine(words(1), words, count, comment, false);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(words(3), "z");
}

// SplitLine's words, for comparing LineWords with it; a word beyond a Double throws there.
struct OldSplit {
    VArray<std::string> words;
    int32_t count = 0;
    std::string comment;
    bool thrown = false;
};
OldSplit SplitTheOldWay(std::string_view line, bool keepText) {
    OldSplit old;
    try {
        SplitLine(line, old.words, old.count, old.comment, keepText);
    } catch (const std::overflow_error&) {
        old.thrown = true;
    }
    return old;
}

// LineWords reads each word as SplitLine's text would read: the same text, the same
// accept/reject decision, the same value (bit for bit) and the same overflow, under every
// decimal symbol, for the words at the edges of its short way.
TEST_F(ConversionTest, LineWordsReadAsSplitLineWords) {
    std::vector<std::string> texts = {"1.5",
                                      "1,5",
                                      "1.",
                                      ".",
                                      "-.5",
                                      "1e3",
                                      "1E3",
                                      "1.2.3",
                                      "",
                                      "-0.0",
                                      "+1.5",
                                      "-",
                                      "+",
                                      "+.",
                                      "-.",
                                      "0.0",
                                      "00012.500",
                                      "0.0001",
                                      "0.00001",
                                      "100.",
                                      "1.5E3",
                                      "1.5e-2",
                                      "2.5D1",
                                      "1.5x",
                                      "--1.5",
                                      "A.B",
                                      "P.1",
                                      "abc",
                                      "12",
                                      "-7",
                                      "007",
                                      "1e999",
                                      "1.e999",
                                      "1.5e400",
                                      "1E-400",
                                      "12345678901234.5",
                                      "123456789012345.",
                                      "1234567890123456.",
                                      "0.123456789012345",
                                      "0.1234567890123456",
                                      "99999999999999.9",
                                      "463000.123456789",
                                      "0.30000000000000004",
                                      "1000000.000000",
                                      "7.000000000000001",
                                      "100000000000000.0",
                                      "0.000100000000000001",
                                      "0." + std::string(45, '0') + "1",
                                      "1." + std::string(45, '0'),
                                      std::string(41, '0') + ".0",
                                      "1" + std::string(20, '0') + ".5",
                                      "[PIPES]",
                                      "1.5[",
                                      "[1.5"};
    AddDecimalSweep(texts);
    // (A decimal symbol of "[" makes every plain decimal's text hold one.)
    const RegionalSymbols symbols[] = {PointSymbols(),
                                       CommaSymbols(),
                                       {"<>", " ", ",", "."},
                                       {"123456789", ",", ".", ","},
                                       {"[", " ", ",", "."}};
    for (const RegionalSymbols& symbol : symbols) {
        ScopedRegional r(symbol);
        // The word near the start of a short line, near the start of a long one, and after
        // more than sixteen bytes (the number reader reads sixteen bytes around the word).
        for (const std::string& text : texts)
            for (const std::string& before :
                 {std::string("  N\t"), std::string("N ") + std::string(16, '#') + " ",
                  std::string(20, ' ') + "N\t"}) {
                const std::string line = before + text + (before.size() > 4 ? "" : "  7 ; note ");
                SCOPED_TRACE("\"" + line + "\" under \"" + symbol.decimal + "\"");
                const OldSplit old = SplitTheOldWay(line, false);
                const VArray<std::string>& words = old.words;
                const int32_t count = old.count;
                const bool thrown = old.thrown;
                LineWords split;
                split.Split(line);
                EXPECT_EQ(split.Failed(), thrown);
                EXPECT_EQ(split.Comment(), before.size() > 4 ? "" : "note");
                if (thrown) {
                    EXPECT_EQ(split.Text(1), "N");
                    EXPECT_EQ(split.Text(count), "");
                    continue;
                }
                ASSERT_EQ(split.Count(), count);
                for (int32_t i = 0; i <= count + 1; ++i) {
                    const std::string expected = i >= 1 && i <= count ? words(i) : std::string();
                    // Asked before the text is made, and after.
                    const bool bracket = expected.find('[') != std::string::npos;
                    EXPECT_EQ(split.TextHoldsBracket(i), bracket) << "word " << i;
                    EXPECT_EQ(split.Text(i), expected) << "word " << i;
                    EXPECT_EQ(split.TextHoldsBracket(i), bracket) << "word " << i;
                    double oldValue = -1, newValue = -1;
                    bool oldOk = false, newOk = false, oldThrew = false, newThrew = false;
                    oldOk = FileWordNumber(expected, oldValue, &oldThrew);
                    try {
                        newOk = split.Number(i, newValue);
                    } catch (const std::overflow_error&) {
                        newThrew = true;
                    }
                    EXPECT_EQ(newThrew, oldThrew) << "word " << i;
                    EXPECT_EQ(newOk, oldOk) << "word " << i;
                    EXPECT_EQ(std::memcmp(&newValue, &oldValue, sizeof oldValue), 0)
                        << "word " << i << ": " << newValue << " against " << oldValue;
                }
            }
    }
}

// Lines as a whole: comment, blanks, tabs and commas, keepText, and the words of a line
// whose later word is beyond a Double.
TEST_F(ConversionTest, LineWordsSplitLikeSplitLine) {
    const char* lines[] = {"",      " ",          "\t \t",        "; only ", "a,b,,c", "x ; a ; b",
                           "a\t;b", " 1.5 , 2.5", "N1 N2 1.5.2;", "p.1 10 ", "$$ 1.5", "[PIPES] 1.e999 2.5"};
    for (bool comma : {false, true}) {
        ScopedRegional r(comma ? CommaSymbols() : PointSymbols());
        for (bool keepText : {false, true})
            for (const char* line : lines) {
                SCOPED_TRACE(std::string("\"") + line + "\"" + (keepText ? " keeping text" : ""));
                const OldSplit old = SplitTheOldWay(line, keepText);
                const VArray<std::string>& words = old.words;
                const int32_t count = old.count;
                const std::string& comment = old.comment;
                const bool thrown = old.thrown;
                LineWords split;
                split.Split(line, keepText);
                EXPECT_EQ(split.Failed(), thrown);
                EXPECT_EQ(split.Comment(), comment);
                if (!thrown) {
                    ASSERT_EQ(split.Count(), count);
                }
                // The words before a failed one are kept, as SplitLine keeps them.
                for (int32_t i = 1; i <= count && (!thrown || i == 1); ++i)
                    EXPECT_EQ(split.Text(i), words(i));
            }
    }
}

// LineWords against a plain reading of the rule: words before the first ";", between
// blanks, tabs and (unless keeping text) commas; the comment after it without its outer
// blanks; a number with a point as the regional text of its value, any other word as it
// stands; each read as the files read a word (whole, or no number).
void ExpectThePlainRule(const std::string& line, bool keepText) {
    SCOPED_TRACE("\"" + line + "\"" + (keepText ? " keeping text" : ""));
    const std::size_t semi = line.find(';');
    const std::string body = line.substr(0, semi);
    std::vector<std::string> expected;
    std::string word;
    for (const char c : body + " ") {
        if (c == ' ' || c == '\t' || (c == ',' && !keepText)) {
            if (!word.empty()) expected.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    std::string comment = semi == std::string::npos ? "" : line.substr(semi + 1);
    comment = TrimBlanks(comment);
    LineWords split;
    split.Split(line, keepText);
    EXPECT_EQ(split.Comment(), comment);
    ASSERT_EQ(split.Count(), int32_t(expected.size()));
    for (int32_t i = 1; i <= split.Count(); ++i) {
        const std::string& raw = expected[std::size_t(i - 1)];
        const bool point = !keepText && raw.find('.') != std::string::npos && IsPointNumber(raw);
        const std::string text = point ? RegionalNumberText(Val(raw)) : raw;
        EXPECT_EQ(split.Text(i), text) << "word " << i;
        double expectedValue = -1, value = -1;
        EXPECT_EQ(split.Number(i, value), FileWordNumber(text, expectedValue)) << "word " << i;
        EXPECT_EQ(std::memcmp(&value, &expectedValue, sizeof value), 0) << "word " << i;
    }
}

// The tokenizer against the plain rule, over lines of every mix of blanks, tabs, commas,
// points, ";" and bytes at or below ',' that separate nothing, at every length and alignment.
TEST_F(ConversionTest, LineWordsMatchThePlainRuleOnMixedLines) {
    const char alphabet[] = {' ', ' ', ' ', '\t', ',', ';', '.', '+',
                             '!', '"', 'a', 'Z',  '1', '0', '-', '\xE9'};
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
    for (int n = 0; n < 3000; ++n) {
        // Lines of up to three blocks of 64 bytes, and long words across the blocks' edges.
        std::string line;
        const uint32_t length = n % 3 == 0 ? next() % 200 : next() % 41;
        const bool longWords = n % 5 == 0;
        for (uint32_t k = 0; k < length; ++k) {
            const char c = alphabet[next() % sizeof alphabet];
            line.append(longWords && c == 'a' ? next() % 70 : 1, c);
        }
        for (bool keepText : {false, true}) ExpectThePlainRule(line, keepText);
    }
}

// Lines that end, or whose words end, just before, on and just after the edges of the
// blocks of sixteen and 64 bytes the reader marks at once.
TEST_F(ConversionTest, LineWordsAtTheEdgesOfBlocks) {
    for (std::size_t length : {1, 2, 15, 16, 17, 31, 32, 33, 63, 64, 65, 127, 128, 129, 191, 192, 193}) {
        const std::string filled = [length] {
            std::string s;
            while (s.size() < length) s += "ab ";
            return s.substr(0, length);
        }();
        const std::string number = length >= 4 ? std::string(length - 4, ' ') + "-1.5" : "7";
        for (const std::string& line :
             {filled, std::string(length, 'x'), std::string(length - 1, 'y') + ".", number, number + "   ",
              std::string(length, 'z') + "  ; note ", "1." + std::string(length, '5') + " 2.5",
              std::string(length, ' ') + "3.25 4"})
            for (bool keepText : {false, true}) ExpectThePlainRule(line, keepText);
    }
}

// Words with and without points that begin, hold their point or end just before, on and
// just after the edges of the 64-byte blocks, with a word of either kind right after them.
TEST_F(ConversionTest, LineWordsWithPointsAroundTheEdgesOfBlocks) {
    const std::string words[] = {"1.5", "-.25", "12", "x.y.z", ".", "1" + std::string(70, '0') + ".5", "ab"};
    for (std::size_t edge : {64, 128})
        for (std::size_t end = edge - 4; end <= edge + 4; ++end)
            for (const std::string& word : words)
                for (const char* after : {"", " 2.5", " 7", ",3.", "; c"}) {
                    if (word.size() > end) continue;
                    const std::string line = std::string(end - word.size(), ' ') + word + after;
                    ExpectThePlainRule(line, false);
                    ExpectThePlainRule("z " + line.substr(2), false);
                }
}

// One reader kept over a change of the regional symbols writes and reads its point words
// with the symbol in force when each line is split.
TEST_F(ConversionTest, LineWordsFollowAChangeOfTheSymbols) {
    LineWords split;
    const RegionalSymbols symbols[] = {PointSymbols(), CommaSymbols(), {"<>", " ", ",", "."}, PointSymbols()};
    for (const RegionalSymbols& symbol : symbols) {
        ScopedRegional r(symbol);
        SCOPED_TRACE(symbol.decimal);
        split.Split("N 12.5 .25");
        EXPECT_EQ(split.Text(2), "12" + symbol.decimal + "5");
        EXPECT_EQ(split.Text(3), "0" + symbol.decimal + "25");
        double value = 0;
        ASSERT_TRUE(split.Number(2, value));
        EXPECT_EQ(value, 12.5);
    }
}

// Regional numbers with grouping symbols and long digit strings read as before.
TEST_F(ConversionTest, RegionalNumbersWithGroupingAndManyDigits) {
    const std::string many = std::string(150, '1') + "E-140";
    const std::string manyFraction = "0." + std::string(200, '0') + "25E201";
    struct Case {
        std::string text;
        double point;  // "." decimal, "," grouping; NaN: no number
        double comma;  // "," decimal, "." grouping
    } cases[] = {
        {"1,234,567.25", 1234567.25, NAN},
        {"1.234.567,25", NAN, 1234567.25},
        {"1,,2", 12, NAN},
        {",5", NAN, 0.5},
        {"1,234", 1234, 1.234},
        {"-1,000E2", -100000, -100},
        {"1,.5", 1.5, NAN},
        {many, 1.1111111111e9, 1.1111111111e9},
        {manyFraction, 2.5, 2.5e202},
        {"0,0", 0, 0},
        {"12.", 12, 12},
    };
    for (const Case& c : cases)
        for (bool comma : {false, true}) {
            ScopedRegional r(comma ? CommaSymbols() : PointSymbols());
            const double expected = comma ? c.comma : c.point;
            double value = -1;
            const bool ok = ReadSplitWord(c.text, value);
            EXPECT_EQ(ok, !std::isnan(expected)) << c.text << (comma ? " under ," : " under .");
            if (ok && !std::isnan(expected)) {
                EXPECT_NEAR(value, expected, std::fabs(expected) * 1e-9) << c.text;
            }
        }
}

// Every number reads as the correctly rounded double of its text, by the short way for few
// digits as by the long one: compared bit for bit with the standard conversion.
TEST_F(ConversionTest, NumbersReadAsTheirCorrectlyRoundedValue) {
    ScopedRegional r(PointSymbols());
    std::vector<std::string> texts;
    for (const char* digits : {"1", "7", "3", "123456789012345", "999999999999999", "9007199254740993",
                               "1234567890123456789", "0000000000000000000012", "100000000000000000000000"})
        for (int exponent :
             {-330, -310, -45, -30, -23, -22, -21, -16, -8, -1, 0, 1, 5, 15, 16, 22, 23, 37, 300})
            for (const char* point : {"", ".", ".5", ".000001"}) {
                texts.push_back(std::string(digits) + point + "E" + std::to_string(exponent));
                texts.push_back("-0" + std::string(digits) + point + "e" + std::to_string(exponent));
            }
    for (const std::string& text : texts) {
        double expected = 0;
        const char* begin = text.data() + (text[0] == '-' ? 1 : 0);
        const auto result = std::from_chars(begin, text.data() + text.size(), expected);
        if (result.ec == std::errc::result_out_of_range) continue;  // overflow and underflow: tested apart
        if (text[0] == '-') expected = -expected;
        double value = 0;
        ASSERT_TRUE(ReadSplitWord(text, value)) << text;
        EXPECT_EQ(value, expected) << text;
        EXPECT_EQ(Val(text), expected) << text;
    }
}

// Plain words ("-digits<decimal>digits", no exponent), the form nearly every number in a
// section file has, read bit for bit as the standard conversion reads them under either
// decimal symbol: up to 15 significant digits and past it, leading and trailing zeros, long
// fractions, a negative zero.
TEST_F(ConversionTest, PlainDecimalWordsReadAsTheirCorrectlyRoundedValue) {
    std::vector<std::string> texts = {
        "0",   "-0",    "0.0",     "-0.000", "7.",  ".5",         "-.25",
        "140", "152.4", "73.8226", "0.1",    "0.3", "-0.6128347", "9.999999999999999"};
    for (const char* digits : {"1", "123456789012345", "999999999999999", "1234567890123456",
                               "9007199254740993", "000000000000000000000000012", "100000000000000000000000"})
        for (std::size_t point :
             {std::size_t(0), std::size_t(1), std::size_t(7), std::size_t(15), std::size_t(23)}) {
            std::string text(digits);
            if (point > text.size()) text.insert(0, point - text.size(), '0');
            text.insert(text.size() - point, ".");
            texts.push_back(text);
            texts.push_back("-" + text);
        }
    for (bool comma : {false, true}) {
        ScopedRegional r(comma ? CommaSymbols() : PointSymbols());
        for (const std::string& pointText : texts) {
            double expected = 0;
            const char* begin = pointText.data() + (pointText[0] == '-' ? 1 : 0);
            std::from_chars(begin, pointText.data() + pointText.size(), expected);
            if (pointText[0] == '-') expected = -expected;
            std::string text = pointText;
            if (comma) std::replace(text.begin(), text.end(), '.', ',');
            double value = 1;
            ASSERT_TRUE(ReadSplitWord(text, value)) << text;
            EXPECT_EQ(value, expected) << text;
            EXPECT_EQ(std::signbit(value), std::signbit(expected)) << text;
        }
    }
}

TEST(ValTest, ReadsTheLeadingNumberWithAPoint) {
    struct Case {
        const char* text;
        double value;
    } cases[] = {{"12.5abc", 12.5}, {"P.1", 0},    {"1.5.2", 1.5},  {"-.5", -0.5},
                 {"  3", 3},        {"1e3", 1000}, {"1.5E", 1.5},   {"2D2", 200},
                 {"", 0},           {".", 0},      {"+.5e-1", 0.05}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(Val(c.text), c.value) << c.text;
    EXPECT_THROW(Val("1E400"), std::overflow_error);
    ScopedRegional r(CommaSymbols());
    EXPECT_DOUBLE_EQ(Val("0.5"), 0.5);  // locale-free
}

TEST_F(ConversionTest, ShortNumberTextIsLocaleFree) {
    struct FloatCase {
        float v;
        const char* text;
    } floats[] = {{0.5f, " .5"},
                  {-0.25f, "-.25"},
                  {0.0f, " 0"},
                  {-0.0f, " 0"},
                  {12.0f, " 12"},
                  {1234567.0f, " 1234567"},
                  // Seven digits, or as many more as the Single needs to read back.
                  {12345678.0f, " 12345678"},
                  {123456780.0f, " 1.2345678E+08"},
                  {1.2345678e10f, " 1.2345678E+10"},
                  {3.4028235e38f, " 3.4028235E+38"},
                  {1.17549435e-38f, " 1.1754944E-38"},
                  {1234.5678f, " 1234.5677"},  // the Single nearest to 1234.5678
                  {0.1234567f, " .1234567"},
                  {1.2e7f, " 1.2E+07"},
                  {0.00001f, " 1E-05"},
                  {0.0001f, " .0001"},
                  {100.1f, " 100.1"},
                  {1.5e-7f, " 1.5E-07"},
                  {-1.0f, "-1"},
                  {0.1f, " .1"},
                  {3.14159274f, " 3.1415927"}};
    struct DoubleCase {
        double v;
        const char* text;
    } doubles[] = {{0.1, " .1"},     {123456789012345.0, " 123456789012345"},
                   {1e15, " 1E+15"}, {463000.123456789, " 463000.123456789"},
                   {-1.5, "-1.5"},   {-0.001, "-.001"},
                   {1e-5, " 1E-05"}};
    for (auto symbols : {PointSymbols(), CommaSymbols()}) {
        ScopedRegional r(symbols);
        for (const FloatCase& c : floats) EXPECT_EQ(ShortNumberText(c.v), c.text) << c.v;
        for (const DoubleCase& c : doubles) EXPECT_EQ(ShortNumberText(c.v), c.text) << c.v;
        EXPECT_EQ(ShortNumberText(int32_t(12)), " 12");
        EXPECT_EQ(ShortNumberText(int32_t(-3)), "-3");
    }
}

TEST_F(ConversionTest, ShortNumberTextReadsBackThroughSplitLine) {
    const double values[] = {0.5, -0.25, 1e-7, 123456.789, 1e15, -463000.123456789, 2.0 / 3.0};
    for (auto symbols : {PointSymbols(), CommaSymbols()}) {
        ScopedRegional r(symbols);
        for (double v : values) {
            VArray<std::string> words;
            int32_t count = 0;
            std::string comment;
            SplitLine(ShortNumberText(v), words, count, comment, false);
            ASSERT_EQ(count, 1);
            EXPECT_NEAR(SafeCDbl(words(1)), v, std::abs(v) * 1e-14) << ShortNumberText(v);
        }
    }
}

TEST_F(ConversionTest, StoredNumbersReadUnderEitherSymbol) {
    for (auto symbols : {PointSymbols(), CommaSymbols()}) {
        ScopedRegional r(symbols);
        EXPECT_DOUBLE_EQ(ParseStoredNumber("0.01"), 0.01);
        EXPECT_DOUBLE_EQ(ParseStoredNumber(".01"), 0.01);
        EXPECT_DOUBLE_EQ(ParseStoredNumber("40"), 40);
    }
    ScopedRegional r(CommaSymbols());
    EXPECT_DOUBLE_EQ(ParseStoredNumber("0,01"), 0.01);
}

TEST_F(ConversionTest, CleanStringAndStripQuotes) {
    EXPECT_EQ(CleanString("ab c", true), "abc");
    EXPECT_EQ(CleanString("  ab c  ", false), "ab c");
    EXPECT_EQ(CleanString(std::string("ab\0cd", 5), false), "ab");
    EXPECT_EQ(CleanString("\tab\t", false), "\tab\t");  // only blanks count
    struct Case {
        const char* in;
        const char* out;
        int16_t result;
    } cases[] = {{"\"abc def\"", "abc def", 0},
                 {"\"abc", "\"abc", -1},
                 {"\"", "\"", -1},
                 {"\"\"", "", 0},
                 {"abc", "abc", -1}};
    for (const Case& c : cases) {
        std::string t = c.in;
        EXPECT_EQ(StripQuotes(t), c.result) << c.in;
        EXPECT_EQ(t, c.out);
    }
}

TEST_F(ConversionTest, SplitComment) {
    std::string text, comment = "kept";
    SplitComment("  name ;  the rest ", text, comment);
    EXPECT_EQ(text, "name");
    EXPECT_EQ(comment, "  the rest ");
    comment = "kept";
    SplitComment("name;", text, comment);  // a ";" at the end stays in the text
    EXPECT_EQ(text, "name;");
    EXPECT_EQ(comment, "kept");
    SplitComment(" plain ", text, comment);
    EXPECT_EQ(text, "plain");
    EXPECT_EQ(comment, "kept");
}

TEST_F(ConversionTest, TimeToHours) {
    EXPECT_FLOAT_EQ(TimeToHours("0:90"), 1.5f);
    EXPECT_FLOAT_EQ(TimeToHours("1:30"), 1.5f);
    EXPECT_FLOAT_EQ(TimeToHours("2:45"), 2.75f);
    EXPECT_FLOAT_EQ(TimeToHours("1:30:15"), 1.0f);
    EXPECT_FLOAT_EQ(TimeToHours("7.25"), 7.25f);
    ScopedRegional r(CommaSymbols());
    EXPECT_FLOAT_EQ(TimeToHours("7,25"), 7.25f);
}

TEST_F(ConversionTest, InterpolateStep) {
    EXPECT_FLOAT_EQ(InterpolateStep(0, 10, 1, 5), 0);
    EXPECT_FLOAT_EQ(InterpolateStep(0, 10, 3, 5), 5);
    EXPECT_FLOAT_EQ(InterpolateStep(0, 10, 5, 5), 10);
}

TEST_F(ConversionTest, FormatDecimals) {
    struct Case {
        const char* value;  // in the point format
        int16_t decimals;
        const char* point;
        const char* comma;
    } cases[] = {{"2.456", 2, "2.46", "2,46"}, {"2.4", 0, "2", "2"},          {"2.5", 0, "3", "3"},
                 {"0.125", 2, "0.13", "0,13"}, {"-0.001", 2, "0.00", "0,00"}, {"9.995", 2, "10.00", "10,00"},
                 {"-1.25", 1, "-1.3", "-1,3"}, {"7", 3, "7.000", "7,000"},    {"x", 1, "0.0", "0,0"}};
    for (const Case& c : cases) {
        {
            ScopedRegional r(PointSymbols());
            EXPECT_EQ(FormatDecimals(c.value, c.decimals), c.point) << c.value;
        }
        ScopedRegional r(CommaSymbols());
        std::string regional = c.value;
        for (char& ch : regional)
            if (ch == '.') ch = ',';
        EXPECT_EQ(FormatDecimals(regional, c.decimals), c.comma) << regional;
    }
}

TEST_F(ConversionTest, IsNumericText) {
    EXPECT_TRUE(IsNumericText(".5"));
    EXPECT_TRUE(IsNumericText("-.x"));
    EXPECT_FALSE(IsNumericText("."));
    EXPECT_FALSE(IsNumericText(""));
    EXPECT_TRUE(IsNumericText("12"));
    ScopedRegional r(CommaSymbols());
    EXPECT_TRUE(IsNumericText("0,5"));
    EXPECT_TRUE(IsNumericText(".5"));
}

TEST_F(ConversionTest, RegionalSettingsCheck) {
    ScopedRecordingUi ui;
    AppObject().Name = "Pelmo test";
    EXPECT_EQ(GetLocaleSymbol(0), ".");
    EXPECT_EQ(GetLocaleSymbol(3), ",");
    EXPECT_EQ(GetLocaleSymbol(4), "");
    EXPECT_EQ(CheckRegionalSettings(), 1);
    EXPECT_TRUE(ui.messages.empty());

    ScopedRegional r({",", ".", ",", ","});
    bool hidden = false;
    EXPECT_EQ(CheckRegionalSettings([&] { hidden = true; }), 0);
    EXPECT_TRUE(hidden);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].prompt, Str(2150) + "\r\n" + Str(2151) + "\r\n" + Str(2152));
    EXPECT_EQ(ui.messages[0].title, "Pelmo test");
    EXPECT_EQ(ui.messages[0].style, vbOKOnly);
}

TEST_F(ConversionTest, AnEmptyRegionalSymbolDoesNotStopTheStartUp) {
    ScopedRecordingUi ui;
    // A locale that leaves its currency grouping empty (the C locale of the tests leaves
    // every grouping empty): no symbol left over from before stands in for it.
    ScopedRegional r({",", ".", ",", "."});
    LoadRegionalFromSystem();
    EXPECT_EQ(GetLocaleSymbol(0), ".");
    EXPECT_EQ(GetLocaleSymbol(3), "");
    EXPECT_EQ(CheckRegionalSettings(), 1);
    EXPECT_TRUE(ui.messages.empty());
    // A comma locale without grouping symbols.
    SetRegional(RegionalFromLocale(",", "", ",", "", RegionalSymbols()));
    EXPECT_EQ(CheckRegionalSettings(), 1);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_DOUBLE_EQ(SafeCDbl("1,5"), 1.5);
    EXPECT_DOUBLE_EQ(SafeCDbl("1.5"), 0);  // no grouping symbol to skip
}

// The readings of text and the checked narrowings refuse what they cannot give, never
// throwing: a number beyond a Double, a whole number beyond its type, a Single's overflow.
TEST_F(ConversionTest, CheckedConversionsRefuseInsteadOfThrowing) {
    const std::string nines(39, '9');
    for (bool comma : {false, true}) {
        ScopedRegional r(comma ? CommaSymbols() : PointSymbols());
        double value = 7;
        bool tooLarge = false;
        EXPECT_FALSE(ReadSplitWord("1e400", value, &tooLarge));
        EXPECT_TRUE(tooLarge);
        EXPECT_EQ(value, 7);
        EXPECT_FALSE(ReadSplitWord("-1E999", value));
        EXPECT_TRUE(ReadSplitWord(nines, value, &tooLarge));
        EXPECT_FALSE(tooLarge);
        EXPECT_FALSE(ReadSplitWord("word", value, &tooLarge));
        EXPECT_FALSE(tooLarge);
        EXPECT_TRUE(std::isinf(ParseStoredNumber("1.5e400")));
        EXPECT_TRUE(std::isinf(ParseStoredNumber("-1e400")));
        EXPECT_LT(ParseStoredNumber("-1e400"), 0);
        EXPECT_EQ(ParseStoredNumber("word"), 0);
    }
    int32_t whole = 5;
    EXPECT_FALSE(RoundToLong(2147483647.5, whole));
    EXPECT_FALSE(RoundToLong(NAN, whole));
    EXPECT_EQ(whole, 5);
    EXPECT_TRUE(RoundToLong(-2147483648.0, whole));
    EXPECT_EQ(whole, INT32_MIN);
    EXPECT_TRUE(RoundToLong(2.5, whole));
    EXPECT_EQ(whole, 2);
    int16_t small = 5;
    EXPECT_FALSE(RoundToInteger(32767.5, small));
    EXPECT_TRUE(RoundToInteger(-32768.4, small));
    EXPECT_EQ(small, -32768);
    float single = 1;
    EXPECT_FALSE(NarrowToSingle(1e39, single));
    EXPECT_FALSE(NarrowToSingle(INFINITY, single));
    EXPECT_EQ(single, 1);
    EXPECT_TRUE(NarrowToSingle(1e-46, single));
    EXPECT_EQ(single, 0);
    EXPECT_TRUE(NarrowToSingle(-3.4e38, single));
}

// The time bar's last step: every report time of a long run, far past a 16-bit count.
TEST(LastResultStepTest, EveryReportTimeOfALongRunIsCounted) {
    const struct {
        float duration, step;
        int32_t last;
    } cases[] = {
        {24, 1, 24},
        {8760, 0.25f, 35040},          // a year of quarter hours
        {525600, 15, 35040},           // the same in minutes
        {8191.75f, 0.25f, 32767},      // the most a 16-bit count held
        {31536000, 1, 31536000},       // a year of seconds
        {1e10f, 1, kMostResultSteps},  // beyond a Long: as far as one reaches
        {24, 0, 0},
        {-5, 1, 0},
        {NAN, 1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LastResultStep(c.duration, c.step), c.last) << c.duration << " " << c.step;
}

}  // namespace
}  // namespace pelmo
