// A valve's setting by its kind, one limit at every door: a pressure valve's (PRV, PSV, PBV)
// is a head, up to 1E5 m either way; a flow-control valve's the most it passes forward, 0 to
// 1E6 m3/h; a throttle valve's a loss coefficient, up to 1E10 either way. The basic-data reader
// refuses a setting beyond its kind's limits with the file, the line and the range; the
// model-text paste refuses the valve, naming it; the engine reads the project as the reader
// does, refuses a network from elsewhere at its run, naming the valve, by the same table, and
// solves a run at either end of every kind's row.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "calc/results_engine_util.h"
#include "engine/model_input.h"
#include "engine/report.h"
#include "engine_test_util.h"
#include "files/model_text.h"
#include "files/section_test_util.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "model/value_limits.h"
#include "support/open_project.h"
#include "support/test_env.h"

namespace fs = std::filesystem;

namespace pelmo::test {
namespace {

struct Kind {
    const char* word;
    int32_t code;
    ValueField field;
    const char* fieldText;  // as the reader's message names it
    const char* range;      // as the messages give it
};
const Kind kKinds[] = {
    {"PRV", kLinkPRV, ValueField::kPressureValveSetting, "pressure valve setting (m)", "-100000 to 100000"},
    {"PSV", kLinkPSV, ValueField::kPressureValveSetting, "pressure valve setting (m)", "-100000 to 100000"},
    {"PBV", kLinkPBV, ValueField::kPressureValveSetting, "pressure valve setting (m)", "-100000 to 100000"},
    {"FCV", kLinkFCV, ValueField::kFlowValveSetting, "flow-control valve setting (m3/h)", "0 to 1000000"},
    {"TCV", kLinkTCV, ValueField::kValveSetting, "valve setting", "-1E+10 to 1E+10"},
};

// The settings tried for a kind: its limits, just beyond each (the next Single out; below a
// limit of 0, a flow of 1 m3/h backwards), and the throttle valve setting a shared network
// holds (1E9).
struct Setting {
    std::string text;
    double value;
};
std::vector<Setting> Settings(const Kind& k) {
    const ValueRange& row = RangeOf(k.field);
    const double above = double(std::nextafter(float(row.high), INFINITY));
    const double below = row.low == 0 ? -1.0 : double(std::nextafter(float(row.low), -INFINITY));
    std::vector<Setting> settings;
    for (const double v : {row.high, row.low, above, below, 1e9}) {
        char text[32];
        std::snprintf(text, sizeof text, "%.9g", v);
        settings.push_back({text, v});
    }
    return settings;
}

// The sample's valve line, PRV1 (line 116 of TOWN.BAS), given another kind and setting.
const char* const kValveLine =
    "PRV1             J25              J26               110     PRV  25       0       ; to the lower "
    "district";
std::string ValveLine(const Kind& k, const std::string& setting) {
    return std::string("PRV1 J25 J26 110 ") + k.word + " " + setting + " 0 ; to the lower district";
}

class ValveSettings : public SectionFileTest {
protected:
    void SetUp() override {
        SectionFileTest::SetUp();
        folder_ = CopySample("valves");
        ASSERT_FALSE(folder_.empty());
        bas_ = ReadFileBytes(folder_ / "TOWN.BAS");
        ASSERT_NE(bas_.find(kValveLine), std::string::npos);
    }
    void WriteValve(const std::string& line) {
        std::string text = bas_;
        text.replace(text.find(kValveLine), std::string(kValveLine).size(), line);
        WriteFileBytes(folder_ / "TOWN.BAS", text);
    }
    bool Open() {
        ResetModelState();
        ui_.Clear();
        ui_.msgBoxAnswers = {vbNo, vbNo};
        return OpenProjectFile((folder_ / "TOWN.PRO").string());
    }

