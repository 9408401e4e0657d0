#include <gtest/gtest.h>

#include <stdexcept>

#include "files/pat_file.h"
#include "files/section_test_util.h"
#include "files/section_text.h"

namespace pelmo::test {
namespace {

// Everything the patterns file fills, for comparing two reads.
struct PatSnapshot {
    int32_t step = 0, unit = 0;
    std::string stepComment;
    std::vector<int32_t> numbers, lengths;
    std::vector<std::vector<float>> values;
    std::vector<std::string> comments;
    std::vector<std::vector<float>> days;
    std::vector<std::string> dayComments;
    std::vector<std::pair<float, std::string>> leakage, correction;
    std::vector<int32_t> leakageDefined, correctionDefined;
    std::vector<std::string> growth;
    bool operator==(const PatSnapshot&) const = default;
};

PatSnapshot TakePat() {
    PatSnapshot s;
    s.step = PatternTimeStep;
    s.unit = PatternTimeUnit;
    s.stepComment = PatternTimeComment;
    for (int32_t slot = 1; slot <= HourPatternCount; ++slot) {
        s.numbers.push_back(HourPatternNumbers(slot));
        s.lengths.push_back(HourPatternLengths(slot));
        s.comments.push_back(HourPatternComments(slot).Trimmed());
        std::vector<float> v;
        for (int32_t j = 1; j <= HourPatternLengths(slot); ++j) v.push_back(HourPatternValues(slot, j));
        s.values.push_back(v);
    }
    for (int32_t n = 0; n <= DayPatternValues.UBound(2); ++n) {
        std::vector<float> v;
        for (int32_t d = 1; d <= DayPatternNumbers(n); ++d) v.push_back(DayPatternValues(d, n));
        s.days.push_back(v);
        s.dayComments.push_back(DayPatternComments(n).Trimmed());
    }
    for (int32_t n = 0; n <= LeakageRates.UBound(); ++n) {
        s.leakage.emplace_back(LeakageRates(n).Value, LeakageRates(n).Comment.Trimmed());
        s.leakageDefined.push_back(LeakageDefined(n));
    }
    for (int32_t n = 0; n <= CorrectionFactors.UBound(); ++n) {
        s.correction.emplace_back(CorrectionFactors(n).Value, CorrectionFactors(n).Comment.Trimmed());
        s.correctionDefined.push_back(CorrectionDefined(n));
    }
    for (int32_t n = 0; n <= GrowthRates.UBound(); ++n) {
        std::string g;
        for (int32_t j = 1; j <= 5; ++j)
            g += std::to_string(GrowthRates(n).Years(j)) + "/" +
                 std::to_string(GrowthRates(n).Percentages(j)) + " ";
        s.growth.push_back(g + GrowthRates(n).Comment.Trimmed());
    }
    return s;
}

class PatFileTest : public SectionFileTest {
protected:
    void SetUp() override {
        SectionFileTest::SetUp();
        AppObject().Files().PATfile = "NET.PAT";
    }
    // The opening course: the counting pass, then the reader.
    static bool ReadText(const std::vector<std::string>& lines) {
        EXPECT_TRUE(CountPatterns(lines));
        return ReadPatFile(lines);
    }
    bool ReadProjectFile() { return ReadText(FileLines("NET.PAT")); }
};

class PatRoundTrip : public PatFileTest, public ::testing::WithParamInterface<RegionalSymbols> {};

TEST_P(PatRoundTrip, ReadsWritesTheSameBytesAndReadsBackTheSameModel) {
    ScopedRegional regional(GetParam());
    const std::string original = CopyFixture("pat/net.pat", "NET.PAT");
    ASSERT_TRUE(ReadProjectFile()) << ui_.AllPrompts();

    EXPECT_EQ(PatternTimeStep, 15);
    EXPECT_EQ(PatternTimeUnit, 1);
    EXPECT_EQ(PatternTimeComment, "quarter hours");
    // Runs of one number make slots: 1, 2, 3, 4 and 5.
    EXPECT_EQ(HourPatternCount, 5);
    EXPECT_EQ(HourPatternMaxLength, 13);
    PatSnapshot first = TakePat();
    EXPECT_EQ(first.numbers, (std::vector<int32_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(first.lengths, (std::vector<int32_t>{12, 13, 1, 1, 1}));
    EXPECT_FLOAT_EQ(HourPatternValues(1, 1), 0.5f);
    EXPECT_FLOAT_EQ(HourPatternValues(1, 12), 1.6f);
    EXPECT_FLOAT_EQ(HourPatternValues(2, 13), -0.25f);
    EXPECT_EQ(first.comments[0], "morning");
    EXPECT_EQ(first.comments[4], "five");
    // A day factor of 0 is kept as -99.
    EXPECT_EQ(DayPatternNumbers(1), 7);
    EXPECT_FLOAT_EQ(DayPatternValues(3, 1), -99.0f);
    EXPECT_EQ(DayPatternNumbers(2), 0);
    EXPECT_EQ(DayPatternNumbers(3), 2);
    EXPECT_FLOAT_EQ(DayPatternValues(1, 3), 1.25f);
    // Leakage entries 2 and 7: the array reaches 7, only those two are defined.
    EXPECT_EQ(LeakageRates.UBound(), 7);
    EXPECT_EQ(first.leakageDefined, (std::vector<int32_t>{0, 0, 1, 0, 0, 0, 0, 1}));
    EXPECT_FLOAT_EQ(LeakageRates(7).Value, 12.5f);
    EXPECT_FLOAT_EQ(CorrectionFactors(1).Value, 1.05f);
    EXPECT_EQ(GrowthRates(1).Years(1), 2000);
    EXPECT_EQ(GrowthRates(1).Years(2), 2010);
    EXPECT_FLOAT_EQ(GrowthRates(1).Percentages(2), 2.25f);
    EXPECT_EQ(GrowthRates(1).Comment.Trimmed(), "new estate");

    ASSERT_TRUE(WritePatFile("~TMP.PAT")) << ui_.AllPrompts();
    EXPECT_EQ(FileBytes("NET.PAT"), original);
    EXPECT_EQ(FileBytes("PAT.BAK"), original);
    EXPECT_FALSE(Exists("~TMP.PAT"));

    ResetModelState();
    ASSERT_TRUE(ReadProjectFile());
    EXPECT_EQ(TakePat(), first);
    EXPECT_TRUE(ui_.messages.empty()) << ui_.AllPrompts();
}

INSTANTIATE_TEST_SUITE_P(Decimal, PatRoundTrip, ::testing::ValuesIn(BothDecimalSymbols()), SymbolName);

TEST_F(PatFileTest, BadLineIsReportedWithItsNumberAndKeepsWhatWasReadBefore) {
    CopyFixture("pat/bad_leakage.pat", "NET.PAT");
    EXPECT_FALSE(ReadProjectFile());
    ExpectLineErrorShown(
        "Error in line 9 of pattern file NET.PAT:\r\n004 2.5 7 ; three fields\r\n"
        "The line does not have the number of words its section asks for.",
        true);
    // The time step, the hour pattern and the first leakage entry were read before.
    EXPECT_EQ(PatternTimeStep, 2);
    EXPECT_EQ(HourPatternNumbers(1), 5);
    EXPECT_FLOAT_EQ(HourPatternValues(1, 2), 1.2f);
    EXPECT_EQ(LeakageDefined(3), 1);
}

// Lines that are refused with the message, each after a valid start.
TEST_F(PatFileTest, UnrecognisedLinesAreRefused) {
    struct Case {
        std::vector<std::string> lines;
        int32_t badLine;
    };
    const Case cases[] = {
        {{"[TIMES]", "TIMESTEP 15"}, 2},                     // fewer than 3 fields
        {{"[PATTERNS]", "1 1.0", "7"}, 3},                   // one field
        {{"[DAYFACTORS]", "3"}, 2},                          // one field
        {{"[CORRECTION]", "1 1.1 ; ok", "2"}, 3},            // one field
        {{"[LEAKAGE]", "1"}, 2},                             // one field
        {{"[RELATIVE GROWTH]", "1 2000", "1 1.5", "2"}, 4},  // one field
    };
    for (const Case& c : cases) {
        ui_.Clear();
        EXPECT_FALSE(ReadText(c.lines)) << c.lines.back();
        ASSERT_EQ(ui_.messages.size(), 1u) << c.lines.back();
        EXPECT_EQ(ui_.messages[0].prompt,
                  "Error in line " + std::to_string(c.badLine) + " of pattern file NET.PAT:\r\n" +
                      c.lines.back() +
                      "\r\nThe line does not have the number of words its section asks for.");
    }
}

// A number that cannot be read, or more than the line or the tables may hold, is the line's
// error too (not a failure shown only in the status bar).
TEST_F(PatFileTest, RunTimeErrorsAreLineErrors) {
    const std::string noNumber = "A word of the line is not a number.";
    const std::string beyond = "A number of the line is beyond what its field can hold.";
    const std::string words = "The line does not have the number of words its section asks for.";
    const std::string belowOne = "The number at the start of the line must be 1 or more.";
    const std::string notWhole =
        "A number of the line that numbers or counts something is no whole number: it would be read as "
        "another.";
    const std::string step =
        "The time step of the patterns of the line lies outside what the calculation takes. Type a whole "
        "number from 1 to 2147483647.";
    const std::string multiplier =
        "The value of a pattern of the line lies outside what the calculation takes. Type a number from "
        "-1E+10 to 1E+10.";
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"[PATTERNS]", "1 1.0 x"}, noNumber},
        {{"[PATTERNS]", "-1 1.0"}, "The number at the start of the line may not be below 0."},
        {{"[DAYFACTORS]", "1 1 1 1 1 1 1 1 1"}, words},   // eight day factors
        {{"[RELATIVE GROWTH]", "1 1 2 3 4 5 6"}, words},  // six years
        {{"[LEAKAGE]", "-1 5"}, belowOne},                // no entry -1
        {{"[DAYFACTORS]", "2000000000 1"}, beyond},       // not sized for
        {{"[TIMES]", "PATTERN TIMESTEP 9999999999"}, step},
        // What the pattern windows take, and no more: a multiplier or factor of the file
        // that a Single holds (3.4E+38) but no window and no calculation takes.
        {{"[PATTERNS]", "1 1 3.4E+38"}, multiplier},
        {{"[DAYFACTORS]", "1 1 1 -1E11"}, multiplier},
        {{"[LEAKAGE]", "1 3.4E+38"}, multiplier},
        {{"[CORRECTION]", "1 1E39"}, multiplier},
        // A number of an entry or a year is whole: "1.5" is not entry 2.
        {{"[DAYFACTORS]", "1.5 1"}, notWhole},
        {{"[LEAKAGE]", "2.5 1"}, notWhole},
        {{"[RELATIVE GROWTH]", "1 1995.5"}, notWhole},
    };
    for (const auto& [lines, reason] : cases) {
        ui_.Clear();
        EXPECT_FALSE(ReadText(lines)) << lines.back();
        ASSERT_EQ(ui_.messages.size(), 1u) << lines.back();
        EXPECT_EQ(ui_.messages[0].prompt,
                  "Error in line 2 of pattern file NET.PAT:\r\n" + lines.back() + "\r\n" + reason);
        EXPECT_EQ(ui_.statusText, "Add...");
    }
}

// A growth entry whose years add up to 0 is never written back: its years line is refused,
// whether the section ends after it or another entry's percentages line follows it.
TEST_F(PatFileTest, YearlessGrowthEntryIsRefusedAtItsYearsLine) {
    const std::vector<std::vector<std::string>> cases = {
        {"[RELATIVE GROWTH]", "1 1995 2005", "1 1 1", "2 0 0 ; no years"},
        {"[RELATIVE GROWTH]", "1 1995 2005", "1 1 1", "2 0 0 ; no years", "[TIMES]"},
        {"[RELATIVE GROWTH]", "1 1995 2005", "1 1 1", "2 0 0 ; no years", "1 1995 2006"},
        {"[RELATIVE GROWTH]", "1 1995 2005", "1 1 1", "2 0 ; no years", "1 5 6 ; entry 1 again"},
    };
    for (const auto& lines : cases) {
        ui_.Clear();
        EXPECT_FALSE(ReadText(lines)) << lines.back();
        ASSERT_EQ(ui_.messages.size(), 1u) << lines.back();
        EXPECT_EQ(ui_.messages[0].prompt,
                  "Error in line 4 of pattern file NET.PAT:\r\n" + lines[3] +
                      "\r\nA growth entry without years would be lost at the next save.");
    }
    // Its own percentages line is refused as before; an entry with years stays even when
    // the next line names another entry.
    ui_.Clear();
    EXPECT_FALSE(ReadText({"[RELATIVE GROWTH]", "2 0 ; no years", "2 1"}));
    ASSERT_TRUE(ReadText({"[RELATIVE GROWTH]", "1 1995 2005", "1 1 1", "2 2000 ; years", "1 3"}));
    EXPECT_EQ(GrowthRates(2).Years(1), 2000);
}

TEST_F(PatFileTest, MoreSlotsThanCountedAreALineError) {
    ASSERT_TRUE(CountPatterns(Lines(CrLf({"[PATTERNS]", "1 1"}))));
    EXPECT_EQ(HourPatternCount, 1);
    std::vector<std::string> lines = {"[PATTERNS]"};
    for (int i = 1; i <= 12; ++i) lines.push_back(std::to_string(i) + " 1");
    EXPECT_FALSE(ReadPatFile(lines));
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].prompt,
              "Error in line 13 of pattern file NET.PAT:\r\n12 1\r\n"
              "More patterns than the tables can hold (at most 32767).");
}

