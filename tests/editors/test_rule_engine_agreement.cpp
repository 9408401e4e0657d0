// The editor's rule checker and the engine read the same rules alike: every rule the checker
// accepts is one the engine takes, and every rule the engine refuses the checker refuses,
// under both decimal symbols. The rules go to the engine as a run hands them over: from the
// model's rule table, numbers in the file's point form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editors/control_rules_check.h"
#include "engine/model_input.h"
#include "engine/rules.h"
#include "model/model_state.h"
#include "model/model_test_util.h"
#include "model/name_index.h"
#include "platform/recording_ui.h"

namespace pelmo::test {
namespace {

class RuleAgreement : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        SetNetwork({"N1", "J1"}, {"T1"},
                   {{"P1", kLinkPipe, "N1", "J1"},
                    {"P2", kLinkClosablePipe, "J1", "T1"},
                    {"PU1", kLinkPump, "T1", "N1"},
                    {"V1", kLinkPRV, "N1", "J1"},
                    {"V2", kLinkTCV, "J1", "T1"}});
        BuildNodeIndex();
        BuildLinkIndex();
    }
    // True when the engine takes the rule as the only rule of the network.
    static bool EngineTakes(const std::string& rule, std::string* why) {
        ::pelmo::ControlRules.ReDim(0, 1);
        ::pelmo::ControlRules(1).RuleText = UCase(rule);
        qorsim::Network net;
        qorsim::ModelInputIssues issues;
        qorsim::NetworkFromModel(&net, &issues);
        std::vector<std::string> errors;
        const std::vector<qorsim::Rule> rules = qorsim::ParseRules(net, &errors);
        if (!errors.empty()) *why = errors[0];
        return errors.empty() && rules.size() == 1;
    }
    ScopedRecordingUi ui_;
};

// "{d}" stands for the regional decimal symbol.
std::string WithDecimal(std::string text, const std::string& symbol) {
    for (std::size_t at; (at = text.find("{d}")) != std::string::npos;) text.replace(at, 3, symbol);
    return text;
}

const char* const kRules[] = {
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
    // No form.
    "LINK P1 7 DYNAMIC ON NODE N1 PRESSURE 30",
    "SET P1 HIGH",
};

TEST_F(RuleAgreement, CheckerAndEngineTakeTheSameRules) {
    for (const RegionalSymbols& symbols : {PointSymbols(), CommaSymbols()}) {
        ScopedRegional regional(symbols);
        for (const char* text : kRules) {
            const std::string rule = WithDecimal(text, symbols.decimal);
            int32_t bad = 0;
            const bool checked = CheckControlLine(rule, bad, true).number == 0;
            std::string why;
            const bool taken = EngineTakes(rule, &why);
            // The checker may be stricter (it refuses hours and minutes before a time-first
            // rule, and reads 0,5 as 0 where a percentage must be positive).
            EXPECT_TRUE(!checked || taken) << rule << " under " << symbols.decimal << ": " << why;
        }
    }
}

}  // namespace
}  // namespace pelmo::test