    fs::path folder_;
    std::string bas_;
};

TEST_F(ValveSettings, TheReaderThePasteAndTheEngineHoldEachKindsLimit) {
    for (const Kind& k : kKinds) {
        for (const Setting& s : Settings(k)) {
            SCOPED_TRACE(std::string(k.word) + " " + s.text);
            EXPECT_EQ(ValveSettingField(k.code), k.field);
            EXPECT_EQ(RuleSettingField(false, k.code), k.field);  // a control rule's setting of it
            const bool taken = WithinRange(k.field, s.value);
            EXPECT_EQ(taken,
                      float(s.value) >= RangeOf(k.field).low && float(s.value) <= RangeOf(k.field).high);

            // The basic-data reader: the file, the line and the range.
            const std::string line = ValveLine(k, s.text);
            WriteValve(line);
            const bool opened = Open();
            if (taken) {
                EXPECT_TRUE(opened && ui_.messages.empty()) << ui_.AllPrompts();
                const int32_t v = FindLinkIndex("PRV1");
                ASSERT_GT(v, 0);
                EXPECT_EQ(LinkKinds(v), k.code);
                EXPECT_EQ(Valves(1).Setting, float(s.value));
            } else {
                ASSERT_FALSE(ui_.messages.empty());
                EXPECT_EQ(ui_.messages[0].prompt,
                          "Error in line 116 of basic data file TOWN.BAS:\r\n" + line + "\r\nThe " +
                              k.fieldText +
                              " of the line lies outside what the calculation takes. Type a number from " +
                              k.range + ".\r\nWould you like to see next error messages?");
            }

            // The engine reads the project as the reader does.
            qorsim::ProjectInput in;
            qorsim::Report report;
            const bool read = qorsim::ReadProject((folder_ / "TOWN.PRO").string(), &in, &report);
            std::string told;
            for (const std::string& l : report.Body()) told += l + "\n";
            EXPECT_EQ(read && report.Errors() == 0, taken) << told;
            if (!taken) {
                EXPECT_NE(told.find("Error in line 116 of basic data file TOWN.BAS"), std::string::npos)
                    << told;
                EXPECT_NE(told.find(std::string("Type a number from ") + k.range), std::string::npos) << told;
            }

            // The model text's paste into the sample as it comes: the valve added or refused by name.
            WriteFileBytes(folder_ / "TOWN.BAS", bas_);
            ASSERT_TRUE(Open()) << ui_.AllPrompts();
            ui_.Clear();
            ui_.msgBoxAnswers = {vbNo};
            const ModelPasteOutcome pasted = GetXML_Model(
                std::string("<MODEL>\r\n<VALVE><LABEL>V9</LABEL><TYPE>") + k.word +
                "</TYPE><NODE1>J25</NODE1><NODE2>J26</NODE2><DIAMETER>100</DIAMETER><SETTING>" + s.text +
                "</SETTING><LOCALLOSS>0</LOCALLOSS><COMMENT></COMMENT></VALVE>\r\n</MODEL>");
            EXPECT_EQ(pasted.added, taken);
            EXPECT_EQ(pasted.refused, taken ? 0 : 1);
            if (taken) {
                EXPECT_EQ(Valves(ValveCount).Setting, float(s.value));
                EXPECT_EQ(LinkKinds(FindLinkIndex("V9")), k.code);
            } else {
                EXPECT_EQ(FindLinkIndex("V9"), 0);
                ASSERT_EQ(ui_.messages.size(), 1u) << ui_.AllPrompts();
                EXPECT_NE(ui_.messages[0].prompt.find("V9: the value \"" + s.text +
                                                      "\" of SETTING cannot be "
                                                      "taken. Type a number from " +
                                                      k.range + "."),
                          std::string::npos)
                    << ui_.messages[0].prompt;
            }
            ProjectModified = false;
        }
    }
}

// A network from elsewhere (not read by the readers) is refused at the run by the same table,
// the report naming the valve and the range. At either end of a kind's row the run is made and
// solved, the valve either way round: every step balanced without a warning, and each
// junction's water conserved by the records' flows and by its balance error.
TEST(ValveSettingsRun, EachKindsRowIsSolvedAtItsEndsAndRefusedBeyondNamingTheValve) {
    const qorsim::LinkKind kinds[] = {qorsim::LinkKind::kPrv, qorsim::LinkKind::kPsv, qorsim::LinkKind::kPbv,
                                      qorsim::LinkKind::kFcv, qorsim::LinkKind::kTcv};
    for (const qorsim::LinkKind kind : kinds) {
        const Kind& k = kKinds[int(kind) - kLinkPRV];
        for (const Setting& s : Settings(k)) {
            for (const bool reversed : {false, true}) {
                SCOPED_TRACE(std::string(k.word) + " " + s.text +
                             (reversed ? " from T to J2" : " from J2 to T"));
                // R (60 m) -> P1 -> J1 (10 m3/h) -> P2 -> J2 (5 m3/h) -> V -> T (20 m).
                qorsim::test::NetBuilder b;
                b.Junction("J1", 0, 10).Junction("J2", 0, 5);
                b.Reservoir("R", 60).Reservoir("T", 20);
                b.Pipe("P1", "R", "J1", 150, 500, 0.1).Pipe("P2", "J1", "J2", 150, 500, 0.1);
                b.Valve("V", reversed ? "T" : "J2", reversed ? "J2" : "T", kind, 100, s.value);
                const qorsim::test::MemoryRun r =
                    qorsim::test::RunInMemory(b.Build(), qorsim::test::Period(2));
                const bool taken = WithinRange(k.field, s.value);
                const std::string told = r.report.Text(0);
                EXPECT_EQ(r.prepared, taken) << told;
                EXPECT_EQ(told.find("link V: its setting " + s.text + " ") != std::string::npos, !taken)
                    << told;
                if (!taken) {
                    EXPECT_NE(told.find("(" + RangeWords(k.field) + ")"), std::string::npos) << told;
                    continue;
                }
                ASSERT_TRUE(r.ok) << told;
                ASSERT_EQ(r.records.size(), 3u);
                EXPECT_EQ(r.report.Warnings(), 0) << told;
                EXPECT_FALSE(r.ReportHas("not balanced")) << told;
                size_t balanced = 0;
                for (const std::string& line : r.report.Body())
                    balanced += line.find(" balanced after ") != std::string::npos;
                EXPECT_EQ(balanced, r.records.size()) << told;
                for (size_t t = 0; t < r.records.size(); ++t) {
                    const int at = int(t);
                    auto flow = [&](const char* link) { return double(r.Link(at, 2, link)); };
                    // The engine's own tolerance of continuity: 1E-7 m3/s and 1E-7 of the flow through.
                    const double tol = 1e-7 * 3600 + 1e-7 * (std::fabs(flow("P1")) + std::fabs(flow("P2")) +
                                                             std::fabs(flow("V")));
                    const double valve_in = reversed ? flow("V") : -flow("V");
                    const double inflow[2] = {flow("P1") - flow("P2"), flow("P2") + valve_in};
                    const char* const junctions[2] = {"J1", "J2"};
                    for (int j = 0; j < 2; ++j) {
                        SCOPED_TRACE(std::string(junctions[j]) + " at step " + std::to_string(t));
                        EXPECT_NEAR(inflow[j], r.Node(at, 7, junctions[j]), tol) << told;
                        EXPECT_LE(std::fabs(r.Node(at, 9, junctions[j])), tol) << told;
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace pelmo::test
