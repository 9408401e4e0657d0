// The control-rule language: the checker against a small network under both decimal
// symbols and against the engine's reading of the same rules, the rename services over the
// stored rules, the editor's stored rules and largest rule time, the builder's preview and
// the object model's rule collection.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editors/control_rules_check.h"
#include "editors/rule_builder.h"
#include "editors/rule_collection.h"
#include "engine/model_input.h"
#include "engine/rules.h"
#include "model/model_state.h"
#include "model/model_test_util.h"
#include "model/name_index.h"
#include "model/object_model.h"
#include "platform/recording_ui.h"

namespace pelmo::test {
namespace {

// Junctions N1 and J1, tank T1; pipes P1 and P2, a pump, a PRV, a TCV and a PBV.
class ControlRules : public ModelTest {
protected:
    // The name lookups the checker and the rename services make run against this small network.
    // Its valves differ in kind because the range of a setting depends on it: 1E10 is refused for
    // V1, a PRV, and accepted for V2, a TCV.
    void SetUp() override {
        ModelTest::SetUp();
        SetNetwork({"N1", "J1"}, {"T1"},
                   {{"P1", kLinkPipe, "N1", "J1"},
                    {"P2", kLinkClosablePipe, "J1", "T1"},
                    {"PU1", kLinkPump, "T1", "N1"},
                    {"V1", kLinkPRV, "N1", "J1"},
                    {"V2", kLinkTCV, "J1", "T1"},
                    {"V3", kLinkPBV, "J1", "T1"}});
        // The indexes are built from the names just set, so they come after SetNetwork. A test
        // that sets another network has to build both again before it looks a name up, as
        // CollectionChecksByKeywordsAnywhere does.
        BuildNodeIndex();
        BuildLinkIndex();
    }
    // Fills the model's rule table directly, without the trimming, upper-casing and decimal marks
    // of StoreControlRows. The table needs its full qualification here: inside this fixture the
    // plain name ControlRules means the class itself.
    static void SetRules(const std::vector<std::string>& texts) {
        ::pelmo::ControlRules.ReDim(0, int32_t(texts.size()));
        // Rules are numbered from 1 and slot 0 holds none, so texts[0] becomes rule 1, and an
        // upper bound of 0 means an empty table.
        for (std::size_t i = 0; i < texts.size(); ++i)
            ::pelmo::ControlRules(int32_t(i) + 1).RuleText = texts[i];
    }
    // Gives the whole fixed-length field, padded with blanks to 60 characters. Comparisons with a
    // shorter text therefore go through TrimBlanks first.
    static std::string Rule(int32_t i) { return std::string(::pelmo::ControlRules(i).RuleText.str()); }
    ScopedRecordingUi ui_;
};

// "{d}" stands for the regional decimal symbol.
std::string WithDecimal(std::string text, const std::string& symbol) {
    // Each pass replaces the three characters of one mark and searches again from the start:
    // "2{d}5" becomes "2,5" under a comma. The loop ends because no symbol put in contains the
    // mark itself.
    for (std::size_t at; (at = text.find("{d}")) != std::string::npos;) text.replace(at, 3, symbol);
    return text;
}

// One rule with the verdict CheckControlLine has to give on it: which message, and which word the
// editor would mark.
struct CheckCase {
    const char* rule;
    int32_t id;       // 0 valid, else the message's string id
    // Words count from 1 and a run of blanks separates once: in "LINK P1 OPEN AT TIME NOON" the
    // word NOON is 6. 0 means that no single word is to blame, as in a valid rule or a wrong word
    // count. The number may point past the end: a condition that stops at ABOVE, its word 7, is
    // refused at word 8.
    int32_t badWord;  // 99: left as passed
    // Set where the rule matches none of the known forms. Such an error has the number -1 and an
    // empty source instead of a numbered one, though its message id is still 1059.
    bool noForm = false;
};

// A new row needs both the message and the word. Numbers with a fraction are written with "{d}",
// so that the same row runs under a point and under a comma. The position of a fault depends on
// the form: an unknown link is word 2 in "LINK X9 OPEN AT TIME 2" but word 5 in "AT TIME 2 LINK X9
// OPEN".
const CheckCase kCheckCases[] = {
    {"", 0, 99},
    // Time rules.
    {"LINK P1 OPEN AT TIME 2", 0, 0},
    {"link p1 open at time 2", 0, 0},
    {"LINK P1 OPEN AT TIME 1:30", 0, 0},
    {"LINK P1 OPEN AT TIME 30 MIN", 0, 0},
    {"LINK P1 OPEN AT TIME 2 DAY", 0, 0},
    {"LINK\tP1   OPEN AT TIME 2 ; comment ; more", 0, 0},
    {"LINK P1 2{d}5 AT TIME 6", 0, 0},
    {"TANK T1 0 AT TIME 6 HOURS", 0, 0},
    {"TANK J1 CLOSED AT TIME 2", 0, 0},
    {"LINK P1 OPEN AT TIME 2 HOURS X", 1059, 0},
    {"LINK P1 OPEN AT TIME NOON", 1055, 6},
    {"LINK P1 OPEN AT TIME -2 HOURS", 1055, 6},
    {"LINK P1 OPEN AT TIME 1:XX", 1055, 6},
    {"LINK P1 OPEN AT TIME 50000000 DAY", 1055, 6},
    {"LINK P1 OPEN AT TIME 30 MINUTES", 1053, 7},
    {"LINK P1 OPEN AT TIME", 1059, 0},
    {"LINK P1 OPEN AT TIME 2 HOURS X Y", 1059, 0},
    {"LINK P1 OPEN AT TIM 2", 1052, 5},
    {"LINK P1 OPEN ON TIME 2", 1052, 4},
    {"PIPE P1 OPEN AT TIME 2", 1070, 1},
    {"LINK X9 OPEN AT TIME 2", 1050, 2},
    {"TANK X9 OPEN AT TIME 2", 1054, 2},
    {"LINK P1 HALF AT TIME 2", 1051, 3},
    {"IF NODE N1 AT TIME 3", 1070, 1},
    // Time first.
    {"AT TIME 2 LINK P1 OPEN", 0, 0},
    {"AT TIME 2 HOURS LINK P1 CLOSED", 0, 0},
    {"AT TIME 1:30 LINK P1 OPEN", 1051, 3},
    {"AT TIME 2 WEEKS LINK P1 OPEN", 1053, 4},
    {"AT TIME 2 LINK P1 HALF", 1051, 6},
    {"AT TIME 2 LINK X9 OPEN", 1050, 5},
    {"AT TIMES 2 LINK P1 OPEN", 1052, 2},
    {"AT TIME OPEN LINK P1 OPEN", 1055, 3},
    {"AT TIME 2 HOURS P1 OPEN", 1070, 4},
    {"AT TIME 2 SEC NODE P1 OPEN", 1070, 5},
    {"AT TIME 2 HOURS LINK P1 OPEN 5", 1059, 0},
    // Condition rules.
    {"LINK P1 CLOSED IF NODE N1 ABOVE 5", 0, 0},
    {"LINK V1 3{d}5 IF LINK P2 BELOW -3", 0, 0},
    {"IF NODE N1 BELOW 2{d}5 THEN LINK P1 CLOSED", 0, 0},
    {"IF NODE N1 BELOW 2{d}5 THEN LINK P1 CLOSED X", 1059, 0},
    {"LINK P1 CLOSED IF NODE N1 BELOW 2 X", 1059, 0},
    {"LINK P1 CLOSED IF PIPE N1 ABOVE 5", 1057, 5},
    {"LINK P1 CLOSED IF NODE X9 ABOVE 5", 1049, 6},
    {"LINK P1 CLOSED IF LINK X9 ABOVE 5", 1050, 6},
    {"LINK P1 CLOSED IF NODE N1 OVER 5", 1058, 7},
    {"LINK P1 CLOSED IF NODE N1 ABOVE HIGH", 1055, 8},
    {"LINK P1 CLOSED IF NODE N1 ABOVE", 1055, 8},
    {"IF NODE N1 BELOW 2 THEN VALVE P1 CLOSED", 1070, 7},
    {"IF NODE N1 BELOW 2 THEN TANK X9 CLOSED", 1054, 8},
    {"IF NODE N1 BELOW 2 THEN LINK P1 HALF", 1051, 9},
    {"IF NODE N1 BELOW 2 ELSE LINK P1 OPEN", 1062, 6},
    // Dynamic rules.
    {"LINK PU1 DYNAMIC ON NODE N1 PRESSURE 30", 0, 0},
    {"LINK PU1 DYNAMIC ON NODE N1 PRESSURE", 1059, 0},
    {"TANK PU1 DYNAMIC ON NODE N1 PRESSURE 30", 1063, 1},
    {"LINK X9 DYNAMIC ON NODE N1 PRESSURE 30", 1050, 2},
    {"LINK P1 DYNAMIC ON NODE N1 PRESSURE 30", 1067, 2},
    {"LINK PU1 DYNAMIC IN NODE N1 PRESSURE 30", 1064, 3},
    {"LINK PU1 DYNAMIC ON NODE X9 PRESSURE 30", 1049, 6},
    {"LINK PU1 DYNAMIC ON NODE N1 HEAD 30", 1065, 7},
    {"LINK PU1 DYNAMIC ON NODE N1 PRESSURE HIGH", 1055, 8},
    // Percentage rules.
    {"LINK P1 PERCENTAGE 50 LINK P2", 0, 0},
    {"LINK P1 PERCENTAGE 0 LINK P2", 1055, 4},
    {"LINK P1 PERCENTAGE 50 LINK P2 X", 1059, 0},
    {"NODE P1 PERCENTAGE 50 LINK P2", 1063, 1},
    {"LINK P1 PERCENTAGE 50 NODE P2", 1063, 5},
    {"LINK X9 PERCENTAGE 50 LINK P2", 1050, 2},
    {"LINK P1 PERCENTAGE 50 LINK X9", 1050, 6},
    {"LINK P1 PERCENTAGE 0{d}5 LINK P2", 0, 0},
    // Numbers beyond what the controls file can write, and rules its field cannot hold.
    {"LINK V1 1E400 AT TIME 6", 1051, 3},
    {"AT TIME 2 LINK V1 -1E400", 1051, 6},
    {"LINK P1 OPEN AT TIME 1E400", 1055, 6},
    {"LINK P1 OPEN AT TIME 99999999999:00", 1055, 6},
    {"LINK P1 CLOSED IF NODE N1 ABOVE 1E400", 1055, 8},
    {"IF NODE N1 BELOW -1E999 THEN LINK P1 CLOSED", 1055, 5},
    {"LINK PU1 DYNAMIC ON NODE N1 PRESSURE 1E400", 1055, 8},
    {"LINK P1 PERCENTAGE 1E400 LINK P2", 1055, 4},
    // A setting beyond the row the controls file's reader and the engine check it by.
    {"LINK V1 1E300 AT TIME 6", 1055, 3},
    {"IF NODE N1 BELOW 1E13 THEN LINK V1 1E13", 1055, 9},
    // A valve's by its kind: a pressure valve's head, a throttle valve's coefficient.
    {"IF NODE N1 BELOW 1E13 THEN LINK V1 1E5", 0, 0},
    {"IF NODE N1 BELOW 1E13 THEN LINK V1 1E10", 1055, 9},
    {"AT TIME 2 LINK V3 -100001", 1055, 6},
    {"IF NODE N1 BELOW 1E13 THEN LINK V2 1E10", 0, 0},
    {"LINK PU1 1E30 AT TIME 1 HOURS", 1055, 3},
    {"LINK PU1 10 AT TIME 1 HOURS", 0, 0},
    {"AT TIME 1 TANK T1 1E6", 1055, 6},
    {"LINK P1 PERCENTAGE 1E5 LINK P2", 1055, 4},
    {"LINK PU1 DYNAMIC ON NODE N1 PRESSURE 1E6", 1055, 8},
    {"IF NODE N1 BELOW 1E14 THEN LINK V1 1E14", 2540, 5},
    // No form.
    {"LINK P1 7 DYNAMIC ON NODE N1 PRESSURE 30", 1059, 99, true},
    {"SET P1 HIGH", 1059, 99, true},
};

// Runs the whole table twice, once for each decimal symbol, and compares message, word, error
// number and source. The verdict on a rule must not depend on the symbol as long as the rule is
// typed with it.
TEST_F(ControlRules, CheckerTableUnderBothDecimalSymbols) {
    for (const RegionalSymbols& symbols : {PointSymbols(), CommaSymbols()}) {
        // The symbols hold for this scope alone, so one pass does not leak into the next or into
        // another test.
        ScopedRegional regional(symbols);
        for (const CheckCase& c : kCheckCases) {
            const std::string rule = WithDecimal(c.rule, symbols.decimal);
            SCOPED_TRACE(rule + " under " + symbols.decimal);
            // 99 is no word number that occurs in the table's rules, so finding it again
            // afterwards shows that the checker did not write to the argument. The empty rule and
            // the rules of no form leave it so, while a valid rule sets it to 0.
            int32_t bad = 99;
            // The last argument asks for silence: the error comes back but no message is shown.
            // The check after the loops relies on it, expecting not one message from the whole
            // table.
            const clsError r = CheckControlLine(rule, bad, true);
            EXPECT_EQ(RuleMessageId(r), c.id);
            EXPECT_EQ(bad, c.badWord);
            if (c.noForm) {
                // A rule of no form carries -1 here, yet RuleMessageId above has to turn it into
                // 1059, the id of a wrong word count.
                EXPECT_EQ(r.number, -1);
                EXPECT_EQ(r.Source, "");
                EXPECT_EQ(r.Description, "Too few/many commands.");
            } else if (c.id != 0) {
                // The message id sits in the low part of an automation error number: 1055 is
                // 0x41F, so the number is 0x8004041F. The comparison is unsigned because the same
                // bits are negative in a signed 32-bit number.
                EXPECT_EQ(uint32_t(r.number), 0x80040000u + uint32_t(c.id));
                EXPECT_EQ(r.Source, "Control Settings");
            } else {
                EXPECT_EQ(r.number, 0);
                EXPECT_EQ(r.Description, "");
            }
        }
    }
    EXPECT_TRUE(ui_.messages.empty());
}

// True when the engine takes the rule as the only rule of the network, handed over as a run
// hands it: from the model's rule table, numbers in the file's point form.
bool EngineTakes(const std::string& rule, std::string* why) {
    ::pelmo::ControlRules.ReDim(0, 1);
    ::pelmo::ControlRules(1).RuleText = UCase(rule);
    // The network is made from the model after the rule is stored, so the fixture's nodes and
    // links are what the rule's names are resolved against.
    qorsim::Network net;
    qorsim::ModelInputIssues issues;
    qorsim::NetworkFromModel(&net, &issues);
    std::vector<std::string> errors;
    const std::vector<qorsim::Rule> rules = qorsim::ParseRules(net, &errors);
    if (!errors.empty()) *why = errors[0];
    // Both halves are needed. A rule that was dropped without an error would leave the error list
    // empty too, and the count of one tells that case from a rule really taken.
    return errors.empty() && rules.size() == 1;
}

// No verdict stands beside these rules, because the test asks the checker and the engine and
// compares the two. Refused rules belong here as well: should the checker begin to accept one of
// them, the engine has to take it or the test fails.
const char* const kEngineRules[] = {
    // Time rules, element first.
    "LINK P1 OPEN AT TIME 2",
    "link p1 open at time 2",
    "LINK P1 OPEN AT TIME 1:30",
    "LINK P1 OPEN AT TIME 30 MIN",
    "LINK P1 OPEN AT TIME 2 DAY",
    "LINK P1 OPEN AT TIME 90 sec",
    "LINK P1 2{d}5 AT TIME 6",
    "TANK T1 0 AT TIME 6 HOURS",
    "TANK J1 CLOSED AT TIME 2",
    "LINK P1 OPEN AT TIME 2{d}5 HOURS",
    "LINK P1 OPEN AT TIME 2 HOURS X",
    "LINK P1 OPEN AT TIME 30 MINUTES",
    "LINK P1 OPEN AT TIME",
    "LINK P1 OPEN AT TIME NOON",
    "LINK P1 OPEN AT TIME -2",
    "LINK P1 OPEN AT TIME 1:XX",
    "LINK P1 OPEN AT TIME 2 HOURS X Y",
    "LINK X9 OPEN AT TIME 2",
    "LINK P1 HALF AT TIME 2",
    "LINK P1 OPEN AT TIME 1E3",
    "LINK P1 OPEN AT TIME 1E300",
    "LINK P1 OPEN AT TIME 50000000 DAY",
    "LINK P1 OPEN AT TIME 2{d}5E8 HOURS",
    "LINK P1 OPEN AT TIME 1:30:15",
    // Time first.
    "AT TIME 2 LINK P1 OPEN",
    "AT TIME 2 HOURS LINK P1 CLOSED",
    "AT TIME 1:30 LINK P1 OPEN",
    "AT TIME 2 WEEKS LINK P1 OPEN",
    "AT TIME 2 LINK P1 HALF",
    "AT TIME 2 LINK X9 OPEN",
    "AT TIME OPEN LINK P1 OPEN",
    "AT TIME 2 HOURS P1 OPEN",
    "AT TIME 2 SEC NODE P1 OPEN",
    "AT TIME -2 LINK P1 OPEN",
    "AT TIME 2 HOURS LINK P1 OPEN 5",
    "AT TIME 2 DAY TANK T1 3{d}5",
    // Condition rules.
    "LINK P1 CLOSED IF NODE N1 ABOVE 5",
    "LINK V1 3{d}5 IF LINK P2 BELOW -3",
    "IF NODE N1 BELOW 2{d}5 THEN LINK P1 CLOSED",
    "IF NODE N1 BELOW 2{d}5 THEN LINK P1 CLOSED X",
    "LINK P1 CLOSED IF NODE N1 BELOW 2 X",
    "LINK P1 CLOSED IF NODE N1 ABOVE",
    "LINK P1 CLOSED IF NODE X9 ABOVE 5",
    "IF NODE N1 BELOW 2 THEN TANK T1 CLOSED",
    "IF NODE N1 BELOW 2 ELSE LINK P1 OPEN",
    "IF LINK P1 ABOVE 2 THEN LINK P2 OPEN",
    "IF NODE N1 AT TIME 3",
    "LINK P1 CLOSED IF NODE N1 ABOVE 2{d}5E1",
    // Dynamic rules.
    "LINK PU1 DYNAMIC ON NODE N1 PRESSURE 30",
    "LINK P1 DYNAMIC ON NODE N1 PRESSURE 30",
    "LINK PU1 DYNAMIC ON NODE N1 PRESSURE",
    "LINK PU1 DYNAMIC ON NODE X9 PRESSURE 30",
    // Percentage rules.
    "LINK P1 PERCENTAGE 50 LINK P2",
    "LINK P1 PERCENTAGE 0 LINK P2",
    "LINK P1 PERCENTAGE 0{d}5 LINK P2",
    "LINK P1 PERCENTAGE 50 LINK X9",
    "LINK V1 1E300 AT TIME 6",
    "IF NODE N1 BELOW 1E13 THEN LINK V1 1E13",
    "IF NODE N1 BELOW 1E13 THEN LINK V1 1E10",
    "LINK PU1 1E30 AT TIME 1 HOURS",
    "LINK PU1 10 AT TIME 1 HOURS",
    "AT TIME 1 TANK T1 1E6",
    // No form.
    "LINK P1 7 DYNAMIC ON NODE N1 PRESSURE 30",
    "SET P1 HIGH",
};

// Guards one direction: a rule the editor lets through must not be turned down when the run
// starts. Each text is tried under two regional symbols and with two typed marks, so "2{d}5" is
// also checked as "2.5" where the region uses a comma.
TEST_F(ControlRules, EveryRuleTheCheckerAcceptsTheEngineRuns) {
    for (const RegionalSymbols& symbols : {PointSymbols(), CommaSymbols()}) {
        ScopedRegional regional(symbols);
        // Typed with either mark; the editor keeps the rule with the regional one.
        for (const char* mark : {".", ","})
            for (const char* text : kEngineRules) {
                const std::string rule = WithDecimal(text, mark);
                int32_t bad = 0;
                // The checker gets the rule as typed, and the engine below gets it after
                // RegionalRuleText, the order in which the editor handles it. Swapping the two
                // would hide a mark that the checker cannot read.
                const bool checked = CheckControlLine(rule, bad, true).number == 0;
                std::string why;
                // This call overwrites the model's rule table with the one rule, so nothing of an
                // earlier round remains in it.
                const bool taken = EngineTakes(RegionalRuleText(rule), &why);
                // The checker may be stricter (it refuses hours and minutes before a time-first
                // rule).
                EXPECT_TRUE(!checked || taken) << rule << " under " << symbols.decimal << ": " << why;
            }
    }
}

// Covers the limits of reading a number: either mark is a decimal mark, and a grouped number is
// refused and not read as something smaller.
TEST_F(ControlRules, NumbersFollowTheRegionalSymbol) {
    {
        // Under a decimal comma 0,5 is a half, as the engine reads the rule written with a point.
        ScopedRegional regional(CommaSymbols());
        int32_t bad = 0;
        EXPECT_EQ(RuleMessageId(CheckControlLine("LINK P1 PERCENTAGE 0,5 LINK P2", bad, true)), 0);
        // A percentage must be more than merely above zero: 0,00000001 is refused at word 4 just
        // as a plain 0 is, while 0,5 passes.
        EXPECT_EQ(RuleMessageId(CheckControlLine("LINK P1 PERCENTAGE 0,00000001 LINK P2", bad, true)), 1055);
        EXPECT_EQ(bad, 4);
    }
    // The comma ended with the block above, so from here on the fixture's own decimal point is in
    // force.
    int32_t bad = 0;
    EXPECT_EQ(RuleMessageId(CheckControlLine("LINK P1 PERCENTAGE 0.5 LINK P2", bad, true)), 0);
    // Under a decimal point a comma is a decimal mark too: 2,5 is two and a half, a grouped
    // number no number at all.
    EXPECT_EQ(RuleMessageId(CheckControlLine("LINK P1 CLOSED IF NODE N1 ABOVE 2,5", bad, true)), 0);
    EXPECT_EQ(RuleMessageId(CheckControlLine("LINK P1 CLOSED IF NODE N1 ABOVE 1,234.5", bad, true)), 1055);
    EXPECT_EQ(bad, 8);
}

// A number typed or pasted with either mark is kept with the regional one, as the controls
// file's writer reads it; nothing else of the rule changes: names, clock times, blanks, the
// comment, a number grouped (which the checker refuses).
TEST_F(ControlRules, NumbersWithEitherMarkAreKeptWithTheRegionalOne) {
    // Pairs of a typed rule and the text to be kept. The pairs with irregular blanks, a lower-case
    // name or a note check that the rule is not rebuilt from its words: what is no number comes
    // through character by character.
    struct Case {
        const char* typed;
        const char* kept;  // "{d}" the regional decimal symbol
    } cases[] = {
        {"LINK V1 30.5 AT TIME 8.5 HOURS", "LINK V1 30{d}5 AT TIME 8{d}5 HOURS"},
        {"LINK V1 30,5 AT TIME 8,5 HOURS", "LINK V1 30{d}5 AT TIME 8{d}5 HOURS"},
        {"link v1  .5   at time 1:30 ; keep 1.5, 2,5", "link v1  {d}5   at time 1:30 ; keep 1.5, 2,5"},
        {"IF NODE N1 BELOW -2.5E1 THEN LINK V1 1,5e-3", "IF NODE N1 BELOW -2{d}5E1 THEN LINK V1 1{d}5e-3"},
        {"LINK V1 1,234.5 AT TIME 2", "LINK V1 1,234.5 AT TIME 2"},
        {"LINK P1 OPEN AT TIME 2", "LINK P1 OPEN AT TIME 2"},
        {"", ""},
    };
    for (const RegionalSymbols& symbols : {PointSymbols(), CommaSymbols()}) {
        ScopedRegional regional(symbols);
        for (const Case& c : cases)
            EXPECT_EQ(RegionalRuleText(c.typed), WithDecimal(c.kept, symbols.decimal))
                << c.typed << " under " << symbols.decimal;
        // The same conversion has to happen on the way into the table. StoreControlRows gets a
        // point and a comma in one rule and must store both numbers with the regional symbol,
        // upper-casing the text as well.
        std::vector<RuleRow> rows{{"link v1 30.5 at time 8,5 hours", ""}};
        StoreControlRows(rows);
        EXPECT_EQ(TrimBlanks(Rule(1)), WithDecimal("LINK V1 30{d}5 AT TIME 8{d}5 HOURS", symbols.decimal));
        // The time is found whichever mark each rule carries: of 8.5, 7.5 and 6.5 hours the
        // largest is 8.5. A number cut at an unknown mark would give 8.
        EXPECT_FLOAT_EQ(LargestRuleTime({Rule(1), "LINK P1 OPEN AT TIME 7.5", "LINK P1 OPEN AT TIME 6,5"}),
                        8.5f);
    }
}

// The other side of the silent checks: with silence off each failure adds one message, in the
// order of the calls, so the tests index the list by how many failures came before.
TEST_F(ControlRules, FailuresAreShownUnlessSilentAndEndTheProgress) {
    int32_t bad = 0;
    // The progress display is switched on first so that the test can see the failing check take it
    // down; otherwise it would stay visible behind the message.
    SetProgressVisible(true, "Validating controls...");
    clsError r = CheckControlLine("LINK X9 OPEN AT TIME 2", bad, false);
    EXPECT_EQ(RuleMessageId(r), 1050);
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].prompt, "Pipe name does not exist");
    EXPECT_EQ(ui_.messages[0].title, AppObject().Name);
    EXPECT_FALSE(ui_.progressVisible);
    r = CheckControlLine("SET P1 HIGH", bad, false);
    ASSERT_EQ(ui_.messages.size(), 2u);
    EXPECT_EQ(ui_.messages[1].prompt, "Too few/many commands.");
    // A number beyond every range is refused as any other number, at its word, saying so.
    r = CheckControlLine("LINK P1 CLOSED IF NODE N1 ABOVE 1E400", bad, false);
    EXPECT_EQ(RuleMessageId(r), 1055);
    EXPECT_EQ(bad, 8);
    ASSERT_EQ(ui_.messages.size(), 3u);
    EXPECT_EQ(ui_.messages[2].prompt, "\"1E400\" is too large a number. Enter a number.");
    // A rule too long for the file's field names the rule as the file would hold it.
    r = CheckControlLine("IF NODE N1 BELOW 1E14 THEN LINK V1 1E14", bad, false);
    // With the numbers written out in full, each with a blank in front, the text has 63 characters
    // against the field's 60, although only 39 were typed. The length that counts is therefore
    // that of the written form.
    EXPECT_EQ(RuleMessageId(r), kRuleTooLongId);
    ASSERT_EQ(ui_.messages.size(), 4u);
    EXPECT_EQ(ui_.messages[3].prompt,
              "Written to the controls file this rule is longer than 60 characters: "
              "IF NODE N1 BELOW  100000000000000 THEN LINK V1  100000000000000");
}