TEST_F(PatFileTest, ReadingRules) {
    // Sections may repeat; a second leakage section with lower numbers keeps the first. Heads
    // are compared without regard to case.
    ASSERT_TRUE(ReadText({"; no head yet: time step section", "PATTERN TIMESTEP 30", "[leakage]", "5 1.5",
                          "[PATTERNS]", "3 1 2", "3 3", "[LEAKAGE]", "2 2.5", "[relative growth]",
                          "4 2000 2010 ; grow", "4 1 2", "[Relative  Growth]", "6 2020", "6 3"}))
        << ui_.AllPrompts();
    EXPECT_EQ(PatternTimeStep, 30);
    EXPECT_EQ(PatternTimeUnit, 2);  // no unit: hours
    EXPECT_EQ(HourPatternCount, 1);
    EXPECT_EQ(HourPatternLengths(1), 3);
    EXPECT_FLOAT_EQ(HourPatternValues(1, 3), 3.0f);
    EXPECT_EQ(LeakageRates.UBound(), 5);
    EXPECT_EQ(LeakageDefined(5), 1);
    EXPECT_EQ(LeakageDefined(2), 1);
    EXPECT_FLOAT_EQ(LeakageRates(5).Value, 1.5f);
    EXPECT_EQ(GrowthRates(4).Years(2), 2010);
    EXPECT_FLOAT_EQ(GrowthRates(4).Percentages(2), 2.0f);
    // The alternation restarts at each growth head.
    EXPECT_EQ(GrowthRates(6).Years(1), 2020);
    EXPECT_FLOAT_EQ(GrowthRates(6).Percentages(1), 3.0f);

    // SEC gives unit 0; the data end at "[End".
    ASSERT_TRUE(ReadText({"[TIMES]", "PATTERN TIMESTEP 20 sec ; s", "[END]"}));
    EXPECT_EQ(PatternTimeStep, 20);
    EXPECT_EQ(PatternTimeUnit, 0);
    EXPECT_EQ(PatternTimeComment, "s");
}

