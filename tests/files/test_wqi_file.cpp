/*
 * Checks the reading and writing of the water-quality file against the global model state that
 * both work on. Text goes first through CountWqiEntries, which sets the number and greatest length
 * of the patterns, then through ReadWqiFile, which fills the tables or stops with one message
 * naming the line. WriteWqiFile goes the other way: it is handed a temporary name, and its result
 * is found under the project's own name, NET.WQI. Because the state is global, one read can see
 * what an earlier read in the same test left; some tests rely on this, others reset or spoil the
 * state on purpose.
 */
#include <gtest/gtest.h>

#include "files/section_test_util.h"
#include "files/wqi_file.h"
#include "platform/shown_text.h"

namespace pelmo::test {
namespace {

// Flattens the global tables into plain values so that two reads compare with one ==. The rows are
// text whose numbers have the six decimals of std::to_string; the globals stay floats and compare
// exactly, because a diffusivity of 1.21E-9 would turn into "0.000000" as text.
struct WqiSnapshot {
    int32_t kind = 0, traceIndex = 0;
    std::string chemical, trace, optionsComment;
    std::vector<std::string> qualities, reactions, sources, patterns;
    std::vector<float> globals;
    std::vector<std::string> globalComments;
    bool operator==(const WqiSnapshot&) const = default;
};

// Copies the state out by value, so the snapshot outlives ResetModelState and can be held against
// a second read.
WqiSnapshot TakeWqi() {
    WqiSnapshot s;
    s.kind = AppObject().Settings().Qualflag;
    s.traceIndex = TraceNodeIndex;
    s.chemical = ChemicalName;
    s.trace = TraceNodeName.str();
    s.optionsComment = QualityOptionsComment;
    // Entries count from 1. The tables may be dimensioned from 0, as WriterRules does, and element
    // 0 is no entry.
    for (int32_t i = 1; i <= InitialQualities.UBound(); ++i)
        s.qualities.push_back(std::string(InitialQualities(i).NodeName.str()) + "|" +
                              std::to_string(InitialQualities(i).InitialQuality) + "|" +
                              InitialQualities(i).Comment);
    for (const auto* table : {&BulkReactions, &WallReactions, &TankReactions})
        for (int32_t i = 1; i <= table->UBound(); ++i)
            s.reactions.push_back(std::string((*table)(i).ElementName.str()) + "|" +
                                  std::to_string((*table)(i).Coefficient) + "|" +
                                  (*table)(i).Comment.Trimmed());
    for (int32_t i = 1; i <= QualitySources.UBound(); ++i) {
        const QualitySource& q = QualitySources(i);
        s.sources.push_back(std::string(q.NodeName.str()) + "|" + std::to_string(q.Concentration) + "|" +
                            std::to_string(q.PatternNumber) + "|" + q.Comment);
    }
    // The value grid has one width for all slots, so each pattern is read up to its own length.
    // Cells beyond it are not part of the pattern and would make equal models look different.
    for (int32_t slot = 1; slot <= ConcPatternCount; ++slot) {
        std::string p = std::to_string(ConcPatternNumbers(slot)) + ":";
        for (int32_t j = 1; j <= ConcPatternLengths(slot); ++j)
            p += " " + std::to_string(ConcPatternValues(slot, j));
        s.patterns.push_back(p + "|" + ConcPatternComments(slot).Trimmed());
    }
    s.globals = {Diffusivity, GlobalBulkCoeff, GlobalWallCoeff, LimitingPotential};
    s.globalComments = {DiffusivityComment, GlobalBulkComment, GlobalWallComment, LimitingPotentialComment};
    return s;
}

// Gives the tests a small network, the project's file name and the two ways in: lines given in the
// test, or lines read from NET.WQI.
class WqiFileTest : public SectionFileTest {
protected:
    void SetUp() override {
        SectionFileTest::SetUp();
        // The order of the nodes matters: N12 stands third, and AnalysisOptions expects a trace
        // from it to have index 3.
        SetNetwork({"N1", "N2", "N12"}, {"T1"},
                   {{"P1", kLinkPipe, "N1", "N2"}, {"P2", kLinkPipe, "N2", "T1"}});
        // The expected messages quote this name, and the writer's result is looked for under it.
        AppObject().Files().WQIfile = "NET.WQI";
    }
    // The opening course: the counting pass, then the reader.
    static bool ReadText(const std::vector<std::string>& lines) {
        // EXPECT, not ASSERT, because a gtest ASSERT cannot be used in a function that returns a
        // value. The counting pass has to succeed even on text the reader is about to refuse:
        // refusing a line is the reader's task.
        EXPECT_TRUE(CountWqiEntries(lines));
        return ReadWqiFile(lines);
    }
    bool ReadProjectFile() { return ReadText(FileLines("NET.WQI")); }
};

class WqiRoundTrip : public WqiFileTest, public ::testing::WithParamInterface<RegionalSymbols> {};

// Reads the sample, checks the values one by one, writes it back, then reads the written file into
// a reset model. Equal bytes show that the writer loses nothing of this file; equal snapshots show
// that the second read depends on the file alone.
TEST_P(WqiRoundTrip, ReadsWritesTheSameBytesAndReadsBackTheSameModel) {
    // Holds the regional symbols for the length of the test. The file's bytes must come out the
    // same with either decimal symbol, so neither reader nor writer may follow the regional
    // setting for numbers.
    ScopedRegional regional(GetParam());
    const std::string original = CopyFixture("wqi/net.wqi", "NET.WQI");
    ASSERT_TRUE(ReadProjectFile()) << ui_.AllPrompts();
    EXPECT_EQ(AppObject().Settings().Qualflag, 1);
    EXPECT_EQ(ChemicalName, "CHLORINE");
    EXPECT_EQ(QualityOptionsComment, "chlorine run");
    ASSERT_EQ(InitialQualities.UBound(), 2);
    // This name has exactly 16 characters, the most its field holds. One more is refused, as the
    // cases of RunTimeErrorsAreLineErrors show.
    EXPECT_EQ(InitialQualities(2).NodeName.Trimmed(), "LONGNODENAME1234");
    EXPECT_FLOAT_EQ(InitialQualities(2).InitialQuality, 2.5f);
    EXPECT_FLOAT_EQ(Diffusivity, 1.21E-9f);
    EXPECT_FLOAT_EQ(GlobalBulkCoeff, -0.5f);
    EXPECT_FLOAT_EQ(GlobalWallCoeff, 0.123f);
    EXPECT_FLOAT_EQ(BulkReactions(1).Coefficient, -1.0f);
    EXPECT_EQ(WallReactions(1).ElementName.Trimmed(), "P2");
    EXPECT_FLOAT_EQ(TankReactions(1).Coefficient, 0.1f);
    EXPECT_FLOAT_EQ(LimitingPotential, 2.0f);
    ASSERT_EQ(QualitySources.UBound(), 2);
    EXPECT_EQ(QualitySources(1).PatternNumber, 3);
    // 0 stands for a source without a pattern, which is why no pattern line may carry the number
    // 0.
    EXPECT_EQ(QualitySources(2).PatternNumber, 0);
    EXPECT_EQ(ConcPatternCount, 2);
    EXPECT_EQ(ConcPatternMaxLength, 8);
    EXPECT_FLOAT_EQ(ConcPatternNumbers(1), 3.0f);
    EXPECT_EQ(ConcPatternLengths(1), 8);
    EXPECT_FLOAT_EQ(ConcPatternValues(1, 8), 1.1f);
    EXPECT_EQ(ConcPatternComments(1).Trimmed(), "daily");
    EXPECT_FLOAT_EQ(ConcPatternNumbers(2), 4.0f);
    const WqiSnapshot first = TakeWqi();

    ASSERT_TRUE(WriteWqiFile("~TMP.WQI")) << ui_.AllPrompts();
    EXPECT_EQ(FileBytes("NET.WQI"), original);
    // The save keeps the previous file as WQI.BAK. Nothing was changed in the model, so backup and
    // new file both equal the original.
    EXPECT_EQ(FileBytes("WQI.BAK"), original);
    // Without the reset the second snapshot could match merely because the first read's values
    // were still there. The analysis kind is set to 0 as well, so the 1 has to come from the file.
    ResetModelState();
    AppObject().Settings().Qualflag = 0;
    ASSERT_TRUE(ReadProjectFile());
    EXPECT_EQ(TakeWqi(), first);
    EXPECT_TRUE(ui_.messages.empty()) << ui_.AllPrompts();
}

INSTANTIATE_TEST_SUITE_P(Decimal, WqiRoundTrip, ::testing::ValuesIn(BothDecimalSymbols()), SymbolName);

TEST_F(WqiFileTest, BadLineIsReportedWithItsNumberAndKeepsWhatWasReadBefore) {
    CopyFixture("wqi/bad_source.wqi", "NET.WQI");
    EXPECT_FALSE(ReadProjectFile());
    ExpectLineErrorShown(
        "Error in line 8 of water quality file NET.WQI:\r\nN2\r\n"
        "The line does not have the number of words its section asks for.",
        true);
    EXPECT_EQ(AppObject().Settings().Qualflag, 2);
    ASSERT_EQ(InitialQualities.UBound(), 1);
    ASSERT_EQ(QualitySources.UBound(), 1);
    EXPECT_EQ(QualitySources(1).PatternNumber, 1);
}

// A single word is a whole line only as an analysis, such as AGE. Under these four heads it must
// be refused, not taken as an entry with an empty value.
TEST_F(WqiFileTest, OneWordLinesAreRefusedOutsideTheOptions) {
    for (const char* head : {"[QUALITY]", "[REACTIONS]", "[SOURCES]", "[QPATTERN]"}) {
        ui_.Clear();
        EXPECT_FALSE(ReadText({head, "X"})) << head;
        ASSERT_EQ(ui_.messages.size(), 1u);
        EXPECT_EQ(ui_.messages[0].prompt,
                  "Error in line 2 of water quality file NET.WQI:\r\nX\r\n"
                  "The line does not have the number of words its section asks for.");
    }
}

// Runs several reads on one model without a reset, so that what a line leaves alone can be seen as
// well as what it sets. The kinds are 0 for NONE, 1 for a chemical, 2 for AGE and 3 for TRACE.
TEST_F(WqiFileTest, AnalysisOptions) {
    clsSettings& s = AppObject().Settings();
    // No head stands before this line: data ahead of the first head is taken as the analysis line.
    ASSERT_TRUE(ReadText({"AGE"}));
    EXPECT_EQ(s.Qualflag, 2);
    ASSERT_TRUE(ReadText({"[QOPTIONS]", "chlorine ; c"}));
    EXPECT_EQ(s.Qualflag, 1);
    EXPECT_EQ(ChemicalName, "CHLORINE");
    // CHEMICAL sets the kind without giving a name, so the name from the read before it has to
    // survive.
    ASSERT_TRUE(ReadText({"[QOPTIONS]", "CHEMICAL"}));
    EXPECT_EQ(ChemicalName, "CHLORINE");  // unchanged
    ASSERT_TRUE(ReadText({"[qoptions]", "TRACE n12 ; from N12"}));
    EXPECT_EQ(s.Qualflag, 3);
    // The name stays as typed, in lower case, although the node is N12: the search for the index
    // ignores case, the stored name does not change.
    EXPECT_EQ(TraceNodeName.Trimmed(), "n12");
    EXPECT_EQ(TraceNodeIndex, 3);
    EXPECT_EQ(QualityOptionsComment, "from N12");
    // A trace node that does not exist keeps the index.
    ASSERT_TRUE(ReadText({"trace NOWHERE ; any"}));
    EXPECT_EQ(s.Qualflag, 3);
    EXPECT_EQ(TraceNodeIndex, 3);
    EXPECT_EQ(QualityOptionsComment, "any");
    // Lines the writer could not write back are the file's error: a head of another kind, or
    // three words (as in a patterns file named as the water-quality file).
    for (const char* line : {"A B C ; three", "[TIMES]"}) {
        ui_.Clear();
        EXPECT_FALSE(ReadText({"[QOPTIONS]", line})) << line;
        ASSERT_EQ(ui_.messages.size(), 1u);
        EXPECT_EQ(ui_.messages[0].prompt, std::string("Error in line 2 of water quality file NET.WQI:\r\n") +
                                              line + "\r\nThe line belongs in a file of another kind.");
    }
    ASSERT_TRUE(ReadText({"NONE"}));
    EXPECT_EQ(s.Qualflag, 0);
}

TEST_F(WqiFileTest, ReactionsSourcesAndPatterns) {
    // Keywords are accepted in either case, and numbers without the zero before the point. Pattern
    // 3 runs over two lines, 1.0 and 1.2 and then 0.8, which gives one slot with three values.
    ASSERT_TRUE(ReadText({"[REACTIONS]", "GLOBAL BULK -0.5", "global wall -.2 ; wall", "[SOURCES]", "N1 2",
                          "[QPATTERN]", "3 1.0 1.2 ; three", "3 0.8", "4 2", "5 5", "[END]"}));
    EXPECT_FLOAT_EQ(GlobalBulkCoeff, -0.5f);
    EXPECT_FLOAT_EQ(GlobalWallCoeff, -0.2f);
    EXPECT_EQ(GlobalWallComment, "wall");
    EXPECT_EQ(QualitySources(1).PatternNumber, 0);
    // Lines 3, 3 make one pattern of three; 4 starts slot 2; 5 starts slot 3.
    EXPECT_EQ(ConcPatternCount, 3);
    EXPECT_EQ(ConcPatternLengths(1), 3);
    EXPECT_FLOAT_EQ(ConcPatternValues(1, 3), 0.8f);
    // The pattern's comment from the line that gives it, the first or the last.
    EXPECT_EQ(ConcPatternComments(1).Trimmed(), "three");
    EXPECT_FLOAT_EQ(ConcPatternNumbers(2), 4.0f);
    EXPECT_FLOAT_EQ(ConcPatternNumbers(3), 5.0f);
    // The diffusivity starts at its default on every read.
    Diffusivity = 5;
    // The text has no DIFFUSITY line, so the 5 set just before can only be replaced by the
    // reader's own default.
    ASSERT_TRUE(ReadText({"NONE"}));
    EXPECT_FLOAT_EQ(Diffusivity, 1.21E-9f);
}

// A number that cannot be read is the line's error too.
TEST_F(WqiFileTest, RunTimeErrorsAreLineErrors) {
    const std::string noNumber = "A word of the line is not a number.";
    const std::string twice =
        "This element is on an earlier line of its kind already; the calculation would use only one of them.";
    const std::string twiceNumber =
        "This number is on an earlier line of its kind already; the calculation would use only one of them.";
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"[QUALITY]", "N1 abc"}, noNumber},
        {{"[QUALITY]", "N1 .8q"}, noNumber},
        {{"[QUALITY]", "N1 nan"}, noNumber},
        {{"[REACTIONS]", "GLOBAL BULK 0x1A"}, noNumber},
        {{"[QUALITY]", "[REACTION]"}, "Unknown section: its lines are not read."},
        {{"[QUALITYY]"},
         "This head is not written as the program writes it (a bracket or a letter lost or added); a save "
         "keeps the file as it is until what it holds is changed."},
        {{"[SOURCES]", "[END]", "[END]"},
         "This line stands after [END], where the data of the file end: it is not read."},
        {{"[REACTIONS]", "GLOBAL BULK x"}, noNumber},
        {{"[QPATTERN]", "0 1.0"}, "The number at the start of the line may not be 0."},
        // A concentration pattern's multiplier as the window's grid takes it.
        {{"[QPATTERN]", "1 1.0 3.4E+38"},
         "The value of a pattern of the line lies outside what the calculation takes. Type a number from "
         "-1E+10 to 1E+10."},
        {{"[REACTIONS]", "DECAY 1 2"}, "A reaction of an unknown kind would be lost at the next save."},
        // Given twice: the node editor would show the first, the calculation take the last.
        {{"[QUALITY]", "N1 1 ; first", "n1 2"}, twice},
        {{"[REACTIONS]", "BULK P1 -1", "WALL P1 -1", "BULK p1 -2"}, twice},
        {{"[SOURCES]", "N1 1", "N1 2"}, twice},
        {{"[QPATTERN]", "3 1.0", "4 1.0", "3 1.0"}, twiceNumber},
        {{"[SOURCES]", "N1 1 x"}, noNumber},
        // A name longer than its 16-character field would be cut and not come back after a save.
        {{"[QOPTIONS]", "TRACE N12345678901234567"},
         "A name of the line is longer than the 16 characters its field holds."},
        {{"[QUALITY]", "N12345678901234567 1"},
         "A name of the line is longer than the 16 characters its field holds."},
        {{"[REACTIONS]", "BULK P12345678901234567 -0.5"},
         "A name of the line is longer than the 16 characters its field holds."},
        {{"[SOURCES]", "N12345678901234567 1"},
         "A name of the line is longer than the 16 characters its field holds."},
        // A line a save would not write back as it stands.
        {{"[REACTIONS]", "GLOBAL WAL -.1"}, "The global reaction of the line is neither BULK nor WALL."},
        {{"[REACTIONS]", "GLOBAL X"}, "The line does not have the number of words its section asks for."},
        {{"[REACTIONS]", "GLOBAL BULK -.5", "GLOBAL BULK -.7"},
         "This keyword is on an earlier line of its section already; only one of them would be read."},
        {{"[REACTIONS]", "DIFFUSITY 1E-9", "diffusity 2E-9"},
         "This keyword is on an earlier line of its section already; only one of them would be read."},
        {{"[REACTIONS]", "LIMITING POTENTIALL 2"}, "The program does not know this line."},
        {{"[REACTIONS]", "WALL P1 -.2 ; " + std::string(81, 'c')},
         "The comment of the line is longer than the 80 characters its field holds."},
        // Two words are a trace only after TRACE: a chemical with a unit is no trace from a node
        // of that name; and TRACE alone names no chemical.
        {{"[QOPTIONS]", "CHLORINE MG/L ; chlorine decay"},
         "An analysis line of two words is a trace: TRACE and a node's name. A chemical stands alone on its "
         "line; a word after it (a unit, a number) would make a trace at the next save."},
        {{"[QOPTIONS]", "TRACE ; from where?"},
         "TRACE is followed by the node the trace starts from; without one the line names no analysis."},
        {{"[QOPTIONS]", "CHLORINE", "AGE"},
         "This keyword is on an earlier line of its section already; only one of them would be read."},
        {{"[QUALITY]", "N1 1 2"}, "The line does not have the number of words its section asks for."},
        {{"[QPATTERN]", "3 1 ; first", "3 2 ; second"},
         "This pattern has a comment on an earlier line already; it keeps one."},
        {{"[QPATTERN]", "3 1 ; " + std::string(81, 'c')},
         "The comment of the line is longer than the 80 characters its field holds."},
        {{"[QUALITY]", "N1 1", "[QUALITY]"}, "This section is opened on an earlier line already."},
        {{"[END]", "N1 1"}, "This line stands after [END], where the data of the file end: it is not read."},
    };
    for (const auto& [lines, reason] : cases) {
        // Clears the last case's message, so that the count of one proves this case gave a single
        // message and the reader stopped at its first error.
        ui_.Clear();
        EXPECT_FALSE(ReadText(lines)) << lines.back();
        ASSERT_EQ(ui_.messages.size(), 1u) << lines.back();
        EXPECT_EQ(ui_.messages[0].prompt, "Error in line " + std::to_string(lines.size()) +
                                              " of water quality file NET.WQI:\r\n" +
                                              ShownText(lines.back()) + "\r\n" + reason);
    }
}