// A rename changes the name and nothing else of the rule: its blanks and a note after ";"
// (a name in the note included) stay.
TEST_F(ControlRules, RenameFollowsTheFirstUseInEachRule) {
    // The rules set the traps for the rename: a name used twice in one rule, a name as the second
    // link, runs of blanks, a lower-case name, and a name repeated in the note.
    SetRules({"TANK T1 CLOSED IF NODE T1 ABOVE 5", "LINK P2 PERCENTAGE 50 LINK P1",
              "LINK  P1   OPEN AT TIME 2", "LINK P9 OPEN IF NODE N1 BELOW 2",
              "LINK p1 OPEN AT TIME 2 ; night: P1 stays shut"});
    // The kind picks the keywords a name may follow: 0 is a node and matches after NODE or TANK, 1
    // is a link and matches after LINK. So N1 is used as a node but not as a link, and the keyword
    // LINK is not taken for a name.
    struct Use {
        const char* name;
        int16_t kind;
        bool used;
    };
    for (const Use& u : {Use{"T1", 0, true}, Use{"t1", 0, true}, Use{"P1", 1, true}, Use{"N1", 0, true},
                         Use{"N1", 1, false}, Use{"P9", 1, true}, Use{"P9", 0, false}, Use{"LINK", 1, false}})
        EXPECT_EQ(IsUsedInControls(u.name, u.kind), u.used) << u.name << " " << u.kind;

    // One call changes the first use in each rule. T1 stands twice in rule 1, after TANK and after
    // NODE, so the second one is left and the name still counts as used.
    RenameInControls("T1", "T2", 0);
    EXPECT_EQ(TrimBlanks(Rule(1)), "TANK T2 CLOSED IF NODE T1 ABOVE 5");
    EXPECT_TRUE(IsUsedInControls("T1", 0));
    RenameInControls("P1", "PIPE1", 1);
    EXPECT_EQ(TrimBlanks(Rule(2)), "LINK P2 PERCENTAGE 50 LINK PIPE1");
    EXPECT_EQ(TrimBlanks(Rule(3)), "LINK  PIPE1   OPEN AT TIME 2");
    EXPECT_EQ(TrimBlanks(Rule(4)), "LINK P9 OPEN IF NODE N1 BELOW 2");
    EXPECT_EQ(TrimBlanks(Rule(5)), "LINK PIPE1 OPEN AT TIME 2 ; night: P1 stays shut");
    // P1 is still in the note of rule 5, but text after ";" does not count as a use.
    EXPECT_FALSE(IsUsedInControls("P1", 1));
    // A rule made longer than its field is cut at 60 characters.
    RenameInControls("P9", std::string(40, 'Q'), 1);
    // The field is full: 5 characters of "LINK ", 40 of the new name and 15 of the rest make 60.
    // The cut falls inside N1 and drops the comparison, so a long new name can cost a rule its
    // end.
    EXPECT_EQ(Rule(4), "LINK " + std::string(40, 'Q') + " OPEN IF NODE N");
    // Every use, as a link's rename takes them.
    EXPECT_EQ(RenamedRuleText("LINK P2 OPEN IF LINK  P2 BELOW 3 ; P2", "p2", "Q2", 1, true),
              "LINK Q2 OPEN IF LINK  Q2 BELOW 3 ; P2");
    // With the last argument false just the first use changes, and blanks at the end of the rule
    // are dropped.
    EXPECT_EQ(RenamedRuleText("LINK P2 OPEN IF LINK P2 BELOW 3   ", "P2", "Q2", 1, false),
              "LINK Q2 OPEN IF LINK P2 BELOW 3");
    // The kind also holds when every use is asked for: link P2 and node P2 share a name, and
    // renaming the node leaves the link alone.
    EXPECT_EQ(RenamedRuleText("LINK P2 OPEN IF NODE P2 BELOW 3", "P2", "Q2", 0, true),
              "LINK P2 OPEN IF NODE Q2 BELOW 3");
    // With no rules nothing happens.
    ::pelmo::ControlRules.ReDim(0, 0);
    // With an upper bound of 0 the search and the rename have no rule to visit, and neither may
    // touch slot 0 or grow the table.
    EXPECT_FALSE(IsUsedInControls("P1", 1));
    RenameInControls("P1", "P3", 1);
    EXPECT_EQ(::pelmo::ControlRules.UBound(), 0);
}