// What a save would not write as it stands is refused at its line: a head the reader finds by
// its start but written otherwise, what follows the end mark, a second time step, a comment
// longer than its field or a second comment of one pattern.
TEST_F(PatFileTest, WhatASaveWouldNotWriteAsItStandsIsRefusedAtItsLine) {
    const std::string comment81 = "; " + std::string(81, 'c');
    const std::pair<std::vector<std::string>, int32_t> cases[] = {
        {{"[PATTERNS]", "1 1 2", "x[relative growth]"}, kReasonHeadNotInFull},
        {{"[PATTERNS]", "1 1 2", "[Relative"}, kReasonHeadNotInFull},
        {{"[PATTERNS"}, kReasonHeadNotInFull},
        {{"[TIMES]", "PATTERN TIMESTEP 20 sec", "[END]", "garbage"}, kReasonAfterEnd},
        {{"[TIMES]", "PATTERN TIMESTEP 20 sec", "[END"}, kReasonHeadNotInFull},
        {{"[TIMES]", "PATTERN TIMESTEP 1 HOURS", "PATTERN TIMESTEP 2 HOURS"}, kReasonTimeStepTwice},
        {{"[TIMES]", "PATTER TIMESTEP 1 HOURS"}, kReasonUnknownLine},
        {{"[TIMES]", "PATTERN TIMESTEP 1 HOURS" + comment81}, kReasonComment80},
        {{"[PATTERNS]", "1 1 2 ; morning", "1 3 4 ; evening"}, kReasonCommentTwice},
        {{"[PATTERNS]", "1 1 2" + comment81}, kReasonComment80},
        {{"[DAYFACTORS]", "1 1 1 1 1 1 1 1" + comment81}, kReasonComment80},
        {{"[LEAKAGE]", "1 5" + comment81}, kReasonComment80},
        {{"[RELATIVE GROWTH]", "1 2000" + comment81, "1 2"}, kReasonComment80},
    };
    for (const auto& [lines, reason] : cases) {
        SCOPED_TRACE(lines.back());
        ui_.Clear();
        EXPECT_FALSE(ReadText(lines));
        ASSERT_EQ(ui_.messages.size(), 1u) << ui_.AllPrompts();
        const int32_t at = reason == kReasonComment80 && lines.size() == 3 ? 2 : int32_t(lines.size());
        EXPECT_EQ(ui_.messages[0].prompt.rfind("Error in line " + std::to_string(at) + " of pattern file", 0),
                  0u)
            << ui_.messages[0].prompt;
        EXPECT_NE(ui_.messages[0].prompt.find(Str(reason)), std::string::npos) << ui_.messages[0].prompt;
    }
    // A pattern's comment may stand on any of its lines, or on several alike: it keeps it.
    ui_.Clear();
    ASSERT_TRUE(ReadText({"[PATTERNS]", "1 1 2 ; morning", "1 3 4", "1 5 ; morning"})) << ui_.AllPrompts();
    EXPECT_EQ(HourPatternComments(1).Trimmed(), "morning");
}

