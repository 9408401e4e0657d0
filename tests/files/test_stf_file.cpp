#include <gtest/gtest.h>

#include "files/section_test_util.h"
#include "files/stf_file.h"
#include "model/name_index.h"
#include "platform/shown_text.h"

namespace pelmo::test {
namespace {

struct StfSnapshot {
    std::vector<int32_t> status;
    std::vector<std::string> rules, flush, pressure;
    float threshold = 0, density = 0, viscosity = 0, lastTime = 0;
    int32_t formula = 0;
    std::vector<std::string> optionComments;
    bool operator==(const StfSnapshot&) const = default;
};

StfSnapshot TakeStf() {
    StfSnapshot s;
    for (int32_t k = 1; k <= LinkCount; ++k) s.status.push_back(LinkStatus(k));
    for (int32_t i = 1; i <= ControlRules.UBound(); ++i)
        s.rules.push_back(std::string(ControlRules(i).RuleText.str()) + "|" +
                          std::string(ControlRules(i).Comment.str()));
    for (int32_t i = 1; i <= FlushRules.UBound(); ++i)
        s.flush.push_back(FlushRules(i).RuleText.Trimmed() + "|" + FlushRules(i).Comment.Trimmed());
    for (int32_t i = 1; i <= PressureSettings.UBound(); ++i)
        s.pressure.push_back(std::string(PressureSettings(i).NodeName.str()) + "|" +
                             std::to_string(PressureSettings(i).Setting));
    s.threshold = DefaultPressureThreshold;
    s.density = Density;
    s.viscosity = Viscosity;
    s.lastTime = LastControlTime;
    s.formula = HeadLossFormula;
    for (int32_t i = 0; i <= 4; ++i) s.optionComments.push_back(StfOptionComments(i).Trimmed());
    return s;
}

class StfFileTest : public SectionFileTest {
protected:
    void SetUp() override {
        SectionFileTest::SetUp();
        MakeNetwork();
        AppObject().Files().STFfile = "NET.STF";
    }
    static void MakeNetwork() {
        SetNetwork({"N1", "N2"}, {"T1"},
                   {{"P1", kLinkPipe, "N1", "N2"},
                    {"P2", kLinkPipe, "N2", "T1"},
                    {"P3", kLinkPipe, "N1", "T1"},
                    {"PU1", kLinkPump, "T1", "N1"}});
        BuildNodeIndex();
        BuildLinkIndex();
    }
    bool ReadProjectFile() { return ReadStfFile(FileLines("NET.STF")); }
    static std::string Rule(int32_t i) { return ControlRules(i).RuleText.Trimmed(); }
};

class StfRoundTrip : public StfFileTest, public ::testing::WithParamInterface<RegionalSymbols> {};

TEST_P(StfRoundTrip, ReadsWritesTheSameBytesAndReadsBackTheSameModel) {
    ScopedRegional regional(GetParam());
    const std::string d = GetParam().decimal;
    const std::string original = CopyFixture("stf/net.stf", "NET.STF");
    ASSERT_TRUE(ReadProjectFile()) << ui_.AllPrompts();

    EXPECT_EQ(TakeStf().status, (std::vector<int32_t>{3, 2, 3, 2}));
    ASSERT_EQ(ControlRules.UBound(), 7);
    // Rules are held upper-cased, with their numbers in the regional form.
    EXPECT_EQ(Rule(1), "LINK P1 0" + d + "5 AT TIME 10 HOURS");
    EXPECT_EQ(ControlRules(1).Comment.Trimmed(), "half open");
    EXPECT_EQ(Rule(3), "IF NODE N2 ABOVE -1" + d + "25 THEN LINK P1 1" + d + "5");
    EXPECT_EQ(Rule(7), "AT TIME 0" + d + "25 DAY LINK P1 CLOSED");
    EXPECT_FLOAT_EQ(LastControlTime, 10.0f);
    // The flushing rules continue the numbering of the control rules.
    ASSERT_EQ(FlushRules.UBound(), 8);
    EXPECT_EQ(FlushRules(8).RuleText.Trimmed(), "LINK P2 OPEN AT TIME 2 DAY");
    ASSERT_EQ(PressureSettings.UBound(), 2);
    EXPECT_EQ(PressureSettings(1).NodeName.Trimmed(), "N1");
    EXPECT_FLOAT_EQ(PressureSettings(2).Setting, -2.5f);
    EXPECT_FLOAT_EQ(DefaultPressureThreshold, 20.0f);
    EXPECT_EQ(HeadLossFormula, 0);
    EXPECT_FLOAT_EQ(Density, 1.0f);
    EXPECT_FLOAT_EQ(Viscosity, 1.31E-6f);
    EXPECT_EQ(StfOptionComments(4).Trimmed(), "threshold");
    EXPECT_EQ(StfOptionComments(3).Trimmed(), "kinematic");
    const StfSnapshot first = TakeStf();

    ASSERT_TRUE(WriteStfFile("~TMP.STF", false)) << ui_.AllPrompts();
    EXPECT_EQ(FileBytes("NET.STF"), original);
    EXPECT_EQ(FileBytes("STF.BAK"), original);
    EXPECT_EQ(ui_.statusText, "Ready");
    // The rules in memory are as they were.
    EXPECT_EQ(TakeStf(), first);

    ResetModelState();
    MakeNetwork();
    ASSERT_TRUE(ReadProjectFile());
    EXPECT_EQ(TakeStf(), first);
    EXPECT_TRUE(ui_.messages.empty()) << ui_.AllPrompts();
}

INSTANTIATE_TEST_SUITE_P(Decimal, StfRoundTrip, ::testing::ValuesIn(BothDecimalSymbols()), SymbolName);

TEST_F(StfFileTest, BadLineIsReportedWithItsNumberAndKeepsWhatWasReadBefore) {
    CopyFixture("stf/bad_rule.stf", "NET.STF");
    EXPECT_FALSE(ReadProjectFile());
    ExpectLineErrorShown(
        "Error in line 7 of controls file NET.STF:\r\nLINK P3 OPEN AT TIME\r\n"
        "The line does not have the number of words its section asks for.",
        true);
    EXPECT_EQ(LinkStatus(2), kStatusClosed);
    ASSERT_EQ(ControlRules.UBound(), 1);
    EXPECT_EQ(Rule(1), "LINK P1 OPEN AT TIME 2");
    EXPECT_FLOAT_EQ(LastControlTime, 2.0f);
}

TEST_F(StfFileTest, ShortLinesInEverySectionAreRefused) {
    const std::vector<std::vector<std::string>> cases = {
        {"P1"},  // before any head: the initial-status section
        {"[INITIAL]", "P1"},
        {"[CONTROLS]", "LINK P1 OPEN AT TIME"},
        {"[FLUSH]", "A B C D E"},
        {"[PRESSURE DEPENDENCE]", "N1"},
        {"[OPTIONS]", "UNITS"},
    };
    for (const auto& lines : cases) {
        ui_.Clear();
        EXPECT_FALSE(ReadStfFile(lines)) << lines.back();
        ASSERT_EQ(ui_.messages.size(), 1u);
        EXPECT_EQ(ui_.messages[0].prompt,
                  "Error in line " + std::to_string(lines.size()) + " of controls file NET.STF:\r\n" +
                      lines.back() + "\r\nThe line does not have the number of words its section asks for.");
    }
}

TEST_F(StfFileTest, InitialStatus) {
    // Unknown links and a reversed range set nothing (they are kept, below).
    ASSERT_TRUE(ReadStfFile({"[initial]", "P1 open", "P3 P1 CLOSED", "PX CLOSED", "p2 closed"}));
    EXPECT_EQ(TakeStf().status, (std::vector<int32_t>{3, 2, 3, 3}));
    // A range takes every link stored from the first to the last.
    ASSERT_TRUE(ReadStfFile({"P1 PU1 CLOSED"}));
    EXPECT_EQ(TakeStf().status, (std::vector<int32_t>{2, 2, 2, 2}));
}

// Lines that set nothing when read (a link the network lacks, a reversed range, four words)
// are kept as they stand, told of once, and written back by the save as long as they still
// set nothing; a link of such a name added since takes the status the network gives it.
TEST_F(StfFileTest, InitialLinesThatSetNothingAreKeptToldOfAndWrittenBack) {
    const std::vector<std::string> kept = {"P3 P1 CLOSED", "PX CLOSED ; gone since", "PY  OPEN"};
    std::vector<std::string> lines = {"[INITIAL]", "P1 CLOSED"};
    lines.insert(lines.end(), kept.begin(), kept.end());
    lines.push_back("[END]");
    WriteFileBytes(PathOf("NET.STF"), CrLf(lines));
    ASSERT_TRUE(ReadProjectFile());
    EXPECT_EQ(StfKeptInitialLines, kept);
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(
        ui_.messages[0].prompt,
        "Lines of the controls file name links or nodes that are not in the network; they are kept as they "
        "stand:\r\nNET.STF:\r\nLine 3: P3 P1 CLOSED\r\nLine 4: PX CLOSED ; gone "
        "since\r\nLine 5: PY  OPEN");
    EXPECT_EQ(ui_.messages[0].style, vbExclamation);

    // P2 renamed to PX: the kept line about PX would now close it, so it goes; the others stay.
    LinkNames(2) = "PX";
    ASSERT_TRUE(WriteStfFile());
    const std::vector<std::string> written = FileLines("NET.STF");
    auto has = [&written](const std::string& line) {
        return std::find(written.begin(), written.end(), line) != written.end();
    };
    EXPECT_TRUE(has("P1  CLOSED "));
    EXPECT_TRUE(has("P3 P1 CLOSED"));
    EXPECT_TRUE(has("PY  OPEN"));
    EXPECT_FALSE(has("PX CLOSED ; gone since"));
    // Read again, the same lines are kept.
    LinkNames(2) = "P2";
    ui_.Clear();
    ASSERT_TRUE(ReadProjectFile());
    EXPECT_EQ(StfKeptInitialLines, (std::vector<std::string>{"P3 P1 CLOSED", "PY  OPEN"}));
    EXPECT_EQ(TakeStf().status, (std::vector<int32_t>{2, 3, 3, 3}));
}

// A pressure line of a node the network lacks is kept as it stands, told as such, and written
// back byte for byte while the network lacks the node and its threshold is the one read; a
// node of that name added since takes the line as the network writes it. GLOBAL misspelt is
// told as such at its line, and the file refused (kept as read).
TEST_F(StfFileTest, PressureLinesOfAbsentNodesAreKeptAsTheyStandAndGlobalMisspeltIsTold) {
    const std::string kept = "N9     20  ; far end";
    WriteFileBytes(PathOf("NET.STF"), CrLf({"[PRESSURE DEPENDENCE]", "GLOBAL 5", "N1 3", kept, "[END]"}));
    ASSERT_TRUE(ReadProjectFile()) << ui_.AllPrompts();
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_NE(ui_.messages[0].prompt.find("Line 4: " + kept), std::string::npos) << ui_.messages[0].prompt;
    // The lines after GLOBAL's, up to the next section.
    auto written = [this] {
        const std::vector<std::string> lines = FileLines("NET.STF");
        auto global = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("GLOBAL"); });
        auto options = std::find(lines.begin(), lines.end(), "[OPTIONS]");
        if (global == lines.end() || options < global) return lines;
        return std::vector<std::string>(global + 1, options);
    };
    ASSERT_TRUE(WriteStfFile());
    // A node's line as the writer makes it: the name in its field, a blank, the threshold.
    auto field = [](int32_t record, const char* value) {
        return std::string(PressureSettings(record).NodeName.str()) + " " + ShortNumberText(std::stof(value));
    };
    EXPECT_EQ(written(), (std::vector<std::string>{field(1, "3"), kept, ""}));
    // Its threshold changed: written as the network holds it.
    PressureSettings(2).Setting = 25;
    ASSERT_TRUE(WriteStfFile());
    EXPECT_EQ(written(), (std::vector<std::string>{field(1, "3"), field(2, "25"), ""}));
    PressureSettings(2).Setting = 20;
    // A node N9 added: the line is its own now.
    NodeNames(2) = "N9";
    ASSERT_TRUE(WriteStfFile());
    EXPECT_EQ(written(), (std::vector<std::string>{field(1, "3"), field(2, "20"), ""}));
    NodeNames(2) = "N2";