// The result is in hours whatever unit the rules use, and 0 when no rule gives a time.
TEST_F(ControlRules, LargestRuleTimeOfTheTimeRules) {
    struct TimeCase {
        std::vector<std::string> rules;
        float hours;
    };
    // 2 DAY is 48 hours and beats 30 HOURS; 5400 SEC is 1.5 hours and beats 1. An unknown unit
    // such as WEEKS counts as hours, giving 3. Rules with the time first, conditions and
    // unreadable times add nothing, and a clock time out of range is passed over so that the 4 of
    // the next rule counts.
    const TimeCase cases[] = {
        {{"LINK P1 OPEN AT TIME 2 DAY", "LINK P2 CLOSED AT TIME 30 HOURS"}, 48},
        {{"LINK P1 OPEN AT TIME 1:30"}, 1.5f},
        {{"LINK P1 OPEN AT TIME 90 MIN"}, 1.5f},
        {{"LINK P1 OPEN AT TIME 5400 SEC", "link p1 open at time 1 hours"}, 1.5f},
        {{"LINK P1 OPEN AT TIME 3 WEEKS"}, 3},
        {{"AT TIME 50 LINK P1 OPEN", "LINK P1 CLOSED IF NODE N1 ABOVE 60"}, 0},
        {{"LINK P1 OPEN AT TIME SOON"}, 0},
        {{"LINK P1 OPEN AT TIME 99999999999:00", "LINK P1 OPEN AT TIME 4"}, 4},
        {{}, 0},
    };
    for (const TimeCase& c : cases) EXPECT_FLOAT_EQ(LargestRuleTime(c.rules), c.hours) << c.rules.size();
    ScopedRegional regional(CommaSymbols());
    EXPECT_FLOAT_EQ(LargestRuleTime({"LINK P1 OPEN AT TIME 2,5"}), 2.5f);
}