// A number given twice in its kind is refused at its second line: the calculation would
// use one, the editor shows one and a save would keep one. Numbers of other kinds, and
// another section of a kind with other numbers, are no repeat.
TEST_F(PatFileTest, ANumberGivenTwiceInItsKindIsRefusedAtItsSecondLine) {
    const std::string twice =
        "This number is on an earlier line of its kind already; the calculation would use only one of them.";
    struct Case {
        std::vector<std::string> lines;  // the last is refused
    };
    const Case cases[] = {
        {{"[PATTERNS]", "1 1 2", "2 1", "1 3"}},
        {{"[DAYFACTORS]", "1 1 1", "001 2 2"}},
        {{"[LEAKAGE]", "001 5 ; five percent", "001 7 ; again"}},
        {{"[CORRECTION]", "2 1.1", "[LEAKAGE]", "2 5", "[CORRECTION]", "2 1.2"}},
        {{"[RELATIVE GROWTH]", "1 2000", "1 2", "1 2010"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.back());
        ui_.Clear();
        EXPECT_FALSE(ReadText(c.lines));
        ASSERT_EQ(ui_.messages.size(), 1u) << ui_.AllPrompts();
        EXPECT_EQ(ui_.messages[0].prompt, "Error in line " + std::to_string(c.lines.size()) +
                                              " of pattern file NET.PAT:\r\n" + c.lines.back() + "\r\n" +
                                              twice);
    }
    ui_.Clear();
    ASSERT_TRUE(
        ReadText({"[PATTERNS]", "1 1", "1 2", "[DAYFACTORS]", "1 1", "[LEAKAGE]", "1 5", "[CORRECTION]",
                  "1 1.1", "[LEAKAGE]", "2 6", "[RELATIVE GROWTH]", "1 2000", "1 2", "2 2000", "2 3"}))
        << ui_.AllPrompts();
}

// The time step is a whole number of its unit above 0, as the patterns window takes it:
// half an hour would be rounded to another step, 0 or below taken as an hour without a word.
// Refused with the file, the line and the range, under either decimal symbol.
TEST_F(PatFileTest, ATimeStepThatIsNoWholeNumberAboveZeroIsRefused) {
    const std::string range =
        "The time step of the patterns of the line lies outside what the calculation takes. Type a whole "
        "number from 1 to 2147483647.";
    const std::string unit = "The unit of the time step must be SEC, MIN or HOURS.";
    const std::string unknown =
        "The program does not know this line and passes it over; a save keeps the file as it is until what "
        "it holds is changed.";
    for (const RegionalSymbols& symbols : BothDecimalSymbols()) {
        ScopedRegional regional(symbols);
        const std::pair<const char*, std::string> refused[] = {
            {"PATTERN TIMESTEP 0.5 HOURS", range}, {"PATTERN TIMESTEP 0 HOURS", range},
            {"PATTERN TIMESTEP -3 HOURS", range},  {"PATTERN TIMESTEP 1.5 HOURS", range},
            {"PATTERN TIMESTEP 1 WEEKS", unit},    {"PATTERN START 0 HOURS", unknown},
            // Another spelling of a unit would be written as the writer's: the word is taken whole.
            {"PATTERN TIMESTEP 1 HOUR", unit},     {"PATTERN TIMESTEP 1800 SECONDS", unit},
            {"PATTERN TIMESTEP 30 MINUTES", unit},
        };
        for (const auto& [line, why] : refused) {
            SCOPED_TRACE(line);
            ui_.Clear();
            EXPECT_FALSE(ReadText({"[TIMES]", line}));
            ASSERT_EQ(ui_.messages.size(), 1u) << ui_.AllPrompts();
            EXPECT_EQ(ui_.messages[0].prompt,
                      "Error in line 2 of pattern file NET.PAT:\r\n" + std::string(line) + "\r\n" + why);
        }
        const std::tuple<const char*, int32_t, int32_t> taken[] = {
            {"PATTERN TIMESTEP 30 MIN", 30, 1}, {"PATTERN TIMESTEP 2.0 hours", 2, 2},
            {"PATTERN TIMESTEP 1800 sec", 1800, 0}, {"PATTERN TIMESTEP 3", 3, 2},
        };
        for (const auto& [line, step, unitCode] : taken) {
            SCOPED_TRACE(line);
            ui_.Clear();
            ASSERT_TRUE(ReadText({"[TIMES]", line})) << ui_.AllPrompts();
            EXPECT_EQ(PatternTimeStep, step);
            EXPECT_EQ(PatternTimeUnit, unitCode);
        }
    }
}

TEST_F(PatFileTest, CountingPass) {
    // One pattern over three lines of 6, 6 and 4 multipliers; data before the first head are
    // time-step lines to the reader and do not count; other sections do not count.
    ASSERT_TRUE(
        CountPatterns({"PATTERN TIMESTEP 1", "7 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1", "[PATTERNS]",
                       "1 1 1 1 1 1 1", "1 1 1 1 1 1 1", "1 1 1 1 1", "[DAYFACTORS]", "2 1 1 1 1 1 1 1 1 1 1",
                       "[patterns]", "2 1", "1 1", "[END]", "3 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1"}));
    EXPECT_EQ(HourPatternCount, 3);
    EXPECT_EQ(HourPatternMaxLength, 16);

    // A pattern number beyond an Integer stops the pass with the message and "Ready".
    ui_.Clear();
    EXPECT_FALSE(CountPatterns({"[PATTERNS]", "1 1", "40000 1"}));
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].prompt,
              "Error in line 3 of pattern file NET.PAT:\r\n40000 1\r\n"
              "A number of the line is beyond what its field can hold.");
    EXPECT_EQ(ui_.statusText, "Ready");
}