// A pattern is counted whenever the number differs from that of the line before. Here 1, 1, 2, 1
// gives three patterns; the two joined lines of six values give the greatest length of 12, and the
// line after [END] is not counted.
TEST_F(WqiFileTest, CountingPass) {
    std::vector<std::string> lines = {"[QPATTERN]", "1 1 1 1 1 1 1", "1 1 1 1 1 1 1", "2 1", "1 1", "[END]",
                                      "5 1"};
    ASSERT_TRUE(CountWqiEntries(lines));
    EXPECT_EQ(ConcPatternCount, 3);
    EXPECT_EQ(ConcPatternMaxLength, 12);
    // A pattern numbered 0 first is counted as any other (the reader then refuses its line).
    ASSERT_TRUE(CountWqiEntries({"[QPATTERN]", "0 1", "[SOURCES]", "1 2"}));
    // Only the line under [QPATTERN] counts; the one under [SOURCES] looks the same but is no
    // pattern.
    EXPECT_EQ(ConcPatternCount, 1);
}

// Sets each analysis kind directly in the model and checks the exact line written, blanks
// included. Kind 1 without a chemical's name falls back to the word CHEMICAL.
TEST_F(WqiFileTest, AnalysisLineByKind) {
    struct Case {
        int32_t kind;
        std::string chemical, line;
    };
    const Case cases[] = {{0, "", "NONE ; "},
                          {1, "", "CHEMICAL; "},
                          {1, "CHLORINE", "CHLORINE ; "},
                          {2, "", "AGE; "},
                          {3, "", "TRACE N2 ; "}};
    for (const Case& c : cases) {
        ResetModelState();
        AppObject().Settings().Qualflag = c.kind;
        ChemicalName = c.chemical;
        TraceNodeName = "N2";
        // A comment of blanks only must be written as none, and the writer also empties it in the
        // model.
        QualityOptionsComment = "  ";
        ASSERT_TRUE(WriteWqiFile("~TMP.WQI"));
        // The analysis line is the seventh of a written file; a change to the lines the writer
        // puts ahead of it moves this index.
        EXPECT_EQ(FileLines("NET.WQI").at(6), c.line) << c.kind;
        EXPECT_EQ(QualityOptionsComment, "");
    }
}

