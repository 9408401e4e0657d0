// A control rule's form, read by the controls file's reader at the open and by the
// calculation's rule parser: the one grammar refuses a rule in both or in neither, and the
// open names the file, the line and why.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine_test_util.h"
#include "engine/rules.h"
#include "files/section_test_util.h"
#include "files/section_text.h"
#include "files/stf_file.h"
#include "model/model_state.h"
#include "model/name_index.h"

namespace pelmo::test {
namespace {

struct FormCase {
    const char* rule;
    int32_t told;  // the open's reason; 0 for a rule both take
};

// Every element the rules name exists: what is refused is refused for its form or a number.
const FormCase kFormCases[] = {
    {"LINK P1 CLOSED AT TIME 2 DAY", 0},
    {"link p1 open at time 1:30", 0},
    {"AT TIME 90 SEC LINK PU1 .8", 0},
    {"AT TIME 1:30 LINK P1 OPEN", 0},
    {"TANK T1 CLOSED IF NODE N1 BELOW 2.5", 0},
    {"IF LINK P1 ABOVE 10 THEN LINK PU1 CLOSED", 0},
    {"LINK PU1 DYNAMIC ON NODE N1 PRESSURE 30", 0},
    {"LINK P1 PERCENTAGE 50 LINK PU1", 0},
    // Misspelt keywords.
    {"LIN P1 OPEN AT TIME 3", kReasonRuleTarget},
    {"LINKK P1 OPEN IF NODE N1 BELOW 2", kReasonRuleTarget},
    {"LINK P1 OPEN I NODE N1 BELOW 2", kReasonRuleForm},
    {"LINK P1 OPEN IF NODE N1 ABOV 2", kReasonRuleCompare},
    {"LINK P1 OPEN IF NODX N1 BELOW 2", kReasonRuleCondition},
    {"IF NODE N1 BELOW 2 ELSE LINK P1 CLOSED", kReasonRuleThen},
    {"AT TIME 3 HOURS LINKK P1 OPEN", kReasonRuleTarget},
    {"LINK P1 OPEN AT TYME 3", kReasonRuleForm},
    // Time units the calculation does not know, times it cannot read.
    {"LINK P1 OPEN AT TIME 3 HOUR", kReasonUnitWord},
    {"LINK P1 OPEN AT TIME 3 HOURSS", kReasonUnitWord},
    {"AT TIME 3 MINUTES LINK P1 OPEN", kReasonUnitWord},
    {"AT TIME 1:xx LINK P1 OPEN", kReasonRuleTimeWord},
    {"AT TIME -2 LINK P1 OPEN", kReasonRuleBeforeStart},
    {"AT TIME 2E9 LINK P1 OPEN", kReasonRuleTime},
    // A word too many or too few for the form.
    {"LINK P1 OPEN AT TIME 7200 SEC EXTRA", kReasonRuleWordCount},
    {"IF NODE N1 BELOW 2 THEN LINK P1 CLOSED X", kReasonRuleWordCount},
    {"LINK P1 OPEN IF NODE N1 BELOW 2 X", kReasonRuleWordCount},
    // Dynamic and percentage rules not in their form.
    {"LINK PU1 DYNAMIC ON NODE N1 PRESSURE", kReasonRuleDynamic},
    {"LINK PU1 DYNAMIC IN NODE N1 PRESSURE 30", kReasonRuleDynamic},
    {"LINK PU1 DYNAMIC ON NODE N1 PRESSURE high", kReasonNotANumber},
    {"LINK P1 PERCENTAGE 50 NODE N1", kReasonRulePercentage},
    {"LINK P1 PERCENTAGE 50 LINK PU1 X", kReasonRulePercentage},
    {"LINK P1 PERCENTAGE half LINK PU1", kReasonNotANumber},
    // Settings and values that are no number.
    {"LINK P1 AJAR AT TIME 3", kReasonRuleSetting},
    {"IF NODE N1 BELOW low THEN LINK P1 CLOSED", kReasonNotANumber},
    // Numbers beyond their fields: beyond a Double anywhere, beyond a Single where the field
    // keeps one (a time, a reservoir's level, a pressure); a condition's value is a Double.
    {"LINK P1 OPEN AT TIME 1E999", kReasonBeyondField},
    {"AT TIME 1E-50 LINK P1 OPEN", kReasonBeyondField},
    {"AT TIME 1E39 SEC LINK P1 OPEN", kReasonBeyondField},
    {"LINK PU1 1E309 IF NODE N1 BELOW 2", kReasonBeyondField},
    {"AT TIME 3 LINK P1 -1E999", kReasonBeyondField},
    {"LINK P1 OPEN AT TIME -1E-50 DAY", kReasonBeyondField},
    {"LINK PU1 DYNAMIC ON NODE N1 PRESSURE 1E-50", kReasonNumberUnderflow},
    {"LINK PU1 DYNAMIC ON NODE N1 PRESSURE -1E999", kReasonBeyondField},
    {"LINK P1 PERCENTAGE 1E309 LINK PU1", kReasonBeyondField},
    {"IF NODE N1 BELOW -1E999 THEN LINK P1 CLOSED", kReasonBeyondField},
    {"LINK P1 CLOSED IF LINK PU1 ABOVE 1E-400", kReasonBeyondField},
    {"IF NODE N1 BELOW 1E39 THEN LINK P1 CLOSED", 0},
    {"LINK P1 CLOSED IF NODE N1 ABOVE -1E-50", 0},
    {"LINK PU1 1E-50 AT TIME 1", 0},
};

class RuleFormTest : public SectionFileTest {
protected:
    void SetUp() override {
        SectionFileTest::SetUp();
        SetNetwork({"N1", "N2"}, {"T1"}, {{"P1", kLinkPipe, "N1", "N2"}, {"PU1", kLinkPump, "T1", "N1"}});
        BuildLinkIndex();
        AppObject().Files().STFfile = "NET.STF";
    }
};

TEST_F(RuleFormTest, TheOpenAndTheCalculationRefuseTheSameRules) {
    qorsim::test::NetBuilder b;
    b.Junction("N1", 0).Junction("N2", 0).Reservoir("T1", 10).Pipe("P1", "N1", "N2", 100, 100, 100);
    b.Pump("PU1", "T1", "N1", 1);
    for (const FormCase& c : kFormCases) {
        SCOPED_TRACE(c.rule);
        ui_.messages.clear();
        const bool read = ReadStfFile({"[CONTROLS]", "LINK P1 OPEN AT TIME 1", c.rule, "[END]"});
        std::vector<std::string> errors;
        qorsim::test::NetBuilder one = b;
        const std::vector<qorsim::Rule> rules = qorsim::ParseRules(one.Rule(c.rule).Build(), &errors);
        if (c.told == 0) {
            EXPECT_TRUE(read) << ui_.AllPrompts();
            EXPECT_EQ(rules.size(), 1u) << (errors.empty() ? "" : errors[0]);
            continue;
        }
        EXPECT_FALSE(read);
        ASSERT_EQ(ui_.messages.size(), 1u) << ui_.AllPrompts();
        EXPECT_EQ(ui_.messages[0].prompt, "Error in line 3 of controls file NET.STF:\r\n" +
                                              std::string(c.rule) + "\r\n" + Str(c.told));
        EXPECT_TRUE(rules.empty());
        EXPECT_EQ(errors.size(), 1u);
    }
}

}  // namespace
}  // namespace pelmo::test