TEST_F(PatFileTest, WriterRules) {
    // Time step 0 becomes 1; no hour pattern writes no patterns section but the day-factor
    // section is always there; entries numbered 0, undefined entries and growth entries
    // whose years add up to 0 are not written (the reader refuses them; the editors may
    // leave them).
    ASSERT_TRUE(ReadText({"[RELATIVE GROWTH]", "2 2000 0 2010 0 0 ; gaps", "2 1 0 2 0 0"}));
    LeakageRates(0).Value = 3;
    LeakageDefined(0) = 1;
    CorrectionFactors(0).Value = 1.1f;
    CorrectionDefined(0) = 1;
    GrowthRates(1).Percentages(1) = GrowthRates(1).Percentages(2) = 5;
    GrowthRates(1).Comment = "none";
    PatternTimeStep = 0;
    PatternTimeUnit = 2;
    PatternTimeComment = "";
    AppObject().Files().PATfile = "OUT.PAT";
    ASSERT_TRUE(WritePatFile("~TMP.PAT"));
    EXPECT_EQ(PatternTimeStep, 1);
    const std::string rule = ";" + std::string(72, '=');
    EXPECT_EQ(FileBytes("OUT.PAT"), CrLf({";file with patterns and day multipliers",
                                          "[TIMES]",
                                          "PATTERN TIMESTEP  1 HOURS ; ",
                                          "",
                                          "[DAYFACTORS]",
                                          "; default : 1.0",
                                          rule,
                                          "; nr.     dag1  dag2  dag3  dag4  dag5  dag6  dag7",
                                          rule,
                                          "",
                                          "[RELATIVE GROWTH]",
                                          "; DEFAULT : 0.0",
                                          rule,
                                          "; nr.   jaar   jaar   jaar   jaar   jaar",
                                          ";            %      %      %      %      %",
                                          rule,
                                          "0002      2000   2010    ; gaps",
                                          "0002           1    2   ",
                                          "",
                                          "[END]"}));
    // The gaps close up when read back.
    ASSERT_TRUE(ReadText(FileLines("OUT.PAT")));
    EXPECT_EQ(GrowthRates(2).Years(2), 2010);
    EXPECT_FLOAT_EQ(GrowthRates(2).Percentages(2), 2.0f);
}