    for (const char* misspelt : {"GLOBL", "GOLBAL", "globall", "GLOBA1"}) {
        const std::string line = std::string(misspelt) + "  20  ;";
        WriteFileBytes(PathOf("NET.STF"), CrLf({"[PRESSURE DEPENDENCE]", line}));
        ui_.Clear();
        EXPECT_FALSE(ReadProjectFile()) << misspelt;
        ASSERT_EQ(ui_.messages.size(), 1u);
        EXPECT_EQ(ui_.messages[0].prompt,
                  "Error in line 2 of controls file NET.STF:\r\n" + line +
                      "\r\nThe first word is one letter away from GLOBAL and names no node of the network: "
                      "GLOBAL misspelt?");
    }
    // A node's name further from GLOBAL is a node's, kept and told as one the network lacks.
    WriteFileBytes(PathOf("NET.STF"), CrLf({"[PRESSURE DEPENDENCE]", "GLOBE 20"}));
    ui_.Clear();
    EXPECT_TRUE(ReadProjectFile());
}

// A pipe of diameter 1 or less starts closed when read; opened in [INITIAL], it is written
// as open, or it would read back closed.
TEST_F(StfFileTest, APipeTheBasicDataCloseIsWrittenOpenWhenOpened) {
    LinkDiameters(1) = 1;
    LinkDiameters(3) = 0.5f;
    LinkKinds(3) = kLinkClosablePipe;
    LinkStatus(1) = kStatusOpen;
    LinkStatus(3) = kStatusClosed;
    ASSERT_TRUE(WriteStfFile());
    const std::vector<std::string> written = FileLines("NET.STF");
    EXPECT_NE(std::find(written.begin(), written.end(), "P1  OPEN "), written.end());
    EXPECT_NE(std::find(written.begin(), written.end(), "P3  CLOSED "), written.end());
    LinkStatus(1) = LinkStatus(3) = kStatusClosed;  // as the basic-data reader leaves them
    ASSERT_TRUE(ReadProjectFile());
    EXPECT_EQ(LinkStatus(1), kStatusOpen);
    EXPECT_EQ(LinkStatus(3), kStatusClosed);
    EXPECT_TRUE(ui_.messages.empty()) << ui_.AllPrompts();
}