// Checks what the editor's OK leaves in the table when the grid has gaps and texts longer than
// their fields.
TEST_F(ControlRules, StoredRowsAreNumberedFromOneAndUpperCased) {
    // Eight rows go in and three hold a rule. The rows left blank and the row with a comment alone
    // are dropped, so rows 0, 2 and 6 become rules 1, 2 and 3 without holes.
    std::vector<RuleRow> rows(8);
    rows[0] = {"link p1 open at time 2", "morning"};
    rows[2] = {"LINK P2 CLOSED AT TIME 4", ""};
    rows[4] = {"", "only a comment"};
    rows[6] = {"LINK P1 CLOSED IF NODE N1 ABOVE 5", std::string(50, 'c')};
    StoreControlRows(rows);
    ASSERT_EQ(::pelmo::ControlRules.UBound(), 3);
    EXPECT_EQ(TrimBlanks(Rule(1)), "LINK P1 OPEN AT TIME 2");
    EXPECT_EQ(Rule(1).size(), 60u);
    // The comment keeps the case it was typed in; the upper-casing applies to the rule text.
    EXPECT_EQ(::pelmo::ControlRules(1).Comment.Trimmed(), "morning");
    EXPECT_EQ(TrimBlanks(Rule(2)), "LINK P2 CLOSED AT TIME 4");
    EXPECT_EQ(TrimBlanks(Rule(3)), "LINK P1 CLOSED IF NODE N1 ABOVE 5");
    // A comment of 50 characters is cut to the 40 its field holds.
    EXPECT_EQ(::pelmo::ControlRules(3).Comment.str(), std::string(40, 'c'));
    // Storing no rows empties the table, so rules deleted in the editor do not survive from the
    // store before.
    StoreControlRows({});
    EXPECT_EQ(::pelmo::ControlRules.UBound(), 0);
}