TEST_F(PatFileTest, WriterRulesInDutch) {
    LanguageOffset = 0;
    ASSERT_TRUE(ReadText({"[TIMES]", "PATTERN TIMESTEP 1 HOURS"}));
    ASSERT_TRUE(WritePatFile("~TMP.PAT"));
    EXPECT_EQ(FileLines("NET.PAT").at(0), ";bestand met patronen en dagfactoren");
}

TEST_F(PatFileTest, FailedWriteLeavesThePreviousFile) {
    const std::string original = CopyFixture("pat/net.pat", "NET.PAT");
    ASSERT_TRUE(ReadProjectFile());
    // The temporary name is taken by a folder: the write fails before anything is renamed.
    std::filesystem::create_directory(PathOf("~TMP.PAT"));
    EXPECT_FALSE(WritePatFile("~TMP.PAT"));
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(FileBytes("NET.PAT"), original);
    EXPECT_FALSE(Exists("PAT.BAK"));
}

TEST_F(PatFileTest, SharedNetworksReadAndWriteBackUnchanged) {
    const auto files = SharedNetworkFiles("PAT");
    if (files.empty()) PELMO_SHARED_MISSING("*.PAT");
    for (const auto& file : files) {
        const std::string original = ReadFileBytes(file);
        WriteFileBytes(PathOf("NET.PAT"), original);
        ASSERT_TRUE(ReadProjectFile()) << file << ui_.AllPrompts();
        ASSERT_TRUE(WritePatFile("~TMP.PAT")) << file;
        EXPECT_EQ(FileBytes("NET.PAT"), original) << file;
    }
    EXPECT_TRUE(ui_.messages.empty()) << ui_.AllPrompts();
}

}  // namespace
}  // namespace pelmo::test