TEST_F(StfFileTest, RulesPressureAndOptions) {
    Density = 0.5f;
    Viscosity = 2e-6f;
    ASSERT_TRUE(
        ReadStfFile({"[Controls]", "link p1 closed at time 2 day ; a comment of forty characters at most",
                     "LINK P2 OPEN AT TIME 1:30", "LINK P3 OPEN AT TIME 90 MIN",
                     "LINK P3 OPEN AT TIME 7200",  // no unit: hours
                     "[PRESSURE DEPENDENCE]", "GLOBAL 0 ; none", "n3 4", "[OPTIONS]", "headloss d-w2"}));
    EXPECT_EQ(Rule(1), "LINK P1 CLOSED AT TIME 2 DAY");
    EXPECT_EQ(ControlRules(1).Comment.Trimmed(), "a comment of forty characters at most");
    EXPECT_FLOAT_EQ(LastControlTime, 7200.0f);
    EXPECT_FLOAT_EQ(DefaultPressureThreshold, 0.0f);
    EXPECT_EQ(PressureSettings(1).NodeName.Trimmed(), "N3");
    EXPECT_EQ(HeadLossFormula, 2);
    // No line for them: they keep their values.
    EXPECT_FLOAT_EQ(Density, 0.5f);
    EXPECT_FLOAT_EQ(Viscosity, 2e-6f);

    ASSERT_TRUE(ReadStfFile({"[CONTROLS]", "LINK P1 CLOSED AT TIME 2 DAY", "LINK P2 OPEN AT TIME 1:30"}));
    EXPECT_FLOAT_EQ(LastControlTime, 48.0f);
    // Units and keywords in any case.
    ASSERT_TRUE(
        ReadStfFile({"[CONTROLS]", "link p1 closed at time 3 Day", "[Pressure Dependence]", "Global 5"}));
    EXPECT_FLOAT_EQ(LastControlTime, 72.0f);
    EXPECT_FLOAT_EQ(DefaultPressureThreshold, 5.0f);
    EXPECT_EQ(PressureSettings.UBound(), 0);
    // Each unit alone, in any case: a wrong conversion of one shows in its own time.
    const std::pair<const char*, float> units[] = {
        {"90 mIn", 1.5f}, {"5400 sec", 1.5f}, {"60 SEC", 1.0f / 60}, {"2 day", 48.0f}, {"7", 7.0f}};
    for (const auto& [time, hours] : units) {
        ASSERT_TRUE(ReadStfFile({"[CONTROLS]", std::string("link p1 closed at time ") + time}));
        EXPECT_FLOAT_EQ(LastControlTime, hours) << time;
    }
    ASSERT_TRUE(ReadStfFile({"[CONTROLS]", "link p1 closed at time 90 mIn", "link p1 closed at time 60 sec"}));
    EXPECT_FLOAT_EQ(LastControlTime, 1.5f);
    // The data end at [END]; a rule after it is no rule of the file (told, below).
    ASSERT_FALSE(ReadStfFile({"[CONTROLS]", "LINK P2 OPEN AT TIME 1:30", "[END]", "LINK P1 OPEN AT TIME 9"}));
    EXPECT_FLOAT_EQ(LastControlTime, 1.5f);
    EXPECT_EQ(ControlRules.UBound(), 1);
    ui_.Clear();

    // A link name with a point is kept as it stands: no number reads it by its leading part.
    ASSERT_TRUE(ReadStfFile({"[CONTROLS]", "LINK P.1 OPEN AT TIME 1"}));
    EXPECT_EQ(Rule(1), "LINK P.1 OPEN AT TIME 1");

    // Rule texts are stored upper-cased, letters of the code page with marks as well.
    ASSERT_TRUE(ReadStfFile(
        {"[CONTROLS]", "link pomp-\xe9\xff closed\tat time 2 ; Gesloten", "tank t-z[a] 1.5 at time 3"}));
    EXPECT_EQ(Rule(1), "LINK POMP-\xc9\x9f CLOSED AT TIME 2");
    EXPECT_EQ(ControlRules(1).Comment.Trimmed(), "Gesloten");
    EXPECT_EQ(Rule(2), "TANK T-Z[A] 1.5 AT TIME 3");
}