// The state is changed step by step and composed again, so each expectation below depends on the
// fields set earlier as well as on those just above it.
TEST_F(ControlRules, ComposedPreviewTexts) {
    const std::string header =
        "{\\rtf1\\ansi\\deff0{\\fonttbl {\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\fnil\\fcharset0 MS Sans "
        "Serif;}"
        "{\\f2\\fnil\\fcharset0 MS Sans Serif;}}{\\colortbl ;\\red0\\green0\\blue128;}"
        "\\viewkind4\\uc1\\pard\\cf1\\lang1033\\f1\\fs20 ";
    // The first element's type, its state, the comparison and the choice of a condition rule are
    // not set here; LINK, OPEN, ABOVE and IF in the first preview come from the defaults.
    RuleBuilderState s;
    s.itemName0 = "P1";
    s.itemType1 = "NODE";
    s.itemName1 = "N1";
    s.value2 = "25";
    RulePreview p = ComposeRulePreview(s);
    EXPECT_EQ(PreviewText(p.spans), "LINK P1 OPEN IF NODE N1 ABOVE 25");
    EXPECT_EQ(PreviewRtf(p.spans),
              header +
                  "\\cf1 LINK \\cf0\\f2 P1 OPEN \\cf1 IF \\cf1 NODE \\cf0\\f2 N1 \\cf1 ABOVE "
                  "\\cf0 25}");
    EXPECT_FALSE(p.warning);

    s.value1 = "CLOSED";
    // Switches from a condition to a time rule. The second element stays filled in but no longer
    // appears, and value2 now serves as the time, with unit1 behind it.
    s.ifRule = false;
    s.value2 = "6";
    s.unit1 = "HOURS";
    p = ComposeRulePreview(s);
    EXPECT_EQ(PreviewText(p.spans), "LINK P1 CLOSED AT TIME 6 HOURS");
    EXPECT_EQ(PreviewRtf(p.spans),
              header + "\\cf1 LINK \\cf0\\f2 P1 CLOSED \\cf1 AT TIME \\cf0 6 \\cf1 HOURS}");

    s.itemType0 = "TANK";
    s.itemName0 = "T1";
    s.value1 = "0";
    p = ComposeRulePreview(s);
    EXPECT_EQ(PreviewText(p.spans), "TANK T1 0 AT TIME 6 HOURS");
    EXPECT_FALSE(p.warning);

    // A name that does not exist is underlined (a tank name is looked up among the nodes),
    // and user text cannot break the rich text.
    s.itemName0 = "P1{x}";
    // The braces would open and close groups in rich text, so they come out escaped as \{ and \}.
    // The unknown name is underlined by a wave and raises the warning.
    p = ComposeRulePreview(s);
    EXPECT_TRUE(p.warning);
    EXPECT_EQ(
        PreviewRtf(p.spans),
        header + "\\cf1 TANK \\cf0\\f2\\ulwave P1\\{x\\}\\ulnone  0 \\cf1 AT TIME \\cf0 6 \\cf1 HOURS}");
}