// Fills the tables by hand with the cases where the writer leaves something out, splits a line or
// needs more decimals, then looks for whole lines in the result.
TEST_F(WqiFileTest, WriterRules) {
    AppObject().Settings().Qualflag = 0;
    InitialQualities.ReDim(0, 1);
    InitialQualities(1).NodeName = "N1";
    InitialQualities(1).InitialQuality = 0.5f;
    GlobalBulkCoeff = 0;
    GlobalWallCoeff = 0.12345f;
    BulkReactions.ReDim(0, 2);
    BulkReactions(1).ElementName = "P1";
    BulkReactions(1).Coefficient = 0;  // equal to the global coefficient: not written
    BulkReactions(2).ElementName = "P2";
    BulkReactions(2).Coefficient = 0.3f;
    // -99 means that no limiting potential is given, so no such line may be written.
    LimitingPotential = -99;
    ConcPatternNumbers.ReDim(1, 2);
    ConcPatternLengths.ReDim(1, 2);
    ConcPatternComments.ReDim(1, 2);
    // The first index is the slot, the second the position of the value; seven positions are
    // needed because the second pattern is one value longer than a line holds.
    ConcPatternValues.ReDim(0, 2, 0, 7);
    ConcPatternNumbers(1) = 0;  // a free slot
    ConcPatternLengths(1) = 3;
    ConcPatternNumbers(2) = 12;
    ConcPatternLengths(2) = 7;
    for (int32_t j = 1; j <= 6; ++j) ConcPatternValues(2, j) = 1.235f;
    ConcPatternValues(2, 7) = 1.23456f;  // more decimals than the file's three: kept
    Diffusivity = 1.21E-9f;
    ConcPatternComments(2) = "seven";
    ASSERT_TRUE(WriteWqiFile("~TMP.WQI"));
    const std::vector<std::string> lines = FileLines("NET.WQI");
    // Compares whole lines, so padding and trailing blanks count. Lines that must be absent
    // whatever their value are looked for by their first words instead.
    auto has = [&lines](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    // Initial qualities are kept while no analysis is chosen.
    EXPECT_TRUE(has("[QUALITY]"));
    EXPECT_TRUE(has("GLOBAL WALL  .12345 ; "));
    EXPECT_FALSE(has("GLOBAL BULK  0 ; "));
    EXPECT_TRUE(has("BULK P2                .3 ; "));
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind("BULK P1", 0) == 0; }),
              0);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind("LIMITING", 0) == 0; }),
              0);
    // A line takes six values, so the seventh goes to a second line that repeats the number 12;
    // the reader joins such lines again. The comment stands on the last line alone, since a
    // pattern keeps only one.
    EXPECT_TRUE(has("12    1.235  1.235  1.235  1.235  1.235  1.235 "));
    EXPECT_TRUE(has("12    1.23456  ; seven"));
    // With no sources in the model the head is left out too, not written above an empty section.
    EXPECT_FALSE(has("[SOURCES]"));
    EXPECT_TRUE(has("DIFFUSITY  1.21E-09 ; "));
}