// A number that cannot be read, a time beyond any clock and a rule longer than its field
// are the line's error too (not a bare "Overflow" without file or line).
TEST_F(StfFileTest, RunTimeErrorsAreLineErrors) {
    const std::string noNumber = "A word of the line is not a number.";
    const std::string beyond = "A number of the line is beyond what its field can hold.";
    const std::string time = "The time of the rule lies beyond what a rule can hold.";
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"[PRESSURE DEPENDENCE]", "N1 abc"}, noNumber},
        {{"[PRESSURE DEPENDENCE]", "N1 1E999"}, beyond},
        {{"[CONTROLS]", "LINK P1 OPEN AT TIME soon"}, noNumber},
        {{"[CONTROLS]", "TANK 11 CLOSED AT TIME 3333333333333333333333"}, time},
        {{"[CONTROLS]", "LINK P1 OPEN AT TIME 2000000000 DAY"}, time},
        {{"[CONTROLS]", "LINK PUMPSTATIONNORTH CLOSED IF NODE RESERVOIRNORTH1 ABOVE 5.5"},
         "The rule is longer than the 60 characters its field holds."},
        {{"[OPTIONS]", "SPECIFIC GRAVITY x"}, noNumber},
        {{"[OPTIONS]", "VISCOSITY x"}, noNumber},
        // A condition's value: in either order of the rule, a Double or refused.
        {{"[CONTROLS]", "LINK P1 OPEN IF NODE N1 BELOW 1e400"}, beyond},
        {{"[CONTROLS]", "IF NODE N1 ABOVE -1E400 THEN LINK P1 CLOSED"}, beyond},
        {{"[CONTROLS]", "LINK P1 OPEN IF NODE N1 BELOW low"}, noNumber},
    };
    for (const auto& [lines, reason] : cases) {
        ui_.Clear();
        EXPECT_FALSE(ReadStfFile(lines)) << lines.back();
        ASSERT_EQ(ui_.messages.size(), 1u) << lines.back();
        EXPECT_EQ(ui_.messages[0].prompt,
                  "Error in line 2 of controls file NET.STF:\r\n" + lines.back() + "\r\n" + reason);
    }
    // A line a save would not write back as it stands: a word of no meaning at its place, a
    // status, keyword, node or section given twice, a comment or name beyond its field, a line
    // after the end mark.
    const std::string comment81 = "; " + std::string(81, 'c');
    const std::vector<std::pair<std::vector<std::string>, std::string>> refused = {
        {{"[INITIAL]", "P1 SHUT"}, "The setting of the line is neither OPEN nor CLOSED."},
        {{"[INITIAL]", "PRV1 25"}, "The setting of the line is neither OPEN nor CLOSED."},
        {{"[INITIAL]", "P1 P2 P3 CLOSED"},
         "The line does not have the number of words its section asks for."},
        {{"P2 CLOSED", "P2 OPEN"},
         "The initial status of this link is on an earlier line already; the calculation would use only one "
         "of them."},
        {{"P1 P3 CLOSED", "P2 OPEN"},
         "The initial status of this link is on an earlier line already; the calculation would use only one "
         "of them."},
        {{"[PRESSURE DEPENDENCE]", "GLOBAL 0", "GLOBAL 1"},
         "This keyword is on an earlier line of its section already; only one of them would be read."},
        {{"[PRESSURE DEPENDENCE]", "N1 2", "n1 3"},
         "This keyword is on an earlier line of its section already; only one of them would be read."},
        {{"[PRESSURE DEPENDENCE]", "GLOBAL 0 " + comment81},
         "The comment of the line is longer than the 80 characters its field holds."},
        {{"[PRESSURE DEPENDENCE]", "NODE_NAME_OF_17_C 2"},
         "A name of the line is longer than the 16 characters its field holds."},
        {{"[PRESSURE DEPENDENCE]", "N1 2 3"},
         "The line does not have the number of words its section asks for."},
        {{"[OPTIONS]", "HEADLOSS D-W1", "HEADLOSS H-W"},
         "This keyword is on an earlier line of its section already; only one of them would be read."},
        {{"[OPTIONS]", "HEADLOS H-W"}, "The program does not know this line."},
        {{"[OPTIONS]", "HEADLOSS D-1"},
         "The head-loss formula of the line is none of H-W, D-W1, D-W2 and C-M."},
        {{"[OPTIONS]", "UNITS US"},
         "The program calculates in SI units only: the units of the line are not SI."},
        {{"[OPTIONS]", "SPECIFIC GRAVITI 1"}, "The program does not know this line."},
        {{"[OPTIONS]", "VISCOSITY 1E-6 " + comment81},
         "The comment of the line is longer than the 80 characters its field holds."},
        {{"[OPTIONS]", "[OPTIONS]"}, "This section is opened on an earlier line already."},
        {{"[END]", "P1 CLOSED"},
         "This line stands after [END], where the data of the file end: it is not read."},
        // A flushing rule is written back as a control rule is: its numbers are held to the same.
        {{"[FLUSH]", "LINK P1 OPEN AT TIME 1e400 HOURS"},
         "A number of the line is beyond what its field can hold."},
        {{"[FLUSH]", "LINK P1 OPEN IF NODE N1 ABOVE 1e400"}, "A word of the line is not a number."},
        // Numbers read whole or not at all; heads written in full; one end mark.
        {{"[PRESSURE DEPENDENCE]", "GLOBAL abc ; no number"}, "A word of the line is not a number."},
        {{"[PRESSURE DEPENDENCE]", "GLOBAL 20m"}, "A word of the line is not a number."},
        {{"[OPTIONS]", "VISCOSITY 1.31E-06x"}, "A word of the line is not a number."},
        {{"[CONTROLS]", "LINK P1 OPEN IF NODE N1 ABOVE 5O.5"}, "A word of the line is not a number."},
        {{"[PRESSURE]"},
         "This head is not written as the program writes it (a bracket or a letter lost or added); a save "
         "keeps the file as it is until what it holds is changed."},
        {{"[OPTIONS]", "[OPTION]"}, "Unknown section: its lines are not read."},
        {{"[OPTIONS]", "HEADLOSS H-W", "[END]", "[END]"},
         "This line stands after [END], where the data of the file end: it is not read."},
    };
    for (const auto& [lines, reason] : refused) {
        ui_.Clear();
        EXPECT_FALSE(ReadStfFile(lines)) << lines.back();
        ASSERT_EQ(ui_.messages.size(), 1u) << lines.back();
        EXPECT_EQ(ui_.messages[0].prompt, "Error in line " + std::to_string(lines.size()) +
                                              " of controls file NET.STF:\r\n" + ShownText(lines.back()) +
                                              "\r\n" + reason);
    }
    // After the end mark lines of no words are no data.
    EXPECT_TRUE(ReadStfFile({"[OPTIONS]", "HEADLOSS H-W", "[END]", "", "; notes"}));

    // A rule of exactly sixty characters is whole in its field.
    const std::string sixty = "LINK PUMPSTATIONNORTH CLOSED IF NODE RESERVOIRNORTH ABOVE 55";
    ASSERT_EQ(sixty.size(), 60u);
    ASSERT_TRUE(ReadStfFile({"[CONTROLS]", sixty}));
    EXPECT_EQ(ControlRules(1).RuleText.str(), sixty);
}