// The preview takes the checker's result as it is: the word number decides which word is
// underlined, and the error decides on the warning and its tip.
TEST_F(ControlRules, TypedPreviewMarksTheRejectedWord) {
    struct TypedCase {
        const char* text;
        const char* rtfBody;
        bool warning;
    };
    // LINK, AT and TIME are upper-cased in the keyword colour, \cf1. OPEN is upper-cased too but
    // stays in \cf0, and p1 and hours remain as typed. A refusal need not warn: an incomplete
    // rule, such as one ending at ABOVE, is shown plain while it is still being typed.
    const TypedCase cases[] = {
        {"link p1 open at time 2 hours",
         "\\cf1 LINK \\cf0\\f2 p1 \\cf0\\f2 OPEN \\cf1 AT \\cf1 TIME \\cf0\\f2 2 \\cf0\\f2 hours", false},
        {"LINK X9 OPEN AT TIME 2",
         "\\cf1 LINK \\cf0\\f2\\ulwave X9\\ulnone  \\cf0\\f2 OPEN \\cf1 AT \\cf1 TIME \\cf0\\f2 2", true},
        // A tab separates words as in the checker.
        {"LINK\tX9 OPEN AT TIME 2",
         "\\cf1 LINK \\cf0\\f2\\ulwave X9\\ulnone  \\cf0\\f2 OPEN \\cf1 AT \\cf1 TIME \\cf0\\f2 2", true},
        // A wrong word count marks nothing; a missing word cannot be marked.
        {"LINK P1 OPEN AT TIME", "\\cf1 LINK \\cf0\\f2 P1 \\cf0\\f2 OPEN \\cf1 AT \\cf1 TIME", false},
        {"LINK P1 CLOSED IF NODE N1 ABOVE",
         "\\cf1 LINK \\cf0\\f2 P1 \\cf0\\f2 CLOSED \\cf1 IF \\cf1 NODE \\cf0\\f2 N1 \\cf0\\f2 ABOVE", false},
        // No form at all: the warning without a mark.
        {"SET P1 HIGH", "\\cf0\\f2 SET \\cf0\\f2 P1 \\cf0\\f2 HIGH", true},
        // A blank just typed stays; runs of blanks count as one.
        {"LINK  P1 ", "\\cf1 LINK \\cf0\\f2 P1 ", true},
    };
    for (const TypedCase& c : cases) {
        SCOPED_TRACE(c.text);
        int32_t bad = 0;
        const clsError r = CheckControlLine(c.text, bad, true);
        const RulePreview p = TypedRulePreview(c.text, bad, r);
        const std::string rtf = PreviewRtf(p.spans);
        // The header is skipped by searching for its last command: "\fs20 " is six characters
        // long, so the body starts six further on. The brace added at the end closes the
        // document's outer group.
        EXPECT_EQ(rtf.substr(rtf.find("\\fs20 ") + 6), std::string(c.rtfBody) + "}");
        EXPECT_EQ(p.warning, c.warning);
        // The tip follows the warning and not the error: a rule refused for a missing word has a
        // description, but none is shown.
        EXPECT_EQ(p.tip, c.warning ? r.Description : "");
    }
    ScopedRegional regional(CommaSymbols());
    int32_t bad = 0;
    const std::string typed = "LINK P1 CLOSED IF NODE N1 ABOVE 2,5";
    const RulePreview p = TypedRulePreview(typed, bad, CheckControlLine(typed, bad, true));
    EXPECT_EQ(PreviewText(p.spans), typed);
    EXPECT_FALSE(p.warning);
}