// A read has to clear what its file does not mention. Otherwise the 2 of the earlier project would
// be used here and written into a file that never had it.
TEST_F(WqiFileTest, AFileWithoutLimitingPotentialSetsNoneAndWritesNone) {
    LimitingPotential = 2;  // left from an earlier project
    ASSERT_TRUE(ReadText({"AGE", "[REACTIONS]", "GLOBAL BULK -.5", "[END]"}));
    EXPECT_EQ(LimitingPotential, -99);
    ASSERT_TRUE(WriteWqiFile("~TMP.WQI"));
    // rfind with position 0 returns 0 only when the line begins with the word, so this fails on a
    // LIMITING line with any value.
    for (const std::string& line : FileLines("NET.WQI")) EXPECT_NE(line.rfind("LIMITING", 0), 0u) << line;
}

TEST_F(WqiFileTest, FailedWriteLeavesThePreviousFile) {
    const std::string original = CopyFixture("wqi/net.wqi", "NET.WQI");
    ASSERT_TRUE(ReadProjectFile());
    // A directory under the temporary name keeps the writer from creating its file there. The
    // project's file must therefore stay untouched until the temporary one has been written: the
    // save returns false, shows one message and leaves the old bytes.
    std::filesystem::create_directory(PathOf("~TMP.WQI"));
    EXPECT_FALSE(WriteWqiFile("~TMP.WQI"));
    EXPECT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(FileBytes("NET.WQI"), original);
}

}  // namespace
}  // namespace pelmo::test