TEST_F(StfFileTest, WriterRules) {
    ScopedRegional comma(CommaSymbols());
    LinkStatus(3) = kStatusClosed;
    ControlRules.ReDim(0, 2);
    // A rule of 60 characters whose numbers grow in the point form is written whole.
    ControlRules(1).RuleText = "LINK P1 0,5 AT TIME 10 HOURS";
    ControlRules(2).RuleText = "LINK PUMPSTATION1 0,75 IF NODE RESERVOIRNORTH BELOW 12345,25";
    ControlRules(2).Comment = "long";
    DefaultPressureThreshold = 0;
    HeadLossFormula = 7;
    Density = 0;
    Viscosity = 0;
    ASSERT_TRUE(WriteStfFile("~TMP.STF", false));
    const std::vector<std::string> lines = FileLines("NET.STF");
    auto has = [&lines](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    EXPECT_TRUE(has("P3  CLOSED "));
    EXPECT_TRUE(has("LINK P1  .5 AT TIME  10 HOURS" + std::string(31, ' ') + " ; "));
    EXPECT_TRUE(has("LINK PUMPSTATION1  .75 IF NODE RESERVOIRNORTH BELOW  12345.25 ; long"));
    EXPECT_TRUE(has("GLOBAL  0  ;"));
    EXPECT_TRUE(has("HEADLOSS D-W1 ; "));
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind("SPECIFIC", 0) == 0; }),
              0);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind("VISCOSITY", 0) == 0; }),
              0);
    EXPECT_FALSE(has("[FLUSH]"));
    EXPECT_EQ(ControlRules(1).RuleText.Trimmed(), "LINK P1 0,5 AT TIME 10 HOURS");

    ASSERT_TRUE(ReadProjectFile());
    EXPECT_EQ(Rule(2), "LINK PUMPSTATION1 0,75 IF NODE RESERVOIRNORTH BELOW 12345,25");
}