// The third argument is the kind of link the condition looks at, and it matters when the element
// is a link; a node or tank gives a head above the reference whatever it is.
TEST_F(ControlRules, UnitsOfTheConditionsElement) {
    EXPECT_EQ(ConditionUnits(false, true, 1), std::vector<std::string>{"m3/h"});      // pipe
    EXPECT_EQ(ConditionUnits(false, true, 3), std::vector<std::string>{"m3/h"});      // pump
    EXPECT_EQ(ConditionUnits(false, true, 4), std::vector<std::string>{"mwk +ref"});  // PRV
    // One entry with an empty text, for a value without a unit. That differs from the empty list
    // returned when no name has been chosen.
    EXPECT_EQ(ConditionUnits(false, true, 5), std::vector<std::string>{""});          // TCV
    EXPECT_EQ(ConditionUnits(false, true, 6), std::vector<std::string>{"mwk"});       // PBV
    EXPECT_EQ(ConditionUnits(true, false, 0), std::vector<std::string>{"mwk +ref"});  // NODE or TANK
    EXPECT_TRUE(ConditionUnits(false, true, 0).empty());                              // no name chosen
    EXPECT_EQ(TimeRuleUnits(), (std::vector<std::string>{"SEC", "MIN", "HOURS", "DAY"}));
}

