#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "files/file_numbers.h"
#include "files/section_text.h"
#include "model/conversions.h"
#include "model/model_test_util.h"

using namespace pelmo;
using pelmo::test::CommaSymbols;
using pelmo::test::PointSymbols;
using pelmo::test::ScopedRegional;

namespace {

enum : int { kTimes = 1, kPatterns = 2, kGrowth = 3, kPlain = 4 };
constexpr SectionHead kHeads[] = {{"[Times", kTimes}, {"[Patterns", kPatterns}, {"[Relative", kGrowth}};

}  // namespace

TEST(SectionText, HeadsAreFoundAnywhereInTheFirstWordWithoutRegardToCase) {
    struct Case {
        std::string word;
        int state;
    };
    const Case cases[] = {
        {"[PATTERNS]", kPatterns},
        {"[patterns", kPatterns},
        {"x[PaTtErNs]y", kPatterns},
        {"[[Times", kTimes},
        {"[RELATIVE", kGrowth},
        {"[PATTERN", kNoHead},  // shorter than the prefix
        {"PATTERNS", kNoHead},  // no bracket
        {"[P\xC1TTERNS", kNoHead},
        {"[\xE9nd", kNoHead},  // a letter with a mark is no ASCII letter
        {"[END]", kEndHead},
        {"[end", kEndHead},
        {"x[EnD]", kEndHead},
        {"", kNoHead},
        {"[", kNoHead},
    };
    for (const Case& c : cases) EXPECT_EQ(SectionOf(c.word, kHeads), c.state) << c.word;
    // The first head given wins; a head without a bracket is looked for all the same.
    constexpr SectionHead kOverlapping[] = {{"[TIMES", kTimes}, {"[TIM", kPatterns}, {"plain", kPlain}};
    EXPECT_EQ(SectionOf("[times]", kOverlapping), kTimes);
    EXPECT_EQ(SectionOf("[timx", kOverlapping), kPatterns);
    EXPECT_EQ(SectionOf("xPLAINx", kOverlapping), kPlain);
    EXPECT_TRUE(HeadContains("ab[Coor", "[COOR"));
    EXPECT_FALSE(HeadContains("ab[Coo", "[COOR"));
    EXPECT_TRUE(HeadContains("anything", ""));
}

// The reader's words, count and comment are the ones SplitLine gives, under either decimal
// symbol, and its numbers the ones the file numbers read from those words.
TEST(SectionText, ReaderSplitsLinesAsSplitLineDoes) {
    const std::vector<std::string> lines = {
        "001    .6321  .5399  1.0562 ; first",
        "",
        "   ",
        "LINK L-1  8.757179 AT TIME  68 MIN ; ctl 13",
        "\tP.1 ,1.5.2 -0.00 12 -3 1e3  ;  spaced comment  ",
        "; only a comment",
        "GLOBAL  0  ;demand-driven",
        "x 1, 5 2.5E+3 -.25",
        "15O.00 1.31E-06x .5q 20m 0x1A nan",
    };
    for (const RegionalSymbols& symbols : {PointSymbols(), CommaSymbols()}) {
        ScopedRegional regional(symbols);
        SectionLineReader in(lines, kHeads);
        VArray<std::string> words;
        int32_t count = 0;
        std::string comment = "before";
        std::string readerComment = "before";
        for (const std::string& line : lines) {
            ASSERT_TRUE(in.NextLine());
            SplitLine(line, words, count, comment, false);
            if (!line.empty()) readerComment = std::string(in.Comment());
            EXPECT_EQ(std::string(in.Comment()), comment) << line;
            ASSERT_EQ(in.Count(), count) << line;
            for (int32_t i = 1; i <= count + 1; ++i) {
                EXPECT_EQ(std::string(in.Word(i)), words(i)) << line << " word " << i;
                double expected = 0;
                const bool number = FileWordNumber(words(i), expected);
                if (!number) {
                    EXPECT_THROW(in.Double(i), std::invalid_argument) << line << " word " << i;
                    continue;
                }
                EXPECT_EQ(in.Double(i), WordToDouble(words(i))) << line << " word " << i;
                EXPECT_EQ(in.Single(i), WordToSingle(words(i))) << line << " word " << i;
                // A number or count is whole: one with a fraction is refused, never rounded.
                if (expected != std::floor(expected)) {
                    EXPECT_THROW(in.Long(i), LineRefused) << line << " word " << i;
                    EXPECT_THROW(in.Integer(i), LineRefused) << line << " word " << i;
                    continue;
                }
                EXPECT_EQ(in.Long(i), WordToLong(words(i))) << line << " word " << i;
                EXPECT_EQ(in.Integer(i), WordToInteger(words(i))) << line << " word " << i;
            }
        }
        EXPECT_FALSE(in.NextLine());
        EXPECT_EQ(in.LineNumber(), int32_t(lines.size()));
    }
}