TEST_F(StfFileTest, ExpandedFileIsWrittenWithoutBackup) {
    WriteFileBytes(PathOf("STF.BAK"), "old backup");
    WriteFileBytes(PathOf("NET.STF"), "current");
    ASSERT_TRUE(WriteStfFile("NET.STT", true));
    EXPECT_TRUE(Exists("NET.STT"));
    EXPECT_EQ(FileBytes("STF.BAK"), "old backup");
    EXPECT_EQ(FileBytes("NET.STF"), "current");
    // A name with a folder part is refused.
    EXPECT_FALSE(WriteStfFile("../NET.STT", true));
    EXPECT_EQ(ui_.messages.size(), 1u);
}

// Rule numbers go to the point form in the file.
TEST_F(StfFileTest, RuleNumberConversions) {
    auto trimmed = [](std::string text) {
        text.erase(0, text.find_first_not_of(' '));
        text.erase(text.find_last_not_of(' ') + 1);
        return text;
    };
    {
        ScopedRegional comma(CommaSymbols());
        const struct {
            const char *rule, *point;
        } cases[] = {
            {"LINK P1 0,5 AT TIME 10 HOURS", "LINK P1  .5 AT TIME  10 HOURS"},
            {"LINK  P1\tOPEN IF NODE N1 BELOW 12,5 ; gone", "LINK P1 OPEN IF NODE N1 BELOW  12.5"},
            {"AT TIME 1,5 HOURS LINK P1 0,25", "AT TIME  1.5 HOURS LINK P1  .25"},
            {"LINK P1 SPEED 0,5 ON DEMAND", "LINK P1 SPEED 0.5 ON DEMAND"},
        };
        for (const auto& c : cases) {
            EXPECT_EQ(trimmed(RuleTextToPoint(c.rule)), c.point) << c.rule;
        }
    }
    // Under a decimal point with "," grouping a time-first rule's setting is read as the
    // regional number it is, with or without the time unit.
    ScopedRegional point(PointSymbols());
    EXPECT_EQ(trimmed(RuleTextToPoint("AT TIME 2 HOURS LINK P1 1,250")), "AT TIME  2 HOURS LINK P1  1250");
    EXPECT_EQ(trimmed(RuleTextToPoint("AT TIME 2 LINK P1 1,250")), "AT TIME  2 LINK P1  1250");
}