// The collection's CheckRule is separate from CheckControlLine and judges differently: it refuses
// the negative limit in "BELOW -2" and accepts DYNAMIC on the pipe P1, both against the other
// checker. Neither result can be predicted from the other.
TEST_F(ControlRules, CollectionChecksByKeywordsAnywhere) {
    // Replaces the fixture's network. WATERTOWER has the letters AT inside it, and T10 begins with
    // the name T1; both are there to show where the matching works on parts of a text and where it
    // does not.
    SetNetwork({"N1", "WATERTOWER", "T10"}, {"T1"},
               {{"P1", kLinkPipe, "N1", "T1"}, {"P2", kLinkPipe, "N1", "T1"}});
    BuildNodeIndex();
    BuildLinkIndex();
    ColControl rules;
    std::vector<std::string> syntax;
    // Receives the rules that fit no form, which are reported through this callback and not in a
    // message. The single entry expected after the table shows that none of the refusals in the
    // table came this way.
    rules.WrongSyntax = [&](int32_t code, const std::string& message, const std::string& text) {
        syntax.push_back(std::to_string(code) + " " + message + " " + text);
    };
    struct CollectionCase {
        const char* rule;
        const char* message;  // empty: accepted
    };
    // Keywords are searched for in the whole text. The AT within WATERTOWER makes a condition look
    // like a time rule, which is why that row expects the message about the time. Extra words can
    // also hide a fault: "6 WEEKS" is refused, but "6 WEEKS X" passes.
    const CollectionCase cases[] = {
        {"LINK P1 CLOSED IF NODE N1 ABOVE 5", ""},
        {"LINK P1 CLOSED IF NODE WATERTOWER ABOVE 5", "Enter time after AT TIME"},
        {"IF NODE N1 BELOW -2 THEN LINK P1 OPEN", "Enter a number."},
        {"LINK P1 CLOSED WHEN NODE N1 ABOVE 5", "Enter IF or ON .."},
        {"LINK P1 PERCENTAGE 50 LINK P2", ""},
        {"LINK P1 PERCENTAGE 0 LINK P2", "Enter a number."},
        {"LINK P1 OPEN AT TIME 1:30 HOURS", ""},
        {"LINK P1 OPEN AT TIME 6 WEEKS", "Enter DAY, HOURS, MIN, SEC or nothing."},
        {"LINK P1 OPEN AT TIME 6 WEEKS X", ""},
        {"LINK P1 DYNAMIC ON NODE N1 PRESSURE 30", ""},
        {"", ""},
    };
    for (const CollectionCase& c : cases) {
        SCOPED_TRACE(c.rule);
        // The messages of the row before are dropped, so index 0 is this row's own.
        ui_.messages.clear();
        EXPECT_EQ(rules.CheckRule(c.rule), *c.message ? 1223 : 0);
        if (*c.message) {
            ASSERT_EQ(ui_.messages.size(), 1u);
            EXPECT_EQ(ui_.messages[0].prompt, c.message);
            EXPECT_EQ(ui_.messages[0].title, "Pelmo");
        } else {
            EXPECT_TRUE(ui_.messages.empty());
        }
    }
    ui_.messages.clear();
    EXPECT_EQ(rules.CheckRule("SET P1 HIGH"), 1223);
    EXPECT_TRUE(ui_.messages.empty());
    EXPECT_EQ(syntax, std::vector<std::string>{"1 Too few/many commands. SET P1 HIGH"});

    // The whole collection: texts upper-cased and trimmed; one refusal makes the result 1223.
    rules.add("  link p1 open at time 2 ", " first ");
    EXPECT_EQ(rules.Item(1)->CtlText(), "LINK P1 OPEN AT TIME 2");
    // Unlike StoreControlRows, the collection upper-cases the comment as well as the rule.
    EXPECT_EQ(rules.Item(1)->Comment(), "FIRST");
    EXPECT_EQ(rules.check(), 0);
    rules.add("LINK P9 OPEN AT TIME 2", "");
    rules.add("TANK T1 CLOSED IF NODE T1 ABOVE 5", "");
    ui_.messages.clear();
    EXPECT_EQ(rules.check(), 1223);
    EXPECT_EQ(ui_.messages.size(), 1u);
    // A failed check reports but removes nothing: the refused rule is still among the three.
    EXPECT_EQ(rules.Count(), 3);
    // Reading and removing treat a bad index differently. Item gives an empty rule for a number
    // out of range or an unknown key, while Remove throws, also for 4, which is one past the last
    // of three.
    EXPECT_EQ(rules.Item(99)->CtlText(), "");
    EXPECT_EQ(rules.Item("P1")->CtlText(), "");
    EXPECT_THROW(rules.Remove("P1"), std::out_of_range);
    EXPECT_THROW(rules.Remove(4), std::out_of_range);
    // The rule on P9 goes and the one behind it moves up, so the TANK rule is number 2 from here
    // on.
    rules.Remove(2);
    EXPECT_EQ(rules.Count(), 2);

    // Both uses in the rule change in one call, where RenameInControls would change the first.
    // Names given in lower case are matched and stored in upper case.
    rules.ChangNodeName("t1", "t9");
    EXPECT_EQ(rules.Item(2)->CtlText(), "TANK T9 CLOSED IF NODE T9 ABOVE 5");
    rules.add("LINK P1 OPEN IF NODE T10 ABOVE 5", "");
    rules.add("LINK P1 PERCENTAGE 50 LINK P2", "");
    // T1 is no longer used by any rule, but it is the beginning of T10. The rename has to compare
    // the whole name, or rule 3 would end up with T80.
    rules.ChangNodeName("T1", "T8");
    EXPECT_EQ(rules.Item(3)->CtlText(), "LINK P1 OPEN IF NODE T10 ABOVE 5");
    rules.ChangLinkName("P2", "P3");  // P2 ends the rule: no blank after it
    EXPECT_EQ(rules.Item(4)->CtlText(), "LINK P1 PERCENTAGE 50 LINK P2");
    rules.ChangLinkName("P1", "P7");
    EXPECT_EQ(rules.Item(4)->CtlText(), "LINK P7 PERCENTAGE 50 LINK P2");
    std::vector<std::string> visited;
    // The iteration goes through the rules in the order of their numbers, starting with rule 1,
    // which the rename to P7 has also reached.
    for (const auto& rule : rules) visited.push_back(rule->CtlText());
    EXPECT_EQ(visited.size(), 4u);
    EXPECT_EQ(visited[0], "LINK P7 OPEN AT TIME 2");

    // The model makes its two collections on first request.
    cModel model;
    // Held as a reference so that the addresses can be compared: a second request must give the
    // same collection, or rules added through the first would be lost, and the flush rules must
    // have one of their own.
    ColControl& first = ModelControls(model);
    EXPECT_EQ(&first, &ModelControls(model));
    EXPECT_NE(&first, &ModelFlushControls(model));
}

}  // namespace
}  // namespace pelmo::test