TEST(SectionText, ReaderSkipsEmptyLinesStopsAtEndAndKeepsTheCommentOverEmptyLines) {
    const std::vector<std::string> lines = {"; head", "[TIMES] ; t", "",     "PATTERN TIMESTEP 1 ; step",
                                            "",       "[End]",       "after"};
    SectionLineReader in(lines, kHeads);
    ASSERT_TRUE(in.Next());
    EXPECT_EQ(in.LineNumber(), 2);
    EXPECT_EQ(in.Head(), kTimes);
    ASSERT_TRUE(in.NextLine());  // the empty line keeps the head line's comment
    EXPECT_EQ(in.Count(), 0);
    EXPECT_EQ(in.Head(), kNoHead);
    EXPECT_EQ(in.Comment(), "t");
    ASSERT_TRUE(in.Next());
    EXPECT_EQ(in.LineNumber(), 4);
    EXPECT_EQ(in.Head(), kNoHead);
    EXPECT_EQ(in.Comment(), "step");
    EXPECT_EQ(in.Long(3), 1);
    EXPECT_FALSE(in.Next());  // "[End"
    EXPECT_EQ(in.LineNumber(), 6);
    EXPECT_EQ(in.Line(), "[End]");
}

TEST(SectionText, ReaderThrowsWhereSplitLineThrows) {
    const std::string huge = "1.5E400";
    const std::vector<std::string> lines = {"001 1.5", "001 " + huge + " 2.5", "002 40000 -1E400"};
    VArray<std::string> words;
    int32_t count = 0;
    std::string comment;
    EXPECT_THROW(SplitLine(lines[1], words, count, comment, false), std::overflow_error);
    SectionLineReader in(lines, kHeads);
    ASSERT_TRUE(in.Next());
    EXPECT_THROW(in.Next(), std::overflow_error);
    EXPECT_EQ(in.LineNumber(), 2);
    EXPECT_EQ(in.Line(), lines[1]);
    // Numbers beyond their type: the file numbers' errors.
    ASSERT_TRUE(in.Next());
    EXPECT_EQ(in.Long(2), 40000);
    EXPECT_THROW(in.Integer(2), std::overflow_error);
    EXPECT_THROW(in.Double(3), std::overflow_error);
    EXPECT_THROW(WordToDouble(in.Word(3)), std::overflow_error);
}

// A comma between two digits with no blank, where blanks part other words, is a decimal comma
// as a hand in a comma locale types it: the reader refuses its line with that reason. A line
// whose words are all parted by commas, a comma beside a blank or another comma, and a comma
// in the comment are commas that part words.
TEST(SectionText, ADecimalCommaIsRefusedAtItsLine) {
    const std::pair<const char*, bool> cases[] = {
        {"J22  1100,5  2400  14.5", true}, {"P37 J17 J22 110,5 100 .1", true}, {"002,5 2 2 2", true},
        {" 0,5", false},                   {"J22,1100,5,2400", false},        {"J22 , 1100,5", false},
        {"J22 1, 5 2", false},             {"J22 1,,5 2", false},             {"J22 1 2 ; 1,5 m", false},
        {"J22\t1,5", true},                {"A,B 1,5", true},
    };
    for (const auto& [line, told] : cases) {
        EXPECT_EQ(HoldsDecimalComma(line), told) << line;
        const std::vector<std::string> lines = {line};
        SectionLineReader in(lines, kHeads);
        if (!told) {
            EXPECT_NO_THROW(in.Next()) << line;
            continue;
        }
        try {
            in.Next();
            ADD_FAILURE() << line << " is read";
        } catch (const LineRefused& e) {
            EXPECT_EQ(e.ReasonId(), kReasonDecimalComma) << line;
            EXPECT_EQ(in.LineNumber(), 1);
        }
    }
}

// Every line of up to seven bytes over digits, commas, blanks, tabs, a letter and ";" (every
// place a comma can stand against the others): the test agrees with the rule as said above,
// worked out here word by word: before the first ";", a comma between two digits, while some
// gap between two words holds no comma.
TEST(SectionText, TheDecimalCommaTestAgreesWithItsRuleOnEveryShortLine) {
    auto rule = [](const std::string& line) {
        const std::string data = line.substr(0, line.find(';'));
        auto separator = [](char c) { return c == ' ' || c == '\t' || c == ','; };
        auto digit = [](char c) { return c >= '0' && c <= '9'; };
        bool decimal = false;
        for (std::size_t i = 0; i < data.size(); ++i)
            if (data[i] == ',' && i > 0 && i + 1 < data.size() && digit(data[i - 1]) && digit(data[i + 1]))
                decimal = true;
        // The gaps between two words: the separators between the end of one and the next.
        std::vector<std::string> gaps;
        std::string gap;
        bool seenWord = false;
        for (const char c : data) {
            if (separator(c)) {
                gap += c;
                continue;
            }
            if (seenWord && !gap.empty()) gaps.push_back(gap);
            gap.clear();
            seenWord = true;
        }
        bool blankGap = false;
        for (const std::string& g : gaps) blankGap = blankGap || g.find(',') == std::string::npos;
        return decimal && blankGap;
    };
    const std::string alphabet = "1, \t;x";
    std::size_t lines = 0, told = 0;
    for (std::size_t length = 0; length <= 7; ++length) {
        std::vector<std::size_t> at(length, 0);
        for (;;) {
            std::string line;
            for (const std::size_t k : at) line += alphabet[k];
            const bool expected = rule(line);
            ASSERT_EQ(HoldsDecimalComma(line), expected) << "\"" << line << "\"";
            // The reason of a line of more words than its kind has comes after it.
            ASSERT_EQ(LineWordsReason(line, 9, 1), expected ? kReasonDecimalComma : kReasonWordsBeyondFields);
            ++lines;
            told += expected;
            std::size_t k = 0;
            while (k < length && ++at[k] == alphabet.size()) at[k++] = 0;
            if (k == length) break;
        }
    }
    EXPECT_GT(told, 1000u);
    EXPECT_GT(lines, 300000u);
}