// The setting of a rule in the point form, whatever the form of the number it was given in,
// with the digits that read back as the same Double (sixteen or seventeen where fifteen would
// give another).
TEST_F(StfFileTest, RuleSettingsInEveryNumberForm) {
    const std::pair<const char*, const char*> cases[] = {
        {"7", " 7"},
        {"007", " 7"},
        {"0", " 0"},
        {"000", " 0"},
        {"-0", " 0"},
        {"-12", "-12"},
        {"+12", " 12"},
        {"123456789012345", " 123456789012345"},
        {"1234567890123456", " 1234567890123456"},
        {"99999999999999999999", " 1E+20"},
        {"2.50", " 2.5"},
        {"-2.50", "-2.5"},
        {"100.0", " 100"},
        {"0.5", " .5"},
        {"00.05", " .05"},
        {"0.0001", " .0001"},
        {"0.00001", " 1E-05"},
        {"0.000", " 0"},
        {"-0.0", " 0"},
        {"5.", " 5"},
        {".5", " .5"},
        {".5335386", " .5335386"},
        {"-.250", "-.25"},
        {".00001", " 1E-05"},
        {".0001", " .0001"},
        {"-.0", " 0"},
        {".", "."},
        {"-.", "-."},
        {".1234567890123456", " .1234567890123456"},
        {"1.23456789012345", " 1.23456789012345"},
        {"1.234567890123456", " 1.234567890123456"},
        {"12345678901234.5", " 12345678901234.5"},
        {"123456789012345.6", " 123456789012345.6"},
        {"1E3", " 1000"},
        {"1.5.2", "1.5.2"},
        {"12A", "12A"},
        {"-", "-"},
        {"1,5", " 15"},
    };
    ScopedRegional point(PointSymbols());
    const auto check = [](const char* word, const std::string& text) {
        EXPECT_EQ(RuleTextToPoint(std::string("LINK P1 CLOSED IF NODE N1 ABOVE ") + word),
                  std::string("LINK P1 CLOSED IF NODE N1 ABOVE ") + text)
            << word;
        EXPECT_EQ(RuleTextToPoint(std::string("  link P1 ") + word + "\tat time 2 ; note"),
                  std::string("link P1 ") + text + " at time  2")
            << word;
    };
    for (const auto& [word, text] : cases) check(word, text);
    ScopedRegional comma(CommaSymbols());
    const std::pair<const char*, const char*> comma_cases[] = {{"7", " 7"},        {"2,50", " 2.5"},
                                                               {"-0,5", "-.5"},    {"1.250", " 1250"},
                                                               {"1,5.2", "1,5.2"}, {"0,00001", " 1E-05"}};
    for (const auto& [word, text] : comma_cases) check(word, text);
}

// Whatever its length and spacing, a rule keeps its words in order, one blank apart; only
// the settings are written again, and a text already in the point form stays as it is.
TEST_F(StfFileTest, RuleWordsKeptAtAnyLengthAndSpacing) {
    ScopedRegional point(PointSymbols());
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"        ", ""},
        {"AT", "AT"},
        {"AT TIME", "AT TIME"},
        {"AT 5.0", "AT  5"},
        {"LINK\tP1 0.5 AT TIME 2", "LINK P1  .5 AT TIME  2"},
        {"LINK P1 0.5 AT TIME 2\t", "LINK P1  .5 AT TIME  2"},
        {"LINK P1 0.50 AT TIME 2", "LINK P1  .5 AT TIME  2"},
        {"LINK P1  .5 AT TIME  2", "LINK P1  .5 AT TIME  2"},
        {"LINK P1.50 OPEN AT TIME 1.50 HOURS", "LINK P1.50 OPEN AT TIME  1.5 HOURS"},
        {"LINK 12.50 CLOSED IF NODE 0.5 ABOVE 3.0", "LINK 12.50 CLOSED IF NODE 0.5 ABOVE  3"},
        {"\tLINK\t\tP1   0.5\t AT TIME 2 ; 1.50 note", "LINK P1  .5 AT TIME  2"},
        {"LINK P1 CLOSED AT TIME 2" + std::string(40, ' '), "LINK P1 CLOSED AT TIME  2"},
        {"LINK P1 CLOSED AT TIME 2 \t" + std::string(37, ' '), "LINK P1 CLOSED AT TIME  2"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(RuleTextToPoint(text), expected) << text;
    // Names of every length, so that words start and end on each side of every eight and
    // sixty-four bytes, up to texts longer than any stored rule.
    for (std::size_t length = 1; length <= 150; ++length) {
        std::string name;
        for (std::size_t k = 0; k < length; ++k) name += char('A' + k % 26);
        EXPECT_EQ(RuleTextToPoint("LINK " + name + "  0.50\tAT TIME 2.0 HOURS   "),
                  "LINK " + name + "  .5 AT TIME  2 HOURS")
            << length;
        EXPECT_EQ(RuleTextToPoint("AT TIME 3 DAY LINK " + name + " " + name + " 0.25"),
                  "AT TIME  3 DAY LINK " + name + " " + name + "  .25")
            << length;
    }
    ScopedRegional comma(CommaSymbols());
    EXPECT_EQ(RuleTextToPoint("LINK P1,5 0,5 AT TIME 1,5"), "LINK P1,5  .5 AT TIME  1.5");
    EXPECT_EQ(RuleTextToPoint("LINK 12,5 0,5 IF NODE 2,5 ABOVE 1.500"),
              "LINK 12.5  .5 IF NODE 2.5 ABOVE  1500");
}

TEST_F(StfFileTest, SharedNetworksReadAndWriteBackToTheSameModel) {
    const auto files = SharedNetworkFiles("STF");
    if (files.empty()) PELMO_SHARED_MISSING("*.STF");
    for (const auto& file : files) {
        WriteFileBytes(PathOf("NET.STF"), ReadFileBytes(file));
        ASSERT_TRUE(ReadProjectFile()) << file << ui_.AllPrompts();
        const StfSnapshot first = TakeStf();
        // The network's own links are not this test's: their [INITIAL] lines are kept.
        const std::vector<std::string> kept = StfKeptInitialLines;
        ASSERT_TRUE(WriteStfFile("~TMP.STF", false)) << file;
        ASSERT_TRUE(ReadProjectFile()) << file;
        EXPECT_EQ(TakeStf(), first) << file;
        EXPECT_EQ(StfKeptInitialLines, kept) << file;
    }
    for (const RecordingUi::Message& m : ui_.messages)
        EXPECT_EQ(
            m.prompt.rfind("Lines of the controls file name links or nodes that are not in the network", 0),
            0u)
            << m.prompt;
}

}  // namespace
}  // namespace pelmo::test
